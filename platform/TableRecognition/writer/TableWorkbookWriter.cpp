/*
 * Turns a recognised table into a one-sheet .xlsx file through libxl. The write method sizes
 * columns from the picture's edges and rows from their line counts, then writes each cell over its
 * whole span and merges the span. Cell looks are gathered in a key, and cells with equal keys
 * share one engine format. The book is released on each return path after it was created.
 */
#include "TableWorkbookWriter.h"

#include <SheetEngine.h>
#include <ZebTableView.h>

#include <QString>

#include <algorithm>
#include <map>
#include <tuple>

namespace gridlift {

namespace {

// Excel's column width unit is about the width of a digit, roughly 1.1 times the
// glyph height the model measures (mostly lower-case and digit heights).
constexpr double kDigitWidthPerGlyph = 1.1;
// Height given to one text line; write() adds 2 points per row, so a two-line row is 32 points
// high.
constexpr double kPointsPerLine = 15.0;

std::wstring wide(const std::string &utf8)
{
    return QString::fromStdString(utf8).toStdWString();
}

// The look of one sheet position, used as map key. It is filled by position in write(), so
// reordering the flags here would silently swap borders or other settings there.
struct FormatKey {
    std::string numberFormat;
    bool top, bottom, left, right, wrap, highlight, number;
    bool operator<(const FormatKey &o) const
    {
        // Every field takes part in the order. A field left out would make cells that differ in it
        // share a format.
        return std::tie(numberFormat, top, bottom, left, right, wrap, highlight, number)
            < std::tie(o.numberFormat, o.top, o.bottom, o.left, o.right, o.wrap, o.highlight, o.number);
    }
};

} // namespace

TableWorkbookWriter::TableWorkbookWriter(const WorkbookOptions &options)
    : m_options(options)
{
}

bool TableWorkbookWriter::write(const TableModel &model, const std::string &path, std::string *error) const
{
    libxl::IBookT<wchar_t> *book = createXLSBook(false);
    if (!book) {
        if (error)
            *error = "no spreadsheet engine";
        return false;
    }
    // The highlight colour packed below is an RGB value, so RGB mode is switched on first.
    book->setRgbMode(true);
    libxl::ISheetT<wchar_t> *sheet = book->addSheet(m_options.sheetName.c_str());
    if (!sheet) {
        if (error)
            *error = "cannot add a sheet";
        book->release();
        return false;
    }

    std::map<std::string, int> numFormats;
    std::map<FormatKey, libxl::IFormatT<wchar_t> *> formats;
    const libxl::Color fill = book->colorPack(255, 242, 204);
    // Returns the format for a key, creating it on first use. Number formats have a map of their
    // own because one format string can occur with many combinations of borders, wrap and
    // highlight.
    auto formatFor = [&](const FormatKey &key) {
        auto it = formats.find(key);
        if (it != formats.end())
            return it->second;
        libxl::IFormatT<wchar_t> *f = book->addFormat();
        if (!key.numberFormat.empty()) {
            auto nf = numFormats.find(key.numberFormat);
            if (nf == numFormats.end())
                nf = numFormats.emplace(key.numberFormat, book->addCustomNumFormat(wide(key.numberFormat).c_str())).first;
            f->setNumFormat(nf->second);
        }
        if (key.top)
            f->setBorderTop(libxl::BorderThin);
        if (key.bottom)
            f->setBorderBottom(libxl::BorderThin);
        if (key.left)
            f->setBorderLeft(libxl::BorderThin);
        if (key.right)
            f->setBorderRight(libxl::BorderThin);
        f->setWrap(key.wrap);
        f->setAlignV(libxl::AlignVCenter);
        // Numbers get no horizontal alignment here and keep the engine's default.
        if (!key.number)
            f->setAlignH(libxl::AlignHLeft);
        if (key.highlight) {
            f->setFillPattern(libxl::FillSolid);
            f->setPatternForegroundColor(fill);
        }
        formats.emplace(key, f);
        return f;
    };

    const double glyph = model.textHeight > 0 ? model.textHeight : 10.0;
    // A column needs both its edges; columns beyond the edge list keep the default width.
    for (int c = 0; c < model.cols && c + 1 < int(model.colEdges.size()); ++c) {
        const double px = model.colEdges[c + 1] - model.colEdges[c];
        // Picture pixels become digit widths plus one for padding: 110 pixels at glyph height 10
        // give 110 / 11 + 1 = 11. The clamp keeps slivers visible and very wide columns bounded.
        const double width = std::clamp(px / (glyph * kDigitWidthPerGlyph) + 1.0, 2.0, 120.0);
        sheet->setCol(c, c, width);
    }
    std::vector<int> lines(model.rows, 1);
    for (const TableCell &cell : model.cells) {
        // Cells spanning several rows are left out, as their lines spread over the span and would
        // make the first row too high.
        if (cell.rowSpan == 1 && cell.row < model.rows)
            lines[cell.row] = std::max(lines[cell.row], cell.lineCount);
    }
    for (int r = 0; r < model.rows; ++r)
        sheet->setRow(r, kPointsPerLine * lines[r] + 2.0);

    for (const TableCell &cell : model.cells) {
        const bool number = cell.type == CellValueType::Number;
        // A negative confidence is not highlighted. The limit itself passes: at 0.60, a cell of
        // 0.59 is filled and one of 0.60 is not.
        const bool highlight = m_options.highlightLowConfidence && cell.type != CellValueType::Empty
            && cell.confidence >= 0 && cell.confidence < m_options.lowConfidence;
        const bool wrap = cell.lineCount > 1;
        // Every position of a merged range carries its share of the borders.
        for (int r = cell.row; r < cell.row + cell.rowSpan; ++r) {
            for (int c = cell.col; c < cell.col + cell.colSpan; ++c) {
                // Outer borders go just to the positions on that side: for a 2 by 2 cell at row 3,
                // column 1, the top border goes to (3,1) and (3,2). Text cells get an empty number
                // format, so a leftover format string does not split their formats.
                FormatKey key{number ? cell.numberFormat : std::string(),
                              cell.ruledTop && r == cell.row,
                              cell.ruledBottom && r == cell.row + cell.rowSpan - 1,
                              cell.ruledLeft && c == cell.col,
                              cell.ruledRight && c == cell.col + cell.colSpan - 1,
                              wrap,
                              highlight,
                              number};
                libxl::IFormatT<wchar_t> *f = formatFor(key);
                // The value goes to the top left position; the others are written blank so that
                // they still carry the format.
                const bool anchor = r == cell.row && c == cell.col;
                if (anchor && number)
                    sheet->writeNum(r, c, cell.number, f);
                else if (anchor && !cell.text.empty())
                    sheet->writeStr(r, c, wide(cell.text).c_str(), f);
                else
                    sheet->writeBlank(r, c, f);
            }
        }
        if (cell.rowSpan > 1 || cell.colSpan > 1)
            sheet->setMerge(cell.row, cell.row + cell.rowSpan - 1, cell.col, cell.col + cell.colSpan - 1);
    }
    book->setActiveSheet(0);
    const bool saved = book->save(wide(path).c_str());
    // The message belongs to the book, so it is copied before release().
    if (!saved && error)
        *error = QString::fromWCharArray(book->errorMessage()).toStdString();
    book->release();
    return saved;
}

} // namespace gridlift
