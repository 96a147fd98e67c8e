/*
 * Brings a recognised workbook into the save folder, either as new sheets in the workbook that
 * already has the source's name or as a file of its own. The file method runs in a fixed order:
 * normalise the download, make and lock the folder, try to merge, and otherwise place a copy under
 * a free name. A refused merge is not a failure; its reason is recorded and the copy is placed
 * instead. The download is deleted only after the merge or the placement has succeeded, and the
 * error messages for later failures tell the user where it is kept.
 */
#include "QuillResultFiling.h"

#include "QuillFilePlacement.h"

#include <GridliftNames.h>
#include <OrbCommon.h>
#include <ZebCommon.h>
#include <OrbExcel.h>
#include <OrbLog.h>
#include <SheetEngine.h>
#include <StageTrace.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace {

// How long a filing waits for another one into the same folder.
constexpr int FolderLockWaitMs = 5 * 60 * 1000;
// Numbered names tried before giving up.
constexpr int MaxNumberedNames = 100000;

// Looks at the first four bytes, the signature that starts a ZIP package, and not at the file
// extension. A file that cannot be opened or is shorter than four bytes gives false.
bool isZipPackage(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("PK\x03\x04", 4);
}

QString keptMessage(const QString &why, const QString &downloadPath)
{
    // Both texts are filled in by one arg() call, so a "%1" or "%2" inside the reason or the path
    // is not replaced in turn.
    return QStringLiteral("The result could not be filed in the save folder: %1. It is kept at %2.")
        .arg(why, QDir::toNativeSeparators(downloadPath));
}

} // namespace

QuillResultFiling::QuillResultFiling(const QString &sourcePath, const QString &saveFolder,
                                     const QString &programFolder)
    : m_sourcePath(sourcePath)
    , m_saveFolder(saveFolder)
    , m_programFolder(programFolder)
{
}

QString QuillResultFiling::baseName(const QString &sourcePath)
{
    // Only the last extension is cut: "report.v2.pdf" gives "report.v2". A name such as ".pdf"
    // would leave nothing, so the whole file name is used then.
    QString name = QFileInfo(sourcePath).completeBaseName();
    if (name.isEmpty())
        name = QFileInfo(sourcePath).fileName();
    // A line break or other control character in a file name breaks every list
    // that shows it (the converter's last printed line among them).
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return name;
}

// The source's extension plays no part: "scan.pdf" and "scan.png" both lead to "scan.xlsx", so
// their results meet in the same workbook.
QString QuillResultFiling::targetPath(const QString &saveFolder, const QString &sourcePath)
{
    return slash(saveFolder) + baseName(sourcePath) + QStringLiteral(".xlsx");
}

QStringList QuillResultFiling::lockFilesFor(const QString &workbook)
{
    const QFileInfo info(workbook);
    const QString folder = slash(info.absolutePath());
    const QString name = info.fileName();
    // Microsoft Office: "~$name"; LibreOffice and OpenOffice: ".~lock.name#".
    return {folder + QStringLiteral("~$") + name, folder + QStringLiteral(".~lock.") + name + QLatin1Char('#')};
}

// Call this only for a workbook that exists, since opening for reading and writing would create a
// missing one. A lock file left behind by a crashed program also counts as open; the result then
// gets a numbered name.
bool QuillResultFiling::isHeldOpen(const QString &workbook)
{
    for (const QString &lock : lockFilesFor(workbook)) {
        if (QFileInfo::exists(lock))
            return true;
    }
    // Windows refuses this while another program has the file open; elsewhere it
    // still catches a workbook that is read-only or not ours.
    QFile file(workbook);
    if (!file.open(QIODevice::ReadWrite))
        return true;
    file.close();
    return false;
}

bool QuillResultFiling::merge(const QString &target, const QString &download, QString *reason)
{
    // The reasons are sentence parts starting with "it", because file() puts them after the
    // target's name in its log line. A null reason pointer is allowed.
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Only Office Open XML is merged into: a legacy or unknown file is never rewritten.
    if (!isZipPackage(target))
        return refuse(QStringLiteral("it is not an Office Open XML workbook"));
    auto excel = std::make_unique<OrbExcel>(target, false);
    libxl::IBookT<wchar_t> *book = excel->item();
    // A workbook that did not load has no sheets, and saving it would replace the
    // user's file with only the new sheets.
    if (!book || excel->count() < 1) {
        const QString why = book ? QString::fromWCharArray(book->errorMessage()) : QString();
        return refuse(why.isEmpty() ? QStringLiteral("it cannot be read") : QStringLiteral("it cannot be read (%1)").arg(why));
    }
    // A workbook the library had to repair while loading is refused, since saving it would write
    // the repaired state over the user's file.
    const QString repairs = QString::fromWCharArray(book->repairMessage());
    if (!repairs.isEmpty())
        return refuse(QStringLiteral("it is damaged and would have to be repaired (%1)").arg(repairs));
    if (!book->isLosslessEditable())
        return refuse(QStringLiteral("it holds content that would not be kept"));
    if (!excel->copyFile(download))
        return refuse(QStringLiteral("the result could not be added to it"));
    // Sheets count from 0, so with three sheets after the addition index 2 becomes active and the
    // workbook opens on its last sheet.
    excel->setActiveSheet(excel->count() - 1);
    if (!excel->save()) {
        const QString why = QString::fromWCharArray(book->errorMessage());
        return refuse(QStringLiteral("it could not be saved (%1)").arg(why));
    }
    return true;
}

QString QuillResultFiling::normaliserProgram(const QString &programFolder)
{
    // The file name is appended directly, so programFolder must already end with a separator.
    return programFolder + QStringLiteral(GRIDLIFT_SHEETFIX_FILE_NAME);
}

QStringList QuillResultFiling::normaliserArguments(const QString &downloadPath)
{
    // The same path is passed twice, which makes the program write its output over its input.
    const QString native = QDir::toNativeSeparators(downloadPath);
    return {native, native};
}

// Every outcome comes back as a text for the log and not as an error, so a failing normaliser does
// not stop the filing. The time limit applies to the start and to the run separately, and a kill
// may add 5 s: with 60000 ms the call can last about 125 s.
QString QuillResultFiling::runNormaliser(const QString &program, const QString &downloadPath, int timeoutMs)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(normaliserArguments(downloadPath));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs))
        return QStringLiteral("The normaliser could not be started: %1").arg(process.errorString());
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed program to end, so that it is no longer writing to the download
        // when that is merged or copied.
        process.waitForFinished(5000);
        return QStringLiteral("The normaliser took longer than %1 s on %2 and was stopped; the result is filed as "
                              "recognised.")
            .arg(timeoutMs / 1000)
            .arg(downloadPath);
    }
    // This must be tested first, because the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("The normaliser crashed on %1; the result is filed as recognised.").arg(downloadPath);
    if (process.exitCode() != 0)
        return QStringLiteral("The normaliser ended with code %1 on %2; the result is filed as recognised.")
            .arg(process.exitCode())
            .arg(downloadPath);
    return QStringLiteral("The normaliser fitted the row heights of %1.").arg(downloadPath);
}

QuillResultFiling::Outcome QuillResultFiling::file(const QString &downloadPath) const
{
    Outcome outcome;
    if (!QFileInfo::exists(downloadPath)) {
        outcome.error = QStringLiteral("Result file: %1 is not exist").arg(downloadPath, 0, QLatin1Char(' '));
        return outcome;
    }

    // The normaliser rewrites the download in place; it must be done before the
    // download is merged or moved, or its work is lost.
    const QString normaliser = normaliserProgram(m_programFolder);
    // Runs before the folder is locked, so a slow normaliser does not keep other filings into that
    // folder waiting.
    if (m_runNormaliser && fileExists(normaliser))
        OrbLog::logInfo(runNormaliser(normaliser, downloadPath, m_normaliserTimeoutMs));
    gridlift::traceStage("normalised");

    const QString folder = QDir::cleanPath(m_saveFolder);
    // An empty folder would turn the target into a relative name, and the workbook would land in
    // the current folder.
    if (folder.isEmpty()) {
        outcome.error = keptMessage(QStringLiteral("no save folder is set"), downloadPath);
        return outcome;
    }
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && !folderInfo.isDir()) {
        outcome.error = keptMessage(QStringLiteral("%1 is a file, not a folder").arg(QDir::toNativeSeparators(folder)),
                                    downloadPath);
        return outcome;
    }
    // mkpath also succeeds when the folder is already there, and creates missing parents
    // otherwise.
    if (!QDir().mkpath(folder)) {
        outcome.error = keptMessage(QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)),
                                    downloadPath);
        return outcome;
    }

    // The lock is taken on the folder, so the folder must exist by now. It is held until this
    // method returns and so covers the look for the target, the merge and the placement; otherwise
    // two filings could change the same workbook at once and one could overwrite the other's
    // sheets.
    QuillFilePlacement::FolderLock folderLock(folder);
    QString lockError;
    if (!folderLock.lock(FolderLockWaitMs, &lockError)) {
        outcome.error = keptMessage(lockError, downloadPath);
        return outcome;
    }
    QuillFilePlacement::removeStaleTemporaries(folder);

    const QString base = baseName(m_sourcePath);
    const QString target = targetPath(folder, m_sourcePath);
    const bool targetExists = QFileInfo::exists(target);
    if (targetExists) {
        if (isHeldOpen(target))
            outcome.notMergedReason = QStringLiteral("it is open in another program");
        else if (merge(target, downloadPath, &outcome.notMergedReason))
            outcome.merged = true;
    }
    if (outcome.merged) {
        // The download goes only after merge() has reported a successful save.
        QFile::remove(downloadPath);
        outcome.ok = true;
        outcome.resultPath = target;
        return outcome;
    }
    if (targetExists)
        OrbLog::logInfo(QStringLiteral("The result was not merged into %1: %2.").arg(target, outcome.notMergedReason));

    const QString prefix = slash(folder) + base;
    // With no target the series is "scan.xlsx", "scan-1.xlsx", "scan-2.xlsx"; with a target that
    // could not be merged into, it begins at "scan-1.xlsx". The last number tried is 100000, after
    // which the empty text ends the series.
    const int first = targetExists ? 1 : 0;
    const QuillFilePlacement::Result placed =
        QuillFilePlacement::placeCopy(downloadPath, folder, [&](int n) {
            const int number = first + n;
            if (number > MaxNumberedNames)
                return QString();
            // arg() works on the literal alone and not on the prefix, so a source name that
            // contains "%1" is kept as it is.
            return number == 0 ? prefix + QStringLiteral(".xlsx") : prefix + QStringLiteral("-%1.xlsx").arg(number);
        });
    if (!placed.ok) {
        outcome.error = keptMessage(placed.error, downloadPath);
        return outcome;
    }
    QFile::remove(downloadPath);
    outcome.ok = true;
    outcome.resultPath = placed.path;
    return outcome;
}
