/*
 * Draws a rectangle over a page and tells which part of it lies under a viewport point. The
 * rectangle is held in page units, while handles, their hit zones and the bounding margin are
 * sized in screen pixels. Painting, hit testing and bounds read the rectangle through
 * actualCoords(), which takes the mutex.
 */
#include "OrbDiagramItem.h"

#include <QGraphicsView>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

const QColor AreaColor(0x1e, 0x6f, 0xd9);

// Handle positions on the rectangle, in the order of OrbDiagramItem::Handle.
QPointF handlePoint(const QRectF &r, int handle)
{
    switch (handle) {
    case OrbDiagramItem::TopLeft: return r.topLeft();
    case OrbDiagramItem::Top: return QPointF(r.center().x(), r.top());
    case OrbDiagramItem::TopRight: return r.topRight();
    case OrbDiagramItem::Right: return QPointF(r.right(), r.center().y());
    case OrbDiagramItem::BottomRight: return r.bottomRight();
    case OrbDiagramItem::Bottom: return QPointF(r.center().x(), r.bottom());
    case OrbDiagramItem::BottomLeft: return r.bottomLeft();
    default: return QPointF(r.left(), r.center().y());
    }
}

} // namespace

// Normalizing turns a rectangle dragged up or left, with negative width or height, into the same
// area with positive sizes.
OrbDiagramItem::OrbDiagramItem(int id, const QRectF &pageRect, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_id(id), m_rect(pageRect.normalized())
{
    setFlag(ItemIsSelectable, true);
    setZValue(10);
}

QRectF OrbDiagramItem::actualCoords() const
{
    QMutexLocker lock(&m_mutex);
    return m_rect;
}

void OrbDiagramItem::setActualCoords(const QRectF &pageRect)
{
    // Must come before the lock: the scene may call boundingRect() from here, which locks the same
    // non-recursive mutex, and it needs the old bounds before they change.
    prepareGeometryChange();
    QMutexLocker lock(&m_mutex);
    m_rect = pageRect.normalized();
}

// Zero and negative scales are ignored because boundingRect() divides by this value.
void OrbDiagramItem::setPixelScale(double viewPixelsPerUnit)
{
    if (viewPixelsPerUnit > 0 && viewPixelsPerUnit != m_pixelScale) {
        prepareGeometryChange();
        m_pixelScale = viewPixelsPerUnit;
    }
}

QRectF OrbDiagramItem::boundingRect() const
{
    // 12 screen pixels expressed in page units, so 6 units at a scale of 2; room for the outer
    // half of a handle and the pen.
    const double margin = (HandleSize + 4) / m_pixelScale;
    return actualCoords().adjusted(-margin, -margin, margin, margin);
}

OrbDiagramItem::Handle OrbDiagramItem::handleAt(const QPoint &viewportPos, const QGraphicsView *view) const
{
    const QRectF r = actualCoords();
    const QTransform toViewport = view->viewportTransform();
    // Handles are hit only while selected, as they are drawn only then, and go before the body
    // they overlap. Each reaches 6 pixels either way from its centre; where two overlap, the
    // earlier in enum order wins.
    if (isSelected()) {
        for (int h = TopLeft; h <= Left; ++h) {
            const QPointF p = toViewport.map(handlePoint(r, h));
            if (qAbs(p.x() - viewportPos.x()) <= HandleSize / 2 + 2 && qAbs(p.y() - viewportPos.y()) <= HandleSize / 2 + 2)
                return Handle(h);
        }
    }
    if (toViewport.map(QPolygonF(r)).containsPoint(QPointF(viewportPos), Qt::OddEvenFill))
        return Body;
    return NoHandle;
}

void OrbDiagramItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = actualCoords();
    QColor fill = AreaColor;
    fill.setAlpha(36);
    QPen pen(AreaColor, 2);
    // Keeps the outline 2 pixels wide at any zoom.
    pen.setCosmetic(true);
    if (!isSelected())
        pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(fill);
    painter->drawRect(r);
    if (!isSelected())
        return;
    // Handles are squares of fixed screen size, so they are drawn in viewport coordinates.
    const QTransform world = painter->worldTransform();
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen handlePen(AreaColor, 1);
    painter->setPen(handlePen);
    painter->setBrush(Qt::white);
    for (int h = TopLeft; h <= Left; ++h) {
        const QPointF p = world.map(handlePoint(r, h));
        painter->drawRect(QRectF(p.x() - HandleSize / 2.0, p.y() - HandleSize / 2.0, HandleSize, HandleSize));
    }
    painter->restore();
}
