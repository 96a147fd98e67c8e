/*
 * Saves a book by editing the package it was loaded from, so that what the book did not change is
 * carried over. PackageEditor::write opens the stored bytes as a Package, then handles deleted
 * sheets, new sheets, the sheet list, changed worksheets and styles, and puts the workbook,
 * relationship and content type parts last. SheetPatch compares a sheet with its loaded snapshot
 * and patches the tree; StylesPatch adds or replaces cell formats. The sheets must come before the
 * styles, because writing them raises maxFormat, which tells how many formats are needed.
 */
#include "PackageEditor.h"

#include "BookImpl.h"
#include "FontImpl.h"
#include "FormatImpl.h"
#include "PartNames.h"
#include "SheetImpl.h"
#include "WideText.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <deque>
#include <functional>
#include <set>
#include <unordered_map>

namespace sheetengine {

namespace {

// Packages use one of two namespace sets. write picks a pair by pkg.strict so that the elements
// and relationships it adds agree with the stored ones.
const char *const kTransitionalMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const kTransitionalRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char *const kStrictMain = "http://purl.oclc.org/ooxml/spreadsheetml/main";
const char *const kStrictRel = "http://purl.oclc.org/ooxml/officeDocument/relationships";
const char *const kPackageRel = "http://schemas.openxmlformats.org/package/2006/relationships";
const char *const kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char *const kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

// Comments, instructions and blank-only text are kept in the tree so that they survive being
// written back. A document type is not; Package::parse carries it over as text with the rest of
// the prolog when the part is UTF-8.
constexpr unsigned kParseFlags = (pugi::parse_default | pugi::parse_declaration | pugi::parse_comments
                                  | pugi::parse_pi | pugi::parse_ws_pcdata)
    & ~pugi::parse_doctype;

std::string lower(std::string s)
{
    for (auto &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A package may bind its main namespace to any prefix, so elements are matched by the name after
// the colon: x:row and row are both row. The namespace itself is not compared.
const char *localName(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool named(pugi::xml_node n, const char *local)
{
    return n.type() == pugi::node_element && std::strcmp(localName(n.name()), local) == 0;
}

pugi::xml_node childNamed(pugi::xml_node node, const char *local)
{
    for (pugi::xml_node c : node.children())
        if (named(c, local))
            return c;
    return {};
}

// The colon is included, so the result can go straight before a local name: x:worksheet gives x:
// and worksheet gives an empty text.
std::string prefixOf(pugi::xml_node n)
{
    const char *colon = std::strchr(n.name(), ':');
    return colon ? std::string(n.name(), size_t(colon - n.name() + 1)) : std::string();
}

// Attribute by local name (r:id, x:ref ...).
pugi::xml_attribute attrNamed(pugi::xml_node node, const char *local)
{
    // Namespace declarations are passed over, or xmlns:id would be taken for an attribute called
    // id.
    for (pugi::xml_attribute a : node.attributes())
        if (std::strcmp(localName(a.name()), local) == 0 && std::strncmp(a.name(), "xmlns", 5) != 0)
            return a;
    return {};
}

pugi::xml_attribute setAttr(pugi::xml_node node, const char *name, const std::string &value)
{
    // An attribute that is already there is changed in place and so keeps its position among the
    // others.
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.c_str());
    return a;
}

// The prefix ("r:" or "") the root binds to a namespace; declares one when none does.
std::string bindNamespace(pugi::xml_node root, const char *uri, const char *wanted)
{
    for (pugi::xml_attribute a : root.attributes()) {
        if (std::strcmp(a.value(), uri) != 0)
            continue;
        if (std::strcmp(a.name(), "xmlns") == 0)
            return std::string();
        if (std::strncmp(a.name(), "xmlns:", 6) == 0)
            return std::string(a.name() + 6) + ":";
    }
    // The wanted prefix may already stand for another namespace. With xmlns:r taken, r1 is tried,
    // then r2, until one is free.
    std::string prefix = wanted;
    for (int i = 1; root.attribute(("xmlns:" + prefix).c_str()); ++i)
        prefix = wanted + std::to_string(i);
    root.append_attribute(("xmlns:" + prefix).c_str()).set_value(uri);
    return prefix + ":";
}

std::string number(double v)
{
    char buf[40];
    // Without a precision, to_chars gives the shortest text that reads back as the same value, and
    // it ignores the locale, so the decimal mark is a point. Forty bytes are more than a double
    // needs in this form.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string number(float v)
{
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string colName(int col)
{
    std::string s;
    // There is no letter for zero, hence the c - 1. Column 702 starts with c = 703, then 27, then
    // 1, and each gives A: AAA.
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

std::string cellRef(int row, int col)
{
    return colName(col) + std::to_string(row + 1);
}

// Cell reference "AB12" -> zero-based row and column.
bool parseRef(const char *s, int *row, int *col)
{
    int c = 0, r = 0;
    const char *p = s;
    while (*p == '$')
        ++p;
    const char *letters = p;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        c = c * 26 + (std::toupper(static_cast<unsigned char>(*p)) - 'A' + 1);
        // Testing the limit inside the loop stops a long run of letters before c can overflow; the
        // row number is held the same way below.
        if (c > 16384)
            return false;
        ++p;
    }
    if (p == letters)
        return false;
    while (*p == '$')
        ++p;
    const char *digits = p;
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + (*p - '0');
        if (r > 1048576)
            return false;
        ++p;
    }
    // Text after the digits, as in B3:C4, is refused, and so is row 0. The results are written
    // only on success, so callers set row and col beforehand to the position they want when a
    // reference is missing or bad.
    if (p == digits || *p || r == 0)
        return false;
    *row = r - 1;
    *col = c - 1;
    return true;
}

// Characters XML cannot carry become _xHHHH_; a literal escape-like text keeps
// its meaning by escaping its underscore.
std::string escapeText(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(s[i]);
        // Tab and line feed may stand as they are. A carriage return becomes _x000D_, since an XML
        // reader would turn a raw one into a line feed. The escape is seven characters, which with
        // the closing zero fills buf exactly.
        if ((ch < 0x20 && ch != '\t' && ch != '\n') || ch == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "_x%04X_", ch);
            out += buf;
            continue;
        }
        // Text that already looks like an escape must not be decoded later. _x0041_ is written as
        // _x005F_x0041_: the added part borrows the original underscore as its end, and a reader
        // gets back the underscore followed by x0041_. The size test keeps s[i + 6] inside the
        // string.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_'
            && std::isxdigit(static_cast<unsigned char>(s[i + 2])) && std::isxdigit(static_cast<unsigned char>(s[i + 3]))
            && std::isxdigit(static_cast<unsigned char>(s[i + 4])) && std::isxdigit(static_cast<unsigned char>(s[i + 5])))
            out += "_x005F";
        out += s[i];
    }
    return out;
}

std::string colorHex(libxl::Color c)
{
    char buf[12];
    // The alpha byte is fixed at FF and only the low 24 bits of the colour are used.
    std::snprintf(buf, sizeof buf, "FF%06X", unsigned(uint32_t(c) & 0xFFFFFF));
    return buf;
}

const char *borderName(int style)
{
    // The enum value is the index, here and in the three name tables below, so the order of the
    // names must not change. A value outside a table gets that function's default name.
    static const char *names[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair",
                                  "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot",
                                  "slantDashDot"};
    return style >= 0 && style < 14 ? names[style] : "none";
}

const char *patternName(int pattern)
{
    static const char *names[] = {"none", "solid", "mediumGray", "darkGray", "lightGray", "darkHorizontal",
                                  "darkVertical", "darkDown", "darkUp", "darkGrid", "darkTrellis", "lightHorizontal",
                                  "lightVertical", "lightDown", "lightUp", "lightGrid", "lightTrellis", "gray125",
                                  "gray0625"};
    return pattern >= 0 && pattern < 19 ? names[pattern] : "none";
}

const char *alignHName(int a)
{
    static const char *names[] = {"general", "left", "center", "right", "fill", "justify", "centerContinuous",
                                  "distributed"};
    return a >= 0 && a < 8 ? names[a] : "general";
}

const char *alignVName(int a)
{
    static const char *names[] = {"top", "center", "bottom", "justify", "distributed"};
    return a >= 0 && a < 5 ? names[a] : "bottom";
}

// Child order of a worksheet, so an element the engine adds lands where readers expect it.
const char *const kWorksheetOrder[] = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr", "sheetProtection",
    "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions", "pageMargins",
    "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
    "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
    "webPublishItems", "tableParts", "extLst", nullptr};
const char *const kStylesOrder[] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs",
                                    "cellStyles", "dxfs", "tableStyles", "colors", "extLst", nullptr};
// The list ends at sheets. Elements that follow it in a workbook, such as definedNames, get the
// rank for unknown names, so an added bookViews or workbookPr still lands before them.
const char *const kWorkbookOrder[] = {"fileVersion", "fileSharing", "workbookPr", "workbookProtection",
                                      "bookViews", "sheets", nullptr};

int rankOf(const char *const *order, const char *local)
{
    for (int i = 0; order[i]; ++i)
        if (std::strcmp(order[i], local) == 0)
            return i;
    // Higher than the rank of the listed names, so an element the list does not know counts as
    // standing after them.
    return 1000;
}

// The element of that name, made in its place when missing.
pugi::xml_node ensureChild(pugi::xml_node parent, const char *local, const char *const *order)
{
    if (pugi::xml_node n = childNamed(parent, local))
        return n;
    const std::string name = prefixOf(parent) + local;
    const int rank = rankOf(order, local);
    // The new element goes before the first one that ranks higher. Adding cols to a worksheet that
    // has sheetViews and sheetData puts it before sheetData. With nothing higher it goes to the
    // end. Comments and text are not used as insertion points.
    for (pugi::xml_node c : parent.children()) {
        if (c.type() == pugi::node_element && rankOf(order, localName(c.name())) > rank)
            return parent.insert_child_before(name.c_str(), c);
    }
    return parent.append_child(name.c_str());
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};

std::string serialise(pugi::xml_document &doc)
{
    // The stored declaration stays; the text is UTF-8 whatever it said before.
    for (pugi::xml_node n : doc.children()) {
        if (n.type() == pugi::node_declaration) {
            if (pugi::xml_attribute enc = n.attribute("encoding"))
                enc.set_value("UTF-8");
        }
    }
    StringWriter w;
    // Raw format adds no indentation, which in a part with kept blanks would become new text. The
    // second flag only keeps pugixml from adding a declaration of its own when the tree has none.
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return w.out;
}

bool sameRowLook(const SheetImpl::RowData &a, const SheetImpl::RowData &b)
{
    return a.height == b.height && a.format == b.format && a.hidden == b.hidden && a.level == b.level
        && a.collapsed == b.collapsed && a.customFormat == b.customFormat;
}

// Writes one sheet's cells and rows into worksheet trees.
class SheetPatch
{
public:
    // prefix is the one the worksheet's root uses, with its colon, and goes before the name of
    // each element made here. maxFormat belongs to the caller and is shared by the patches of one
    // save, so it ends up as the highest format that any of them wrote.
    SheetPatch(BookImpl &book, const PackageInfo &pkg, const SheetImpl &sheet, const std::string &prefix,
               uint32_t *maxFormat)
        : m_book(book), m_pkg(pkg), m_sheet(sheet), m_prefix(prefix), m_maxFormat(maxFormat)
    {
    }

    void useFormat(uint32_t format) { *m_maxFormat = std::max(*m_maxFormat, format); }

    bool sameCell(int row, const SheetImpl::Cell &a, const SheetImpl::Cell &b) const
    {
        // Type and flags are equal after this test, so below it is enough to look at those of a.
        if (a.col != b.col || a.type != b.type || a.flags != b.flags || a.format != b.format)
            return false;
        switch (a.type) {
        case libxl::CellNumber:
            // Numbers are compared bit by bit. A NaN thus equals itself, which == would deny and
            // so report a change on each save, while 0 and -0 count as different.
            if (std::memcmp(&a.v.num, &b.v.num, sizeof a.v.num) != 0)
                return false;
            break;
        case libxl::CellText:
            // Equal string numbers mean equal text, which settles most comparisons cheaply.
            // Different numbers may still hold the same text, so the strings decide then.
            if (a.v.str != b.v.str && m_book.string(a.v.str) != m_book.string(b.v.str))
                return false;
            break;
        case libxl::CellBoolean:
        case libxl::CellError:
            if (a.v.ival != b.v.ival)
                return false;
            break;
        default: break;
        }
        if (a.flags & SheetImpl::HasFormula) {
            // Formula text is kept outside the cell, in maps keyed by row and column, one for the
            // model and one for the loaded snapshot. An entry found on one side only is a change,
            // and so is different text; missing on both sides is not.
            const uint64_t key = SheetImpl::keyOf(row, a.col);
            const auto &now = m_sheet.formulas();
            const auto &then = m_sheet.loaded()->formulas;
            auto x = now.find(key), y = then.find(key);
            if ((x == now.end()) != (y == then.end()) || (x != now.end() && x->second != y->second))
                return false;
        }
        return true;
    }

    bool sameCells(int row, const SheetImpl::RowData &a, const SheetImpl::RowData &b) const
    {
        if (a.cells.size() != b.cells.size())
            return false;
        // Cells are paired by position, which the size test above makes possible. An inserted or
        // removed cell shifts the pairs, and the column test in sameCell then reports the
        // difference.
        for (size_t i = 0; i < a.cells.size(); ++i)
            if (!sameCell(row, a.cells[i], b.cells[i]))
                return false;
        return true;
    }

    void fillCell(pugi::xml_node c, int row, const SheetImpl::Cell &cell)
    {
        // The cell is built anew, so stored attributes and children that the model does not hold
        // are dropped as well. This is why fillCell is called only for cells that differ and for
        // cells of new sheets.
        c.remove_children();
        c.remove_attributes();
        c.append_attribute("r").set_value(cellRef(row, cell.col).c_str());
        if (cell.format != 0) {
            c.append_attribute("s").set_value(cell.format);
            useFormat(cell.format);
        }
        // A null formula leaves a plain value. Where there is one, f is added before v in each
        // case below, the order the format asks for.
        const std::string *formula = (cell.flags & SheetImpl::HasFormula) ? m_sheet.formulaText(row, cell.col) : nullptr;
        auto addText = [&](const char *local, const std::string &text) {
            pugi::xml_node n = c.append_child((m_prefix + local).c_str());
            n.append_child(pugi::node_pcdata).set_value(text.c_str());
            return n;
        };
        switch (cell.type) {
        case libxl::CellNumber:
            if (formula)
                addText("f", *formula);
            addText("v", number(cell.v.num));
            break;
        case libxl::CellText: {
            const std::string &text = m_book.string(cell.v.str);
            if (formula) {
                // The text result of a formula is stored in the cell itself, as type str, and does
                // not go through the shared string table.
                c.append_attribute("t").set_value("str");
                addText("f", *formula);
                addText("v", escapeText(text));
            } else if (cell.v.str >= m_pkg.sstFirst && cell.v.str - m_pkg.sstFirst < m_pkg.sstCount) {
                // Strings numbered from sstFirst, sstCount of them, are the package's own shared
                // strings, so the difference is the stored index: with sstFirst 10, string 14 is
                // written as 4. Other strings go inline, which lets the shared string part stay as
                // it is.
                c.append_attribute("t").set_value("s");
                addText("v", std::to_string(cell.v.str - m_pkg.sstFirst));
            } else {
                c.append_attribute("t").set_value("inlineStr");
                pugi::xml_node is = c.append_child((m_prefix + "is").c_str());
                pugi::xml_node t = is.append_child((m_prefix + "t").c_str());
                const std::string escaped = escapeText(text);
                // Without the mark, a reader may drop blanks at either end of the text. The front
                // and back tests need the check for an empty string first.
                if (!escaped.empty() && (std::isspace(static_cast<unsigned char>(escaped.front()))
                                         || std::isspace(static_cast<unsigned char>(escaped.back()))))
                    t.append_attribute("xml:space").set_value("preserve");
                t.append_child(pugi::node_pcdata).set_value(escaped.c_str());
            }
            break;
        }
        case libxl::CellBoolean:
            c.append_attribute("t").set_value("b");
            if (formula)
                addText("f", *formula);
            addText("v", cell.v.ival ? "1" : "0");
            break;
        case libxl::CellError:
            c.append_attribute("t").set_value("e");
            if (formula)
                addText("f", *formula);
            addText("v", errorValueText(cell.v.ival));
            break;
        default:
            if (formula)
                addText("f", *formula);
            break;
        }
    }

    void fillRowLook(pugi::xml_node r, const SheetImpl::RowData &data)
    {
        // The attributes the model controls are removed first, so one that has gone back to its
        // default disappears. Others on the row, such as r, stay.
        for (const char *name : {"ht", "customHeight", "hidden", "s", "customFormat", "outlineLevel", "collapsed"})
            r.remove_attribute(name);
        // A negative height means that the row has no height of its own.
        if (data.height >= 0) {
            setAttr(r, "ht", number(data.height));
            setAttr(r, "customHeight", "1");
        }
        if (data.hidden)
            setAttr(r, "hidden", "1");
        if (data.customFormat) {
            useFormat(data.format);
            setAttr(r, "s", std::to_string(data.format));
            setAttr(r, "customFormat", "1");
        }
        if (data.level)
            setAttr(r, "outlineLevel", std::to_string(data.level));
        if (data.collapsed)
            setAttr(r, "collapsed", "1");
    }

    // Patches sheetData to the model; false when nothing differed.
    bool patchRows(pugi::xml_node sheetData, std::set<int> *touchedShared)
    {
        // The model's rows and the snapshot taken when the sheet was loaded; the stored tree is
        // touched only where these two differ.
        const auto &now = m_sheet.rows();
        const auto &then = m_sheet.loaded()->rows;
        // Stored rows by number (rows without a number follow the one before).
        std::map<int, pugi::xml_node> rowNodes;
        int last = -1;
        for (pugi::xml_node r : sheetData.children()) {
            if (!named(r, "row"))
                continue;
            // The default covers a row without r: last + 2 as a one-based number, less 1, is the
            // row after the last. At the start last is -1, so the first such row is 0.
            const int n = r.attribute("r").as_int(last + 2) - 1;
            last = n;
            rowNodes.emplace(n, r);
        }
        bool changed = false;
        auto nowIt = now.begin();
        auto thenIt = then.begin();
        // Stands in for a row that one side lacks, so that the cells of the other side all show up
        // as added or removed.
        static const SheetImpl::RowData empty;
        // Walks both row maps in step and takes the lower number each time, so both must run in
        // ascending order. With rows 2 and 5 in the model and 2 and 3 in the snapshot it visits 2,
        // 3 and 5, and finds 3 on the snapshot's side only.
        while (nowIt != now.end() || thenIt != then.end()) {
            int row;
            if (thenIt == then.end() || (nowIt != now.end() && nowIt->first < thenIt->first))
                row = nowIt->first;
            else
                row = thenIt->first;
            const bool inNow = nowIt != now.end() && nowIt->first == row;
            const bool inThen = thenIt != then.end() && thenIt->first == row;
            const SheetImpl::RowData &a = inNow ? nowIt->second : empty;
            const SheetImpl::RowData &b = inThen ? thenIt->second : empty;
            if (inNow)
                ++nowIt;
            if (inThen)
                ++thenIt;
            const bool lookSame = sameRowLook(a, b);
            const bool cellsSame = sameCells(row, a, b);
            if (lookSame && cellsSame)
                continue;
            changed = true;
            pugi::xml_node node;
            auto found = rowNodes.find(row);
            if (found != rowNodes.end()) {
                node = found->second;
            } else {
                // upper_bound finds the first stored row with a higher number, and the new row
                // goes before it, which keeps sheetData in ascending order. The node is entered in
                // rowNodes so that later insertions take it into account.
                auto after = rowNodes.upper_bound(row);
                node = after == rowNodes.end() ? sheetData.append_child((m_prefix + "row").c_str())
                                               : sheetData.insert_child_before((m_prefix + "row").c_str(), after->second);
                node.append_attribute("r").set_value(row + 1);
                rowNodes.emplace(row, node);
            }
            if (!lookSame)
                fillRowLook(node, a);
            if (!cellsSame) {
                m_cellsChanged = true;
                // spans records which columns the row's cells cover and may no longer be right. It
                // is an optional hint, so it is dropped instead of being worked out again.
                node.remove_attribute("spans");
                patchCells(node, row, a, b, touchedShared);
            }
            // A row that the model no longer has is removed once no cell is left in it. A stored
            // cell that was not in the snapshot keeps the row in place.
            if (!inNow) {
                bool hasCell = false;
                for (pugi::xml_node c : node.children())
                    hasCell = hasCell || named(c, "c");
                if (!hasCell) {
                    sheetData.remove_child(node);
                    rowNodes.erase(row);
                }
            }
        }
        return changed;
    }

    void patchCells(pugi::xml_node rowNode, int row, const SheetImpl::RowData &a, const SheetImpl::RowData &b,
                    std::set<int> *touchedShared)
    {
        std::map<int, pugi::xml_node> cellNodes;
        int last = -1;
        for (pugi::xml_node c : rowNode.children()) {
            if (!named(c, "c"))
                continue;
            // A cell without r, or with one that does not parse, takes the column after the last
            // cell, because parseRef leaves col alone when it fails.
            int r = row, col = last + 1;
            if (pugi::xml_attribute ref = c.attribute("r"))
                parseRef(ref.value(), &r, &col);
            last = col;
            cellNodes[col] = c; // a later duplicate wins, as when loading
        }
        // Only the first cell of a shared formula carries ref; the cells that follow it hold just
        // the number in si. When that first cell is changed or removed, the others lose their
        // source, so its number is noted for unshare. A changed follower needs no such note.
        auto noteShared = [&](pugi::xml_node c) {
            pugi::xml_node f = childNamed(c, "f");
            if (f && std::strcmp(f.attribute("t").value(), "shared") == 0 && f.attribute("ref"))
                touchedShared->insert(f.attribute("si").as_int(-1));
        };
        size_t i = 0, j = 0;
        // The same stepwise walk as over the rows, now by column, so the cells of both sides must
        // be sorted by column. col is the lower of the two next columns, and an index moves on
        // only when its side has a cell there, so x and y are never both null.
        while (i < a.cells.size() || j < b.cells.size()) {
            int col;
            if (j == b.cells.size() || (i < a.cells.size() && a.cells[i].col < b.cells[j].col))
                col = a.cells[i].col;
            else
                col = b.cells[j].col;
            const SheetImpl::Cell *x = i < a.cells.size() && a.cells[i].col == col ? &a.cells[i++] : nullptr;
            const SheetImpl::Cell *y = j < b.cells.size() && b.cells[j].col == col ? &b.cells[j++] : nullptr;
            if (x && y && sameCell(row, *x, *y))
                continue;
            auto found = cellNodes.find(col);
            if (found != cellNodes.end())
                noteShared(found->second);
            // The cell is gone from the model. Its shared formula has been noted above, which had
            // to happen while the node still had its f element.
            if (!x) {
                if (found != cellNodes.end()) {
                    rowNode.remove_child(found->second);
                    cellNodes.erase(found);
                }
                continue;
            }
            pugi::xml_node node;
            if (found != cellNodes.end()) {
                node = found->second;
            } else {
                // Same rule as for rows: the new cell goes before the first stored cell with a
                // higher column, so the cells of the row stay in column order.
                auto after = cellNodes.upper_bound(col);
                node = after == cellNodes.end() ? rowNode.append_child((m_prefix + "c").c_str())
                                                : rowNode.insert_child_before((m_prefix + "c").c_str(), after->second);
                cellNodes.emplace(col, node);
            }
            fillCell(node, row, *x);
        }
    }

    // Cells that shared a formula whose master changed get their own formula.
    void unshare(pugi::xml_node sheetData, const std::set<int> &masters)
    {
        // Goes through the whole sheet, since cells that shared the formula may be in rows that
        // patchRows had no reason to touch. It has to run after patchRows has gathered the
        // numbers.
        for (pugi::xml_node r : sheetData.children()) {
            if (!named(r, "row"))
                continue;
            int last = -1;
            const int row = r.attribute("r").as_int(0) - 1;
            for (pugi::xml_node c : r.children()) {
                if (!named(c, "c"))
                    continue;
                int rr = row, col = last + 1;
                if (pugi::xml_attribute ref = c.attribute("r"))
                    parseRef(ref.value(), &rr, &col);
                last = col;
                pugi::xml_node f = childNamed(c, "f");
                if (!f || std::strcmp(f.attribute("t").value(), "shared") != 0
                    || !masters.count(f.attribute("si").as_int(-1)))
                    continue;
                // The model supplies the text for this very cell, so each follower receives the
                // formula as it reads there. With t, si and ref removed, f is an ordinary formula;
                // the stored value beside it is not touched.
                const std::string *text = m_sheet.formulaText(rr, col);
                f.remove_attribute("t");
                f.remove_attribute("si");
                f.remove_attribute("ref");
                f.remove_children();
                if (text)
                    f.append_child(pugi::node_pcdata).set_value(text->c_str());
            }
        }
    }

    void writeRowsFresh(pugi::xml_node sheetData)
    {
        for (const auto &[row, data] : m_sheet.rows()) {
            // Rows with no cells and no look of their own are not written. A new sheet has no
            // stored tree, so nothing is compared here and the rows go out in the order of the
            // map.
            if (data.cells.empty() && data.height < 0 && !data.hidden && !data.customFormat && !data.level
                && !data.collapsed)
                continue;
            pugi::xml_node r = sheetData.append_child((m_prefix + "row").c_str());
            r.append_attribute("r").set_value(row + 1);
            fillRowLook(r, data);
            for (const SheetImpl::Cell &cell : data.cells)
                fillCell(r.append_child((m_prefix + "c").c_str()), row, cell);
        }
    }

    void writeCols(pugi::xml_node ws)
    {
        if (pugi::xml_node old = childNamed(ws, "cols"))
            ws.remove_child(old);
        // Leaving before ensureChild matters, because the format does not allow a cols element
        // without a col in it. writeMerges does the same for mergeCells.
        if (m_sheet.cols().empty())
            return;
        pugi::xml_node cols = ensureChild(ws, "cols", kWorksheetOrder);
        for (const auto &[first, span] : m_sheet.cols()) {
            const SheetImpl::ColInfo &info = span.info;
            pugi::xml_node col = cols.append_child((m_prefix + "col").c_str());
            // Columns are zero-based in the model and one-based in the file, and last is
            // inclusive: a span from 0 to 2 is written as min 1 and max 3.
            col.append_attribute("min").set_value(first + 1);
            col.append_attribute("max").set_value(span.last + 1);
            if (info.width >= 0) {
                // The stored width includes the cell padding (7-pixel digits, 5 pixels of padding).
                const double pixels = info.width < 1 ? std::round(info.width * 12) : std::round(info.width * 7 + 5);
                // The result is cut to 256ths. A width of 10 is 75 pixels, 75 / 7 * 256 is
                // 2742.86, and 2742 / 256 gives 10.7109375. Below a width of 1 a unit counts 12
                // pixels, so 0.5 is 6 pixels and gives 0.85546875.
                col.append_attribute("width").set_value(number(std::trunc(pixels / 7 * 256) / 256).c_str());
                col.append_attribute("customWidth").set_value("1");
            } else {
                // The added part is the same padding: 5 / 7 cut to 256ths is 182 / 256, or
                // 0.7109375. customWidth is not set, as the column has no width of its own.
                col.append_attribute("width").set_value(number(m_sheet.defaultColWidth() + 0.7109375).c_str());
            }
            if (info.format) {
                col.append_attribute("style").set_value(info.format);
                useFormat(info.format);
            }
            if (info.hidden)
                col.append_attribute("hidden").set_value("1");
            if (info.level)
                col.append_attribute("outlineLevel").set_value(int(info.level));
            if (info.collapsed)
                col.append_attribute("collapsed").set_value("1");
        }
    }

    void writeMerges(pugi::xml_node ws)
    {
        if (pugi::xml_node old = childNamed(ws, "mergeCells"))
            ws.remove_child(old);
        if (m_sheet.merges().empty())
            return;
        pugi::xml_node merges = ensureChild(ws, "mergeCells", kWorksheetOrder);
        merges.append_attribute("count").set_value(unsigned(m_sheet.merges().size()));
        for (const SheetImpl::Range &m : m_sheet.merges()) {
            pugi::xml_node n = merges.append_child((m_prefix + "mergeCell").c_str());
            n.append_attribute("ref").set_value(
                (cellRef(m.rowFirst, m.colFirst) + ":" + cellRef(m.rowLast, m.colLast)).c_str());
        }
    }

    void writeDimension(pugi::xml_node ws, bool create)
    {
        pugi::xml_node dim = childNamed(ws, "dimension");
        // A stored sheet that has no dimension element does not get one; only a new sheet asks for
        // it with create.
        if (!dim && !create)
            return;
        if (!dim)
            dim = ensureChild(ws, "dimension", kWorksheetOrder);
        const SheetImpl &s = m_sheet;
        std::string ref = "A1";
        // lastRow and lastCol are one past the used area. Rows 0 to 3 and columns 0 to 2 in that
        // sense give A1:B3. An area of one cell is written as that cell alone, and a sheet without
        // any as A1.
        if (s.lastRow() > s.firstRow() && s.lastCol() > s.firstCol()) {
            ref = cellRef(s.firstRow(), s.firstCol());
            if (s.lastRow() - 1 != s.firstRow() || s.lastCol() - 1 != s.firstCol())
                ref += ":" + cellRef(s.lastRow() - 1, s.lastCol() - 1);
        }
        setAttr(dim, "ref", ref);
    }

    pugi::xml_node firstView(pugi::xml_node ws)
    {
        pugi::xml_node views = ensureChild(ws, "sheetViews", kWorksheetOrder);
        pugi::xml_node view = childNamed(views, "sheetView");
        if (!view) {
            view = views.append_child((m_prefix + "sheetView").c_str());
            // workbookViewId is a required attribute; 0 refers to the first workbook view.
            view.append_attribute("workbookViewId").set_value("0");
        }
        return view;
    }

    void writePane(pugi::xml_node view)
    {
        if (pugi::xml_node old = childNamed(view, "pane"))
            view.remove_child(old);
        // Selections tied to a pane make no sense without it and go, while one that names no pane
        // stays. The next sibling is fetched before a removal, because a removed node can no
        // longer be stepped from.
        for (pugi::xml_node sel = childNamed(view, "selection"); sel;) {
            pugi::xml_node next = sel.next_sibling();
            if (named(sel, "selection") && sel.attribute("pane"))
                view.remove_child(sel);
            sel = next;
        }
        const int rows = m_sheet.splitRow(), cols = m_sheet.splitCol();
        if (!rows && !cols)
            return;
        // Put first, since the format wants pane ahead of selection inside a view.
        pugi::xml_node pane = view.prepend_child((m_prefix + "pane").c_str());
        if (cols)
            pane.append_attribute("xSplit").set_value(cols);
        if (rows)
            pane.append_attribute("ySplit").set_value(rows);
        // The first cell that scrolls comes right after the frozen part. One frozen row and two
        // frozen columns give cellRef(1, 2), which is C2, and make bottomRight the active pane.
        pane.append_attribute("topLeftCell").set_value(cellRef(rows, cols).c_str());
        pane.append_attribute("activePane").set_value(rows && cols ? "bottomRight" : rows ? "bottomLeft" : "topRight");
        pane.append_attribute("state").set_value("frozen");
    }

    void writeView(pugi::xml_node view, bool fresh)
    {
        // A new sheet has nothing to compare with, so was is null and each setting is considered.
        // For a stored sheet only settings that differ from the snapshot are written, so a view
        // with other attributes keeps them.
        const SheetImpl::Loaded *was = fresh ? nullptr : m_sheet.loaded();
        if (!was || was->splitRow != m_sheet.splitRow() || was->splitCol != m_sheet.splitCol())
            writePane(view);
        if (!was || was->zoom != m_sheet.zoom()) {
            // 100 is the default and is left out for a new sheet. A stored sheet must have it
            // written, or the old zoom would remain.
            if (m_sheet.zoom() != 100 || was)
                setAttr(view, "zoomScale", std::to_string(m_sheet.zoom()));
        }
        if (!was || was->displayGridlines != m_sheet.displayGridlines()) {
            if (m_sheet.displayGridlines())
                view.remove_attribute("showGridLines");
            else
                setAttr(view, "showGridLines", "0");
        }
    }

    void writeProtection(pugi::xml_node ws)
    {
        if (pugi::xml_node old = childNamed(ws, "sheetProtection"))
            ws.remove_child(old);
        if (!m_sheet.protect())
            return;
        pugi::xml_node p = ensureChild(ws, "sheetProtection", kWorksheetOrder);
        if (!m_sheet.passwordHash().empty())
            p.append_attribute("password").set_value(m_sheet.passwordHash().c_str());
        p.append_attribute("sheet").set_value("1");
        struct Flag {
            const char *attr;
            int bit;
            bool protectedByDefault;
        };
        static const Flag flags[] = {
            {"objects", libxl::AllowObjects, false}, {"scenarios", libxl::AllowScenarios, false},
            {"formatCells", libxl::AllowFormatCells, true}, {"formatColumns", libxl::AllowFormatColumns, true},
            {"formatRows", libxl::AllowFormatRows, true}, {"insertColumns", libxl::AllowInsertColumns, true},
            {"insertRows", libxl::AllowInsertRows, true}, {"insertHyperlinks", libxl::AllowInsertHyperlinks, true},
            {"deleteColumns", libxl::AllowDeleteColumns, true}, {"deleteRows", libxl::AllowDeleteRows, true},
            {"selectLockedCells", libxl::AllowSelectLockedCells, false}, {"sort", libxl::AllowSort, true},
            {"autoFilter", libxl::AllowAutoFilter, true}, {"pivotTables", libxl::AllowPivotTables, true},
            {"selectUnlockedCells", libxl::AllowSelectUnlockedCells, false},
        };
        for (const Flag &f : flags) {
            // The attributes say that an action is locked, the reverse of the Allow bits, and are
            // written only when they differ from the default. Allowing formatCells makes prot
            // false against a default of true and writes 0; not allowing objects makes it true
            // against false and writes 1.
            const bool prot = !(m_sheet.protectAllow() & f.bit);
            if (prot != f.protectedByDefault)
                p.append_attribute(f.attr).set_value(prot ? "1" : "0");
        }
    }

    void writePrintGridlines(pugi::xml_node ws)
    {
        pugi::xml_node p = childNamed(ws, "printOptions");
        // With gridlines off and no printOptions stored there is nothing to say, so no empty
        // element is made. An existing element keeps its other settings.
        if (!p && !m_sheet.printGridlines())
            return;
        p = ensureChild(ws, "printOptions", kWorksheetOrder);
        if (m_sheet.printGridlines())
            setAttr(p, "gridLines", "1");
        else
            p.remove_attribute("gridLines");
    }

    bool cellsChanged() const { return m_cellsChanged; }

private:
    BookImpl &m_book;
    const PackageInfo &m_pkg;
    const SheetImpl &m_sheet;
    std::string m_prefix;
    uint32_t *m_maxFormat;
    // Set by patchRows when a row's cells differ, not when only its height or other look does.
    // write reads it to decide on the dimension and the calculation chain.
    bool m_cellsChanged = false;
};

void setTabSelected(pugi::xml_node root, bool selected)
{
    // childNamed on an empty node gives an empty node, so a part without sheetViews reaches the
    // return below without a test of its own.
    pugi::xml_node views = childNamed(root, "sheetViews");
    pugi::xml_node view = childNamed(views, "sheetView");
    if (!view)
        return;
    if (selected)
        setAttr(view, "tabSelected", "1");
    else
        view.remove_attribute("tabSelected");
}

// Selects or unselects the tab in the text of a sheet part that changes in
// nothing else, so that every other byte stays. False when the text has no
// sheetView start tag to edit.
bool setTabSelectedText(std::string *xml, bool selected)
{
    for (size_t lt = xml->find('<'); lt != std::string::npos; lt = xml->find('<', lt + 1)) {
        // Takes the tag's name up to a blank, > or slash. The whole name is compared, so
        // sheetViews does not pass for sheetView; comments and end tags do not match either.
        size_t nameEnd = lt + 1;
        while (nameEnd < xml->size() && !std::isspace(static_cast<unsigned char>((*xml)[nameEnd]))
               && (*xml)[nameEnd] != '>' && (*xml)[nameEnd] != '/')
            ++nameEnd;
        if (std::strcmp(localName(xml->substr(lt + 1, nameEnd - lt - 1).c_str()), "sheetView") != 0)
            continue;
        const size_t close = xml->find('>', nameEnd);
        if (close == std::string::npos)
            return false;
        const std::string tag = xml->substr(lt, close - lt);
        size_t at = tag.find("tabSelected");
        // The match must follow a blank, so that a longer attribute name ending in tabSelected is
        // not mistaken for it. at is at least 1 here, because tag starts with the opening bracket.
        while (at != std::string::npos && !std::isspace(static_cast<unsigned char>(tag[at - 1])))
            at = tag.find("tabSelected", at + 1);
        if (at != std::string::npos) {
            // The attribute with the blanks before it and its quoted value.
            size_t start = at;
            while (start > 0 && std::isspace(static_cast<unsigned char>(tag[start - 1])))
                --start;
            const size_t eq = tag.find('=', at);
            const size_t q1 = eq == std::string::npos ? eq : tag.find_first_of("\"'", eq);
            const size_t q2 = q1 == std::string::npos ? q1 : tag.find(tag[q1], q1 + 1);
            if (q2 == std::string::npos)
                return false;
            // start counts from the opening bracket, so lt is added. The blanks before the
            // attribute go with it. What is removed lies at or after the end of the tag's name, so
            // nameEnd is still right for the insertion below.
            xml->erase(lt + start, q2 + 1 - start);
        }
        if (selected)
            xml->insert(nameEnd, " tabSelected=\"1\"");
        // Only the first sheetView is edited. The answer is also true when there was nothing to
        // remove.
        return true;
    }
    return false;
}

// The root's first sheetView, made when there is none.
pugi::xml_node firstViewOf(pugi::xml_node root)
{
    pugi::xml_node views = ensureChild(root, "sheetViews", kWorksheetOrder);
    pugi::xml_node view = childNamed(views, "sheetView");
    if (!view) {
        view = views.append_child((prefixOf(root) + "sheetView").c_str());
        // Does what SheetPatch::firstView does, for the caller that has only the root and no
        // SheetPatch.
        view.append_attribute("workbookViewId").set_value("0");
    }
    return view;
}

bool tabSelected(pugi::xml_node root)
{
    // Empty nodes and a missing attribute lead to an empty text, which counts as not selected. The
    // format allows both spellings of true.
    const char *v = childNamed(childNamed(root, "sheetViews"), "sheetView").attribute("tabSelected").value();
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0;
}

std::string folderOf(const std::string &part)
{
    const size_t slash = part.find_last_of('/');
    // The slash stays on the folder, so a file name can be added directly. A part at the top of
    // the package has an empty folder.
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string relsPartOf(const std::string &part)
{
    const size_t slash = part.find_last_of('/');
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    // xl/workbook.xml has its relationships in xl/_rels/workbook.xml.rels.
    return folderOf(part) + "_rels/" + file + ".rels";
}

std::string resolveTarget(const std::string &base, std::string target)
{
    // The result is in lower case, so whatever it is compared with must be lowered too. Package
    // does that itself in has, read, put and remove.
    return lower(resolvePartName(base, std::move(target)));
}

// The package being edited: stored entries and the new content of changed ones.
class Package
{
public:
    ~Package()
    {
        // Reached with m_zip set when finish did not succeed: the archive is dropped without
        // writing. This runs before the members go, so the texts in m_data still exist while
        // libzip may refer to them.
        if (m_zip)
            zip_discard(m_zip);
        if (m_source)
            zip_source_free(m_source);
    }

    bool open(const std::string &bytes, std::string *error)
    {
        zip_error_t zerr;
        zip_error_init(&zerr);
        // libzip may reuse the stored bytes for the unchanged start of the new
        // package and frees them with its own buffers: it gets a copy it owns.
        void *copy = std::malloc(bytes.size() ? bytes.size() : 1);
        // At least one byte is asked for, since malloc(0) may return null and would then look like
        // a lack of memory.
        if (!copy)
            throw std::bad_alloc();
        std::memcpy(copy, bytes.data(), bytes.size());
        // The argument 1 hands the copy over to libzip, which frees it with the source. Only when
        // no source was made is it still this method's to free.
        m_source = zip_source_buffer_create(copy, bytes.size(), 1, &zerr);
        if (!m_source)
            std::free(copy);
        if (m_source) {
            // The opened archive takes over one reference to the source and gives it up when it is
            // closed. This second one keeps the source alive, so that finish can read the new
            // package from it.
            zip_source_keep(m_source);
            m_zip = zip_open_from_source(m_source, 0, &zerr);
        }
        zip_error_fini(&zerr);
        if (!m_zip) {
            *error = "the workbook's package cannot be opened again";
            return false;
        }
        const zip_int64_t n = zip_get_num_entries(m_zip, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
            if (name) {
                std::string key = name;
                // Some packages store names with backslashes or a leading slash. The index holds
                // one form, in lower case, so look-ups find them either way. If two entries end up
                // with the same name, emplace keeps the first.
                std::replace(key.begin(), key.end(), '\\', '/');
                while (!key.empty() && key[0] == '/')
                    key.erase(0, 1);
                m_index.emplace(lower(key), zip_uint64_t(i));
            }
        }
        return true;
    }

    bool has(const std::string &part) const { return m_index.count(lower(part)) > 0; }

    bool read(const std::string &part, std::string *out, std::string *error)
    {
        auto it = m_index.find(lower(part));
        if (it == m_index.end()) {
            *error = "the part " + part + " is missing";
            return false;
        }
        if (!readZipEntry(m_zip, it->second, out)) {
            *error = "the part " + part + " cannot be read (damaged or encrypted)";
            return false;
        }
        return true;
    }

    bool parse(const std::string &part, pugi::xml_document *doc, std::string *error)
    {
        std::string xml;
        if (!read(part, &xml, error))
            return false;
        // load_buffer works on its own copy, so xml stays as stored and can be searched below for
        // the text around the root.
        const pugi::xml_parse_result r = doc->load_buffer(xml.data(), xml.size(), kParseFlags);
        if (!r || !doc->document_element()) {
            *error = "the part " + part + " is not well-formed XML and cannot be edited";
            return false;
        }
        // What surrounds the root element stays byte for byte (the tree does
        // not keep the line break after the declaration).
        const size_t start = rootStart(xml);
        const size_t end = xml.find_last_of('>');
        if (start != std::string::npos && end != std::string::npos && end > start) {
            std::string prolog = xml.substr(0, start);
            const std::string lowered = lower(prolog);
            // The offset 10 skips the nine characters of encoding= and the quote mark. A prolog
            // that names no encoding counts as UTF-8.
            const size_t enc = lowered.find("encoding=");
            const bool utf8 = enc == std::string::npos || lowered.compare(enc + 10, 5, "utf-8") == 0
                || lowered.compare(enc + 10, 4, "utf8") == 0;
            const bool otherBom = xml.size() >= 2
                && ((xml[0] == '\xFF' && xml[1] == '\xFE') || (xml[0] == '\xFE' && xml[1] == '\xFF'));
            // The root is printed as UTF-8, so a prolog stating another encoding must not be put
            // back in front of it. Without an entry in m_frames, text falls back to serialise,
            // which corrects the declaration.
            if (utf8 && !otherBom)
                m_frames[doc] = {std::move(prolog), xml.substr(end + 1)};
        }
        return true;
    }

    // The part's text: the stored prolog and epilog around the edited root.
    std::string text(pugi::xml_document &doc)
    {
        auto it = m_frames.find(&doc);
        if (it == m_frames.end())
            return serialise(doc);
        StringWriter w;
        w.out = it->second.first;
        // Only the root element is printed; the declaration, comments before it and the line
        // breaks around it come from the stored text.
        doc.document_element().print(w, "", pugi::format_raw, pugi::encoding_utf8);
        w.out += it->second.second;
        return w.out;
    }

    // New content for a part (added when missing).
    bool put(const std::string &part, std::string data, std::string *error)
    {
        // libzip is given a pointer, not a copy, and reads the data only when the archive is
        // closed in finish. m_data therefore keeps the text until then, and as a deque it does not
        // move earlier texts when another is added.
        m_data.push_back(std::move(data));
        const std::string &kept = m_data.back();
        zip_source_t *src = zip_source_buffer(m_zip, kept.data(), kept.size(), 0);
        auto it = m_index.find(lower(part));
        bool ok;
        zip_int64_t index = -1;
        if (it != m_index.end()) {
            ok = src && zip_file_replace(m_zip, it->second, src, 0) == 0;
            // A replaced entry keeps its place in the archive. A new one is entered in m_index
            // right away, so has and freeName take it into account from then on.
            index = zip_int64_t(it->second);
        } else {
            index = src ? zip_file_add(m_zip, part.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
            ok = index >= 0;
            if (ok)
                m_index.emplace(lower(part), zip_uint64_t(index));
        }
        // Fast compression, as spreadsheet programs write: the bulk of a save's
        // time is here. (libzip drops the level when the method named equals
        // the entry's stored one, which is "default" for a new entry, so the
        // other name of deflate is used.)
        if (ok)
            zip_set_file_compression(m_zip, zip_uint64_t(index), it != m_index.end() ? ZIP_CM_DEFAULT : ZIP_CM_DEFLATE, 1);
        // libzip takes over a source only when the call succeeds, so after a failure it has to be
        // freed here.
        if (!ok) {
            if (src)
                zip_source_free(src);
            *error = "the part " + part + " cannot be replaced: " + zip_strerror(m_zip);
        }
        return ok;
    }

    void remove(const std::string &part)
    {
        auto it = m_index.find(lower(part));
        if (it != m_index.end()) {
            zip_delete(m_zip, it->second);
            // Taking the name out of the index makes has answer false and lets freeName hand the
            // name out again.
            m_index.erase(it);
        }
    }

    // A part name under folder, "<stem>N.xml", that no entry uses.
    std::string freeName(const std::string &folder, const std::string &stem) const
    {
        // Takes the lowest free number: with sheet1.xml and sheet3.xml present it answers
        // sheet2.xml. The name is not reserved, so a part must be put before the next name is
        // asked for.
        for (int n = 1;; ++n) {
            const std::string name = folder + stem + std::to_string(n) + ".xml";
            if (!has(name))
                return name;
        }
    }

    bool finish(std::string *out, std::string *error)
    {
        // Compression and writing happen in this call, so errors from earlier put calls may first
        // show up here. On failure the archive stays open and the destructor discards it.
        if (zip_close(m_zip) != 0) {
            *error = std::string("the edited package cannot be written: ") + zip_strerror(m_zip);
            return false;
        }
        // A closed archive must not be discarded again by the destructor.
        m_zip = nullptr;
        zip_stat_t st;
        // The source now holds the new package instead of the bytes it was created with, and it
        // has to be opened before it can be read.
        if (zip_source_stat(m_source, &st) != 0 || zip_source_open(m_source) != 0) {
            *error = "the edited package cannot be read back";
            return false;
        }
        out->resize(size_t(st.size));
        const zip_int64_t got = zip_source_read(m_source, out->data(), st.size);
        zip_source_close(m_source);
        if (got != zip_int64_t(st.size)) {
            *error = "the edited package cannot be read back";
            return false;
        }
        return true;
    }

private:
    // Where the root element of an XML text starts, past declarations,
    // processing instructions, comments and a document type.
    static size_t rootStart(const std::string &xml)
    {
        size_t i = 0;
        while (i < xml.size()) {
            const size_t lt = xml.find('<', i);
            if (lt == std::string::npos || lt + 1 >= xml.size())
                return std::string::npos;
            if (xml[lt + 1] == '?') {
                // For an instruction or comment that does not close, i becomes npos; the loop
                // condition then fails and the answer is npos, so parse keeps no frame.
                i = xml.find("?>", lt);
                i = i == std::string::npos ? i : i + 2;
            } else if (xml.compare(lt, 4, "<!--") == 0) {
                i = xml.find("-->", lt);
                i = i == std::string::npos ? i : i + 3;
            } else if (xml[lt + 1] == '!') {
                i = xml.find('>', lt);
                i = i == std::string::npos ? i : i + 1;
            } else {
                return lt;
            }
        }
        return std::string::npos;
    }

    // Prolog and epilog by the address of the document that parse filled, so text must be given
    // that same object and not a copy.
    std::map<const pugi::xml_document *, std::pair<std::string, std::string>> m_frames;
    zip_source_t *m_source = nullptr;
    zip_t *m_zip = nullptr;
    std::map<std::string, zip_uint64_t> m_index;
    std::deque<std::string> m_data;
};

// Appends cell formats (and their fonts, fills, borders and number formats) to a styles tree.
class StylesPatch
{
public:
    explicit StylesPatch(pugi::xml_node root) : m_root(root), m_prefix(prefixOf(root)) {}

    void numFmt(int id, const std::string &code)
    {
        pugi::xml_node list = ensureChild(m_root, "numFmts", kStylesOrder);
        pugi::xml_node n;
        // An id that is already listed gets the new code; otherwise an entry is added. The format
        // code of an id is thus changed for the stored cell formats that use it as well.
        for (pugi::xml_node c : list.children())
            if (named(c, "numFmt") && c.attribute("numFmtId").as_int(-1) == id)
                n = c;
        if (!n) {
            n = list.append_child((m_prefix + "numFmt").c_str());
            n.append_attribute("numFmtId").set_value(id);
        }
        setAttr(n, "formatCode", code);
        recount(list, "numFmt");
    }

    // Writes format f as cell format number index (appended or replaced).
    void xf(const FormatImpl &f, uint32_t index)
    {
        pugi::xml_node list = ensureChild(m_root, "cellXfs", kStylesOrder);
        std::vector<pugi::xml_node> xfs;
        for (pugi::xml_node c : list.children())
            if (named(c, "xf"))
                xfs.push_back(c);
        // A cell refers to its format by position in this list, so the list is filled up until
        // index exists. With three entries and index 4, two are added and the last is written.
        // Callers go through the formats in ascending order, so entries added on the way get their
        // content from their own call.
        while (xfs.size() <= index)
            xfs.push_back(list.append_child((m_prefix + "xf").c_str()));
        pugi::xml_node x = xfs[index];
        // The entry is written from the model alone; stored children and attributes that f does
        // not know are lost. write therefore passes only formats that are new or changed.
        x.remove_children();
        x.remove_attributes();
        x.append_attribute("numFmtId").set_value(f.numFormat());
        // font, fill and border may add entries to their lists while x is held. That is fine with
        // pugixml, where a node handle stays valid when other nodes are inserted.
        x.append_attribute("fontId").set_value(font(*f.fontImpl()));
        x.append_attribute("fillId").set_value(fill(f));
        x.append_attribute("borderId").set_value(border(f));
        // xfId 0 must refer to an existing entry, so it is left out when the styles have no cell
        // style formats.
        if (childNamed(childNamed(m_root, "cellStyleXfs"), "xf"))
            x.append_attribute("xfId").set_value("0");
        for (const char *a : {"applyNumberFormat", "applyFont", "applyFill", "applyBorder", "applyAlignment",
                              "applyProtection"})
            x.append_attribute(a).set_value("1");
        pugi::xml_node al = x.append_child((m_prefix + "alignment").c_str());
        // General and bottom are the defaults of the format and need no attribute, just as zero
        // rotation or indent below.
        if (f.alignH() != libxl::AlignHGeneral)
            al.append_attribute("horizontal").set_value(alignHName(f.alignH()));
        if (f.alignV() != libxl::AlignVBottom)
            al.append_attribute("vertical").set_value(alignVName(f.alignV()));
        if (f.rotation())
            al.append_attribute("textRotation").set_value(f.rotation());
        if (f.wrap())
            al.append_attribute("wrapText").set_value("1");
        if (f.indent())
            al.append_attribute("indent").set_value(f.indent());
        if (f.shrinkToFit())
            al.append_attribute("shrinkToFit").set_value("1");
        pugi::xml_node pr = x.append_child((m_prefix + "protection").c_str());
        pr.append_attribute("locked").set_value(f.locked() ? "1" : "0");
        pr.append_attribute("hidden").set_value(f.hidden() ? "1" : "0");
        recount(list, "xf");
    }

private:
    static void recount(pugi::xml_node list, const char *item)
    {
        // named gives a bool, so the sum counts the matching elements and ignores blank text and
        // comments between them.
        unsigned n = 0;
        for (pugi::xml_node c : list.children())
            n += named(c, item);
        setAttr(list, "count", std::to_string(n));
    }

    void color(pugi::xml_node parent, const char *local, libxl::Color c, bool autoWhenNone)
    {
        // Automatic colour is the absence of the element in a font, but is spelled out with auto
        // for fills and borders.
        if (c == libxl::ColorAuto && !autoWhenNone)
            return;
        pugi::xml_node n = parent.append_child((m_prefix + local).c_str());
        if (c == libxl::ColorAuto)
            n.append_attribute("auto").set_value("1");
        else
            n.append_attribute("rgb").set_value(colorHex(c).c_str());
    }

    unsigned append(const char *listName, const char *item, const std::string &key,
                    std::map<std::string, unsigned> &made, const std::function<void(pugi::xml_node)> &fill)
    {
        // made remembers what this save has added, so formats with the same font, fill or border
        // share one entry. Entries already in the package are not searched, so a look equal to a
        // stored one is still added once.
        auto it = made.find(key);
        if (it != made.end())
            return it->second;
        pugi::xml_node list = ensureChild(m_root, listName, kStylesOrder);
        // The number of entries before the addition is the zero-based index of the new one: with
        // three fonts stored, the next gets 3. It has to be counted before fill is called.
        unsigned index = 0;
        for (pugi::xml_node c : list.children())
            index += named(c, item);
        fill(list.append_child((m_prefix + item).c_str()));
        recount(list, item);
        made[key] = index;
        return index;
    }

    unsigned font(const FontImpl &f)
    {
        return append("fonts", "font", f.key(), m_fonts, [&](pugi::xml_node n) {
            // Adds an empty element, which means true for bold, italic and strike.
            auto flag = [&](const char *local) { n.append_child((m_prefix + local).c_str()); };
            if (f.bold()) flag("b");
            if (f.italic()) flag("i");
            if (f.strikeOut()) flag("strike");
            static const char *underlines[] = {"none", "single", "double", "singleAccounting", "doubleAccounting"};
            // The remainder keeps the index within the five names.
            if (f.underline() != libxl::UnderlineNone)
                n.append_child((m_prefix + "u").c_str()).append_attribute("val").set_value(underlines[f.underline() % 5]);
            if (f.script() != libxl::ScriptNormal)
                n.append_child((m_prefix + "vertAlign").c_str())
                    .append_attribute("val")
                    .set_value(f.script() == libxl::ScriptSuper ? "superscript" : "subscript");
            n.append_child((m_prefix + "sz").c_str()).append_attribute("val").set_value(number(f.size()).c_str());
            color(n, "color", f.color(), false);
            n.append_child((m_prefix + "name").c_str()).append_attribute("val").set_value(toUtf8(f.name()).c_str());
        });
    }

    unsigned fill(const FormatImpl &f)
    {
        // Entry 0 of the fills is by convention the empty one, so no pattern needs no entry of its
        // own.
        if (f.fillPattern() == libxl::FillNone)
            return 0;
        // colorHex keeps 24 bits only, so an automatic colour could give the same text as a plain
        // one. The two flags at the end keep such fills apart.
        const std::string key = std::to_string(f.fillPattern()) + "|" + colorHex(f.patternForegroundColor()) + "|"
            + colorHex(f.patternBackgroundColor()) + std::to_string(f.patternForegroundColor() == libxl::ColorAuto)
            + std::to_string(f.patternBackgroundColor() == libxl::ColorAuto);
        return append("fills", "fill", key, m_fills, [&](pugi::xml_node n) {
            pugi::xml_node p = n.append_child((m_prefix + "patternFill").c_str());
            p.append_attribute("patternType").set_value(patternName(f.fillPattern()));
            color(p, "fgColor", f.patternForegroundColor(), true);
            color(p, "bgColor", f.patternBackgroundColor(), true);
        });
    }

    unsigned border(const FormatImpl &f)
    {
        const int styles[4] = {f.borderLeft(), f.borderRight(), f.borderTop(), f.borderBottom()};
        const libxl::Color colors[4] = {f.borderLeftColor(), f.borderRightColor(), f.borderTopColor(),
                                        f.borderBottomColor()};
        // A colour without a line style has no effect, so the styles alone decide whether the
        // first border entry will do.
        if (!styles[0] && !styles[1] && !styles[2] && !styles[3])
            return 0;
        std::string key;
        for (int i = 0; i < 4; ++i)
            key += std::to_string(styles[i]) + ":" + colorHex(colors[i]) + std::to_string(colors[i] == 0) + ";";
        return append("borders", "border", key, m_borders, [&](pugi::xml_node n) {
            static const char *sides[4] = {"left", "right", "top", "bottom"};
            for (int i = 0; i < 4; ++i) {
                // Sides without a style are written as empty elements. Left, right, top, bottom
                // and then diagonal is the order the format lays down.
                pugi::xml_node side = n.append_child((m_prefix + sides[i]).c_str());
                if (styles[i]) {
                    side.append_attribute("style").set_value(borderName(styles[i]));
                    color(side, "color", colors[i], true);
                }
            }
            n.append_child((m_prefix + "diagonal").c_str());
        });
    }

    pugi::xml_node m_root;
    std::string m_prefix;
    std::map<std::string, unsigned> m_fonts, m_fills, m_borders;
};

// Used when the package has no styles part. The %s takes the main namespace. The first two fills
// are the ones spreadsheet programs reserve, and cellXfs is empty because StylesPatch::xf fills
// it.
const char *const kMinimalStyles =
    R"(<styleSheet xmlns="%s"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="0"/><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";

} // namespace

bool PackageEditor::write(std::string *out, std::string *error)
{
    const PackageInfo *info = m_book.package();
    if (!info) {
        *error = "the workbook was not loaded from a package";
        return false;
    }
    const PackageInfo &pkg = *info;
    // Changes collect in zip and take effect in finish, so an early return leaves the stored
    // package as it was and out unwritten.
    Package zip;
    if (!zip.open(pkg.bytes, error))
        return false;
    const char *mainNs = pkg.strict ? kStrictMain : kTransitionalMain;
    const char *relNs = pkg.strict ? kStrictRel : kTransitionalRel;
    const std::string relType = std::string(relNs) + "/";

    pugi::xml_document workbook, rels, types;
    if (!zip.parse(pkg.workbookPart, &workbook, error))
        return false;
    const std::string relsPart = relsPartOf(pkg.workbookPart);
    bool relsChanged = false, typesChanged = false, workbookChanged = false;
    bool relsLoaded = false, typesLoaded = false;
    // Read on first use, so a save that needs no relationships does not open the part. relsChanged
    // is kept apart: a part that was only read is not written back. The flag is set before
    // parsing, as a failure ends the whole write.
    auto needRels = [&]() {
        if (relsLoaded)
            return true;
        relsLoaded = true;
        if (zip.has(relsPart))
            return zip.parse(relsPart, &rels, error);
        // A workbook without a relationships part gets an empty root, to which the code below can
        // add.
        rels.append_child("Relationships").append_attribute("xmlns").set_value(kPackageRel);
        return true;
    };
    auto needTypes = [&]() {
        if (typesLoaded)
            return true;
        typesLoaded = true;
        return zip.parse("[Content_Types].xml", &types, error);
    };
    auto dropPart = [&](const std::string &part) {
        // Removes a part together with what refers to it: its own relationships, its content type
        // entry and the workbook's relationships to it. A reference left behind would point to a
        // part that no longer exists.
        zip.remove(part);
        zip.remove(relsPartOf(part));
        if (!needTypes() || !needRels())
            return false;
        for (pugi::xml_node o : types.document_element().children()) {
            if (named(o, "Override") && lower(resolveTarget("", o.attribute("PartName").value())) == lower(part)) {
                types.document_element().remove_child(o);
                typesChanged = true;
                break;
            }
        }
        // Several relationships may point to the part, so the loop does not stop at the first.
        // External targets are passed over because they are not part names.
        for (pugi::xml_node r = rels.document_element().first_child(); r;) {
            pugi::xml_node next = r.next_sibling();
            if (named(r, "Relationship") && std::strcmp(r.attribute("TargetMode").value(), "External") != 0
                && resolveTarget(pkg.workbookPart, r.attribute("Target").value()) == lower(part)) {
                rels.document_element().remove_child(r);
                relsChanged = true;
            }
            r = next;
        }
        return true;
    };

    pugi::xml_node wbRoot = workbook.document_element();
    const std::string wbPrefix = prefixOf(wbRoot);
    pugi::xml_node sheetsNode = ensureChild(wbRoot, "sheets", kWorkbookOrder);
    // The stored sheet elements in their first order. An index into this list is the position that
    // pkg.sheets, modelNode, newPosition and localSheetId are matched by, so it must not change
    // while the tree does.
    std::vector<pugi::xml_node> original;
    for (pugi::xml_node s : sheetsNode.children())
        if (named(s, "sheet"))
            original.push_back(s);

    // The new <sheet> list: the book's sheets in order, other sheets (charts)
    // after the sheet they followed.
    const int count = m_book.sheetCount();
    std::vector<pugi::xml_node> order;
    std::vector<bool> kept(original.size(), false);
    std::vector<int> modelOf(original.size(), -1);
    for (int i = 0; i < count; ++i) {
        const SheetImpl::Loaded *was = m_book.sheetImpl(i)->loaded();
        if (was && was->index >= 0 && size_t(was->index) < pkg.sheets.size()) {
            // was->index counts worksheets, while position counts all sheet elements. With Data, a
            // chart and Sum in the list, Sum is worksheet 1 at position 2.
            const int pos = pkg.sheets[size_t(was->index)].position;
            kept[size_t(pos)] = true;
            modelOf[size_t(pos)] = i;
        }
    }
    // A position outside this set belongs to a chart or another sheet that the book does not hold.
    // Such sheets are kept and only moved.
    std::set<int> worksheetPositions;
    for (const auto &s : pkg.sheets)
        worksheetPositions.insert(s.position);

    // Sheets the caller deleted.
    bool sheetDeleted = false;
    for (size_t pos = 0; pos < original.size(); ++pos) {
        if (worksheetPositions.count(int(pos)) && !kept[pos]) {
            // Only the parts go here. The sheet element itself is removed further down, where its
            // position in newPosition is still -1.
            sheetDeleted = true;
            for (const auto &s : pkg.sheets)
                if (s.position == int(pos) && !dropPart(s.part))
                    return false;
        }
    }

    // New sheet parts.
    unsigned maxSheetId = 0;
    for (pugi::xml_node s : original)
        maxSheetId = std::max(maxSheetId, s.attribute("sheetId").as_uint(0));
    // New sheet elements need a prefix for their id attribute, so the binding is made before the
    // first one is added.
    const std::string rPrefix = bindNamespace(wbRoot, relNs, "r");
    uint32_t maxFormat = 0; // the highest cell format the written parts refer to
    std::vector<pugi::xml_node> modelNode(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const SheetImpl *sheet = m_book.sheetImpl(i);
        const SheetImpl::Loaded *was = sheet->loaded();
        if (was && was->index >= 0 && size_t(was->index) < pkg.sheets.size()) {
            // A loaded sheet keeps its stored element, and with it the sheetId, the relationship
            // and unknown attributes.
            modelNode[size_t(i)] = original[size_t(pkg.sheets[size_t(was->index)].position)];
            continue;
        }
        if (!needRels() || !needTypes())
            return false;
        const std::string part = zip.freeName(folderOf(pkg.workbookPart) + "worksheets/", "sheet");
        std::set<std::string> ids;
        for (pugi::xml_node r : rels.document_element().children())
            ids.insert(r.attribute("Id").value());
        std::string id;
        // id is empty at first, so the loop runs at least once. With rId1 and rId2 taken it stops
        // at rId3. The ids are read again for each new sheet and so include those just added.
        for (int n = 1; id.empty() || ids.count(id); ++n)
            id = "rId" + std::to_string(n);
        pugi::xml_node rel = rels.document_element().append_child(
            (prefixOf(rels.document_element()) + "Relationship").c_str());
        rel.append_attribute("Id").set_value(id.c_str());
        rel.append_attribute("Type").set_value((relType + "worksheet").c_str());
        // The target is relative to the workbook's folder: xl/worksheets/sheet4.xml becomes
        // worksheets/sheet4.xml. The content type entry below uses the full name with a leading
        // slash.
        rel.append_attribute("Target").set_value(part.substr(folderOf(pkg.workbookPart).size()).c_str());
        relsChanged = true;
        pugi::xml_node ov = types.document_element().append_child(
            (prefixOf(types.document_element()) + "Override").c_str());
        ov.append_attribute("PartName").set_value(("/" + part).c_str());
        ov.append_attribute("ContentType").set_value(kWorksheetType);
        typesChanged = true;
        // The element is added at the end for now; the ordering step below moves it to its place.
        pugi::xml_node node = sheetsNode.append_child((wbPrefix + "sheet").c_str());
        node.append_attribute("name").set_value(toUtf8(sheet->name()).c_str());
        node.append_attribute("sheetId").set_value(++maxSheetId);
        node.append_attribute((rPrefix + "id").c_str()).set_value(id.c_str());
        modelNode[size_t(i)] = node;
        workbookChanged = true;

        // The sheet's own part, written whole from the model.
        pugi::xml_document ws;
        ws.append_child(pugi::node_declaration).append_attribute("version").set_value("1.0");
        ws.first_child().append_attribute("encoding").set_value("UTF-8");
        ws.first_child().append_attribute("standalone").set_value("yes");
        pugi::xml_node root = ws.append_child("worksheet");
        root.append_attribute("xmlns").set_value(mainNs);
        root.append_attribute("xmlns:r").set_value(relNs);
        // The root made above binds the main namespace as the default, so elements need no prefix.
        // maxFormat is shared with the other sheets.
        SheetPatch patch(m_book, pkg, *sheet, "", &maxFormat);
        // The calls from here on need not follow the order of the format, because ensureChild puts
        // each element in its place.
        patch.writeDimension(root, true);
        pugi::xml_node view = patch.firstView(root);
        patch.writeView(view, true);
        if (i == m_book.activeSheet())
            setAttr(view, "tabSelected", "1");
        pugi::xml_node fmt = ensureChild(root, "sheetFormatPr", kWorksheetOrder);
        fmt.append_attribute("defaultRowHeight").set_value(number(sheet->defaultRowHeight()).c_str());
        patch.writeCols(root);
        patch.writeRowsFresh(ensureChild(root, "sheetData", kWorksheetOrder));
        patch.writeProtection(root);
        patch.writeMerges(root);
        patch.writePrintGridlines(root);
        pugi::xml_node margins = ensureChild(root, "pageMargins", kWorksheetOrder);
        for (auto [name, value] : {std::pair{"left", "0.7"}, {"right", "0.7"}, {"top", "0.75"}, {"bottom", "0.75"},
                                   {"header", "0.3"}, {"footer", "0.3"}})
            margins.append_attribute(name).set_value(value);
        // The part must be put before the next round, where freeName looks for an unused name
        // again.
        if (!zip.put(part, zip.text(ws), error))
            return false;
    }

    // Order, names and visibility of the <sheet> list.
    std::vector<pugi::xml_node> finalOrder;
    // New position by original position; -1 means that the sheet is gone.
    std::vector<int> newPosition(original.size(), -1);
    auto emitOthersAfter = [&](int pos) {
        // Carries along the run of other sheets that directly follows pos, up to the next
        // worksheet. For Data, a chart and Sum reordered to Sum, Data, the result is Sum, Data,
        // chart. The call with -1 takes those that stand before the first worksheet.
        for (size_t p = size_t(pos + 1); p < original.size() && !worksheetPositions.count(int(p)); ++p) {
            newPosition[p] = int(finalOrder.size());
            finalOrder.push_back(original[p]);
        }
    };
    emitOthersAfter(-1);
    for (int i = 0; i < count; ++i) {
        pugi::xml_node node = modelNode[size_t(i)];
        // The element of a new sheet is not among the original ones, which gives -1: it has no old
        // position to record and no sheets that follow it.
        auto at = std::find(original.begin(), original.end(), node);
        const int pos = at == original.end() ? -1 : int(at - original.begin());
        if (pos >= 0)
            newPosition[size_t(pos)] = int(finalOrder.size());
        finalOrder.push_back(node);
        if (pos >= 0)
            emitOthersAfter(pos);
    }
    // Sheets that followed a deleted worksheet have not been taken along yet and go to the end.
    for (size_t p = 0; p < original.size(); ++p)
        if (!worksheetPositions.count(int(p)) && newPosition[p] < 0) {
            newPosition[p] = int(finalOrder.size());
            finalOrder.push_back(original[p]);
        }
    // A changed count settles it; otherwise the lists are compared element by element. Adding or
    // deleting a sheet therefore takes the same path as moving one.
    bool orderChanged = finalOrder.size() != original.size();
    for (size_t k = 0; !orderChanged && k < finalOrder.size(); ++k)
        orderChanged = finalOrder[k] != original[k];
    if (orderChanged) {
        workbookChanged = true;
        for (size_t pos = 0; pos < original.size(); ++pos)
            if (newPosition[pos] < 0)
                sheetsNode.remove_child(original[pos]);
        // Moving each element to the end in turn leaves them in the final order. The nodes are
        // moved, not copied, so the handles in modelNode and original still refer to them.
        for (pugi::xml_node n : finalOrder)
            sheetsNode.append_move(n);
        // Names scoped to a sheet follow it; those of deleted sheets go.
        if (pugi::xml_node names = childNamed(wbRoot, "definedNames")) {
            for (pugi::xml_node n = names.first_child(); n;) {
                pugi::xml_node next = n.next_sibling();
                if (named(n, "definedName") && n.attribute("localSheetId")) {
                    // localSheetId is a position in the sheet list with charts included, so it is
                    // translated through newPosition. When Sum moves from position 2 to 0, a name
                    // with 2 gets 0. Names whose sheet is gone, or whose number was out of range,
                    // are removed.
                    const int old = n.attribute("localSheetId").as_int(-1);
                    if (old < 0 || size_t(old) >= original.size() || newPosition[size_t(old)] < 0)
                        names.remove_child(n);
                    else
                        n.attribute("localSheetId").set_value(newPosition[size_t(old)]);
                }
                n = next;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        const SheetImpl *sheet = m_book.sheetImpl(i);
        const SheetImpl::Loaded *was = sheet->loaded();
        pugi::xml_node node = modelNode[size_t(i)];
        if (!was || was->name != sheet->name()) {
            setAttr(node, "name", toUtf8(sheet->name()));
            workbookChanged = true;
        }
        if (!was || was->state != sheet->hidden()) {
            // Visible is the default, so the attribute is taken away instead of being written.
            if (sheet->hidden() == libxl::SheetVisible)
                node.remove_attribute("state");
            else
                setAttr(node, "state", sheet->hidden() == libxl::SheetHidden ? "hidden" : "veryHidden");
            workbookChanged = was != nullptr || sheet->hidden() != libxl::SheetVisible || workbookChanged;
        }
    }

    // The active sheet.
    const int active = m_book.activeSheet();
    const SheetImpl *activeSheet = active >= 0 && active < count ? m_book.sheetImpl(active) : nullptr;
    // A tab the book did not change keeps the stored active sheet, which may be a chart.
    pugi::xml_node storedView = childNamed(childNamed(wbRoot, "bookViews"), "workbookView");
    const int storedTab = storedView.attribute("activeTab").as_int(0);
    const bool selectionChanged = activeSheet
        && (!activeSheet->loaded() || activeSheet->loaded()->index != pkg.active);
    pugi::xml_node activeNode = activeSheet ? modelNode[size_t(active)] : pugi::xml_node();
    if (!selectionChanged && storedTab >= 0 && size_t(storedTab) < original.size()
        && newPosition[size_t(storedTab)] >= 0)
        activeNode = original[size_t(storedTab)];
    // The position in the final list. It can differ from the stored tab without a new selection,
    // for instance when a sheet was inserted before the active one, and the workbook must be
    // updated then too.
    const int tab = int(std::find(finalOrder.begin(), finalOrder.end(), activeNode) - finalOrder.begin());
    if (activeSheet && (selectionChanged || tab != storedTab)) {
        pugi::xml_node views = ensureChild(wbRoot, "bookViews", kWorkbookOrder);
        pugi::xml_node view = childNamed(views, "workbookView");
        if (!view)
            view = views.append_child((wbPrefix + "workbookView").c_str());
        // A missing activeTab means 0.
        if (tab == 0)
            view.remove_attribute("activeTab");
        else
            setAttr(view, "activeTab", std::to_string(tab));
        // firstSheet is the first tab shown in the tab bar. Left above the active tab, it would
        // keep that tab scrolled out of view.
        if (view.attribute("firstSheet").as_int(0) > tab)
            setAttr(view, "firstSheet", std::to_string(tab));
        workbookChanged = true;
    }
    if (m_book.isDate1904() != pkg.date1904) {
        pugi::xml_node pr = ensureChild(wbRoot, "workbookPr", kWorkbookOrder);
        if (m_book.isDate1904())
            setAttr(pr, "date1904", "1");
        else
            pr.remove_attribute("date1904");
        workbookChanged = true;
    }

    // Stored worksheets the caller changed, and tab selection.
    bool cellsChanged = false;
    for (int i = 0; i < count; ++i) {
        const SheetImpl *sheet = m_book.sheetImpl(i);
        const SheetImpl::Loaded *was = sheet->loaded();
        // New sheets were written whole above; only sheets with a stored part are compared here.
        if (!was || was->index < 0 || size_t(was->index) >= pkg.sheets.size())
            continue;
        // The sizes are compared first because std::equal gets no end for the second range and
        // would run past it if that were shorter. The merges below follow the same pattern.
        const bool colsChanged = was->cols.size() != sheet->cols().size()
            || !std::equal(was->cols.begin(), was->cols.end(), sheet->cols().begin(), [](const auto &x, const auto &y) {
                   return x.first == y.first && x.second.last == y.second.last && x.second.info == y.second.info;
               });
        const bool mergesChanged = was->merges.size() != sheet->merges().size()
            || !std::equal(was->merges.begin(), was->merges.end(), sheet->merges().begin(), [](const auto &x, const auto &y) {
                   return x.rowFirst == y.rowFirst && x.rowLast == y.rowLast && x.colFirst == y.colFirst
                       && x.colLast == y.colLast;
               });
        const bool viewChanged = was->splitRow != sheet->splitRow() || was->splitCol != sheet->splitCol()
            || was->zoom != sheet->zoom() || was->displayGridlines != sheet->displayGridlines();
        const bool protectionChanged = was->protect != sheet->protect() || was->protectAllow != sheet->protectAllow()
            || was->passwordHash != sheet->passwordHash();
        const bool printChanged = was->printGridlines != sheet->printGridlines();
        const std::string &part = pkg.sheets[size_t(was->index)].part;
        pugi::xml_document ws;
        bool parsed = false;
        // The part is parsed at most once and only when something has to be edited. The blocks
        // below share the tree, so their changes reach the part in one put at the end.
        auto parse = [&]() {
            if (!parsed)
                parsed = zip.parse(part, &ws, error);
            return parsed;
        };
        bool changed = false;
        {
            // Rows are compared first; the tree is built only when one differs.
            SheetPatch probe(m_book, pkg, *sheet, "", &maxFormat);
            bool differs = was->rows.size() != sheet->rows().size();
            auto x = was->rows.begin();
            auto y = sheet->rows().begin();
            // Both maps are walked together, which the equal sizes allow. The walk stops at the
            // first difference, as patchRows finds the rest by itself.
            for (; !differs && x != was->rows.end(); ++x, ++y)
                differs = x->first != y->first || !sameRowLook(x->second, y->second)
                    || !probe.sameCells(x->first, y->second, x->second);
            if (differs) {
                if (!parse())
                    return false;
                pugi::xml_node root = ws.document_element();
                // probe had no tree and so no prefix. This patch takes the prefix from the stored
                // root, so that new elements match the ones around them.
                SheetPatch patch(m_book, pkg, *sheet, prefixOf(root), &maxFormat);
                std::set<int> touchedShared;
                pugi::xml_node data = ensureChild(root, "sheetData", kWorksheetOrder);
                patch.patchRows(data, &touchedShared);
                // Must come after all rows are patched. Cells given a formula of their own in
                // patchRows no longer have shared in f, so they are left alone here.
                if (!touchedShared.empty())
                    patch.unshare(data, touchedShared);
                if (patch.cellsChanged()) {
                    cellsChanged = true;
                    patch.writeDimension(root, false);
                }
                changed = true;
            }
        }
        if (colsChanged || mergesChanged || viewChanged || protectionChanged || printChanged) {
            if (!parse())
                return false;
            pugi::xml_node root = ws.document_element();
            SheetPatch patch(m_book, pkg, *sheet, prefixOf(root), &maxFormat);
            if (colsChanged)
                patch.writeCols(root);
            if (mergesChanged)
                patch.writeMerges(root);
            if (viewChanged)
                patch.writeView(patch.firstView(root), false);
            if (protectionChanged)
                patch.writeProtection(root);
            if (printChanged)
                patch.writePrintGridlines(root);
            changed = true;
        }
        if (selectionChanged && parsed) {
            // The tree exists already, so the selection is changed there before the put below.
            // Editing the stored text instead would lose the changes made to the tree.
            if (tabSelected(ws.document_element()) != (i == active)) {
                setTabSelected(ws.document_element(), i == active);
                changed = true;
            }
        } else if (selectionChanged) {
            // Only the tab selection changes: the text is edited, not the tree.
            std::string raw;
            if (!zip.read(part, &raw, error))
                return false;
            // A search for the word spares parsing a sheet that is not selected and is not about
            // to be.
            if (i == active || raw.find("tabSelected") != std::string::npos) {
                pugi::xml_document probe;
                if (!zip.parse(part, &probe, error))
                    return false;
                // The tree tells the true state, since the word may occur elsewhere in the text.
                // It is used for reading only, and the edit is made in raw. changed stays false on
                // that path, so the put at the end does not write an empty tree over it.
                if (tabSelected(probe.document_element()) != (i == active)) {
                    if (!setTabSelectedText(&raw, i == active)) {
                        // No sheetView to edit: the tree gets one.
                        if (!parse())
                            return false;
                        firstViewOf(ws.document_element());
                        setTabSelected(ws.document_element(), true);
                        changed = true;
                    } else if (!zip.put(part, std::move(raw), error)) {
                        return false;
                    }
                }
            }
        }
        if (changed && !zip.put(part, zip.text(ws), error))
            return false;
    }
    // Other sheets (charts) give up the tab selection when a worksheet takes it.
    if (selectionChanged) {
        if (!needRels())
            return false;
        // Sheet elements name their part through a relationship id, so the ids are mapped to part
        // names first. External targets have no part in the package.
        std::map<std::string, std::string> targets;
        for (pugi::xml_node r : rels.document_element().children())
            if (named(r, "Relationship") && std::strcmp(r.attribute("TargetMode").value(), "External") != 0)
                targets[r.attribute("Id").value()] = resolveTarget(pkg.workbookPart, r.attribute("Target").value());
        for (size_t pos = 0; pos < original.size(); ++pos) {
            if (worksheetPositions.count(int(pos)))
                continue;
            // The id attribute is found by its local name, because its prefix depends on the
            // workbook. A sheet without a known target is passed over, as is one whose part does
            // not exist.
            auto it = targets.find(attrNamed(original[pos], "id").value());
            if (it == targets.end() || !zip.has(it->second))
                continue;
            std::string raw;
            if (!zip.read(it->second, &raw, error))
                return false;
            // Parts that do not contain the word cannot be selected and are left unparsed.
            if (raw.find("tabSelected") == std::string::npos)
                continue;
            pugi::xml_document other;
            if (!zip.parse(it->second, &other, error))
                return false;
            if (tabSelected(other.document_element())) {
                if (!setTabSelectedText(&raw, false)) {
                    *error = "the tab selection of " + it->second + " cannot be edited";
                    return false;
                }
                if (!zip.put(it->second, std::move(raw), error))
                    return false;
            }
        }
    }

    // Styles: formats the caller added or changed.
    std::vector<uint32_t> changedFormats;
    const int formats = m_book.formatCount();
    // Formats made while loading are written only when something refers to
    // them; those the caller added always; stored ones when the caller changed them.
    uint32_t lastNeeded = maxFormat;
    // More formats than there were keys after loading means that the caller added some. The last
    // of them then has to be written, and with it those before it, because a format's number is
    // its position in the list.
    if (size_t(formats) > pkg.formatKeys.size())
        lastNeeded = std::max(lastNeeded, uint32_t(formats - 1));
    for (int m = 0; m < formats; ++m) {
        const auto *f = static_cast<FormatImpl *>(m_book.format(m));
        // With 5 stored formats, 7 keys and 8 formats now, lastNeeded is 7, so 5, 6 and 7 are
        // written. Of the first five, those whose key no longer matches are written.
        if (uint32_t(m) >= pkg.xfCount ? uint32_t(m) <= lastNeeded
                                       : size_t(m) >= pkg.formatKeys.size() || pkg.formatKeys[size_t(m)] != f->key())
            changedFormats.push_back(uint32_t(m));
    }
    // A package without cell formats has none for the default format either.
    if (pkg.xfCount == 0 && changedFormats.size() == 1 && changedFormats[0] == 0)
        changedFormats.clear();
    std::vector<std::pair<int, std::string>> changedNumFmts;
    for (const auto &[id, text] : m_book.customFormats()) {
        auto it = pkg.customFormats.find(id);
        // A format code is written when its id is new or its text differs from the loaded one. Ids
        // that the book no longer has are not looked for, so their stored entries stay.
        if (it == pkg.customFormats.end() || it->second != text)
            changedNumFmts.emplace_back(id, text);
    }
    if (!changedFormats.empty() || !changedNumFmts.empty()) {
        std::string stylesPart;
        if (!needRels())
            return false;
        // Compares the end of the type, which is the same in both namespace sets. When rfind finds
        // nothing, npos + 7 wraps around to 6, and the size test before it keeps that from
        // matching.
        for (pugi::xml_node r : rels.document_element().children())
            if (named(r, "Relationship") && std::string(r.attribute("Type").value()).size() > 7
                && std::string(r.attribute("Type").value()).rfind("/styles") + 7 == std::string(r.attribute("Type").value()).size())
                stylesPart = resolveTarget(pkg.workbookPart, r.attribute("Target").value());
        pugi::xml_document styles;
        if (!stylesPart.empty() && zip.has(stylesPart)) {
            if (!zip.parse(stylesPart, &styles, error))
                return false;
        } else {
            char buf[1200];
            std::snprintf(buf, sizeof buf, kMinimalStyles, mainNs);
            styles.load_string(buf);
            // If a relationship exists but its part does not, the name it gives is used and only
            // the part and its content type are added.
            if (stylesPart.empty()) {
                stylesPart = folderOf(pkg.workbookPart) + "styles.xml";
                pugi::xml_node rel = rels.document_element().append_child(
                    (prefixOf(rels.document_element()) + "Relationship").c_str());
                rel.append_attribute("Id").set_value("rIdStyles1");
                rel.append_attribute("Type").set_value((relType + "styles").c_str());
                rel.append_attribute("Target").set_value("styles.xml");
                relsChanged = true;
            }
            if (!needTypes())
                return false;
            pugi::xml_node ov = types.document_element().append_child(
                (prefixOf(types.document_element()) + "Override").c_str());
            ov.append_attribute("PartName").set_value(("/" + stylesPart).c_str());
            ov.append_attribute("ContentType").set_value(kStylesType);
            typesChanged = true;
        }
        StylesPatch patch(styles.document_element());
        for (const auto &[id, text] : changedNumFmts)
            patch.numFmt(id, text);
        // An empty list would otherwise be filled up with a bare entry at 0. The default format is
        // written there, so that cells without a format number get it.
        if (pkg.xfCount == 0 && !changedFormats.empty() && changedFormats[0] != 0)
            changedFormats.insert(changedFormats.begin(), 0);
        // In ascending order, as StylesPatch::xf needs when it extends the list. The number
        // formats above go into their own list and are referred to by id, not by position.
        for (uint32_t m : changedFormats)
            patch.xf(*static_cast<FormatImpl *>(m_book.format(int(m))), m);
        if (!zip.put(stylesPart, zip.text(styles), error))
            return false;
    }

    // The calculation chain lists formula cells; it goes when they may have moved.
    if (cellsChanged || sheetDeleted) {
        if (!needRels())
            return false;
        for (pugi::xml_node r : rels.document_element().children()) {
            const std::string type = r.attribute("Type").value();
            // The ten characters compared are /calcChain, which ends the type in both namespace
            // sets. The chain is optional, and spreadsheet programs build it again.
            if (named(r, "Relationship") && type.size() >= 10 && type.compare(type.size() - 10, 10, "/calcChain") == 0) {
                if (!dropPart(resolveTarget(pkg.workbookPart, r.attribute("Target").value())))
                    return false;
                // dropPart removes the relationship the loop stands on, so the loop must not go on
                // from r.
                break;
            }
        }
    }

    // These three parts come last because the steps above may still change them: styles and the
    // calculation chain touch the relationships and content types. Each is written only when its
    // flag says that the tree changed.
    if (workbookChanged && !zip.put(pkg.workbookPart, zip.text(workbook), error))
        return false;
    if (relsChanged && !zip.put(relsPart, zip.text(rels), error))
        return false;
    if (typesChanged && !zip.put("[Content_Types].xml", zip.text(types), error))
        return false;
    // Everything put so far is only registered; the new package is built here and copied to out.
    return zip.finish(out, error);
}

} // namespace sheetengine
