/*
 * Saves a book in two passes. The first streams sheets through libxlsxwriter and, where a cell
 * needs something the library has no call for, writes a placeholder and records a fixup for it.
 * The second reopens the finished package with libzip, rewrites the recorded cells in the sheet
 * XML and edits the workbook part. The passes are tied together by order: fixups are collected by
 * ascending row and column and patched in one forward scan, and the library must have closed the
 * file before libzip opens it.
 */
#include "XlsxWriter.h"

#include "BookImpl.h"
#include "FontImpl.h"
#include "FormatImpl.h"
#include "PartNames.h"
#include "SheetImpl.h"
#include "WideText.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace sheetengine {

namespace {

// What a placeholder cell has to become. Error, FormulaBool and FormulaError use the fixup's
// value; the other kinds are recorded with 0 and ignore it.
enum class Fix : uint8_t { Error, FormulaBool, FormulaError, FormulaNoCache, EmptyText, Blank };

// One cell to rewrite after the library has closed the file. Row and column are zero-based, and
// value holds the error code or the boolean result, depending on the kind.
struct Fixup {
    int row, col;
    Fix kind;
    int value;
};

// Converts a model colour to the library's form. The library reads a plain 0 as "no colour set"
// and has a separate constant for black, so an explicit black would be lost without the special
// case.
lxw_color_t lxwColor(libxl::Color c)
{
    // The mask keeps the 24 RGB bits, so a colour that differs from black only in its top byte
    // still counts as black.
    const uint32_t rgb = uint32_t(c) & 0xFFFFFF;
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(rgb);
}

// Text that looks like an _xHHHH_ escape keeps its meaning only when its
// underscore is escaped itself; the library escapes control characters only.
const char *protectEscapes(const std::string &s, std::string &out)
{
    // Most of the work is avoided for plain text: without "_x" and without control characters
    // other than tab and line feed, the string is returned as it is. The result points either into
    // s or into out, so it must be used before either one changes.
    bool plain = s.find("_x") == std::string::npos;
    for (size_t i = 0; plain && i < s.size(); ++i)
        plain = static_cast<unsigned char>(s[i]) >= 0x20 || s[i] == '\t' || s[i] == '\n';
    if (plain)
        return s.c_str();
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(s[i]);
        // Tab and line feed are valid as they stand. A carriage return, 0x0D, becomes _x000D_.
        if (ch < 0x20 && ch != '\t' && ch != '\n') {
            // Not every write path of the library escapes these, and XML readers
            // turn a raw carriage return into a line feed.
            char buf[8];
            std::snprintf(buf, sizeof buf, "_x%04X_", ch);
            out += buf;
            continue;
        }
        // The bound on i + 6 keeps the look-ahead inside the string. For "_x0041_" the code adds
        // "_x005F" and then the original underscore, giving "_x005F_x0041_", which reads back as
        // the literal text instead of "A".
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_'
            && std::isxdigit(static_cast<unsigned char>(s[i + 2])) && std::isxdigit(static_cast<unsigned char>(s[i + 3]))
            && std::isxdigit(static_cast<unsigned char>(s[i + 4])) && std::isxdigit(static_cast<unsigned char>(s[i + 5]))) {
            out += "_x005F";
        }
        out += s[i];
    }
    return out.c_str();
}

// Builds an A1-style reference from zero-based indices. Column letters have no zero digit, hence
// the n - 1 in both steps: column 27 starts as n = 28, gives 'B', then n = 1 gives 'A', so row 4
// yields "AB5".
std::string cellName(int row, int col)
{
    std::string s;
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        s.insert(s.begin(), char('A' + (n - 1) % 26));
    return s + std::to_string(row + 1);
}

// Maps the book's format indices to library formats, creating them on first use. Indices whose
// formats have equal keys share one library format, which keeps duplicates out of the style table.
// The library formats belong to the workbook, so the cached pointers end with workbook_close.
class FormatCache
{
public:
    FormatCache(const BookImpl &book, lxw_workbook *wb) : m_book(book), m_wb(wb), m_byIndex(size_t(book.formatCount()), nullptr) {}

    lxw_format *get(uint32_t index)
    {
        // An index outside the book's table falls back to format 0, which therefore has to exist.
        if (index >= m_byIndex.size())
            index = 0;
        if (m_byIndex[index])
            return m_byIndex[index];
        const FormatImpl *f = m_book.formatAt(index);
        const std::string key = f->key();
        auto it = m_byKey.find(key);
        // Remember the shared format under this index too, so that the key is not built again for
        // it.
        if (it != m_byKey.end())
            return m_byIndex[index] = it->second;
        lxw_format *x = workbook_add_format(m_wb);
        apply(f, x);
        m_byKey.emplace(key, x);
        return m_byIndex[index] = x;
    }

private:
    // Sets just the properties that differ from what a new library format already has, such as
    // Calibri at 11 points. A property left out here therefore means the library's default, not an
    // unknown value.
    void apply(const FormatImpl *f, lxw_format *x)
    {
        if (const FontImpl *font = f->fontImpl()) {
            const std::string name = toUtf8(font->name());
            if (name != "Calibri")
                format_set_font_name(x, name.c_str());
            if (font->size() != 11)
                format_set_font_size(x, font->size());
            if (font->bold()) format_set_bold(x);
            if (font->italic()) format_set_italic(x);
            if (font->strikeOut()) format_set_font_strikeout(x);
            if (font->underline() != libxl::UnderlineNone) format_set_underline(x, uint8_t(font->underline()));
            if (font->script() != libxl::ScriptNormal) format_set_font_script(x, uint8_t(font->script()));
            if (font->color() != libxl::ColorAuto) format_set_font_color(x, lxwColor(font->color()));
        }
        // The book's own format strings are looked up first, so an entry there wins over a
        // built-in id. Id 0, and a custom id without an entry, leave the number format untouched.
        const int id = f->numFormat();
        const auto &custom = m_book.customFormats();
        auto c = custom.find(id);
        if (c != custom.end())
            format_set_num_format(x, c->second.c_str());
        else if (id > 0 && id < libxl::NumFormatFirstCustom)
            format_set_num_format_index(x, uint8_t(id));
        // Horizontal values are passed on by number and must match the library's constants.
        // Vertical ones have different numbers there, so the switch below translates them.
        if (f->alignH() != libxl::AlignHGeneral)
            format_set_align(x, uint8_t(f->alignH()));
        switch (f->alignV()) {
        case libxl::AlignVTop: format_set_align(x, LXW_ALIGN_VERTICAL_TOP); break;
        case libxl::AlignVCenter: format_set_align(x, LXW_ALIGN_VERTICAL_CENTER); break;
        case libxl::AlignVJustify: format_set_align(x, LXW_ALIGN_VERTICAL_JUSTIFY); break;
        case libxl::AlignVDistributed: format_set_align(x, LXW_ALIGN_VERTICAL_DISTRIBUTED); break;
        default: break;
        }
        if (f->wrap()) format_set_text_wrap(x);
        if (f->shrinkToFit()) format_set_shrink(x);
        if (f->indent()) format_set_indent(x, uint8_t(f->indent()));
        // The model counts clockwise angles from 91 up and uses 255 for stacked text. The library
        // wants negative degrees and 270 instead: 135 becomes 90 - 135 = -45.
        const int rot = f->rotation();
        if (rot == 255) format_set_rotation(x, 270);
        else if (rot > 90) format_set_rotation(x, int16_t(90 - rot));
        else if (rot > 0) format_set_rotation(x, int16_t(rot));
        // Colours are set only for sides that have a line and a nonzero colour, so the library's
        // automatic colour stays in place otherwise.
        if (f->borderLeft()) format_set_left(x, uint8_t(f->borderLeft()));
        if (f->borderRight()) format_set_right(x, uint8_t(f->borderRight()));
        if (f->borderTop()) format_set_top(x, uint8_t(f->borderTop()));
        if (f->borderBottom()) format_set_bottom(x, uint8_t(f->borderBottom()));
        if (f->borderLeft() && f->borderLeftColor()) format_set_left_color(x, lxwColor(f->borderLeftColor()));
        if (f->borderRight() && f->borderRightColor()) format_set_right_color(x, lxwColor(f->borderRightColor()));
        if (f->borderTop() && f->borderTopColor()) format_set_top_color(x, lxwColor(f->borderTopColor()));
        if (f->borderBottom() && f->borderBottomColor()) format_set_bottom_color(x, lxwColor(f->borderBottomColor()));
        if (f->fillPattern() != libxl::FillNone) {
            format_set_pattern(x, uint8_t(f->fillPattern()));
            if (f->patternForegroundColor()) format_set_fg_color(x, lxwColor(f->patternForegroundColor()));
            if (f->patternBackgroundColor()) format_set_bg_color(x, lxwColor(f->patternBackgroundColor()));
        }
        // Cells are locked unless told otherwise, so it is the unlocked state that has to be set.
        if (!f->locked()) format_set_unlocked(x);
        if (f->hidden()) format_set_hidden(x);
    }

    const BookImpl &m_book;
    lxw_workbook *m_wb;
    std::vector<lxw_format *> m_byIndex;
    std::unordered_map<std::string, lxw_format *> m_byKey;
};

// Rewrites the recorded cells of one sheet part, in document order.
std::string patchSheet(const std::string &xml, const std::vector<Fixup> &fixups)
{
    // The text between fixups is copied unchanged, and each cell found is rebuilt from its
    // reference, style and formula with a new type and value. The fixups must be in the order of
    // the cells in the XML, because the search never goes back before pos.
    std::string out;
    out.reserve(xml.size() + fixups.size() * 8);
    size_t pos = 0;
    for (const Fixup &fx : fixups) {
        // The closing quote is part of the search text, so looking for A1 does not stop at A10.
        const std::string needle = "<c r=\"" + cellName(fx.row, fx.col) + "\"";
        const size_t start = xml.find(needle, pos);
        // A cell the library refused to write is not in the XML. Its fixup is skipped, and pos
        // stays where it was for the next one.
        if (start == std::string::npos)
            continue;
        size_t end;
        const size_t tagEnd = xml.find('>', start);
        if (tagEnd == std::string::npos)
            continue;
        // A cell without content ends with its own tag, while others run up to and including
        // "</c>", which is four characters long.
        if (xml[tagEnd - 1] == '/') {
            end = tagEnd + 1;
        } else {
            const size_t close = xml.find("</c>", tagEnd);
            if (close == std::string::npos)
                continue;
            end = close + 4;
        }
        const std::string element = xml.substr(start, end - start);
        std::string style;
        // The style must come from the start tag, hence the comparison with the tag's length. The
        // copied piece keeps its leading space, as in ' s="3"', so it can follow the reference
        // directly.
        const size_t s = element.find(" s=\"");
        if (s != std::string::npos && s < tagEnd - start)
            style = element.substr(s, element.find('"', s + 4) + 1 - s);
        std::string formula;
        // The formula is taken over with its tags, already escaped by the library. The
        // placeholder's cached value is left behind.
        const size_t f = element.find("<f>");
        if (f != std::string::npos)
            formula = element.substr(f, element.find("</f>", f) + 4 - f);
        out.append(xml, pos, start - pos);
        out += needle + style;
        // The start tag is still open here, so each case closes it. FormulaNoCache writes no value
        // element, and Blank ends the cell at once.
        switch (fx.kind) {
        case Fix::Error: out += std::string(" t=\"e\"><v>") + errorValueText(fx.value) + "</v></c>"; break;
        case Fix::FormulaBool: out += " t=\"b\">" + formula + "<v>" + (fx.value ? "1" : "0") + "</v></c>"; break;
        case Fix::FormulaError: out += std::string(" t=\"e\">") + formula + "<v>" + errorValueText(fx.value) + "</v></c>"; break;
        case Fix::FormulaNoCache: out += ">" + formula + "</c>"; break;
        case Fix::EmptyText: out += " t=\"inlineStr\"><is><t></t></is></c>"; break;
        case Fix::Blank: out += "/>"; break;
        }
        pos = end;
    }
    // What follows the last rewritten cell, including the end of the sheet part.
    out.append(xml, pos, std::string::npos);
    return out;
}

// Returns false when the package has no entry of that name, before trying to read it.
bool readEntry(zip_t *z, const char *name, std::string *out)
{
    const zip_int64_t index = zip_name_locate(z, name, 0);
    return index >= 0 && readZipEntry(z, zip_uint64_t(index), out);
}

// Queues new content for a package entry, adding the entry if it is not there. libzip reads the
// data at zip_close, long after the caller's string is gone, so the source gets a copy of its own.
bool replaceEntry(zip_t *z, const char *name, const std::string &data)
{
    // The copy must come from malloc, because the last argument of zip_source_buffer lets libzip
    // release it with free. At least one byte is requested because malloc(0) may return null,
    // which would look like a failure.
    void *copy = std::malloc(data.size() ? data.size() : 1);
    if (!copy)
        return false;
    std::memcpy(copy, data.data(), data.size());
    zip_source_t *src = zip_source_buffer(z, copy, data.size(), 1);
    // Until a source exists the buffer is still ours to free. After that the source owns it, and
    // once zip_file_add succeeds the archive owns the source.
    if (!src) {
        std::free(copy);
        return false;
    }
    // Must be asked before the entry is added, since afterwards the name is found in either case.
    const bool existed = zip_name_locate(z, name, 0) >= 0;
    const zip_int64_t index = zip_file_add(z, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        return false;
    }
    // Fast compression. libzip keeps the level only when the method named
    // differs from the entry's stored one ("default" for a new entry), so
    // deflate goes by its other name where it is the stored method.
    zip_set_file_compression(z, zip_uint64_t(index), existed ? ZIP_CM_DEFAULT : ZIP_CM_DEFLATE, 1);
    return true;
}

} // namespace

// Returns false with a message in error, which must not be null. The file is created at path right
// away, so a failure can leave one behind. Early exits after creation still call workbook_close,
// because that is what frees the library's workbook.
bool XlsxWriter::write(const std::string &path, std::string *error)
{
    lxw_workbook_options options = {};
    // In this mode the library keeps just the current row and flushes it when a later one begins.
    // Cells must therefore be written by ascending row, and a finished row cannot be reached
    // again.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(path.c_str(), &options);
    if (!wb) {
        *error = "cannot create the workbook file";
        return false;
    }
    FormatCache formats(m_book, wb);
    // One list per sheet, at the sheet's own index; the second pass derives the part name from
    // that index.
    std::vector<std::vector<Fixup>> fixups(size_t(m_book.sheetCount()));
    bool anyVeryHidden = false;
    std::string textBuf;

    for (int si = 0; si < m_book.sheetCount(); ++si) {
        const SheetImpl *sheet = m_book.sheetImpl(si);
        const std::string name = toUtf8(sheet->name());
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.c_str());
        if (!ws) {
            workbook_close(wb);
            *error = "the sheet name \"" + name + "\" cannot be written";
            return false;
        }
        auto &fix = fixups[size_t(si)];
        // The library has no default column width: columns without a width of
        // their own get the sheet's default explicitly.
        const double defaultWidth = sheet->defaultColWidth();
        if (std::abs(defaultWidth - LXW_DEF_COL_WIDTH) > 0.01) {
            int next = 0;
            // Gives the columns from next up to, but not including, end the default width. With a
            // single span covering columns 2 to 3, the calls set 0 to 1 and then 4 to 16383. This
            // needs the spans in ascending order without overlap.
            auto fillTo = [&](int end) {
                if (end > next)
                    worksheet_set_column(ws, lxw_col_t(next), lxw_col_t(end - 1), defaultWidth, nullptr);
            };
            for (const auto &[first, span] : sheet->cols()) {
                fillTo(first);
                next = span.last + 1;
            }
            // 16384 is the number of columns in an XLSX sheet, so this covers the rest after the
            // last span.
            fillTo(16384);
        }
        // A negative width means the span has none of its own, and format 0 is passed as null, the
        // library's default format.
        for (const auto &[first, span] : sheet->cols()) {
            lxw_row_col_options opt = {span.info.hidden, span.info.level, span.info.collapsed};
            worksheet_set_column_opt(ws, lxw_col_t(first), lxw_col_t(span.last),
                                     span.info.width < 0 ? LXW_DEF_COL_WIDTH : span.info.width,
                                     span.info.format ? formats.get(span.info.format) : nullptr, &opt);
        }
        if (sheet->defaultRowHeight() != 15)
            worksheet_set_default_row(ws, sheet->defaultRowHeight(), LXW_FALSE);
        if (si == m_book.activeSheet())
            worksheet_activate(ws);
        // The active sheet has to stay visible, so its hidden state is not written. A very hidden
        // sheet is first written as plainly hidden and changed in the workbook part later.
        if (sheet->hidden() != libxl::SheetVisible && si != m_book.activeSheet())
            worksheet_hide(ws);
        anyVeryHidden |= sheet->hidden() == libxl::SheetVeryHidden;
        worksheet_gridlines(ws, uint8_t((sheet->displayGridlines() ? LXW_SHOW_SCREEN_GRIDLINES : 0)
                                        | (sheet->printGridlines() ? LXW_SHOW_PRINT_GRIDLINES : 0)));
        if (sheet->zoom() != 100)
            worksheet_set_zoom(ws, uint16_t(sheet->zoom()));
        int splitRow, splitCol;
        if (sheet->splitInfo(&splitRow, &splitCol))
            worksheet_freeze_panes(ws, lxw_row_t(splitRow), lxw_col_t(splitCol));
        if (sheet->protect()) {
            const int a = sheet->protectAllow();
            lxw_protection p = {};
            // The library's two selection options forbid, whereas the model's flags allow, so
            // these two are inverted and the rest are not.
            p.no_select_locked_cells = !(a & libxl::AllowSelectLockedCells);
            p.no_select_unlocked_cells = !(a & libxl::AllowSelectUnlockedCells);
            p.format_cells = (a & libxl::AllowFormatCells) != 0;
            p.format_columns = (a & libxl::AllowFormatColumns) != 0;
            p.format_rows = (a & libxl::AllowFormatRows) != 0;
            p.insert_columns = (a & libxl::AllowInsertColumns) != 0;
            p.insert_rows = (a & libxl::AllowInsertRows) != 0;
            p.insert_hyperlinks = (a & libxl::AllowInsertHyperlinks) != 0;
            p.delete_columns = (a & libxl::AllowDeleteColumns) != 0;
            p.delete_rows = (a & libxl::AllowDeleteRows) != 0;
            p.sort = (a & libxl::AllowSort) != 0;
            p.autofilter = (a & libxl::AllowAutoFilter) != 0;
            p.pivot_tables = (a & libxl::AllowPivotTables) != 0;
            p.scenarios = (a & libxl::AllowScenarios) != 0;
            p.objects = (a & libxl::AllowObjects) != 0;
            worksheet_protect(ws, nullptr, &p);
            // The model keeps only the stored hash, which the library writes as given.
            const std::string &hash = sheet->passwordHash();
            // Four hex digits and the terminating zero make the five bytes. A hash of another
            // length is not copied, and the sheet is then protected without a password.
            if (hash.size() == 4)
                std::memcpy(ws->protection.hash, hash.c_str(), 5);
        }
        // Merges go straight into the sheet's list: in constant memory mode the
        // library's merge call would write cells out of row order.
        for (const SheetImpl::Range &m : sheet->merges()) {
            // The library releases its merge list with free, so the node must come from its C
            // allocator family and not from new.
            auto *range = static_cast<lxw_merged_range *>(std::calloc(1, sizeof(lxw_merged_range)));
            if (!range)
                break;
            range->first_row = lxw_row_t(m.rowFirst);
            range->last_row = lxw_row_t(m.rowLast);
            range->first_col = lxw_col_t(m.colFirst);
            range->last_col = lxw_col_t(m.colLast);
            STAILQ_INSERT_TAIL(ws->merged_ranges, range, list_pointers);
            // The library writes the merge section from this counter, so it has to move together
            // with the list.
            ++ws->merged_range_count;
        }
        for (const auto &[r, row] : sheet->rows()) {
            const lxw_row_t lr = lxw_row_t(r);
            // Rows with nothing of their own are not announced; their cells alone create them. The
            // options have to be set before the row's cells while the row is still current.
            if (row.height >= 0 || row.hidden || row.level || row.collapsed || row.customFormat) {
                lxw_row_col_options opt = {row.hidden, row.level, row.collapsed};
                double height = row.height < 0 ? sheet->defaultRowHeight() : row.height;
                // The library leaves out a height of exactly 15 points, which only
                // equals the default when the sheet's default is 15.
                if (height == LXW_DEF_ROW_HEIGHT && sheet->defaultRowHeight() != LXW_DEF_ROW_HEIGHT)
                    height += 1e-6;
                worksheet_set_row_opt(ws, lr, height,
                                      row.customFormat ? formats.get(row.format) : nullptr, &opt);
            }
            for (const SheetImpl::Cell &c : row.cells) {
                const lxw_col_t lc = c.col;
                lxw_format *fmt = c.format ? formats.get(c.format) : nullptr;
                lxw_error err = LXW_NO_ERROR;
                if (c.flags & SheetImpl::HasFormula) {
                    const std::string *text = sheet->formulaText(r, c.col);
                    // A cell flagged as a formula but without stored text is written as the
                    // formula 0, keeping its format and cached result.
                    const char *ftext = text ? text->c_str() : "0";
                    switch (c.type) {
                    case libxl::CellNumber: err = worksheet_write_formula_num(ws, lr, lc, ftext, fmt, c.v.num); break;
                    case libxl::CellText:
                        err = worksheet_write_formula_str(ws, lr, lc, ftext, fmt,
                                                          protectEscapes(m_book.string(c.v.str), textBuf));
                        break;
                    case libxl::CellBoolean:
                        // The numeric result is a placeholder: the library would store a number,
                        // and the fixup turns it into a typed boolean. The error and no-result
                        // cases below work the same way with 0.
                        err = worksheet_write_formula_num(ws, lr, lc, ftext, fmt, c.v.ival);
                        fix.push_back({r, c.col, Fix::FormulaBool, c.v.ival});
                        break;
                    case libxl::CellError:
                        err = worksheet_write_formula_num(ws, lr, lc, ftext, fmt, 0);
                        fix.push_back({r, c.col, Fix::FormulaError, c.v.ival});
                        break;
                    default:
                        err = worksheet_write_formula_num(ws, lr, lc, ftext, fmt, 0);
                        fix.push_back({r, c.col, Fix::FormulaNoCache, 0});
                        break;
                    }
                } else {
                    switch (c.type) {
                    case libxl::CellNumber: err = worksheet_write_number(ws, lr, lc, c.v.num, fmt); break;
                    case libxl::CellText: {
                        const std::string &s = m_book.string(c.v.str);
                        if (s.empty()) {
                            // The library drops empty texts; a placeholder is patched afterwards.
                            err = worksheet_write_number(ws, lr, lc, 0, fmt);
                            fix.push_back({r, c.col, Fix::EmptyText, 0});
                        } else {
                            err = worksheet_write_string(ws, lr, lc, protectEscapes(s, textBuf), fmt);
                        }
                        break;
                    }
                    case libxl::CellBoolean: err = worksheet_write_boolean(ws, lr, lc, c.v.ival, fmt); break;
                    case libxl::CellError:
                        err = worksheet_write_number(ws, lr, lc, 0, fmt);
                        fix.push_back({r, c.col, Fix::Error, c.v.ival});
                        break;
                    default:
                        if (fmt) {
                            err = worksheet_write_blank(ws, lr, lc, fmt);
                        } else {
                            // A blank in the default format, which the library would skip.
                            err = worksheet_write_number(ws, lr, lc, 0, nullptr);
                            fix.push_back({r, c.col, Fix::Blank, 0});
                        }
                        break;
                    }
                }
                // A cell outside the sheet limits is left out and the save goes on; a fixup
                // recorded for it later finds nothing to patch. Other errors end the save.
                if (err != LXW_NO_ERROR && err != LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE) {
                    workbook_close(wb);
                    *error = std::string("cannot write a cell: ") + lxw_strerror(err);
                    return false;
                }
            }
        }
    }
    // Writes the package and frees the workbook, so wb, the sheets and the cached formats must not
    // be used after this.
    const lxw_error closed = workbook_close(wb);
    if (closed != LXW_NO_ERROR) {
        *error = std::string("cannot write the workbook: ") + lxw_strerror(closed);
        return false;
    }

    // Reopening and rewriting the package costs time, so a book that needs no change stops here.
    bool needPatch = m_book.isDate1904() || anyVeryHidden;
    for (const auto &f : fixups)
        needPatch |= !f.empty();
    if (!needPatch)
        return true;
    int zerr = 0;
    zip_t *z = zip_open(path.c_str(), 0, &zerr);
    if (!z) {
        *error = "cannot reopen the written workbook";
        return false;
    }
    bool ok = true;
    for (size_t si = 0; si < fixups.size() && ok; ++si) {
        if (fixups[si].empty())
            continue;
        // The library numbers sheet parts from 1 in the order they were added, which is the order
        // of the first loop.
        const std::string part = "xl/worksheets/sheet" + std::to_string(si + 1) + ".xml";
        std::string xml;
        ok = readEntry(z, part.c_str(), &xml) && replaceEntry(z, part.c_str(), patchSheet(xml, fixups[si]));
    }
    // Both edits are made in one string, so the workbook part is replaced once.
    if (ok && (m_book.isDate1904() || anyVeryHidden)) {
        std::string xml;
        ok = readEntry(z, "xl/workbook.xml", &xml);
        if (ok && m_book.isDate1904()) {
            const size_t p = xml.find("<workbookPr");
            // 11 is the length of "<workbookPr", so the attribute lands directly after the element
            // name.
            if (p != std::string::npos)
                xml.insert(p + 11, " date1904=\"1\"");
        }
        if (ok && anyVeryHidden) {
            size_t p = xml.find("<sheets>");
            for (int si = 0; si < m_book.sheetCount() && p != std::string::npos; ++si) {
                // The trailing space keeps "<sheets>" from matching. One element is taken per
                // sheet, in book order, so si and p stay in step.
                p = xml.find("<sheet ", p + 1);
                if (p == std::string::npos)
                    break;
                const size_t end = xml.find("/>", p);
                if (m_book.sheetImpl(si)->hidden() == libxl::SheetVeryHidden && end != std::string::npos) {
                    // The state must lie before the end of this element, otherwise a later sheet's
                    // would be changed. An active sheet, written visible, has none and is left as
                    // it is. 14 is the length of the text replaced.
                    const size_t st = xml.find("state=\"hidden\"", p);
                    if (st != std::string::npos && st < end)
                        xml.replace(st, 14, "state=\"veryHidden\"");
                }
            }
        }
        ok = ok && replaceEntry(z, "xl/workbook.xml", xml);
    }
    // zip_close carries out the queued replacements. When it fails the archive stays open, so its
    // message is read before zip_discard. If an earlier step failed, closing is skipped and the
    // discard drops the queued changes.
    if (!ok || zip_close(z) < 0) {
        if (ok)
            *error = std::string("cannot finish the workbook: ") + zip_strerror(z);
        else
            *error = "cannot finish the workbook";
        zip_discard(z);
        return false;
    }
    return true;
}

} // namespace sheetengine
