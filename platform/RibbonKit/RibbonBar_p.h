#pragma once

// Not part of the kit's interface: the ribbon bar's state.

#include "RibbonBar.h"

#include <QHash>
#include <QPointer>

class QShortcut;

namespace GridRibbon {

class RibbonKeyTips;
class RibbonTab;
class RibbonTitleButton;

struct RibbonBar::Private
{
    QList<RibbonPage *> pages;
    QHash<RibbonPage *, RibbonTab *> tabs;
    int current = -1;
    bool minimized = false;
    bool maximized = false;
    bool titleBarVisible = true;
    bool frameTheme = false;
    bool backstageVisible = false;

    RibbonTabBar *tabBar = nullptr;
    RibbonSystemButton *systemButton = nullptr;
    RibbonQuickAccessBar *quickAccess = nullptr;
    RibbonTitleButton *minButton = nullptr;
    RibbonTitleButton *maxButton = nullptr;
    RibbonTitleButton *closeButton = nullptr;
    QShortcut *minimizeShortcut = nullptr;
    QHash<QAction *, Qt::ToolButtonStyle> optionStyles;
    QHash<QObject *, QString> keyTips;
    RibbonKeyTips *keyTipManager = nullptr;
    QPointer<QWidget> watchedWindow;

    // Manual move of a frameless window where the platform offers no system move.
    bool dragging = false;
    QPoint dragOffset;

    bool titleRowShown() const { return titleBarVisible && frameTheme; }
};

} // namespace GridRibbon
