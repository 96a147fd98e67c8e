#include "OrbToolBar.h"

#include "OrbStyleColors.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QStyleOption>

OrbToolBar::OrbToolBar(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
}

bool OrbToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            button->setProperty("orbHover", event->type() == QEvent::Enter);
            button->update();
        }
    }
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
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}
