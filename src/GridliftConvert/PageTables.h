#pragma once

#include <ZebPdfPage.h>

#include <QRectF>
#include <QString>
#include <QVector>

// The tables of a whole page, found by the engine's detector on the page rendered
// for it and, for a PDF, the page's own words. Areas are in page units (PDF points
// from the displayed page's top-left, pixels for a picture), as --area takes them.
namespace PageTables {

// A PDF page is rendered at this resolution for finding its tables.
constexpr double DetectionDpi = 150.0;
// A picture is scaled down to this long side at most.
constexpr int MaxPictureSide = 3000;

struct Found {
    QRectF table; // the table's text
    QRectF area;  // the area to convert: the text with a margin, as --area takes it
};

// picturePath: the picture document, or empty for a PDF page. Answers the tables in
// reading order; *error is set (and the list empty) when the page cannot be rendered.
QVector<Found> find(const ZebPdfPage &page, const QString &picturePath, QString *error);
// The areas to convert of find().
QVector<QRectF> detect(const ZebPdfPage &page, const QString &picturePath, QString *error);

// "x,y,w,h" in page units, as --area reads it.
QString areaText(const QRectF &area);

} // namespace PageTables
