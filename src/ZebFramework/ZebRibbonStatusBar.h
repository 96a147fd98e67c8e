#pragma once

#include "IZebStatusBar.h"
#include "ZebFrameworkExport.h"

#include <RibbonStatusBar.h>

// The kit's status bar behind the framework's status-bar interface.
class ZEBFRAMEWORK_EXPORT ZebRibbonStatusBar : public GridRibbon::RibbonStatusBar, public IZebStatusBar
{
    Q_OBJECT
public:
    explicit ZebRibbonStatusBar(QWidget *parent = nullptr) : GridRibbon::RibbonStatusBar(parent) {}

    void addWidget(QWidget *widget, int stretch) override { QStatusBar::addWidget(widget, stretch); }
    void addSeparator() override { GridRibbon::RibbonStatusBar::addSeparator(); }
    int insertWidget(int index, QWidget *widget, int stretch) override
    {
        return QStatusBar::insertWidget(index, widget, stretch);
    }
    void removeWidget(QWidget *widget) override { QStatusBar::removeWidget(widget); }
    void statusHook(QStringList &) override {}

    // Removes every action of the widget, the last first.
    virtual void clearActions();
};
