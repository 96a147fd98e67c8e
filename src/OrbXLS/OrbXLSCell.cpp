/*
 * Forwards reads and writes of a cell to the sheet behind its row object, so the handle stores no
 * cell content. The row number is asked from that object on each call. The handle only borrows the
 * row object and must not be used once the sheet has deleted its rows.
 */
#include "OrbXLSCell.h"

#include "OrbXLSRow.h"
#include "OrbXLSSheet.h"

OrbXLSCell::OrbXLSCell(OrbXLSRow *row, int column)
    : m_row(row)
    , m_column(column)
{
}

bool OrbXLSCell::isNull() const
{
    // Accessors test this first because they dereference the row pointer right after it.
    return !m_row || m_column < 0;
}

int OrbXLSCell::row() const
{
    return m_row ? m_row->row() : -1;
}

int OrbXLSCell::displayRow() const
{
    // Without a row object this gives 0, since row() answers -1.
    return row() + 1;
}

int OrbXLSCell::col() const
{
    return m_column;
}

QString OrbXLSCell::value() const
{
    return isNull() ? QString() : m_row->sheet()->value(row(), m_column);
}

QString OrbXLSCell::formula() const
{
    return isNull() ? QString() : m_row->sheet()->formula(row(), m_column);
}

bool OrbXLSCell::setFormula(const QString &text)
{
    return !isNull() && m_row->sheet()->setFormula(row(), m_column, text);
}

bool OrbXLSCell::setFormulaNum(const QString &text, double value)
{
    return !isNull() && m_row->sheet()->setFormulaNum(row(), m_column, text, value);
}

bool OrbXLSCell::setFormat(const OrbXLSFormat &format)
{
    return !isNull() && m_row->sheet()->setCellFormat(row(), m_column, format);
}

OrbXLSFormat OrbXLSCell::format() const
{
    return isNull() ? OrbXLSFormat() : m_row->sheet()->format(row(), m_column);
}

bool OrbXLSCell::setValue(const QString &text)
{
    if (isNull() || text.isEmpty())
        return false;
    return m_row->sheet()->setValue(row(), m_column, text);
}

OrbXLSRow *OrbXLSCell::xlsRow() const
{
    return m_row;
}
