#pragma once

#include "OrbXLSExport.h"

#include <QRect>
#include <QString>

// One column header of a header block: the cells it covers (left and right
// columns, top and bottom rows; QRect() is the null rectangle), the caption
// written there, the name it is found by, and a value the library carries
// along without reading it.
struct ORBXLS_EXPORT OrbXLSHeader
{
    QRect rect;
    QString caption;
    QString name;
    int userData = 0;
};

// A caption placed over a range of cells; same layout as a header.
typedef OrbXLSHeader OrbXLSCellInfo;
