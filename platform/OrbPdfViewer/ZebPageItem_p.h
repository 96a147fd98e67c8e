#pragma once

#include <QGraphicsItem>

#include <functional>
#include <memory>

class ZebPdfDocument;
class ZebPageRenderer;

// The page in the viewer's scene, at 0,0 in page units. It paints the cached picture that matches
// the view exactly (one device pixel per image pixel), or, while that renders, the latest picture
// of the page scaled; very large zooms are painted in tiles of the visible part only.
class ZebPageItem : public QGraphicsItem
{
public:
    explicit ZebPageItem(ZebPageRenderer *renderer);

    void setPage(std::shared_ptr<ZebPdfDocument> document, int index);
    void setViewRotation(int degrees);
    int pageIndex() const { return m_index; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Called after each paint: whether everything exposed was drawn at the exact resolution.
    std::function<void(bool complete)> onPainted;

    // Whole-page pictures up to this many pixels; above it the page is painted in tiles.
    static constexpr qint64 WholePageLimit = 8LL * 1000 * 1000;

private:
    bool drawFallback(QPainter *painter);

    ZebPageRenderer *m_renderer;
    std::shared_ptr<ZebPdfDocument> m_document;
    int m_index = -1;
    int m_rotation = 0;
    QSizeF m_size;
};
