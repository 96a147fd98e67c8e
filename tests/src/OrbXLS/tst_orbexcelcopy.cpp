// Copying sheets and files into a workbook, and the safety of merging into a
// workbook the user already has: a failed, refused or interrupted merge must
// leave that file exactly as it was.

#include "common/ForwardingSheet.h"
#include "common/WorkbookFixtures.h"

#include <OrbExcel.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using fixtures::q;
using fixtures::w;

namespace {

// A two-sheet result: "Alpha" with formats, widths, heights, hidden rows and
// columns, a merge and every value type; "Beta" with one number.
void fillResult(libxl::IBookT<wchar_t> *book)
{
    // The tests read these cells back by number, so moving one here means changing the checks too.
    // Rows and columns count from 0, and row 0 and column 0 stay empty so that a shifted copy
    // would show.
    libxl::ISheetT<wchar_t> *alpha = book->addSheet(L"Alpha");
    libxl::IFontT<wchar_t> *boldFont = book->addFont();
    boldFont->setBold(true);
    libxl::IFormatT<wchar_t> *bold = book->addFormat();
    bold->setFont(boldFont);
    libxl::IFormatT<wchar_t> *money = book->addFormat();
    // The custom format is registered with the book, which returns the number that identifies it.
    // Such a number belongs to its own book, so the copy is checked by the format's text.
    money->setNumFormat(book->addCustomNumFormat(L"0.00 \"EUR\""));
    alpha->writeStr(1, 1, L"Name", bold);
    alpha->writeStr(1, 2, L"Price", bold);
    alpha->writeStr(2, 1, L"Tea");
    alpha->writeNum(2, 2, 3.5, money);
    alpha->writeBool(3, 1, true);
    alpha->writeBlank(3, 2, money);
    // Stores the formula together with its result. C3 is row 2, column 2, which holds 3.5, so 7.0
    // is the right value.
    alpha->writeFormulaNum(4, 2, L"C3*2", 7.0, money);
    alpha->setMerge(5, 5, 1, 2);
    alpha->writeStr(5, 1, L"merged", bold);
    alpha->setCol(1, 1, 22.0);
    // The format is null and the last argument hides the column, which still contains cells to
    // copy.
    alpha->setCol(2, 2, 9.0, nullptr, true);
    alpha->setRow(2, 31.5);
    alpha->setRow(3, 12.0, nullptr, true);
    libxl::ISheetT<wchar_t> *beta = book->addSheet(L"Beta");
    beta->writeNum(0, 0, 42);
}

bool fillExisting(const QString &path)
{
    return fixtures::writeBook(path, [](libxl::IBookT<wchar_t> *book) {
        libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"Sheet1");
        sheet->writeStr(0, 0, L"the user's own data");
        for (int r = 1; r < 50; ++r)
            sheet->writeNum(r, 0, r);
    });
}

// The result filing's merge: open the existing workbook, append the result,
// make the last sheet active, save.
bool fileResult(const QString &existing, const QString &result)
{
    OrbExcel excel(existing, false);
    // A failed copy returns before save(), so the existing file is never opened for writing in
    // that case.
    if (!excel.copyFile(result))
        return false;
    // With no sheet registered, count() covers all sheets of the book. One existing and two copied
    // sheets give 3, so index 2 becomes active.
    excel.setActiveSheet(excel.count() - 1);
    return excel.save();
}

} // namespace

class TestOrbExcelCopy : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void twoSheetFileIntoOneSheetBook();
    void copyCarriesLayoutFormatsAndValues();
    void formatsCopiedOncePerCall();
    void nullFormatCellsSkipped();
    void emptySourceSheetAddsEmptySheet();
    void missingFileChangesNothing();
    void unloadableFileFailsAndAppendsNothing();
    void takenSheetNameTakesNextFree();
    void mergeOfOpenpyxlResultReadsBack();

    void failedCopyLeavesExistingFileIdentical_data();
    void failedCopyLeavesExistingFileIdentical();
    void failedSaveLeavesExistingFileIdentical();
    void interruptedSaveLeavesOldOrNewFile();
    void saveKeepsPermissionsAndLinks();

private:
    // Gives the full name of a file in the current test's folder. The folder is replaced for each
    // test, so tests can reuse names such as doc.xlsx.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestOrbExcelCopy::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder and
    // contents. Each test and each data row therefore starts with an empty folder.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestOrbExcelCopy::twoSheetFileIntoOneSheetBook()
{
    QVERIFY(fixtures::writeBook(path("result.xlsx"), fillResult));
    QVERIFY(fillExisting(path("doc.xlsx")));
    OrbExcel excel(path("doc.xlsx"));
    QVERIFY(excel.copyFile(path("result.xlsx")));
    libxl::IBookT<wchar_t> *book = excel.item();
    QCOMPARE(book->sheetCount(), 3);
    QCOMPARE(q(book->getSheet(0)->name()), QString("Sheet1"));
    // Copies are named by their position in the target, not after their source. Alpha becomes the
    // second sheet and so Sheet2, and Beta becomes Sheet3.
    QCOMPARE(q(book->getSheet(1)->name()), QString("Sheet2"));
    QCOMPARE(q(book->getSheet(2)->name()), QString("Sheet3"));
    QCOMPARE(q(book->getSheet(0)->readStr(0, 0)), QString("the user's own data"));
    QCOMPARE(book->getSheet(2)->readNum(0, 0), 42.0);
    QCOMPARE(excel.activeSheet(), 0);   // copying never changes the active sheet
}

void TestOrbExcelCopy::copyCarriesLayoutFormatsAndValues()
{
    QVERIFY(fixtures::writeBook(path("result.xlsx"), fillResult));
    // No file of this name exists, so the workbook starts empty and the first copied sheet has
    // index 0 and the name Sheet1.
    OrbExcel excel(path("new.xlsx"));
    QVERIFY(excel.copyFile(path("result.xlsx")));
    libxl::ISheetT<wchar_t> *d = excel.item()->getSheet(0);
    QVERIFY(d);
    QCOMPARE(q(d->name()), QString("Sheet1"));
    QCOMPARE(q(d->readStr(1, 1)), QString("Name"));
    QVERIFY(d->cellFormat(1, 1)->font()->bold());
    QCOMPARE(d->cellType(2, 2), libxl::CellNumber);
    QCOMPARE(d->readNum(2, 2), 3.5);
    // Resolves the number through the target book and compares the format text, which shows that
    // the custom format was registered there as well.
    QCOMPARE(q(excel.item()->customNumFormat(d->cellFormat(2, 2)->numFormat())), QString("0.00 \"EUR\""));
    QCOMPARE(d->cellType(3, 1), libxl::CellBoolean);
    QVERIFY(d->readBool(3, 1));
    QCOMPARE(d->cellType(3, 2), libxl::CellBlank);
    // A formula arrives as the value the source reports, never as a formula.
    QCOMPARE(d->cellType(4, 2), libxl::CellNumber);
    QCOMPARE(d->readNum(4, 2), 7.0);
    QVERIFY(!d->isFormula(4, 2));
    int rf = 0, rl = 0, cf = 0, cl = 0;
    // Asks about the right-hand cell of the merge, where no text was written, to see that the
    // whole area arrived.
    QVERIFY(d->getMerge(5, 2, &rf, &rl, &cf, &cl));
    QCOMPARE(QList<int>({rf, rl, cf, cl}), QList<int>({5, 5, 1, 2}));
    QCOMPARE(d->mergeSize(), 1);
    QCOMPARE(d->colWidth(1), 22.0);
    QVERIFY(d->colHidden(2));
    QVERIFY(!d->colHidden(1));
    QCOMPARE(d->rowHeight(2), 31.5);
    QVERIFY(d->rowHidden(3));
    // The copy keeps its position: the empty first row and column of the source stay empty and the
    // data is not moved to A1.
    QCOMPARE(d->firstRow(), 1);
    QCOMPARE(d->firstCol(), 1);
}

void TestOrbExcelCopy::formatsCopiedOncePerCall()
{
    // 200 rows of three cells share just three formats, one per column, so a copy that made a
    // format per cell would add 600 instead of 3.
    QVERIFY(fixtures::writeBook(path("many.xlsx"), [](libxl::IBookT<wchar_t> *book) {
        libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"Many");
        libxl::IFormatT<wchar_t> *a = book->addFormat();
        a->setWrap(true);
        libxl::IFormatT<wchar_t> *b = book->addFormat();
        b->setAlignH(libxl::AlignHRight);
        for (int r = 0; r < 200; ++r) {
            sheet->writeNum(r, 0, r, a);
            sheet->writeNum(r, 1, r, b);
            sheet->writeNum(r, 2, r);   // the default format
        }
    }));
    // Has to stay open during both copies, because s points into its book.
    OrbExcel source(path("many.xlsx"));
    libxl::ISheetT<wchar_t> *s = source.item()->getSheet(0);
    std::set<libxl::IFormatT<wchar_t> *> distinct;
    // lastRow() and lastCol() are exclusive bounds, one past the last used cell, hence the strict
    // comparison.
    for (int r = s->firstRow(); r < s->lastRow(); ++r)
        for (int c = s->firstCol(); c < s->lastCol(); ++c)
            distinct.insert(s->cellFormat(r, c));
    // Checks the premise of the test: the engine returns the same pointer for cells that share a
    // format, and the default format counts as the third.
    QCOMPARE(int(distinct.size()), 3);

    OrbExcel excel(path("target.xlsx"));
    const int before = excel.item()->formatCount();
    QVERIFY(excel.copySheet(s));
    const int afterFirst = excel.item()->formatCount();
    QCOMPARE(afterFirst - before, 3);
    libxl::ISheetT<wchar_t> *d = excel.item()->getSheet(0);
    // Rows 0 and 199 shared a format in the source and must share one in the copy too, compared by
    // pointer.
    QCOMPARE(d->cellFormat(0, 0), d->cellFormat(199, 0));
    QVERIFY(d->cellFormat(0, 0) != d->cellFormat(0, 1));
    QVERIFY(d->cellFormat(5, 0)->wrap());
    QCOMPARE(d->cellFormat(5, 1)->alignH(), libxl::AlignHRight);
    // The table lives for one call: a second copy makes its own formats.
    QVERIFY(excel.copySheet(s));
    QCOMPARE(excel.item()->formatCount() - afterFirst, 3);
}

void TestOrbExcelCopy::nullFormatCellsSkipped()
{
    QVERIFY(fixtures::writeBook(path("src.xlsx"), [](libxl::IBookT<wchar_t> *book) {
        libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"S");
        sheet->writeStr(0, 0, L"kept");
        sheet->writeStr(0, 1, L"skipped");
        sheet->writeNum(1, 0, 5);
        sheet->writeNum(1, 1, 6);
    }));
    OrbExcel source(path("src.xlsx"));
    ForwardingSheet reported(source.item()->getSheet(0));
    // One text cell and one number cell, so the skipping is checked for both kinds. Each has a
    // neighbour in its row that must still be copied.
    reported.noFormat = {{0, 1}, {1, 1}};
    OrbExcel excel(path("t.xlsx"));
    QVERIFY(excel.copySheet(&reported));
    libxl::ISheetT<wchar_t> *d = excel.item()->getSheet(0);
    QCOMPARE(q(d->readStr(0, 0)), QString("kept"));
    QCOMPARE(d->readNum(1, 0), 5.0);
    QCOMPARE(d->cellType(0, 1), libxl::CellEmpty);
    QCOMPARE(d->cellType(1, 1), libxl::CellEmpty);
    // The engine returns null for a cell that was never written, so the skipped cell was not even
    // created as a blank one.
    QVERIFY(!d->cellFormat(0, 1));
}

void TestOrbExcelCopy::emptySourceSheetAddsEmptySheet()
{
    QVERIFY(fixtures::writeBook(path("empty.xlsx"), [](libxl::IBookT<wchar_t> *book) { book->addSheet(L"Nothing"); }));
    OrbExcel excel(path("t.xlsx"));
    QVERIFY(excel.copyFile(path("empty.xlsx")));
    QCOMPARE(excel.item()->sheetCount(), 1);
    libxl::ISheetT<wchar_t> *d = excel.item()->getSheet(0);
    // The exclusive bounds are 0 for a sheet without cells, so a loop over its range does nothing,
    // yet the sheet itself is still added.
    QCOMPARE(d->lastRow(), 0);
    QCOMPARE(d->lastCol(), 0);
}

void TestOrbExcelCopy::missingFileChangesNothing()
{
    QVERIFY(fillExisting(path("doc.xlsx")));
    OrbExcel excel(path("doc.xlsx"));
    QVERIFY(!excel.copyFile(path("nowhere.xlsx")));
    QCOMPARE(excel.item()->sheetCount(), 1);
}

void TestOrbExcelCopy::unloadableFileFailsAndAppendsNothing()
{
    QFile garbage(path("garbage.xlsx"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    // The first four bytes are the signature of a zip entry, which is how an xlsx file begins. The
    // content looks right at first and fails only when it is parsed further.
    garbage.write("PK\x03\x04 not really a workbook");
    garbage.close();
    OrbExcel excel(path("t.xlsx"));
    // Added straight through the engine so that the count starts at 1 and anything the failed copy
    // left behind would raise it.
    excel.item()->addSheet(L"Sheet1");
    QVERIFY(!excel.copyFile(path("garbage.xlsx")));
    QCOMPARE(excel.item()->sheetCount(), 1);
}

void TestOrbExcelCopy::takenSheetNameTakesNextFree()
{
    // Two sheets, the second called "sheet3": the copy would be named Sheet3 and takes Sheet4.
    QVERIFY(fixtures::writeBook(path("doc.xlsx"), [](libxl::IBookT<wchar_t> *book) {
        book->addSheet(L"Sheet1");
        // Written in lower case because sheet names clash regardless of case. An exact comparison
        // would miss it and try Sheet3.
        book->addSheet(L"sheet3");
    }));
    QVERIFY(fixtures::writeBook(path("result.xlsx"), fillResult));
    OrbExcel excel(path("doc.xlsx"));
    QVERIFY(excel.copyFile(path("result.xlsx")));
    QCOMPARE(QString::fromWCharArray(excel.item()->getSheet(2)->name()), QString("Sheet4"));
    // A null source must be refused with false.
    QVERIFY(!excel.copySheet(nullptr));
}

void TestOrbExcelCopy::mergeOfOpenpyxlResultReadsBack()
{
    if (fixtures::openpyxlPython().isEmpty())
        QSKIP("python3 with openpyxl is not installed");
    // Plain cells without styles, as other programs write them, must arrive too.
    const QString make = QStringLiteral(R"(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Existing"
ws["A1"] = "mine"; ws["A2"] = 1
wb.save(sys.argv[1])
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Recognised"
ws["A1"] = "Item"; ws["B1"] = "Qty"; ws["A1"].font = Font(bold=True)
ws["A2"] = "Bolts"; ws["B2"] = 12; ws["A3"] = "Nuts"; ws["B3"] = 7.5
ws.merge_cells("A5:B5"); ws["A5"] = "total"
ws.column_dimensions["A"].width = 25
ws2 = wb.create_sheet("Page2"); ws2["C3"] = "second"
wb.save(sys.argv[2])
)");
    QString output;
    // With -c, Python places the script's own arguments from sys.argv[1] on: first the user's
    // workbook, then the result to merge into it.
    QVERIFY2(fixtures::runPython(make, {path("scan.xlsx"), path("download.xlsx")}, &output), qPrintable(output));
    QVERIFY(fileResult(path("scan.xlsx"), path("download.xlsx")));

    const QString read = QStringLiteral(R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
s2 = wb["Sheet2"]
print(json.dumps({"names": wb.sheetnames, "active": wb.index(wb.active),
  "mine": [wb["Existing"]["A1"].value, wb["Existing"]["A2"].value],
  "cells": [s2["A1"].value, s2["B1"].value, s2["A2"].value, s2["B2"].value, s2["B3"].value],
  "bold": bool(s2["A1"].font.b), "merged": [str(r) for r in s2.merged_cells.ranges],
  "width": s2.column_dimensions["A"].width, "second": wb["Sheet3"]["C3"].value}))
)");
    // Reads the file with openpyxl and not with the engine, so an error the engine makes both when
    // writing and when reading cannot hide itself.
    QVERIFY2(fixtures::runPython(read, {path("scan.xlsx")}, &output), qPrintable(output));
    const QJsonObject o = QJsonDocument::fromJson(output.toUtf8()).object();
    QCOMPARE(o["names"].toArray(), QJsonArray({"Existing", "Sheet2", "Sheet3"}));
    // The index of the last of three sheets, as set by fileResult().
    QCOMPARE(o["active"].toInt(), 2);
    QCOMPARE(o["mine"].toArray(), QJsonArray({"mine", 1}));
    QCOMPARE(o["cells"].toArray(), QJsonArray({"Item", "Qty", "Bolts", 12, 7.5}));
    QVERIFY(o["bold"].toBool());
    QCOMPARE(o["merged"].toArray(), QJsonArray({"A5:B5"}));
    QCOMPARE(o["width"].toDouble(), 25.0);
    QCOMPARE(o["second"].toString(), QString("second"));
}

void TestOrbExcelCopy::failedCopyLeavesExistingFileIdentical_data()
{
    QTest::addColumn<QString>("result");
    // This file is never created, while damaged.xlsx is written by the test, so the two rows cover
    // a failure to find the file and a failure to load it.
    QTest::newRow("result missing") << "nowhere.xlsx";
    QTest::newRow("result damaged") << "damaged.xlsx";
}

void TestOrbExcelCopy::failedCopyLeavesExistingFileIdentical()
{
    QFETCH(QString, result);
    QVERIFY(fixtures::writeBook(path("doc.xlsx"), [](libxl::IBookT<wchar_t> *book) {
        book->addSheet(L"Sheet1")->writeStr(0, 0, L"mine");
        book->addSheet(L"Sheet3");
    }));
    QVERIFY(fixtures::writeBook(path("result.xlsx"), fillResult));
    QFile damaged(path("damaged.xlsx"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Keeps only the first 200 bytes of a good workbook, as after a broken download.
    damaged.write(fixtures::fileBytes(path("result.xlsx")).left(200));
    damaged.close();
    const QByteArray before = fixtures::fileBytes(path("doc.xlsx"));
    // Taken after all inputs are written. The listing includes hidden files, so the comparison at
    // the end also finds a temporary file left behind.
    const QStringList entries = fixtures::folderEntries(m_dir->path());
    QVERIFY(!fileResult(path("doc.xlsx"), path(result)));
    QCOMPARE(fixtures::fileBytes(path("doc.xlsx")), before);
    QCOMPARE(fixtures::folderEntries(m_dir->path()), entries);
}

void TestOrbExcelCopy::failedSaveLeavesExistingFileIdentical()
{
    QVERIFY(fillExisting(path("doc.xlsx")));
    QVERIFY(fixtures::writeBook(path("result.xlsx"), [](libxl::IBookT<wchar_t> *book) {
        // Distinct pseudo-random texts, so the saved file cannot compress below the limit.
        libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"Big");
        // A fixed seed makes the same texts on each run, so the file size does not vary.
        quint32 seed = 12345;
        for (int r = 0; r < 2000; ++r) {
            for (int c = 0; c < 10; ++c) {
                QString text;
                for (int i = 0; i < 16; ++i) {
                    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The
                    // next line uses the upper bits, because the lowest bits of such a generator
                    // repeat after a few steps.
                    seed = seed * 1103515245u + 12345u;
                    text += QChar('a' + int((seed >> 16) % 26));
                }
                // 2000 * 10 * 16 gives 320,000 letters. At about 4.7 bits for a random letter that
                // is roughly 188,000 bytes even when well compressed, far above the limit of
                // 65,536 set below.
                sheet->writeStr(r, c, w(text).c_str());
            }
        }
    }));
    const QByteArray before = fixtures::fileBytes(path("doc.xlsx"));
    const QStringList entries = fixtures::folderEntries(m_dir->path());

    // A full disk in the middle of the save: the child may write only a few
    // kilobytes per file.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Exceeding the limit raises SIGXFSZ, which would end the process. With the signal ignored
        // the write returns an error instead, and the save code has to handle it.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {65536, 65536};
        // Set in the child only, since a process cannot raise a lowered hard limit again without
        // privileges. The parent must still be able to write normally.
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code is inverted: 0 means the merge reported failure, as expected here. _exit()
        // leaves at once, without running exit handlers or flushing output buffers copied from the
        // parent.
        _exit(fileResult(path("doc.xlsx"), path("result.xlsx")) ? 1 : 0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Fails if a signal ended the child, so a crash is not mistaken for a reported failure.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);   // the save reported its failure
    QCOMPARE(fixtures::fileBytes(path("doc.xlsx")), before);
    QCOMPARE(fixtures::folderEntries(m_dir->path()), entries);
}

void TestOrbExcelCopy::interruptedSaveLeavesOldOrNewFile()
{
    QVERIFY(fillExisting(path("doc.xlsx")));
    QVERIFY(fixtures::writeBook(path("result.xlsx"), [](libxl::IBookT<wchar_t> *book) {
        libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"Big");
        for (int r = 0; r < 4000; ++r)
            for (int c = 0; c < 10; ++c)
                sheet->writeNum(r, c, r * 10 + c);
    }));
    const QByteArray original = fixtures::fileBytes(path("doc.xlsx"));

    // How long one whole merge takes here, then kills spread over that time.
    QElapsedTimer timer;
    timer.start();
    {
        // Measures a full open, copy and save. Saving under another name leaves doc.xlsx as it was
        // for the rounds below.
        OrbExcel trial(path("doc.xlsx"));
        QVERIFY(trial.copyFile(path("result.xlsx")));
        QVERIFY(trial.saveAs(path("trial.xlsx")));
    }
    // At least 5 milliseconds, so that the pauses computed from it do not shrink to nothing on a
    // fast machine.
    const qint64 full = qMax<qint64>(timer.elapsed(), 5);
    QFile::remove(path("trial.xlsx"));

    int sawOld = 0;
    int sawNew = 0;
    for (int step = 1; step <= 8; ++step) {
        // Each round starts again from the original bytes, because an earlier round may have
        // completed the merge.
        QFile::remove(path("doc.xlsx"));
        QFile original_file(path("doc.xlsx"));
        QVERIFY(original_file.open(QIODevice::WriteOnly));
        original_file.write(original);
        original_file.close();

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0)
            _exit(fileResult(path("doc.xlsx"), path("result.xlsx")) ? 0 : 1);
        // full is in milliseconds and usleep() takes microseconds, so the factor 1500 stretches
        // the last pause to one and a half times the measured duration. If full is 80, step 1
        // waits 15,000 microseconds and step 8 waits 120,000.
        usleep(useconds_t(full * 1500 * step / 8));   // some kills land after the rename
        // SIGKILL cannot be caught, so the child gets no chance to tidy up. If it has already
        // finished, its process number stays reserved until waitpid(), so the signal cannot hit
        // another process.
        kill(child, SIGKILL);
        int status = 0;
        // The status is not checked, because the child may have been killed or may have finished,
        // and both are valid here.
        waitpid(child, &status, 0);

        const QByteArray now = fixtures::fileBytes(path("doc.xlsx"));
        // Byte for byte the old file is one allowed outcome. Anything else must pass as a complete
        // merged workbook below.
        if (now == original) {
            ++sawOld;
            continue;
        }
        OrbExcel merged(path("doc.xlsx"));
        QCOMPARE(merged.item()->sheetCount(), 2);
        // The last cell written, 3999 * 10 + 9 = 39999, so a sheet cut off early would be noticed.
        QCOMPARE(merged.item()->getSheet(1)->readNum(3999, 9), 39999.0);
        QCOMPARE(merged.activeSheet(), 1);
        ++sawNew;
    }
    qInfo("kills: %d left the old file, %d found the new one", sawOld, sawNew);
    // How the kills divide depends on the speed of the machine, so only the sum is checked and the
    // split is just printed.
    QCOMPARE(sawOld + sawNew, 8);
}

void TestOrbExcelCopy::saveKeepsPermissionsAndLinks()
{
    QVERIFY(fixtures::writeBook(path("result.xlsx"), fillResult));
    // The workbook gets a folder of its own, so the listing at the end shows exactly what the save
    // left beside it.
    QDir().mkpath(path("real"));
    const QString real = path("real/doc.xlsx");
    QVERIFY(fillExisting(real));
    // Read and write for the owner and read for the group, which differs from the usual default
    // for new files. A replacement file that did not take over the permissions would show.
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(real, permissions));
    QVERIFY(QFile::link(real, path("link.xlsx")));

    QVERIFY(fileResult(path("link.xlsx"), path("result.xlsx")));
    // Saving through the link must update the file it points to. Replacing the link itself with a
    // regular file would leave the real document unchanged.
    QVERIFY(QFileInfo(path("link.xlsx")).isSymLink());
    // Qt also reports the rights of the current user, in the bits 0x0700. The mask drops them,
    // because they are not part of the value that was set.
    QCOMPARE(QFile::permissions(real) & 0x7077, permissions);   // owner, group and others
    OrbExcel merged(real);
    QCOMPARE(merged.item()->sheetCount(), 3);
    QCOMPARE(fixtures::folderEntries(path("real")), QStringList{"doc.xlsx"});
}

// As with the other test program, no application object is created, and the moc output is included
// because the test class is defined in this source file.
QTEST_APPLESS_MAIN(TestOrbExcelCopy)
#include "tst_orbexcelcopy.moc"
