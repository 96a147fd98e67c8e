/*
 * Loads a legacy workbook by having a separate process convert it and then reading the converted
 * package. LegacyLoader::load turns down password-protected files, spawns the helper with the
 * source path and a target in a new temporary folder, gathers its stderr up to a time limit, and
 * gives the result to XlsxReader. sheetengine_convert_legacy is the conversion: XlsReader fills a
 * BookImpl and XlsxWriter writes it to the target. Between the two sides pass the target file, the
 * exit status and the text on stderr.
 */
#include "LegacyLoader.h"

#include "BookImpl.h"
#include "OleFile.h"
#include "XlsReader.h"
#include "XlsxReader.h"
#include "XlsxWriter.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <new>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace sheetengine {

namespace {

const char *const kHelperName = "sheetengine-legacy-reader";

// The folder of the engine library: the program folder.
std::string engineFolder()
{
    // dladdr names the file that holds the given function, here the library itself, so the folder
    // comes from where that library was loaded.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&sheetengine_convert_legacy), &info) && info.dli_fname) {
        const std::string lib = info.dli_fname;
        const size_t slash = lib.find_last_of('/');
        if (slash != std::string::npos)
            return lib.substr(0, slash);
    }
    return {};
}

} // namespace

bool LegacyLoader::load(const std::string &path, std::string *error)
{
    std::vector<std::string> names;
    // A false answer is not a refusal: a file that does not read as a compound file still goes to
    // the helper, whose exit status decides.
    if (oleEntryNames(path, &names)) {
        for (const std::string &n : names) {
            if (n == "EncryptionInfo" || n == "EncryptedPackage") {
                *error = "the workbook is protected by a password";
                return false;
            }
        }
    }
    const std::string helper = engineFolder() + "/" + kHelperName;
    if (::access(helper.c_str(), X_OK) != 0) {
        *error = std::string("legacy workbooks cannot be read here: ") + kHelperName + " is missing beside the program";
        return false;
    }
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "sheetengine-legacy-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside pattern, so the folder's real name is known only after
    // this call and is copied below for cleanUp.
    if (!::mkdtemp(pattern.data())) {
        *error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }
    const std::string folder = pattern;
    const std::string converted = folder + "/book.xlsx";
    auto cleanUp = [&] {
        std::filesystem::remove_all(folder, ec);
    };

    int pipeFds[2];
    // Neither pipe end should stay open across the exec. The child keeps its write end only as
    // stderr, because dup2 makes a copy without the close-on-exec flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        cleanUp();
        *error = std::string("cannot start the legacy reader: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv = {const_cast<char *>(helper.c_str()), const_cast<char *>(path.c_str()),
                                const_cast<char *>(converted.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent also closes its write end here; while that stayed open, the read below would not
    // report the end of the pipe after the helper closed its stderr.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        cleanUp();
        *error = std::string("cannot start the legacy reader: ") + std::strerror(spawned);
        return false;
    }
    // Collect what the helper says while waiting, up to the time limit.
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
    bool open = true;
    int status = 0;
    bool finished = false, timedOut = false;
    // Each turn waits about 100 ms at most, in poll while stderr is open and in a short sleep
    // afterwards, then looks for the child's exit and the deadline. Reading has to go on during
    // the wait, since a helper blocked on a full pipe would not exit.
    while (!finished) {
        if (open) {
            pollfd p{pipeFds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[512];
                const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
                // Text past the limit is read and dropped rather than left in the pipe. The test
                // comes before the append, so said can reach 4095 + 512 bytes.
                if (n > 0 && said.size() < 4096)
                    said.append(buf, size_t(n));
                else if (n == 0)
                    open = false;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            finished = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The blocking waitpid after the kill has reaped the child, so no zombie process is
            // left.
            finished = timedOut = true;
        }
    }
    ::close(pipeFds[0]);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    bool ok = false;
    // The timeout is tested first because a child killed for it also counts as signalled and would
    // be reported as a damaged workbook.
    if (timedOut) {
        *error = "the legacy workbook could not be read within " + std::to_string(TimeoutSeconds) + " seconds";
    } else if (WIFSIGNALED(status)) {
        *error = "the legacy workbook is damaged: its reader failed on it (signal " + std::to_string(WTERMSIG(status))
            + ")";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = said.empty() ? std::string("the legacy workbook cannot be read") : said;
    } else {
        ok = XlsxReader(m_book).readFile(converted, error);
        if (!ok && error->empty())
            *error = "the legacy workbook cannot be read";
    }
    // The folder holds the converted package, so it can go only after readFile has returned.
    cleanUp();
    return ok;
}

} // namespace sheetengine

int sheetengine_convert_legacy(const char *source, const char *target, char *error, unsigned long errorSize)
{
    std::string why;
    bool ok = false;
    try {
        sheetengine::BookImpl book(true);
        ok = sheetengine::XlsReader(book).read(source, &why);
        // A read that succeeds without yielding a sheet is turned into a failure before anything
        // is written to target.
        if (ok && book.sheetCount() == 0) {
            why = "the legacy workbook has no sheets";
            ok = false;
        }
        if (ok)
            ok = sheetengine::XlsxWriter(book).write(target, &why);
    } catch (const std::bad_alloc &) {
        why = "the legacy workbook needs more memory than allowed";
        ok = false;
    }
    // snprintf cuts the reason to errorSize bytes with the closing zero included. With a null
    // error or a zero size the return value alone reports the failure.
    if (!ok && error && errorSize)
        std::snprintf(error, errorSize, "%s", why.empty() ? "the legacy workbook cannot be read" : why.c_str());
    return ok ? 0 : 1;
}
