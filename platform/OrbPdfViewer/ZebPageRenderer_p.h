#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QThreadPool>
#include <QTransform>

#include <memory>

class ZebPdfDocument;

// What one cached picture shows: a page (or one tile of it) at a scale, rotation and device
// pixel ratio. The scale is in device pixels per page unit.
struct ZebRenderKey
{
    quint64 document = 0;
    int page = -1;
    qint64 scale = 0; // device pixels per page unit x 10000
    int rotation = 0;
    int dpr = 100;    // device pixel ratio x 100
    int tile = -1;    // -1: the whole page; else row * columns + column

    double scaleValue() const { return scale / 10000.0; }
    ZebRenderKey whole() const { ZebRenderKey k = *this; k.tile = -1; return k; }
    bool operator==(const ZebRenderKey &o) const
    {
        return document == o.document && page == o.page && scale == o.scale && rotation == o.rotation
            && dpr == o.dpr && tile == o.tile;
    }
};
uint qHash(const ZebRenderKey &key, uint seed = 0);

// Where a page (rotated) lands in image pixels: page units -> pixels of the rotated picture.
QTransform zebPageToImage(const QSizeF &pageSize, int rotation, double scale);
QSize zebImageSize(const QSizeF &pageSize, int rotation, double scale); // rotated picture size

// Renders pages in a thread pool and keeps the results in a cache bounded by a memory budget.
// Lives in the GUI thread; results arrive there as QPixmap.
class ZebPageRenderer : public QObject
{
    Q_OBJECT
public:
    static constexpr int TileSize = 512;

    explicit ZebPageRenderer(QObject *parent = nullptr);
    ~ZebPageRenderer() override;

    void setDocument(std::shared_ptr<ZebPdfDocument> document);
    void setBudget(qint64 bytes);

    // The cached picture, or a null pixmap after queueing its rendering (higher priority first).
    QPixmap pixmap(const ZebRenderKey &key, int priority);
    // The latest whole-page picture of the page at any scale and rotation, for drawing scaled
    // while the exact one renders.
    bool fallback(int page, QPixmap *pixmap, ZebRenderKey *key) const;
    // Drops queued (not started) work, e.g. after a page change or zoom.
    void cancelQueued();
    bool isBusy() const { return !m_pending.isEmpty(); }

    // Called in this object's thread when a job has finished.
    void deliver(const ZebRenderKey &key, const QImage &image);

signals:
    void rendered(const ZebRenderKey &key);

private:

    std::shared_ptr<ZebPdfDocument> m_document;
    QThreadPool m_pool;
    QCache<ZebRenderKey, QPixmap> m_cache; // cost in KB
    QSet<ZebRenderKey> m_pending;
    QHash<int, QPair<ZebRenderKey, QPixmap>> m_latest; // page -> last whole picture
};
