#include "ZebMdiArea.h"

#include <QChildEvent>
#include <QTabBar>
#include <QTimer>

ZebMdiArea::ZebMdiArea(QWidget *parent) : QMdiArea(parent)
{
}

void ZebMdiArea::childEvent(QChildEvent *event)
{
    QMdiArea::childEvent(event);
    if (event->type() != QEvent::ChildAdded || !event->child()->isWidgetType())
        return;
    // The child is still being constructed, and the area wires a new tab bar after
    // adding it: route close requests through tabCloseRequested once that is done, so
    // the form decides what closes.
    QTimer::singleShot(0, this, [this] {
        for (QTabBar *bar : findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly)) {
            disconnect(bar, SIGNAL(tabCloseRequested(int)), this, nullptr);
            connect(bar, &QTabBar::tabCloseRequested, this, &ZebMdiArea::tabCloseRequested, Qt::UniqueConnection);
        }
    });
}
