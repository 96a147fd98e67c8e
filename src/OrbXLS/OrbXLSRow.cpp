/*
 * Ties a row number to its sheet and hands out cell handles that point back to this object, so it
 * must outlive them.
 */
#include "OrbXLSRow.h"

#include "OrbXLSHeaders.h"
#include "OrbXLSSheet.h"

OrbXLSRow::OrbXLSRow(OrbXLSSheet *sheet, int row, const QString &flag)
    : m_sheet(sheet)
    , m_row(row)
    , m_flag(flag)
{
}

int OrbXLSRow::row() const
{
    return m_row;
}

int OrbXLSRow::displayRow() const
{
    return m_row + 1;
}

QString &OrbXLSRow::rowFlag()
{
    // Changing this text does not re-register the row; findRow() uses the sheet's own map.
    return m_flag;
}

OrbXLSSheet *OrbXLSRow::sheet() const
{
    return m_sheet;
}

OrbXLSCell OrbXLSRow::cells(int column)
{
    return OrbXLSCell(this, column);
}

OrbXLSCell OrbXLSRow::cellByName(const QString &name)
{
    const OrbXLSHeader *header = m_sheet ? m_sheet->headers()->findHeader(name) : nullptr;
    if (!header)
        return OrbXLSCell();
    // A header spanning columns 2 to 4 gives the cell in column 2.
    return OrbXLSCell(this, header->rect.left());
}
