/*
 * Connects an engine sheet with row objects, a flag lookup and a header block. Cell text,
 * formulas, formats and sizes pass to the engine sheet, while row objects only serve to address
 * cells. Headers are collected through headers() first, then writeHeaders() turns them into rows
 * and captions; data rows come after that, since it deletes the row objects made before. Without
 * an engine sheet, reads give empty values or -1 and writes give false.
 */
#include "OrbXLSSheet.h"

#include "OrbLibXL.h"
#include "OrbXLSHeaders.h"
#include "OrbXLSRow.h"

namespace {
// Sheet protection that still lets the user format cells and select unlocked cells.
constexpr int kProtectionAllow = 0x4004;
} // namespace

OrbXLSSheet::OrbXLSSheet(OrbXLSReadWrite *owner, libxl::ISheetT<wchar_t> *sheet)
    : m_owner(owner)
    , m_sheet(sheet)
    , m_headers(new OrbXLSHeaders)
{
}

OrbXLSSheet::~OrbXLSSheet()
{
    // Row objects and headers are owned here; the engine sheet is not, and is left alone.
    clearRows();
    delete m_headers;
}

QString OrbXLSSheet::name() const
{
    return m_sheet ? OrbLibXL::wChar_t2QString(m_sheet->name()) : QString();
}

OrbXLSRow *OrbXLSSheet::insertRow(int index, const QString &flag)
{
    // A row already at this index is returned as it is, and the flag passed in is ignored.
    if (OrbXLSRow *existing = m_rows.value(index, nullptr))
        return existing;
    OrbXLSRow *row = new OrbXLSRow(this, index, flag);
    m_rows.insert(index, row);
    // A flag used for two rows points to the one inserted later.
    if (!flag.isEmpty())
        m_flags.insert(flag, index);
    return row;
}

OrbXLSRow *OrbXLSSheet::appendRow(const QString &flag)
{
    // The map is sorted by row number, so after rows 0, 1 and 5 the next one is 6; gaps are not
    // filled.
    return insertRow(m_rows.isEmpty() ? 0 : m_rows.lastKey() + 1, flag);
}

OrbXLSRow *OrbXLSSheet::rows(int index) const
{
    return m_rows.value(index, nullptr);
}

OrbXLSRow *OrbXLSSheet::findRow(const QString &flag) const
{
    const auto it = m_flags.constFind(flag);
    return it == m_flags.constEnd() ? nullptr : rows(it.value());
}

OrbXLSCell OrbXLSSheet::cells(int row, int column) const
{
    // A row without a row object gives a null handle, even if the engine sheet has text there.
    OrbXLSRow *rowObject = rows(row);
    return rowObject ? OrbXLSCell(rowObject, column) : OrbXLSCell();
}

// Writes keep the cell's format (see setCellFormat); the engine would
// otherwise reset it to the default format.
QString OrbXLSSheet::value(int row, int column) const
{
    return m_sheet ? OrbLibXL::wChar_t2QString(m_sheet->readStr(row, column)) : QString();
}

bool OrbXLSSheet::setValue(int row, int column, const QString &text)
{
    return m_sheet
        && m_sheet->writeStr(row, column, OrbLibXL::qString2WChar_t(text).c_str(), m_sheet->cellFormat(row, column),
                             libxl::CellText);
}

QString OrbXLSSheet::formula(int row, int column) const
{
    return m_sheet ? OrbLibXL::wChar_t2QString(m_sheet->readFormula(row, column)) : QString();
}

bool OrbXLSSheet::setFormula(int row, int column, const QString &text)
{
    return m_sheet && m_sheet->writeFormula(row, column, OrbLibXL::qString2WChar_t(text).c_str(), m_sheet->cellFormat(row, column));
}

bool OrbXLSSheet::setFormulaNum(int row, int column, const QString &text, double value)
{
    return m_sheet
        && m_sheet->writeFormulaNum(row, column, OrbLibXL::qString2WChar_t(text).c_str(), value,
                                    m_sheet->cellFormat(row, column));
}

OrbXLSFormat OrbXLSSheet::format(int row, int column) const
{
    if (!m_sheet || row <= 0)
        return OrbXLSFormat();
    return OrbXLSFormat(m_sheet->cellFormat(row, column));
}

bool OrbXLSSheet::setCellFormat(int row, int column, const OrbXLSFormat &format)
{
    return m_sheet && m_sheet->setCellFormat(row, column, format.libFormat());
}

double OrbXLSSheet::colWidth(int column) const
{
    return m_sheet ? m_sheet->colWidth(column) : -1.0;
}

bool OrbXLSSheet::setColWidth(int column, double width)
{
    return m_sheet && m_sheet->setCol(column, column, width, nullptr, false);
}

double OrbXLSSheet::rowHeight(int row) const
{
    return m_sheet ? m_sheet->rowHeight(row) : -1.0;
}

bool OrbXLSSheet::setRowHeight(int row, double height)
{
    return m_sheet && m_sheet->setRow(row, height, nullptr, false);
}

bool OrbXLSSheet::mergerCell(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    return m_sheet && m_sheet->setMerge(firstRow, lastRow, firstColumn, lastColumn);
}

bool OrbXLSSheet::mergerCell(const QRect &rect)
{
    // Both directions must be one cell or less to be refused: left 0, right 2, top 0, bottom 0
    // still merges three cells.
    if (rect.left() >= rect.right() && rect.top() >= rect.bottom())
        return false;
    return mergerCell(rect.top(), rect.bottom(), rect.left(), rect.right());
}

void OrbXLSSheet::setCellInfo(const OrbXLSCellInfo &info)
{
    // The caption goes into the top left cell, the one a merged range shows. The merge result is
    // dropped, since a one-cell range answers false without being an error.
    setValue(info.rect.top(), info.rect.left(), info.caption);
    mergerCell(info.rect);
}

OrbXLSHeaders *OrbXLSSheet::headers() const
{
    return m_headers;
}

void OrbXLSSheet::writeHeaders()
{
    // Row pointers and cell handles taken earlier dangle from here on, even when there are no
    // headers to write.
    clearRows();
    const QRect all = m_headers->coords();
    if (all.isNull())
        return;
    // Headers covering rows 0 to 1 give the flags #HEADER_Flag_0 and #HEADER_Flag_1, and the next
    // appendRow() then makes row 2.
    for (int i = all.top(); i <= all.bottom(); ++i)
        insertRow(i, QStringLiteral("#HEADER_Flag_%1").arg(i));
    for (int i = 0; i < m_headers->count(); ++i) {
        const OrbXLSHeader *header = m_headers->headers(i);
        setValue(header->rect.top(), header->rect.left(), header->caption);
        if (header->rect.left() < header->rect.right() || header->rect.top() < header->rect.bottom())
            mergerCell(header->rect.top(), header->rect.bottom(), header->rect.left(), header->rect.right());
    }
}

void OrbXLSSheet::setProtect(bool on)
{
    if (m_sheet)
        m_sheet->setProtect(on, nullptr, kProtectionAllow);
}

bool OrbXLSSheet::protect() const
{
    return m_sheet && m_sheet->protect();
}

void OrbXLSSheet::setSplit(int row, int column)
{
    if (m_sheet)
        m_sheet->split(row, column);
}

OrbXLSReadWrite *OrbXLSSheet::xlsReadWrite() const
{
    return m_owner;
}

libxl::ISheetT<wchar_t> *OrbXLSSheet::item() const
{
    return m_sheet;
}

void OrbXLSSheet::clearRows()
{
    // Both maps are emptied together, as a flag left behind could later find an unrelated row with
    // the same number. Cells in the engine sheet keep their content.
    qDeleteAll(m_rows);
    m_rows.clear();
    m_flags.clear();
}
