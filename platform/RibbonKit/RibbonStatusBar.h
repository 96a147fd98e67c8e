#pragma once

#include "RibbonKitExport.h"

#include <QStatusBar>

namespace GridRibbon {

// The status bar of a ribbon main window: a QStatusBar that can also hold separators.
class RIBBONKIT_EXPORT RibbonStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit RibbonStatusBar(QWidget *parent = nullptr);

    // A thin vertical line after the parts added so far; answers it.
    QWidget *addSeparator();
    QWidget *addPermanentSeparator();
};

} // namespace GridRibbon
