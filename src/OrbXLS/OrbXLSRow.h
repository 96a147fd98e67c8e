#pragma once

#include "OrbXLSCell.h"
#include "OrbXLSExport.h"

#include <QString>

class OrbXLSSheet;

// A numbered row of an OrbXLSSheet, optionally registered under a flag.
class ORBXLS_EXPORT OrbXLSRow
{
public:
    OrbXLSRow(OrbXLSSheet *sheet, int row, const QString &flag = QString());

    int row() const;
    int displayRow() const;
    QString &rowFlag();
    OrbXLSSheet *sheet() const;
    OrbXLSCell cells(int column);
    // The cell under the left column of the header with that name; a null handle without one.
    OrbXLSCell cellByName(const QString &name);

private:
    OrbXLSSheet *m_sheet;
    int m_row;
    QString m_flag;
};
