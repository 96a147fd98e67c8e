#pragma once

#include "SheetEngineExport.h"

#include <cstdint>

// Gridlift's spreadsheet engine: an in-memory workbook model that loads and
// saves XLSX files (and reads legacy XLS), reached through the abstract
// interfaces below. Books come from createXLSBook() (ZebTableView) or
// libxl::newBook(); every other object is owned by its book and lives until
// the book is released.
//
// Conventions every caller may rely on:
// - rows and columns are zero-based;
// - firstRow()/firstCol() are inclusive, lastRow()/lastCol() are one past the
//   last used cell; a cell that only carries a format counts as used;
// - column widths are in characters, row heights in points;
// - text crosses the interface as zero-terminated wchar_t text (UTF-32 on
//   Linux, UTF-16 on Windows); returned text stays valid until the next call
//   that returns text on the same object (copy it if you keep it);
// - a format or font handle is identified by its pointer and belongs to one book.
namespace libxl {

// A colour: 0xAARRGGBB with alpha 0xFF for a real colour; ColorAuto (0) is
// "automatic" (the application's default, usually black text, no fill).
enum Color : std::uint32_t {
    ColorAuto = 0,
    ColorBlack = 0xFF000000u,
    ColorWhite = 0xFFFFFFFFu,
    ColorRed = 0xFFFF0000u,
    ColorGreen = 0xFF00FF00u,
    ColorBlue = 0xFF0000FFu,
    ColorYellow = 0xFFFFFF00u,
    ColorGray25 = 0xFFC0C0C0u,
    ColorGray50 = 0xFF808080u
};

// Cell content types; a formula cell reports the type of its cached value
// (Empty when it has none yet).
enum CellType {
    CellEmpty = 0,   // no cell at all
    CellNumber = 1,
    CellText = 2,
    CellBoolean = 3,
    CellBlank = 4,   // a cell with a format and no value
    CellError = 5
};

// Error values as stored in workbooks.
enum ErrorType {
    ErrorNull = 0x00,   // #NULL!
    ErrorDiv0 = 0x07,   // #DIV/0!
    ErrorValue = 0x0F,  // #VALUE!
    ErrorRef = 0x17,    // #REF!
    ErrorName = 0x1D,   // #NAME?
    ErrorNum = 0x24,    // #NUM!
    ErrorNA = 0x2A,     // #N/A
    ErrorNoError = 0xFF
};

enum SheetState { SheetVisible = 0, SheetHidden = 1, SheetVeryHidden = 2 };

enum AlignH {
    AlignHGeneral = 0,
    AlignHLeft,
    AlignHCenter,
    AlignHRight,
    AlignHFill,
    AlignHJustify,
    AlignHCenterAcross,   // centre across selection
    AlignHDistributed
};

enum AlignV { AlignVTop = 0, AlignVCenter, AlignVBottom, AlignVJustify, AlignVDistributed };

// Border line styles in workbook order.
enum BorderStyle {
    BorderNone = 0,
    BorderThin,
    BorderMedium,
    BorderDashed,
    BorderDotted,
    BorderThick,
    BorderDouble,
    BorderHair,
    BorderMediumDashed,
    BorderDashDot,
    BorderMediumDashDot,
    BorderDashDotDot,
    BorderMediumDashDotDot,
    BorderSlantDashDot
};

// Fill patterns in workbook order.
enum FillPattern {
    FillNone = 0,
    FillSolid,
    FillGray50,
    FillGray75,
    FillGray25,
    FillHorStripe,
    FillVerStripe,
    FillReverseDiagStripe,
    FillDiagStripe,
    FillDiagCrosshatch,
    FillThickDiagCrosshatch,
    FillThinHorStripe,
    FillThinVerStripe,
    FillThinReverseDiagStripe,
    FillThinDiagStripe,
    FillThinHorCrosshatch,
    FillThinDiagCrosshatch,
    FillGray12P5,
    FillGray6P25
};

enum Underline { UnderlineNone = 0, UnderlineSingle, UnderlineDouble, UnderlineSingleAccounting, UnderlineDoubleAccounting };

enum Script { ScriptNormal = 0, ScriptSuper, ScriptSub };

// Built-in number formats (ids as stored in workbooks); ids from 164 up are
// custom formats made with IBookT::addCustomNumFormat.
enum NumFormat {
    NumFormatGeneral = 0,
    NumFormatNumber = 1,           // 0
    NumFormatNumberD2 = 2,         // 0.00
    NumFormatNumberSep = 3,        // #,##0
    NumFormatNumberSepD2 = 4,      // #,##0.00
    NumFormatPercent = 9,          // 0%
    NumFormatPercentD2 = 10,       // 0.00%
    NumFormatScientificD2 = 11,    // 0.00E+00
    NumFormatDate = 14,            // m/d/yyyy (locale short date)
    NumFormatDateTime = 22,        // m/d/yyyy h:mm
    NumFormatText = 49,            // @
    NumFormatFirstCustom = 164
};

// Operations still allowed on a protected sheet (bit set = allowed).
enum ProtectionAllow {
    AllowObjects = 0x0001,
    AllowScenarios = 0x0002,
    AllowFormatCells = 0x0004,
    AllowFormatColumns = 0x0008,
    AllowFormatRows = 0x0010,
    AllowInsertColumns = 0x0020,
    AllowInsertRows = 0x0040,
    AllowInsertHyperlinks = 0x0080,
    AllowDeleteColumns = 0x0100,
    AllowDeleteRows = 0x0200,
    AllowSelectLockedCells = 0x0400,
    AllowSort = 0x0800,
    AllowAutoFilter = 0x1000,
    AllowPivotTables = 0x2000,
    AllowSelectUnlockedCells = 0x4000,
    // What a freshly protected sheet allows: selecting locked and unlocked cells.
    AllowDefault = AllowSelectLockedCells | AllowSelectUnlockedCells
};

template <class TCHAR> class IFontT;
template <class TCHAR> class IFormatT;
template <class TCHAR> class ISheetT;
template <class TCHAR> class IBookT;

// A font of a book. Sizes are in points.
template <class TCHAR>
class IFontT
{
public:
    virtual double size() const = 0;
    virtual void setSize(double points) = 0;
    virtual bool bold() const = 0;
    virtual void setBold(bool bold) = 0;
    virtual bool italic() const = 0;
    virtual void setItalic(bool italic) = 0;
    virtual bool strikeOut() const = 0;
    virtual void setStrikeOut(bool strikeOut) = 0;
    virtual Underline underline() const = 0;
    virtual void setUnderline(Underline underline) = 0;
    virtual Script script() const = 0;
    virtual void setScript(Script script) = 0;
    virtual Color color() const = 0;
    virtual void setColor(Color color) = 0;
    virtual const TCHAR *name() const = 0;
    virtual bool setName(const TCHAR *name) = 0;

protected:
    ~IFontT() = default;
};

// A cell format of a book: font, number format, alignment, borders, fill and
// cell protection. Formats are shared by every cell and row/column that uses them.
template <class TCHAR>
class IFormatT
{
public:
    virtual IFontT<TCHAR> *font() const = 0;
    // The font must belong to the same book; false otherwise.
    virtual bool setFont(IFontT<TCHAR> *font) = 0;

    // A NumFormat value or an id from IBookT::addCustomNumFormat.
    virtual int numFormat() const = 0;
    virtual void setNumFormat(int numFormat) = 0;

    virtual AlignH alignH() const = 0;
    virtual void setAlignH(AlignH align) = 0;
    virtual AlignV alignV() const = 0;
    virtual void setAlignV(AlignV align) = 0;
    virtual bool wrap() const = 0;
    virtual void setWrap(bool wrap) = 0;
    // Degrees 0..90 counter-clockwise, 91..180 clockwise (91 = -1), 255 vertical text.
    virtual int rotation() const = 0;
    virtual bool setRotation(int rotation) = 0;
    virtual int indent() const = 0;
    virtual void setIndent(int indent) = 0;
    virtual bool shrinkToFit() const = 0;
    virtual void setShrinkToFit(bool shrink) = 0;

    // All four sides at once.
    virtual void setBorder(BorderStyle style = BorderThin) = 0;
    virtual void setBorderColor(Color color) = 0;
    virtual BorderStyle borderLeft() const = 0;
    virtual void setBorderLeft(BorderStyle style = BorderThin) = 0;
    virtual BorderStyle borderRight() const = 0;
    virtual void setBorderRight(BorderStyle style = BorderThin) = 0;
    virtual BorderStyle borderTop() const = 0;
    virtual void setBorderTop(BorderStyle style = BorderThin) = 0;
    virtual BorderStyle borderBottom() const = 0;
    virtual void setBorderBottom(BorderStyle style = BorderThin) = 0;
    virtual Color borderLeftColor() const = 0;
    virtual void setBorderLeftColor(Color color) = 0;
    virtual Color borderRightColor() const = 0;
    virtual void setBorderRightColor(Color color) = 0;
    virtual Color borderTopColor() const = 0;
    virtual void setBorderTopColor(Color color) = 0;
    virtual Color borderBottomColor() const = 0;
    virtual void setBorderBottomColor(Color color) = 0;

    // A solid fill shows the foreground colour; patterns mix foreground and background.
    virtual FillPattern fillPattern() const = 0;
    virtual void setFillPattern(FillPattern pattern) = 0;
    virtual Color patternForegroundColor() const = 0;
    virtual void setPatternForegroundColor(Color color) = 0;
    virtual Color patternBackgroundColor() const = 0;
    virtual void setPatternBackgroundColor(Color color) = 0;

    // Cell protection, effective only while the sheet is protected.
    virtual bool locked() const = 0;
    virtual void setLocked(bool locked) = 0;
    virtual bool hidden() const = 0;
    virtual void setHidden(bool hidden) = 0;

protected:
    ~IFormatT() = default;
};

// A worksheet of a book.
template <class TCHAR>
class ISheetT
{
public:
    virtual const TCHAR *name() const = 0;
    // False for an empty, too long (over 31) or duplicate name or one with : \ / ? * [ ].
    virtual bool setName(const TCHAR *name) = 0;

    virtual CellType cellType(int row, int col) const = 0;
    virtual bool isFormula(int row, int col) const = 0;
    // True when the cell holds a number whose number format shows a date or time.
    virtual bool isDate(int row, int col) const = 0;

    // Null only where there is no cell; a cell without a format of its own
    // answers the book's default format.
    virtual IFormatT<TCHAR> *cellFormat(int row, int col) const = 0;
    // Keeps the value; a null format makes the cell use the default format.
    virtual bool setCellFormat(int row, int col, IFormatT<TCHAR> *format) = 0;

    // Reads answer an empty value when the cell holds another type; the optional
    // format output receives the cell's format (may be null).
    virtual const TCHAR *readStr(int row, int col, IFormatT<TCHAR> **format = nullptr) = 0;
    // type is CellText, or CellBlank to store an empty text as a blank cell.
    virtual bool writeStr(int row, int col, const TCHAR *value, IFormatT<TCHAR> *format = nullptr,
                          CellType type = CellText) = 0;
    virtual double readNum(int row, int col, IFormatT<TCHAR> **format = nullptr) const = 0;
    virtual bool writeNum(int row, int col, double value, IFormatT<TCHAR> *format = nullptr) = 0;
    virtual bool readBool(int row, int col, IFormatT<TCHAR> **format = nullptr) const = 0;
    virtual bool writeBool(int row, int col, bool value, IFormatT<TCHAR> *format = nullptr) = 0;
    // True when the cell is blank (format, no value).
    virtual bool readBlank(int row, int col, IFormatT<TCHAR> **format = nullptr) const = 0;
    virtual bool writeBlank(int row, int col, IFormatT<TCHAR> *format = nullptr) = 0;
    virtual ErrorType readError(int row, int col, IFormatT<TCHAR> **format = nullptr) const = 0;
    virtual bool writeError(int row, int col, ErrorType error, IFormatT<TCHAR> *format = nullptr) = 0;

    // Formula text without the leading "="; empty when the cell has no formula.
    virtual const TCHAR *readFormula(int row, int col, IFormatT<TCHAR> **format = nullptr) = 0;
    // A formula without a cached value (cellType answers CellEmpty until one is set).
    virtual bool writeFormula(int row, int col, const TCHAR *expr, IFormatT<TCHAR> *format = nullptr) = 0;
    // Formulas with their cached result.
    virtual bool writeFormulaNum(int row, int col, const TCHAR *expr, double value,
                                 IFormatT<TCHAR> *format = nullptr) = 0;
    virtual bool writeFormulaStr(int row, int col, const TCHAR *expr, const TCHAR *value,
                                 IFormatT<TCHAR> *format = nullptr) = 0;
    virtual bool writeFormulaBool(int row, int col, const TCHAR *expr, bool value,
                                  IFormatT<TCHAR> *format = nullptr) = 0;

    // Removes cells (values and formats) and the merges lying wholly inside the range.
    virtual void clear(int rowFirst = 0, int rowLast = 1048575, int colFirst = 0, int colLast = 16383) = 0;

    // Used range: first inclusive, last one past the end; all 0 for an empty sheet.
    virtual int firstRow() const = 0;
    virtual int lastRow() const = 0;
    virtual int firstCol() const = 0;
    virtual int lastCol() const = 0;

    // Heights in points (a negative height keeps the default); widths in
    // characters of the default font (negative keeps the default).
    virtual bool setRow(int row, double height, IFormatT<TCHAR> *format = nullptr, bool hidden = false) = 0;
    virtual bool setCol(int colFirst, int colLast, double width, IFormatT<TCHAR> *format = nullptr,
                        bool hidden = false) = 0;
    virtual double rowHeight(int row) const = 0;
    virtual double colWidth(int col) const = 0;
    virtual bool rowHidden(int row) const = 0;
    virtual bool colHidden(int col) const = 0;
    virtual bool setRowHidden(int row, bool hidden) = 0;
    virtual bool setColHidden(int col, bool hidden) = 0;
    virtual IFormatT<TCHAR> *rowFormat(int row) const = 0;
    virtual IFormatT<TCHAR> *colFormat(int col) const = 0;
    virtual double defaultRowHeight() const = 0;
    virtual double defaultColWidth() const = 0;

    // Outline groups: each call raises the level of the rows/columns by one.
    virtual bool groupRows(int rowFirst, int rowLast, bool collapsed = true) = 0;
    virtual bool groupCols(int colFirst, int colLast, bool collapsed = true) = 0;
    virtual int rowOutlineLevel(int row, bool *collapsed = nullptr) const = 0;
    virtual int colOutlineLevel(int col, bool *collapsed = nullptr) const = 0;

    // Merged ranges, bounds inclusive. setMerge refuses a single cell or a range
    // overlapping another merge, except the very same range (accepted again).
    virtual bool setMerge(int rowFirst, int rowLast, int colFirst, int colLast) = 0;
    virtual bool getMerge(int row, int col, int *rowFirst, int *rowLast, int *colFirst, int *colLast) const = 0;
    virtual bool delMerge(int row, int col) = 0;
    virtual int mergeSize() const = 0;
    virtual bool merge(int index, int *rowFirst, int *rowLast, int *colFirst, int *colLast) const = 0;

    // Gridlines on printed pages, and shown on screen.
    virtual bool printGridlines() const = 0;
    virtual void setPrintGridlines(bool print) = 0;
    virtual bool displayGridlines() const = 0;
    virtual void setDisplayGridlines(bool show) = 0;

    // Sheet protection. allow is a ProtectionAllow mask (e.g. 0x4004: format
    // cells and select unlocked cells); the password may be null or empty.
    virtual bool protect() const = 0;
    virtual void setProtect(bool protect, const TCHAR *password = nullptr, int allow = AllowDefault) = 0;
    virtual int protectAllow() const = 0;

    // Frozen panes: rows above row and columns left of col stay in view; (0, 0) removes them.
    virtual void split(int row, int col) = 0;
    virtual bool splitInfo(int *row, int *col) const = 0;

    virtual SheetState hidden() const = 0;
    // False when that would leave the book without a visible sheet.
    virtual bool setHidden(SheetState state) = 0;

    // Zoom in percent (10..400).
    virtual int zoom() const = 0;
    virtual void setZoom(int percent) = 0;

    // Stored rows and cells in order, to visit a sparse sheet without walking
    // its used rectangle: the first row at or after row that holds cells or
    // row settings, and the first cell of a row at or after col; -1 when none.
    // The engine's sheets answer from what they store; the defaults here walk
    // the used range.
    virtual int nextStoredRow(int row) const
    {
        row = row < firstRow() ? firstRow() : row;
        return row < lastRow() ? row : -1;
    }
    virtual int nextStoredCol(int row, int col) const
    {
        for (col = col < firstCol() ? firstCol() : col; col < lastCol(); ++col)
            if (cellType(row, col) != CellEmpty || isFormula(row, col))
                return col;
        return -1;
    }

protected:
    ~ISheetT() = default;
};

// A workbook: sheets in order, fonts, formats and custom number formats.
template <class TCHAR>
class IBookT
{
public:
    // Replaces the book's content with the file's. On failure the book is
    // empty, the result false and errorMessage() says why.
    virtual bool load(const TCHAR *path) = 0;
    // Same as load, from bytes in memory.
    virtual bool loadRaw(const char *data, unsigned size) = 0;
    // Writes the book. A book loaded from an Office Open XML file is saved as
    // that package with only the parts the book changed rewritten (every other
    // entry is copied as stored); a new book is written whole; a book read
    // from a legacy file is not saved (that would lose all but its values).
    // The file is written beside the target (unnamed until complete where the
    // file system allows), read back to prove it complete (so a full disk
    // fails the save even where the writer missed the error), synced, and
    // renamed over the target: on failure an existing file stays byte for
    // byte as it was, the result is false and errorMessage() says why. A
    // replaced file keeps its permissions, and a symbolic link stays a link
    // to the file that is replaced.
    virtual bool save(const TCHAR *path) = 0;

    virtual int sheetCount() const = 0;
    virtual ISheetT<TCHAR> *getSheet(int index) const = 0;
    // A new last sheet; with a template (of any book) its content is copied.
    // Null for an invalid or duplicate name.
    virtual ISheetT<TCHAR> *addSheet(const TCHAR *name, ISheetT<TCHAR> *initSheet = nullptr) = 0;
    virtual ISheetT<TCHAR> *insertSheet(int index, const TCHAR *name, ISheetT<TCHAR> *initSheet = nullptr) = 0;
    virtual bool delSheet(int index) = 0;
    virtual bool moveSheet(int srcIndex, int dstIndex) = 0;
    virtual int activeSheet() const = 0;
    virtual void setActiveSheet(int index) = 0;

    // A new format; with a template (which may belong to another book) a copy
    // whose font and number format are recreated in this book.
    virtual IFormatT<TCHAR> *addFormat(IFormatT<TCHAR> *initFormat = nullptr) = 0;
    virtual IFontT<TCHAR> *addFont(IFontT<TCHAR> *initFont = nullptr) = 0;
    virtual int formatCount() const = 0;
    virtual IFormatT<TCHAR> *format(int index) const = 0;
    virtual int fontCount() const = 0;
    virtual IFontT<TCHAR> *font(int index) const = 0;
    // The default format (index 0) and font (index 0) of the book.
    virtual IFormatT<TCHAR> *defaultFormat() const = 0;
    virtual IFontT<TCHAR> *defaultFont() const = 0;

    // Id of a custom number format ("0.000", "yyyy-mm-dd" ...); the same text
    // answers the same id; 0 for an empty text.
    virtual int addCustomNumFormat(const TCHAR *customNumFormat) = 0;
    // Text of a custom (or known built-in) number format id; empty when unknown.
    virtual const TCHAR *customNumFormat(int id) = 0;

    // In RGB mode colorPack keeps the exact colour; otherwise it answers the
    // nearest colour of the 56-colour legacy palette.
    virtual bool rgbMode() const = 0;
    virtual void setRgbMode(bool rgbMode) = 0;
    virtual Color colorPack(int red, int green, int blue) const = 0;
    virtual void colorUnpack(Color color, int *red, int *green, int *blue) const = 0;

    // Dates as serial numbers (days since 1899-12-30, or 1904-01-01 in the 1904 system).
    virtual bool isDate1904() const = 0;
    virtual void setDate1904(bool date1904) = 0;
    virtual double datePack(int year, int month, int day, int hour = 0, int min = 0, int sec = 0,
                            int msec = 0) const = 0;
    virtual bool dateUnpack(double value, int *year, int *month, int *day, int *hour = nullptr,
                            int *min = nullptr, int *sec = nullptr, int *msec = nullptr) const = 0;

    // True for a legacy binary (.xls) book.
    virtual bool isBinary() const = 0;
    // The last error; empty after a successful load or save.
    virtual const TCHAR *errorMessage() const = 0;
    // Frees the book and everything it owns.
    virtual void release() = 0;

    // Empty when the last load read the file as stored; otherwise a short text
    // of what the reader had to repair (cells dropped or moved, sheets renamed).
    virtual const TCHAR *repairMessage() const = 0;
    // True only for a book loaded from an Office Open XML file without repairs,
    // whose save keeps every part of that file it does not change.
    virtual bool isLosslessEditable() const = 0;

protected:
    ~IBookT() = default;
};

typedef IBookT<wchar_t> Book;
typedef ISheetT<wchar_t> Sheet;
typedef IFormatT<wchar_t> Format;
typedef IFontT<wchar_t> Font;

// A new empty book (no sheets, RGB mode off). binary = legacy XLS (read only).
SHEETENGINE_EXPORT IBookT<wchar_t> *newBook(bool binary);

} // namespace libxl
