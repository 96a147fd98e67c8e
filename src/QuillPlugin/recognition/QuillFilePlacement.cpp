/*
 * Copies a finished file into a folder under the first free name of a caller's series. On Unix the
 * bytes are written and synced without a name, or under a hidden one, and only then linked to the
 * final name, so an existing file is not overwritten and a failed copy leaves none behind under
 * that name. Elsewhere QFile does the copy. FolderLock lets cooperating processes take turns in a
 * folder, and removeStaleTemporaries clears hidden leftovers by their prefix.
 */
#include "QuillFilePlacement.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace QuillFilePlacement {

// Shared by the code that makes temporaries and the code that clears them; after a change,
// leftovers with the old prefix are no longer found. The leading dot hides the files on Unix.
QString temporaryPrefix()
{
    return QStringLiteral(".~gridlift-");
}

#if defined(Q_OS_UNIX)

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Copies everything from in to out and syncs out; false with *error set.
bool copyAndSync(int in, int out, qint64 expectedSize, QString *error)
{
    char buffer[1 << 16];
    qint64 written = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the call before any data moved, so it is simply repeated.
            if (errno == EINTR)
                continue;
            *error = QStringLiteral("cannot read the result: %1").arg(systemError(errno));
            return false;
        }
        if (got == 0)
            break;
        ssize_t done = 0;
        while (done < got) {
            // write may take less than it was offered. If 40000 of 65536 bytes go out, the next
            // round offers the remaining 25536 from offset 40000.
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                *error = systemError(errno);
                return false;
            }
            done += put;
        }
        written += got;
    }
    if (::fsync(out) != 0) {
        *error = systemError(errno);
        return false;
    }
    struct stat info;
    // Three sizes must agree: the file's, the bytes written and the source's size before copying.
    // A source that grew or shrank meanwhile is caught here.
    if (::fstat(out, &info) != 0 || info.st_size != written || written != expectedSize) {
        *error = QStringLiteral("the copy is incomplete");
        return false;
    }
    return true;
}

// Makes the new directory entry durable, which syncing the file alone does not guarantee. Failures
// are ignored because the file is already in place.
void syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Links the synced copy under the first free name; linkName(path) answers 0,
// EEXIST or another errno.
Result linkUnderFreeName(const NameSeries &names, const std::function<int(const QByteArray &)> &linkName)
{
    Result result;
    // The series has to end with an empty name, or a folder where every name is taken would keep
    // this loop running. Linking claims the name in one step, so two processes cannot both win it;
    // the loser gets EEXIST and moves on to the next.
    for (int n = 0;; ++n) {
        const QString candidate = names(n);
        if (candidate.isEmpty()) {
            result.error = QStringLiteral("no free file name is left");
            return result;
        }
        const int code = linkName(native(candidate));
        if (code == 0) {
            result.ok = true;
            result.path = candidate;
            return result;
        }
        if (code != EEXIST) {
            result.error = systemError(code);
            return result;
        }
    }
}

// The fast way: an unnamed file in the folder, given a name once complete.
// Answers false (and leaves *result alone) when the file system has no unnamed files.
bool placeUnnamed(int in, qint64 size, const QString &folder, const NameSeries &names, Result *result)
{
#if defined(O_TMPFILE)
    // The unnamed file disappears by itself when closed without a link. Any failure to open
    // answers false, and the other way then reports the real reason if the folder is not writable.
    const int out = ::open(native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    QString error;
    if (!copyAndSync(in, out, size, &error)) {
        ::close(out);
        // True means the attempt is settled, not that it succeeded: a failed copy is reported
        // rather than repeated the other way.
        result->error = error;
        return true;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(out);
    // The link is made through the descriptor's entry in /proc. Where that is not mounted the
    // source is rewound, because the copy has read it to the end and the next way would find no
    // bytes.
    if (::access(self.constData(), F_OK) != 0) {
        ::close(out);
        ::lseek(in, 0, SEEK_SET);
        return false;
    }
    *result = linkUnderFreeName(names, [&](const QByteArray &path) {
        // AT_SYMLINK_FOLLOW is needed because the /proc entry is a symbolic link; without it the
        // link itself would be the source instead of the open file.
        return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    });
    ::close(out);
    return true;
#else
    Q_UNUSED(in) Q_UNUSED(size) Q_UNUSED(folder) Q_UNUSED(names) Q_UNUSED(result)
    return false;
#endif
}

// The portable way: a hidden temporary, hard-linked under the free name (which
// fails on an existing name), or, where the file system has no hard links,
// renamed over a placeholder made exclusively.
Result placeThroughTemporary(int in, qint64 size, const QString &folder, const NameSeries &names)
{
    Result result;
    QString temporary;
    int out = -1;
    // Only a name collision leads to another random name; other errors end the attempt at once.
    // The temporary lies in the target folder because neither link nor rename crosses file
    // systems.
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        temporary = QDir(folder).filePath(temporaryPrefix()
                                          + QString::number(QRandomGenerator::global()->generate64(), 36));
        out = ::open(native(temporary).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST) {
            result.error = systemError(errno);
            return result;
        }
    }
    if (out < 0) {
        result.error = QStringLiteral("cannot make a temporary file");
        return result;
    }
    QString error;
    const bool copied = copyAndSync(in, out, size, &error);
    const bool closed = ::close(out) == 0;
    if (!copied || !closed) {
        ::unlink(native(temporary).constData());
        result.error = copied ? systemError(errno) : error;
        return result;
    }
    const QByteArray from = native(temporary);
    result = linkUnderFreeName(names, [&](const QByteArray &path) {
        if (::link(from.constData(), path.constData()) == 0)
            return 0;
        const int code = errno;
        if (code == EEXIST)
            return code;
        // These codes are taken to mean that a hard link cannot be made here, so the rename way
        // follows. Anything else goes back to the caller as a real error.
        if (code != EPERM && code != EOPNOTSUPP && code != ENOTSUP && code != EMLINK && code != EXDEV)
            return code;
        // rename replaces an existing file silently. Creating the placeholder with O_EXCL first
        // proves that the name was free and claims it; EEXIST from here moves the series on just
        // as a failed link does.
        const int placeholder = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (placeholder < 0)
            return errno;
        ::close(placeholder);
        // If the rename fails the placeholder is removed, or an empty file would keep the final
        // name.
        if (::rename(from.constData(), path.constData()) != 0) {
            const int renameCode = errno;
            ::unlink(path.constData());
            return renameCode;
        }
        return 0;
    });
    ::unlink(from.constData()); // after a link: the second name; after a rename: already gone
    return result;
}

} // namespace

Result placeCopy(const QString &source, const QString &folder, const NameSeries &names)
{
    Result result;
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        result.error = QStringLiteral("cannot read the result: %1").arg(systemError(errno));
        return result;
    }
    struct stat info;
    if (::fstat(in, &info) != 0) {
        result.error = systemError(errno);
        ::close(in);
        return result;
    }
    // The second way runs only when the first answered false, which leaves the source positioned
    // at its start.
    if (!placeUnnamed(in, info.st_size, folder, names, &result))
        result = placeThroughTemporary(in, info.st_size, folder, names);
    ::close(in);
    if (result.ok)
        syncFolder(folder);
    return result;
}

#else

Result placeCopy(const QString &source, const QString &folder, const NameSeries &names)
{
    Result result;
    for (int n = 0;; ++n) {
        const QString candidate = names(n);
        if (candidate.isEmpty()) {
            result.error = QStringLiteral("no free file name is left");
            return result;
        }
        // QFile::copy refuses an existing target as well, so a file that appears after this check
        // ends in an error and not in an overwrite.
        if (QFileInfo::exists(candidate))
            continue;
        QFile from(source);
        if (!from.copy(candidate)) {
            result.error = from.errorString();
            return result;
        }
        result.ok = true;
        result.path = candidate;
        return result;
    }
    Q_UNUSED(folder)
}

#endif

// The name does not match the temporary prefix, so removeStaleTemporaries leaves the lock file
// alone. The file stays in the folder after use.
QString FolderLock::lockFileName()
{
    return QStringLiteral(".gridlift-filing.lock");
}

FolderLock::FolderLock(const QString &folder)
    : m_folder(folder)
{
}

FolderLock::~FolderLock()
{
#if defined(Q_OS_UNIX)
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
#endif
}

bool FolderLock::lock(int timeoutMs, QString *error)
{
#if defined(Q_OS_UNIX)
    constexpr int PollMs = 5;
    // flock has no timeout of its own, so the lock is polled without blocking. The first try comes
    // before the deadline check: a timeout of 0 still tries once, and -1 waits without limit.
    auto tryOn = [&](int fd) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return 0;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return errno;
            if (deadline.hasExpired())
                return EWOULDBLOCK;
            QThread::msleep(PollMs);
        }
    };
    int fd = ::open(native(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int code = fd < 0 ? errno : tryOn(fd);
    // EWOULDBLOCK is left out on purpose: it means folder locks work and someone holds this one,
    // and switching to the lock file then would let two holders in. The fallback waits for the
    // full timeout anew.
    if (fd >= 0 && code != 0 && code != EWOULDBLOCK) {
        // No locks on folders here (some network file systems): a lock file instead.
        ::close(fd);
        fd = ::open(native(QDir(m_folder).filePath(lockFileName())).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        code = fd < 0 ? errno : tryOn(fd);
    }
    if (code != 0) {
        if (fd >= 0)
            ::close(fd);
        *error = code == EWOULDBLOCK ? QStringLiteral("another conversion holds the folder %1")
                                           .arg(QDir::toNativeSeparators(m_folder))
                                     : QStringLiteral("the folder %1 cannot be locked (%2)")
                                           .arg(QDir::toNativeSeparators(m_folder), systemError(code));
        return false;
    }
    // The lock lives as long as this descriptor is open, so it is kept until the destructor closes
    // it.
    m_fd = fd;
    return true;
#else
    // Outside Unix nothing is locked and the answer is still true, so callers cannot count on
    // exclusion there.
    Q_UNUSED(timeoutMs) Q_UNUSED(error)
    return true;
#endif
}

// Removes everything with the prefix, including the temporary of a copy still under way, so no
// other placement may be running in the folder. The hidden filter is needed because the names
// start with a dot, and files that cannot be removed are passed over.
void removeStaleTemporaries(const QString &folder)
{
    const QDir dir(folder);
    const QStringList stale = dir.entryList({temporaryPrefix() + QLatin1Char('*')},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : stale)
        QFile::remove(dir.filePath(name));
}

} // namespace QuillFilePlacement
