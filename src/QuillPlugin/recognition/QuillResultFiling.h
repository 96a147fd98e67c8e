#pragma once

#include <QString>
#include <QStringList>

// Files a recognised result workbook into the save folder under the source
// document's base name: merged into "<base>.xlsx" when that workbook exists and
// nobody holds it open, otherwise renamed to the first free "<base>-N.xlsx".
// The recognition worker runs it in its page slot (worker thread); everything
// here is free of Qt widgets and of shared state, so tests call it directly.
class QuillResultFiling
{
public:
    struct Outcome
    {
        bool ok = false;
        QString resultPath; // the filed workbook (the download itself when the rename failed)
        QString error;      // the message for the progress dialog when !ok
        bool merged = false;
    };

    // sourcePath: the converted document; saveFolder: where results go;
    // programFolder: where the normaliser tool lives (ends in a separator).
    QuillResultFiling(const QString &sourcePath, const QString &saveFolder, const QString &programFolder);

    // Files the downloaded workbook. The normaliser is started on it first
    // (not waited for) when its executable exists in the program folder.
    Outcome file(const QString &downloadPath) const;

    // "<folder>/<base name>.xlsx", the base name being the file name up to its first dot.
    static QString targetPath(const QString &saveFolder, const QString &sourcePath);
    // The first "<folder>/<base>-N.xlsx" (N = 1, 2, ...) that does not exist.
    static QString numberedPath(const QString &saveFolder, const QString &baseName);
    // Lock files that office programs keep beside a workbook they have open.
    static QStringList lockFilesFor(const QString &workbook);
    // True when another program holds the workbook open: a lock file of an
    // office program lies beside it, or it cannot be opened for reading and writing.
    static bool isHeldOpen(const QString &workbook);
    // Appends every sheet of download to target, makes the last sheet active and
    // saves. target is left untouched unless the whole merge succeeds.
    static bool merge(const QString &target, const QString &download);
    // The normaliser's program path and its arguments (source and destination: the download).
    static QString normaliserProgram(const QString &programFolder);
    static QStringList normaliserArguments(const QString &downloadPath);

private:
    QString m_sourcePath;
    QString m_saveFolder;
    QString m_programFolder;
};
