/*
 * Fills a tree of context menus with actions looked up by name in an action container. Adding and
 * removing both turn the path into a menu through menuFor(), where an empty path means the root
 * menu. Adding creates missing sub-menus, removing doesn't.
 */
#include "ZebMenuBar.h"

#include "ZebActionContainer.h"
#include "ZebMenuPath_p.h"

#include <QMenu>

IZebMenuBar::~IZebMenuBar() = default;

ZebMenuBar::ZebMenuBar(ZebActionContainer *c, QWidget *frameWidget) : container(c), rootMenu(new QMenu(frameWidget))
{
    rootMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal is passed on unchanged, so the position is still in the menu's coordinates, not
    // the frame widget's.
    QObject::connect(rootMenu.data(), &QWidget::customContextMenuRequested, frameWidget,
                     &QWidget::customContextMenuRequested);
}

ZebMenuBar::~ZebMenuBar()
{
    // The frame widget is the menu's parent and may have deleted it already; the QPointer is then
    // null and delete does nothing.
    delete rootMenu.data();
}

QMenu *ZebMenuBar::menuFor(const QString &menuPath, bool create) const
{
    if (menuPath.isEmpty())
        return rootMenu;
    return ZebMenuPath::resolve(rootMenu, menuPath, create, ZebMenuPath::Match::SameStr);
}

void ZebMenuBar::addAction(const QString &menuPath, const QString &name)
{
    addActionFrom(menuPath, name, container);
}

void ZebMenuBar::addActionFrom(const QString &menuPath, const QString &name, ZebActionContainer *other)
{
    // A null container and an unknown name both give -1. Checking this before menuFor() keeps a
    // failed call from leaving an empty sub-menu behind.
    const int index = other ? other->indexOfAction(name) : -1;
    if (index < 0 || !rootMenu)
        return;
    QAction *action = other->entryAt(index).qAction;
    QMenu *menu = menuFor(menuPath, true);
    if (!menu || !action)
        return;
    menu->addAction(action);
    // The frame widget carries the action too, so its shortcut works there.
    if (QWidget *owner = rootMenu->parentWidget())
        owner->addAction(action);
}

void ZebMenuBar::addSeparator(const QString &menuPath)
{
    if (QMenu *menu = menuFor(menuPath, true))
        menu->addSeparator();
}

void ZebMenuBar::removeAction(const QString &menuPath, const QString &name)
{
    const int index = container ? container->indexOfAction(name) : -1;
    if (index < 0)
        return;
    // Takes the action out of this menu only; it stays on the frame widget.
    if (QMenu *menu = menuFor(menuPath, false))
        menu->removeAction(container->entryAt(index).qAction);
}

void ZebMenuBar::clear()
{
    if (rootMenu)
        rootMenu->clear();
}
