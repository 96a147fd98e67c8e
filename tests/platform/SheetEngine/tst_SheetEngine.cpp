/*
 * Checks a spreadsheet engine through its wide-character interface: the model in memory, saving
 * and loading .xlsx files, saves that fail, and sample workbooks where they are available. The
 * larger comparisons share one path: a book is flattened into lines of text, saved, read back by
 * the engine or by openpyxl in a Python process, and the two lists are matched line by line. Files
 * go to one temporary folder per process. Tests that need samples or openpyxl skip themselves
 * without them. Books are owned by BookPtr, while sheets, fonts and formats are plain pointers
 * obtained from a book.
 */
#include <SheetEngine.h>
#include <ZebTableView.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace libxl;

namespace {

// Books come from the engine's own factory and are given back through release(), not delete.
// unique_ptr does not call the deleter for a null pointer, so no check is needed here.
struct BookDeleter {
    void operator()(IBookT<wchar_t> *b) const { b->release(); }
};
using BookPtr = std::unique_ptr<IBookT<wchar_t>, BookDeleter>;

// The argument false asks for the .xlsx kind. Tests of the older .xls kind call
// createXLSBook(true) themselves.
BookPtr newXlsx()
{
    return BookPtr(createXLSBook(false));
}

// Encodes text as UTF-8, taking each wchar_t as one whole code point, as on Linux where it has 32
// bits. The pointer must not be null, since it is read at once.
std::string narrow(const wchar_t *w)
{
    std::string s;
    for (; *w; ++w) {
        const unsigned c = unsigned(*w);
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 + 6 bits. U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits. U+4E2D becomes E4 B8 AD.
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            // Four bytes carry 3 + 6 + 6 + 6 bits. U+1F600 becomes F0 9F 98 80.
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }
    return s;
}


fs::path tempDir()
{
    // The initializer runs once, on the first call, so the tests share one folder and must use
    // distinct names inside it. The process id keeps parallel runs apart.
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("sheetengine-test-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Returns an empty string when the file cannot be opened, so a missing file and an empty one look
// the same to the caller.
std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Existing content is replaced. The stream is closed on return, so a reader that follows sees the
// data.
void writeFile(const fs::path &p, const std::string &data)
{
    std::ofstream out(p, std::ios::binary);
    out << data;
}

// Rows (or columns) of [first, last) a check visits: all of them, or both ends
// of a huge sparse range (samples put cells in the last row and column).
std::vector<int> span(int first, int last, int edge)
{
    std::vector<int> out;
    for (int i = first; i < last; ++i) {
        // The jump happens once, on reaching first + edge. span(0, 10000, 1000) yields 0 to 999
        // and then 9000 to 9999. The test for more than 2 * edge guarantees that the jump goes
        // forward, so no index is repeated.
        if (last - first > 2 * edge && i == first + edge)
            i = last - edge;
        out.push_back(i);
    }
    return out;
}

// Everything a round trip must keep, one line per fact.
std::vector<std::string> describe(IBookT<wchar_t> *book)
{
    std::vector<std::string> out;
    // The date system is part of the comparison because the same cell number means another day
    // under the 1904 system.
    out.push_back("active " + std::to_string(book->activeSheet()) + " date1904 " + std::to_string(book->isDate1904()));
    for (int s = 0; s < book->sheetCount(); ++s) {
        ISheetT<wchar_t> *sh = book->getSheet(s);
        out.push_back("sheet " + narrow(sh->name()) + " state " + std::to_string(sh->hidden()) + " range "
                      + std::to_string(sh->firstRow()) + ":" + std::to_string(sh->lastRow()) + ":"
                      + std::to_string(sh->firstCol()) + ":" + std::to_string(sh->lastCol()));
        // The zeros are what gets printed if splitInfo does not fill them in, so a sheet without
        // panes still gives a defined line.
        int sr = 0, sc = 0;
        sh->splitInfo(&sr, &sc);
        out.push_back(" protect " + std::to_string(sh->protect()) + " allow " + std::to_string(sh->protectAllow())
                      + " panes " + std::to_string(sr) + "," + std::to_string(sc) + " grid "
                      + std::to_string(sh->printGridlines()) + std::to_string(sh->displayGridlines()));
        int r1, r2, c1, c2;
        // The set puts the merged ranges in a fixed order, so a file that lists them in another
        // order still compares equal.
        std::set<std::string> merges;
        for (int i = 0; sh->merge(i, &r1, &r2, &c1, &c2); ++i)
            merges.insert(std::to_string(r1) + "," + std::to_string(r2) + "," + std::to_string(c1) + ","
                          + std::to_string(c2));
        for (const auto &m : merges)
            out.push_back(" merge " + m);
        // At most 2000 rows and 200 columns are visited, which bounds the cell loop at 400,000
        // cells per sheet. The middle of a larger range is not compared.
        const std::vector<int> rows = span(sh->firstRow(), sh->lastRow(), 1000);
        const std::vector<int> cols = span(sh->firstCol(), sh->lastCol(), 100);
        for (int r : rows) {
            char buf[96];
            std::snprintf(buf, sizeof buf, " row %d h %.2f hidden %d", r, sh->rowHeight(r), sh->rowHidden(r));
            out.push_back(buf);
        }
        for (int c : cols) {
            char buf[96];
            // Widths are stored in whole pixels of a 7-pixel digit.
            std::snprintf(buf, sizeof buf, " col %d w %.0f hidden %d", c, sh->colWidth(c) * 7, sh->colHidden(c));
            out.push_back(buf);
        }
        for (int r : rows) {
            for (int c : cols) {
                const CellType t = sh->cellType(r, c);
                // A formula without a cached result reports CellEmpty, so the type alone would
                // drop it. The cell is skipped only if it has no formula either.
                if (t == CellEmpty && !sh->isFormula(r, c))
                    continue;
                // The type is printed as well as the value, so a blank cell that has only a format
                // still yields a line and cannot vanish unnoticed.
                std::string line = " cell " + std::to_string(r) + "," + std::to_string(c) + " t"
                    + std::to_string(t);
                if (sh->isFormula(r, c))
                    line += " f=" + narrow(sh->readFormula(r, c));
                char buf[64];
                switch (t) {
                // Fifteen significant digits are compared. A difference beyond them, in the last
                // bits of a double, does not fail the round trip.
                case CellNumber: std::snprintf(buf, sizeof buf, " %.15g", sh->readNum(r, c)); line += buf; break;
                case CellText: line += " '" + narrow(sh->readStr(r, c)) + "'"; break;
                case CellBoolean: line += sh->readBool(r, c) ? " true" : " false"; break;
                case CellError: line += " e" + std::to_string(sh->readError(r, c)); break;
                default: break;
                }
                out.push_back(line);
            }
        }
    }
    return out;
}

// Lines are compared before the sizes, so a missing fact is reported at the first line that
// differs and not just as a count. ASSERT leaves this function only: the calling test carries on
// after a mismatch.
void expectSame(const std::vector<std::string> &a, const std::vector<std::string> &b, const std::string &what)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        ASSERT_EQ(a[i], b[i]) << what << " line " << i;
    ASSERT_EQ(a.size(), b.size()) << what;
}

// A book with every kind of content the model holds.
BookPtr makeSampleBook()
{
    BookPtr book = newXlsx();
    // Tests reach these sheets by position: 0 is Data, 1 is Hidden and 2 is Very hidden. Keep the
    // order when adding a sheet.
    ISheetT<wchar_t> *s = book->addSheet(L"Data", nullptr);
    ISheetT<wchar_t> *h = book->addSheet(L"Hidden", nullptr);
    ISheetT<wchar_t> *v = book->addSheet(L"Very hidden", nullptr);
    IFontT<wchar_t> *font = book->addFont(nullptr);
    font->setBold(true);
    font->setSize(14);
    font->setName(L"Arial");
    font->setColor(book->colorPack(200, 0, 0));
    IFormatT<wchar_t> *f = book->addFormat(nullptr);
    f->setFont(font);
    f->setAlignH(AlignHCenter);
    f->setAlignV(AlignVCenter);
    f->setWrap(true);
    f->setBorder(BorderThin);
    f->setBorderColor(ColorBlue);
    f->setFillPattern(FillSolid);
    f->setPatternForegroundColor(ColorYellow);
    IFormatT<wchar_t> *money = book->addFormat(nullptr);
    money->setNumFormat(book->addCustomNumFormat(L"#,##0.000"));
    // The three characters after the ASCII text need two, three and four bytes in UTF-8, so each
    // multi-byte branch of narrow is used as well as the engine's own text handling.
    s->writeStr(0, 0, L"Caption \u00e9\u4e2d\U0001F600", f, CellText);
    // The arguments are first row, last row, first column, last column, counted from zero. This is
    // A1:D1, and the later call with 5, 7, 1, 2 is B6:C8.
    s->setMerge(0, 0, 0, 3);
    s->writeNum(1, 0, 1.5, money);
    s->writeNum(1, 1, -2e-20, nullptr);
    s->writeBool(1, 2, true, nullptr);
    s->writeError(1, 3, ErrorDiv0, nullptr);
    s->writeBlank(2, 0, f);
    // Formulas are written with the result to cache. The values agree with the cells: A2 holds
    // 1.5, so A2*2 is 3 and A2>1 is true.
    s->writeFormulaNum(3, 0, L"A2*2", 3, nullptr);
    s->writeFormulaStr(3, 1, L"\"x\"&\"y\"", L"xy", nullptr);
    s->writeFormulaBool(3, 2, L"A2>1", true, nullptr);
    // No result is given here, so the cell has a formula but no cached value. Both describe and
    // expectedOpenpyxlView treat that case separately.
    s->writeFormula(3, 3, L"SUM(A2:B2)", nullptr);
    s->writeStr(4, 5, L"line1\nline2", nullptr, CellText);
    s->setCol(1, 2, 20.5, nullptr, false);
    s->setCol(4, 4, 12, nullptr, true);
    s->setRow(1, 30, nullptr, false);
    s->setRow(2, -1, nullptr, true);
    s->setMerge(5, 7, 1, 2);
    s->split(1, 1);
    s->setProtect(true, nullptr, 0x4004);
    s->setPrintGridlines(true);
    h->writeNum(0, 0, 42, nullptr);
    h->setHidden(SheetHidden);
    v->writeStr(2, 2, L"secret", nullptr, CellText);
    v->setHidden(SheetVeryHidden);
    book->setActiveSheet(0);
    return book;
}

} // namespace

TEST(SheetEngineModel, UsedRangeIsInclusiveExclusiveAndCountsFormattedCells)
{
    BookPtr book = newXlsx();
    ISheetT<wchar_t> *s = book->addSheet(L"S", nullptr);
    // An empty sheet gives the range 0 to 0, so a loop from firstRow to lastRow runs zero times.
    EXPECT_EQ(s->firstRow(), 0);
    EXPECT_EQ(s->lastRow(), 0);
    s->writeNum(3, 2, 1, nullptr);
    // A format alone makes a blank cell, and that widens the range. The last used cell is 7,5, and
    // the ends are one past it: 8 and 6.
    s->setCellFormat(7, 5, book->addFormat(nullptr));
    EXPECT_EQ(s->firstRow(), 3);
    EXPECT_EQ(s->lastRow(), 8);
    EXPECT_EQ(s->firstCol(), 2);
    EXPECT_EQ(s->lastCol(), 6);
    EXPECT_EQ(s->cellType(7, 5), CellBlank);
    EXPECT_EQ(s->cellType(0, 0), CellEmpty);
    EXPECT_EQ(s->cellFormat(0, 0), nullptr);
    EXPECT_NE(s->cellFormat(3, 2), nullptr); // default format, never null for a cell
    s->setRow(20, 40, nullptr, false);       // layout alone is not a used cell
    EXPECT_EQ(s->lastRow(), 8);
    // The last row and column passed to clear are included, so this covers the whole grid of
    // 1048576 rows and 16384 columns. Cells go, but the row height set above stays.
    s->clear(0, 1048575, 0, 16383);
    EXPECT_EQ(s->lastRow(), 0);
    EXPECT_EQ(s->rowHeight(20), 40);
}

TEST(SheetEngineModel, FormulaCellsReportTheirCachedType)
{
    BookPtr book = newXlsx();
    ISheetT<wchar_t> *s = book->addSheet(L"S", nullptr);
    // The leading equals sign is accepted but not kept: the formula reads back as 1+2.
    s->writeFormulaNum(0, 0, L"=1+2", 3, nullptr);
    s->writeFormulaStr(0, 1, L"\"a\"", L"a", nullptr);
    s->writeFormula(0, 2, L"NOW()", nullptr);
    EXPECT_EQ(s->cellType(0, 0), CellNumber);
    EXPECT_EQ(std::wstring(s->readFormula(0, 0)), L"1+2");
    EXPECT_EQ(s->cellType(0, 1), CellText);
    // With no cached result the type is CellEmpty, so callers must ask isFormula before they treat
    // such a cell as unused.
    EXPECT_EQ(s->cellType(0, 2), CellEmpty);
    EXPECT_TRUE(s->isFormula(0, 2));
    s->writeNum(0, 0, 5, nullptr); // a value replaces the formula
    EXPECT_FALSE(s->isFormula(0, 0));
}

TEST(SheetEngineModel, SheetNamesAndFormatsOfOtherBooks)
{
    BookPtr a = newXlsx(), b = newXlsx();
    EXPECT_NE(a->addSheet(L"One", nullptr), nullptr);
    // Sheet names must differ by more than case, and a refused name is answered with null and not
    // with an exception. The colon in the next name is refused in the same way.
    EXPECT_EQ(a->addSheet(L"one", nullptr), nullptr);
    EXPECT_EQ(a->addSheet(L"bad:name", nullptr), nullptr);
    ISheetT<wchar_t> *first = a->insertSheet(0, L"Zero", nullptr);
    EXPECT_EQ(a->getSheet(0), first);

    IFormatT<wchar_t> *src = a->addFormat(nullptr);
    src->setNumFormat(a->addCustomNumFormat(L"0.0000"));
    src->font()->setBold(true);
    src->setBorderLeft(BorderThick);
    ISheetT<wchar_t> *bs = b->addSheet(L"B", nullptr);
    EXPECT_FALSE(bs->writeNum(0, 0, 1, src)); // a format of another book is refused
    // Passing a format of another book copies it into this one. The font must be a copy too, or a
    // change in one book would show in the other.
    IFormatT<wchar_t> *copy = b->addFormat(src);
    EXPECT_NE(copy, src);
    EXPECT_NE(copy->font(), src->font());
    EXPECT_TRUE(copy->font()->bold());
    EXPECT_EQ(copy->borderLeft(), BorderThick);
    // The number format id is looked up in b, not in a, which shows that the custom pattern itself
    // was carried over along with the id.
    EXPECT_EQ(std::wstring(b->customNumFormat(copy->numFormat())), L"0.0000");
    EXPECT_TRUE(bs->writeNum(0, 0, 1, copy));
}

TEST(SheetEngineModel, ColoursAndDates)
{
    BookPtr book = newXlsx();
    int r, g, bl;
    // The mode is set before colorPack because it decides how a colour is packed.
    book->setRgbMode(true);
    book->colorUnpack(book->colorPack(12, 34, 56), &r, &g, &bl);
    // The three parts are checked as one number: 12 * 10000 + 34 * 100 + 56 = 123456. In palette
    // mode below, 250,5,5 becomes 255,0,0, which gives 2550000.
    EXPECT_EQ(r * 10000 + g * 100 + bl, 123456);
    book->setRgbMode(false); // snaps to the legacy palette
    book->colorUnpack(book->colorPack(250, 5, 5), &r, &g, &bl);
    EXPECT_EQ(r * 10000 + g * 100 + bl, 2550000);
    EXPECT_EQ(book->datePack(2013, 1, 27, 0, 0, 0, 0), 41301);
    EXPECT_EQ(book->datePack(1900, 1, 1, 0, 0, 0, 0), 1);
    // The first of March 1900 is the 60th day of that year, yet its serial is 61, because the
    // spreadsheet date system counts a 29 February 1900 that did not exist.
    EXPECT_EQ(book->datePack(1900, 3, 1, 0, 0, 0, 0), 61);
    int y, m, d;
    // The half day in 41301.5 is noon and must not move the date. Null is passed for the parts of
    // the time that are not wanted.
    ASSERT_TRUE(book->dateUnpack(41301.5, &y, &m, &d, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(y * 10000 + m * 100 + d, 20130127);
    book->setDate1904(true);
    // The 1904 system counts from zero, so its second day has the serial 1.
    EXPECT_EQ(book->datePack(1904, 1, 2, 0, 0, 0, 0), 1);
}

TEST(SheetEngineFile, SaveAndLoadKeepsEverything)
{
    BookPtr book = makeSampleBook();
    const fs::path path = tempDir() / "sample.xlsx";
    ASSERT_TRUE(book->save(path.wstring().c_str())) << narrow(book->errorMessage());
    BookPtr again = newXlsx();
    ASSERT_TRUE(again->load(path.wstring().c_str())) << narrow(again->errorMessage());
    // describe lists values, formulas and layout but no fonts, borders, fills or alignment, so
    // those are checked one by one further down.
    expectSame(describe(book.get()), describe(again.get()), "sample");
    ISheetT<wchar_t> *s = again->getSheet(0);
    EXPECT_TRUE(s->protect());
    EXPECT_EQ(s->protectAllow(), 0x4004);
    EXPECT_TRUE(s->printGridlines());
    int sr, sc;
    EXPECT_TRUE(s->splitInfo(&sr, &sc));
    // Row and column are checked as one number: one frozen row and one column give 1 * 10 + 1 =
    // 11.
    EXPECT_EQ(sr * 10 + sc, 11);
    IFormatT<wchar_t> *f = s->cellFormat(0, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->font()->bold());
    EXPECT_EQ(f->font()->size(), 14);
    EXPECT_EQ(std::wstring(f->font()->name()), L"Arial");
    EXPECT_EQ(f->alignH(), AlignHCenter);
    EXPECT_TRUE(f->wrap());
    EXPECT_EQ(f->borderTop(), BorderThin);
    EXPECT_EQ(f->borderTopColor(), ColorBlue);
    EXPECT_EQ(f->fillPattern(), FillSolid);
    EXPECT_EQ(f->patternForegroundColor(), ColorYellow);
    // The format is compared by its pattern, resolved through the loaded book, and not by its id,
    // which may differ after loading.
    EXPECT_EQ(std::wstring(again->customNumFormat(s->cellFormat(1, 0)->numFormat())), L"#,##0.000");
    EXPECT_EQ(again->getSheet(2)->hidden(), SheetVeryHidden);
}

// Names in dir that a save may leave behind (its temp files).
size_t leftoverTemps(const fs::path &dir)
{
    size_t n = 0;
    // rfind with position 0 matches only at the start of the name. Subfolders are not searched, so
    // a test that saves into several folders must call this for each.
    for (const auto &e : fs::directory_iterator(dir))
        n += e.path().filename().string().rfind(".~", 0) == 0;
    return n;
}

TEST(SheetEngineFile, FailedSaveKeepsTheOldFile)
{
    const fs::path dir = tempDir() / "atomic";
    fs::create_directories(dir);
    BookPtr book = makeSampleBook();

    // A folder in the way of the rename: save fails, nothing is left behind.
    const fs::path blocked = dir / "blocked.xlsx";
    // The target is a folder with something in it, so a file cannot be renamed over it, and the
    // inner folder shows afterwards whether anything was removed.
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(book->save(blocked.wstring().c_str()));
    EXPECT_FALSE(std::wstring(book->errorMessage()).empty());
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));

    const fs::path existing = dir / "old.xlsx";
    writeFile(existing, "previous content");
    // A book of the older kind can be created and filled but not saved. The refusal must come
    // before the existing file is touched, as the content check below confirms.
    BookPtr legacy(createXLSBook(true));
    legacy->addSheet(L"S", nullptr);
    EXPECT_FALSE(legacy->save(existing.wstring().c_str()));
    EXPECT_NE(narrow(legacy->errorMessage()).find(".xls"), std::string::npos);
    EXPECT_FALSE(book->save((dir / "missing-folder" / "x.xlsx").wstring().c_str()));
    EXPECT_EQ(readFile(existing), "previous content");

    // Counted once at the end, so it covers the failed saves above that had a target in this
    // folder.
    EXPECT_EQ(leftoverTemps(dir), 0u);
}

TEST(SheetEngineFile, WriteErrorFailsTheSaveAndKeepsTheOldFile)
{
    const fs::path dir = tempDir() / "full";
    fs::create_directories(dir);
    const fs::path existing = dir / "old.xlsx";
    ASSERT_TRUE(makeSampleBook()->save(existing.wstring().c_str()));
    const std::string before = readFile(existing);

    // Distinct pseudo-random texts, so the package cannot compress below the limit.
    BookPtr big = newXlsx();
    ISheetT<wchar_t> *sheet = big->addSheet(L"Big", nullptr);
    // The fixed seed gives the same texts on each run. Unsigned arithmetic wraps around, which the
    // generator relies on.
    unsigned seed = 12345;
    for (int r = 0; r < 2000; ++r) {
        for (int c = 0; c < 10; ++c) {
            std::wstring text;
            for (int i = 0; i < 16; ++i) {
                seed = seed * 1103515245u + 12345u;
                // The upper bits are used because the low bits of such a generator repeat quickly.
                // 2000 * 10 * 16 letters at about 4.7 bits each need some 188,000 bytes however
                // well they are packed, far above the 65536 allowed below.
                text += wchar_t(L'a' + (seed >> 16) % 26);
            }
            sheet->writeStr(r, c, text.c_str());
        }
    }

    // A full disk in the middle of the save: the child may write 64 KiB per
    // file, and a write past that fails with EFBIG instead of killing it.
    const fs::path message = dir / "message.txt";
    // The limit is set in a child process because an ordinary process cannot raise its hard limit
    // again, and the parent still has to save the same book without it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = big->save(existing.wstring().c_str());
        const std::string why = narrow(big->errorMessage());
        // The child cannot report through the test framework of its parent, so the error text
        // travels in a small file and the outcome in the exit code.
        FILE *out = std::fopen(message.c_str(), "w");
        if (out) {
            std::fputs(why.c_str(), out);
            std::fclose(out);
        }
        // _exit skips the exit handlers and buffered output inherited from the parent, which would
        // otherwise run twice. The code is 0 when the save failed as expected.
        _exit(saved ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal stops the test here, since it has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "save answered true for a file it could not write";
    const std::string why = readFile(message);
    EXPECT_NE(why.find("cannot save"), std::string::npos) << why;
    EXPECT_NE(why.find("size limit"), std::string::npos) << why;
    // Compared with == inside EXPECT_TRUE so that a failure does not print two binary packages.
    EXPECT_TRUE(readFile(existing) == before) << "the old file was replaced";
    EXPECT_EQ(leftoverTemps(dir), 0u);

    // Without the limit the same book saves and reads back whole.
    ASSERT_TRUE(big->save(existing.wstring().c_str())) << narrow(big->errorMessage());
    BookPtr again = newXlsx();
    ASSERT_TRUE(again->load(existing.wstring().c_str())) << narrow(again->errorMessage());
    // Row 1999 and column 9 are the last cell written, so a package cut short would not pass.
    EXPECT_EQ(std::wstring(again->getSheet(0)->readStr(1999, 9)), std::wstring(sheet->readStr(1999, 9)));
}

TEST(SheetEngineFile, SaveKeepsPermissionsAndLinks)
{
    const fs::path dir = tempDir() / "modes";
    fs::create_directories(dir / "real");
    BookPtr book = makeSampleBook();

    // Replacing a file keeps its mode; a new file gets the usual one.
    const fs::path real = dir / "real" / "doc.xlsx";
    ASSERT_TRUE(book->save(real.wstring().c_str()));
    // The mode 0640 is set after the first save. If the next save replaced the file without
    // carrying the mode over, the check below would see the difference.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path link = dir / "link.xlsx";
    // A relative link target is resolved from the folder of the link, so this names the file in
    // the real folder beside it.
    fs::create_symlink(fs::path("real") / "doc.xlsx", link);
    ASSERT_TRUE(book->save(link.wstring().c_str())) << narrow(book->errorMessage());
    // The save must write to the file behind the link. Renaming a new file over the link itself
    // would turn it into a regular file and leave the target with its old content.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(real).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    BookPtr again = newXlsx();
    EXPECT_TRUE(again->load(real.wstring().c_str())) << narrow(again->errorMessage());
    EXPECT_EQ(again->sheetCount(), book->sheetCount());
    // Both folders are searched, the one that holds the link and the one that holds its target,
    // since a temporary file could have been left in either.
    EXPECT_EQ(leftoverTemps(dir / "real"), 0u);
    EXPECT_EQ(leftoverTemps(dir), 0u);

    // The umask is fixed so that the expected mode does not depend on the environment: 0666
    // without the bits of 022 is 0644. It applies to the whole process and is therefore put back
    // after the save.
    const mode_t mask = umask(022);
    const fs::path fresh = dir / "fresh.xlsx";
    ASSERT_TRUE(book->save(fresh.wstring().c_str()));
    umask(mask);
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0644));

    // A link to a name that does not exist yet creates the file it names.
    const fs::path dangling = dir / "dangling.xlsx";
    fs::create_symlink("made-by-save.xlsx", dangling);
    ASSERT_TRUE(book->save(dangling.wstring().c_str())) << narrow(book->errorMessage());
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_TRUE(fs::is_regular_file(dir / "made-by-save.xlsx"));

    // A loop of links fails without touching anything.
    fs::create_symlink("loop-b.xlsx", dir / "loop-a.xlsx");
    fs::create_symlink("loop-a.xlsx", dir / "loop-b.xlsx");
    EXPECT_FALSE(book->save((dir / "loop-a.xlsx").wstring().c_str()));
    EXPECT_FALSE(std::wstring(book->errorMessage()).empty());
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a.xlsx"));
}

TEST(SheetEngineFile, BadInputFailsCleanly)
{
    BookPtr good = makeSampleBook();
    const fs::path goodPath = tempDir() / "good.xlsx";
    ASSERT_TRUE(good->save(goodPath.wstring().c_str()));
    const std::string bytes = readFile(goodPath);
    // The directory of a zip archive sits at its end, so half a package has lost it, and 40 bytes
    // hold little more than the first entry's header. The text case is not an archive at all.
    const struct {
        const char *name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"text", "hello, this is not a workbook"},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"zip header only", bytes.substr(0, 40)},
        {"ole garbage", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, 'x')},
    };
    for (const auto &c : cases) {
        const fs::path p = tempDir() / "bad.bin";
        writeFile(p, c.data);
        // Each case starts with a new book, so an error message or a sheet left from the case
        // before cannot make a check pass. The file name is reused and overwritten.
        BookPtr book = newXlsx();
        EXPECT_FALSE(book->load(p.wstring().c_str())) << c.name;
        EXPECT_FALSE(std::wstring(book->errorMessage()).empty()) << c.name;
        EXPECT_EQ(book->sheetCount(), 0) << c.name;
        // The same bytes are tried from memory too, on the book whose load has just failed. For
        // the empty case the length is 0.
        EXPECT_FALSE(book->loadRaw(c.data.data(), unsigned(c.data.size()))) << c.name;
    }
    BookPtr book = newXlsx();
    EXPECT_FALSE(book->load((tempDir() / "does-not-exist.xlsx").wstring().c_str()));
}

namespace {
// An unset variable and an empty one both give an empty path, which sampleFiles takes to mean that
// there are no samples.
fs::path sharedData()
{
    const char *env = std::getenv("GRIDLIFT_SHARED_TESTDATA");
    return env && *env ? fs::path(env) : fs::path();
}

std::vector<fs::path> sampleFiles(const char *sub, const char *ext)
{
    std::vector<fs::path> files;
    const fs::path dir = sharedData() / sub;
    // Without the first condition an empty base would leave a path relative to the working
    // directory, and an unrelated folder could be picked up there.
    if (sharedData().empty() || !fs::is_directory(dir))
        return files;
    // Only this folder is read, not the ones below it, so the .xls samples in its subfolder stay
    // out of the .xlsx list. The extension must match exactly, including case.
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().extension() == ext)
            files.push_back(e.path());
    // Directory order is unspecified, and sorting gives the same order of tests and messages on
    // each machine.
    std::sort(files.begin(), files.end());
    return files;
}

// What openpyxl must see: the same lines the dump script prints.
std::vector<std::string> expectedOpenpyxlView(IBookT<wchar_t> *book)
{
    std::vector<std::string> out;
    // Column letters have no zero digit, hence the n - 1 in both places. Column 27 starts with n =
    // 28: 27 % 26 = 1 gives B, then n = 1 gives A, so the name is AB. Column 25 gives Z and stops.
    auto colName = [](int col) {
        std::string s;
        for (int n = col + 1; n > 0; n = (n - 1) / 26)
            s.insert(s.begin(), char('A' + (n - 1) % 26));
        return s;
    };
    for (int si = 0; si < book->sheetCount(); ++si) {
        ISheetT<wchar_t> *s = book->getSheet(si);
        // Indexed by the sheet state, so the order of the names must follow the numeric values of
        // the states.
        const char *states[] = {"visible", "hidden", "veryHidden"};
        out.push_back(std::string("sheet\t") + narrow(s->name()) + "\t" + states[s->hidden()]);
        std::vector<std::string> merges;
        int r1, r2, c1, c2;
        for (int i = 0; s->merge(i, &r1, &r2, &c1, &c2); ++i)
            merges.push_back("merge\t" + colName(c1) + std::to_string(r1 + 1) + ":" + colName(c2)
                             + std::to_string(r2 + 1));
        // The first six characters are the word merge and the tab. What remains is compared as
        // text, so A10:B10 comes before A2:B2, and the dump script must sort in the same way.
        std::sort(merges.begin(), merges.end(), [](const std::string &a, const std::string &b) {
            return a.substr(6) < b.substr(6);
        });
        out.insert(out.end(), merges.begin(), merges.end());
        // Hidden rows may lie below the last used one, so 64 more are looked at. An empty sheet
        // gives rows 0 to 64. Of a very long sheet only the first and last 2000 rows are visited.
        for (int r : span(0, std::max(s->lastRow(), 1) + 64, 2000))
            if (s->rowHidden(r))
                out.push_back("hiddenrow\t" + std::to_string(r + 1));
        for (int c = 0; c < 16384; ++c)
            if (s->colHidden(c))
                out.push_back("hiddencol\t" + std::to_string(c + 1));
        for (int r : span(s->firstRow(), s->lastRow(), 1000)) {
            for (int c : span(s->firstCol(), s->lastCol(), 100)) {
                int mr, mc;
                // A merge keeps its value in the top left cell. For A1:D1 the cell B1 gets mr = 0
                // and mc = 0, its own column is 1, and it is skipped.
                if (s->getMerge(r, c, &mr, nullptr, &mc, nullptr) && (mr != r || mc != c))
                    continue; // openpyxl keeps no value for cells a merge covers
                std::string v;
                char buf[64];
                switch (s->cellType(r, c)) {
                case CellNumber:
                    // Seven decimals of a day are about a hundredth of a second, enough for times
                    // while hiding rounding noise. Plain numbers keep 15 significant digits, as in
                    // describe.
                    std::snprintf(buf, sizeof buf, s->isDate(r, c) ? "d:%.7f" : "n:%.15g", s->readNum(r, c));
                    v = buf;
                    break;
                case CellText: {
                    const std::string t = narrow(s->readStr(r, c));
                    if (t.empty() && s->isFormula(r, c))
                        continue; // openpyxl shows an empty cached result as no value
                    v = "s:";
                    // The dump holds one fact per line, so a line break inside a cell is written
                    // as a backslash and an n. Left as it is, it would shift the lines that
                    // follow.
                    for (char ch : t)
                        v += ch == '\n' ? std::string("\\n") : std::string(1, ch);
                    break;
                }
                case CellBoolean: v = s->readBool(r, c) ? "b:1" : "b:0"; break;
                case CellError: {
                    // Errors carry the same prefix as text because openpyxl hands them over as
                    // strings. at() throws for a code not listed here, so an unexpected one ends
                    // the test.
                    const std::map<int, const char *> names = {{ErrorNull, "#NULL!"}, {ErrorDiv0, "#DIV/0!"},
                        {ErrorValue, "#VALUE!"}, {ErrorRef, "#REF!"}, {ErrorName, "#NAME?"}, {ErrorNum, "#NUM!"},
                        {ErrorNA, "#N/A"}};
                    v = std::string("s:") + names.at(s->readError(r, c));
                    break;
                }
                // Blank cells and formulas without a cached result produce no line. This continue
                // belongs to the column loop, not to the switch.
                default: continue;
                }
                out.push_back("cell\t" + colName(c) + std::to_string(r + 1) + "\t" + v);
            }
        }
    }
    return out;
}

std::vector<std::string> openpyxlView(const fs::path &file, bool *ran)
{
    // The listing is written beside the workbook, so the folder must be writable, even when the
    // file is a sample. If the shell cannot create it, the command fails and ran becomes false.
    const fs::path out = file.string() + ".openpyxl.txt";
    const std::string cmd = std::string(SHEETENGINE_PYTHON) + " '" + SHEETENGINE_OPENPYXL_DUMP + "' '" + file.string() + "' > '"
        + out.string() + "' 2>/dev/null";
    *ran = std::system(cmd.c_str()) == 0;
    // Whatever was written is returned even when the command failed, so callers must look at ran
    // before they rely on the lines.
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs a trial import, which fails both when the interpreter is missing and when the module is.
bool openpyxlAvailable()
{
    return std::system((std::string(SHEETENGINE_PYTHON) + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0;
}
} // namespace

TEST(SheetEngineSamples, RoundTripEveryXlsxSample)
{
    const auto files = sampleFiles("xlsx", ".xlsx");
    if (files.empty())
        GTEST_SKIP() << "GRIDLIFT_SHARED_TESTDATA/xlsx not available";
    int loaded = 0;
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        BookPtr book = newXlsx();
        // A sample that does not load is recorded as a failure, but the loop goes on, so one run
        // names each such file.
        if (!book->load(file.wstring().c_str())) {
            EXPECT_FALSE(std::wstring(book->errorMessage()).empty());
            ADD_FAILURE() << "cannot load: " << narrow(book->errorMessage());
            continue;
        }
        ++loaded;
        // The prefix keeps these copies apart from the ones the openpyxl test writes to the same
        // folder.
        const fs::path out = tempDir() / ("rt-" + file.filename().string());
        ASSERT_TRUE(book->save(out.wstring().c_str())) << narrow(book->errorMessage());
        BookPtr again = newXlsx();
        ASSERT_TRUE(again->load(out.wstring().c_str())) << narrow(again->errorMessage());
        // The second book was read from the file just written, so a fact lost in either saving or
        // loading shows up as a differing line.
        expectSame(describe(book.get()), describe(again.get()), file.filename().string());
    }
    EXPECT_GT(loaded, 0);
}

TEST(SheetEngineSamples, OpenpyxlReadsWhatWeWrite)
{
    if (!openpyxlAvailable())
        GTEST_SKIP() << "python3-openpyxl not installed";
    std::vector<std::pair<std::string, BookPtr>> books;
    std::map<std::string, fs::path> sources;
    // This book has no entry in sources, so it always goes to the strict comparison at the end of
    // the loop.
    books.emplace_back("generated", makeSampleBook());
    for (const fs::path &file : sampleFiles("xlsx", ".xlsx")) {
        sources[file.filename().string()] = file;
        BookPtr book = newXlsx();
        // Passed over without a failure because RoundTripEveryXlsxSample already reports samples
        // that do not load.
        if (!book->load(file.wstring().c_str()))
            continue;
        // openpyxl walks the whole used rectangle cell by cell; a sheet-wide
        // range (one sample formats all 1048576 rows) would take it many GB.
        bool huge = false;
        for (int i = 0; i < book->sheetCount(); ++i) {
            ISheetT<wchar_t> *s = book->getSheet(i);
            // The product is taken in double because a full sheet has 1048576 * 16384 cells, about
            // 1.7e10, more than an int can hold.
            huge |= double(s->lastRow() - s->firstRow()) * (s->lastCol() - s->firstCol()) > 2e6;
        }
        if (!huge)
            books.emplace_back(file.filename().string(), std::move(book));
    }
    for (auto &[name, book] : books) {
        SCOPED_TRACE(name);
        const fs::path out = tempDir() / ("py-" + name + ".xlsx");
        ASSERT_TRUE(book->save(out.wstring().c_str())) << narrow(book->errorMessage());
        bool ran = false;
        const auto seen = openpyxlView(out, &ran);
        // A loaded book is saved as stored: where openpyxl cannot read the
        // sample itself (Strict namespaces, a non-conformant package) it must
        // read the saved file as it reads the sample.
        auto source = sources.find(name);
        if (source != sources.end()) {
            bool sourceRan = false;
            const auto original = openpyxlView(source->second, &sourceRan);
            // A sample takes this route only if openpyxl fails on it or sees it differently from
            // the engine. Otherwise control falls through to the strict comparison, where the
            // engine's own view is the reference.
            if (!sourceRan || original != expectedOpenpyxlView(book.get())) {
                // Both files must be readable or both unreadable. A saved file that openpyxl can
                // open although the sample could not be opened fails too.
                EXPECT_EQ(ran, sourceRan);
                if (ran)
                    expectSame(original, seen, name);
                continue;
            }
        }
        ASSERT_TRUE(ran) << "openpyxl could not open " << out;
        expectSame(expectedOpenpyxlView(book.get()), seen, name);
    }
}

TEST(SheetEngineSamples, LegacyXlsReadsValues)
{
    const auto files = sampleFiles("xlsx/xls", ".xls");
    if (files.empty())
        GTEST_SKIP() << "GRIDLIFT_SHARED_TESTDATA/xlsx/xls not available";
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.filename().string());
        BookPtr book(createXLSBook(true));
        // Unlike an .xlsx sample, an .xls file may be refused, provided the book gives a reason.
        // One that loads must have at least one sheet.
        if (!book->load(file.wstring().c_str())) {
            EXPECT_FALSE(std::wstring(book->errorMessage()).empty());
            continue;
        }
        EXPECT_GT(book->sheetCount(), 0);
        // Reading is the only direction offered for this format, so saving must fail even for a
        // book that loaded well.
        EXPECT_FALSE(book->save((tempDir() / "legacy.xls").wstring().c_str()));
    }
}
