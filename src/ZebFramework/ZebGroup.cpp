/*
 * Places commands, separators, widgets and drop-down menus in a ribbon group and keeps records in
 * items, through which they are found, used as insertion points and taken out again. A widget name
 * routes a command into a menu path or a combo-button container; without one it goes straight into
 * the group. Calls marked for the popup group go to a ZebPopupGroup created on demand, and lookups
 * and removals fall through to it when this group has no matching record. The count field is kept
 * apart from items.size(), because some entries are recorded without being counted. A container
 * has to be added before insertAction() can fill it.
 */
#include "ZebGroup.h"

#include "IZebAction.h"
#include "ZebAction.h"
#include "ZebComboButton.h"
#include "ZebComboButton2.h"
#include "ZebDropDownMenu.h"
#include "ZebGroupReduceMgr.h"
#include "ZebLirkSettings.h"
#include "ZebLog_p.h"
#include "ZebMenuPath_p.h"
#include "ZebPopupGroup.h"
#include "ZebRibbonPageList.h"

#include <RibbonGroup.h>
#include <RibbonPage.h>

#include <QAction>
#include <QDebug>
#include <QLayout>
#include <QMenu>
#include <QWidgetAction>

using GridRibbon::RibbonGroup;
using GridRibbon::RibbonPage;

namespace {

const QString containerSuffix = QStringLiteral("_Container");

// Styles of 100 or more and popup modes of 1000 or more mark combo-button containers.
const int containerStyleOffset = 100;
const int containerModeOffset = 1000;

// Clamps to the three popup modes of QToolButton, so 5 becomes 2 and -1 becomes 0 instead of an
// invalid enum value.
QToolButton::ToolButtonPopupMode toMode(int mode)
{
    return QToolButton::ToolButtonPopupMode(qBound(0, mode, 2));
}

// Clamps to the five Qt styles; 7 becomes 4.
Qt::ToolButtonStyle toStyle(int style)
{
    return Qt::ToolButtonStyle(qBound(0, style, 4));
}

} // namespace

// Drop-down records carry a name of their own; commands fall back to the object name of their
// action. A record without an object answers an empty string.
QString ZebGroup::Item::displayName() const
{
    if (!name.isEmpty())
        return name;
    return object ? object->objectName() : QString();
}

ZebGroup::ZebGroup(ZebRibbonPageItem *pageItem, RibbonGroup *group, bool owned, bool withReduceManager)
    : group(group)
    , pageItem(pageItem)
    , owned(owned)
{
    if (group && withReduceManager) {
        reduceManager = new ZebGroupReduceMgr(this, group->isReduced());
        // Right clicks on the group are re-emitted as the page's own signal, so listeners on the
        // page receive them too. The position is passed on unchanged, in the group's coordinates.
        group->setContextMenuPolicy(Qt::CustomContextMenu);
        if (RibbonPage *page = pageItem ? pageItem->page : nullptr)
            contextForward = QObject::connect(group, &QWidget::customContextMenuRequested, page,
                                              &QWidget::customContextMenuRequested);
    }
    addSeparatorToPopup = ZebLirkSettings::boolValue(QStringLiteral("add_separator"), true);
}

ZebGroup::~ZebGroup()
{
    // The popup group goes first, while this group and the reduce manager it is connected to still
    // exist. The items follow while the ribbon group can still release their actions.
    delete popup;
    popup = nullptr;
    clearItems();
    if (reduceManager) {
        if (group)
            group->removeEventFilter(reduceManager);
        delete reduceManager;
        reduceManager = nullptr;
    }
    // The ribbon group may outlive this object when it is not owned, so the forwarding must be cut
    // explicitly.
    if (contextForward)
        QObject::disconnect(contextForward);
    if (group && pageItem) {
        group->hide();
        if (RibbonPage *page = ribbonPage())
            page->removeGroup(group);
        if (owned)
            delete group;
    }
}

// Tries the page item, then the page the group reports, then the parent widget; null if none of
// them yields a page.
RibbonPage *ZebGroup::ribbonPage() const
{
    if (pageItem && pageItem->page)
        return pageItem->page;
    if (!group)
        return nullptr;
    if (RibbonPage *p = group->page())
        return p;
    return qobject_cast<RibbonPage *>(group->parentWidget());
}

void ZebGroup::clearItems()
{
    for (const Item &item : qAsConst(items)) {
        QObject *object = item.object;
        if (!object)
            continue;
        // Gives the action back to the parent it had before it was added.
        if (item.parent)
            object->setParent(item.parent);
        // Out of the group first: the group's control for a widget action is the combo.
        auto *action = qobject_cast<QAction *>(object);
        if (group && action && group->actions().contains(action))
            group->removeAction(action);
        if (auto *wa = qobject_cast<QWidgetAction *>(object)) {
            // With a builder the combo alone is deleted and the builder stays as the default
            // widget; a plain combo is released from the action and deleted itself.
            if (auto *builder = qobject_cast<ZebComboButton2Builder *>(wa->defaultWidget())) {
                builder->deleteCombo();
            } else if (auto *combo = qobject_cast<ZebComboButton *>(wa->defaultWidget())) {
                wa->releaseWidget(combo);
                delete combo;
            }
        }
        if (item.kind == DropDownItem && action) {
            // The drop-down menu is known here just by the address in the property. Its main
            // action is not deleted, because it is a child of the ribbon group.
            auto *menu = reinterpret_cast<ZebDropDownMenu *>(action->property("ACTION_MENU").toULongLong());
            delete menu;
        }
    }
    items.clear();
    count = 0;
}

// A null argument would match records that have no object, so callers must rule it out first.
int ZebGroup::indexOfObject(const QObject *object) const
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).object == object)
            return i;
    }
    return -1;
}

int ZebGroup::indexOfDisplayName(const QString &name, bool skipSeparators) const
{
    // Record-only separators have an empty display name; without this test an empty name would
    // find them.
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < items.size(); ++i) {
        if (skipSeparators && items.at(i).kind == SeparatorItem)
            continue;
        if (items.at(i).displayName() == name)
            return i;
    }
    return -1;
}

// Answers the index of the drop-down, -1 if the name is unknown or empty, and -2 if it belongs to
// another kind of item. Callers go on to the popup group for -1 but stop at -2.
int ZebGroup::indexOfDropDown(const QString &name) const
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).name == name && !name.isEmpty())
            return items.at(i).kind == DropDownItem ? i : -2;
    }
    return -1;
}

// Accepts the negative answers of indexOfDropDown() and returns null for them; the upper bound is
// not tested, so the index must come from items. An action without the property gives 0 and thus
// null.
ZebDropDownMenu *ZebGroup::dropDownAt(int index) const
{
    if (index < 0)
        return nullptr;
    QObject *object = items.at(index).object;
    if (!object)
        return nullptr;
    return reinterpret_cast<ZebDropDownMenu *>(object->property("ACTION_MENU").toULongLong());
}

// Compares the object name of the action's default widget, not that of the action itself.
QWidgetAction *ZebGroup::findContainerAction(const QString &objectName) const
{
    for (const Item &item : items) {
        auto *wa = qobject_cast<QWidgetAction *>(item.object);
        if (wa && wa->defaultWidget() && wa->defaultWidget()->objectName() == objectName)
            return wa;
    }
    return nullptr;
}

ZebPopupGroup *ZebGroup::ensurePopupGroup()
{
    if (!popup) {
        popup = new ZebPopupGroup(this);
        if (auto *mgr = qobject_cast<ZebGroupReduceMgr *>(reduceManager)) {
            // These string-based connections are matched at run time: renaming a signal or slot
            // still compiles but breaks the link between reducing the ribbon group and showing its
            // popup.
            QObject::connect(mgr, SIGNAL(reducedChanged(bool)), popup, SLOT(onReducedChanged(bool)));
            QObject::connect(mgr, SIGNAL(reducedGroupShow()), popup, SLOT(popupGroup()));
            QObject::connect(mgr, SIGNAL(reducedGroupHide()), popup, SLOT(timeOut()));
        }
    }
    return popup;
}

// Mode 0 leaves the button as it is. With lastItemOnly, or when the action has no widget of its
// own, the last entry of the group's layout is used, so the call must follow directly after the
// control was added.
void ZebGroup::applyPopupMode(QAction *action, int mode, bool lastItemOnly)
{
    if (mode == 0 || !group)
        return;
    QWidget *w = nullptr;
    if (!lastItemOnly && action)
        w = group->widgetForAction(action);
    if (!w && group->layout() && group->layout()->count() > 0)
        w = group->layout()->itemAt(group->layout()->count() - 1)->widget();
    if (auto *button = qobject_cast<QToolButton *>(w))
        button->setPopupMode(toMode(mode));
}

// Chooses one of four routes: the popup group, a container for a name such as "Styles_Container",
// a menu for a path such as "Tools|Export", or the group itself for an empty name. An action that
// already has a record here is refused.
bool ZebGroup::addAction(QAction *action, const QString &widgetName, int style, int popupMode,
                         const QString &beforeName, bool toPopupGroup)
{
    if (toPopupGroup) {
        ZebPopupGroup *popup = ensurePopupGroup();
        // The final false makes the popup group take the action itself and not pass it on to a
        // popup group of its own.
        const bool ok = popup->addAction(action, widgetName, style, popupMode, beforeName, false);
        if (ok && addSeparatorToPopup)
            popup->addSeparator(widgetName, false, false);
        return ok;
    }
    if (!action || !group || indexOfObject(action) >= 0)
        return false;
    // Read before the action is placed, so that removeAction() and clearItems() can restore it.
    QObject *oldParent = action->parent();
    if (!widgetName.isEmpty()) {
        if (widgetName.endsWith(containerSuffix))
            return addActionToContainer(action, widgetName, style, popupMode, oldParent);
        return addActionToMenuPath(action, widgetName, beforeName, oldParent);
    }
    const int mode = popupModeOf(popupMode);
    // Separators are skipped as insertion points, and an unknown name gives -1, which appends.
    const int before = indexOfDisplayName(beforeName, true);
    QAction *beforeAction = before >= 0 ? qobject_cast<QAction *>(items.at(before).object) : nullptr;
    if (beforeAction)
        group->insertAction(beforeAction, action, toStyle(style), nullptr, toMode(mode));
    else
        group->addAction(action, toStyle(style), nullptr, toMode(mode));
    applyPopupMode(action, mode, false);
    Item item;
    item.parent = oldParent;
    item.kind = CommandItem;
    item.object = action;
    // Keeps the records in the order of the ribbon: with Open and Save present, adding New before
    // "Save" finds index 1 and yields Open, New, Save. Later searches by position rely on this
    // order.
    if (before >= 0)
        items.insert(before, item);
    else
        items.append(item);
    ++count;
    return true;
}

// Puts the action into a menu below the group. It gets a record but does not raise count, since it
// takes no place in the group itself.
bool ZebGroup::addActionToMenuPath(QAction *action, const QString &widgetName, const QString &beforeName,
                                   QObject *oldParent)
{
    QMenu *menu = ZebMenuPath::resolve(group, widgetName, true, ZebMenuPath::Match::Exact);
    bool placed = false;
    if (menu) {
        QAction *before = nullptr;
        if (!beforeName.isEmpty()) {
            for (QAction *a : menu->actions()) {
                if (a->objectName() == beforeName || a->text() == beforeName) {
                    before = a;
                    break;
                }
            }
        }
        // A null before makes Qt append, which covers both an empty beforeName and one that
        // matches no entry.
        menu->insertAction(before, action);
        placed = true;
    }
    Item item;
    item.parent = oldParent;
    item.kind = CommandItem;
    item.object = action;
    items.append(item);
    return placed;
}

// Handles names ending in the container suffix. If the container exists, its caption and popup
// mode are refreshed and the action is recorded; otherwise the action itself becomes the
// container, which takes a mode of 1000 or more and a QWidgetAction.
bool ZebGroup::addActionToContainer(QAction *action, const QString &widgetName, int style, int popupMode,
                                    QObject *oldParent)
{
    const int mode = popupModeOf(popupMode);
    if (QWidgetAction *existing = findContainerAction(widgetName)) {
        if (auto *combo = qobject_cast<ZebComboButton *>(existing->defaultWidget()))
            combo->setText(widgetName.left(widgetName.size() - containerSuffix.size()));
        ++count;
        applyPopupMode(nullptr, mode >= containerModeOffset ? mode - containerModeOffset : mode, true);
    } else {
        if (mode < containerModeOffset)
            return false;
        auto *wa = qobject_cast<QWidgetAction *>(action);
        if (!wa)
            return false; // only a widget action can carry the container
        ZebComboButton *combo = qobject_cast<ZebComboButton *>(wa->defaultWidget());
        auto *builder = qobject_cast<ZebComboButton2Builder *>(wa->defaultWidget());
        if (!combo && !builder) {
            // A foreign default widget is left alone and the call refused; a combo is created just
            // for an action that has no widget yet.
            if (wa->defaultWidget())
                return false;
            combo = new ZebComboButton(group);
            combo->setToolButtonStyle(toStyle(style >= containerStyleOffset ? style - containerStyleOffset : style));
            // findContainerAction() searches by this name, so the action's object name has to
            // equal the full widget name, suffix included, for later calls to find the container.
            combo->setObjectName(action->objectName());
            combo->setPopupFlags(popupFlagsOf(popupMode));
            // "Styles_Container" gives the caption "Styles".
            combo->setText(widgetName.left(widgetName.size() - containerSuffix.size()));
            wa->setDefaultWidget(combo);
        }
        if (style >= containerStyleOffset)
            style -= containerStyleOffset;
        // A mode of 1002 leaves 2 for the button, just as a style of 103 was reduced to 3 above.
        const int plainMode = mode - containerModeOffset;
        action->setCheckable(true);
        if (combo) {
            group->addAction(action, toStyle(style), nullptr, toMode(plainMode));
        } else {
            // The style is set before the builder makes its combo; one that already exists keeps
            // its own.
            if (!builder->getCombo())
                builder->setStyle(toStyle(style));
            builder->createCombo(group);
            // The qualified call picks QWidget's addAction over the group's own overloads. The
            // action is then listed in group->actions(), where clearItems() looks for it, while it
            // stays hidden itself.
            group->QWidget::addAction(action);
            action->setVisible(false);
        }
        ++count;
        applyPopupMode(nullptr, plainMode, true);
    }
    Item item;
    item.parent = oldParent;
    item.kind = CommandItem;
    item.object = action;
    items.append(item);
    return true;
}

// Adds a command as an entry of a combo button. The container is the recorded widget action whose
// object name equals the last part of the path, so "Home|Styles" looks for "Styles". Of userData
// just its validity is used, and count does not change.
bool ZebGroup::insertAction(IZebAction *command, const QString &widgetName, const QVariant &userData)
{
    auto *za = dynamic_cast<ZebAction *>(command);
    QAction *qAction = za ? za->getQAction() : nullptr;
    if (!widgetName.isEmpty() && za) {
        const QString last = widgetName.split(QLatin1Char('|')).last();
        ZebComboButton *combo = nullptr;
        ZebComboButton2Builder *builder = nullptr;
        for (const Item &item : qAsConst(items)) {
            auto *wa = qobject_cast<QWidgetAction *>(item.object);
            if (!wa || wa->objectName() != last)
                continue;
            if (!combo)
                combo = qobject_cast<ZebComboButton *>(wa->defaultWidget());
            if (!builder)
                builder = qobject_cast<ZebComboButton2Builder *>(wa->defaultWidget());
        }
        // A plain combo takes the QAction itself, whereas a builder's combo gets an icon and a
        // caption. If both kinds carry the name, the plain combo is used.
        if (combo) {
            combo->addAction(qAction, command->getIcon(IZebAction::NormalIcon), userData.isValid());
        } else if (builder) {
            if (!builder->getCombo())
                builder->setStyle(Qt::ToolButtonTextUnderIcon);
            if (ZebComboButton2 *combo2 = builder->createCombo(group))
                combo2->addAction(command->getIcon(IZebAction::NormalIcon), command->getCaption(), userData.isValid());
        } else {
            ZEB_LOGGER("src\\ZebGroup", 1115).debug() << "ZebRibbonBarBuilder::addAction2Widget::if :: else"
                                                       << " shouldn`t be here";
        }
    } else {
        ZEB_LOGGER("src\\ZebGroup", 1115).debug() << "ZebRibbonBarBuilder::addAction2Widget::if :: else"
                                                   << " shouldn`t be here";
    }
    Item item;
    item.kind = CommandItem;
    item.object = qAction;
    items.append(item);
    return true;
}

// With a menu path the separator goes into that menu and is not counted; a path that resolves to
// no menu adds nothing. Without a path it is counted in the group.
QAction *ZebGroup::addSeparator(const QString &menuPath, bool recordOnly, bool toPopupGroup)
{
    if (toPopupGroup)
        return ensurePopupGroup()->addSeparator(menuPath, recordOnly, false);
    if (!group)
        return nullptr;
    QAction *separator = nullptr;
    if (!menuPath.isEmpty()) {
        QMenu *menu = ZebMenuPath::resolve(group, menuPath, false, ZebMenuPath::Match::Exact);
        if (!menu)
            return nullptr;
        separator = menu->addSeparator();
    } else {
        // A record-only separator is stored and counted without a QAction, so a null result does
        // not by itself mean failure.
        if (!recordOnly)
            separator = group->addSeparator();
        ++count;
    }
    Item item;
    item.kind = SeparatorItem;
    item.object = separator;
    items.append(item);
    return separator;
}

// The returned action, not the widget, is what the record holds and what removeAction() has to be
// given.
QAction *ZebGroup::addWidget(QWidget *widget)
{
    if (!group || !widget)
        return nullptr;
    QAction *action = group->addWidget(widget);
    ++count;
    Item item;
    item.kind = WidgetItem;
    item.object = action;
    items.append(item);
    return action;
}

// Works on ZebComboButton containers; one made by a builder gives null. The separator gets no
// record in items, so it is left to the combo's menu.
QAction *ZebGroup::addComboSeparator(const QString &widgetName)
{
    const QString last = widgetName.split(QLatin1Char('|')).last();
    for (const Item &item : qAsConst(items)) {
        auto *wa = qobject_cast<QWidgetAction *>(item.object);
        if (!wa || wa->objectName() != last)
            continue;
        if (auto *combo = qobject_cast<ZebComboButton *>(wa->defaultWidget()))
            return combo->comboMenu() ? combo->comboMenu()->addSeparator() : nullptr;
    }
    return nullptr;
}

// Creates a drop-down menu with a main action as its button. A name already used by a drop-down
// returns the existing menu, and the style, mode and position arguments are then ignored; a name
// used by another kind of item gives null.
IZebDropDownMenu *ZebGroup::addDropDownMenu(const QString &name, int style, int popupMode, bool switchOnTrigger,
                                            const QString &beforeName, int index, bool toPopupGroup)
{
    if (toPopupGroup) {
        ZebPopupGroup *popup = ensurePopupGroup();
        IZebDropDownMenu *menu = popup->addDropDownMenu(name, style, popupMode, switchOnTrigger, beforeName, index, false);
        if (menu && addSeparatorToPopup)
            popup->addSeparator(QString(), false, false);
        return menu;
    }
    if (!group)
        return nullptr;
    const int existing = indexOfDropDown(name);
    if (existing >= 0)
        return dropDownAt(existing);
    if (existing == -2)
        return nullptr;
    // beforeName takes precedence over index: when it is given but not found, the menu is appended
    // and index is not consulted. The index counts records in items, not visible buttons.
    int at = -1;
    if (!beforeName.isEmpty())
        at = indexOfDisplayName(beforeName, false);
    else if (index >= 0 && index < items.size())
        at = index;
    auto *menu = new ZebDropDownMenu(group);
    menu->setSwitchOnTrigger(switchOnTrigger);
    auto *mainAction = new QAction(group);
    menu->setMainAction(mainAction);
    mainAction->setProperty("ACTION_ONLYNAME", name);
    // The action carries its menu's address as a 64-bit integer. dropDownAt() and clearItems()
    // cast it back, so the property name and type must stay the same in all three places.
    mainAction->setProperty("ACTION_MENU", QVariant::fromValue<quint64>(reinterpret_cast<quintptr>(menu)));
    const QToolButton::ToolButtonPopupMode mode = toMode(popupModeOf(popupMode));
    QAction *beforeAction = at >= 0 ? qobject_cast<QAction *>(items.at(at).object) : nullptr;
    if (beforeAction)
        group->insertAction(beforeAction, mainAction, toStyle(style), menu, mode);
    else
        group->addAction(mainAction, toStyle(style), menu, mode);
    Item item;
    item.kind = DropDownItem;
    item.object = mainAction;
    item.name = name;
    // Uses the same condition as the ribbon insertion above: if the record at that position has no
    // action, both the button and the record go to the end.
    if (at >= 0 && beforeAction)
        items.insert(at, item);
    else
        items.append(item);
    ++count;
    return menu;
}

IZebDropDownMenu *ZebGroup::findDropDownMenu(const QString &name) const
{
    const int i = indexOfDropDown(name);
    if (i >= 0)
        return dropDownAt(i);
    // The popup group is asked when the name is unknown here, but not when another kind of item
    // holds it.
    if (i == -1 && popup)
        return popup->findDropDownMenu(name);
    return nullptr;
}

bool ZebGroup::removeDropDownMenu(const QString &name)
{
    const int i = indexOfDropDown(name);
    if (i < 0)
        return (i == -1 && popup) ? popup->removeDropDownMenu(name) : false;
    // Menu and action are fetched before removeAt(), which shifts the indexes. The action leaves
    // the ribbon group before either object is deleted.
    ZebDropDownMenu *menu = dropDownAt(i);
    auto *action = qobject_cast<QAction *>(items.at(i).object);
    items.removeAt(i);
    if (group && action)
        group->removeAction(action);
    delete menu;
    delete action;
    --count;
    return true;
}

// The menu is looked up here and in the popup group, so callers need not know where it lives; an
// unknown name gives false.
bool ZebGroup::addDropDownAction(const QString &menuName, IZebAction *command, int position)
{
    auto *menu = dynamic_cast<ZebDropDownMenu *>(findDropDownMenu(menuName));
    return menu && menu->addAction(command, position);
}

ZebDropDownMenuSeparatorAction *ZebGroup::addDropDownSeparator(const QString &menuName, int position)
{
    auto *menu = dynamic_cast<ZebDropDownMenu *>(findDropDownMenu(menuName));
    return menu ? menu->addSeparator(position) : nullptr;
}

bool ZebGroup::removeDropDownAction(const QString &menuName, IZebAction *command)
{
    auto *menu = dynamic_cast<ZebDropDownMenu *>(findDropDownMenu(menuName));
    return menu && menu->removeAction(command);
}

// Takes an object out by its record. One unknown here is passed to the popup group; for a known
// one, widgetName must name the menu or container it was added to, and an empty name means the
// group itself.
bool ZebGroup::removeAction(QObject *object, const QString &widgetName)
{
    const int i = object ? indexOfObject(object) : -1;
    if (i < 0) {
        if (!popup || !object)
            return false;
        const bool removed = popup->removeAction(object, widgetName);
        // The popup group is dropped with its last counted item; ensurePopupGroup() makes a new
        // one when needed.
        if (popup->countedItems() == 0) {
            delete popup;
            popup = nullptr;
        }
        return removed;
    }
    auto *action = qobject_cast<QAction *>(object);
    if (!widgetName.isEmpty()) {
        if (QMenu *menu = ZebMenuPath::resolve(group, widgetName, false, ZebMenuPath::Match::Exact)) {
            if (action)
                menu->removeAction(action);
        } else if (widgetName.endsWith(containerSuffix)) {
            auto *wa = qobject_cast<QWidgetAction *>(object);
            // A different object name means the object is an entry inside the container, so it
            // leaves the combo's menu. An equal name means the object is the container, and its
            // widget is deleted with it.
            if (object->objectName() != widgetName) {
                for (const Item &item : qAsConst(items)) {
                    auto *container = qobject_cast<QWidgetAction *>(item.object);
                    auto *combo = container ? qobject_cast<ZebComboButton *>(container->defaultWidget()) : nullptr;
                    if (combo && combo->objectName() == widgetName && combo->comboMenu() && action)
                        combo->comboMenu()->removeAction(action);
                }
            } else if (wa && wa->defaultWidget()) {
                if (group)
                    group->removeAction(wa); // its control is the widget about to go
                QWidget *w = wa->defaultWidget();
                wa->releaseWidget(w);
                delete w;
            }
        } else {
            // Neither a known menu nor a container name: the record stays, so the call can be
            // repeated with the right name.
            return false;
        }
        items.removeAt(i);
        return true;
    }
    // The record is copied out because its stored parent is still needed after it has left the
    // list.
    const Item item = items.takeAt(i);
    if (item.parent)
        object->setParent(item.parent);
    if (group && action)
        group->removeAction(action);
    --count;
    return true;
}

void ZebGroup::setVisible(bool visible)
{
    if (group)
        group->setVisible(visible);
    // Hiding also closes the whole chain of popup groups, each of which may have one of its own.
    // Showing does not reopen them.
    if (!visible) {
        for (ZebPopupGroup *p = popup; p; p = p->getPopupGroup()) {
            if (p->ribbonGroup())
                p->ribbonGroup()->hide();
        }
    }
}

void ZebGroup::setControlsGrouping(bool grouping)
{
    if (group)
        group->setControlsGrouping(grouping);
    // Popup groups show part of the same controls, so the setting is carried along the chain. It
    // reaches those existing now; one created later does not get it from here.
    for (ZebPopupGroup *p = popup; p; p = p->getPopupGroup()) {
        if (p->ribbonGroup())
            p->ribbonGroup()->setControlsGrouping(grouping);
    }
}

void ZebGroup::setControlsCentering(bool centering)
{
    if (group)
        group->setControlsCentering(centering);
    for (ZebPopupGroup *p = popup; p; p = p->getPopupGroup()) {
        if (p->ribbonGroup())
            p->ribbonGroup()->setControlsCentering(centering);
    }
}

void ZebGroup::setIcon(const QIcon &icon)
{
    if (group)
        group->setIcon(icon);
}

// Both sides are locked because the reduce manager's signals show and hide the popup group.
void ZebGroup::lockPopup(bool lock)
{
    if (popup)
        popup->lockPopup(lock);
    if (auto *mgr = qobject_cast<ZebGroupReduceMgr *>(reduceManager))
        mgr->lockPopup(lock);
}
