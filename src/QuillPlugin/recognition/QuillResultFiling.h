#pragma once

#include <QString>
#include <QStringList>

// Files a recognised result workbook into the save folder under the source
// document's name: merged into "<name>.xlsx" when that workbook exists, nobody
// holds it open and it can be edited without loss; otherwise placed under the
// first free "<name>-N.xlsx". The recognition worker runs it in its page slot
// (worker thread); everything here is free of Qt widgets and of shared state,
// so tests call it directly.
//
// One filing at a time per save folder, across processes: the whole filing of a
// result holds a lock on the folder. A result that cannot be filed is an
// error that names the download, which is then kept where it is.
class QuillResultFiling
{
public:
    struct Outcome
    {
        bool ok = false;
        QString resultPath; // the filed workbook
        QString error;      // the message for the progress dialog when !ok
        bool merged = false;
        QString notMergedReason; // why an existing workbook of the name was not merged into
    };

    // sourcePath: the converted document; saveFolder: where results go;
    // programFolder: where the normaliser tool lives (ends in a separator).
    QuillResultFiling(const QString &sourcePath, const QString &saveFolder, const QString &programFolder);

    // How long the normaliser may run on a download before the filing goes on without it.
    void setNormaliserTimeout(int milliseconds) { m_normaliserTimeoutMs = milliseconds; }
    // Off for a result the normaliser already ran on.
    void setRunNormaliser(bool run) { m_runNormaliser = run; }

    // Files the downloaded workbook. The normaliser runs on it first (waited for,
    // bounded) when its executable exists in the program folder. Once the result
    // is filed the download is removed.
    Outcome file(const QString &downloadPath) const;

    // The document's file name without its last suffix ("report.2024.pdf" -> "report.2024").
    static QString baseName(const QString &sourcePath);
    // "<folder>/<base name>.xlsx".
    static QString targetPath(const QString &saveFolder, const QString &sourcePath);
    // Lock files that office programs keep beside a workbook they have open.
    static QStringList lockFilesFor(const QString &workbook);
    // True when another program holds the workbook open: a lock file of an
    // office program lies beside it, or it cannot be opened for reading and writing.
    static bool isHeldOpen(const QString &workbook);
    // Appends every sheet of download to target, makes the last sheet active and
    // saves. target is left byte for byte as it was unless the whole merge
    // succeeds; *reason says why when it answers false.
    static bool merge(const QString &target, const QString &download, QString *reason = nullptr);
    // The normaliser's program path and its arguments (source and destination: the download).
    static QString normaliserProgram(const QString &programFolder);
    static QStringList normaliserArguments(const QString &downloadPath);
    // Runs the normaliser on the download and waits up to timeoutMs; answers a
    // line for the log (what happened), never fails the filing.
    // The one started ahead for the program is handed the job, when there is one.
    static QString runNormaliser(const QString &program, const QString &downloadPath, int timeoutMs);
    // Starts the normaliser of the program folder ahead of its job, when it exists: it
    // loads while the recognition runs, and the next filing hands it the download. One
    // left without a job is ended with the process.
    static void startNormaliserAhead(const QString &programFolder);

private:
    QString m_sourcePath;
    QString m_saveFolder;
    QString m_programFolder;
    int m_normaliserTimeoutMs = 60000;
    bool m_runNormaliser = true;
};
