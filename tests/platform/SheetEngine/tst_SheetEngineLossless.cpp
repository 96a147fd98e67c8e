// Editing a loaded workbook keeps what the engine does not change; what the
// reader repairs is reported.
#include <SheetEngine.h>
#include <ZebTableView.h>

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace libxl;

namespace {

// Books are given back through release() rather than delete. unique_ptr skips the deleter for a
// null pointer, so a failed createXLSBook does not reach this call.
struct BookDeleter {
    void operator()(IBookT<wchar_t> *b) const { b->release(); }
};
using BookPtr = std::unique_ptr<IBookT<wchar_t>, BookDeleter>;

// The folder is made on the first call and shared by the whole run. The process id in its name
// keeps test programs running at the same time out of each other's files. Since tests share it,
// each output needs a name that no other test still relies on.
fs::path tempDir()
{
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("sheetengine-lossless-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

using Entries = std::map<std::string, std::string>;

// A package assembled from parts, stored in the given order.
void writePackage(const fs::path &path, const std::vector<std::pair<std::string, std::string>> &parts)
{
    // The ASSERT macros below return from this helper only, not from the test that called it. A
    // failed write is therefore recorded as a failure, but the caller goes on with whatever is on
    // disk.
    fs::remove(path);
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto &[name, data] : parts) {
        // The last argument 0 means libzip neither copies nor frees the buffer. It reads the bytes
        // at zip_close, so the strings in parts must live until then; the temporary list in a
        // caller's argument does, as it lasts to the end of the call.
        zip_source_t *src = zip_source_buffer(z, data.data(), data.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// Answers the unpacked bytes of each entry by name. Comparing two results therefore ignores entry
// order, compression and time stamps. A package that cannot be opened gives an empty map, on which
// a later at() throws and so fails the test.
Entries readPackage(const fs::path &path)
{
    Entries out;
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        // The buffer takes the unpacked size from the archive's directory and starts as NUL bytes,
        // so an entry that does not open still appears under its name, with NULs as its content.
        std::string data(size_t(st.size), '\0');
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (f) {
            zip_fread(f, data.data(), data.size());
            zip_fclose(f);
        }
        out[st.name] = data;
    }
    // The archive was opened for reading only, so it is dropped without the write step of
    // zip_close.
    zip_discard(z);
    return out;
}

// The smallest set of parts used here: a workbook, one sheet and the shared strings. There is
// deliberately no entry for a styles part; LineEndsAndStoredDates depends on that when it checks
// that saving does not add one.
const char *kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
    R"(</Types>)";
const char *kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
// The sheet's r:id is looked up in kWorkbookRels, where rId1 leads to worksheets/sheet1.xml. The
// two ids must be changed together or the sheet is not found.
const char *kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char *kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(</Relationships>)";
// The table holds one string, so index 0 reads as "one" and any other index is out of range. The
// repair case with index 7 relies on this.
const char *kStrings =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1"><si><t>one</t></si></sst>)";

// The rows go in as they are, without escaping or checking, so a case can pass damaged references
// and values straight to the reader.
std::string sheetXml(const std::string &rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        + rows + "</sheetData></worksheet>";
}

// An existing file of the same name is replaced, so a loop may reuse one name. The path comes back
// even when writing failed; the load that follows then fails as well.
fs::path minimalBook(const std::string &name, const std::string &rows)
{
    const fs::path p = tempDir() / name;
    writePackage(p, {{"[Content_Types].xml", kContentTypes},
                     {"_rels/.rels", kRootRels},
                     {"xl/workbook.xml", kWorkbook},
                     {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                     {"xl/sharedStrings.xml", kStrings},
                     {"xl/worksheets/sheet1.xml", sheetXml(rows)}});
    return p;
}

// Meant for messages and for searching them for ASCII text: each wide character from 0x80 up
// becomes one '?'. The input must be a terminated string, not null.
std::string narrow(const wchar_t *w)
{
    std::string s;
    for (; *w; ++w)
        s += char(*w < 0x80 ? *w : '?');
    return s;
}

} // namespace

TEST(SheetEngineRepair, RepairsAreReportedAndMakeTheBookNotLossless)
{
    // Each case gives the cells of sheet1.xml and a piece of the expected repair text. An empty
    // text is a stricter check, since the message must then be empty too. Cells without references
    // are among these: their position follows from their order and does not count as a repair.
    const struct {
        const char *name;
        const char *rows;
        const char *said; // part of the repair text; empty: no repair
    } cases[] = {
        {"as stored", R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2</v></c></row>)", ""},
        {"no references", R"(<row><c t="s"><v>0</v></c><c><v>2</v></c></row>)", ""},
        {"string index out of range", R"(<row r="1"><c r="A1" t="s"><v>7</v></c></row>)", "missing shared string"},
        {"damaged reference", R"(<row r="1"><c r="A1"><v>1</v></c><c r="?!"><v>2</v></c></row>)", "damaged reference"},
        {"duplicate cell", R"(<row r="1"><c r="A1"><v>1</v></c><c r="A1"><v>2</v></c></row>)", "duplicate cell"},
        {"not a number", R"(<row r="1"><c r="A1"><v>abc</v></c></row>)", "not numbers"},
        {"too tall a row reads as the tallest", R"(<row r="1" ht="627"><c r="A1"><v>1</v></c></row>)", ""},
        {"a row height that is not a number", R"(<row r="1" ht="tall"><c r="A1"><v>1</v></c></row>)", "row height"},
    };
    for (const auto &c : cases) {
        const fs::path p = minimalBook("repair.xlsx", c.rows);
        BookPtr book(createXLSBook(false));
        ASSERT_TRUE(book->load(p.wstring().c_str())) << c.name << ": " << narrow(book->errorMessage());
        const std::string said = narrow(book->repairMessage());
        // The two answers must agree: a repair that is reported also ends lossless editing,
        // because the book in memory no longer matches the stored file. Without a repair, both
        // must say that nothing was altered.
        if (*c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
            EXPECT_FALSE(book->isLosslessEditable()) << c.name;
        } else {
            EXPECT_EQ(said, "") << c.name;
            EXPECT_TRUE(book->isLosslessEditable()) << c.name;
        }
    }
    // The table above only shows that a height of 627 is accepted silently. This part checks the
    // value it becomes, 409.5 points, the tallest row a sheet may have.
    BookPtr tall(createXLSBook(false));
    ASSERT_TRUE(tall->load(minimalBook("tall.xlsx", R"(<row r="1" ht="627"><c r="A1"><v>1</v></c></row>)").wstring().c_str()));
    EXPECT_DOUBLE_EQ(tall->getSheet(0)->rowHeight(0), 409.5);
    // A book that was never loaded has nothing to repair, yet it is not lossless editable either,
    // so an empty repair message alone does not imply the other answer.
    BookPtr fresh(createXLSBook(false));
    EXPECT_STREQ(fresh->repairMessage(), L"");
    EXPECT_FALSE(fresh->isLosslessEditable());
}

namespace {

// Runs the Debian interpreter on a script of this folder; answers its exit
// status (-1 when it did not run) and its output.
int runPython(const std::string &script, const std::vector<std::string> &args, std::string *output = nullptr)
{
    // The script path is relative to the source folder. Arguments are wrapped in single quotes so
    // that the shell leaves patterns such as sheet[12]\.xml alone; an argument must not contain a
    // single quote itself.
    std::string cmd = std::string(SHEETENGINE_PYTHON) + " " + GRIDLIFT_SOURCE_DIR + "/" + script;
    for (const std::string &a : args)
        cmd += " '" + a + "'";
    // Error output joins normal output, so a Python traceback ends up in the message of the
    // failing check.
    cmd += " 2>&1";
    FILE *p = ::popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    std::string out;
    char buf[4096];
    size_t n;
    // The pipe is read to its end before pclose. Closing it earlier could break a script that is
    // still writing, and its exit status would then say nothing about its result.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    if (output)
        *output = out;
    // A command ended by a signal has no exit status and answers -1, like a failed popen. An
    // interpreter that is missing does have one: the shell answers 127. Callers accept only 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the import in the same interpreter that the scripts use, so a missing module leads to a
// skipped test instead of a failed one.
bool openpyxlAvailable()
{
    return std::system((std::string(SHEETENGINE_PYTHON) + " -c 'import openpyxl' 2>/dev/null").c_str()) == 0;
}

const char *const kFixtureScript = "tests/platform/SheetEngine/make_rich_book.py";
const char *const kCompareScript = "tools/sheet-fidelity/compare_books.py";

// The fixture is built once per process and shared, so tests must save under another name and
// leave this file alone. If the script fails, the failure is recorded in the first test that asks;
// the path is still returned, and later tests then fail when they load it.
fs::path richBook()
{
    static fs::path made = [] {
        const fs::path p = tempDir() / "rich.xlsx";
        std::string out;
        if (runPython(kFixtureScript, {p.string()}, &out) != 0)
            ADD_FAILURE() << "fixture script failed: " << out;
        return p;
    }();
    return made;
}

// compare_books.py BEFORE AFTER with the parts a change may rewrite.
void expectKept(const fs::path &before, const fs::path &after, const std::vector<std::string> &owned,
                const std::string &newSheet = {}, const std::vector<std::string> &extra = {})
{
    // The scripts get the two books first, then the extra options, then one --owned pair for each
    // pattern. The patterns are regular expressions, which is why callers escape dots and brackets
    // in part names.
    std::vector<std::string> args = {before.string(), after.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    for (const std::string &o : owned) {
        args.push_back("--owned");
        args.push_back(o);
    }
    if (!newSheet.empty()) {
        args.push_back("--new-sheet");
        args.push_back(newSheet);
    }
    std::string out;
    // Only exit status 0 passes; the script's own output explains any difference it found.
    EXPECT_EQ(runPython(kCompareScript, args, &out), 0) << out;
}

// EXPECT is used because ASSERT cannot stand in a function that returns a value. The book
// therefore comes back even after a failed load, and the caller goes on with it.
BookPtr loadBook(const fs::path &p)
{
    BookPtr book(createXLSBook(false));
    EXPECT_TRUE(book->load(p.wstring().c_str())) << narrow(book->errorMessage());
    return book;
}

} // namespace

TEST(SheetEngineLossless, AddedActiveSheetKeepsEveryOtherPart)
{
    if (!openpyxlAvailable())
        GTEST_SKIP() << "python3-openpyxl not installed";
    const fs::path source = richBook();
    BookPtr book = loadBook(source);
    ASSERT_EQ(book->sheetCount(), 2); // the chart sheet has no cells
    EXPECT_TRUE(book->isLosslessEditable());
    EXPECT_STREQ(book->repairMessage(), L"");
    ISheetT<wchar_t> *sheet = book->addSheet(L"Result");
    ASSERT_NE(sheet, nullptr);
    // The bold format needs a font of its own, set before the format is used in a cell. Both are
    // new to the book, which is why the styles part is among those allowed to change below.
    IFormatT<wchar_t> *bold = book->addFormat();
    IFontT<wchar_t> *font = book->addFont();
    font->setBold(true);
    bold->setFont(font);
    sheet->writeStr(0, 0, L"Total", bold);
    sheet->writeNum(0, 1, 42.5);
    sheet->writeStr(1, 0, L"two\nlines");
    sheet->setRow(1, 30);
    // The engine counts only sheets with cells, so the new sheet is index 2 here. The file counts
    // the chart sheet as a tab too, which makes the same sheet tab 3; activeTab is checked for
    // that number below.
    book->setActiveSheet(book->sheetCount() - 1);
    const fs::path out = tempDir() / "merged.xlsx";
    ASSERT_TRUE(book->save(out.wstring().c_str())) << narrow(book->errorMessage());
    expectKept(source, out,
               {"xl/workbook\\.xml", "xl/_rels/workbook\\.xml\\.rels", "\\[Content_Types\\]\\.xml", "xl/styles\\.xml"},
               "Result");
    const Entries after = readPackage(out);
    // The calculation chain is an optional part that lists formula cells in their order of
    // calculation. The saved package must not contain one.
    EXPECT_EQ(after.count("xl/calcChain.xml"), 0u);
    EXPECT_NE(after.at("xl/workbook.xml").find("activeTab=\"3\""), std::string::npos)
        << "the new sheet follows the chart sheet";

    BookPtr again = loadBook(out);
    ASSERT_EQ(again->sheetCount(), 3);
    // Reading turns tab 3 back into engine index 2, so the two ways of counting cancel out over a
    // save and a load.
    EXPECT_EQ(again->activeSheet(), 2);
    ISheetT<wchar_t> *result = again->getSheet(2);
    EXPECT_STREQ(result->readStr(0, 0), L"Total");
    EXPECT_TRUE(result->cellFormat(0, 0)->font()->bold());
    EXPECT_DOUBLE_EQ(result->readNum(0, 1), 42.5);
    EXPECT_STREQ(result->readStr(1, 0), L"two\nlines");
    EXPECT_DOUBLE_EQ(result->rowHeight(1), 30);
    // The engine's own output must load without repairs, or a second round of editing would lose
    // the lossless guarantee.
    EXPECT_TRUE(again->isLosslessEditable());
}

TEST(SheetEngineLossless, AnotherActiveSheetChangesOnlyTheTabSelection)
{
    if (!openpyxlAvailable())
        GTEST_SKIP() << "python3-openpyxl not installed";
    const fs::path source = richBook();
    BookPtr book = loadBook(source);
    // Which tab is selected is stored twice: in the workbook part and as a mark in each worksheet.
    // Both sheet files may thus change, but only in that mark, which the --selection-only pattern
    // below checks.
    book->setActiveSheet(1);
    const fs::path out = tempDir() / "other-active.xlsx";
    ASSERT_TRUE(book->save(out.wstring().c_str())) << narrow(book->errorMessage());
    expectKept(source, out, {"xl/workbook\\.xml"}, {},
               {"--selection-only", "xl/worksheets/sheet[12]\\.xml", "--active", "Other"});
    const std::string other = readPackage(out).at("xl/worksheets/sheet2.xml");
    EXPECT_NE(other.find("tabSelected=\"1\""), std::string::npos);
}

TEST(SheetEngineLossless, RowHeightsChangeOnlyTheWorksheets)
{
    if (!openpyxlAvailable())
        GTEST_SKIP() << "python3-openpyxl not installed";
    const fs::path source = richBook();
    BookPtr book = loadBook(source);
    for (int i = 0; i < book->sheetCount(); ++i) {
        ISheetT<wchar_t> *s = book->getSheet(i);
        // lastRow() is one past the last used row. setRow takes height, format and hidden state
        // together, so the present format and state are read and passed back; leaving them out
        // would change more than the height.
        for (int r = s->firstRow(); r < s->lastRow(); ++r)
            s->setRow(r, 20 + r % 3, s->rowFormat(r), s->rowHidden(r));
    }
    const fs::path out = tempDir() / "heights.xlsx";
    ASSERT_TRUE(book->save(out.wstring().c_str())) << narrow(book->errorMessage());
    expectKept(source, out, {"xl/worksheets/sheet[12]\\.xml"});
    const Entries before = readPackage(source), after = readPackage(out);
    // Without this check, a save that ignored the new heights would pass the comparison above, as
    // an untouched copy differs in nothing.
    EXPECT_NE(before.at("xl/worksheets/sheet1.xml"), after.at("xl/worksheets/sheet1.xml"));
    BookPtr again = loadBook(out);
    // Row index 4 was given 20 + 4 % 3 = 21.
    EXPECT_DOUBLE_EQ(again->getSheet(0)->rowHeight(4), 21);

    // Nothing changed: the saved file is the stored one, entry for entry.
    BookPtr same = loadBook(out);
    const fs::path copy = tempDir() / "unchanged.xlsx";
    ASSERT_TRUE(same->save(copy.wstring().c_str()));
    EXPECT_EQ(readPackage(copy), readPackage(out));
}

TEST(SheetEngineLossless, ChangedCellsKeepTheirNeighboursAndSharedFormulas)
{
    if (!openpyxlAvailable())
        GTEST_SKIP() << "python3-openpyxl not installed";
    const fs::path source = richBook();
    BookPtr book = loadBook(source);
    ISheetT<wchar_t> *data = book->getSheet(0);
    // This guards the fixture: D3 must take its formula from the shared group that starts in D2,
    // or the check after saving would prove nothing.
    ASSERT_STREQ(data->readFormula(2, 3), L"B3*2");
    // In the file, the group's formula text is stored at its first cell and the others refer to
    // it. Overwriting D2 removes that text, so the writer has to give the remaining cells a
    // formula of their own.
    data->writeNum(1, 3, 7);            // D2: the master of the shared formula
    // In this file format _x0041_ stands for the character "A". The writer has to escape the text
    // for it to come back letter for letter, besides escaping & and <.
    data->writeStr(5, 1, L"_x0041_ & <b>"); // B6: a text that looks like an escape
    data->clear(6, 6, 1, 1);            // B7 goes
    // Rows and columns count from 0, first and last of each: this merges A14:B15. The split below
    // freezes the top three rows and no column.
    data->setMerge(13, 14, 0, 1);
    data->split(3, 0);
    const fs::path out = tempDir() / "cells.xlsx";
    ASSERT_TRUE(book->save(out.wstring().c_str())) << narrow(book->errorMessage());
    BookPtr again = loadBook(out);
    ISheetT<wchar_t> *s = again->getSheet(0);
    EXPECT_DOUBLE_EQ(s->readNum(1, 3), 7);
    EXPECT_FALSE(s->isFormula(1, 3));
    // The references move with the row: the group that gave B3*2 in D3 must still give B4*2 in D4,
    // though its first cell is now the number 7.
    EXPECT_STREQ(s->readFormula(2, 3), L"B3*2");
    EXPECT_STREQ(s->readFormula(3, 3), L"B4*2");
    EXPECT_STREQ(s->readStr(5, 1), L"_x0041_ & <b>");
    EXPECT_EQ(s->cellType(6, 1), CellEmpty);
    // C4 was not touched and shows that neighbours keep their text, line break included.
    EXPECT_STREQ(s->readStr(3, 2), L"line one\nline two");
    int r1, r2, c1, c2;
    EXPECT_TRUE(s->getMerge(13, 0, &r1, &r2, &c1, &c2));
    // E1 belongs to a merge that was already in the source; adding another must not replace it.
    EXPECT_TRUE(s->getMerge(0, 4, &r1, &r2, &c1, &c2));
    int sr = 0, sc = 0;
    EXPECT_TRUE(s->splitInfo(&sr, &sc));
    EXPECT_EQ(sr, 3);
    EXPECT_EQ(sc, 0);
    std::string seen;
    // A second, independent reader has to open the file, so that an error shared by this engine's
    // reader and writer does not go unnoticed.
    ASSERT_EQ(runPython("tests/platform/SheetEngine/openpyxl_dump.py", {out.string()}, &seen), 0) << seen;
    const Entries before = readPackage(source), after = readPackage(out);
    // Each part of the source except the edited sheet must come back byte for byte. That includes
    // any shared strings and styles, so the new text in B6 must not cause those parts to be
    // rewritten.
    for (const auto &[name, bytes] : before) {
        if (name == "xl/worksheets/sheet1.xml")
            continue;
        auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name;
        EXPECT_EQ(it->second, bytes) << name;
    }
    // The edited sheet is rewritten, but elements the engine did not change have to survive in it.
    // The merge and the frozen rows are added to the same part, next to these.
    const std::string &ws = after.at("xl/worksheets/sheet1.xml");
    for (const char *kept : {"<autoFilter ref=\"A1:C11\"/>", "<hyperlinks>", "<legacyDrawing", "<pageMargins"})
        EXPECT_NE(ws.find(kept), std::string::npos) << kept;
}

TEST(SheetEngineLossless, SheetfixRunKeepsEveryOtherPart)
{
    // Sheetfix is a separate program that may not have been built, so its absence skips the test.
    // The run checks the program as users start it, with a source and a target path.
    const fs::path sheetfix = fs::path(SHEETENGINE_PROGRAM_DIR) / "Sheetfix";
    if (!openpyxlAvailable() || !fs::exists(sheetfix))
        GTEST_SKIP() << "python3-openpyxl or Sheetfix not available";
    const fs::path source = richBook();
    const fs::path out = tempDir() / "sheetfixed.xlsx";
    const std::string cmd = "'" + sheetfix.string() + "' '" + source.string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Rows of the active sheet are fitted; nothing else may change.
    expectKept(source, out, {"xl/worksheets/sheet1\\.xml"});
    // Shows that the program changed something; the comparison above would also accept a plain
    // copy.
    EXPECT_NE(readPackage(out).at("xl/worksheets/sheet1.xml"), readPackage(source).at("xl/worksheets/sheet1.xml"));
    BookPtr fitted = loadBook(out);
    // Row index 3 is the row of C4, whose text has two lines.
    EXPECT_DOUBLE_EQ(fitted->getSheet(0)->rowHeight(3), 30) << "the row with a two-line note";
}

TEST(SheetEngineLossless, MovedRenamedAndDeletedSheets)
{
    if (!openpyxlAvailable())
        GTEST_SKIP() << "python3-openpyxl not installed";
    const fs::path source = richBook();
    BookPtr book = loadBook(source);
    ASSERT_TRUE(book->getSheet(1)->setName(L"Renamed"));
    // Only sheets with cells count here, so this puts Renamed before Data. The chart sheet has no
    // engine index and must find its place by itself.
    ASSERT_TRUE(book->moveSheet(1, 0));
    const fs::path moved = tempDir() / "moved.xlsx";
    ASSERT_TRUE(book->save(moved.wstring().c_str())) << narrow(book->errorMessage());
    BookPtr again = loadBook(moved);
    ASSERT_EQ(again->sheetCount(), 2);
    EXPECT_STREQ(again->getSheet(0)->name(), L"Renamed");
    EXPECT_STREQ(again->getSheet(1)->name(), L"Data");
    EXPECT_STREQ(again->getSheet(1)->readStr(0, 0), L"Item");
    // Data was active at index 0 and is now at index 1: the selection follows the sheet, not the
    // position.
    EXPECT_EQ(again->activeSheet(), 1) << "the active sheet stays the same sheet";
    const Entries after = readPackage(moved);
    // The chart sheet stays after the sheet it followed: Renamed, Chart, Data.
    EXPECT_NE(after.at("xl/workbook.xml").find("localSheetId=\"2\""), std::string::npos)
        << "the print area follows its sheet";
    // In the file's order Renamed, Chart, Data, the active sheet Data is tab 2, while the engine
    // calls it index 1.
    EXPECT_NE(after.at("xl/workbook.xml").find("activeTab=\"2\""), std::string::npos);

    ASSERT_TRUE(again->delSheet(0));
    const fs::path deleted = tempDir() / "deleted.xlsx";
    ASSERT_TRUE(again->save(deleted.wstring().c_str())) << narrow(again->errorMessage());
    const Entries left = readPackage(deleted);
    // Parts keep their names when sheets move. The sheet deleted at index 0 is the one stored as
    // sheet2.xml, so that is the part that must go.
    EXPECT_EQ(left.count("xl/worksheets/sheet2.xml"), 0u);
    // The picture must outlive the deletion unchanged. If the part were missing, at() would throw
    // and fail the test.
    EXPECT_EQ(left.at("xl/media/image1.png"), readPackage(source).at("xl/media/image1.png"));
    BookPtr last = loadBook(deleted);
    ASSERT_EQ(last->sheetCount(), 1);
    EXPECT_STREQ(last->getSheet(0)->name(), L"Data");
    std::string seen;
    EXPECT_EQ(runPython("tests/platform/SheetEngine/openpyxl_dump.py", {deleted.string()}, &seen), 0) << seen;
}

TEST(SheetEngineLossless, StrictBooksStayStrict)
{
    // Turns a transitional part into a strict one by swapping two namespace addresses. The second
    // also begins each relationship type, so those change along with it. The search loop ends
    // because neither replacement contains the text searched for. The content types contain
    // neither address and are passed unchanged.
    auto strict = [](std::string xml) {
        for (auto [from, to] : {std::pair<std::string, std::string>{"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                                                                   "http://purl.oclc.org/ooxml/spreadsheetml/main"},
                                {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                                 "http://purl.oclc.org/ooxml/officeDocument/relationships"}}) {
            for (size_t at; (at = xml.find(from)) != std::string::npos;)
                xml.replace(at, from.size(), to);
        }
        return xml;
    };
    const fs::path p = tempDir() / "strict.xlsx";
    writePackage(p, {{"[Content_Types].xml", kContentTypes},
                     {"_rels/.rels", strict(kRootRels)},
                     {"xl/workbook.xml", strict(kWorkbook)},
                     {"xl/_rels/workbook.xml.rels", strict(kWorkbookRels)},
                     {"xl/sharedStrings.xml", strict(kStrings)},
                     {"xl/worksheets/sheet1.xml", strict(sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"))}});
    BookPtr book = loadBook(p);
    ASSERT_EQ(book->sheetCount(), 1);
    EXPECT_STREQ(book->getSheet(0)->readStr(0, 0), L"one");
    ISheetT<wchar_t> *added = book->addSheet(L"New");
    added->writeStr(0, 0, L"two");
    // The source has no styles part, so this format makes the writer create one. That puts a
    // wholly new part, not only edited ones, under the namespace check below.
    IFormatT<wchar_t> *f = book->addFormat();
    f->setWrap(true);
    added->writeNum(1, 0, 3, f);
    const fs::path out = tempDir() / "strict-out.xlsx";
    ASSERT_TRUE(book->save(out.wstring().c_str())) << narrow(book->errorMessage());
    const Entries parts = readPackage(out);
    // One transitional address in any part would leave a mixed file. The search covers just these
    // two families; the package namespaces are the same in both variants and are allowed to stay.
    for (const auto &[name, xml] : parts) {
        EXPECT_EQ(xml.find("schemas.openxmlformats.org/spreadsheetml"), std::string::npos) << name;
        EXPECT_EQ(xml.find("schemas.openxmlformats.org/officeDocument"), std::string::npos) << name;
    }
    EXPECT_EQ(parts.count("xl/worksheets/sheet2.xml"), 1u);
    BookPtr again = loadBook(out);
    ASSERT_EQ(again->sheetCount(), 2);
    EXPECT_STREQ(again->getSheet(1)->readStr(0, 0), L"two");
    EXPECT_TRUE(again->getSheet(1)->cellFormat(1, 0)->wrap());
}

TEST(SheetEngineText, LineEndsAndStoredDates)
{
    const fs::path p = tempDir() / "text.xlsx";
    // Raw and ordinary literals are mixed on purpose: in the ordinary ones \r and \n are real
    // bytes, while &#13; and &#10; stay character references. XML treats the two differently when
    // it reads line ends.
    writePackage(p, {{"[Content_Types].xml", kContentTypes},
                     {"_rels/.rels", kRootRels},
                     {"xl/workbook.xml", kWorkbook},
                     {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                     {"xl/sharedStrings.xml",
                      R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>one&#13;&#10;two)"
                      "\r\nthree\rfour</t></si></sst>"},
                     {"xl/worksheets/sheet1.xml",
                      sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c>)"
                               "<c r=\"B1\" t=\"inlineStr\"><is><t>x\r\ny</t></is></c>"
                               R"(<c r="C1" t="d"><v>2021-03-04</v></c><c r="D1" t="d"><v>2021-03-04T10:30:00</v></c></row>)")}});
    BookPtr book(createXLSBook(false));
    ASSERT_TRUE(book->load(p.wstring().c_str())) << narrow(book->errorMessage());
    ISheetT<wchar_t> *s = book->getSheet(0);
    // A character reference keeps its CR; stored line ends are one LF each.
    EXPECT_STREQ(s->readStr(0, 0), L"one\r\ntwo\nthree\nfour");
    EXPECT_STREQ(s->readStr(0, 1), L"x\ny");
    // These cells hold dates as text and have no style of their own, so the engine has to supply a
    // number format. The stored text decides which: a date with a time gets the date and time
    // format.
    EXPECT_TRUE(s->isDate(0, 2));
    EXPECT_EQ(s->cellFormat(0, 2)->numFormat(), int(NumFormatDate)) << "a date stays a date without a time";
    EXPECT_TRUE(s->isDate(0, 3));
    EXPECT_EQ(s->cellFormat(0, 3)->numFormat(), int(NumFormatDateTime));
    int y, m, d;
    ASSERT_TRUE(book->dateUnpack(s->readNum(0, 2), &y, &m, &d));
    // Packs the three parts into one number for a single comparison: 2021 * 10000 + 3 * 100 + 4 =
    // 20210304.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20210304);

    // The formats made for the dates are not written while nothing refers to them.
    s->setRow(0, 30);
    const fs::path out = tempDir() / "text-out.xlsx";
    ASSERT_TRUE(book->save(out.wstring().c_str())) << narrow(book->errorMessage());
    const Entries parts = readPackage(out);
    EXPECT_EQ(parts.count("xl/styles.xml"), 0u);
    // The new row height causes the sheet to be rewritten, yet the date must keep its stored text
    // and not turn into a serial number.
    EXPECT_NE(parts.at("xl/worksheets/sheet1.xml").find("<v>2021-03-04</v>"), std::string::npos);
}

namespace {

// A compound (OLE) file of 512-byte sectors whose directory holds the given
// (empty) streams.
std::string compoundFile(const std::vector<std::string> &streams)
{
    // Three sectors: the header, the allocation table at 512 and the directory at 1024. Sector
    // numbers start after the header, so sector n begins at 512 * (n + 1).
    std::string f(512 * 3, '\0');
    // Numbers in this format are little-endian, so the bytes are placed one by one, whatever the
    // byte order of the machine.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](size_t at, uint16_t v) {
        f[at] = char(v & 0xFF);
        f[at + 1] = char(v >> 8);
    };
    f.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    put16(0x18, 0x3E);
    put16(0x1A, 3);
    put16(0x1C, 0xFFFE);
    // Sector sizes are stored as powers of two: 2^9 = 512 here and 2^6 = 64 for the small sectors
    // on the next line.
    put16(0x1E, 9);
    put16(0x20, 6);
    put32(0x2C, 1);          // one allocation-table sector
    put32(0x30, 1);          // the directory starts in sector 1
    put32(0x38, 4096);
    put32(0x3C, 0xFFFFFFFE);
    put32(0x44, 0xFFFFFFFE);
    put32(0x4C, 0);          // the table is sector 0
    // The header has room for 109 table sectors, and the unused slots are marked free. They fill
    // it exactly: 0x4C + 4 * 109 = 512.
    for (int i = 1; i < 109; ++i)
        put32(0x4C + 4 * size_t(i), 0xFFFFFFFF);
    const size_t fat = 512, dir = 1024;
    // Entry 0 marks the sector that holds the table itself, and entry 1 ends the one-sector
    // directory chain. The other entries up to 128 are free; 128 * 4 bytes fill the sector.
    put32(fat, 0xFFFFFFFD);
    put32(fat + 4, 0xFFFFFFFE);
    for (int i = 2; i < 128; ++i)
        put32(fat + 4 * size_t(i), 0xFFFFFFFF);
    std::vector<std::string> names = {"Root Entry"};
    names.insert(names.end(), streams.begin(), streams.end());
    // A directory entry takes 128 bytes, so the one sector holds four: the root and at most three
    // streams. Further names are dropped without a message.
    for (size_t e = 0; e < names.size() && e < 4; ++e) {
        const size_t at = dir + 128 * e;
        for (size_t i = 0; i < names[e].size(); ++i)
            put16(at + 2 * i, uint16_t(names[e][i]));
        // The length is in bytes of UTF-16 and includes the terminator: "Workbook" gives 2 * (8 +
        // 1) = 18. The field before it has 64 bytes, so a name may have at most 31 characters.
        put16(at + 0x40, uint16_t(2 * (names[e].size() + 1)));
        f[at + 0x42] = e == 0 ? 5 : 2;
        put32(at + 0x44, 0xFFFFFFFF);
        put32(at + 0x48, 0xFFFFFFFF);
        put32(at + 0x4C, e == 0 && names.size() > 1 ? 1 : 0xFFFFFFFF);
        // An end-of-chain mark as first sector, with the size left at zero, makes the stream
        // empty.
        put32(at + 0x74, 0xFFFFFFFE);
    }
    return f;
}

} // namespace

TEST(SheetEngineHostile, PasswordProtectedAndDamagedLegacyFilesAreRefused)
{
    // An empty text means that any error message will do; otherwise it must match exactly. The
    // last case cuts the 1536-byte file at 700, inside the allocation table, so its directory at
    // 1024 is gone.
    const struct {
        const char *name;
        std::string data;
        const char *said;
    } cases[] = {
        {"encrypted workbook", compoundFile({"EncryptionInfo", "EncryptedPackage"}), "the workbook is protected by a password"},
        {"compound file without a workbook", compoundFile({"Something"}), ""},
        {"truncated compound file", compoundFile({"Workbook"}).substr(0, 700), ""},
    };
    for (const auto &c : cases) {
        const fs::path p = tempDir() / "legacy.xlsx"; // the name does not decide the reader
        {
            // The inner block closes the stream, so the data is on disk before the book is loaded.
            std::ofstream out(p, std::ios::binary);
            out << c.data;
        }
        // Loading from a file and from memory must refuse the same bytes, each with a message.
        for (bool fromMemory : {false, true}) {
            BookPtr book(createXLSBook(false));
            const bool loaded = fromMemory ? book->loadRaw(c.data.data(), unsigned(c.data.size()))
                                           : book->load(p.wstring().c_str());
            EXPECT_FALSE(loaded) << c.name;
            const std::string said = narrow(book->errorMessage());
            EXPECT_FALSE(said.empty()) << c.name;
            if (*c.said) {
                EXPECT_EQ(said, c.said) << c.name;
            }
            EXPECT_FALSE(book->isLosslessEditable());
        }
    }
}

TEST(SheetEngineHostile, LegacyBooksLoadThroughTheHelperAndAreNotSavedPoorer)
{
    const char *env = std::getenv("GRIDLIFT_SHARED_TESTDATA");
    // The sample lies outside the source folder. Without the variable, with an empty one or
    // without the file, the test is skipped.
    const fs::path sample = env && *env ? fs::path(env) / "xlsx/xls/xlrd_profiles.xls" : fs::path();
    if (sample.empty() || !fs::exists(sample))
        GTEST_SKIP() << "GRIDLIFT_SHARED_TESTDATA/xlsx/xls not available";
    BookPtr book(createXLSBook(false));
    ASSERT_TRUE(book->load(sample.wstring().c_str())) << narrow(book->errorMessage());
    EXPECT_GT(book->sheetCount(), 0);
    EXPECT_FALSE(book->isLosslessEditable());
    const fs::path out = tempDir() / "from-legacy.xlsx";
    // Saving is refused altogether, as the result would lack what was not read from the old
    // format. The refusal must name the reason and leave no file at the target.
    EXPECT_FALSE(book->save(out.wstring().c_str()));
    EXPECT_NE(narrow(book->errorMessage()).find("legacy"), std::string::npos) << narrow(book->errorMessage());
    EXPECT_FALSE(fs::exists(out));
}

TEST(SheetEngineHostile, DecompressionBombIsRefusedBeforeInflating)
{
    // 400 MB of blanks in a sheet: a few hundred KB stored.
    const fs::path p = tempDir() / "bomb.xlsx";
    std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    // The cast comes before the shift so that the count is computed as size_t: 400 * 2^20 =
    // 419,430,400 bytes.
    rows.append(size_t(400) << 20, ' ');
    minimalBook("bomb.xlsx", rows);
    // The child inherits the parent's address space, and its limit counts that too. Giving the 400
    // MB back before the fork leaves the room to the load.
    rows.clear();
    rows.shrink_to_fit();
    // Loaded under a 1 GiB address-space limit, in a child process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The limit is set in the child only, as it would otherwise hold for the tests that
        // follow. A reader that unpacked the sheet before checking its size would run into it.
        const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
        ::setrlimit(RLIMIT_AS, &limit);
        BookPtr book(createXLSBook(false));
        const bool loaded = book->load(p.wstring().c_str());
        // The child reports through its exit status, since a failed check in it would not reach
        // the parent. It leaves with _exit so that it does not run the test program's own shutdown
        // a second time.
        const std::string said = narrow(book->errorMessage());
        ::_exit(loaded ? 3 : said.find("unpacks to more data") != std::string::npos ? 0 : 4);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status, so this is checked before the status is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the load crashed (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: loaded, 4: another error";
    fs::remove(p);
}

TEST(SheetEngineSave, NoTemporaryFileStaysAndStaleOnesOfOurOwnGo)
{
    // A folder of its own allows the complete listing to be compared at the end. The source book
    // is kept outside it for the same reason.
    const fs::path dir = tempDir() / "save-folder";
    fs::create_directories(dir);
    const fs::path stale = dir / ".~sheetengine-stale1", young = dir / ".~sheetengine-young1",
                   foreign = dir / ".~other-stale";
    for (const fs::path &p : {stale, young, foreign}) {
        std::ofstream(p) << "partial";
    }
    // Two files are set back by an hour and the third stays new. Cleaning up needs both the
    // engine's name prefix and a certain age: the young file tests the age, the foreign one the
    // prefix.
    const utimbuf old{::time(nullptr) - 3600, ::time(nullptr) - 3600};
    ::utime(stale.c_str(), &old);
    ::utime(foreign.c_str(), &old);
    const fs::path source = minimalBook("temps.xlsx", R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
    BookPtr book(createXLSBook(false));
    ASSERT_TRUE(book->load(source.wstring().c_str()));
    book->getSheet(0)->writeNum(1, 0, 2);
    const fs::path target = dir / "book.xlsx";
    ASSERT_TRUE(book->save(target.wstring().c_str())) << narrow(book->errorMessage());
    // The first save creates the target and the second has to replace it; both must leave no
    // temporary file behind.
    ASSERT_TRUE(book->save(target.wstring().c_str())) << narrow(book->errorMessage()); // replacing it
    EXPECT_FALSE(fs::exists(stale)) << "a stale file of an interrupted save goes";
    EXPECT_TRUE(fs::exists(young)) << "a save in progress elsewhere keeps its file";
    EXPECT_TRUE(fs::exists(foreign));
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".~other-stale", ".~sheetengine-young1", "book.xlsx"}));
    BookPtr again(createXLSBook(false));
    ASSERT_TRUE(again->load(target.wstring().c_str()));
    EXPECT_DOUBLE_EQ(again->getSheet(0)->readNum(1, 0), 2);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask can only be read by setting it, so it is set to 0 for a moment and put back at
    // once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022, for example, the file must have mode 0644. A file renamed from a private
    // temporary one would keep the narrower mode unless the save adjusts it.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a new file gets the usual mode, not the temporary one's";
}
