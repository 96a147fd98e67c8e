#pragma once

#include "OrbPdfViewerExport.h"

#include <QGraphicsObject>
#include <QMutex>
#include <QRectF>

// An identification area: a rectangle the user drew over the page. It lives in the viewer's scene,
// whose units are the page units of the unrotated page, so its geometry does not change with the
// zoom or the rotation. Owned by the viewer's scene.
class ORBPDFVIEWER_EXPORT OrbDiagramItem : public QGraphicsObject
{
    Q_OBJECT
public:
    enum Handle { NoHandle = -1, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, Body };

    explicit OrbDiagramItem(int id, const QRectF &pageRect, QGraphicsItem *parent = nullptr);

    int id() const { return m_id; }

    // The area in page units (points of the unrotated page for a PDF, pixels for a picture).
    // Safe to call from another thread while the GUI thread moves the item.
    QRectF actualCoords() const;
    void setActualCoords(const QRectF &pageRect);

    // Which handle (or the body) lies under a point given in viewport pixels of the view.
    Handle handleAt(const QPoint &viewportPos, const class QGraphicsView *view) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Handle squares are drawn and hit at this size in screen pixels, whatever the zoom.
    static constexpr int HandleSize = 8;

private:
    friend class ZebPdfViewer;
    void setPixelScale(double viewPixelsPerUnit); // keeps handles a fixed size on screen

    const int m_id;
    double m_pixelScale = 1.0;
    QRectF m_rect;
    mutable QMutex m_mutex; // guards m_rect against readers on the recognition thread
};
