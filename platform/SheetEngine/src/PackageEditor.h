#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sheetengine {

class BookImpl;

// What a save of a loaded book needs to know about the package it came from.
struct PackageInfo {
    std::string bytes;         // the file as stored
    std::string workbookPart;  // normalised part names (lower case, no leading slash)
    bool strict = false;       // Strict Open XML namespaces
    struct Sheet {
        std::string part;
        int position = 0;      // index among the <sheet> elements of the workbook part
    };
    std::vector<Sheet> sheets; // the worksheets, in the order the book loaded them
    uint32_t sstFirst = 0;     // book string index of shared string 0
    uint32_t sstCount = 0;
    uint32_t xfCount = 0;      // cell formats stored in the styles part
    std::vector<std::string> formatKeys; // look of each stored cell format as loaded
    std::map<int, std::string> customFormats;
    int active = 0;            // model index of the active sheet as loaded
    bool date1904 = false;
};

// Saves a loaded book by editing its package: the parts the book owns and the
// caller changed are parsed into document trees, patched and written back;
// every other zip entry is copied as stored, compressed bytes included.
//
// Parts the engine owns (rewritten only when the book changed what they hold):
// - the workbook part: the <sheet> list (names, order, visibility, new and
//   deleted sheets), workbookView activeTab/firstSheet, workbookPr date1904,
//   and the localSheetId of defined names when sheets move;
// - its relationships and [Content_Types].xml: entries of added and deleted
//   sheets (and of the calculation chain, see below);
// - a worksheet the caller changed: the changed <row> and <c> elements,
//   <dimension>, <cols>, <mergeCells>, the pane, zoom and gridlines of the
//   first sheetView, tabSelected, <sheetProtection>, <printOptions> gridLines;
//   every other element and attribute stays as it was;
// - the styles part: fonts, fills, borders, number formats and cell formats
//   are appended (stored indices keep their meaning); a stored cell format
//   the caller changed is pointed at appended fonts/fills/borders;
// - new worksheet parts, which carry their texts as inline strings;
// - the calculation chain, which is dropped when cells of a stored sheet
//   change or a sheet is deleted (spreadsheet programs rebuild it).
// The shared strings are never rewritten: unchanged texts keep their index,
// new ones are written inline.
class PackageEditor
{
public:
    explicit PackageEditor(BookImpl &book) : m_book(book) {}
    // The new package's bytes; false with a reason when the edit cannot keep
    // the package whole (nothing is written then).
    bool write(std::string *out, std::string *error);

private:
    BookImpl &m_book;
};

} // namespace sheetengine
