/*
 * Draws a coloured rounded square with a centred glyph through one paint routine, which the pixmap
 * path reuses on a transparent canvas. Every measure derives from the target rectangle, so no
 * bitmap is stored or scaled.
 */
#include "DemoIconEngine.h"

#include <QPainter>
#include <QPainterPath>

DemoIconEngine::DemoIconEngine(const QColor &color, const QString &glyph)
    : m_color(color)
    , m_glyph(glyph)
{
}

void DemoIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    QColor fill = mode == QIcon::Disabled ? QColor(190, 190, 190) : m_color;
    if (mode == QIcon::Active)
        fill = fill.lighter(115);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leaves 6% free on each side for the outline, which straddles the edge: a 100-pixel square
    // gets a shape 88 wide.
    const QRectF r = QRectF(rect).adjusted(rect.width() * 0.06, rect.height() * 0.06, -rect.width() * 0.06,
                                           -rect.height() * 0.06);
    QPainterPath path;
    path.addRoundedRect(r, r.width() * 0.2, r.height() * 0.2);
    painter->fillPath(path, fill);
    painter->setPen(QPen(fill.darker(140), qMax(1.0, rect.width() / 24.0)));
    painter->drawPath(path);
    QFont f = painter->font();
    f.setPixelSize(qMax(6, int(r.height() * 0.55)));
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(Qt::white);
    painter->drawText(r, Qt::AlignCenter, m_glyph);
    painter->restore();
}

QPixmap DemoIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
}

QIconEngine *DemoIconEngine::clone() const
{
    // Colour and glyph are the whole state, so a new engine built from them is a full copy.
    return new DemoIconEngine(m_color, m_glyph);
}

QIcon DemoIconEngine::icon(const QColor &color, const QString &glyph)
{
    return QIcon(new DemoIconEngine(color, glyph));
}
