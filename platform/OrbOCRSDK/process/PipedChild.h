#pragma once

// Starting a helper process whose input and output are pipes held by this one.
// POSIX only; header-only so that the client and the result filing share it
// without a library of its own.

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <unistd.h>

namespace gridlift {

// Closes *fd if it is open and marks it closed.
inline void closeDescriptor(int *fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

// Starts argv[0] (a path) with argv and envp, its input and output on new pipes.
// Our ends are close-on-exec, so other children do not hold them open. Its error
// output goes to /dev/null when quietErrors is set, else it is ours. On success
// *pid, *input (to write to) and *output (to read from) are set; on failure nothing
// is left open and *pid is -1.
inline bool spawnPiped(char *const argv[], char *const envp[], bool quietErrors, pid_t *pid, int *input,
                       int *output)
{
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    *pid = -1;
    if (pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        closeDescriptor(&in[0]);
        closeDescriptor(&in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (quietErrors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawn(pid, argv[0], &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    closeDescriptor(&in[0]);
    closeDescriptor(&out[1]);
    if (failed != 0) {
        *pid = -1;
        closeDescriptor(&in[1]);
        closeDescriptor(&out[0]);
        return false;
    }
    *input = in[1];
    *output = out[0];
    return true;
}

// Writes all of data to a child's input and closes it (the job is all the child
// reads). A child that died makes the write fail: its SIGPIPE is taken here, not
// by the process. False when not all of it was written.
inline bool writeAllAndClose(int *fd, const char *data, size_t size)
{
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool ok = *fd >= 0;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(*fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    if (!ok && errno == EPIPE) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    closeDescriptor(fd);
    return ok;
}

} // namespace gridlift
