#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A batch of the converter: one child process per page, several at once, each
// converting into a private folder; the results are handed on in reading order
// (document order, then page order) whatever order the children end in.
namespace batch {

enum ExitCode { ExitOk = 0, ExitBadInput = 2, ExitRecognitionFailed = 3, ExitNoTable = 4 };

// A child names each table's area on a line of its own, before the result's path.
inline constexpr char AreaLinePrefix[] = "area ";

struct Job
{
    QString document;
    int page = 1;
};

struct Record
{
    QString document;
    int page = 0; // 0: the document itself (it could not be opened)
    int code = ExitOk;
    QStringList results;
    QString error;
    double seconds = 0;
    QStringList areas; // the tables' areas, "x,y,w,h" in page units
    // The tables converted: one per area (a filed workbook holds them all), else one per result.
    int tableCount() const { return areas.isEmpty() ? results.size() : areas.size(); }
};

// "1,3-5" -> 1, 3, 4, 5 (sorted, without repeats, each at most last); empty with
// *error set for a malformed list or a page past last.
QVector<int> parsePages(const QString &list, int last, QString *error);
// The pages of the document the list names ("all" or a list); empty with *error
// set when the document cannot be opened or a page is past its end.
QVector<int> pagesOf(const QString &document, const QString &list, QString *error);

// "<document base>-p<page>" and, for the table-th table of a page, "-t<table+1>".
QString tableFileStem(const Job &job, int table);
// Writes bytes as "<folder>/<stem>.<suffix>", or the first free "<stem>-N.<suffix>";
// the file appears only complete. Answers its path, or empty with *error set.
QString writeNewFile(const QString &folder, const QString &stem, const QString &suffix, const QByteArray &bytes,
                     QString *error);

// One JSON record per document and page.
bool writeReport(const QString &path, const QVector<Record> &records);

class Runner
{
public:
    // program: this converter; jobs: children at once; scratch: a folder for the children's results.
    Runner(const QString &program, int jobs, const QString &scratch);

    // Runs every job; deliver is called on each finished job in reading order,
    // and may change its record (the delivered files, a delivery error).
    QVector<Record> run(const QVector<Job> &jobs, const QStringList &childArguments,
                        const std::function<void(const Job &, Record *)> &deliver);

    // Pages, tables and failures on standard error.
    void printSummary(const QVector<Record> &records) const;

private:
    void progress(int done, int total, int tables, qint64 elapsedMs) const;

    QString m_program;
    int m_jobs;
    QString m_scratch;
    bool m_terminal;
};

} // namespace batch
