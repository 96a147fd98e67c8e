/*
 * Computes where a group's title strip goes and paints it by handing the style the icon at the
 * largest size it offers.
 */
#include "ZebGroupOptionButton.h"

#include <CommonStyle.h>

#include <QPainter>
#include <QStyleOptionToolButton>

ZebGroupOptionButton::ZebGroupOptionButton(QWidget *parent)
    : QToolButton(parent)
{
}

QRect ZebGroupOptionButton::stripGeometry(const QRect &groupRect, int width, int height, int decreaseWidth,
                                          int fontHeight)
{
    const int h = height == 0 ? fontHeight + 1 : height;
    // bottom() is the last row inside the rectangle: with rows 0 to 99 and h 14, the strip fills
    // rows 85 to 98.
    const int top = groupRect.bottom() - h;
    if (decreaseWidth == 0)
        return QRect(groupRect.left(), top, width, h);
    // A decrease of 6 moves the left edge in by 2 and narrows the strip by 6.
    if (decreaseWidth > 2)
        return QRect(groupRect.left() + (decreaseWidth - 2) / 2, top, width - decreaseWidth, h);
    return QRect(groupRect.left(), top, width - 2, h);
}

void ZebGroupOptionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    opt.iconSize = opt.icon.actualSize(QSize(16777215, 16777215), QIcon::Normal, QIcon::On);
    style()->drawPrimitive(GridRibbon::kitPrimitive(GridRibbon::PE_RibbonOptionButton), &opt, &painter, this);
}
