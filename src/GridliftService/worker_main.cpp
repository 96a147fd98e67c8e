// gridlift-worker: takes recognition jobs from the queue and runs the table
// recognizer on each, one at a time. Any number of workers share the queue;
// a job whose worker stops renewing it is taken again by another.
#include "JobStore.h"
#include "ServiceMessages.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace gridlift;
using Clock = std::chrono::steady_clock;

namespace {

// Read between jobs and between retries, but not while the recognizer runs: after a stop signal
// the current job is still carried to its end.
std::atomic<bool> g_stop{false};

void onStopSignal(int)
{
    g_stop = true;
}

// The folder of the running program with its closing slash: /opt/bin/gridlift-worker gives
// /opt/bin/. Falls back to the current folder when the link cannot be read.
std::string programFolder()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    // readlink writes no end mark, so the length it returned is used.
    std::string path(buf, size_t(n));
    return path.substr(0, path.rfind('/') + 1);
}

std::string tempFolder()
{
    const char *t = getenv("TMPDIR");
    return (t && *t) ? t : "/tmp";
}

bool readFile(const std::string &path, std::string *bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool writeFile(const std::string &path, const std::string &bytes)
{
    // A failed open needs no test of its own: the write then fails as well, and the stream reports
    // it.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// Removes a job's working folder when the job is left.
struct WorkFolder {
    std::string path;
    ~WorkFolder()
    {
        // An empty path means that no folder was made; going on would remove files such as
        // /picture at the root.
        if (path.empty())
            return;
        // rmdir removes only an empty folder, so the files go first. Names that do not exist do no
        // harm.
        for (const char *name : {"/picture", "/book.xlsx", "/book.xlsx.part"})
            std::remove((path + name).c_str());
        rmdir(path.c_str());
    }
};

enum class Outcome { Done, Failed, Cancelled };

class Worker
{
public:
    Worker(const ServiceSettings &settings, std::string consumer)
        : m_settings(settings)
        , m_store(settings)
        , m_consumer(std::move(consumer))
    {
        m_recognizer = settings.recognizerProgram.empty() ? programFolder() + "gridlift-recognizer"
                                                          : settings.recognizerProgram;
    }

    // The group must exist before the first take, so this waits for Redis first. It then handles
    // one job at a time until the worker is told to stop.
    int run()
    {
        while (!g_stop && !m_store.ensureGroup()) {
            std::fprintf(stderr, "gridlift-worker %s: waiting for Redis at %s:%d\n", m_consumer.c_str(),
                         m_settings.redisHost.c_str(), m_settings.redisPort);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        std::fprintf(stderr, "gridlift-worker %s: ready\n", m_consumer.c_str());
        while (!g_stop) {
            TakenJob job;
            const JobStore::Status s = m_store.take(m_consumer, &job);
            // The pause keeps the loop from spinning while Redis is away. Otherwise take() itself
            // waits for a job, so no pause is needed when none came.
            if (s == JobStore::Status::Unavailable) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                continue;
            }
            if (s != JobStore::Status::Ok)
                continue;
            handle(job);
        }
        return 0;
    }

private:
    // Once begin() has agreed to run the job, each way out below goes through finish() or fail(),
    // so that the entry does not stay open in the queue.
    void handle(const TakenJob &job)
    {
        bool wanted = false;
        if (job.id.empty() || m_store.begin(job, m_consumer, &wanted) != JobStore::Status::Ok || !wanted) {
            // An entry without a job id can never be run; fail() is given it so that its stream
            // entry is settled.
            if (job.id.empty())
                m_store.fail(job, messages::kCrashed);
            return;
        }
        JobInfo info;
        std::string picture;
        if (m_store.info(job.id, &info) != JobStore::Status::Ok
            || m_store.picture(job.id, &picture) != JobStore::Status::Ok) {
            m_store.fail(job, messages::kPictureUnreadable);
            return;
        }
        // Declared ahead of the steps that can fail, so the folder is removed on each return after
        // it was made.
        WorkFolder folder;
        std::string templ = tempFolder() + "/gridlift-job-XXXXXX";
        // mkdtemp replaces the six X in place with a unique ending, hence the writable pointer,
        // and makes the folder for this user only.
        if (!mkdtemp(&templ[0])) {
            m_store.fail(job, messages::kNoEngine);
            return;
        }
        folder.path = templ;
        const std::string picturePath = folder.path + "/picture";
        const std::string bookPath = folder.path + "/book.xlsx";
        if (!writeFile(picturePath, picture)) {
            m_store.fail(job, messages::kNoEngine);
            return;
        }
        const auto started = Clock::now();
        std::string message;
        const Outcome outcome = recognise(job, info.languages, picturePath, bookPath, &message);
        const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
        std::string book;
        switch (outcome) {
        case Outcome::Done:
            // The recognizer reported success but left no readable workbook, so the job fails.
            if (!readFile(bookPath, &book)) {
                settle([&] { return m_store.fail(job, messages::kCrashed); });
                break;
            }
            if (settle([&] { return m_store.finish(job, book); }) == JobStore::Status::Ok)
                std::fprintf(stderr, "job %s done in %ld ms\n", job.id.c_str(), ms);
            else
                std::fprintf(stderr, "job %s was already settled; result dropped\n", job.id.c_str());
            break;
        case Outcome::Failed:
            settle([&] { return m_store.fail(job, message); });
            std::fprintf(stderr, "job %s failed in %ld ms\n", job.id.c_str(), ms);
            break;
        case Outcome::Cancelled:
            // Settles the entry; the job keeps its cancelled state.
            settle([&] { return m_store.fail(job, message); });
            break;
        }
    }

    // Repeats storing an outcome while Redis is away (restarting, say), so a
    // finished recognition is not lost; gives up only when the worker stops.
    template <typename Store>
    JobStore::Status settle(Store store)
    {
        // The first try is made even when the worker is stopping. If Redis returns after 1.2
        // seconds, the tries at about 0, 0.5 and 1 second fail and the one at 1.5 succeeds.
        JobStore::Status s = store();
        while (s == JobStore::Status::Unavailable && !g_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            s = store();
        }
        return s;
    }

    // Runs the recognizer as a child process and follows its standard output until it closes, the
    // time is up or the job is cancelled. Success needs both a line starting with "done " and exit
    // code 0; a line starting with "error " supplies the message for the user.
    Outcome recognise(const TakenJob &job, const std::string &languages, const std::string &picture,
                      const std::string &book, std::string *message)
    {
        int out[2];
        // With the close-on-exec flag the recognizer does not inherit these two descriptors. The
        // copy that dup2 makes on its standard output lacks the flag and stays open.
        if (pipe2(out, O_CLOEXEC) != 0) {
            *message = messages::kNoEngine;
            return Outcome::Failed;
        }
        std::vector<std::string> args{m_recognizer, "--languages", languages, "--output", book};
        if (m_settings.recognizerThreads > 0) {
            args.push_back("--threads");
            args.push_back(std::to_string(m_settings.recognizerThreads));
        }
        args.push_back(picture);
        // The pointers lead into the strings of args, so args must not change between here and
        // execv.
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);

        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            close(out[0]);
            close(out[1]);
            *message = messages::kNoEngine;
            return Outcome::Failed;
        }
        if (pid == 0) {
            // The recognizer dies with its worker, so a killed worker leaves no orphan.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The death signal covers only a worker that dies after the call above. If it died
            // between fork and that call, the parent id has changed and the child leaves by
            // itself.
            if (getppid() != parent)
                _exit(127);
            dup2(out[1], STDOUT_FILENO);
            // Set in the child only, so the worker's own environment stays as it is.
            setenv("OMP_THREAD_LIMIT", "1", 1);
            execv(argv[0], argv.data());
            // Reached only when execv fails; the worker reads 127 as a recognizer that could not
            // be started. _exit avoids flushing output buffers copied from the worker.
            _exit(127);
        }
        // While the worker held this end open, read would never report the end of the output.
        close(out[1]);

        std::string pending, errorLine;
        bool done = false;
        const auto started = Clock::now();
        auto lastBeat = started;
        Outcome outcome = Outcome::Done;
        for (bool open = true; open;) {
            pollfd p{out[0], POLLIN, 0};
            // Waking at least every 200 ms lets the time limit and the heartbeat be checked even
            // while the recognizer prints nothing.
            const int n = poll(&p, 1, 200);
            if (n > 0) {
                char buf[4096];
                const ssize_t got = read(out[0], buf, sizeof buf);
                if (got <= 0) {
                    open = false;
                } else {
                    pending.append(buf, size_t(got));
                    size_t nl;
                    // A read may end in the middle of a line, so the rest waits in pending: "do"
                    // and then "ne 5" with a line break are seen as one "done 5".
                    while ((nl = pending.find('\n')) != std::string::npos) {
                        const std::string line = pending.substr(0, nl);
                        pending.erase(0, nl + 1);
                        if (line.rfind("done ", 0) == 0)
                            done = true;
                        else if (line.rfind("error ", 0) == 0)
                            errorLine = line.substr(6);
                    }
                }
            }
            const auto now = Clock::now();
            if (now - started > std::chrono::milliseconds(m_settings.jobTimeoutMs)) {
                *message = messages::kTimeout;
                outcome = Outcome::Failed;
                break;
            }
            // With the defaults the hold is renewed about every 5 seconds and lost after 30, so a
            // few missed renewals do not cost the job.
            if (now - lastBeat > std::chrono::milliseconds(m_settings.heartbeatMs)) {
                lastBeat = now;
                bool cancelled = false;
                const JobStore::Status s = m_store.heartbeat(job, m_consumer, &cancelled);
                // A heartbeat that fails does not stop the recognition; it is tried again after
                // the next interval.
                if (s == JobStore::Status::Ok && cancelled) {
                    outcome = Outcome::Cancelled;
                    break;
                }
            }
        }
        close(out[0]);
        if (outcome != Outcome::Done)
            kill(pid, SIGKILL);
        int status = 0;
        // Collects the child so that it does not remain as a zombie, and repeats the wait when a
        // signal interrupts it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (outcome != Outcome::Done)
            return outcome;
        // The recognizer's own message takes precedence over its exit code.
        if (!errorLine.empty()) {
            *message = errorLine;
            return Outcome::Failed;
        }
        // Exit code 0 without a done line counts as a crash, as does an end by a signal; only 127
        // means that the program did not start.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !done) {
            *message = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? messages::kNoEngine : messages::kCrashed;
            return Outcome::Failed;
        }
        return Outcome::Done;
    }

    ServiceSettings m_settings;
    JobStore m_store;
    std::string m_consumer;
    std::string m_recognizer;
};

} // namespace

int main(int argc, char **argv)
{
    ServiceSettings settings;
    std::string error;
    if (!settings.load(argc, argv, &error)) {
        std::fprintf(stderr, "gridlift-worker: %s\n", error.c_str());
        return 2;
    }
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
    // A write to a closed Redis connection then returns an error instead of ending the worker. The
    // recognizer inherits this, since ignored signals stay ignored across execv.
    std::signal(SIGPIPE, SIG_IGN);
    char host[256] = "worker";
    // The array is zero-filled beyond the name and its last byte is not offered, so the text stays
    // terminated. If the call fails, "worker" remains.
    gethostname(host, sizeof host - 1);
    // The process id tells workers on one host apart, for example node1-4711 and node1-4712; under
    // one shared name the queue could not tell whose job has gone idle.
    const std::string consumer = std::string(host) + "-" + std::to_string(getpid());
    Worker worker(settings, consumer);
    return worker.run();
}
