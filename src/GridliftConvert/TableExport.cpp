/*
 * Reads the sheets of a workbook into plain tables and writes such a table as CSV, JSON or
 * Markdown text. readSheets opens the book, copies the value, number format and merge state of
 * each used cell, and closes the book again, so the writers work on the copies alone. Merged
 * ranges are settled while reading: the top-left cell carries the spans and the others are marked
 * covered, which each writer then blanks or leaves out. render picks the writer for a format and
 * has no text to give for a workbook.
 */
#include "TableExport.h"

#include <SheetEngine.h>
#include <ZebTableView.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <memory>

namespace TableExport {

namespace {

// A book is given back through its own release() and not through delete, so the smart pointer
// needs this deleter. It makes the early returns in loadBook and readSheets close the book as
// well.
struct BookDeleter
{
    void operator()(libxl::IBookT<wchar_t> *book) const
    {
        if (book)
            book->release();
    }
};
using BookPtr = std::unique_ptr<libxl::IBookT<wchar_t>, BookDeleter>;

// Answers an open book owned by the caller, or null with the error set. The engine's message is
// copied into a QString before the return releases the book that holds it.
BookPtr loadBook(const QString &path, QString *error)
{
    BookPtr book(createXLSBook(false));
    if (!book) {
        *error = QStringLiteral("no spreadsheet engine");
        return nullptr;
    }
    if (!book->load(path.toStdWString().c_str())) {
        *error = QString::fromWCharArray(book->errorMessage());
        return nullptr;
    }
    return book;
}

// Whole numbers below 1e15 print as plain integers, and that bound also keeps the cast to qint64
// in range. Others get 15 significant digits, which hides binary rounding: 0.1 + 0.2 gives 0.3,
// not 0.30000000000000004. NaN and infinity take the second way, as they must not be cast.
QString numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// Quotes a field only when it holds a comma, a quote or a line break. The text 5" pipe, steel has
// its quote doubled and is then wrapped in quotes; plain text passes unchanged.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Backslashes are doubled first; done later, that step would also double the ones put before each
// bar. Likewise \r\n is replaced before \n, or a stray \r would stay behind. The text a|b becomes
// a\|b.
QString markdownField(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return text;
}

// The names are part of the JSON output, so renaming one changes what readers of that output see.
const char *typeName(Cell::Type type)
{
    switch (type) {
    case Cell::Text:
        return "text";
    case Cell::Number:
        return "number";
    case Cell::Boolean:
        return "boolean";
    case Cell::Error:
        return "error";
    case Cell::Empty:
        break;
    }
    return "empty";
}

} // namespace

// Ignores case and also takes "markdown". An unknown name leaves *format as it was.
bool parseFormat(const QString &name, Format *format)
{
    const QString n = name.toLower();
    if (n == QLatin1String("xlsx"))
        *format = Format::Xlsx;
    else if (n == QLatin1String("csv"))
        *format = Format::Csv;
    else if (n == QLatin1String("json"))
        *format = Format::Json;
    else if (n == QLatin1String("md") || n == QLatin1String("markdown"))
        *format = Format::Markdown;
    else
        return false;
    return true;
}

// The suffix comes without a dot, as writeNewFile expects it.
QString suffix(Format format)
{
    switch (format) {
    case Format::Csv:
        return QStringLiteral("csv");
    case Format::Json:
        return QStringLiteral("json");
    case Format::Markdown:
        return QStringLiteral("md");
    case Format::Xlsx:
        break;
    }
    return QStringLiteral("xlsx");
}

namespace {

// The used range of one sheet of an open book, from A1.
Table readOpenSheet(libxl::IBookT<wchar_t> *book, libxl::ISheetT<wchar_t> *sheet)
{
    // The last row and column are used as ends one past the final used cell, so they serve as
    // counts. Cells before the first used row or column stay Empty, which keeps each index here
    // equal to the sheet's own.
    Table table;
    table.rows = sheet->lastRow();
    table.columns = sheet->lastCol();
    table.cells = QVector<QVector<Cell>>(table.rows, QVector<Cell>(table.columns));
    for (int r = sheet->firstRow(); r < table.rows; ++r) {
        for (int c = sheet->firstCol(); c < table.columns; ++c) {
            Cell &cell = table.cells[r][c];
            // Stays null for a cell that none of the cases below reads; each read call fills it in
            // beside the value.
            libxl::IFormatT<wchar_t> *format = nullptr;
            switch (sheet->cellType(r, c)) {
            case libxl::CellNumber:
                cell.type = Cell::Number;
                cell.number = sheet->readNum(r, c, &format);
                cell.text = numberText(cell.number);
                break;
            case libxl::CellText:
                cell.type = Cell::Text;
                cell.text = QString::fromWCharArray(sheet->readStr(r, c, &format));
                break;
            case libxl::CellBoolean:
                cell.type = Cell::Boolean;
                cell.number = sheet->readBool(r, c, &format) ? 1 : 0;
                cell.text = cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                break;
            case libxl::CellError:
                cell.type = Cell::Error;
                // Called for the format alone: every error cell gets the same text whatever its
                // error code.
                sheet->readError(r, c, &format);
                cell.text = QStringLiteral("#ERROR");
                break;
            default:
                break;
            }
            // General leaves numFormat empty, and toJson then writes no "format" key.
            if (format && format->numFormat() != libxl::NumFormatGeneral)
                cell.numFormat = QString::fromWCharArray(book->customNumFormat(format->numFormat()));
        }
    }
    for (int i = 0; i < sheet->mergeSize(); ++i) {
        int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
        // The bounds are inclusive, and a range that reaches outside the cells read is skipped,
        // since marking it would index past the vectors. Rows 2 to 4 give a rowSpan of 4 - 2 + 1 =
        // 3.
        if (!sheet->merge(i, &r0, &r1, &c0, &c1) || r0 < 0 || c0 < 0 || r1 >= table.rows || c1 >= table.columns)
            continue;
        table.cells[r0][c0].rowSpan = r1 - r0 + 1;
        table.cells[r0][c0].colSpan = c1 - c0 + 1;
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c)
                table.cells[r][c].covered = r != r0 || c != c0;
        }
    }
    return table;
}

} // namespace

// On failure *tables is left untouched, because the old content is cleared only once the book is
// open and has a sheet.
bool readSheets(const QString &workbook, QVector<Table> *tables, QString *error)
{
    BookPtr book = loadBook(workbook, error);
    if (!book)
        return false;
    if (book->sheetCount() < 1) {
        *error = QStringLiteral("the workbook has no sheet");
        return false;
    }
    tables->clear();
    for (int i = 0; i < book->sheetCount(); ++i)
        tables->append(readOpenSheet(book.get(), book->getSheet(i)));
    return true;
}

// A covered cell still writes an empty field, so columns stay aligned: a label merged over two
// columns before a 5 gives "Total,,5". Every row, the last one too, ends in CRLF.
QByteArray toCsv(const Table &table)
{
    QString out;
    for (const QVector<Cell> &row : table.cells) {
        QStringList fields;
        for (const Cell &cell : row)
            fields << csvField(cell.covered ? QString() : cell.text);
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// Covered cells are left out, so a row's array can be shorter than the column count. Readers must
// place a cell by its "row" and "column" values and not by its position in the array.
QByteArray toJson(const Table &table)
{
    QJsonArray rows;
    for (int r = 0; r < table.rows; ++r) {
        QJsonArray cells;
        for (int c = 0; c < table.columns; ++c) {
            const Cell &cell = table.cells[r][c];
            if (cell.covered)
                continue;
            QJsonObject o{{"row", r}, {"column", c}, {"type", typeName(cell.type)}};
            if (cell.type == Cell::Number)
                o.insert("value", cell.number);
            else if (cell.type == Cell::Boolean)
                o.insert("value", cell.number != 0);
            else if (cell.type == Cell::Empty)
                o.insert("value", QJsonValue::Null);
            else
                o.insert("value", cell.text);
            // Spans are written only when above 1; a missing key means 1.
            if (cell.rowSpan > 1)
                o.insert("rowSpan", cell.rowSpan);
            if (cell.colSpan > 1)
                o.insert("colSpan", cell.colSpan);
            if (!cell.numFormat.isEmpty())
                o.insert("format", cell.numFormat);
            cells.append(o);
        }
        rows.append(cells);
    }
    const QJsonObject root{{"rows", table.rows}, {"columns", table.columns}, {"cells", rows}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Markdown has no merged cells, so covered ones come out blank and the columns still line up. A
// table without rows or columns gives no text at all.
QByteArray toMarkdown(const Table &table)
{
    if (table.rows == 0 || table.columns == 0)
        return QByteArray();
    QString out;
    for (int r = 0; r < table.rows; ++r) {
        QStringList fields;
        for (const Cell &cell : table.cells[r])
            fields << markdownField(cell.covered ? QString() : cell.text);
        out += QStringLiteral("| ") + fields.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
        // The first row serves as the header, since a Markdown table needs the dashed line right
        // after its first row.
        if (r == 0) {
            QStringList rule;
            for (int c = 0; c < table.columns; ++c)
                rule << QStringLiteral("---");
            out += QStringLiteral("| ") + rule.join(QStringLiteral(" | ")) + QStringLiteral(" |\n");
        }
    }
    return out.toUtf8();
}

// Xlsx has no text form and gives an empty array; deliver() copies the workbook's bytes for that
// format instead of calling this.
QByteArray render(const Table &table, Format format)
{
    switch (format) {
    case Format::Csv:
        return toCsv(table);
    case Format::Json:
        return toJson(table);
    case Format::Markdown:
        return toMarkdown(table);
    case Format::Xlsx:
        break;
    }
    return QByteArray();
}

} // namespace TableExport
