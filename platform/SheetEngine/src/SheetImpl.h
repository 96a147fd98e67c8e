/*
 * Declares the in-memory worksheet behind the library's sheet interface, together with the plain
 * structures that file readers and writers work on directly. Rows and column spans sit in ordered
 * maps, and each cell is a small record pointing into the book's string and format lists. The
 * interface methods check their arguments, while the direct-access ones mostly leave limits,
 * ordering and cache marking to the caller. An optional snapshot of the loaded state is kept
 * beside the live data, so both can be compared when saving.
 */
#pragma once

#include <SheetEngine.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sheetengine {

class BookImpl;
class FormatImpl;

// One worksheet. Cells are kept per row in column order, 16 bytes each; texts
// live in the book's string table and formulas in a side table, so a number
// cell costs no more than its slot.
class SheetImpl final : public libxl::ISheetT<wchar_t>
{
public:
    enum CellFlag : uint8_t { HasFormula = 1 };

    struct Cell {
        // Sixteen bits are enough for the largest column, 16383, and help to keep the cell at 2 +
        // 1 + 1 + 4 + 8 = 16 bytes.
        uint16_t col;
        uint8_t type;   // libxl::CellType of the value (cached value for formulas)
        uint8_t flags;
        uint32_t format; // index in the book's format list; 0 is the default format
        // The type tells which member is valid: num for numbers, str for text, ival for booleans
        // and errors. Changing the type without storing the matching member leaves a meaningless
        // value.
        union {
            double num;
            uint32_t str;   // index in the book's string table
            int32_t ival;   // boolean or error code
        } v;
    };
    static_assert(sizeof(Cell) == 16, "cells must stay compact");

    // An entry may exist without cells, for instance after setRow or clear, so its presence does
    // not mean that the row has content.
    struct RowData {
        // Sorted by column without duplicates; lookups rely on binary search.
        std::vector<Cell> cells;
        float height = -1; // points; negative = default
        // Counts only while customFormat is set, since index 0 is a real format as well.
        uint32_t format = 0;
        uint8_t hidden = 0;
        // Outline depth; grouping raises it to 7 at most, and 0 means ungrouped.
        uint8_t level = 0;
        // Set on the row after a collapsed group, not on the grouped rows.
        uint8_t collapsed = 0;
        uint8_t customFormat = 0;
    };

    struct ColInfo {
        double width = -1; // characters; negative = default
        uint32_t format = 0;
        uint8_t hidden = 0;
        uint8_t level = 0;
        uint8_t collapsed = 0;
        // Decides whether forCols may join neighbouring spans. A field added to ColInfo must be
        // compared here too, or spans that differ only in that field would be joined and one value
        // lost.
        bool operator==(const ColInfo &o) const
        {
            return width == o.width && format == o.format && hidden == o.hidden && level == o.level
                && collapsed == o.collapsed;
        }
    };

    // A run of columns with equal settings. The first column is the key in the map, and last is
    // inclusive, so key 2 with last 4 covers three columns.
    struct ColSpan {
        int last;
        ColInfo info;
    };

    // Zero-based, with both ends inclusive.
    struct Range {
        int rowFirst, rowLast, colFirst, colLast;
    };

    // Keeps a plain pointer to the book, which must outlive the sheet. The name is taken without
    // the checks setName makes.
    SheetImpl(BookImpl *book, std::wstring name);

    const wchar_t *name() const override { return m_name.c_str(); }
    bool setName(const wchar_t *name) override;

    libxl::CellType cellType(int row, int col) const override;
    bool isFormula(int row, int col) const override;
    bool isDate(int row, int col) const override;
    libxl::IFormatT<wchar_t> *cellFormat(int row, int col) const override;
    bool setCellFormat(int row, int col, libxl::IFormatT<wchar_t> *format) override;

    // Not const, unlike the other value readers, because the converted text is kept in m_textBuf.
    const wchar_t *readStr(int row, int col, libxl::IFormatT<wchar_t> **format) override;
    bool writeStr(int row, int col, const wchar_t *value, libxl::IFormatT<wchar_t> *format,
                  libxl::CellType type) override;
    double readNum(int row, int col, libxl::IFormatT<wchar_t> **format) const override;
    bool writeNum(int row, int col, double value, libxl::IFormatT<wchar_t> *format) override;
    bool readBool(int row, int col, libxl::IFormatT<wchar_t> **format) const override;
    bool writeBool(int row, int col, bool value, libxl::IFormatT<wchar_t> *format) override;
    bool readBlank(int row, int col, libxl::IFormatT<wchar_t> **format) const override;
    bool writeBlank(int row, int col, libxl::IFormatT<wchar_t> *format) override;
    libxl::ErrorType readError(int row, int col, libxl::IFormatT<wchar_t> **format) const override;
    bool writeError(int row, int col, libxl::ErrorType error, libxl::IFormatT<wchar_t> *format) override;

    const wchar_t *readFormula(int row, int col, libxl::IFormatT<wchar_t> **format) override;
    bool writeFormula(int row, int col, const wchar_t *expr, libxl::IFormatT<wchar_t> *format) override;
    bool writeFormulaNum(int row, int col, const wchar_t *expr, double value,
                         libxl::IFormatT<wchar_t> *format) override;
    bool writeFormulaStr(int row, int col, const wchar_t *expr, const wchar_t *value,
                         libxl::IFormatT<wchar_t> *format) override;
    bool writeFormulaBool(int row, int col, const wchar_t *expr, bool value,
                          libxl::IFormatT<wchar_t> *format) override;

    void clear(int rowFirst, int rowLast, int colFirst, int colLast) override;

    int firstRow() const override;
    int lastRow() const override;
    int firstCol() const override;
    int lastCol() const override;

    bool setRow(int row, double height, libxl::IFormatT<wchar_t> *format, bool hidden) override;
    bool setCol(int colFirst, int colLast, double width, libxl::IFormatT<wchar_t> *format, bool hidden) override;
    double rowHeight(int row) const override;
    double colWidth(int col) const override;
    bool rowHidden(int row) const override;
    bool colHidden(int col) const override;
    bool setRowHidden(int row, bool hidden) override;
    bool setColHidden(int col, bool hidden) override;
    libxl::IFormatT<wchar_t> *rowFormat(int row) const override;
    libxl::IFormatT<wchar_t> *colFormat(int col) const override;
    double defaultRowHeight() const override { return m_defaultRowHeight; }
    double defaultColWidth() const override { return m_defaultColWidth; }

    bool groupRows(int rowFirst, int rowLast, bool collapsed) override;
    bool groupCols(int colFirst, int colLast, bool collapsed) override;
    int rowOutlineLevel(int row, bool *collapsed) const override;
    int colOutlineLevel(int col, bool *collapsed) const override;

    bool setMerge(int rowFirst, int rowLast, int colFirst, int colLast) override;
    bool getMerge(int row, int col, int *rowFirst, int *rowLast, int *colFirst, int *colLast) const override;
    bool delMerge(int row, int col) override;
    int mergeSize() const override { return int(m_merges.size()); }
    bool merge(int index, int *rowFirst, int *rowLast, int *colFirst, int *colLast) const override;

    bool printGridlines() const override { return m_printGridlines; }
    void setPrintGridlines(bool print) override { m_printGridlines = print; }
    bool displayGridlines() const override { return m_displayGridlines; }
    void setDisplayGridlines(bool show) override { m_displayGridlines = show; }

    bool protect() const override { return m_protect; }
    void setProtect(bool protect, const wchar_t *password, int allow) override;
    int protectAllow() const override { return m_protectAllow; }

    void split(int row, int col) override;
    bool splitInfo(int *row, int *col) const override;

    libxl::SheetState hidden() const override { return m_state; }
    bool setHidden(libxl::SheetState state) override;

    int zoom() const override { return m_zoom; }
    // Values outside 10 to 400 percent are ignored and the old zoom stays.
    void setZoom(int percent) override { if (percent >= 10 && percent <= 400) m_zoom = percent; }

    int nextStoredRow(int row) const override;
    int nextStoredCol(int row, int col) const override;

    // Direct access for the file readers and writers.
    BookImpl *book() const { return m_book; }
    const std::map<int, RowData> &rows() const { return m_rows; }
    // Whoever edits cells through this must keep them sorted by column, call setUsedDirty when
    // cells are added or removed, and never erase a row entry, since placeCell keeps a pointer to
    // one.
    std::map<int, RowData> &rows() { return m_rows; }
    const std::map<int, ColSpan> &cols() const { return m_cols; }
    const std::vector<Range> &merges() const { return m_merges; }
    const std::string *formulaText(int row, int col) const;
    // Appends a cell at the end of its row (caller keeps columns increasing) or overwrites it.
    Cell &placeCell(int row, int col);
    void setFormulaText(int row, int col, std::string utf8);
    // Skips the range, overlap and duplicate tests of setMerge, so the caller has to supply valid,
    // disjoint ranges.
    void addMergeUnchecked(const Range &range) { m_merges.push_back(range); }
    void setColInfo(int colFirst, int colLast, const ColInfo &info);
    void setState(libxl::SheetState state) { m_state = state; }
    void setDefaultRowHeight(double height) { m_defaultRowHeight = height; }
    void setDefaultColWidth(double width) { m_defaultColWidth = width; }
    const std::string &passwordHash() const { return m_passwordHash; }
    void setProtection(bool on, std::string hash, int allow);
    // Releases spare capacity after a bulk load.
    void compact();
    // Needed after cells were added or removed through rows(); otherwise firstRow and its siblings
    // keep returning the old area.
    void setUsedDirty() { m_usedDirty = true; }

    static bool validName(std::wstring_view name);

    // The sheet as it was read from a package, so a save can tell what the
    // caller changed and rewrite only that.
    struct Loaded {
        int index = -1; // position among the package's worksheets
        std::map<int, RowData> rows;
        // Uses the same keys as the live formula map, so the two can be compared entry by entry
        // with keyOf.
        std::unordered_map<uint64_t, std::string> formulas;
        std::map<int, ColSpan> cols;
        std::vector<Range> merges;
        std::wstring name;
        libxl::SheetState state = libxl::SheetVisible;
        std::string passwordHash;
        int protectAllow = 0, splitRow = 0, splitCol = 0, zoom = 100;
        bool protect = false, printGridlines = false, displayGridlines = true;
    };
    void rememberLoaded(int index);
    // Null until rememberLoaded has run, which tells a new sheet from one read from a package.
    const Loaded *loaded() const { return m_loaded.get(); }
    const std::unordered_map<uint64_t, std::string> &formulas() const { return m_formulas; }
    // Has to give the same value as cellKey in the source file, which builds the keys of the
    // formula map.
    static uint64_t keyOf(int row, int col) { return (uint64_t(uint32_t(row)) << 16) | uint32_t(col); }
    int splitRow() const { return m_splitRow; }
    int splitCol() const { return m_splitCol; }

private:
    const Cell *findCell(int row, int col) const;
    Cell *findCell(int row, int col);
    Cell *makeCell(int row, int col);
    Cell *valueCell(int row, int col, libxl::IFormatT<wchar_t> *format, libxl::CellType type);
    bool eraseCell(int row, int col);
    uint32_t formatIndexOf(libxl::IFormatT<wchar_t> *format, bool *ok) const;
    FormatImpl *formatAt(uint32_t index) const;
    bool validCell(int row, int col) const;
    void computeUsed() const;
    // Defined in the source file, so it can be instantiated only there.
    template <class F> void forCols(int colFirst, int colLast, F fn);
    const ColInfo *colInfo(int col) const;
    void splitColsAt(int col);

    BookImpl *m_book;
    std::unique_ptr<Loaded> m_loaded;
    std::wstring m_name;
    std::map<int, RowData> m_rows;
    // Spans never overlap, and a column that none of them covers has default settings.
    std::map<int, ColSpan> m_cols; // key: first column of a span
    // The sheet's own methods add and remove an entry together with the cell's HasFormula flag;
    // code that changes flags directly has to keep the two in step.
    std::unordered_map<uint64_t, std::string> m_formulas;
    std::vector<Range> m_merges;
    // Shared by readStr and readFormula, so each call invalidates the text returned by the one
    // before.
    std::wstring m_textBuf;
    double m_defaultRowHeight = 15;
    double m_defaultColWidth = 8.43;
    std::string m_passwordHash;
    int m_protectAllow = libxl::AllowDefault;
    int m_splitRow = 0;
    int m_splitCol = 0;
    int m_zoom = 100;
    libxl::SheetState m_state = libxl::SheetVisible;
    // The row the last placeCell wrote to (map nodes never move, rows are never erased).
    RowData *m_placeRow = nullptr;
    // Starts at -1, which matches no valid row, so the first placeCell looks its row up.
    int m_placeRowIndex = -1;
    bool m_protect = false;
    bool m_printGridlines = false;
    bool m_displayGridlines = true;
    // Mutable because the const getters refresh the used area on demand through computeUsed.
    mutable bool m_usedDirty = true;
    // Valid only while m_usedDirty is false. The last values are one past the final used row and
    // column, and all four are 0 for a sheet without cells.
    mutable int m_firstRow = 0, m_lastRow = 0, m_firstCol = 0, m_lastCol = 0;
};

} // namespace sheetengine
