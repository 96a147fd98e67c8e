#include "QuillResultFiling.h"

#include <GridliftNames.h>
#include <OrbCommon.h>
#include <OrbExcel.h>
#include <OrbShell.h>
#include <ZebCommon.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

QuillResultFiling::QuillResultFiling(const QString &sourcePath, const QString &saveFolder,
                                     const QString &programFolder)
    : m_sourcePath(sourcePath)
    , m_saveFolder(saveFolder)
    , m_programFolder(programFolder)
{
}

QString QuillResultFiling::targetPath(const QString &saveFolder, const QString &sourcePath)
{
    return slash(saveFolder) + QFileInfo(sourcePath).baseName() + QStringLiteral(".xlsx");
}

QString QuillResultFiling::numberedPath(const QString &saveFolder, const QString &baseName)
{
    const QString folder = slash(saveFolder);
    for (int n = 1;; ++n) {
        const QString candidate = folder + baseName + QStringLiteral("-%1.xlsx").arg(n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QStringList QuillResultFiling::lockFilesFor(const QString &workbook)
{
    const QFileInfo info(workbook);
    const QString folder = slash(info.absolutePath());
    const QString name = info.fileName();
    // Microsoft Office: "~$name"; LibreOffice and OpenOffice: ".~lock.name#".
    return {folder + QStringLiteral("~$") + name, folder + QStringLiteral(".~lock.") + name + QLatin1Char('#')};
}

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

bool QuillResultFiling::merge(const QString &target, const QString &download)
{
    auto excel = std::make_unique<OrbExcel>(target, false);
    // The constructor loads the file without telling whether that worked; a
    // workbook that did not load has no sheets, and saving it would replace the
    // user's file with only the new sheets.
    const int before = excel->count();
    if (before < 1)
        return false;
    if (!excel->copyFile(download))
        return false;
    const int n = excel->count();
    excel->setActiveSheet(n - 1);
    return excel->save();
}

QString QuillResultFiling::normaliserProgram(const QString &programFolder)
{
    return programFolder + QStringLiteral(GRIDLIFT_SHEETFIX_FILE_NAME);
}

QStringList QuillResultFiling::normaliserArguments(const QString &downloadPath)
{
    const QString native = QDir::toNativeSeparators(downloadPath);
    return {native, native};
}

QuillResultFiling::Outcome QuillResultFiling::file(const QString &downloadPath) const
{
    Outcome outcome;
    if (!QFileInfo::exists(downloadPath)) {
        outcome.error = QStringLiteral("Result file: %1 is not exist").arg(downloadPath, 0, QLatin1Char(' '));
        return outcome;
    }

    const QString normaliser = normaliserProgram(m_programFolder);
    if (fileExists(normaliser))
        OrbShell::startDetached(normaliser, normaliserArguments(downloadPath));

    QDir().mkpath(m_saveFolder);

    QString target = targetPath(m_saveFolder, m_sourcePath);
    if (QFileInfo::exists(target) && !isHeldOpen(target) && merge(target, downloadPath))
        outcome.merged = true;

    if (!outcome.merged) {
        if (QFileInfo::exists(target))
            target = numberedPath(m_saveFolder, QFileInfo(m_sourcePath).baseName());
        if (!QFile::rename(downloadPath, target))
            target = downloadPath;
    }
    outcome.ok = true;
    outcome.resultPath = target;
    return outcome;
}
