/*
 * Keeps a registry of ribbon pages and the groups on them, searchable by title. Deletion runs
 * downwards: the list deletes its items, and each item deletes its groups and then, if owned, its
 * page. An item removed with take() escapes this and becomes the caller's to delete.
 */
#include "ZebRibbonPageList.h"

#include "ZebGroup.h"

#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonPage.h>

using GridRibbon::RibbonBar;
using GridRibbon::RibbonPage;

ZebRibbonPageItem::ZebRibbonPageItem(RibbonPage *page, bool owned)
    : page(page)
    , owned(owned)
{
    if (!page)
        return;
    page->setContextMenuPolicy(Qt::CustomContextMenu);
    // Forwarding is set up only if the page already sits directly in a bar at this point; a later
    // move is not noticed.
    if (auto *bar = qobject_cast<RibbonBar *>(page->parentWidget()))
        contextForward = QObject::connect(page, &QWidget::customContextMenuRequested, bar,
                                          &QWidget::customContextMenuRequested);
}

ZebRibbonPageItem::~ZebRibbonPageItem()
{
    // A page that is not owned outlives this item, so its forwarding must be cut explicitly.
    if (contextForward)
        QObject::disconnect(contextForward);
    // Groups go before the page, and each leaves the list before its destructor runs.
    while (!groups.isEmpty())
        delete groups.takeLast();
    if (owned)
        delete page;
}

ZebGroup *ZebRibbonPageItem::findGroup(const QString &title) const
{
    // An empty title matches nothing, so untitled groups cannot be found this way.
    if (title.isEmpty())
        return nullptr;
    for (ZebGroup *g : groups) {
        if (g->ribbonGroup() && g->ribbonGroup()->title() == title)
            return g;
    }
    return nullptr;
}

int ZebRibbonPageItem::indexOfGroup(const ZebGroup *group) const
{
    for (int i = 0; i < groups.size(); ++i) {
        if (groups.at(i) == group)
            return i;
    }
    return -1;
}

ZebRibbonPageList::ZebRibbonPageList(RibbonBar *bar)
    : bar(bar)
{
}

ZebRibbonPageList::~ZebRibbonPageList()
{
    clear();
}

ZebRibbonPageItem *ZebRibbonPageList::find(const QString &title) const
{
    if (title.isEmpty())
        return nullptr;
    for (ZebRibbonPageItem *item : items) {
        if (item->page && item->page->title() == title)
            return item;
    }
    return nullptr;
}

void ZebRibbonPageList::clear()
{
    while (!items.isEmpty())
        delete items.takeFirst();
}
