#include "ZebMdiSubWindow.h"

#include <QWidget>

ZebMdiSubWindow::ZebMdiSubWindow(QWidget *parent, Qt::WindowFlags flags) : QMdiSubWindow(parent, flags)
{
    // A closed child window goes, as the area's own sub-windows do.
    setAttribute(Qt::WA_DeleteOnClose);
}

void ZebMdiSubWindow::setChild(IZebMDIChild *c)
{
    child = c;
    if (auto *w = dynamic_cast<QWidget *>(c))
        setWidget(w);
}
