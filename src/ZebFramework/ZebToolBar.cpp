/*
 * Mirrors the commands of a main tool bar in a QToolBar, finding each QAction by its command name
 * in the container.
 */
#include "ZebToolBar.h"

#include "ZebActionContainer.h"

#include <QToolBar>

ZebToolBar::ZebToolBar(ZebActionContainer *container, IZebToolBarBuilder *builder)
    : ZebMainToolBar(container, builder), commands(container), bar(new QToolBar)
{
}

ZebToolBar::~ZebToolBar()
{
    // The bar is created without a parent but may be given one later. If that parent deletes it
    // first, the QPointer is null and this delete does nothing.
    delete bar.data();
}

QAction *ZebToolBar::qActionOf(const QString &name) const
{
    const int index = commands ? commands->indexOfAction(name) : -1;
    return index >= 0 ? commands->entryAt(index).qAction : nullptr;
}

bool ZebToolBar::addAction(const QString &page, const QString &group, const QString &name, const QString &widgetName,
                           int style, int popupMode, const QString &beforeName, bool toPopupGroup)
{
    const bool placed =
        ZebMainToolBar::addAction(page, group, name, widgetName, style, popupMode, beforeName, toPopupGroup);
    // Commands meant for a named widget are not mirrored. The result returned is the base class's
    // alone.
    if (QAction *action = qActionOf(name); action && bar && widgetName.isEmpty())
        bar->addAction(action);
    return placed;
}

bool ZebToolBar::removeAction(const QString &page, const QString &group, const QString &name,
                              const QString &widgetName)
{
    // The action is looked up before the base class removes the command.
    if (QAction *action = qActionOf(name); action && bar)
        bar->removeAction(action);
    return ZebMainToolBar::removeAction(page, group, name, widgetName);
}
