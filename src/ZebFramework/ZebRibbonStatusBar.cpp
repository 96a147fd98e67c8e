/*
 * Strips a status bar of its actions, walking a copy of the list that removals leave untouched.
 */
#include "ZebRibbonStatusBar.h"

#include <QAction>

IZebStatusBar::~IZebStatusBar() = default;

void ZebRibbonStatusBar::clearActions()
{
    const QList<QAction *> all = actions();
    for (int i = all.size() - 1; i >= 0; --i)
        removeAction(all.at(i));
}
