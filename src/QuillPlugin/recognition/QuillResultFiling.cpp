/*
 * Takes a downloaded result workbook through its filing: an external normaliser rewrites it in
 * place, then, under a lock on the save folder, it is merged into the workbook with the source
 * document's name or placed as a separate file. A normaliser failure only yields a log line, while
 * a folder, lock or placement failure yields an error and leaves the download where it is. On Unix
 * a normaliser started earlier waits in one mutex-guarded slot for the whole process. The next run
 * takes it out, and starts a fresh process when there is none or it did not take the job.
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
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <mutex>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <PipedChild.h>
extern char **environ;
#endif

namespace {

// How long a filing waits for another one into the same folder.
constexpr int FolderLockWaitMs = 5 * 60 * 1000;
// Numbered names tried before giving up.
constexpr int MaxNumberedNames = 100000;

// The content decides, not the suffix, so a legacy workbook renamed to .xlsx is still turned away.
// A file that cannot be opened or has fewer than four bytes answers false.
bool isZipPackage(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("PK\x03\x04", 4);
}

QString keptMessage(const QString &why, const QString &downloadPath)
{
    // One arg call fills both places in a single pass. With chained calls, a "%2" in a folder name
    // inside why would be taken for a place to fill.
    return QStringLiteral("The result could not be filed in the save folder: %1. It is kept at %2.")
        .arg(why, QDir::toNativeSeparators(downloadPath));
}

// What became of one run of the normaliser.
struct NormaliserRun
{
    // The default matters: a run that returns early without setting a status counts as NotStarted,
    // and that makes runNormaliser start a process of its own.
    enum Status { NotStarted, TimedOut, Crashed, Exited } status = NotStarted;
    int exitCode = 0;
    QString startError;
};

#if defined(Q_OS_UNIX)
using gridlift::closeDescriptor;
using gridlift::spawnPiped;

// The normaliser started ahead of its job (--job-on-input): it loads while the
// recognition runs and takes the download's path on its input. Its output stays
// open until it ends, so the end is seen at once.
class AheadNormaliser
{
public:
    explicit AheadNormaliser(QString program)
        : m_program(std::move(program))
    {
    }
    // The test of m_pid is essential, because kill with pid -1 signals every process the user may
    // signal. After run the pid is -1 again, so nothing is killed here then.
    ~AheadNormaliser()
    {
        // Never handed a job: it only waits for one.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
        closeDescriptor(&m_input);
        closeDescriptor(&m_output);
    }
    // A copy would hold the same pid and descriptors, and two destructors would then end the child
    // and close them twice.
    AheadNormaliser(const AheadNormaliser &) = delete;
    AheadNormaliser &operator=(const AheadNormaliser &) = delete;

    const QString &program() const { return m_program; }

    bool start()
    {
        QByteArray path = QFile::encodeName(m_program);
        QByteArray flag("--job-on-input");
        // The array points into path and flag, so both must live until the spawn call returns; the
        // null pointer marks its end.
        char *argv[] = {path.data(), flag.data(), nullptr};
        return spawnPiped(argv, environ, false, &m_pid, &m_input, &m_output);
    }

    // Hands it the job and waits up to timeoutMs for its end; NotStarted when it was
    // gone before it took the job.
    NormaliserRun run(const QStringList &arguments, int timeoutMs)
    {
        // Call this once, after start succeeded: the kills below rely on a live m_pid, and each
        // return leaves it at -1.
        NormaliserRun result;
        // Each argument becomes one line, so a job from normaliserArguments is two lines, source
        // and destination.
        QByteArray job;
        for (const QString &argument : arguments)
            job += QFile::encodeName(argument) + '\n';
        const bool sent = gridlift::writeAllAndClose(&m_input, job.constData(), size_t(job.size()));
        // The child may have ended while it waited. The status stays NotStarted, so the caller can
        // run the same job in a new process.
        if (!sent) {
            ::kill(m_pid, SIGKILL);
            reap();
            return result;
        }
        // Time counts from the handover; what the child spent loading before that is not charged
        // to the limit.
        QElapsedTimer clock;
        clock.start();
        while (m_output >= 0) {
            // Worked out afresh on each pass, so output or an interrupted poll cannot extend the
            // limit: with 60000 ms allowed and 45000 gone, poll waits at most 15000.
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0) {
                ::kill(m_pid, SIGKILL);
                reap();
                result.status = NormaliserRun::TimedOut;
                return result;
            }
            pollfd p{m_output, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left));
            if (ready < 0 && errno != EINTR)
                break;
            if (ready > 0) {
                // The bytes are thrown away. Reading them keeps the child from blocking on a full
                // pipe, and a read of 0 bytes is the sign that it has closed its output.
                char chunk[512];
                const ssize_t n = ::read(m_output, chunk, sizeof chunk);
                if (n == 0 || (n < 0 && errno != EINTR))
                    closeDescriptor(&m_output);
            }
        }
        // If waitpid fails, the status stays -1, which does not read as a normal exit, so the run
        // counts as Crashed.
        const int status = reap();
        if (WIFEXITED(status)) {
            result.status = NormaliserRun::Exited;
            result.exitCode = WEXITSTATUS(status);
        } else {
            result.status = NormaliserRun::Crashed;
        }
        return result;
    }

private:
    int reap()
    {
        int status = -1;
        while (m_pid > 0 && ::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Forgetting the pid keeps the destructor from signalling a number that the system may
        // since have given to another process.
        m_pid = -1;
        return status;
    }

    QString m_program;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

struct WaitingNormaliser
{
    std::mutex mutex;
    std::unique_ptr<AheadNormaliser> normaliser;
};

WaitingNormaliser &waitingNormaliser()
{
    // Built on first use. Its destructor runs at normal process exit and ends a child still
    // waiting in the slot.
    static WaitingNormaliser instance;
    return instance;
}

// The normaliser started ahead for program, if any; one for another program is ended.
std::unique_ptr<AheadNormaliser> takeAheadNormaliser(const QString &program)
{
    std::unique_ptr<AheadNormaliser> normaliser;
    {
        // The lock covers just the move, which empties the slot so that two filings cannot get the
        // same child. Ending one for another program waits for that child, so it happens after the
        // lock is released.
        std::lock_guard<std::mutex> lock(waitingNormaliser().mutex);
        normaliser = std::move(waitingNormaliser().normaliser);
    }
    if (normaliser && normaliser->program() != program)
        normaliser.reset();
    return normaliser;
}
#endif

NormaliserRun startAndWait(const QString &program, const QStringList &arguments, int timeoutMs)
{
    NormaliserRun result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Errors pass through to this process's own error output and standard output is dropped, so
    // neither can fill a pipe that nobody reads.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(timeoutMs)) {
        result.startError = process.errorString();
        return result;
    }
    // The limit applies to starting and finishing separately, so 60000 ms allows up to 120 s for
    // the two waits together.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // kill does not wait for the end. The child rewrites the download in place, so it gets up
        // to 5 s to go before the caller merges or copies that file.
        process.waitForFinished(5000);
        result.status = NormaliserRun::TimedOut;
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? NormaliserRun::Exited : NormaliserRun::Crashed;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace

// Only stores the paths. Nothing is checked until file runs, so an unusable save folder shows up
// in its Outcome.
QuillResultFiling::QuillResultFiling(const QString &sourcePath, const QString &saveFolder,
                                     const QString &programFolder)
    : m_sourcePath(sourcePath)
    , m_saveFolder(saveFolder)
    , m_programFolder(programFolder)
{
}

QString QuillResultFiling::baseName(const QString &sourcePath)
{
    // For a name such as ".pdf" the part before the last dot is empty; the whole name is used
    // then, which gives ".pdf.xlsx" as the target.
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

QString QuillResultFiling::targetPath(const QString &saveFolder, const QString &sourcePath)
{
    // Different documents can share a target: a.pdf and a.docx both give a.xlsx, and the second
    // result is then merged or numbered.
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

// Call this only for an existing workbook, as file does, because opening with ReadWrite creates a
// missing one. The mere presence of a lock file counts, even if the program that made it is gone.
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

// The checks come before any sheet is added, and save comes last, so a refusal leaves the user's
// workbook alone. The download stays in place; the caller removes it after a true answer.
bool QuillResultFiling::merge(const QString &target, const QString &download, QString *reason)
{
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
        // book may be null here, so its message is read only when there is one.
        const QString why = book ? QString::fromWCharArray(book->errorMessage()) : QString();
        return refuse(why.isEmpty() ? QStringLiteral("it cannot be read") : QStringLiteral("it cannot be read (%1)").arg(why));
    }
    const QString repairs = QString::fromWCharArray(book->repairMessage());
    if (!repairs.isEmpty())
        return refuse(QStringLiteral("it is damaged and would have to be repaired (%1)").arg(repairs));
    // A workbook can load without repairs and still hold parts that saving would drop, so this is
    // asked separately.
    if (!book->isLosslessEditable())
        return refuse(QStringLiteral("it holds content that would not be kept"));
    if (!excel->copyFile(download))
        return refuse(QStringLiteral("the result could not be added to it"));
    // The count now includes the added sheets: 2 in the target and 3 from the download give 5, so
    // index 4 becomes active.
    excel->setActiveSheet(excel->count() - 1);
    if (!excel->save()) {
        const QString why = QString::fromWCharArray(book->errorMessage());
        return refuse(QStringLiteral("it could not be saved (%1)").arg(why));
    }
    return true;
}

QString QuillResultFiling::normaliserProgram(const QString &programFolder)
{
    return programFolder + QStringLiteral(GRIDLIFT_SHEETFIX_FILE_NAME);
}

QStringList QuillResultFiling::normaliserArguments(const QString &downloadPath)
{
    const QString native = QDir::toNativeSeparators(downloadPath);
    // Source and destination are the same file, so the later steps go on with one path whether or
    // not the normaliser ran.
    return {native, native};
}

void QuillResultFiling::startNormaliserAhead(const QString &programFolder)
{
#if defined(Q_OS_UNIX)
    const QString program = normaliserProgram(programFolder);
    if (!fileExists(program))
        return;
    auto normaliser = std::make_unique<AheadNormaliser>(program);
    if (!normaliser->start())
        return; // the filing starts one of its own
    // Declared before the lock, so it is destroyed after the mutex is released: killing and
    // reaping the replaced child does not hold up a filing that wants the slot.
    std::unique_ptr<AheadNormaliser> previous;
    std::lock_guard<std::mutex> lock(waitingNormaliser().mutex);
    previous = std::move(waitingNormaliser().normaliser);
    waitingNormaliser().normaliser = std::move(normaliser);
#else
    Q_UNUSED(programFolder)
#endif
}

QString QuillResultFiling::runNormaliser(const QString &program, const QString &downloadPath, int timeoutMs)
{
    const QStringList arguments = normaliserArguments(downloadPath);
    NormaliserRun run;
#if defined(Q_OS_UNIX)
    if (std::unique_ptr<AheadNormaliser> ahead = takeAheadNormaliser(program))
        run = ahead->run(arguments, timeoutMs);
#endif
    // Only a job that was never taken is tried again. A normaliser that timed out or crashed is
    // not run a second time on the same download.
    if (run.status == NormaliserRun::NotStarted)
        run = startAndWait(program, arguments, timeoutMs);
    switch (run.status) {
    case NormaliserRun::NotStarted:
        return QStringLiteral("The normaliser could not be started: %1").arg(run.startError);
    case NormaliserRun::TimedOut:
        return QStringLiteral("The normaliser took longer than %1 s on %2 and was stopped; the result is filed as "
                              "recognised.")
            .arg(timeoutMs / 1000)
            .arg(downloadPath);
    case NormaliserRun::Crashed:
        return QStringLiteral("The normaliser crashed on %1; the result is filed as recognised.").arg(downloadPath);
    case NormaliserRun::Exited:
        break;
    }
    if (run.exitCode != 0)
        return QStringLiteral("The normaliser ended with code %1 on %2; the result is filed as recognised.")
            .arg(run.exitCode)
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
    // A missing program is no error. This runs before the folder lock is taken, so a slow
    // normaliser does not keep other filings waiting.
    if (m_runNormaliser && fileExists(normaliser))
        OrbLog::logInfo(runNormaliser(normaliser, downloadPath, m_normaliserTimeoutMs));
    gridlift::traceStage("normalised");

    const QString folder = QDir::cleanPath(m_saveFolder);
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
    if (!QDir().mkpath(folder)) {
        outcome.error = keptMessage(QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)),
                                    downloadPath);
        return outcome;
    }

    // Lives until the method returns, so the test for the target, the merge and the choice of a
    // free name happen under one lock.
    QuillFilePlacement::FolderLock folderLock(folder);
    QString lockError;
    if (!folderLock.lock(FolderLockWaitMs, &lockError)) {
        outcome.error = keptMessage(lockError, downloadPath);
        return outcome;
    }
    // Done under the lock, when no other filing into this folder can be halfway through a
    // temporary file.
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
        QFile::remove(downloadPath);
        outcome.ok = true;
        outcome.resultPath = target;
        return outcome;
    }
    if (targetExists)
        OrbLog::logInfo(QStringLiteral("The result was not merged into %1: %2.").arg(target, outcome.notMergedReason));

    const QString prefix = slash(folder) + base;
    // With report.xlsx present the names start at report-1.xlsx; without it, number 0 stands for
    // the plain report.xlsx and report-1.xlsx comes next.
    const int first = targetExists ? 1 : 0;
    const QuillFilePlacement::Result placed =
        QuillFilePlacement::placeCopy(downloadPath, folder, [&](int n) {
            const int number = first + n;
            if (number > MaxNumberedNames)
                return QString();
            // arg works on the literal alone, not on prefix, so a "%1" in the document's name
            // stays as it is.
            return number == 0 ? prefix + QStringLiteral(".xlsx") : prefix + QStringLiteral("-%1.xlsx").arg(number);
        });
    if (!placed.ok) {
        outcome.error = keptMessage(placed.error, downloadPath);
        return outcome;
    }
    // The download goes only after its copy is in place, so a failed placement still has the file
    // that its message names.
    QFile::remove(downloadPath);
    outcome.ok = true;
    outcome.resultPath = placed.path;
    return outcome;
}
