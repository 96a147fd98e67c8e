#pragma once

// Appends one line to the file named by QA_FAKE_RECORD, in a single write so
// that lines of concurrent processes do not mix. Fields are separated by tabs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline void fakeRecord(const std::string &line)
{
    const char *path = std::getenv("QA_FAKE_RECORD");
    if (!path || !*path)
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    const ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}
