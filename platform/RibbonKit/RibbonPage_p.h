#pragma once

// Not part of the kit's interface: the state of a page.

#include "RibbonPage.h"
#include <QHash>
#include <QPointer>

namespace GridRibbon {

class RibbonButton;

struct RibbonPage::Private
{
    QString title;
    QPointer<RibbonBar> bar;
    QList<RibbonGroup *> groups;
    QHash<const RibbonGroup *, RibbonButton *> reducedButtons;
    bool userVisible = true;
    bool kitVisibility = false;
    bool relayoutPending = false;
    bool inRelayout = false;
    qint64 popupClosedAt = 0;
};

} // namespace GridRibbon
