// Row-height fitting of our automation server, and the server's own members.

#include <OrbAutomation.h>
#include <OrbRowAutoFit.h>

#include <ZebTableView.h>

#include <QTemporaryDir>
#include <QtTest>

namespace {

// In calls such as w(path).c_str() the temporary string lives until the end of the full
// expression, so the pointer is good for that call but must not be kept.
std::wstring w(const QString &text)
{
    return text.toStdWString();
}

} // namespace

// The fitting tests share one fresh workbook per test and check exact heights in points; a default
// line at size 11 is 15 points. The server tests drive the automation objects by member name and
// look at the success flag of each call.
class TestOrbRowAutoFit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lineCount_data();
    void lineCount();
    void lineHeightGrowsWithFont();
    void fitsEachRowToItsTallestCell();
    void mergedCellsDoNotDriveHeight();
    void emptyRowsGetDefaultHeight();
    void keepsHiddenRowsHidden();
    void visitsOnlyStoredCells();

    void serverAnswersExcelApplicationOnly();
    void serverRejectsUnknownMembersAndMissingFiles();
    void serverRefusesCallsAfterQuit();

private:
    libxl::IBookT<wchar_t> *m_book = nullptr;
    libxl::ISheetT<wchar_t> *m_sheet = nullptr;
};

void TestOrbRowAutoFit::init()
{
    // Runs before each test, so heights, formats and merges set by one test cannot reach the next.
    m_book = createXLSBook(false);
    QVERIFY(m_book);
    m_sheet = m_book->addSheet(L"Fit");
    QVERIFY(m_sheet);
}

void TestOrbRowAutoFit::cleanup()
{
    // The book is null if init could not create it. The sheet pointer is not used again until init
    // replaces it.
    if (m_book)
        m_book->release();
    m_book = nullptr;
}

void TestOrbRowAutoFit::lineCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<double>("widthChars");
    QTest::addColumn<int>("lines");
    QTest::newRow("one word") << "Total" << true << 8.43 << 1;
    // Explicit breaks count even with wrapping off: two breaks make three lines.
    QTest::newRow("breaks without wrap") << "a\nb\nc" << false << 8.43 << 3;
    QTest::newRow("CRLF breaks") << "a\r\nb" << false << 8.43 << 2;
    QTest::newRow("long text not wrapped") << "a rather long description of the goods" << false << 8.43 << 1;
    QTest::newRow("long text wrapped") << "a rather long description of the goods" << true << 11.0 << 3;
    QTest::newRow("wrapped in a wide column") << "a rather long description of the goods" << true << 60.0 << 1;
    // Breaks and wrapping add up: the first part stays on one line and the second part takes the
    // other three.
    QTest::newRow("wrapped with breaks") << "first line\nsecond line is longer than the column" << true << 12.0 << 4;
    QTest::newRow("one long word splits") << "Donaudampfschifffahrtsgesellschaft" << true << 10.0 << 3;
    // This text has no spaces, so three lines are possible only if a break may fall between any
    // two characters.
    QTest::newRow("wide characters wrap anywhere")
        << QString::fromUtf8("\xe8\xa1\xa8\xe6\xa0\xbc\xe8\xaf\x86\xe5\x88\xab\xe7\xbb\x93\xe6\x9e\x9c")
        << true << 4.0 << 3;
    QTest::newRow("empty line counts") << "a\n\nb" << true << 8.43 << 3;
}

void TestOrbRowAutoFit::lineCount()
{
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    QFETCH(double, widthChars);
    QFETCH(int, lines);
    // The width is given in characters and converted to pixels for font size 11, the same size the
    // text is measured at.
    QCOMPARE(OrbRowAutoFit::lineCount(text, 11, wrap, OrbRowAutoFit::columnPixels(widthChars, 11)), lines);
}

void TestOrbRowAutoFit::lineHeightGrowsWithFont()
{
    QCOMPARE(OrbRowAutoFit::lineHeight(11), 15.0);
    QVERIFY(OrbRowAutoFit::lineHeight(8) < 15.0);
    QVERIFY(OrbRowAutoFit::lineHeight(20) > 26.0);
    // Whole pixels at 96 dpi.
    for (double size : {9.0, 10.0, 14.0, 20.0, 36.0}) {
        // One pixel at 96 dpi is 0.75 points, so 15 points are 20 pixels. A height that is not a
        // multiple of 0.75 would fail here.
        const double pixels = OrbRowAutoFit::lineHeight(size) / 0.75;
        QCOMPARE(pixels, std::round(pixels));
    }
    QVERIFY(OrbRowAutoFit::textWidth("WWW", 11) > OrbRowAutoFit::textWidth("iii", 11));
    // Width must scale linearly with font size: 22 is twice 11, so the text is twice as wide.
    QCOMPARE(OrbRowAutoFit::textWidth("abc", 22), 2 * OrbRowAutoFit::textWidth("abc", 11));
}

void TestOrbRowAutoFit::fitsEachRowToItsTallestCell()
{
    libxl::IFontT<wchar_t> *bigFont = m_book->addFont();
    bigFont->setSize(20);
    libxl::IFormatT<wchar_t> *big = m_book->addFormat();
    big->setFont(bigFont);
    libxl::IFormatT<wchar_t> *wrapped = m_book->addFormat();
    wrapped->setWrap(true);

    m_sheet->writeStr(0, 0, L"plain");
    m_sheet->writeStr(1, 0, L"small");
    m_sheet->writeStr(1, 1, L"large", big);
    m_sheet->writeStr(2, 0, L"one\ntwo\nthree");
    // Column 1 gets width 11, the width at which lineCount_data expects this same description to
    // wrap into three lines.
    m_sheet->setCol(1, 1, 11);
    m_sheet->writeStr(3, 1, L"a rather long description of the goods", wrapped);
    m_sheet->writeStr(4, 1, L"a rather long description of the goods");
    m_sheet->writeNum(5, 0, 12345.678, big);
    m_sheet->setRow(0, 80);   // too tall before the fit

    // Expected results: row 0 shrinks from 80 to 15, rows 1 and 5 follow the size 20 font, row 2
    // has three explicit lines (3 * 15 = 45), row 3 wraps to three lines, and row 4 stays at one
    // line because its cell has no wrap format.
    OrbRowAutoFit::fitRows(m_book, m_sheet);
    QCOMPARE(m_sheet->rowHeight(0), 15.0);
    QCOMPARE(m_sheet->rowHeight(1), OrbRowAutoFit::lineHeight(20));
    QCOMPARE(m_sheet->rowHeight(2), 45.0);
    QCOMPARE(m_sheet->rowHeight(3), 45.0);
    QCOMPARE(m_sheet->rowHeight(4), 15.0);
    QCOMPARE(m_sheet->rowHeight(5), OrbRowAutoFit::lineHeight(20));
}

void TestOrbRowAutoFit::mergedCellsDoNotDriveHeight()
{
    libxl::IFormatT<wchar_t> *wrapped = m_book->addFormat();
    wrapped->setWrap(true);
    m_sheet->writeStr(0, 0, L"many\nlines\nin\na\nmerged\ncell", wrapped);
    // The merge covers columns 0 to 2 of row 0, so only the plain cell in column 3 counts and the
    // six lines are ignored.
    m_sheet->setMerge(0, 0, 0, 2);
    m_sheet->writeStr(0, 3, L"plain");
    m_sheet->writeStr(1, 0, L"x\ny");
    // This merge spans rows 1 and 2 in column 0. Row 1 has no other cell, so it falls back to the
    // default height.
    m_sheet->setMerge(1, 2, 0, 0);
    OrbRowAutoFit::fitRows(m_book, m_sheet);
    QCOMPARE(m_sheet->rowHeight(0), 15.0);
    QCOMPARE(m_sheet->rowHeight(1), m_sheet->defaultRowHeight());
}

void TestOrbRowAutoFit::emptyRowsGetDefaultHeight()
{
    m_sheet->writeStr(0, 0, L"top");
    m_sheet->setRow(1, 50);
    libxl::IFormatT<wchar_t> *format = m_book->addFormat();
    // Row 1 has a height but no cell, and row 2 has a cell with a format but no text. Both must
    // lose their preset heights.
    m_sheet->writeBlank(2, 0, format);
    m_sheet->setRow(2, 60);
    m_sheet->writeStr(3, 0, L"bottom");
    OrbRowAutoFit::fitRows(m_book, m_sheet);
    QCOMPARE(m_sheet->rowHeight(1), m_sheet->defaultRowHeight());
    QCOMPARE(m_sheet->rowHeight(2), m_sheet->defaultRowHeight());
    QCOMPARE(m_sheet->rowHeight(3), 15.0);
}

void TestOrbRowAutoFit::visitsOnlyStoredCells()
{
    // The corners of the sheet: a walk of the used rectangle would visit
    // 17 billion cells and make a million rows.
    m_sheet->writeStr(0, 0, L"first");
    libxl::IFormatT<wchar_t> *wrap = m_book->addFormat();
    wrap->setWrap(true);
    // At width 1 each of the three letters needs its own line, hence 45 points in the last row.
    m_sheet->setCol(16383, 16383, 1);
    m_sheet->writeStr(1048575, 16383, L"a b c", wrap);
    OrbRowAutoFit::fitRows(m_book, m_sheet);
    QCOMPARE(m_sheet->rowHeight(0), 15.0);
    QCOMPARE(m_sheet->rowHeight(1048575), 45.0);
    // Counting the stored rows shows that the fit created none in between; nextStoredRow answers a
    // negative number when there are no more.
    int stored = 0;
    for (int r = m_sheet->nextStoredRow(0); r >= 0; r = m_sheet->nextStoredRow(r + 1))
        ++stored;
    QCOMPARE(stored, 2);
}

void TestOrbRowAutoFit::keepsHiddenRowsHidden()
{
    m_sheet->writeStr(0, 0, L"a\nb");
    // The last argument hides the row. The fit still updates its height to two lines, 30 points,
    // so the row is right when shown later.
    m_sheet->setRow(0, 10, nullptr, true);
    OrbRowAutoFit::fitRows(m_book, m_sheet);
    QVERIFY(m_sheet->rowHidden(0));
    QCOMPARE(m_sheet->rowHeight(0), 30.0);
}

void TestOrbRowAutoFit::serverAnswersExcelApplicationOnly()
{
    QVERIFY(OrbAutomation::createObject("Excel.Application"));
    // An unknown or empty class name gives a null pointer, which callers must test before use.
    QVERIFY(!OrbAutomation::createObject("Word.Application"));
    QVERIFY(!OrbAutomation::createObject(QString()));
}

void TestOrbRowAutoFit::serverRejectsUnknownMembersAndMissingFiles()
{
    OrbAutomationObjectPtr app = OrbAutomation::createObject("Excel.Application");
    QVERIFY(app->putProperty("visible", false));
    QVERIFY(!app->putProperty("NoSuchProperty", 1));
    // A refused call also leaves a message in errorText.
    QVERIFY(!app->errorText().isEmpty());
    QVERIFY(!app->invoke("NoSuchMethod"));
    QVERIFY(!app->invoke("ActiveSheet"));   // nothing open yet
    OrbAutomationValue books;
    QVERIFY(app->invoke("WorkBooks", {}, &books));
    QVERIFY(books.object);
    OrbAutomationValue book;
    QVERIFY(!books.object->invoke("Open", {"/nonexistent/file.xlsx"}, &book));
    // A failed Open must not leave an object in the result, since callers may test that instead of
    // the return value.
    QVERIFY(!book.object);
    QVERIFY(!books.object->invoke("Open", {}, &book));
}

void TestOrbRowAutoFit::serverRefusesCallsAfterQuit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("q.xlsx");
    m_sheet->writeStr(0, 0, L"x");
    // Open needs a real file, so the test's own workbook is saved first.
    QVERIFY(m_book->save(w(path).c_str()));

    OrbAutomationObjectPtr app = OrbAutomation::createObject("Excel.Application");
    OrbAutomationValue books;
    OrbAutomationValue book;
    OrbAutomationValue sheet;
    QVERIFY(app->invoke("WorkBooks", {}, &books));
    QVERIFY(books.object->invoke("Open", {path}, &book));
    QVERIFY(app->invoke("ActiveSheet", {}, &sheet));
    // The book and sheet handles were taken before Quit and still exist after it, so calls on them
    // must fail cleanly instead of reaching a closed workbook.
    QVERIFY(app->invoke("Quit"));
    QVERIFY(!app->invoke("WorkBooks", {}, &books));
    // The workbook was closed with the application: its objects refuse work.
    QVERIFY(!book.object->invoke("SaveAs", {path}));
    QVERIFY(!sheet.object->invoke("Rows"));
}

// No application object is created, so the fitting and the server have to work without one.
QTEST_APPLESS_MAIN(TestOrbRowAutoFit)
#include "tst_orbrowautofit.moc"
