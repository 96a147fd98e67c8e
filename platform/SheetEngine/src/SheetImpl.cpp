/*
 * Implements a worksheet's contents and layout on ordered rows, each holding its cells sorted by
 * column for binary search. Cell writers resolve the format against the book first, then find or
 * insert the cell and store the value, so a rejected format leaves the sheet as it was. Texts go
 * to the book's string table, formulas to a side map whose entries are set and dropped together
 * with the cell's HasFormula flag. Column settings live in spans that each setter splits and
 * rejoins. Bulk loading appends through placeCell, and rememberLoaded copies the state as a
 * baseline for finding later changes.
 */
#include "SheetImpl.h"

#include "BookImpl.h"
#include "FormatImpl.h"
#include "WideText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sheetengine {

namespace {
// Zero-based index of the last row; the xlsx grid has 1,048,576 rows and 16,384 columns.
constexpr int MaxRow = 1048575;
constexpr int MaxCol = 16383;

// Puts the row above the low 16 bits and the column in them, which is unique because columns stop
// at 16383. Row 2, column 3 gives 2 * 65536 + 3 = 131075. Must match SheetImpl::keyOf, since both
// address the same formula map.
uint64_t cellKey(int row, int col)
{
    return (uint64_t(uint32_t(row)) << 16) | uint32_t(col);
}

// Both ends are inclusive, so rows 0-2 and 2-4 overlap when their columns do too.
bool overlaps(const SheetImpl::Range &a, const SheetImpl::Range &b)
{
    return a.rowFirst <= b.rowLast && b.rowFirst <= a.rowLast && a.colFirst <= b.colLast && b.colFirst <= a.colLast;
}

// The legacy 16-bit sheet password hash stored in workbooks.
std::string legacyPasswordHash(const std::wstring &password)
{
    if (password.empty())
        return {};
    const std::string bytes = toUtf8(password);
    unsigned hash = 0;
    // Bytes are folded in from last to first. Each round first rotates the 15-bit value left by
    // one, so 0x4000 becomes 0x0001, and then mixes in the next byte.
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
        hash = ((hash >> 14) & 0x01) | ((hash << 1) & 0x7FFF);
        hash ^= static_cast<unsigned char>(*it);
    }
    hash = ((hash >> 14) & 0x01) | ((hash << 1) & 0x7FFF);
    hash ^= unsigned(bytes.size());
    hash ^= 0xCE4B;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", hash & 0xFFFF);
    return buf;
}
} // namespace

SheetImpl::SheetImpl(BookImpl *book, std::wstring name) : m_book(book), m_name(std::move(name)) {}

// The length limit counts wchar_t units. An apostrophe is refused only at either end; the
// characters listed below are refused anywhere.
bool SheetImpl::validName(std::wstring_view name)
{
    if (name.empty() || name.size() > 31 || name.front() == L'\'' || name.back() == L'\'')
        return false;
    return name.find_first_of(L":\\/?*[]") == std::wstring_view::npos;
}

bool SheetImpl::setName(const wchar_t *name)
{
    if (!name || !validName(name))
        return false;
    if (m_book->sheetByName(name, this))
        return false;
    m_name = name;
    return true;
}

bool SheetImpl::validCell(int row, int col) const
{
    return row >= 0 && row <= MaxRow && col >= 0 && col <= MaxCol;
}

// Returns null for a missing row or cell and never creates one. The pointer goes stale as soon as
// a cell is inserted into or erased from the same row.
const SheetImpl::Cell *SheetImpl::findCell(int row, int col) const
{
    auto it = m_rows.find(row);
    if (it == m_rows.end())
        return nullptr;
    const auto &cells = it->second.cells;
    auto c = std::lower_bound(cells.begin(), cells.end(), col,
                              [](const Cell &cell, int value) { return cell.col < value; });
    return c != cells.end() && c->col == col ? &*c : nullptr;
}

SheetImpl::Cell *SheetImpl::findCell(int row, int col)
{
    return const_cast<Cell *>(static_cast<const SheetImpl *>(this)->findCell(row, col));
}

// Finds the cell or inserts a blank one with the default format at its sorted place; null when the
// position is outside the grid. The binary searches and computeUsed depend on this column order.
// As with findCell, the pointer lasts only until the row's cells change.
SheetImpl::Cell *SheetImpl::makeCell(int row, int col)
{
    if (!validCell(row, col))
        return nullptr;
    auto &cells = m_rows[row].cells;
    auto c = std::lower_bound(cells.begin(), cells.end(), col,
                              [](const Cell &cell, int value) { return cell.col < value; });
    if (c != cells.end() && c->col == col)
        return &*c;
    Cell cell{};
    cell.col = uint16_t(col);
    cell.type = libxl::CellBlank;
    m_usedDirty = true;
    return &*cells.insert(c, cell);
}

// Fast path for loading cells in order: the last row is cached, and a column beyond the row's end
// is appended without a search. With a row ending at column 5, column 6 is appended, column 5
// returns the existing cell and column 3 is inserted in order by makeCell.
SheetImpl::Cell &SheetImpl::placeCell(int row, int col)
{
    if (row != m_placeRowIndex || !m_placeRow) {
        m_placeRow = &m_rows[row];
        m_placeRowIndex = row;
    }
    auto &cells = m_placeRow->cells;
    if (!cells.empty() && cells.back().col >= col) {
        if (Cell *c = makeCell(row, col))
            return *c;
    }
    Cell cell{};
    cell.col = uint16_t(col);
    cell.type = libxl::CellBlank;
    cells.push_back(cell);
    m_usedDirty = true;
    return cells.back();
}

bool SheetImpl::eraseCell(int row, int col)
{
    auto it = m_rows.find(row);
    if (it == m_rows.end())
        return false;
    auto &cells = it->second.cells;
    auto c = std::lower_bound(cells.begin(), cells.end(), col,
                              [](const Cell &cell, int value) { return cell.col < value; });
    if (c == cells.end() || c->col != col)
        return false;
    if (c->flags & HasFormula)
        m_formulas.erase(cellKey(row, col));
    cells.erase(c);
    m_usedDirty = true;
    return true;
}

// Index 0 stands both for the default format (null pointer) and for a refused one, so callers must
// test ok and not the returned index.
uint32_t SheetImpl::formatIndexOf(libxl::IFormatT<wchar_t> *format, bool *ok) const
{
    *ok = true;
    if (!format)
        return 0;
    FormatImpl *impl = m_book->ownFormat(format);
    if (!impl) {
        *ok = false;
        m_book->setError("the format belongs to another book");
        return 0;
    }
    return impl->index();
}

FormatImpl *SheetImpl::formatAt(uint32_t index) const
{
    return m_book->formatAt(index);
}

libxl::CellType SheetImpl::cellType(int row, int col) const
{
    const Cell *c = findCell(row, col);
    return c ? libxl::CellType(c->type) : libxl::CellEmpty;
}

bool SheetImpl::isFormula(int row, int col) const
{
    const Cell *c = findCell(row, col);
    return c && (c->flags & HasFormula);
}

// Dates are plain numbers told apart only by their number format, so a text or empty cell is never
// a date. A formula counts by its cached value.
bool SheetImpl::isDate(int row, int col) const
{
    const Cell *c = findCell(row, col);
    if (!c || c->type != libxl::CellNumber)
        return false;
    FormatImpl *f = formatAt(c->format);
    return f && m_book->isDateFormat(f->numFormat());
}

libxl::IFormatT<wchar_t> *SheetImpl::cellFormat(int row, int col) const
{
    const Cell *c = findCell(row, col);
    return c ? formatAt(c->format) : nullptr;
}

// A missing cell is created as a blank that carries the format; an existing one keeps its value
// and formula.
bool SheetImpl::setCellFormat(int row, int col, libxl::IFormatT<wchar_t> *format)
{
    bool ok;
    const uint32_t index = formatIndexOf(format, &ok);
    if (!ok)
        return false;
    // Reached only with an accepted format, so a refused one does not leave a stray blank cell
    // behind.
    Cell *c = makeCell(row, col);
    if (!c)
        return false;
    c->format = index;
    return true;
}

// Needs a parameter named format in the calling method. A given output is written even when the
// cell is missing, and is then null. The expansion brings its own semicolon, so uses have none.
#define SHEET_CELL_FORMAT_OUT(c)                                                                                    \
    if (format)                                                                                                     \
        *format = (c) ? formatAt((c)->format) : nullptr;

// The result points into m_textBuf and lasts until the next readStr or readFormula on this sheet.
// Cells that hold no text give an empty string, never null.
const wchar_t *SheetImpl::readStr(int row, int col, libxl::IFormatT<wchar_t> **format)
{
    const Cell *c = findCell(row, col);
    SHEET_CELL_FORMAT_OUT(c)
    if (c && c->type == libxl::CellText)
        m_textBuf = fromUtf8(m_book->string(c->v.str));
    else
        m_textBuf.clear();
    return m_textBuf.c_str();
}

// The cell at (row, col) made ready for a value of the given type: its format
// set, any formula dropped. Null when the format is foreign or the cell is out of range.
SheetImpl::Cell *SheetImpl::valueCell(int row, int col, libxl::IFormatT<wchar_t> *format, libxl::CellType type)
{
    bool ok;
    const uint32_t index = formatIndexOf(format, &ok);
    // makeCell runs only after the format was accepted, because it may insert a cell that a failed
    // write would leave behind.
    Cell *c = ok ? makeCell(row, col) : nullptr;
    if (!c)
        return nullptr;
    // Both the map entry and the flag must go, or the new plain value would still be reported as
    // the result of the old formula.
    if (c->flags & HasFormula) {
        m_formulas.erase(cellKey(row, col));
        c->flags &= ~HasFormula;
    }
    c->type = type;
    c->format = index;
    // The union still holds the previous value here; the caller must store the member that matches
    // the new type before anything reads the cell.
    return c;
}

// The type matters only for an empty string: with CellBlank it becomes a blank cell, otherwise an
// empty text is stored. Anything non-empty is written as text whatever the type.
bool SheetImpl::writeStr(int row, int col, const wchar_t *value, libxl::IFormatT<wchar_t> *format,
                         libxl::CellType type)
{
    if (!value)
        return false;
    if (type == libxl::CellBlank && !*value)
        return writeBlank(row, col, format);
    Cell *c = valueCell(row, col, format, libxl::CellText);
    if (!c)
        return false;
    c->v.str = m_book->addString(toUtf8(value));
    return true;
}

// Booleans read as 1 or 0. Missing cells, texts and errors all give 0, so use cellType to tell
// them from a stored zero.
double SheetImpl::readNum(int row, int col, libxl::IFormatT<wchar_t> **format) const
{
    const Cell *c = findCell(row, col);
    SHEET_CELL_FORMAT_OUT(c)
    if (!c)
        return 0;
    if (c->type == libxl::CellNumber)
        return c->v.num;
    if (c->type == libxl::CellBoolean)
        return c->v.ival ? 1 : 0;
    return 0;
}

bool SheetImpl::writeNum(int row, int col, double value, libxl::IFormatT<wchar_t> *format)
{
    // NaN and infinity are refused before the cell is touched, so the old value, format and
    // formula stay.
    if (!std::isfinite(value)) {
        m_book->setError("a number cell needs a finite value");
        return false;
    }
    Cell *c = valueCell(row, col, format, libxl::CellNumber);
    if (!c)
        return false;
    c->v.num = value;
    return true;
}

bool SheetImpl::readBool(int row, int col, libxl::IFormatT<wchar_t> **format) const
{
    const Cell *c = findCell(row, col);
    SHEET_CELL_FORMAT_OUT(c)
    return c && c->type == libxl::CellBoolean && c->v.ival != 0;
}

bool SheetImpl::writeBool(int row, int col, bool value, libxl::IFormatT<wchar_t> *format)
{
    Cell *c = valueCell(row, col, format, libxl::CellBoolean);
    if (!c)
        return false;
    c->v.ival = value ? 1 : 0;
    return true;
}

// A cell filled by setFormulaText alone still has the type CellBlank; the flag test keeps it from
// being read as blank.
bool SheetImpl::readBlank(int row, int col, libxl::IFormatT<wchar_t> **format) const
{
    const Cell *c = findCell(row, col);
    SHEET_CELL_FORMAT_OUT(c)
    return c && c->type == libxl::CellBlank && !(c->flags & HasFormula);
}

// Keeps the cell in place with its format and only empties it, so it still counts towards the used
// area; clear removes cells altogether.
bool SheetImpl::writeBlank(int row, int col, libxl::IFormatT<wchar_t> *format)
{
    Cell *c = valueCell(row, col, format, libxl::CellBlank);
    if (!c)
        return false;
    c->v.num = 0;
    return true;
}

libxl::ErrorType SheetImpl::readError(int row, int col, libxl::IFormatT<wchar_t> **format) const
{
    const Cell *c = findCell(row, col);
    SHEET_CELL_FORMAT_OUT(c)
    return c && c->type == libxl::CellError ? libxl::ErrorType(c->v.ival) : libxl::ErrorNoError;
}

bool SheetImpl::writeError(int row, int col, libxl::ErrorType error, libxl::IFormatT<wchar_t> *format)
{
    // ErrorNoError is what readError returns for cells without an error, so it cannot be stored as
    // one.
    if (error == libxl::ErrorNoError)
        return false;
    bool ok;
    const uint32_t index = formatIndexOf(format, &ok);
    Cell *c = ok ? makeCell(row, col) : nullptr;
    if (!c)
        return false;
    c->type = libxl::CellError;
    c->v.ival = int32_t(error);
    c->format = index;
    return true;
}

const std::string *SheetImpl::formulaText(int row, int col) const
{
    auto it = m_formulas.find(cellKey(row, col));
    return it == m_formulas.end() ? nullptr : &it->second;
}

// Sets the flag and the text but leaves type and value alone, so a loader can store the cached
// result separately, before or after this call.
void SheetImpl::setFormulaText(int row, int col, std::string utf8)
{
    Cell &c = placeCell(row, col);
    c.flags |= HasFormula;
    m_formulas[cellKey(row, col)] = std::move(utf8);
}

const wchar_t *SheetImpl::readFormula(int row, int col, libxl::IFormatT<wchar_t> **format)
{
    const Cell *c = findCell(row, col);
    SHEET_CELL_FORMAT_OUT(c)
    const std::string *text = c && (c->flags & HasFormula) ? formulaText(row, col) : nullptr;
    m_textBuf = text ? fromUtf8(*text) : std::wstring();
    return m_textBuf.c_str();
}

// Stores the expression without evaluating it. One leading "=" is dropped, so "=A1+1" and "A1+1"
// are both kept as "A1+1", while "=" alone fails as empty.
bool SheetImpl::writeFormula(int row, int col, const wchar_t *expr, libxl::IFormatT<wchar_t> *format)
{
    if (!expr)
        return false;
    if (*expr == L'=')
        ++expr;
    if (!*expr) {
        m_book->setError("empty formula");
        return false;
    }
    bool ok;
    const uint32_t index = formatIndexOf(format, &ok);
    Cell *c = ok ? makeCell(row, col) : nullptr;
    if (!c)
        return false;
    // CellEmpty marks a formula without a cached result: cellType reports an empty cell while
    // isFormula returns true. The variants with a value replace this type afterwards.
    c->type = libxl::CellEmpty;
    c->v.num = 0;
    c->format = index;
    c->flags |= HasFormula;
    m_formulas[cellKey(row, col)] = toUtf8(expr);
    return true;
}

bool SheetImpl::writeFormulaNum(int row, int col, const wchar_t *expr, double value,
                                libxl::IFormatT<wchar_t> *format)
{
    // The value is tested first, so a NaN or infinite result leaves the cell as it was.
    if (!std::isfinite(value) || !writeFormula(row, col, expr, format))
        return false;
    // Cannot be null, because writeFormula has just found or inserted this cell.
    Cell *c = findCell(row, col);
    c->type = libxl::CellNumber;
    c->v.num = value;
    return true;
}

bool SheetImpl::writeFormulaStr(int row, int col, const wchar_t *expr, const wchar_t *value,
                                libxl::IFormatT<wchar_t> *format)
{
    if (!value || !writeFormula(row, col, expr, format))
        return false;
    Cell *c = findCell(row, col);
    c->type = libxl::CellText;
    c->v.str = m_book->addString(toUtf8(value));
    return true;
}

bool SheetImpl::writeFormulaBool(int row, int col, const wchar_t *expr, bool value,
                                 libxl::IFormatT<wchar_t> *format)
{
    if (!writeFormula(row, col, expr, format))
        return false;
    Cell *c = findCell(row, col);
    c->type = libxl::CellBoolean;
    c->v.ival = value ? 1 : 0;
    return true;
}

// Limits are inclusive and clamped to the grid; an area that is empty after clamping changes
// nothing. The row entries themselves stay, which keeps heights, formats and outline levels and
// leaves m_placeRow valid.
void SheetImpl::clear(int rowFirst, int rowLast, int colFirst, int colLast)
{
    rowFirst = std::max(rowFirst, 0);
    colFirst = std::max(colFirst, 0);
    rowLast = std::min(rowLast, MaxRow);
    colLast = std::min(colLast, MaxCol);
    if (rowFirst > rowLast || colFirst > colLast)
        return;
    for (auto it = m_rows.lower_bound(rowFirst); it != m_rows.end() && it->first <= rowLast; ++it) {
        auto &cells = it->second.cells;
        const int row = it->first;
        // The predicate also drops the formula text of each cell it removes; otherwise a later
        // formula lookup by key would still find the old text.
        auto keep = std::remove_if(cells.begin(), cells.end(), [&](const Cell &c) {
            if (c.col < colFirst || c.col > colLast)
                return false;
            if (c.flags & HasFormula)
                m_formulas.erase(cellKey(row, c.col));
            return true;
        });
        cells.erase(keep, cells.end());
    }
    const Range area{rowFirst, rowLast, colFirst, colLast};
    // Only merges lying wholly inside the area go. Clearing rows 0-5 removes a merge over rows 4-5
    // if its columns fit as well, but keeps one over rows 5-6.
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                  [&](const Range &m) {
                                      return m.rowFirst >= area.rowFirst && m.rowLast <= area.rowLast
                                          && m.colFirst >= area.colFirst && m.colLast <= area.colLast;
                                  }),
                   m_merges.end());
    m_usedDirty = true;
}

// Recomputes the used area only after a change marked it dirty. First indices are inclusive and
// last ones exclusive: cells at (2,3) and (5,1) give rows 2 to 6 and columns 1 to 4. A sheet
// without cells gives four zeros.
void SheetImpl::computeUsed() const
{
    if (!m_usedDirty)
        return;
    m_usedDirty = false;
    m_firstRow = m_lastRow = m_firstCol = m_lastCol = 0;
    bool any = false;
    int minCol = MaxCol + 1, maxCol = -1;
    for (const auto &[row, data] : m_rows) {
        // Rows that hold only a height, format or outline level do not extend the used area.
        if (data.cells.empty())
            continue;
        if (!any)
            m_firstRow = row;
        any = true;
        m_lastRow = row + 1;
        // Cells are sorted by column, so the first and last of a row are enough.
        minCol = std::min<int>(minCol, data.cells.front().col);
        maxCol = std::max<int>(maxCol, data.cells.back().col);
    }
    if (any) {
        m_firstCol = minCol;
        m_lastCol = maxCol + 1;
    }
}

int SheetImpl::firstRow() const
{
    computeUsed();
    return m_firstRow;
}

int SheetImpl::lastRow() const
{
    computeUsed();
    return m_lastRow;
}

int SheetImpl::firstCol() const
{
    computeUsed();
    return m_firstCol;
}

int SheetImpl::lastCol() const
{
    computeUsed();
    return m_lastCol;
}

// Sets height, format and hidden state together and leaves the outline level alone. A negative
// height means the default, and a null format also clears the customFormat mark, so rowFormat then
// returns null.
bool SheetImpl::setRow(int row, double height, libxl::IFormatT<wchar_t> *format, bool hidden)
{
    if (row < 0 || row > MaxRow || height > 409.5 || std::isnan(height))
        return false;
    bool ok;
    const uint32_t index = formatIndexOf(format, &ok);
    if (!ok)
        return false;
    RowData &r = m_rows[row];
    r.height = height < 0 ? -1.0f : float(height);
    r.format = index;
    r.customFormat = format != nullptr;
    r.hidden = hidden;
    return true;
}

// Makes a span boundary at col, so that a change can start or stop there. A span over 2-6 split at
// 4 becomes 2-3 and 4-6 with equal settings. Nothing happens in a gap, at an existing boundary or
// outside 1 to MaxCol.
void SheetImpl::splitColsAt(int col)
{
    if (col <= 0 || col > MaxCol)
        return;
    auto it = m_cols.upper_bound(col);
    if (it == m_cols.begin())
        return;
    --it;
    if (it->first < col && it->second.last >= col) {
        // Copied before the shortening below, since the tail has to keep the old last column.
        ColSpan tail = it->second;
        it->second.last = col - 1;
        m_cols.emplace(col, tail);
    }
}

// Applies fn to the settings of every column in the inclusive range. Splitting at both ends first
// keeps the change off columns outside it; gaps become spans with default settings. fn must not
// modify m_cols, as an iterator into it is held during the call.
template <class F> void SheetImpl::forCols(int colFirst, int colLast, F fn)
{
    splitColsAt(colFirst);
    splitColsAt(colLast + 1);
    int c = colFirst;
    while (c <= colLast) {
        auto it = m_cols.find(c);
        if (it == m_cols.end()) {
            auto next = m_cols.upper_bound(c);
            // The filler span stops before the next stored one. For range 2-6 with a stored span
            // 3-4, the loop visits a new 2-2, then 3-4, then a new 5-6; if all three end up equal,
            // they are joined into 2-6.
            const int end = next == m_cols.end() ? colLast : std::min(colLast, next->first - 1);
            it = m_cols.emplace(c, ColSpan{end, ColInfo{}}).first;
        }
        fn(it->second.info);
        c = it->second.last + 1;
    }
    // Join neighbours that ended up equal so spans stay few.
    auto it = m_cols.lower_bound(colFirst);
    // Steps back one span so that the left neighbour can be joined as well.
    if (it != m_cols.begin())
        --it;
    while (it != m_cols.end() && it->first <= colLast + 1) {
        auto next = std::next(it);
        if (next != m_cols.end() && next->first == it->second.last + 1 && next->second.info == it->second.info) {
            // The iterator stays on the widened span, which may be able to absorb the following
            // one too.
            it->second.last = next->second.last;
            m_cols.erase(next);
        } else {
            it = next;
        }
    }
}

// Null means that no span covers the column, so the defaults apply. The last span starting at or
// before col is the only candidate, as spans do not overlap.
const SheetImpl::ColInfo *SheetImpl::colInfo(int col) const
{
    auto it = m_cols.upper_bound(col);
    if (it == m_cols.begin())
        return nullptr;
    --it;
    return it->second.last >= col ? &it->second.info : nullptr;
}

// Clamps the range where setCol refuses it, and replaces all settings, outline level and collapsed
// mark included.
void SheetImpl::setColInfo(int colFirst, int colLast, const ColInfo &info)
{
    colFirst = std::max(colFirst, 0);
    colLast = std::min(colLast, MaxCol);
    if (colFirst > colLast)
        return;
    forCols(colFirst, colLast, [&](ColInfo &c) { c = info; });
}

bool SheetImpl::setCol(int colFirst, int colLast, double width, libxl::IFormatT<wchar_t> *format, bool hidden)
{
    if (colFirst < 0 || colLast > MaxCol || colFirst > colLast || width > 255 || std::isnan(width))
        return false;
    bool ok;
    const uint32_t index = formatIndexOf(format, &ok);
    if (!ok)
        return false;
    // Level and collapsed are left alone, so resizing columns does not undo their grouping.
    forCols(colFirst, colLast, [&](ColInfo &c) {
        c.width = width < 0 ? -1 : width;
        c.format = index;
        c.hidden = hidden;
    });
    return true;
}

double SheetImpl::rowHeight(int row) const
{
    auto it = m_rows.find(row);
    return it != m_rows.end() && it->second.height >= 0 ? it->second.height : m_defaultRowHeight;
}

double SheetImpl::colWidth(int col) const
{
    const ColInfo *c = colInfo(col);
    return c && c->width >= 0 ? c->width : m_defaultColWidth;
}

bool SheetImpl::rowHidden(int row) const
{
    auto it = m_rows.find(row);
    return it != m_rows.end() && it->second.hidden;
}

bool SheetImpl::colHidden(int col) const
{
    const ColInfo *c = colInfo(col);
    return c && c->hidden;
}

bool SheetImpl::setRowHidden(int row, bool hidden)
{
    if (row < 0 || row > MaxRow)
        return false;
    m_rows[row].hidden = hidden;
    return true;
}

bool SheetImpl::setColHidden(int col, bool hidden)
{
    if (col < 0 || col > MaxCol)
        return false;
    forCols(col, col, [&](ColInfo &c) { c.hidden = hidden; });
    return true;
}

libxl::IFormatT<wchar_t> *SheetImpl::rowFormat(int row) const
{
    auto it = m_rows.find(row);
    return it != m_rows.end() && it->second.customFormat ? formatAt(it->second.format) : nullptr;
}

// Column format index 0 reads as no format at all, unlike rows, where customFormat makes that
// distinction.
libxl::IFormatT<wchar_t> *SheetImpl::colFormat(int col) const
{
    const ColInfo *c = colInfo(col);
    return c && c->format ? formatAt(c->format) : nullptr;
}

// Each call nests the rows one level deeper, up to level 7, and creates a row entry for every row
// in the range. Passing false for collapsed does not unhide rows that are already hidden.
bool SheetImpl::groupRows(int rowFirst, int rowLast, bool collapsed)
{
    if (rowFirst < 0 || rowLast > MaxRow || rowFirst > rowLast)
        return false;
    for (int r = rowFirst; r <= rowLast; ++r) {
        RowData &row = m_rows[r];
        if (row.level < 7)
            ++row.level;
        if (collapsed)
            row.hidden = 1;
    }
    // The collapsed mark sits on the row after the group (summary below).
    if (collapsed && rowLast < MaxRow)
        m_rows[rowLast + 1].collapsed = 1;
    return true;
}

bool SheetImpl::groupCols(int colFirst, int colLast, bool collapsed)
{
    if (colFirst < 0 || colLast > MaxCol || colFirst > colLast)
        return false;
    forCols(colFirst, colLast, [&](ColInfo &c) {
        if (c.level < 7)
            ++c.level;
        if (collapsed)
            c.hidden = 1;
    });
    // Grouping columns 2-4 collapsed hides those three and marks column 5. A group that ends at
    // the last column has no place for the mark.
    if (collapsed && colLast < MaxCol)
        forCols(colLast + 1, colLast + 1, [](ColInfo &c) { c.collapsed = 1; });
    return true;
}

int SheetImpl::rowOutlineLevel(int row, bool *collapsed) const
{
    auto it = m_rows.find(row);
    if (collapsed)
        *collapsed = it != m_rows.end() && it->second.collapsed;
    return it != m_rows.end() ? it->second.level : 0;
}

int SheetImpl::colOutlineLevel(int col, bool *collapsed) const
{
    const ColInfo *c = colInfo(col);
    if (collapsed)
        *collapsed = c && c->collapsed;
    return c ? c->level : 0;
}

// Keeps merges disjoint: an exact repeat succeeds without adding a second entry, while any other
// overlap fails. A single cell cannot be merged.
bool SheetImpl::setMerge(int rowFirst, int rowLast, int colFirst, int colLast)
{
    const Range range{rowFirst, rowLast, colFirst, colLast};
    if (!validCell(rowFirst, colFirst) || !validCell(rowLast, colLast) || rowFirst > rowLast || colFirst > colLast
        || (rowFirst == rowLast && colFirst == colLast))
        return false;
    for (const Range &m : m_merges) {
        if (m.rowFirst == rowFirst && m.rowLast == rowLast && m.colFirst == colFirst && m.colLast == colLast)
            return true;
        if (overlaps(m, range))
            return false;
    }
    m_merges.push_back(range);
    return true;
}

// The cell may lie anywhere in the merge, not just at its top left. Null outputs are skipped, and
// all outputs stay untouched when nothing is found.
bool SheetImpl::getMerge(int row, int col, int *rowFirst, int *rowLast, int *colFirst, int *colLast) const
{
    for (const Range &m : m_merges) {
        if (row >= m.rowFirst && row <= m.rowLast && col >= m.colFirst && col <= m.colLast) {
            if (rowFirst) *rowFirst = m.rowFirst;
            if (rowLast) *rowLast = m.rowLast;
            if (colFirst) *colFirst = m.colFirst;
            if (colLast) *colLast = m.colLast;
            return true;
        }
    }
    return false;
}

// Removes the whole merge that covers the cell. Later merges move down by one, which matters to a
// loop that walks them with merge(index).
bool SheetImpl::delMerge(int row, int col)
{
    for (auto it = m_merges.begin(); it != m_merges.end(); ++it) {
        if (row >= it->rowFirst && row <= it->rowLast && col >= it->colFirst && col <= it->colLast) {
            m_merges.erase(it);
            return true;
        }
    }
    return false;
}

bool SheetImpl::merge(int index, int *rowFirst, int *rowLast, int *colFirst, int *colLast) const
{
    if (index < 0 || index >= int(m_merges.size()))
        return false;
    const Range &m = m_merges[size_t(index)];
    if (rowFirst) *rowFirst = m.rowFirst;
    if (rowLast) *rowLast = m.rowLast;
    if (colFirst) *colFirst = m.colFirst;
    if (colLast) *colLast = m.colLast;
    return true;
}

void SheetImpl::setProtect(bool protect, const wchar_t *password, int allow)
{
    m_protect = protect;
    m_protectAllow = allow & 0x7FFF;
    // Switching protection off, or on without a password, drops the stored hash. setProtection
    // instead takes a finished hash and keeps it as given.
    m_passwordHash = protect && password ? legacyPasswordHash(password) : std::string();
}

void SheetImpl::setProtection(bool on, std::string hash, int allow)
{
    m_protect = on;
    m_passwordHash = std::move(hash);
    m_protectAllow = allow & 0x7FFF;
}

// Gives the number of rows above and columns left of the split; split(0, 0) removes it, after
// which splitInfo returns false.
void SheetImpl::split(int row, int col)
{
    m_splitRow = std::clamp(row, 0, MaxRow);
    m_splitCol = std::clamp(col, 0, MaxCol);
}

bool SheetImpl::splitInfo(int *row, int *col) const
{
    if (row)
        *row = m_splitRow;
    if (col)
        *col = m_splitCol;
    return m_splitRow > 0 || m_splitCol > 0;
}

bool SheetImpl::setHidden(libxl::SheetState state)
{
    // The book must keep one visible sheet, so the last one cannot be hidden. Changing between
    // hidden states needs no such test.
    if (state != libxl::SheetVisible && m_state == libxl::SheetVisible && m_book->visibleSheetCount() <= 1)
        return false;
    m_state = state;
    return true;
}

void SheetImpl::compact()
{
    for (auto &[row, data] : m_rows)
        data.cells.shrink_to_fit();
}

} // namespace sheetengine

namespace sheetengine {

// Takes a full copy of rows, formulas, columns and merges, so call it once loading has filled the
// sheet; whatever is set later differs from the copy and counts as a change. Default row height
// and column width are not part of it.
void SheetImpl::rememberLoaded(int index)
{
    auto loaded = std::make_unique<Loaded>();
    loaded->index = index;
    loaded->rows = m_rows;
    loaded->formulas = m_formulas;
    loaded->cols = m_cols;
    loaded->merges = m_merges;
    loaded->name = m_name;
    loaded->state = m_state;
    loaded->passwordHash = m_passwordHash;
    loaded->protectAllow = m_protectAllow;
    loaded->splitRow = m_splitRow;
    loaded->splitCol = m_splitCol;
    loaded->zoom = m_zoom;
    loaded->protect = m_protect;
    loaded->printGridlines = m_printGridlines;
    loaded->displayGridlines = m_displayGridlines;
    m_loaded = std::move(loaded);
}

} // namespace sheetengine

namespace sheetengine {

// Finds the first row entry at or after row, or -1. Rows holding only a height or format count
// too. Continuing with the result plus one visits rows 0 and 1000 in two steps instead of scanning
// the gap.
int SheetImpl::nextStoredRow(int row) const
{
    auto it = m_rows.lower_bound(std::max(row, 0));
    return it == m_rows.end() ? -1 : it->first;
}

// Same stepping within one row: the search includes col itself, treats a negative col as 0, and
// gives -1 for a missing row or when no cell follows.
int SheetImpl::nextStoredCol(int row, int col) const
{
    auto it = m_rows.find(row);
    if (it == m_rows.end())
        return -1;
    const auto &cells = it->second.cells;
    auto c = std::lower_bound(cells.begin(), cells.end(), std::max(col, 0),
                              [](const Cell &cell, int wanted) { return int(cell.col) < wanted; });
    return c == cells.end() ? -1 : int(c->col);
}

} // namespace sheetengine
