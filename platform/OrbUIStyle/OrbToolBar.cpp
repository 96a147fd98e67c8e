/*
 * Paints a flat bar in three layers, each over the last: panel colour, style sheet background,
 * bottom hairline.
 */
#include "OrbToolBar.h"

#include "OrbStyleColors.h"

#include <QPainter>
#include <QStyleOption>

OrbToolBar::OrbToolBar(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
}

bool OrbToolBar::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}

void OrbToolBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    painter.fillRect(rect(), OrbStyleColors::panel());
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(QPen(OrbStyleColors::border(), 0));
    // Half a pixel up is the middle of the last row: at height 30 the line runs at 29.5.
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
