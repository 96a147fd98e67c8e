#include "OrbOCREmbeddedTransport.h"

#include "ZebCommon.h"

#include <GridliftNames.h>

#include <StageTrace.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <PipedChild.h>

extern char **environ;

namespace {

const char kUnreadable[] = "The picture could not be read.";
const char kNoEngine[] = "The table recognition program could not be started.";
const char kCrashed[] = "The table recognition stopped unexpectedly.";
const char kTimeout[] = "The table recognition took too long and was stopped.";

// The C library's setting that backs the heap with transparent huge pages.
const char kLargePagesTunable[] = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
// How long the helper may take to end after its last report, before it is killed.
constexpr int kEndWaitMs = 1000;
// Longest wait for the helper's output at a time, so that cancelling stays quick.
constexpr int kPollMs = 20;

// A configured program wins; otherwise the helper is expected in the folder given by exePath().
QString recognizerPath(const OrbOCRSettings &settings)
{
    if (!settings.recognizerProgram.isEmpty())
        return settings.recognizerProgram;
    return exePath() + QStringLiteral("gridlift-recognizer");
}

// The helper's arguments: everything but the job, which goes to its input.
QStringList helperArguments(const QStringList &languages, const OrbOCRSettings &settings)
{
    QStringList args{QStringLiteral("--languages"), languages.join(',')};
    if (settings.threads > 0)
        args << QStringLiteral("--threads") << QString::number(settings.threads);
    if (!settings.highlightLowConfidence)
        args << QStringLiteral("--no-highlight");
    args << QStringLiteral("--low-confidence") << QString::number(settings.lowConfidence);
    args << QStringLiteral("--job-on-input");
    return args;
}

// Where results are written when the settings name no folder: a folder of this user's
// own in the memory-backed folder, or else in the temporary folder. Every save of a
// workbook looks through its folder for stale temporaries, and the shared temporary
// folder may hold thousands of files; the result is saved twice (recognised, then
// normalised) before it is filed, each save syncing it to the disk, which in memory
// waits for nothing.
QString defaultResultFolder()
{
    const QFileInfo memory(QString::fromLatin1(GRIDLIFT_MEMORY_FOLDER));
    const QString shared = !memory.filePath().isEmpty() && memory.isDir() && memory.isWritable()
        ? memory.absoluteFilePath()
        : QDir::tempPath();
    const QString own = shared + QStringLiteral("/gridlift-results-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(own);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QDir::tempPath();
    // Only a real folder of this user's that nobody else may enter.
    struct stat info;
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0)
        return own;
    return QDir::tempPath();
}

using gridlift::closeDescriptor;

// The helper process, driven through its input and output pipes from whichever
// thread holds it. Destroying it kills the process if it still runs and reaps it.
class Helper
{
public:
    Helper(QString program, QStringList args)
        : m_program(std::move(program))
        , m_args(std::move(args))
    {
    }
    ~Helper()
    {
        kill();
        closeDescriptor(&m_input);
        closeDescriptor(&m_output);
    }
    Helper(const Helper &) = delete;
    Helper &operator=(const Helper &) = delete;

    bool sameAs(const QString &program, const QStringList &args) const
    {
        return m_program == program && m_args == args;
    }

    bool start()
    {
        std::vector<QByteArray> storage{QFile::encodeName(m_program)};
        for (const QString &a : qAsConst(m_args))
            storage.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        // The OCR library's OpenMP threads would fight the helper's own; the helper's
        // pictures of megabytes are faulted in by large pages (a fault per 2 MiB).
        QByteArray threadLimit("OMP_THREAD_LIMIT=1");
        QByteArray tunables(kLargePagesTunable);
        std::vector<char *> envp;
        for (char **e = environ; e && *e; ++e) {
            if (std::strncmp(*e, "OMP_THREAD_LIMIT=", 17) == 0)
                continue;
            if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0) {
                tunables = QByteArray(*e);
                if (!tunables.contains("glibc.malloc.hugetlb="))
                    tunables += QByteArray(":") + (kLargePagesTunable + 15);
                continue;
            }
            envp.push_back(*e);
        }
        envp.push_back(threadLimit.data());
        envp.push_back(tunables.data());
        envp.push_back(nullptr);

        return gridlift::spawnPiped(argv.data(), envp.data(), true, &m_pid, &m_input, &m_output);
    }

    // The workbook's path and the picture's, a line each; false when the helper is gone.
    bool sendJob(const QString &result, const QString &picture)
    {
        const QByteArray text = QFile::encodeName(result) + '\n' + QFile::encodeName(picture) + '\n';
        return gridlift::writeAllAndClose(&m_input, text.constData(), size_t(text.size()));
    }

    // Waits up to ms for output and appends the complete lines read; false once the
    // output has ended and every line is taken.
    bool readLines(int ms, QStringList *lines)
    {
        if (m_output >= 0) {
            pollfd p{m_output, POLLIN, 0};
            if (::poll(&p, 1, ms) > 0) {
                char chunk[4096];
                const ssize_t n = ::read(m_output, chunk, sizeof chunk);
                if (n > 0)
                    m_buffer.append(chunk, int(n));
                else if (n == 0 || errno != EINTR)
                    closeDescriptor(&m_output);
            }
        }
        for (int end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
            lines->append(QString::fromUtf8(m_buffer.left(end)).trimmed());
            m_buffer.remove(0, end + 1);
        }
        return m_output >= 0;
    }

    // Waits up to ms for the process to end; true once it has.
    bool waitEnded(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (m_pid < 0)
                return true;
            int status = 0;
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid || (r < 0 && errno != EINTR)) {
                m_status = r == m_pid ? status : -1;
                m_pid = -1;
                return true;
            }
            if (clock.elapsed() >= ms)
                return false;
            const timespec pause{0, 2 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }

    void kill()
    {
        if (m_pid < 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_status = -1;
        m_pid = -1;
    }

    // The process, left to end by itself; the helper no longer kills or reaps it.
    pid_t release()
    {
        const pid_t pid = m_pid;
        m_pid = -1;
        return pid;
    }

    bool endedCleanly() const { return m_pid < 0 && m_status >= 0 && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }

private:
    QString m_program;
    QStringList m_args;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_status = -1;
    QByteArray m_buffer;
};

// Helpers that said "done" end by themselves, and the release of their memory takes
// a while: they are reaped aside, the job is not held up by it. One that has not ended
// within kEndWaitMs is killed, and so is any left when this process ends, so that none
// outlives it.
class EndingHelpers
{
public:
    static EndingHelpers &instance()
    {
        // Never destroyed: a reaper may still run while the process ends.
        static EndingHelpers *const ending = [] {
            auto *created = new EndingHelpers;
            std::atexit([] { instance().killAll(); });
            return created;
        }();
        return *ending;
    }

    void reapAside(pid_t pid)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pids.push_back(pid);
        }
        std::thread([this, pid] { reap(pid); }).detach();
    }

private:
    void reap(pid_t pid)
    {
        QElapsedTimer clock;
        clock.start();
        // Waited for without reaping, so the number stays this process's until it is
        // taken off the list: killAll never signals a number used again.
        for (bool killed = false;;) {
            siginfo_t info{};
            const int r = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if ((r == 0 && info.si_pid == pid) || (r < 0 && errno != EINTR))
                break;
            if (!killed && clock.elapsed() >= kEndWaitMs) {
                ::kill(pid, SIGKILL);
                killed = true;
            }
            const timespec pause{0, 2 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pids.erase(std::remove(m_pids.begin(), m_pids.end(), pid), m_pids.end());
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    void killAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (pid_t pid : m_pids)
            ::kill(pid, SIGKILL);
        m_pids.clear();
    }

    std::mutex m_mutex;
    std::vector<pid_t> m_pids;
};

// The helper started ahead of its job, if any.
struct WaitingHelper {
    std::mutex mutex;
    std::unique_ptr<Helper> helper;
};

WaitingHelper &waiting()
{
    static WaitingHelper instance;
    return instance;
}

// The waiting helper when it was started for program and args; any other is ended.
std::unique_ptr<Helper> takeWaiting(const QString &program, const QStringList &args)
{
    std::unique_ptr<Helper> helper;
    {
        std::lock_guard<std::mutex> lock(waiting().mutex);
        helper = std::move(waiting().helper);
    }
    if (helper && !helper->sameAs(program, args))
        helper.reset();
    return helper;
}

} // namespace

void OrbOCREmbeddedTransport::startAhead(const QStringList &languages, const OrbOCRSettings &settings)
{
    auto helper = std::make_unique<Helper>(recognizerPath(settings), helperArguments(languages, settings));
    if (!helper->start())
        return; // the job's own start reports it
    gridlift::traceStage("recognizer-started-ahead");
    std::unique_ptr<Helper> previous;
    std::lock_guard<std::mutex> lock(waiting().mutex);
    previous = std::move(waiting().helper);
    waiting().helper = std::move(helper);
}

void OrbOCREmbeddedTransport::run(const OrbOCRJob &job, const OrbOCRSettings &settings,
                                  const std::atomic<bool> &cancelled, const OrbOCRJobSink &sink)
{
    const QFileInfo picture(job.picturePath);
    if (!picture.isFile() || !picture.isReadable()) {
        sink.failed(QString::fromLatin1(kUnreadable));
        return;
    }
    const QString folder = settings.resultFolder.isEmpty() ? defaultResultFolder() : settings.resultFolder;
    const QString result = QDir(folder).absoluteFilePath(
        QStringLiteral("gridlift-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".xlsx"));
    const QString part = result + QStringLiteral(".part");
    auto removeOutputs = [&] {
        QFile::remove(part);
        QFile::remove(result);
    };

    const QString program = recognizerPath(settings);
    const QStringList args = helperArguments(job.languages, settings);
    std::unique_ptr<Helper> helper = takeWaiting(program, args);
    // A helper started ahead may have died while it waited, before or while it was handed
    // the job: a fresh one takes the job then.
    bool ahead = helper != nullptr;
    auto startFresh = [&] {
        ahead = false;
        helper = std::make_unique<Helper>(program, args);
        if (helper->start() && helper->sendJob(result, picture.absoluteFilePath()))
            return true;
        helper.reset();
        sink.failed(QString::fromLatin1(kNoEngine));
        return false;
    };
    if (helper && !helper->sendJob(result, picture.absoluteFilePath()))
        helper.reset();
    if (!helper && !startFresh())
        return;
    gridlift::traceStage("recognizer-started");

    QElapsedTimer clock;
    clock.start();
    QString errorMessage;
    QString donePath;
    QStringList lines;
    auto takeLines = [&] {
        for (const QString &line : qAsConst(lines)) {
            if (line == QLatin1String("accepted"))
                sink.uploaded();
            else if (line.startsWith(QLatin1String("done ")))
                donePath = line.mid(5);
            else if (line.startsWith(QLatin1String("error ")))
                errorMessage = line.mid(6);
        }
        lines.clear();
    };
    bool open = true;
    bool heard = false; // the helper said anything
    while (open) {
        if (cancelled || clock.elapsed() > settings.timeoutMs) {
            helper.reset();
            removeOutputs();
            if (!cancelled)
                sink.failed(QString::fromLatin1(kTimeout));
            return;
        }
        open = helper->readLines(kPollMs, &lines);
        heard = heard || !lines.isEmpty();
        takeLines();
        if (!open && ahead && !heard && !cancelled) {
            helper.reset();
            if (!startFresh())
                return;
            open = true;
            continue;
        }
        // The helper writes the workbook aside and renames it before it says "done", and
        // only ends after that: the result goes out at once, and the helper's end (the
        // release of its memory) is awaited aside.
        if (!donePath.isEmpty() && errorMessage.isEmpty() && QFileInfo::exists(result)) {
            gridlift::traceStage("recognizer-done");
            sink.recognised(result);
            EndingHelpers::instance().reapAside(helper->release());
            gridlift::traceStage("recognizer-ended");
            return;
        }
    }
    if (!helper->waitEnded(kEndWaitMs))
        helper->kill();
    gridlift::traceStage("recognizer-ended");
    if (cancelled) {
        removeOutputs();
        return;
    }
    if (!errorMessage.isEmpty()) {
        removeOutputs();
        sink.failed(errorMessage);
        return;
    }
    if (!helper->endedCleanly() || donePath.isEmpty() || !QFileInfo::exists(result)) {
        removeOutputs();
        sink.failed(QString::fromLatin1(kCrashed));
        return;
    }
    sink.recognised(result);
}
