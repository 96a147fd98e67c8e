#pragma once

// Stage marks for the speed benchmarks. With GRIDLIFT_STAGE_TRACE naming a file, each
// mark appends one line "<pid> <monotonic microseconds> <name> [value]" to it; the
// clock is the system's monotonic one, so marks of several processes line up. Without
// the variable a mark costs one cached look-up.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace gridlift {

inline const char *stageTraceFile()
{
    static const char *const path = [] {
        const char *p = std::getenv("GRIDLIFT_STAGE_TRACE");
        return p && *p ? p : nullptr;
    }();
    return path;
}

// value < 0: no value written.
inline void traceStage(const char *name, long long value = -1)
{
    const char *path = stageTraceFile();
    if (!path)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[200];
    const long long us = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    const int n = value < 0 ? std::snprintf(line, sizeof line, "%d %lld %s\n", int(getpid()), us, name)
                            : std::snprintf(line, sizeof line, "%d %lld %s %lld\n", int(getpid()), us, name, value);
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write with O_APPEND: lines of concurrent processes do not interleave.
    if (n > 0) {
        [[maybe_unused]] const ssize_t written = write(fd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
    }
    close(fd);
}

// The process's peak resident size so far, in KiB (VmHWM), as a mark's value.
inline void tracePeakMemory(const char *name)
{
    if (!stageTraceFile())
        return;
    long long kib = -1;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char row[256];
        while (std::fgets(row, sizeof row, f)) {
            if (std::sscanf(row, "VmHWM: %lld", &kib) == 1)
                break;
        }
        std::fclose(f);
    }
    traceStage(name, kib);
}

} // namespace gridlift
