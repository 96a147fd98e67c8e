// Workbook, sheet and cell model: addressing, registration, cells, links and
// the behaviour around sheets the engine refuses.

#include "common/WorkbookFixtures.h"

#include <OrbCell.h>
#include <OrbExcel.h>
#include <OrbSheet.h>

#include <QTemporaryDir>
#include <QtTest>

using fixtures::q;
using fixtures::w;

namespace {

// One recorded cell callback. The pointers serve only for identity checks, so a record stays valid
// as long as it is compared and not dereferenced.
struct Notification
{
    OrbCell *sender;
    OrbCell *target;
    int kind;
};
// Global because the callback is a plain function with no argument for user data. Tests clear it
// between phases, so the sizes they check count only the latest action.
QList<Notification> g_notifications;

void recordCell(OrbSheet *, OrbCell *sender, OrbCell *target, OrbCellNotification kind)
{
    g_notifications.append({sender, target, int(kind)});
}

struct RowCall
{
    int row;
    int value;
    int other;
    int notification;
};
// The row counterpart of g_notifications, cleared in the same way before each phase.
QList<RowCall> g_rowCalls;

// Reduces both row references to their numbers at the time of the call, so later changes to the
// sheet's rows cannot alter what was recorded.
void recordRow(OrbSheet *, const OrbExcelRow &row, int value, const OrbExcelRow &other, OrbRowNotification n)
{
    g_rowCalls.append({row.row, value, other.row, n});
}

// Exposes the protected notification for the level search.
class LevelSheet : public OrbSheet
{
public:
    using OrbSheet::OrbSheet;
    using OrbSheet::notify;
};

} // namespace

// The tests build their own OrbExcel on a file name in the shared folder, so no workbook state
// passes from one test to the next.
class TestOrbExcel : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void cellCode_data();
    void cellCode();
    void columnLetters_data();
    void columnLetters();
    void cellsByIdentifier_data();
    void cellsByIdentifier();

    void countOfLoadedFileAndRegisteredSheets();
    void unregisteredSheetIsNull();
    void appendingSecondCellKeepsFirst();
    void eachCellOwnsFormatAndFont();
    void cellValuesRoundTrip();
    void linkUpdateUnlinkNotify();
    void levelNotification();
    void refusedSheetLeavesBookAlone();
    void removeDeletesEngineSheet();
    void saveAsKeepsPathOnFailure();
    void unloadableFileGivesEmptyWorkbook();
    void closeAndReopenDropStaleSheets();

private:
    // Created once for the whole run, not per test. Tests that save or write a file therefore use
    // different names, so that no leftover file is loaded by another test.
    QTemporaryDir m_dir;
};

// Qt Test calls this before each test function and again before each data row, so records from an
// earlier row cannot be counted twice.
void TestOrbExcel::init()
{
    QVERIFY(m_dir.isValid());
    g_notifications.clear();
    g_rowCalls.clear();
}

// Rows and columns count from 0 in the model and in the identifier, but the code shows a row
// counted from 1. Row 9, column 27 is therefore "9,27" as identifier and AB10 as code.
void TestOrbExcel::cellCode_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("id");
    QTest::newRow("A1") << 0 << 0 << "A1" << "0,0";
    QTest::newRow("Z1") << 0 << 25 << "Z1" << "0,25";
    QTest::newRow("AA1") << 0 << 26 << "AA1" << "0,26";
    QTest::newRow("AB10") << 9 << 27 << "AB10" << "9,27";
    QTest::newRow("C5") << 4 << 2 << "C5" << "4,2";
    QTest::newRow("AZ7") << 6 << 51 << "AZ7" << "6,51";
    QTest::newRow("BA1") << 0 << 52 << "BA1" << "0,52";
    QTest::newRow("ZZ100") << 99 << 701 << "ZZ100" << "99,701";
    QTest::newRow("AAA1") << 0 << 702 << "AAA1" << "0,702";
    // The highest address of an xlsx sheet: 1,048,576 rows by 16,384 columns, so the largest
    // indexes are one less.
    QTest::newRow("last cell") << 1048575 << 16383 << "XFD1048576" << "1048575,16383";
}

void TestOrbExcel::cellCode()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, code);
    QFETCH(QString, id);
    OrbExcel excel(m_dir.filePath("codes.xlsx"));
    OrbSheet *sheet = excel.newSheet("Codes");
    excel.append(sheet);
    OrbCell *cell = sheet->newCell(row, column);
    QCOMPARE(cell->code(), code);
    QCOMPARE(cell->id(), id);
    QCOMPARE(cell->row(), row);
    QCOMPARE(cell->column(), column);
    // The cell was never appended to the sheet, so the test still owns it and deletes it.
    delete cell;
}

// Here columns count from 1, unlike the cell model, and 0 gives an empty string. The letters have
// no zero digit: each place runs from 1 to 26. XFD is 24*676 + 6*26 + 4 = 16384.
void TestOrbExcel::columnLetters_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("letters");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("A") << 1 << "A";
    QTest::newRow("Z") << 26 << "Z";
    QTest::newRow("AA") << 27 << "AA";
    QTest::newRow("AZ") << 52 << "AZ";
    QTest::newRow("BA") << 53 << "BA";
    // A multiple of 26 is the hard case. 676 is 25*26 + 26, hence YZ, while ordinary base 26 would
    // see 26*26 + 0 and need a digit for zero. The next number, 677, is 26*26 + 1, hence ZA.
    QTest::newRow("YZ") << 676 << "YZ";
    QTest::newRow("ZA") << 677 << "ZA";
    QTest::newRow("ZZ") << 702 << "ZZ";
    QTest::newRow("AAA") << 703 << "AAA";
    QTest::newRow("AAZ") << 728 << "AAZ";
    QTest::newRow("ABA") << 729 << "ABA";
    QTest::newRow("AZZ") << 1378 << "AZZ";
    QTest::newRow("XFD") << 16384 << "XFD";
    // The last three-letter name: 26*676 + 26*26 + 26 = 18278. One more rolls over to four
    // letters.
    QTest::newRow("ZZZ") << 18278 << "ZZZ";
    QTest::newRow("AAAA") << 18279 << "AAAA";
}

void TestOrbExcel::columnLetters()
{
    QFETCH(int, number);
    QFETCH(QString, letters);
    QCOMPARE(OrbCell::getColRef(number), letters);
}

void TestOrbExcel::cellsByIdentifier_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("row");   // -1: no cell expected
    QTest::addColumn<int>("column");
    QTest::newRow("row,column") << "2,5" << 2 << 5;
    QTest::newRow("one part") << "3" << -1 << -1;
    QTest::newRow("three parts") << "1,2,3" << -1 << -1;
    // Refused although a cell exists at 2,5, so the identifier must have exactly two parts.
    QTest::newRow("trailing comma") << "2,5," << -1 << -1;
    QTest::newRow("empty row part reads 0") << ",5" << 0 << 5;
    QTest::newRow("no cell there") << "7,7" << -1 << -1;
}

void TestOrbExcel::cellsByIdentifier()
{
    QFETCH(QString, id);
    QFETCH(int, row);
    QFETCH(int, column);
    OrbExcel excel(m_dir.filePath("ids.xlsx"));
    OrbSheet *sheet = excel.newSheet("Ids");
    excel.append(sheet);
    // These two cells are what the valid identifiers find. The one at 0,5 is there for ",5", whose
    // empty row part reads as 0.
    sheet->append(sheet->newCell(2, 5));
    sheet->append(sheet->newCell(0, 5));
    OrbCell *found = sheet->cells(id);
    if (row < 0) {
        QVERIFY(!found);
    } else {
        QVERIFY(found);
        QCOMPARE(found->row(), row);
        QCOMPARE(found->column(), column);
    }
}

// count() has two meanings. With no sheet registered it gives the number of sheets in the loaded
// book, here 3; once one is appended it gives the number registered, here 1.
void TestOrbExcel::countOfLoadedFileAndRegisteredSheets()
{
    const QString path = m_dir.filePath("three.xlsx");
    QVERIFY(fixtures::writeBook(path, [](libxl::IBookT<wchar_t> *book) {
        for (const wchar_t *name : {L"One", L"Two", L"Three"})
            book->addSheet(name)->writeStr(0, 0, name);
    }));
    OrbExcel excel(path);
    QCOMPARE(excel.count(), 3);
    excel.append(excel.newSheet("Mine"));
    QCOMPARE(excel.count(), 1);
    QVERIFY(excel.hasSheet("Mine"));
    // The engine's own total is 4, the three loaded sheets plus the one newSheet() added.
    QCOMPARE(excel.item()->sheetCount(), 4);
}

// newSheet() alone does not make a sheet findable; append() does. Lookup by name is
// case-sensitive, so "loose" does not find "Loose".
void TestOrbExcel::unregisteredSheetIsNull()
{
    OrbExcel excel(m_dir.filePath("none.xlsx"));
    OrbSheet *loose = excel.newSheet("Loose");
    QVERIFY(!excel.sheet("Loose"));
    QVERIFY(!excel.hasSheet("Loose"));
    excel.append(loose);
    QCOMPARE(excel.sheet("Loose"), loose);
    QVERIFY(!excel.sheet("loose"));
}

// Two cell objects may exist for one address, but the sheet keeps the first one appended. The
// second append is ignored, and its cell stays with the caller.
void TestOrbExcel::appendingSecondCellKeepsFirst()
{
    OrbExcel excel(m_dir.filePath("dup.xlsx"));
    OrbSheet *sheet = excel.newSheet("S");
    excel.append(sheet);
    OrbCell *first = sheet->newCell(1, 1);
    OrbCell *second = sheet->newCell(1, 1);
    sheet->append(first);
    sheet->append(second);
    QCOMPARE(sheet->cells(1, 1), first);
    QCOMPARE(sheet->rows(1).cells.size(), 1);
    delete second;   // not taken by the sheet
}

void TestOrbExcel::eachCellOwnsFormatAndFont()
{
    OrbExcel excel(m_dir.filePath("formats.xlsx"));
    OrbSheet *sheet = excel.newSheet("F");
    excel.append(sheet);
    OrbCell *a = sheet->newCell(0, 0);
    OrbCell *b = sheet->newCell(0, 1);
    sheet->append(a);
    sheet->append(b);
    QVERIFY(a->format() && a->font());
    // Styling through the cell's own font survives writing its value.
    a->font()->setBold(true);
    QVERIFY(a->asString("bold"));
    QVERIFY(b->asDouble(1));
    // Compares pointers: the engine cell must use the very format object the cell holds, not an
    // equal copy. This is why styling done through the cell's font shows up in the sheet.
    QCOMPARE(sheet->item()->cellFormat(0, 0), a->format());
    QVERIFY(sheet->item()->cellFormat(0, 0)->font()->bold());
    QVERIFY(a->format() != b->format());
    QVERIFY(a->font() != b->font());
    QCOMPARE(a->format()->font(), a->font());
    QCOMPARE(sheet->item()->cellFormat(0, 1), b->format());
}

void TestOrbExcel::cellValuesRoundTrip()
{
    const QString path = m_dir.filePath("values.xlsx");
    {
        // The inner scope destroys this workbook before the file is opened again, so the checks
        // below can only see what was saved.
        OrbExcel excel(path);
        OrbSheet *sheet = excel.newSheet("V");
        excel.append(sheet);
        OrbCell *text = sheet->newCell(0, 0);
        OrbCell *number = sheet->newCell(1, 0);
        OrbCell *formula = sheet->newCell(2, 0);
        sheet->append(text);
        sheet->append(number);
        sheet->append(formula);
        QVERIFY(text->asString(QString::fromUtf8("Umlaut \xc3\xa4 and \xe8\xa1\xa8")));
        QVERIFY(number->asDouble(2.5));
        QVERIFY(formula->asFormula("A2*2"));
        // Set through a cell but applied to its whole column, and read back below as the width of
        // column 0.
        QVERIFY(text->setWidth(30));
        QVERIFY(sheet->setRowHeight(1, 40));
        // The arguments are first row, last row, first column, last column, so this merges A4:B5.
        QVERIFY(sheet->merge(3, 4, 0, 1));
        QVERIFY(excel.save());
    }
    OrbExcel reopened(path);
    libxl::ISheetT<wchar_t> *sheet = reopened.item()->getSheet(0);
    QVERIFY(sheet);
    QCOMPARE(q(sheet->name()), QString("V"));
    QCOMPARE(q(sheet->readStr(0, 0)), QString::fromUtf8("Umlaut \xc3\xa4 and \xe8\xa1\xa8"));
    QCOMPARE(sheet->readNum(1, 0), 2.5);
    QCOMPARE(q(sheet->readFormula(2, 0)), QString("A2*2"));
    QCOMPARE(sheet->colWidth(0), 30.0);
    QCOMPARE(sheet->rowHeight(1), 40.0);
    int rf = 0, rl = 0, cf = 0, cl = 0;
    // Asks from the lower right corner, since any cell of the merged area should lead to its full
    // bounds.
    QVERIFY(sheet->getMerge(4, 1, &rf, &rl, &cf, &cl));
    QCOMPARE(QList<int>({rf, rl, cf, cl}), QList<int>({3, 4, 0, 1}));
}

void TestOrbExcel::linkUpdateUnlinkNotify()
{
    OrbExcel excel(m_dir.filePath("links.xlsx"));
    OrbSheet *sheet = excel.newSheet("L");
    excel.append(sheet);
    OrbCell *source = sheet->newCell(0, 0);
    OrbCell *b = sheet->newCell(0, 1);
    OrbCell *c = sheet->newCell(0, 2);
    // Links name their target by identifier, so the cells must be in the sheet before link() can
    // find them.
    for (OrbCell *cell : {source, b, c})
        sheet->append(cell);
    b->setNotifyEvent(recordCell);
    c->setNotifyEvent(recordCell);

    // Linked in the order 0,2 then 0,1 on purpose. The later update() must report 0,1 first, which
    // tells identifier order from linking order.
    source->link("0,2");
    source->link("0,1");
    source->link("9,9");   // no such cell: nothing happens
    QCOMPARE(g_notifications.size(), 2);
    QCOMPARE(g_notifications.at(0).target, c);
    QCOMPARE(g_notifications.at(0).kind, int(OrbCellLinked));

    g_notifications.clear();
    source->update();   // in identifier order: 0,1 before 0,2
    QCOMPARE(g_notifications.size(), 2);
    QCOMPARE(g_notifications.at(0).target, b);
    QCOMPARE(g_notifications.at(1).target, c);
    QCOMPARE(g_notifications.at(1).sender, source);
    QCOMPARE(g_notifications.at(1).kind, int(OrbCellUpdated));

    g_notifications.clear();
    source->link("0,1");   // relinking unlinks first
    QCOMPARE(g_notifications.size(), 2);
    QCOMPARE(g_notifications.at(0).kind, int(OrbCellUnlinked));
    QCOMPARE(g_notifications.at(1).kind, int(OrbCellLinked));

    g_notifications.clear();
    source->unlink("0,2");
    // The second call finds no link left and must stay silent, so only one notification is
    // counted.
    source->unlink("0,2");
    QCOMPARE(g_notifications.size(), 1);
    QCOMPARE(g_notifications.at(0).kind, int(OrbCellUnlinked));

    g_notifications.clear();
    source->clear();   // forgets links silently
    source->update();
    QVERIFY(g_notifications.isEmpty());
}

void TestOrbExcel::levelNotification()
{
    OrbExcel excel(m_dir.filePath("levels.xlsx"));
    // Built directly instead of through newSheet(), because the test needs the subclass that makes
    // notify() public.
    LevelSheet *sheet = new LevelSheet(&excel, "Levels");
    excel.append(sheet);
    sheet->setNotifyEvent(recordRow);
    // Levels by row are 2, 0, 1, 0. Row 3 has deeper rows above it at 2 and 0, and row 2 has none
    // below it, which gives one case with a match and one without.
    sheet->rows(0).level = 2;
    sheet->rows(1).level = 0;
    sheet->rows(2).level = 1;
    sheet->rows(3).level = 0;

    sheet->setNotifyMode(OrbNotifyLevelUp);
    sheet->notify(sheet->rows(3), 7, 5);
    // The first call is the ordinary one, with the row itself as the other row and the caller's 5
    // passed through. The second comes from the level search.
    QCOMPARE(g_rowCalls.size(), 2);
    QCOMPARE(g_rowCalls.at(0).row, 3);
    QCOMPARE(g_rowCalls.at(0).other, 3);
    QCOMPARE(g_rowCalls.at(0).notification, 5);
    QCOMPARE(g_rowCalls.at(1).other, 2);   // nearest deeper row above
    QCOMPARE(g_rowCalls.at(1).notification, int(OrbRowLevelNotification));

    g_rowCalls.clear();
    sheet->setNotifyMode(OrbNotifyLevelDown);
    sheet->notify(sheet->rows(2), 1, 0);   // nothing deeper below
    QCOMPARE(g_rowCalls.size(), 1);

    g_rowCalls.clear();
    sheet->setNotifyMode(OrbNotifyNone);
    // Row 1 has a deeper row on either side, so a search in any direction would add a second call.
    // Only the ordinary one may arrive.
    sheet->notify(sheet->rows(1), 1, 0);
    QCOMPARE(g_rowCalls.size(), 1);
}

void TestOrbExcel::refusedSheetLeavesBookAlone()
{
    OrbExcel excel(m_dir.filePath("refused.xlsx"));
    OrbSheet *first = excel.newSheet("Data");
    excel.append(first);
    OrbCell *kept = first->newCell(0, 0);
    first->append(kept);
    QVERIFY(kept->asString("keep"));

    // The name is already taken, so the engine adds no sheet. newSheet() still returns an object,
    // but its item() is null and its name is empty.
    OrbSheet *refused = excel.newSheet("Data");
    QVERIFY(!refused->item());
    QVERIFY(refused->name().isEmpty());
    OrbCell *cell = refused->newCell(0, 0);
    // Without an engine sheet, writing must report failure and reading must give an empty string,
    // rather than touch the sheet that owns the name.
    QVERIFY(!cell->asString("lost"));
    QVERIFY(cell->asString().isEmpty());
    refused->append(cell);
    QVERIFY(!refused->merge(0, 1, 0, 1));
    delete refused;

    QCOMPARE(excel.item()->sheetCount(), 1);
    QCOMPARE(q(excel.item()->getSheet(0)->readStr(0, 0)), QString("keep"));
}

void TestOrbExcel::removeDeletesEngineSheet()
{
    OrbExcel excel(m_dir.filePath("remove.xlsx"));
    excel.append(excel.newSheet("A"));
    excel.append(excel.newSheet("B"));
    QCOMPARE(excel.item()->sheetCount(), 2);
    excel.remove("A");
    QCOMPARE(excel.item()->sheetCount(), 1);
    // Index 0 now belongs to B, as removing a sheet moves the later ones down.
    QCOMPARE(q(excel.item()->getSheet(0)->name()), QString("B"));
    // Both moves must fail: A no longer exists, and with a single sheet left index 1 is out of
    // range.
    QVERIFY(!excel.move("B", "A"));
    QVERIFY(!excel.move(0, 1));
    excel.clear();
    QCOMPARE(excel.item()->sheetCount(), 0);
}

void TestOrbExcel::saveAsKeepsPathOnFailure()
{
    const QString first = m_dir.filePath("first.xlsx");
    OrbExcel excel(first);
    excel.append(excel.newSheet("S"));
    // The folder does not exist, so the write fails. The workbook must keep its former path, which
    // the following save() shows by creating the first file.
    QVERIFY(!excel.saveAs(m_dir.filePath("missing-folder/x.xlsx")));
    QVERIFY(excel.save());
    QVERIFY(QFileInfo::exists(first));
    const QString second = m_dir.filePath("second.xlsx");
    QVERIFY(excel.saveAs(second));
    // Deleted so that the next save() has to create it again. That it reappears shows that a
    // successful saveAs() changes the path save() uses.
    QFile::remove(second);
    QVERIFY(excel.save());
    QVERIFY(QFileInfo::exists(second));
}

void TestOrbExcel::unloadableFileGivesEmptyWorkbook()
{
    const QString path = m_dir.filePath("garbage.xlsx");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is not a workbook");
    file.close();
    OrbExcel excel(path);
    // A failed load in the constructor still leaves a usable, empty book. The constructor cannot
    // report the failure, whereas open() on the same file returns false.
    QVERIFY(excel.item());
    QCOMPARE(excel.count(), 0);
    QVERIFY(!excel.open(path));
}

void TestOrbExcel::closeAndReopenDropStaleSheets()
{
    const QString path = m_dir.filePath("reopen.xlsx");
    QVERIFY(fixtures::writeBook(path, [](libxl::IBookT<wchar_t> *book) { book->addSheet(L"Only"); }));
    OrbExcel excel(path);
    excel.append(excel.newSheet("Mine"));
    QVERIFY(excel.open(path));   // the registered object's engine sheet is gone
    QVERIFY(!excel.sheet("Mine"));
    // Nothing is registered after reopening, so this counts the one sheet loaded from the file.
    // "Mine" was never saved and is gone.
    QCOMPARE(excel.count(), 1);
    excel.append(excel.newSheet("Again"));
    excel.close();
    // After close() there is no book until another open(): item() is null, the count is 0 even
    // though a sheet was registered, and save() fails.
    QVERIFY(!excel.item());
    QCOMPARE(excel.count(), 0);
    QVERIFY(!excel.save());
}

// Runs the tests without creating an application object. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestOrbExcel)
#include "tst_orbexcel.moc"
