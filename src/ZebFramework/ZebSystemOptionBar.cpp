/*
 * Places actions and separators either directly on a ribbon bar or in a menu found by path, and
 * remembers each placement as an action with its path. removeAction() and clear() use these
 * entries to take things out again. Nothing is taken out on destruction, so a caller who wants the
 * bar emptied calls clear() first.
 */
#include "ZebSystemOptionBar.h"

#include "ZebLog_p.h"
#include "ZebMenuPath_p.h"

#include <RibbonBar.h>

#include <QAction>
#include <QMenu>

using GridRibbon::RibbonBar;

ZebSystemOptionBar::ZebSystemOptionBar(RibbonBar *bar)
    : bar(bar)
{
}

ZebSystemOptionBar::~ZebSystemOptionBar() = default;

void ZebSystemOptionBar::insertAction(QAction *action, const QString &menuPath, Qt::ToolButtonStyle style,
                                      const QString &beforeText)
{
    if (!bar || !action)
        return;
    if (!menuPath.isEmpty()) {
        QMenu *menu = ZebMenuPath::resolve(bar, menuPath, true, ZebMenuPath::Match::SameStr);
        if (menu && menu->parent() == bar) {
            // A top-level menu just made by the resolution: let the bar own it instead.
            const QString title = menu->title();
            bar->removeAction(menu->menuAction());
            delete menu;
            menu = bar->addMenu(title);
            // addMenu already adds the menu's action to the bar.
            if (!bar->actions().contains(menu->menuAction()))
                bar->QWidget::addAction(menu->menuAction());
        }
        if (menu)
            menu->insertAction(ZebMenuPath::findBefore(menu, beforeText), action);
    } else {
        // Without a menu path the action goes in through addAction and beforeText has no effect on
        // its position.
        if (!beforeText.isEmpty())
            ZEB_LOGGER("src\\ZebSystemOptionBar", 60).warning("%s", "RibbonBar的前插方法还未实现！");
        bar->addAction(action, style);
    }
    items.append({action, menuPath});
}

QAction *ZebSystemOptionBar::addSeparator(const QString &menuPath)
{
    if (!bar)
        return nullptr;
    QAction *separator = nullptr;
    if (!menuPath.isEmpty()) {
        QMenu *menu = ZebMenuPath::resolve(bar, menuPath, false, ZebMenuPath::Match::SameStr);
        // An unresolved path returns before the append, so no entry is left for a separator that
        // was never made.
        if (!menu)
            return nullptr;
        separator = menu->addSeparator();
    } else {
        separator = bar->addSeparator();
    }
    // Recording the separator lets removeAction() and clear() treat it like any other action.
    items.append({separator, menuPath});
    return separator;
}

void ZebSystemOptionBar::removeAction(QAction *action, const QString &menuPath)
{
    // Walking backwards keeps the remaining indexes right after removeAt. With entries A, B, A,
    // removing A drops index 2, skips 1 and drops 0, leaving B.
    for (int i = items.size() - 1; i >= 0; --i) {
        if (items.at(i).action != action)
            continue;
        if (!menuPath.isEmpty()) {
            if (QMenu *menu = ZebMenuPath::resolve(bar, menuPath, false, ZebMenuPath::Match::SameStr))
                menu->removeAction(action);
        } else if (bar) {
            bar->removeAction(action);
        }
        items.removeAt(i);
    }
}

void ZebSystemOptionBar::clear()
{
    while (!items.isEmpty()) {
        // The entry leaves the list before it is examined, so the loop ends even when the bar or
        // the action is null.
        const Entry e = items.takeLast();
        if (!bar || !e.action)
            continue;
        if (!e.menuPath.isEmpty()) {
            if (QMenu *menu = ZebMenuPath::resolve(bar, e.menuPath, true, ZebMenuPath::Match::SameStr))
                menu->removeAction(e.action);
        } else {
            bar->removeAction(e.action);
        }
    }
}
