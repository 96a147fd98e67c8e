// The read/write family: format by path, sheet objects, rows with flags,
// header blocks, cell handles, saving.

#include "common/WorkbookFixtures.h"

#include <OrbXLSCell.h>
#include <OrbXLSHeaders.h>
#include <OrbXLSReadWrite.h>
#include <OrbXLSRow.h>
#include <OrbXLSSheet.h>

#include <ZebTableView.h>

#include <QTemporaryDir>
#include <QtTest>

using fixtures::q;

// Exercises OrbXLSReadWrite and the sheet, row, header and cell objects it hands out, often
// reading a result back from the libxl object behind item() so that a wrapper cannot merely agree
// with itself. A test builds its own book on a path, adds sheets, then works downwards to rows and
// cells; the header list is also tested with no book at all. The temporary folder is shared by the
// whole run, so the tests use different file names in it. Rows and columns count from 0 except in
// displayRow().
class TestOrbXLSReadWrite : public QObject
{
    Q_OBJECT

private slots:
    void formatFollowsPath_data();
    void formatFollowsPath();
    void sheetNamesIgnoreLetterCase();
    void insertAtFrontKeepsObjectOrder();
    void rowsAndFlags();
    void headerBlock();
    void headerListUnionAndNames();
    void cellHandles();
    void protectionAndColours();
    void saveWritesXmlWorkbook();
    void legacyPathSavesNothing();

private:
    QTemporaryDir m_dir;
};

// The suffix test is case-sensitive and needs a name before the suffix: "OUT.XLSX" and a bare
// ".xlsx" both count as binary, as does a path with no suffix. Binary is therefore the fallback,
// and only a lower-case .xlsx ending with something before it gives the XML format.
void TestOrbXLSReadWrite::formatFollowsPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("binary");
    QTest::newRow("out.xlsx") << "out.xlsx" << false;
    QTest::newRow("folder/out.xlsx") << "/tmp/a b/out.xlsx" << false;
    QTest::newRow("data.xls") << "data.xls" << true;
    QTest::newRow("begins with .xlsx") << ".xlsx" << true;
    QTest::newRow("upper case") << "OUT.XLSX" << true;
    QTest::newRow("no suffix") << "table" << true;
}

void TestOrbXLSReadWrite::formatFollowsPath()
{
    QFETCH(QString, path);
    QFETCH(bool, binary);
    OrbXLSReadWrite book(path);
    QVERIFY(book.item());
    QCOMPARE(book.isBinary(), binary);
    // RGB mode is expected for both formats, so it must not depend on the branch chosen by the
    // path.
    QVERIFY(book.item()->rgbMode());
}

void TestOrbXLSReadWrite::sheetNamesIgnoreLetterCase()
{
    OrbXLSReadWrite book(m_dir.filePath("names.xlsx"));
    OrbXLSSheet *first = book.appendSheet("Table");
    QVERIFY(first);
    QVERIFY(!book.insertSheet(0, "TABLE"));
    QCOMPARE(book.sheetByName("table"), first);
    QVERIFY(!book.appendSheet("bad/name"));   // refused by the engine
    // Neither refused name may leave a half-made sheet object behind. With one sheet, index 1 is
    // just past the end, and it must give null, as -1 does.
    QCOMPARE(book.count(), 1);
    QVERIFY(!book.sheets(1));
    QVERIFY(!book.sheets(-1));
}

void TestOrbXLSReadWrite::insertAtFrontKeepsObjectOrder()
{
    OrbXLSReadWrite book(m_dir.filePath("order.xlsx"));
    book.appendSheet("One");
    book.appendSheet("Two");
    OrbXLSSheet *front = book.insertSheet(0, "Front");
    QVERIFY(front);
    // Two orders exist side by side. sheets() follows creation, so "Front" is third at index 2,
    // while the engine's tab order has it at 0. An index from one must not be used in the other.
    QCOMPARE(book.sheets(2), front);
    QCOMPARE(book.item()->getSheet(0), front->item());
    QCOMPARE(front->name(), QString("Front"));
}

void TestOrbXLSReadWrite::rowsAndFlags()
{
    OrbXLSReadWrite book(m_dir.filePath("rows.xlsx"));
    OrbXLSSheet *sheet = book.appendSheet("Rows");
    QCOMPARE(sheet->appendRow()->row(), 0);
    OrbXLSRow *five = sheet->insertRow(5, "five");
    // Appending continues after the highest row, 5 + 1 = 6, and does not fill the gap at rows 1 to
    // 4.
    QCOMPARE(sheet->appendRow("next")->row(), 6);
    // Inserting at a taken index returns the existing row and drops the new flag, so "other" can't
    // be found afterwards.
    QCOMPARE(sheet->insertRow(5, "other"), five);
    QCOMPARE(five->rowFlag(), QString("five"));
    QCOMPARE(sheet->findRow("five"), five);
    QVERIFY(!sheet->findRow("other"));
    QCOMPARE(five->displayRow(), 6);
    // Row 3 lies in the gap and has no row object, so its cell handle is null; row 5 exists and
    // gives a usable one.
    QVERIFY(sheet->cells(3, 0).isNull());
    QVERIFY(!sheet->cells(5, 2).isNull());
}

void TestOrbXLSReadWrite::headerBlock()
{
    OrbXLSReadWrite book(m_dir.filePath("headers.xlsx"));
    OrbXLSSheet *sheet = book.appendSheet("H");
    // Writing the header block discards rows made earlier, so this flag must be gone afterwards.
    sheet->appendRow("stale");
    OrbXLSHeaders *headers = sheet->headers();
    // In these rectangles x is the column and y the row, with both corners included: (0,0) to
    // (1,0) is row 0, columns 0 and 1.
    headers->append({QRect(QPoint(0, 0), QPoint(1, 0)), "Goods", "goods", 0});
    headers->append({QRect(QPoint(0, 1), QPoint(0, 1)), "Name", "name", 7});
    headers->append({QRect(QPoint(1, 1), QPoint(1, 1)), "Qty", "qty", 0});
    headers->append({QRect(QPoint(2, 0), QPoint(2, 1)), "Note", "note", 0});
    sheet->writeHeaders();

    QVERIFY(!sheet->findRow("stale"));
    QCOMPARE(sheet->findRow("#HEADER_Flag_0")->row(), 0);
    QCOMPARE(sheet->findRow("#HEADER_Flag_1")->row(), 1);
    QVERIFY(!sheet->rows(2));
    libxl::ISheetT<wchar_t> *s = sheet->item();
    QCOMPARE(q(s->readStr(0, 0)), QString("Goods"));
    QCOMPARE(q(s->readStr(1, 1)), QString("Qty"));
    QCOMPARE(q(s->readStr(0, 2)), QString("Note"));
    // Only headers that cover more than one cell are merged: "Goods" spans two columns and "Note"
    // two rows, while "Name" and "Qty" stay single.
    QCOMPARE(s->mergeSize(), 2);
    int rf = 0, rl = 0, cf = 0, cl = 0;
    QVERIFY(s->getMerge(1, 2, &rf, &rl, &cf, &cl));
    // Values come back as first row, last row, first column, last column, so "Note" reads as rows
    // 0 to 1 in column 2.
    QCOMPARE(QList<int>({rf, rl, cf, cl}), QList<int>({0, 1, 2, 2}));

    OrbXLSRow *data = sheet->appendRow();
    QCOMPARE(data->row(), 2);
    // The column is found through the header name, ignoring case: "QTY" matches "qty" in column 1,
    // and the text lands in row 2, column 1.
    QVERIFY(data->cellByName("QTY").setValue("12"));
    QCOMPARE(q(s->readStr(2, 1)), QString("12"));
    QVERIFY(data->cellByName("missing").isNull());
}

void TestOrbXLSReadWrite::headerListUnionAndNames()
{
    OrbXLSHeaders headers;
    QVERIFY(headers.coords().isNull());
    QCOMPARE(headers.rowCount(), 0);
    OrbXLSHeader *a = headers.append({QRect(QPoint(1, 2), QPoint(3, 2)), "A", "Alpha", 0});
    // A name already present, in whatever case, returns the first header and adds nothing. Had
    // this one been added, its cell (9,9) would have stretched the union checked below.
    QCOMPARE(headers.append({QRect(QPoint(9, 9), QPoint(9, 9)), "other", "ALPHA", 1}), a);
    headers.append({QRect(QPoint(0, 3), QPoint(0, 4)), "B", "Beta", 0});
    QCOMPARE(headers.count(), 2);
    // The union takes columns 0 to 3 and rows 2 to 4, which gives a row count of 4 - 2 + 1 = 3.
    QCOMPARE(headers.coords(), QRect(QPoint(0, 2), QPoint(3, 4)));
    QCOMPARE(headers.rowCount(), 3);
    QCOMPARE(headers.indexOf("beta"), 1);
    QCOMPARE(headers.indexOf("gamma"), -1);
    QVERIFY(!headers.headers(2));
    headers.clear();
    QCOMPARE(headers.count(), 0);
}

void TestOrbXLSReadWrite::cellHandles()
{
    OrbXLSReadWrite book(m_dir.filePath("cells.xlsx"));
    OrbXLSSheet *sheet = book.appendSheet("C");
    OrbXLSRow *row = sheet->insertRow(1);
    OrbXLSCell cell = row->cells(3);
    QVERIFY(cell.setValue("first"));
    // A null string is refused and the earlier text stays in the cell.
    QVERIFY(!cell.setValue(QString()));
    QCOMPARE(cell.value(), QString("first"));
    QCOMPARE(cell.displayRow(), 2);
    // The second argument is the result stored with the formula, which is why readNum gives 2.0
    // here.
    QVERIFY(cell.setFormulaNum("1+1", 2));
    QCOMPARE(cell.formula(), QString("1+1"));
    QCOMPARE(sheet->item()->readNum(1, 3), 2.0);
    OrbXLSFormat format = book.newFormat();
    QVERIFY(!format.isNull());
    QVERIFY(cell.setFormat(format));
    QVERIFY(cell.setValue("styled"));   // a later value keeps the format
    QCOMPARE(cell.format().libFormat(), format.libFormat());

    // A default-made handle points at no cell; writing reports failure and reading gives an empty
    // string.
    OrbXLSCell null;
    QVERIFY(null.isNull());
    QVERIFY(!null.setValue("x"));
    QVERIFY(null.value().isEmpty());

    QVERIFY(sheet->mergerCell(QRect(QPoint(0, 4), QPoint(2, 5))));
    // A one-cell area is refused, so it adds nothing to the merge count checked below.
    QVERIFY(!sheet->mergerCell(QRect(QPoint(6, 6), QPoint(6, 6))));
    // Text and merge are done in one call: the area is row 8, columns 5 to 6, and the text goes in
    // its first cell. With the earlier merge that makes two.
    sheet->setCellInfo({QRect(QPoint(5, 8), QPoint(6, 8)), "Info", "info", 0});
    QCOMPARE(q(sheet->item()->readStr(8, 5)), QString("Info"));
    QCOMPARE(sheet->item()->mergeSize(), 2);
    QVERIFY(sheet->setColWidth(3, 17));
    QCOMPARE(sheet->colWidth(3), 17.0);
    QVERIFY(sheet->setRowHeight(1, 33));
    QCOMPARE(sheet->rowHeight(1), 33.0);
}

void TestOrbXLSReadWrite::protectionAndColours()
{
    OrbXLSReadWrite book(m_dir.filePath("protect.xlsx"));
    OrbXLSSheet *sheet = book.appendSheet("P");
    sheet->setProtect(true);
    QVERIFY(sheet->protect());
    QCOMPARE(sheet->item()->protectAllow(), 0x4004);
    sheet->setProtect(false);
    QVERIFY(!sheet->protect());
    // Arguments are row first, then column, and reach the engine in that order.
    sheet->setSplit(1, 2);
    int r = 0, c = 0;
    QVERIFY(sheet->item()->splitInfo(&r, &c));
    QCOMPARE(QList<int>({r, c}), QList<int>({1, 2}));

    const libxl::Color packed = book.colorPack(QColor(12, 200, 99));
    const QColor back = book.colorUnpack(packed);
    QCOMPARE(back, QColor(12, 200, 99));
    QCOMPARE(back.alpha(), 255);
    QVERIFY(book.addCustomNumFormat("0.000") >= libxl::NumFormatFirstCustom);
}

void TestOrbXLSReadWrite::saveWritesXmlWorkbook()
{
    const QString path = m_dir.filePath("table.xlsx");
    {
        // The inner scope destroys the book before the files are read, so the checks rest on what
        // was written to disk.
        OrbXLSReadWrite book(path);
        book.appendSheet("T")->setValue(0, 0, "saved");
        QVERIFY(book.save());
        QVERIFY(book.saveAs(m_dir.filePath("copy.xlsx")));
    }
    for (const QString &file : {path, m_dir.filePath("copy.xlsx")}) {
        // Reading uses a bare libxl book, independent of the wrapper under test; it has to be
        // released by hand.
        libxl::IBookT<wchar_t> *reader = createXLSBook(false);
        QVERIFY(reader->load(fixtures::w(file).c_str()));
        QCOMPARE(q(reader->getSheet(0)->readStr(0, 0)), QString("saved"));
        reader->release();
    }
}

// A binary book can be filled in memory, but save() must return false, set an error message and
// leave no file at the path.
void TestOrbXLSReadWrite::legacyPathSavesNothing()
{
    const QString path = m_dir.filePath("legacy.xls");
    OrbXLSReadWrite book(path);
    book.appendSheet("L")->setValue(0, 0, "x");
    QVERIFY(!book.save());
    QVERIFY(!book.errorMessage().isEmpty());
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_APPLESS_MAIN(TestOrbXLSReadWrite)
#include "tst_orbxlsreadwrite.moc"
