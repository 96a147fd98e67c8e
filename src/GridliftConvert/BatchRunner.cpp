/*
 * Converts pages of documents in child processes, one per page, and gathers what each child
 * printed into a Record. Page lists are resolved to numbers first; Runner::run then keeps up to
 * m_jobs children going and hands finished records to the caller's deliver function in job order.
 * Result files are staged in the temporary folder before they are placed. The report and the
 * summary are made from the records, and a local event loop drives the run on the calling thread.
 */
#include "BatchRunner.h"

#include <QuillFilePlacement.h>
#include <QuillResultFiling.h>
#include <ZebPdfViewer.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <set>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace batch {

// The set sorts the pages and drops repeats: "3-5,1,4" gives 1, 3, 4, 5. One bad part fails the
// whole list with an empty result and *error set, and so does an empty list, whose single empty
// part is no number.
QVector<int> parsePages(const QString &list, int last, QString *error)
{
    std::set<int> pages;
    for (const QString &rawPart : list.split(QLatin1Char(','))) {
        const QString part = rawPart.trimmed();
        const QStringList ends = part.split(QLatin1Char('-'));
        bool ok = ends.size() == 1 || ends.size() == 2;
        const int from = ok ? ends.first().trimmed().toInt(&ok) : 0;
        int to = from;
        if (ok && ends.size() == 2)
            to = ends.last().trimmed().toInt(&ok);
        if (!ok || from < 1 || to < from) {
            *error = QStringLiteral("\"%1\" is not a page or a range of pages such as 3-5").arg(part);
            return {};
        }
        // from is at most to here, so checking the upper end covers the range, and a huge one is
        // refused before the loop below fills the set.
        if (to > last) {
            *error = QStringLiteral("page %1 asked, the document has %2").arg(to).arg(last);
            return {};
        }
        for (int p = from; p <= to; ++p)
            pages.insert(p);
    }
    return QVector<int>(pages.begin(), pages.end());
}

QVector<int> pagesOf(const QString &document, const QString &list, QString *error)
{
    if (!QFileInfo(document).isFile()) {
        *error = QStringLiteral("no such document: %1").arg(document);
        return {};
    }
    // A single page needs no count: the conversion checks it.
    bool single = false;
    const int only = list.toInt(&single);
    if (single && only >= 1)
        return {only};
    // Opened for the page count, which "all", lists and ranges need; a single number below 1 also
    // gets here and is refused by parsePages.
    ZebPdfViewer viewer;
    if (!viewer.open(document)) {
        *error = QStringLiteral("cannot open %1: %2").arg(document, viewer.errorString().simplified());
        return {};
    }
    const int count = viewer.pageCount();
    if (list.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        QVector<int> all(count);
        std::iota(all.begin(), all.end(), 1);
        return all;
    }
    return parsePages(list, count, error);
}

// table counts from 0 and the name from 1: page 3, table 0 ends in "-p3-t1". A negative table
// leaves the table part out.
QString tableFileStem(const Job &job, int table)
{
    QString stem = QuillResultFiling::baseName(job.document) + QStringLiteral("-p%1").arg(job.page);
    if (table >= 0)
        stem += QStringLiteral("-t%1").arg(table + 1);
    return stem;
}

QString writeNewFile(const QString &folder, const QString &stem, const QString &suffix, const QByteArray &bytes,
                     QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    QTemporaryFile staged(QDir::temp().filePath(QStringLiteral("gridlift-table-XXXXXX")));
    // The flush matters, since the copy below goes by the file's name and would miss bytes still
    // in the buffer.
    if (!staged.open() || staged.write(bytes) != bytes.size() || !staged.flush()) {
        *error = QStringLiteral("cannot write a temporary file: %1").arg(staged.errorString());
        return QString();
    }
    const QString prefix = QDir(folder).filePath(stem);
    const QuillFilePlacement::Result placed =
        QuillFilePlacement::placeCopy(staged.fileName(), folder, [&](int n) {
            // Candidate names by attempt: with the suffix csv, n 0 gives stem.csv and n 1 gives
            // stem-1.csv; past 100000 the name is empty.
            if (n > 100000)
                return QString();
            return n == 0 ? prefix + QLatin1Char('.') + suffix : prefix + QStringLiteral("-%1.").arg(n) + suffix;
        });
    if (!placed.ok) {
        *error = QStringLiteral("cannot write into %1: %2").arg(QDir::toNativeSeparators(folder), placed.error);
        return QString();
    }
    return placed.path;
}

// The keys page, error and noTable appear only where they apply, so a reader must allow for their
// absence. An older report is replaced only when commit succeeds.
bool writeReport(const QString &path, const QVector<Record> &records)
{
    QJsonArray list;
    for (const Record &r : records) {
        QJsonObject o{{"document", r.document}, {"code", r.code}, {"ok", r.code == ExitOk},
                      {"results", QJsonArray::fromStringList(r.results)}, {"seconds", r.seconds}};
        if (r.page > 0)
            o.insert("page", r.page);
        if (!r.error.isEmpty())
            o.insert("error", r.error);
        if (r.code == ExitNoTable)
            o.insert("noTable", true);
        o.insert("tables", r.code == ExitOk ? r.tableCount() : 0);
        o.insert("areas", QJsonArray::fromStringList(r.areas));
        list.append(o);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{"records", list}}).toJson(QJsonDocument::Indented));
    return file.commit();
}

// At least one job: with 0, run would start no child and its loop would wait for ever. On Unix the
// terminal test picks between the redrawn bar and plain lines in progress.
Runner::Runner(const QString &program, int jobs, const QString &scratch)
    : m_program(program)
    , m_jobs(std::max(1, jobs))
    , m_scratch(scratch)
#if defined(Q_OS_UNIX)
    , m_terminal(isatty(fileno(stderr)) != 0)
#else
    , m_terminal(false)
#endif
{
}

// deliver is called in the order of jobs, whatever order the children end in: if job 1 ends before
// job 0, it waits, and both are delivered when job 0 ends. The vectors get their full size up
// front, so references into them stay valid while children run.
QVector<Record> Runner::run(const QVector<Job> &jobs, const QStringList &childArguments,
                            const std::function<void(const Job &, Record *)> &deliver)
{
    QVector<Record> records(jobs.size());
    std::map<QProcess *, int> running;
    QVector<bool> finished(jobs.size(), false);
    int next = 0;       // the next job to start
    int delivered = 0;  // jobs handed on, in order
    int tables = 0;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    // Holds the process objects until run returns, because the handlers below run inside a signal
    // of the process and must not delete it.
    std::vector<std::unique_ptr<QProcess>> processes;
    QVector<QElapsedTimer> started(jobs.size());

    auto deliverReady = [&] {
        while (delivered < jobs.size() && finished[delivered]) {
            // deliver gets the record to change, so its code and table count are read after the
            // call.
            deliver(jobs[delivered], &records[delivered]);
            if (records[delivered].code == ExitOk)
                tables += records[delivered].tableCount();
            ++delivered;
            progress(delivered, jobs.size(), tables, clock.elapsed());
        }
        if (delivered == jobs.size())
            loop.quit();
    };
    std::function<void()> startMore = [&] {
        while (next < jobs.size() && int(running.size()) < m_jobs) {
            const int index = next++;
            const Job &job = jobs[index];
            Record &record = records[index];
            record.document = job.document;
            record.page = job.page;
            const QString folder = QDir(m_scratch).filePath(QStringLiteral("job-%1").arg(index));
            QDir().mkpath(folder);
            auto process = std::make_unique<QProcess>();
            QProcess *p = process.get();
            processes.push_back(std::move(process));
            running[p] = index;
            started[index].start();
            QObject::connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                             [&, p, index](int exitCode, QProcess::ExitStatus status) {
                                 Record &r = records[index];
                                 r.seconds = started[index].elapsed() / 1000.0;
                                 const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
                                 QString err = QString::fromUtf8(p->readAllStandardError()).trimmed();
                                 // Keeps only the last line of the error output as the reason and
                                 // cuts the 18 characters of the program's own prefix, which the
                                 // summary puts in front again.
                                 err = err.split(QLatin1Char('\n')).last();
                                 if (err.startsWith(QLatin1String("gridlift-convert: ")))
                                     err = err.mid(18);
                                 if (status != QProcess::NormalExit) {
                                     r.code = ExitRecognitionFailed;
                                     r.error = QStringLiteral("the conversion of this page crashed");
                                 } else if (exitCode != ExitOk) {
                                     r.code = exitCode;
                                     r.error = err;
                                 } else {
                                     // Lines with the area prefix add up; any other line replaces
                                     // the result, so the last one counts. sizeof includes the
                                     // closing null, hence the minus 1.
                                     for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                                         if (line.startsWith(QLatin1String(AreaLinePrefix)))
                                             r.areas << line.mid(int(sizeof AreaLinePrefix) - 1).trimmed();
                                         else
                                             r.results = QStringList{line.trimmed()};
                                     }
                                 }
                                 // Freeing the slot first lets startMore use it, and starting
                                 // before delivering keeps the children busy while deliver runs.
                                 running.erase(p);
                                 finished[index] = true;
                                 startMore();
                                 deliverReady();
                             });
            QObject::connect(p, &QProcess::errorOccurred, &loop, [&, p, index](QProcess::ProcessError error) {
                // A child that never started sends no finished signal, so its job is closed here.
                // A crash raises errorOccurred as well, but finished follows it, and handling both
                // would close the job twice.
                if (error != QProcess::FailedToStart)
                    return;
                records[index].code = ExitRecognitionFailed;
                records[index].error = QStringLiteral("the conversion could not be started: %1").arg(p->errorString());
                running.erase(p);
                finished[index] = true;
                startMore();
                deliverReady();
            });
            QStringList arguments{QStringLiteral("--job-dir"), folder, QStringLiteral("--page"),
                                  QString::number(job.page)};
            arguments << childArguments << job.document;
            p->start(m_program, arguments);
        }
    };
    progress(0, jobs.size(), 0, 0);
    startMore();
    // With no jobs nothing would ever call quit.
    if (!jobs.isEmpty())
        loop.exec();
    return records;
}

void Runner::progress(int done, int total, int tables, qint64 elapsedMs) const
{
    QString eta;
    // The average time per finished page times the pages left, rounded: 2 of 10 done in 5000 ms
    // gives 2.5 s times 8, about 20 s.
    if (done > 0 && done < total)
        eta = QStringLiteral(", about %1 s left").arg(qint64(elapsedMs / 1000.0 / done * (total - done) + 0.5));
    const QString line = QStringLiteral("%1 of %2 pages, %3 tables%4").arg(done).arg(total).arg(tables).arg(eta);
    QTextStream err(stderr);
    if (m_terminal) {
        // The carriage return redraws the same line, and the escape code clears what a longer line
        // left behind; 3 of 10 pages fill 9 of the 30 places.
        constexpr int Width = 30;
        const int filled = total > 0 ? Width * done / total : Width;
        err << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(Width - filled, QLatin1Char(' ')) << "] "
            << line << "\033[K";
        if (done == total)
            err << '\n';
    } else if (done > 0) {
        err << "gridlift-convert: " << line << '\n';
    }
}

void Runner::printSummary(const QVector<Record> &records) const
{
    int pages = 0;
    int tables = 0;
    int failed = 0;
    int tableless = 0;
    QTextStream err(stderr);
    for (const Record &r : records) {
        if (r.page > 0)
            ++pages;
        if (r.code == ExitOk) {
            tables += r.tableCount();
        } else {
            // A page without a table has its own count, yet its line is printed like that of a
            // failure.
            if (r.code == ExitNoTable)
                ++tableless;
            else
                ++failed;
            err << "gridlift-convert: " << QDir::toNativeSeparators(r.document);
            if (r.page > 0)
                err << " page " << r.page;
            err << ": " << r.error << '\n';
        }
    }
    err << "gridlift-convert: " << pages << " pages, " << tables << " tables, " << failed << " failed";
    if (tableless > 0)
        err << ", " << tableless << " without a table";
    err << '\n';
}

} // namespace batch
