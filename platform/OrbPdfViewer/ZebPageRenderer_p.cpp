/*
 * Turns page keys into pixmaps with the help of worker threads. pixmap() answers from the cache or
 * starts a RenderJob, whose image returns through a queued call to deliver(), which caches it and
 * emits rendered(). Jobs never touch the cache or the pending set themselves, so neither needs a
 * lock. Results are matched by document serial, so late ones for a replaced document are dropped.
 */
#include "ZebPageRenderer_p.h"

#include "ZebPdfDocument_p.h"
#include "ZebPdfPage.h"

#include <QPointer>
#include <QRunnable>
#include <QtMath>

#include <limits>

// A different seed for each field keeps equal values, such as page 1 and tile 1, from cancelling
// out in the XOR.
uint qHash(const ZebRenderKey &key, uint seed)
{
    return ::qHash(key.document, seed) ^ ::qHash(key.page, seed + 1) ^ ::qHash(key.scale, seed + 2)
        ^ ::qHash((key.rotation << 20) ^ (key.dpr << 8), seed + 3) ^ ::qHash(key.tile, seed + 4);
}

QTransform zebPageToImage(const QSizeF &pageSize, int rotation, double scale)
{
    // Turning about the origin can push the page to negative coordinates, and the shift brings it
    // back: 100 x 200 at 90 degrees spans x from -200 to 0 and moves right by 200.
    QTransform t = QTransform::fromScale(scale, scale) * QTransform().rotate(rotation);
    const QRectF box = t.mapRect(QRectF(QPointF(0, 0), pageSize));
    return t * QTransform::fromTranslate(-box.left(), -box.top());
}

QSize zebImageSize(const QSizeF &pageSize, int rotation, double scale)
{
    // The 0.01 absorbs floating-point excess, so 150.000001 gives 150 and not 151.
    const QSize size(qMax(1, qCeil(pageSize.width() * scale - 0.01)), qMax(1, qCeil(pageSize.height() * scale - 0.01)));
    return (rotation == 90 || rotation == 270) ? size.transposed() : size;
}

namespace {

class RenderJob : public QRunnable
{
public:
    RenderJob(ZebPageRenderer *renderer, std::shared_ptr<ZebPdfDocument> doc, const ZebRenderKey &key)
        : m_renderer(renderer), m_doc(std::move(doc)), m_key(key)
    {
    }

    void run() override
    {
        const QSizeF pageSize = m_doc->pageSize(m_key.page);
        const double scale = m_key.scaleValue();
        // The engine renders upright; the rotated picture is made by exact 90-degree turns.
        const QSize upright = zebImageSize(pageSize, 0, scale);
        const QSize rotated = zebImageSize(pageSize, m_key.rotation, scale);
        QRect clip;
        if (m_key.tile >= 0) {
            const int columns = (rotated.width() + ZebPageRenderer::TileSize - 1) / ZebPageRenderer::TileSize;
            const QRect tile(QPoint((m_key.tile % columns) * ZebPageRenderer::TileSize,
                                    (m_key.tile / columns) * ZebPageRenderer::TileSize),
                             QSize(ZebPageRenderer::TileSize, ZebPageRenderer::TileSize));
            const QRect inRotated = tile.intersected(QRect(QPoint(0, 0), rotated));
            // Maps the tile back onto the upright picture. With 1000 x 2000 upright and a
            // 90-degree turn, tile 5 is cut at the edge to 512 x 488 at (512, 512), and its clip
            // becomes 488 x 512 at (512, 976).
            QTransform toRotated = QTransform().rotate(m_key.rotation);
            const QRectF box = toRotated.mapRect(QRectF(QPointF(0, 0), QSizeF(upright)));
            toRotated *= QTransform::fromTranslate(-box.left(), -box.top());
            clip = toRotated.inverted().mapRect(QRectF(inRotated)).toAlignedRect();
        }
        QImage image = m_doc->render(m_key.page, upright, clip, true, true, ZebPdfPage::maxRenderPixels());
        if (!image.isNull() && m_key.rotation != 0)
            image = image.transformed(QTransform().rotate(m_key.rotation));
        if (!image.isNull())
            image.setDevicePixelRatio(m_key.dpr / 100.0);
        // The renderer waits for the pool in its destructor, so it outlives this call.
        ZebPageRenderer *renderer = m_renderer;
        const ZebRenderKey key = m_key;
        // QPixmap belongs to the GUI thread, so a QImage is handed over through the event loop.
        // The lambda holds copies because the pool deletes the job after run().
        QMetaObject::invokeMethod(
            renderer, [renderer, key, image]() { renderer->deliver(key, image); }, Qt::QueuedConnection);
    }

private:
    ZebPageRenderer *m_renderer;
    std::shared_ptr<ZebPdfDocument> m_doc;
    ZebRenderKey m_key;
};

} // namespace

ZebPageRenderer::ZebPageRenderer(QObject *parent) : QObject(parent)
{
    // The PDF engine renders one page at a time; a second thread keeps pictures and the
    // image turns and compositing of the next job going meanwhile.
    m_pool.setMaxThreadCount(2);
    setBudget(256LL * 1024 * 1024);
}

ZebPageRenderer::~ZebPageRenderer()
{
    // Waiting jobs are dropped first, so only those already running are waited for.
    m_pool.clear();
    m_pool.waitForDone();
}

void ZebPageRenderer::setDocument(std::shared_ptr<ZebPdfDocument> document)
{
    m_pool.clear();
    m_pending.clear();
    m_cache.clear();
    m_latest.clear();
    m_document = std::move(document);
}

void ZebPageRenderer::setBudget(qint64 bytes)
{
    m_cache.setMaxCost(int(qBound<qint64>(1024, bytes / 1024, std::numeric_limits<int>::max())));
}

QPixmap ZebPageRenderer::pixmap(const ZebRenderKey &key, int priority)
{
    if (const QPixmap *hit = m_cache.object(key))
        return *hit;
    // The pending check keeps repeated paints from queueing the same picture twice.
    if (m_document && key.document == m_document->serial() && !m_pending.contains(key)) {
        m_pending.insert(key);
        m_pool.start(new RenderJob(this, m_document, key), priority);
    }
    return QPixmap();
}

bool ZebPageRenderer::fallback(int page, QPixmap *pixmap, ZebRenderKey *key) const
{
    const auto it = m_latest.constFind(page);
    if (it == m_latest.constEnd())
        return false;
    *key = it->first;
    *pixmap = it->second;
    return true;
}

void ZebPageRenderer::cancelQueued()
{
    // A job already running is not stopped; its picture still arrives in deliver() and is cached.
    m_pool.clear();
    m_pending.clear();
}

void ZebPageRenderer::deliver(const ZebRenderKey &key, const QImage &image)
{
    // Done before the checks, so that a picture that failed to render can be requested again.
    m_pending.remove(key);
    if (!m_document || key.document != m_document->serial() || image.isNull())
        return;
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(image.devicePixelRatio());
    // 1000 x 1000 pixels at 4 bytes each cost 3907; the added 1 keeps tiny pictures from costing
    // nothing.
    const qint64 kb = qint64(pixmap.width()) * pixmap.height() * 4 / 1024 + 1;
    if (key.tile < 0) {
        m_latest.insert(key.page, qMakePair(key, pixmap));
        // Keep the scaled stand-ins of only a few pages alive besides the cache.
        if (m_latest.size() > 5) {
            // When page 10 has just arrived, pages 8 to 12 stay.
            for (auto it = m_latest.begin(); it != m_latest.end();) {
                if (qAbs(it.key() - key.page) > 2)
                    it = m_latest.erase(it);
                else
                    ++it;
            }
        }
    }
    // The cache owns this copy and deletes it at once if it exceeds the whole budget, so the
    // pointer is not kept. Inserting before the signal lets a repaint find the picture.
    m_cache.insert(key, new QPixmap(pixmap), int(qMin<qint64>(kb, std::numeric_limits<int>::max())));
    emit rendered(key);
}
