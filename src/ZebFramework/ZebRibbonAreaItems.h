#pragma once

#include "ZebFrameworkExport.h"

#include <QList>
#include <QPointer>
#include <QString>

class QAction;
class QWidget;
namespace GridRibbon { class RibbonQuickAccessBar; class RibbonSystemButton; }

// Entries placed into the application-button menu (or its backstage) or into the
// quick-access bar, so they can be removed one by one or all at once.
class ZEBFRAMEWORK_EXPORT ZebRibbonAreaItems
{
public:
    struct Entry
    {
        QAction *action;
        QString menuPath;
    };

    explicit ZebRibbonAreaItems(GridRibbon::RibbonSystemButton *systemButton);
    explicit ZebRibbonAreaItems(GridRibbon::RibbonQuickAccessBar *quickAccessBar);
    ~ZebRibbonAreaItems();

    // The widget entries go to: the backstage, else the system button's menu, else the
    // quick-access bar. Null when there is none.
    QWidget *targetWidget() const;
    void addAction(QAction *action, const QString &menuPath, const QString &beforeText);
    void removeAction(QAction *action, const QString &menuPath);
    void clear();
    const QList<Entry> &entries() const { return items; }

private:
    void takeOut(const Entry &e);

    QPointer<GridRibbon::RibbonSystemButton> systemButton;
    QPointer<GridRibbon::RibbonQuickAccessBar> quickAccessBar;
    QList<Entry> items;
};
