#pragma once

#include "IZebMainForm.h"
#include "ZebFrameworkExport.h"

#include <QMdiSubWindow>
#include <QPointer>

// What a sub-window's companion hears when its sub-window gains or keeps the focus.
class ZEBFRAMEWORK_EXPORT ZebMdiCompanion : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void activated();
    void deactivated();
    void reactivated();
};

// A sub-window that knows its child and an optional companion; it is deleted when closed.
class ZEBFRAMEWORK_EXPORT ZebMdiSubWindow : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit ZebMdiSubWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // Makes the child's widget the sub-window's widget.
    void setChild(IZebMDIChild *child);

    QPointer<ZebMdiCompanion> companion;
    IZebMDIChild *child = nullptr;
};
