/*
 * Files small generated workbooks into a save folder through the real filing code and checks both
 * the returned outcome and what is left on disk. A test typically prepares the save folder, writes
 * a download, files it through a fresh filing object and then inspects the folder. The paths set
 * up before each run are the state these steps share, so runs do not see each other's files. Where
 * an existing workbook must not change, a digest taken before filing is compared with one taken
 * afterwards. Normalisers are shell scripts written by the tests, and Python builds and compares
 * the one feature-rich workbook.
 */
#include <QuillFilePlacement.h>
#include <QuillResultFiling.h>

#include <OrbCell.h>
#include <OrbExcel.h>
#include <OrbSheet.h>
#include <SheetEngine.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>
#include <vector>

namespace {

// A workbook at path with one sheet per text, each holding its text in A1.
void writeWorkbook(const QString &path, const QStringList &texts)
{
    OrbExcel excel(path, false);
    int n = 0;
    for (const QString &text : texts) {
        // Numbering starts at 1 for each workbook, so an existing workbook and a download both
        // written here each contain a Sheet1. Merge tests therefore always meet a name clash.
        OrbSheet *sheet = excel.newSheet(QStringLiteral("Sheet%1").arg(++n));
        excel.append(sheet);
        OrbCell *cell = sheet->newCell(0, 0);
        cell->asString(text);
        sheet->append(cell);
    }
    // A failing QVERIFY marks the test as failed but returns only from this helper; the calling
    // test continues.
    QVERIFY(excel.saveAs(path));
}

// SHA-256 over the whole content. A file that cannot be opened gives an empty array, which differs
// from the digest of any readable file, even an empty one.
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Creates the file or replaces its content; the folder must already exist. The file is closed on
// return, so a script written here is complete before a test starts it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Qt Test runs each private slot as a test, calls a slot ending in _data first to get its rows,
// and calls init() before every run. All runs share one object, so members keep their values until
// init() resets them.
class tst_QuillResultFiling : public QObject
{
    Q_OBJECT

private:
    // Holds the folders of all runs and is removed together with the test object.
    QTemporaryDir m_dir;
    // m_downloads and m_program end in a slash, m_save does not; paths are joined accordingly.
    QString m_downloads, m_save, m_program;

    // Writes a workbook into the download folder, one sheet per text, and returns its path. A
    // second call with the same name replaces the file.
    QString download(const QString &name, const QStringList &texts = {"new"})
    {
        const QString path = m_downloads + name;
        writeWorkbook(path, texts);
        return path;
    }
    // Only the name of the source document matters here: no test creates anything under /docs.
    // Each call builds a new object, so a later filing can learn about earlier ones only from the
    // folder itself.
    QuillResultFiling filing(const QString &source) const
    {
        return QuillResultFiling("/docs/" + source, m_save, m_program);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The data tag keeps rows of one test apart: row "two dots" ends up in
        // baseNameDropsLastSuffixOnly/two_dots/. Tests without rows have no tag, which leaves an
        // empty path segment.
        const QString root = m_dir.path() + "/" + QTest::currentTestFunction() + "/"
                             + QString::fromUtf8(QTest::currentDataTag()).replace(' ', '_') + "/";
        m_downloads = root + "downloads/";
        // Cleaned because tests compare result paths as exact strings, and an empty tag would
        // leave a double slash. The folder is not created here: some tests check that filing makes
        // it, or that it stays absent, and the others create it themselves.
        m_save = QDir::cleanPath(root + "save/nested/out");
        m_program = root + "program/";
        QVERIFY(QDir().mkpath(m_downloads));
        QVERIFY(QDir().mkpath(m_program));
    }

    // First result: the missing save folder is made and the download becomes <base>.xlsx.
    void firstResultCreatesFolder()
    {
        const QString r = download("result.xlsx");
        const auto outcome = filing("scan.pdf").file(r);
        QVERIFY(outcome.ok);
        QVERIFY(!outcome.merged);
        QCOMPARE(outcome.resultPath, m_save + "/scan.xlsx");
        QVERIFY(QFileInfo::exists(outcome.resultPath));
        QVERIFY(!QFileInfo::exists(r));
    }

    // The name without its last suffix: two documents that differ after the first dot never share a workbook.
    void baseNameDropsLastSuffixOnly_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("workbook");
        // Cutting at the first dot would give a.xlsx, the same workbook as for a.c.png.
        QTest::newRow("two dots") << "a.b.png" << "a.b.xlsx";
        QTest::newRow("year") << "report.2024.pdf" << "report.2024.xlsx";
        // The leading dot belongs to the name and is not taken for the start of a suffix.
        QTest::newRow("hidden") << ".hidden.pdf" << ".hidden.xlsx";
        QTest::newRow("no suffix") << "scan" << "scan.xlsx";
        QTest::newRow("line break") << "two\nlines.pdf" << "two_lines.xlsx";
    }
    void baseNameDropsLastSuffixOnly()
    {
        QFETCH(QString, document);
        QFETCH(QString, workbook);
        const auto outcome = filing(document).file(download("r.xlsx"));
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(QFileInfo(outcome.resultPath).fileName(), workbook);
    }

    // A closed workbook of that name gets the new sheets appended, the last one active.
    void mergesIntoClosedWorkbook()
    {
        QDir().mkpath(m_save);
        writeWorkbook(m_save + "/scan.xlsx", {"old 1", "old 2"});
        const QString r = download("result.xlsx", {"new"});
        const auto outcome = filing("scan.pdf").file(r);
        QVERIFY(outcome.ok);
        QVERIFY(outcome.merged);
        QCOMPARE(outcome.resultPath, m_save + "/scan.xlsx");
        QVERIFY(!QFileInfo::exists(r)); // filed: the download is gone
        OrbExcel merged(m_save + "/scan.xlsx", false);
        QCOMPARE(merged.count(), 3);
        // Sheet indexes start at 0, so 2 is the appended third sheet.
        QCOMPARE(merged.activeSheet(), 2);
        QVERIFY(!QFileInfo::exists(m_save + "/scan-1.xlsx"));
    }

    // A workbook another program has open is left alone: scan-1, then scan-2.
    void heldOpenWorkbookGetsNumberedNames_data()
    {
        QTest::addColumn<QString>("lockName");
        QTest::newRow("Microsoft Office") << "~$scan.xlsx";
        QTest::newRow("LibreOffice") << ".~lock.scan.xlsx#";
    }
    void heldOpenWorkbookGetsNumberedNames()
    {
        QFETCH(QString, lockName);
        QDir().mkpath(m_save);
        const QString target = m_save + "/scan.xlsx";
        writeWorkbook(target, {"mine"});
        // The content is arbitrary and no program really has the workbook open: a lock file of the
        // right name beside it has to be enough.
        writeBytes(m_save + "/" + lockName, "lock");
        const QByteArray before = digest(target);
        QVERIFY(QuillResultFiling::isHeldOpen(target));

        QCOMPARE(filing("scan.pdf").file(download("r1.xlsx")).resultPath, m_save + "/scan-1.xlsx");
        // scan-1.xlsx is closed by now, yet the second result is not merged into it but takes the
        // next number.
        QCOMPARE(filing("scan.pdf").file(download("r2.xlsx")).resultPath, m_save + "/scan-2.xlsx");
        QCOMPARE(digest(target), before);
    }

    // The user's workbook is never damaged: a merge that fails leaves it byte-identical.
    void failedMergeLeavesWorkbookIntact_data()
    {
        QTest::addColumn<QByteArray>("existing"); // empty: a valid workbook
        QTest::addColumn<QByteArray>("downloaded"); // empty: a valid workbook
        // Begins with the zip signature, so looking at the first bytes alone would not reveal that
        // it cannot be unpacked.
        QTest::newRow("unreadable download") << QByteArray() << QByteArray("PK\x03\x04 not really a zip");
        QTest::newRow("damaged workbook") << QByteArray("garbage, not a workbook") << QByteArray();
    }
    void failedMergeLeavesWorkbookIntact()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, downloaded);
        QDir().mkpath(m_save);
        const QString target = m_save + "/scan.xlsx";
        if (existing.isEmpty())
            writeWorkbook(target, {"mine"});
        else
            writeBytes(target, existing);
        QString r = m_downloads + "r.xlsx";
        if (downloaded.isEmpty())
            r = download("r.xlsx");
        else
            writeBytes(r, downloaded);
        const QByteArray before = digest(target);

        const auto outcome = filing("scan.pdf").file(r);
        // A failed merge is not a failed filing: in both rows, even with the unreadable download,
        // the result is still placed under the next free name.
        QVERIFY(outcome.ok);
        QVERIFY(!outcome.merged);
        QCOMPARE(outcome.resultPath, m_save + "/scan-1.xlsx");
        QCOMPARE(digest(target), before);
    }

    // A merge keeps everything else of the user's workbook: every part the engine does
    // not own byte for byte, and what a spreadsheet program reads from it.
    void mergeKeepsEveryPartOfTheWorkbook()
    {
        QDir().mkpath(m_save);
        const QString target = m_save + "/scan.xlsx";
        // Stays outside the save folder as the reference; only its copy at target is merged into,
        // so both states exist for the comparison.
        const QString original = m_downloads + "original.xlsx";
        QProcess make;
        make.start(PYTHON3, {MAKE_RICH_BOOK, original});
        QVERIFY(make.waitForFinished(60000));
        if (make.exitCode() != 0)
            QSKIP("python3-openpyxl is not there to write the fixture");
        QVERIFY(QFile::copy(original, target));
        const auto outcome = filing("scan.pdf").file(download("r.xlsx", {"new"}));
        QVERIFY2(outcome.merged, qPrintable(outcome.notMergedReason));

        // The pattern lists the parts a merge may rewrite; every other part of the original must
        // be present and identical. The rewritten parts are then judged by what openpyxl reads
        // from them. The extra names(wa) condition keeps two empty lists of defined names from
        // passing as equal.
        const char *check = R"(
import re, sys, zipfile, openpyxl
before, after = sys.argv[1:3]
owned = re.compile(r"^(\[Content_Types\]\.xml|xl/workbook\.xml|xl/_rels/workbook\.xml\.rels|xl/styles\.xml|"
                   r"xl/sharedStrings\.xml|docProps/app\.xml|docProps/core\.xml|xl/worksheets/sheet\d+\.xml)$")
a, b = zipfile.ZipFile(before), zipfile.ZipFile(after)
lost = [n for n in a.namelist() if not owned.match(n) and (n not in b.namelist() or a.read(n) != b.read(n))]
if lost: sys.exit("parts lost or changed: %s" % lost)
wa, wb = openpyxl.load_workbook(before), openpyxl.load_workbook(after)
data_a, data_b = wa["Data"], wb["Data"]
assert data_b["A1"].comment.text == data_a["A1"].comment.text, "comment"
assert data_b.freeze_panes == data_a.freeze_panes, "frozen pane"
assert data_b.auto_filter.ref == data_a.auto_filter.ref, "autofilter"
names = lambda w: sorted(d.name for d in w.defined_names.definedName)
assert names(wb) == names(wa) and names(wa), "defined names"
assert [[c.value for c in r] for r in data_b.iter_rows()] == [[c.value for c in r] for r in data_a.iter_rows()], "cells"
assert wb.sheetnames[:len(wa.sheetnames)] == wa.sheetnames and len(wb.sheetnames) == len(wa.sheetnames) + 1, "sheets"
assert wb.active.title == wb.sheetnames[-1], "active sheet"
)";
        QProcess compare;
        // With -c, Python puts "-c" itself in argv[0], so original and target arrive as argv[1]
        // and argv[2].
        compare.start(PYTHON3, {"-c", check, original, target});
        QVERIFY(compare.waitForFinished(60000));
        // Both sys.exit with a text and a failed assert write to standard error and exit non-zero,
        // so the message names the lost part or the failed check.
        QVERIFY2(compare.exitCode() == 0, compare.readAllStandardError().constData());
    }

    // A workbook whose sheets already use the new sheet's default name gets the next free one.
    void mergeTakesNextFreeSheetName()
    {
        QDir().mkpath(m_save);
        const QString target = m_save + "/scan.xlsx";
        {
            OrbExcel excel(target, false);
            // The download brings its own Sheet1. The lower-case sheet3 blocks Sheet3 as well,
            // because sheet names in a workbook clash regardless of case.
            for (const QString &name : {QStringLiteral("Sheet1"), QStringLiteral("sheet3")}) {
                OrbSheet *sheet = excel.newSheet(name);
                excel.append(sheet);
                OrbCell *cell = sheet->newCell(0, 0);
                cell->asString(name);
                sheet->append(cell);
            }
            QVERIFY(excel.saveAs(target));
        }
        const auto outcome = filing("scan.pdf").file(download("r.xlsx"));
        QVERIFY(outcome.ok);
        QVERIFY2(outcome.merged, qPrintable(outcome.notMergedReason));
        OrbExcel merged(target, false);
        QCOMPARE(merged.count(), 3);
        // The expected name is Sheet4 although Sheet2 is unused: the search does not go back to
        // fill gaps.
        QCOMPARE(QString::fromWCharArray(merged.item()->getSheet(2)->name()), QString("Sheet4"));
    }

    // Filings into one folder at once (threads here, processes in the field) each keep their result.
    void concurrentFilingsKeepEveryResult_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("empty folder") << false;
        QTest::newRow("existing workbook") << true;
    }
    void concurrentFilingsKeepEveryResult()
    {
        QFETCH(bool, existing);
        constexpr int Filings = 8;
        QDir().mkpath(m_save);
        if (existing)
            writeWorkbook(m_save + "/table.xlsx", {"mine"});
        QStringList downloads;
        // All downloads are written before the first thread starts, so the threads do nothing but
        // file.
        for (int i = 0; i < Filings; ++i)
            downloads << download(QString("r%1.xlsx").arg(i), {QString("result %1").arg(i)});
        std::vector<std::thread> threads;
        // Sized in advance so that each thread writes only its own element and the vector never
        // reallocates; no lock is needed.
        std::vector<QuillResultFiling::Outcome> outcomes(Filings);
        // i is captured by value because the loop changes it while threads run; what is captured
        // by reference outlives the joins.
        for (int i = 0; i < Filings; ++i)
            threads.emplace_back([&, i] { outcomes[i] = filing("table.pdf").file(downloads[i]); });
        // Joining comes before any check: a failing QVERIFY returns from the test, and destroying
        // a thread that is still joinable ends the program.
        for (std::thread &t : threads)
            t.join();
        // Which results get merged and which get a numbered file depends on timing, so only the
        // total is fixed: 8 one-sheet results, plus 1 when a workbook was there before, make 8 or
        // 9 sheets.
        int sheets = 0;
        const QStringList files = QDir(m_save).entryList({"*.xlsx"}, QDir::Files);
        for (const QString &name : files)
            sheets += OrbExcel(m_save + "/" + name, false).count();
        for (const auto &outcome : outcomes)
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QCOMPARE(sheets, Filings + (existing ? 1 : 0));
        // Hidden files count here but not in files, so a leftover dot file makes the two numbers
        // differ.
        QCOMPARE(QDir(m_save).entryList(QDir::Files | QDir::Hidden).size(), files.size()); // no lock or temporary left
    }

    // The failure comes before the save folder is created, so no empty folder is left behind. The
    // error text is compared literally; rewording it means changing this test too.
    void missingDownloadIsAnError()
    {
        const QString r = m_downloads + "gone.xlsx";
        const auto outcome = filing("scan.pdf").file(r);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, QString("Result file: %1 is not exist").arg(r));
        QVERIFY(!QFileInfo::exists(m_save));
    }

    // The normaliser gets the download as source and destination and is done
    // before the result is filed, so what it writes is what lands in the folder.
    void normaliserRunsBeforeFiling()
    {
        const QString record = m_program + "args.txt";
        const QString tool = QuillResultFiling::normaliserProgram(m_program);
        // The short sleep exposes a filing that does not wait: the record would not exist yet when
        // it is read. printf repeats its format for each argument, giving one line per argument.
        writeBytes(tool, QString("#!/bin/sh\nsleep 0.2\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // The space in the name shows that the path is passed as one argument; split up, it would
        // fill more than two lines.
        const QString r = download("my result.xlsx");
        const auto outcome = filing("scan.pdf").file(r);
        QVERIFY(outcome.ok);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), r + "\n" + r + "\n");
    }

#if defined(Q_OS_UNIX)
    // A normaliser started ahead takes the download on its input; one that died before
    // its job is replaced by a fresh run with the download as arguments.
    void normaliserStartedAheadTakesTheJob_data()
    {
        QTest::addColumn<bool>("alive");
        QTest::newRow("waiting") << true;
        QTest::newRow("died") << false;
    }
    void normaliserStartedAheadTakesTheJob()
    {
        QFETCH(bool, alive);
        const QString record = m_program + "args.txt";
        const QString tool = QuillResultFiling::normaliserProgram(m_program);
        // With --job-on-input the script reads two lines, source and destination, from its input;
        // otherwise it takes them as arguments. The first word it records tells which way the job
        // came. %1 becomes ":", which does nothing, or "exit 0", which ends the script before it
        // reads.
        writeBytes(tool, QString("#!/bin/sh\n"
                                 "if [ \"$1\" = --job-on-input ]; then\n"
                                 "  %1\n"
                                 "  read a; read b; printf 'input %s %s\\n' \"$a\" \"$b\" > '%2'\n"
                                 "else printf 'arguments %s %s\\n' \"$1\" \"$2\" > '%2'; fi\n")
                             .arg(alive ? QString(":") : QString("exit 0"), record)
                             .toUtf8());
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Needs the script to be in place and executable already. The download does not exist yet,
        // which is why its path has to follow on the input.
        QuillResultFiling::startNormaliserAhead(m_program);
        if (!alive)
            QThread::msleep(300); // it has ended before the job comes

        const QString r = download("r.xlsx");
        const auto outcome = filing("scan.pdf").file(r);
        QVERIFY(outcome.ok);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QString("%1 %2 %2\n").arg(alive ? "input" : "arguments", r));
    }
#endif

    // A normaliser that hangs is stopped after the timeout and the result is filed as it is.
    void hangingNormaliserIsBounded()
    {
        const QString tool = QuillResultFiling::normaliserProgram(m_program);
        // exec replaces the shell with sleep, so stopping the started process stops the sleep too
        // and leaves no child behind.
        writeBytes(tool, "#!/bin/sh\nexec sleep 30\n");
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QuillResultFiling bounded("/docs/scan.pdf", m_save, m_program);
        bounded.setNormaliserTimeout(300);
        QElapsedTimer clock;
        clock.start();
        const auto outcome = bounded.file(download("r.xlsx"));
        QVERIFY(outcome.ok);
        // The limit is generous for slow machines yet well below the script's 30 seconds, so
        // passing shows that the wait was cut short.
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(QFileInfo::exists(m_save + "/scan.xlsx"));
    }

    // A result that cannot reach the save folder is an error naming the download, which is kept.
    void unwritableSaveFolderKeepsDownload()
    {
        // A regular file where a folder is needed fails for any user, whereas permission bits
        // would not stop root. The loop tries the file itself as the folder and then a path
        // beneath it.
        const QString blocked = m_dir.path() + "/blocked-by-file";
        writeBytes(blocked, "x");
        for (const QString &folder : {blocked, blocked + "/below"}) {
            const QString r = download("r.xlsx");
            const auto outcome = QuillResultFiling("/docs/scan.pdf", folder, m_program).file(r);
            QVERIFY(!outcome.ok);
            QVERIFY2(outcome.error.contains(r), qPrintable(outcome.error));
            QVERIFY(QFileInfo::exists(r));
        }
    }

    // The copy into the folder appears only complete, under the first free name; stale temporaries go.
    void placementTakesFirstFreeName()
    {
        QDir().mkpath(m_save);
        writeBytes(m_save + "/t.xlsx", "taken");
        writeBytes(m_save + "/t-1.xlsx", "taken");
        writeBytes(m_save + "/" + QuillFilePlacement::temporaryPrefix() + "killed", "partial");
        QuillFilePlacement::removeStaleTemporaries(m_save);
        const QString r = download("r.xlsx");
        // Maps the attempt number to a candidate: 0 is t.xlsx, 1 is t-1.xlsx, 2 is t-2.xlsx. The
        // first two are taken, so the third wins; the empty path beyond 5 is not reached here.
        const auto placed = QuillFilePlacement::placeCopy(r, m_save, [this](int n) {
            return n > 5 ? QString() : m_save + (n == 0 ? QString("/t.xlsx") : QString("/t-%1.xlsx").arg(n));
        });
        QVERIFY2(placed.ok, qPrintable(placed.error));
        QCOMPARE(placed.path, m_save + "/t-2.xlsx");
        // Also shows that the source stays: were it gone, its digest would be empty and could not
        // match.
        QCOMPARE(digest(placed.path), digest(r));
        // Exactly t, t-1 and t-2 remain, so the stale temporary is gone and the placement left
        // none of its own.
        QCOMPARE(QDir(m_save).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(tst_QuillResultFiling)
#include "tst_quillresultfiling.moc"
