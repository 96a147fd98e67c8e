#pragma once

#include <QString>

#include <functional>

// Puts a copy of a file into a folder under the first free name of a series,
// so that the new name appears only complete and is never taken twice:
// the copy is written and synced under a name nobody sees (an unnamed file
// where the file system has them, a hidden temporary otherwise), checked,
// and then linked under the candidate name, which fails if that name exists.
// A failure (full disk, read-only folder) leaves nothing behind in the folder.
namespace QuillFilePlacement {

// Candidate n (0, 1, 2, ...) of the series, or an empty text when the series ends.
using NameSeries = std::function<QString(int n)>;

struct Result
{
    bool ok = false;
    QString path;  // the name the copy was placed under
    QString error; // what went wrong, for the user
};

Result placeCopy(const QString &source, const QString &folder, const NameSeries &names);

// Removes temporaries a killed placement left in folder. Call only while no
// other placement into folder can run (the caller holds the folder's lock).
void removeStaleTemporaries(const QString &folder);

// The prefix of temporary names used in the fallback (hidden: leading dot).
QString temporaryPrefix();

// An exclusive lock on a folder, held across processes until destroyed (or
// until the holding process ends, whatever way it ends): an advisory lock on
// the folder itself, or, where the file system refuses that, on a hidden
// lock file in it.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Waits up to timeoutMs for the lock; false with *error set.
    bool lock(int timeoutMs, QString *error);

    static QString lockFileName();

private:
    QString m_folder;
    int m_fd = -1;
};

} // namespace QuillFilePlacement
