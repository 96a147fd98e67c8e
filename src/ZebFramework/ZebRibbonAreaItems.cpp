/*
 * Places actions in one ribbon area and records each with its menu path, so that the same spot can
 * be found again for removal. The target is looked up on every call, and its owner is held through
 * a guarded pointer; once that is gone, adding does nothing and removing only drops records.
 * Actions are not owned and are kept as plain pointers, so each must outlive its entry.
 */
#include "ZebRibbonAreaItems.h"

#include "ZebMenuPath_p.h"

#include <RibbonBackstageView.h>
#include <RibbonQuickAccessBar.h>
#include <RibbonSystemButton.h>

#include <QAction>
#include <QMenu>

using namespace GridRibbon;

ZebRibbonAreaItems::ZebRibbonAreaItems(RibbonSystemButton *systemButton)
    : systemButton(systemButton)
{
}

ZebRibbonAreaItems::ZebRibbonAreaItems(RibbonQuickAccessBar *quickAccessBar)
    : quickAccessBar(quickAccessBar)
{
}

ZebRibbonAreaItems::~ZebRibbonAreaItems() = default;

QWidget *ZebRibbonAreaItems::targetWidget() const
{
    if (quickAccessBar)
        return quickAccessBar;
    if (!systemButton)
        return nullptr;
    // A backstage takes precedence over a menu on the button's default action.
    if (systemButton->backstage())
        return systemButton->backstage();
    QAction *def = systemButton->defaultAction();
    return def ? def->menu() : nullptr;
}

void ZebRibbonAreaItems::addAction(QAction *action, const QString &menuPath, const QString &beforeText)
{
    QWidget *target = targetWidget();
    if (!target || !action)
        return;
    QWidget *widget = menuPath.isEmpty() ? target
                                         : ZebMenuPath::resolve(target, menuPath, true, ZebMenuPath::Match::SameStr);
    if (!widget)
        return;
    // The entry is recorded only after a successful insertion, so items never lists an action that
    // found no place.
    widget->insertAction(ZebMenuPath::findBefore(widget, beforeText), action);
    items.append({action, menuPath});
}

void ZebRibbonAreaItems::takeOut(const Entry &e)
{
    QWidget *target = targetWidget();
    if (!target || !e.action)
        return;
    if (e.menuPath.isEmpty()) {
        target->removeAction(e.action);
        if (quickAccessBar)
            quickAccessBar->deleteAction(e.action);
    } else if (QMenu *menu = ZebMenuPath::resolve(target, e.menuPath, false, ZebMenuPath::Match::SameStr)) {
        menu->removeAction(e.action);
    }
}

void ZebRibbonAreaItems::removeAction(QAction *action, const QString &menuPath)
{
    for (int i = 0; i < items.size(); ++i) {
        // Action and path must both match, so the same action under another path stays. One call
        // drops one entry.
        if (items.at(i).action == action && items.at(i).menuPath == menuPath) {
            takeOut(items.at(i));
            items.removeAt(i);
            return;
        }
    }
}

void ZebRibbonAreaItems::clear()
{
    // Each entry leaves the list before it is taken out, so the loop ends even when the target no
    // longer exists.
    while (!items.isEmpty())
        takeOut(items.takeLast());
}
