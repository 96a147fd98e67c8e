/*
 * Stateless helpers that find ribbon objects from a widget and adjust the buttons of a group. The
 * lookups climb parent widgets and give null when nothing matches, so callers test the result.
 */
#include "ZebRibbonUtil_p.h"

#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonPage.h>

#include <QCursor>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <QWindow>

using namespace GridRibbon;

namespace ZebRibbonUtil {

// The climb starts at the parent, so a main window passed in is not returned for itself; the
// nearest one above it is.
RibbonMainWindow *mainWindowOf(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *mw = qobject_cast<RibbonMainWindow *>(w))
            return mw;
    }
    return nullptr;
}

RibbonBar *ribbonBarOf(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *bar = qobject_cast<RibbonBar *>(w))
            return bar;
    }
    // A group whose parent chain does not reach a bar can still name its bar through its page.
    if (auto *group = qobject_cast<const RibbonGroup *>(widget)) {
        if (group->page())
            return group->page()->ribbonBar();
    }
    return nullptr;
}

QToolButton *optionToolButton(RibbonGroup *group)
{
    if (!group)
        return nullptr;
    QAction *option = group->optionButtonAction();
    const auto buttons = group->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolButton *b : buttons) {
        // Without the test of option, a button with no default action would match a group with no
        // option action, null against null.
        if (option && b->defaultAction() == option)
            return b;
    }
    return nullptr;
}

void refreshMenuWindows(QWidget *widget)
{
    if (!widget || !widget->layout())
        return;
    QLayout *layout = widget->layout();
    const QList<QAction *> actions = widget->actions();
    for (int i = 0; i < layout->count(); ++i) {
        auto *button = qobject_cast<QToolButton *>(layout->itemAt(i)->widget());
        if (!button)
            continue;
        QMenu *menu = button->menu();
        // The layout index doubles as the index into actions(), so this fallback relies on both
        // lists having the same order.
        if (!menu && i < actions.size())
            menu = actions.at(i)->menu();
        // Menus without a native window have nothing to renew, and visible ones are skipped
        // because setParent would hide them.
        if (menu && menu->windowHandle() && !menu->isVisible()) {
            // Re-parenting a window drops its native window; the next show makes a new one.
            menu->setParent(menu->parentWidget(), menu->windowFlags());
        }
    }
}

bool pointerInside(const QWidget *widget)
{
    if (!widget)
        return false;
    // For a widget at global (100, 50) sized 200 by 30, x from 100 to 299 and y from 50 to 79
    // count as inside.
    const QRect r(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return r.contains(QCursor::pos());
}

void detachOptionButton(QToolButton *option, RibbonGroup *group)
{
    if (!option || !group)
        return;
    // Both forms are needed: Qt does not match a SIGNAL-style disconnect with a function-pointer
    // connection, nor the reverse.
    QObject::disconnect(option, SIGNAL(triggered(QAction *)), group, SIGNAL(actionTriggered(QAction *)));
    QObject::disconnect(option, &QToolButton::triggered, group, &RibbonGroup::actionTriggered);
}

} // namespace ZebRibbonUtil
