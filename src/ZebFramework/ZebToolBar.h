#pragma once

#include "ZebFrameworkExport.h"
#include "ZebMainToolBar.h"

#include <QPointer>
#include <QToolBar>

// A main tool bar that also shows its commands in a tool-bar widget of the frame; the
// frame's layout puts the widget on top as the menu bar of its box.
class ZEBFRAMEWORK_EXPORT ZebToolBar : public ZebMainToolBar
{
public:
    ZebToolBar(ZebActionContainer *container, IZebToolBarBuilder *builder);
    ~ZebToolBar() override;

    QToolBar *widget() const { return bar; }

    bool addAction(const QString &page, const QString &group, const QString &name,
                   const QString &widgetName = QString(), int style = Qt::ToolButtonTextUnderIcon, int popupMode = 0,
                   const QString &beforeName = QString(), bool toPopupGroup = false) override;
    bool removeAction(const QString &page, const QString &group, const QString &name,
                      const QString &widgetName = QString()) override;

private:
    QAction *qActionOf(const QString &name) const;

    ZebActionContainer *commands;
    QPointer<QToolBar> bar;
};
