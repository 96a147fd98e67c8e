/*
 * Paints the background by asking the current style for PE_Widget, with state and palette taken
 * from the widget.
 */
#include "OrbBaseWidget.h"

#include <QPainter>
#include <QStyleOption>

OrbBaseWidget::OrbBaseWidget(QWidget *parent)
    : QWidget(parent)
{
}

void OrbBaseWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
