#pragma once

#include "ZebFrameworkExport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QVariant>

class IZebAction;
class IZebDropDownMenu;
class QAction;
class QIcon;
class QWidget;
class QWidgetAction;
class ZebDropDownMenu;
class ZebDropDownMenuSeparatorAction;
class ZebPopupGroup;
class ZebRibbonPageItem;
namespace GridRibbon { class RibbonGroup; class RibbonPage; }

// Wraps one ribbon group for the ribbon bar builder: the items it placed (commands,
// separators, widgets, drop-down menus) in order, so they can be placed before named
// items, found and removed; combo buttons, drop-down menus and sub-menus addressed by
// "|" paths; the group's reduction manager and, on demand, a pop-up group for items
// meant only for the group's pop-up.
//
// Popup modes may carry a marker: a value of 1000 or more (in the low 24 bits) asks for
// a combo-button container, and the top 8 bits are the combo button's popup flags.
class ZEBFRAMEWORK_EXPORT ZebGroup
{
public:
    enum ItemKind { CommandItem = 0, SeparatorItem = 1, WidgetItem = 2, DropDownItem = 3 };
    struct Item
    {
        // Guarded: what an item holds may be destroyed by its owner at any time.
        QPointer<QObject> parent; // restored when the item is taken out
        int kind = CommandItem;
        QPointer<QObject> object;
        QString name; // drop-down menus only
        QString displayName() const;
    };

    // pageItem may be null (pop-up groups); withReduceManager false for pop-up groups.
    ZebGroup(ZebRibbonPageItem *pageItem, GridRibbon::RibbonGroup *group, bool owned,
             bool withReduceManager = true);
    virtual ~ZebGroup();

    GridRibbon::RibbonGroup *ribbonGroup() const { return group; }
    ZebRibbonPageItem *getPageItem() const { return pageItem; }
    GridRibbon::RibbonPage *ribbonPage() const;
    bool isOwned() const { return owned; }
    ZebPopupGroup *getPopupGroup() const { return popup; }
    QObject *getReduceManager() const { return reduceManager; }
    bool isAddSeparatorToPopup() const { return addSeparatorToPopup; }
    const QList<Item> &getItems() const { return items; }

    bool addAction(QAction *action, const QString &widgetName, int style, int popupMode,
                   const QString &beforeName, bool toPopupGroup);
    bool insertAction(IZebAction *command, const QString &widgetName, const QVariant &userData);
    QAction *addSeparator(const QString &menuPath, bool recordOnly, bool toPopupGroup);
    QAction *addWidget(QWidget *widget);
    QAction *addComboSeparator(const QString &widgetName);
    IZebDropDownMenu *addDropDownMenu(const QString &name, int style, int popupMode, bool switchOnTrigger,
                                      const QString &beforeName, int index, bool toPopupGroup);
    IZebDropDownMenu *findDropDownMenu(const QString &name) const;
    bool removeDropDownMenu(const QString &name);
    bool addDropDownAction(const QString &menuName, IZebAction *command, int position);
    ZebDropDownMenuSeparatorAction *addDropDownSeparator(const QString &menuName, int position);
    bool removeDropDownAction(const QString &menuName, IZebAction *command);
    bool removeAction(QObject *object, const QString &widgetName);

    void setVisible(bool visible);
    void setControlsGrouping(bool grouping);
    void setControlsCentering(bool centering);
    void setIcon(const QIcon &icon);
    void lockPopup(bool lock);
    int countedItems() const { return count; }

    // The marker carried by a popup mode (see the class comment).
    static int popupFlagsOf(int popupMode) { return int((unsigned(popupMode) >> 24) & 0xffu); }
    static int popupModeOf(int popupMode) { return int(unsigned(popupMode) & 0xffffffu); }

protected:
    void clearItems();

    GridRibbon::RibbonGroup *group = nullptr;
    ZebRibbonPageItem *pageItem = nullptr;
    bool owned = false;
    ZebPopupGroup *popup = nullptr;
    int count = 0;
    QList<Item> items;
    QObject *reduceManager = nullptr;
    bool addSeparatorToPopup = true;

private:
    ZebPopupGroup *ensurePopupGroup();
    int indexOfObject(const QObject *object) const;
    int indexOfDisplayName(const QString &name, bool skipSeparators) const;
    int indexOfDropDown(const QString &name) const;
    ZebDropDownMenu *dropDownAt(int index) const;
    QWidgetAction *findContainerAction(const QString &objectName) const;
    void applyPopupMode(QAction *action, int mode, bool lastItemOnly);
    bool addActionToMenuPath(QAction *action, const QString &widgetName, const QString &beforeName, QObject *oldParent);
    bool addActionToContainer(QAction *action, const QString &widgetName, int style, int popupMode, QObject *oldParent);
    QMetaObject::Connection contextForward;
};
