/*
 * Paints one page by asking the renderer for a picture whose key matches the view's scale,
 * rotation and pixel ratio. If it is missing, the request queues it and an older picture, when
 * there is one, is drawn scaled meanwhile. Pages above WholePageLimit are put together from tiles
 * covering the exposed part, and onPainted tells whether anything was missing.
 */
#include "ZebPageItem_p.h"

#include "ZebPageRenderer_p.h"
#include "ZebPdfDocument_p.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QWidget>
#include <QtMath>

namespace {

// Moves a logical coordinate onto a whole device pixel: 10.4 at ratio 1.5 is 15.6 pixels, which
// rounds to 16 and gives 10.67.
double snap(double logical, double dpr)
{
    return std::round(logical * dpr) / dpr;
}

} // namespace

ZebPageItem::ZebPageItem(ZebPageRenderer *renderer) : m_renderer(renderer)
{
    setFlag(ItemUsesExtendedStyleOption, true); // exposedRect drives which tiles are needed
}

void ZebPageItem::setPage(std::shared_ptr<ZebPdfDocument> document, int index)
{
    prepareGeometryChange();
    m_document = std::move(document);
    // Tests the member because the parameter has been moved from. A null document leaves index -1
    // and an empty size, and paint() then draws nothing.
    m_index = m_document ? index : -1;
    m_size = m_document ? m_document->pageSize(index) : QSizeF();
    update();
}

// The bounds stay in unrotated page units, so no geometry change is announced. The value has to
// agree with the turn in the view's transform, since paint() draws pictures that are already
// turned.
void ZebPageItem::setViewRotation(int degrees)
{
    m_rotation = degrees;
    update();
}

QRectF ZebPageItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

bool ZebPageItem::drawFallback(QPainter *painter)
{
    QPixmap pixmap;
    ZebRenderKey key;
    if (!m_renderer->fallback(m_index, &pixmap, &key))
        return false;
    // Undoes the stored picture's own scale and turn, so that its pixels land on page units before
    // the current transform places them; a picture made at scale 2 is halved first.
    const QTransform imageToPage = zebPageToImage(m_size, key.rotation, key.scaleValue()).inverted();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setTransform(imageToPage * painter->worldTransform());
    painter->drawPixmap(QRectF(pixmap.rect()), pixmap, QRectF(pixmap.rect()));
    painter->restore();
    return true;
}

void ZebPageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (!m_document || m_index < 0)
        return;
    const QRectF pageRect = boundingRect();
    painter->fillRect(pageRect, Qt::white);

    const QTransform world = painter->worldTransform();
    // Length of the transformed x unit, which also holds at 90 degrees, where m11 is 0.
    const double viewScale = std::sqrt(world.m11() * world.m11() + world.m12() * world.m12());
    const double dpr = widget ? widget->devicePixelRatioF() : painter->device()->devicePixelRatioF();
    ZebRenderKey key;
    key.document = m_document->serial();
    key.page = m_index;
    // Rounding lets practically equal zooms share a cache entry: 1.5 at ratio 2 gives 30000. The
    // scale is read back from the key below so that sizes here match those in the render job.
    key.scale = qMax<qint64>(1, qRound64(viewScale * dpr * 10000.0));
    key.rotation = m_rotation;
    key.dpr = qRound(dpr * 100.0);
    const double scale = key.scaleValue();
    const QSize imageSize = zebImageSize(m_size, m_rotation, scale);
    const QPointF mapped = world.mapRect(pageRect).topLeft();
    const QPointF origin(snap(mapped.x(), dpr), snap(mapped.y(), dpr));

    bool complete = true;
    if (qint64(imageSize.width()) * imageSize.height() <= WholePageLimit) {
        const QPixmap pixmap = m_renderer->pixmap(key, 10);
        if (pixmap.isNull()) {
            drawFallback(painter);
            complete = false;
        } else {
            painter->save();
            painter->resetTransform();
            painter->drawPixmap(QRectF(origin, QSizeF(pixmap.size()) / dpr), pixmap, QRectF(pixmap.rect()));
            painter->restore();
            // Neighbouring pages at the same zoom, so that turning a page shows it at once.
            for (int neighbour : {m_index + 1, m_index - 1}) {
                if (neighbour < 0 || neighbour >= m_document->pageCount())
                    continue;
                const QSize size = zebImageSize(m_document->pageSize(neighbour), m_rotation, scale);
                if (qint64(size.width()) * size.height() <= WholePageLimit) {
                    ZebRenderKey next = key;
                    next.page = neighbour;
                    // Called only to queue the picture; priority 0 lets the shown page go first.
                    m_renderer->pixmap(next, 0);
                }
            }
        }
    } else {
        // A small whole-page picture stands in for tiles that are not there yet.
        if (!drawFallback(painter)) {
            ZebRenderKey preview = key;
            // Aims at about two million pixels: a 500 x 1000 page gets scale 2, stored as 20000.
            preview.scale = qMax<qint64>(1, qRound64(std::sqrt(double(2000000) / (m_size.width() * m_size.height())) * 10000.0));
            m_renderer->pixmap(preview, 9);
        }
        const QTransform pageToImage = zebPageToImage(m_size, m_rotation, scale);
        const QRect exposed = pageToImage.mapRect(option->exposedRect).toAlignedRect().intersected(QRect(QPoint(0, 0), imageSize));
        const int tile = ZebPageRenderer::TileSize;
        // Rounded up to count a partial last column: 1300 pixels make 3 columns, so row 1, column
        // 2 is tile 5. The render job decodes the number with the same formula, and both must stay
        // alike.
        const int columns = (imageSize.width() + tile - 1) / tile;
        painter->save();
        painter->resetTransform();
        for (int row = exposed.top() / tile; row <= exposed.bottom() / tile; ++row) {
            for (int column = exposed.left() / tile; column <= exposed.right() / tile; ++column) {
                ZebRenderKey tileKey = key;
                tileKey.tile = row * columns + column;
                const QPixmap pixmap = m_renderer->pixmap(tileKey, 10);
                if (pixmap.isNull()) {
                    complete = false;
                    continue;
                }
                const QPointF at = origin + QPointF(column * tile, row * tile) / dpr;
                painter->drawPixmap(QRectF(at, QSizeF(pixmap.size()) / dpr), pixmap, QRectF(pixmap.rect()));
            }
        }
        painter->restore();
    }
    if (onPainted)
        onPainted(complete);
}
