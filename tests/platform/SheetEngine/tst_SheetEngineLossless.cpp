// Editing a loaded workbook keeps what the engine does not change; what the
// reader repairs is reported.
#include <SheetEngine.h>
#include <ZebTableView.h>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace libxl;

namespace {

struct BookDeleter {
    void operator()(IBookT<wchar_t> *b) const { b->release(); }
};
using BookPtr = std::unique_ptr<IBookT<wchar_t>, BookDeleter>;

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
    fs::remove(path);
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto &[name, data] : parts) {
        zip_source_t *src = zip_source_buffer(z, data.data(), data.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

[[maybe_unused]] Entries readPackage(const fs::path &path)
{
    Entries out;
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        std::string data(size_t(st.size), '\0');
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (f) {
            zip_fread(f, data.data(), data.size());
            zip_fclose(f);
        }
        out[st.name] = data;
    }
    zip_discard(z);
    return out;
}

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
const char *kStrings =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1"><si><t>one</t></si></sst>)";

std::string sheetXml(const std::string &rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        + rows + "</sheetData></worksheet>";
}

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
    };
    for (const auto &c : cases) {
        const fs::path p = minimalBook("repair.xlsx", c.rows);
        BookPtr book(createXLSBook(false));
        ASSERT_TRUE(book->load(p.wstring().c_str())) << c.name << ": " << narrow(book->errorMessage());
        const std::string said = narrow(book->repairMessage());
        if (*c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
            EXPECT_FALSE(book->isLosslessEditable()) << c.name;
        } else {
            EXPECT_EQ(said, "") << c.name;
        }
    }
    BookPtr fresh(createXLSBook(false));
    EXPECT_STREQ(fresh->repairMessage(), L"");
    EXPECT_FALSE(fresh->isLosslessEditable());
}
