#pragma once

#include <QColor>
#include <QIcon>
#include <QIconEngine>

// Vector icons for the demo: a coloured rounded square with a glyph, drawn at whatever size
// and density is asked for, so they stay sharp at every scale.
class DemoIconEngine : public QIconEngine
{
public:
    DemoIconEngine(const QColor &color, const QString &glyph);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

    static QIcon icon(const QColor &color, const QString &glyph);

private:
    QColor m_color;
    QString m_glyph;
};
