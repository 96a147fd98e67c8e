/*
 * Ties one engine sheet to cell objects kept in row records, and reports row events to a callback.
 * Records are made on demand by rows(), so even a lookup through cells() adds a record for the row
 * it asks about and can raise count(). Appended cells belong to the sheet, and remove() and
 * clear() delete the objects without erasing what they wrote to the engine. On destruction the
 * cells go first, then the engine sheet is removed from its book unless detachSheet() has already
 * cut the tie.
 */
#include "OrbSheet.h"

#include "OrbExcel.h"

#include <QStringList>

OrbSheet::OrbSheet(OrbExcel *workbook, const QString &name)
    : m_workbook(workbook)
{
    libxl::IBookT<wchar_t> *book = m_workbook ? m_workbook->item() : nullptr;
    if (!book)
        return;
    // The engine may refuse the name and return null. The object still exists then, but its engine
    // operations return false.
    m_sheet = book->addSheet(qstring2wchar_t(name).c_str(), nullptr);
    if (!m_sheet)
        return;
    m_sheet->setPrintGridlines(true);
    m_sheet->clear(0, 0xFFFFF, 0, 0x3FFF);
}

OrbSheet::~OrbSheet()
{
    clear(-1);
    deleteSheet();
}

QString OrbSheet::name() const
{
    return m_sheet ? wchar_t2QString(m_sheet->name()) : QString();
}

OrbNotifyMode OrbSheet::notifyMode() const
{
    return m_notifyMode;
}

void OrbSheet::setNotifyMode(OrbNotifyMode mode)
{
    m_notifyMode = mode;
}

OrbCell *OrbSheet::newCell(int row, int column, const OrbExcelCellAtt &att)
{
    // The cell is not registered yet, but its constructor has already applied a new format to the
    // position. The caller owns it until append() accepts it.
    return new OrbCell(this, row, column, att);
}

void OrbSheet::append(OrbCell *cell)
{
    // The first cell at a position wins. A cell refused here is not taken over, so the caller
    // still has to delete it.
    if (!cell || cells(cell->row(), cell->column()))
        return;
    rows(cell->row()).cells.append(cell);
}

void OrbSheet::remove(int row, int column)
{
    OrbCell *cell = cells(row, column);
    if (!cell || !rows(row).cells.removeOne(cell))
        return;
    cell->clear();
    delete cell;
}

void OrbSheet::clear(int row)
{
    // -1 stands for all rows. The recursive calls empty the cell lists but keep the row records,
    // so the map does not change under this loop and count() stays the same.
    if (row == -1) {
        for (auto &entry : m_rows)
            clear(entry.first);
        return;
    }
    const auto it = m_rows.find(row);
    if (it == m_rows.end())
        return;
    // The record's list is emptied before the first deletion, so it never names a deleted cell.
    const QList<OrbCell *> cells = it->second.cells;
    it->second.cells.clear();
    for (OrbCell *cell : cells) {
        cell->clear();
        delete cell;
    }
}

OrbCell *OrbSheet::cells(const QString &id)
{
    // "3,2" means row 3, column 2. Keeping empty parts makes "1,,2" three parts, which is rejected
    // rather than read as "1,2".
    const QStringList parts = id.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return nullptr;
    return cells(parts.at(0).toInt(nullptr, 10), parts.at(1).toInt(nullptr, 10));
}

OrbCell *OrbSheet::cells(int row, int column)
{
    for (OrbCell *cell : rows(row).cells) {
        if (cell->row() == row && cell->column() == column)
            return cell;
    }
    return nullptr;
}

void OrbSheet::newRows(int first, int last)
{
    // Both ends are included and existing records are left as they are; a first above last adds
    // nothing.
    for (int index = first; index <= last; ++index) {
        if (m_rows.find(index) != m_rows.end())
            continue;
        OrbExcelRow record;
        record.row = index;
        record.level = -1;
        m_rows.emplace(index, record);
    }
}

bool OrbSheet::setRowHeight(int row, double height)
{
    return m_sheet && m_sheet->setRow(row, height, nullptr, false);
}

OrbExcelRow &OrbSheet::rows(int row)
{
    newRows(row, row);
    // The call above guarantees the record, so find() cannot miss.
    return m_rows.find(row)->second;
}

int OrbSheet::count() const
{
    // Counts row records, including those without cells, not the rows used in the engine sheet.
    return int(m_rows.size());
}

bool OrbSheet::groupRows(int first, int last, bool collapsed)
{
    return m_sheet && m_sheet->groupRows(first, last, collapsed);
}

bool OrbSheet::groupCols(int first, int last, bool collapsed)
{
    return m_sheet && m_sheet->groupCols(first, last, collapsed);
}

bool OrbSheet::merge(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    return m_sheet && m_sheet->setMerge(firstRow, lastRow, firstColumn, lastColumn);
}

OrbExcel *OrbSheet::excel() const
{
    return m_workbook;
}

libxl::ISheetT<wchar_t> *OrbSheet::item() const
{
    return m_sheet;
}

void OrbSheet::setNotifyEvent(OrbRowNotifyEvent callback)
{
    m_notifyEvent = callback;
}

void OrbSheet::notify(const OrbExcelRow &row, int value, OrbRowNotification notification)
{
    // The first call passes the row itself as the related row; only a level match below leads to a
    // second call, with the related record found.
    if (m_notifyEvent)
        m_notifyEvent(this, row, value, row, notification);
    OrbExcelRow related;
    if (m_notifyMode == OrbNotifyLevelUp)
        related = getLevelRow(row, true);
    else if (m_notifyMode == OrbNotifyLevelDown)
        related = getLevelRow(row, false);
    else
        return;
    if (isValidRow(related) && m_notifyEvent)
        m_notifyEvent(this, row, value, related, OrbRowLevelNotification);
}

OrbExcelRow OrbSheet::getLevelRow(const OrbExcelRow &row, bool upwards)
{
    const int level = row.level;
    if (upwards) {
        // Takes the nearest row above with a strictly greater level. With levels 2, 1, 1 in rows 0
        // to 2, a search from row 2 passes row 1, since 1 is not greater than 1, and returns row
        // 0. Rows without a record get one with level -1 on the way.
        for (int index = row.row - 1; index >= 0; --index) {
            const OrbExcelRow &candidate = rows(index);
            if (candidate.level > level)
                return candidate;
        }
    } else {
        for (int index = row.row + 1; index < count(); ++index) {
            const OrbExcelRow &candidate = rows(index);
            if (candidate.level > level)
                return candidate;
        }
    }
    // A default record stands for no match; notify() filters it with isValidRow().
    return OrbExcelRow();
}

void OrbSheet::deleteSheet()
{
    libxl::IBookT<wchar_t> *book = m_workbook ? m_workbook->item() : nullptr;
    if (!book || !m_sheet)
        return;
    // Find the sheet by identity: a refused or renamed sheet must never take
    // another sheet of the book with it.
    for (int index = 0; index < book->sheetCount(); ++index) {
        if (book->getSheet(index) == m_sheet) {
            book->delSheet(index);
            break;
        }
    }
    // Forgetting the pointer makes a second call return early.
    m_sheet = nullptr;
}

void OrbSheet::detachSheet()
{
    // Leaves the engine sheet to the book; the destructor then finds nothing to delete there.
    m_sheet = nullptr;
}

bool OrbSheet::isValidRow(const OrbExcelRow &row)
{
    return row.row >= 0;
}
