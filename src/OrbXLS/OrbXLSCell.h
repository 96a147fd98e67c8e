#pragma once

#include "OrbXLSExport.h"
#include "OrbXLSFormat.h"

#include <QString>

class OrbXLSRow;

// A value handle for one cell: a row object and a column. A null handle
// (no row object or a negative column) reads empty and writes nothing.
class ORBXLS_EXPORT OrbXLSCell
{
public:
    OrbXLSCell(OrbXLSRow *row = nullptr, int column = -1);

    bool isNull() const;
    int row() const;
    int displayRow() const;
    int col() const;
    QString value() const;
    QString formula() const;
    bool setFormula(const QString &text);
    bool setFormulaNum(const QString &text, double value);
    bool setFormat(const OrbXLSFormat &format);
    OrbXLSFormat format() const;
    // An empty text leaves the cell as it is.
    bool setValue(const QString &text);
    OrbXLSRow *xlsRow() const;

private:
    OrbXLSRow *m_row;
    int m_column;
};
