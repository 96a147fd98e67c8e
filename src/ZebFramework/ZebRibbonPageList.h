#pragma once

#include "ZebFrameworkExport.h"

#include <QList>
#include <QMetaObject>
#include <QString>

class ZebGroup;
namespace GridRibbon { class RibbonBar; class RibbonGroup; class RibbonPage; }

// One page of the builder's registry: the page, whether the builder created it, and the
// groups placed through the builder, in order. Its destruction deletes its groups and
// the page only when owned.
class ZEBFRAMEWORK_EXPORT ZebRibbonPageItem
{
public:
    ZebRibbonPageItem(GridRibbon::RibbonPage *page, bool owned);
    ~ZebRibbonPageItem();

    ZebGroup *findGroup(const QString &title) const;
    int indexOfGroup(const ZebGroup *group) const;

    GridRibbon::RibbonPage *page;
    bool owned;
    QList<ZebGroup *> groups;

private:
    QMetaObject::Connection contextForward;
};

// The builder's page registry over a ribbon bar.
class ZEBFRAMEWORK_EXPORT ZebRibbonPageList
{
public:
    explicit ZebRibbonPageList(GridRibbon::RibbonBar *bar);
    ~ZebRibbonPageList();

    ZebRibbonPageItem *find(const QString &title) const;
    void append(ZebRibbonPageItem *item) { items.append(item); }
    // Takes the item out without deleting it.
    bool take(ZebRibbonPageItem *item) { return items.removeOne(item); }
    void clear();
    const QList<ZebRibbonPageItem *> &all() const { return items; }

    GridRibbon::RibbonBar *bar;
    QList<ZebRibbonPageItem *> items;
};
