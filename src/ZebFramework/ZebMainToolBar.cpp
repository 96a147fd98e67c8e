/*
 * Keeps a replayable record of what a frame has put on the ribbon, and places it there through the
 * builder. The add methods store a record and, with a builder present, place the item at once;
 * detach takes the recorded items off again while keeping the records, and attach replays them
 * from the outside in. Commands are recorded by name and looked up in the action container when
 * they are placed or removed. A new property of an item therefore has to be passed on in three
 * places: the record, the add method and attach.
 */
#include "ZebMainToolBar.h"

#include "IZebAction.h"
#include "IZebDropDownMenu.h"
#include "IZebToolBarBuilder.h"
#include "ZebActionContainer.h"
#include "ZebComboButton.h"
#include "ZebLog_p.h"

#include <QCoreApplication>
#include <QDebug>

IZebToolBar::~IZebToolBar() = default;

namespace {
const char *const toolBarSource = "src\\ZebMainToolBar";
const QString containerSuffix = QStringLiteral("_Container");
constexpr int comboPopupMarker = 1000;
constexpr int popupFlagShift = 24;
constexpr int lowBitsMask = 0xFFFFFF;

// Packs the popup flags above the low 24 bits, which hold the marker: flags 2 give 1000 + 2 *
// 16777216 = 33555432. attach() takes the value apart with the same shift and mask.
int comboPopupMode(const ZebComboButton *combo)
{
    return comboPopupMarker | (combo->getPopupFlags() << popupFlagShift);
}
} // namespace

QWidgetActionTest::~QWidgetActionTest()
{
    // The text can still be read here, since the base class part is destroyed after this body.
    ZEB_LOGGER(toolBarSource, 271).debug() << text();
}

// Widget actions get a private parent object, so that the destructor can delete the remaining ones
// together. A QWidgetAction owns its default widget, so widgets passed to addWidget go with them.
ZebMainToolBar::ZebMainToolBar(ZebActionContainer *c, IZebToolBarBuilder *b)
    : container(c), builder(b), widgetActionParent(new QObject)
{
}

ZebMainToolBar::~ZebMainToolBar()
{
    delete widgetActionParent;
}

void ZebMainToolBar::refreshDropDownMenus()
{
    if (!builder)
        return;
    for (const ActionRecord &r : qAsConst(actionItems))
        if (r.kind == DropDownItem)
            if (IZebDropDownMenu *menu = builder->findDropDownMenu(r.page, r.group, r.name))
                menu->refresh();
}

int ZebMainToolBar::indexOfAction(int, const QString &name)
{
    // The first argument plays no part; -1 stands for an unknown name or a missing container.
    return container ? container->indexOfAction(name) : -1;
}

bool ZebMainToolBar::addPage(const QString &page, const QString &afterPage)
{
    // Recorded even without a builder, so false means not placed now, and a later attach() can
    // still place the page. Index -1 marks a page positioned by afterPage.
    pageItems.append(PageRecord{page, afterPage, -1});
    return builder && builder->addPage(page, afterPage);
}

bool ZebMainToolBar::addPageAt(const QString &page, int index)
{
    pageItems.append(PageRecord{page, QString(), index});
    if (!builder)
        return false;
    // -1 means no fixed position and takes the addPage route with an empty reference page;
    // attach() makes the same choice from the record.
    return index == -1 ? builder->addPage(page, QString()) : builder->insertPage(page, index);
}

bool ZebMainToolBar::removePage(const QString &page)
{
    // Counting down keeps the positions still to be visited valid while records are removed.
    for (int i = groupItems.size() - 1; i >= 0; --i) {
        if (groupItems.at(i).page != page)
            continue;
        const QString group = groupItems.at(i).group;
        for (int j = actionItems.size() - 1; j >= 0; --j)
            if (actionItems.at(j).group == group)
                actionItems.removeAt(j);
        groupItems.removeAt(i);
    }
    for (int i = pageItems.size() - 1; i >= 0; --i) {
        if (pageItems.at(i).page == page) {
            pageItems.removeAt(i);
            break;
        }
    }
    return builder && builder->removePage(page);
}

bool ZebMainToolBar::addGroup(const QString &page, const QString &group, const QString &referenceGroup,
                              const QIcon &icon, bool centering, bool grouping)
{
    // The final false makes placeGroup position the group by its reference group when it is
    // replayed.
    groupItems.append(GroupRecord{page, group, referenceGroup, icon, centering, grouping, -1, false});
    return builder && builder->addGroupAfter(page, group, referenceGroup, icon, centering, grouping);
}

bool ZebMainToolBar::addGroup(const QString &page, const QString &group, const QString &referenceGroup,
                              bool centering, bool grouping)
{
    return addGroup(page, group, referenceGroup, QIcon(), centering, grouping);
}

bool ZebMainToolBar::insertGroup(const QString &page, const QString &group, const QString &referenceGroup,
                                 const QIcon &icon, int index, bool centering, bool grouping)
{
    // Groups carry a flag of their own, not just an index: the final true sends the replay to
    // insertGroup whatever the index is, -1 included.
    groupItems.append(GroupRecord{page, group, referenceGroup, icon, centering, grouping, index, true});
    return builder && builder->insertGroup(page, group, referenceGroup, icon, index, centering, grouping);
}

bool ZebMainToolBar::insertGroup(const QString &page, const QString &group, const QString &referenceGroup, int index,
                                 bool centering, bool grouping)
{
    return insertGroup(page, group, referenceGroup, QIcon(), index, centering, grouping);
}

bool ZebMainToolBar::hasGroup(const QString &page, const QString &group)
{
    // Asks the ribbon, not the records, so the answer can be false for a recorded group while the
    // tool bar is detached.
    return builder && builder->hasGroup(page, group);
}

bool ZebMainToolBar::removeGroup(const QString &page, const QString &group)
{
    for (int j = actionItems.size() - 1; j >= 0; --j)
        if (actionItems.at(j).page == page && actionItems.at(j).group == group)
            actionItems.removeAt(j);
    for (int i = groupItems.size() - 1; i >= 0; --i) {
        if (groupItems.at(i).group == group) {
            groupItems.removeAt(i);
            break;
        }
    }
    return builder && builder->removeGroup(page, group);
}

// Shared by addAction and attach(). The position is looked up each time because the container may
// have changed since the record was made; a command that has gone gives false and leaves the
// record alone.
bool ZebMainToolBar::placeCommand(const ActionRecord &r)
{
    const int index = container ? container->indexOfAction(r.name) : -1;
    if (index < 0 || !builder)
        return false;
    const ZebActionContainer::Entry &entry = container->entryAt(index);
    QAction *placed = entry.qAction;
    // A widget name such as "Zoom_Container" selects the combo container case.
    if (r.widgetName.endsWith(containerSuffix)) {
        // A command that is itself a QAction goes into the combo container as it is.
        if (auto *asAction = qobject_cast<QAction *>(entry.commandObject))
            placed = asAction;
    }
    return builder->addAction(r.page, r.group, placed, r.widgetName, r.style, r.popupMode, r.beforeName,
                              r.toPopupGroup);
}

bool ZebMainToolBar::addAction(const QString &page, const QString &group, const QString &name,
                               const QString &widgetName, int style, int popupMode, const QString &beforeName,
                               bool toPopupGroup)
{
    const int index = container ? container->indexOfAction(name) : -1;
    // A name that the container does not know is refused and not recorded. Once the name is known,
    // the record stays even if placing it fails, so attach() tries again.
    if (index < 0)
        return false;
    ActionRecord r;
    r.kind = CommandItem;
    r.page = page;
    r.group = group;
    r.name = name;
    r.widgetName = widgetName;
    r.command = container->entryAt(index).action;
    r.qAction = container->entryAt(index).qAction;
    r.style = style;
    r.popupMode = popupMode;
    r.beforeName = beforeName;
    r.toPopupGroup = toPopupGroup;
    actionItems.append(r);
    return placeCommand(r);
}

bool ZebMainToolBar::removeAction(const QString &page, const QString &group, const QString &name,
                                  const QString &widgetName)
{
    QAction *qAction = nullptr;
    const int index = container ? container->indexOfAction(name) : -1;
    if (index >= 0)
        qAction = container->entryAt(index).qAction;
    for (int i = actionItems.size() - 1; i >= 0; --i) {
        if (actionItems.at(i).kind == CommandItem && actionItems.at(i).name == name) {
            // The action may have left the container already; the pointer stored by addAction then
            // still lets the builder find the item.
            if (!qAction)
                qAction = actionItems.at(i).qAction;
            actionItems.removeAt(i);
            break;
        }
    }
    return builder && qAction && builder->removeAction(page, group, qAction, widgetName);
}

void ZebMainToolBar::clear()
{
    // Has to come first, because detach() works from the records emptied below. Page and group
    // records stay, so a later attach() brings those back.
    detach(true);
    actionItems.clear();
    widgetItems.clear();
    menuItems.clear();
}

// Returns the action even without a builder; attach() can place it later. The widget's object name
// becomes the record's name, which detach() hands to the builder on removal.
QAction *ZebMainToolBar::addWidget(const QString &page, const QString &group, QWidget *widget)
{
    if (!widget)
        return nullptr;
    auto *action = new QWidgetActionTest(widgetActionParent);
    // Hands ownership of the widget to the action.
    action->setDefaultWidget(widget);
    action->setObjectName(widget->objectName());
    ActionRecord r;
    r.kind = WidgetItem;
    r.page = page;
    r.group = group;
    r.name = widget->objectName();
    r.widgetAction = action;
    r.widget = widget;
    // Combo buttons bring their own caption, style and popup flags; other widgets keep the
    // record's default style and mode.
    if (auto *combo = qobject_cast<ZebComboButton *>(widget)) {
        action->setText(combo->text());
        r.style = combo->toolButtonStyle();
        r.popupMode = comboPopupMode(combo);
    }
    actionItems.append(r);
    if (builder)
        builder->addAction(page, group, action, QString(), r.style, r.popupMode, QString(), false);
    return action;
}

// Shared by addActionToWidget and attach(). Separators have no command, so they take a separate
// builder call.
bool ZebMainToolBar::placeWidgetRecord(const WidgetRecord &r)
{
    if (!builder)
        return false;
    if (r.isContainerSeparator)
        return builder->addContainerSeparator(r.page, r.group, r.widgetName) != nullptr;
    return builder->addAction2Widget(r.page, r.group, r.name, r.widgetName, r.command,
                                     QVariant::fromValue(r.userData), r.userDataCode);
}

bool ZebMainToolBar::addActionToWidget(const QString &page, const QString &group, const QString &name,
                                       const QString &widgetName, void *userData, int userDataCode)
{
    const int index = container ? container->indexOfAction(name) : -1;
    if (index < 0)
        return false;
    // The userData pointer is stored as it is and passed to the builder again on each attach(), so
    // it must remain meaningful for as long as the record exists.
    WidgetRecord r{page, group, name, widgetName, container->entryAt(index).action, userData, userDataCode, false};
    widgetItems.append(r);
    return placeWidgetRecord(r);
}

QAction *ZebMainToolBar::addSeparator(const QString &page, const QString &group, const QString &menuPath,
                                      bool recordOnly, bool toPopupGroup)
{
    ActionRecord r;
    r.kind = SeparatorItem;
    r.page = page;
    r.group = group;
    r.widgetName = menuPath;
    r.toPopupGroup = toPopupGroup;
    r.recordOnly = recordOnly;
    if (builder)
        r.qAction = builder->addSeparator(page, group, menuPath, recordOnly, toPopupGroup);
    // The list holds a copy, so the record is appended after the builder has filled in qAction;
    // detach() needs that pointer to remove the separator. Without a builder it is null until
    // attach().
    actionItems.append(r);
    return r.qAction;
}

bool ZebMainToolBar::addWidgetSeparator(const QString &page, const QString &group, const QString &widgetName)
{
    WidgetRecord r{page, group, QString(), widgetName, nullptr, nullptr, 0, widgetName.endsWith(containerSuffix)};
    widgetItems.append(r);
    return builder && builder->addContainerSeparator(page, group, widgetName) != nullptr;
}

IZebDropDownMenu *ZebMainToolBar::addDropDownMenu(const QString &page, const QString &group, const QString &name,
                                                  int style, int popupMode, const QString &beforeName, int index,
                                                  bool switchOnTrigger, bool syncChecked, bool followCaption,
                                                  const QString &text, bool toPopupGroup)
{
    // Unlike pages and commands, a menu is not recorded when there is no builder or the builder
    // refuses it.
    if (!builder)
        return nullptr;
    IZebDropDownMenu *menu = builder->addDropDownMenu(page, group, name, style, popupMode, beforeName, index,
                                                      switchOnTrigger, toPopupGroup);
    if (!menu)
        return nullptr;
    menu->setSyncChecked(syncChecked);
    menu->setFollowCaption(followCaption);
    // A fixed text matters just for menus that do not take over a caption. attach() repeats these
    // three settings on the menu it gets, so both places must change together.
    if (!followCaption)
        menu->setText(text);
    ActionRecord r;
    r.kind = DropDownItem;
    r.page = page;
    r.group = group;
    r.name = name;
    r.style = style;
    r.popupMode = popupMode;
    r.beforeName = beforeName;
    r.index = index;
    r.switchOnTrigger = switchOnTrigger;
    r.syncChecked = syncChecked;
    r.followCaption = followCaption;
    r.text = text;
    r.toPopupGroup = toPopupGroup;
    actionItems.append(r);
    return menu;
}

bool ZebMainToolBar::removeDropDownMenu(const QString &page, const QString &group, const QString &name)
{
    for (int i = actionItems.size() - 1; i >= 0; --i) {
        const ActionRecord &r = actionItems.at(i);
        // Page, group and name must agree as well as the kind, since a command may bear the same
        // name as a menu.
        if (r.kind == DropDownItem && r.page == page && r.group == group && r.name == name) {
            actionItems.removeAt(i);
            break;
        }
    }
    return builder && builder->removeDropDownMenu(page, group, name);
}

bool ZebMainToolBar::addDropDownAction(const QString &page, const QString &group, const QString &menuName,
                                       const QString &name, int position)
{
    IZebAction *command = container ? container->findAction(name) : nullptr;
    // Recorded after the builder has accepted the entry, so a refused one is not replayed.
    if (!builder || !command || !builder->addDropDownAction(page, group, menuName, command, position))
        return false;
    menuItems.append(MenuRecord{page, group, menuName, name, position, false});
    return true;
}

bool ZebMainToolBar::addDropDownSeparator(const QString &page, const QString &group, const QString &menuName,
                                          int position)
{
    if (!builder || !builder->addDropDownSeparator(page, group, menuName, position))
        return false;
    menuItems.append(MenuRecord{page, group, menuName, QString(), position, true});
    return true;
}

bool ZebMainToolBar::removeDropDownAction(const QString &page, const QString &group, const QString &menuName,
                                          const QString &name)
{
    for (int i = 0; i < menuItems.size(); ++i) {
        const MenuRecord &r = menuItems.at(i);
        // Separators have an empty name and are left out of the match. The record goes even when
        // the builder call below cannot be made.
        if (!r.isSeparator && r.page == page && r.group == group && r.menuName == menuName && r.name == name) {
            menuItems.removeAt(i);
            break;
        }
    }
    IZebAction *command = container ? container->findAction(name) : nullptr;
    return builder && command && builder->removeDropDownAction(page, group, menuName, command);
}

bool ZebMainToolBar::movePage(const QString &page, const QString &targetPage)
{
    // Moves act on the ribbon alone; the records, and with them the order that attach() uses, stay
    // as they are. The same holds for moveGroup.
    return builder && builder->movePage(page, targetPage);
}

bool ZebMainToolBar::moveGroup(const QString &page, const QString &group, const QString &targetGroup)
{
    return builder && builder->moveGroup(page, group, targetGroup);
}

// Changes the records, not what the ribbon shows. It belongs between detach() and attach():
// detach() has to find the items under their old names, and attach() then places them under the
// new ones.
void ZebMainToolBar::retranslate()
{
    for (ActionRecord &r : actionItems) {
        // The page goes first because the group is looked up under the page name already
        // translated.
        r.page = translatePageName(r.page);
        r.group = translateGroupName(r.page, r.group);
        // An empty text marks a menu without a fixed caption and is left empty.
        if (!r.text.isEmpty())
            r.text = translateGroupName(QStringLiteral("MenuBaseText"), r.text);
    }
    for (WidgetRecord &r : widgetItems) {
        r.page = translatePageName(r.page);
        r.group = translateGroupName(r.page, r.group);
    }
    for (GroupRecord &r : groupItems) {
        r.page = translatePageName(r.page);
        r.group = translateGroupName(r.page, r.group);
        r.referenceGroup = translateGroupName(r.page, r.referenceGroup);
    }
    for (PageRecord &r : pageItems) {
        r.page = translatePageName(r.page);
        r.afterPage = translatePageName(r.afterPage);
    }
    for (MenuRecord &r : menuItems) {
        r.page = translatePageName(r.page);
        r.group = translateGroupName(r.page, r.group);
    }
}

// Works from the inside out: entries in widgets, then items, groups and pages, so that a container
// is still there while its contents are removed. The records survive for attach(); removeWidgets
// is passed on to the builder for embedded widgets.
void ZebMainToolBar::detach(bool removeWidgets)
{
    if (!builder)
        return;
    for (const WidgetRecord &r : qAsConst(widgetItems)) {
        // Separators inside widgets carry no command name, so there is no action to look up.
        if (r.name.isEmpty())
            continue;
        const int index = container ? container->indexOfAction(r.name) : -1;
        if (index >= 0)
            builder->removeAction(r.page, r.group, container->entryAt(index).qAction, r.widgetName);
    }
    for (ActionRecord &r : actionItems) {
        switch (r.kind) {
        case CommandItem: {
            const int index = container ? container->indexOfAction(r.name) : -1;
            if (index >= 0)
                builder->removeAction(r.page, r.group, container->entryAt(index).qAction, r.widgetName);
            break;
        }
        case WidgetItem:
            // widgetAction is kept, unlike a separator's action, because attach() places the same
            // object again.
            if (r.widgetAction)
                builder->removeWidgetAction(r.page, r.group, r.widgetAction, r.name, removeWidgets);
            break;
        case SeparatorItem:
            if (r.qAction)
                builder->removeSeparator(r.page, r.group, r.qAction, r.widgetName);
            // The builder made this action and has now been told to remove it; attach() stores a
            // new one.
            r.qAction = nullptr;
            break;
        case DropDownItem:
            builder->removeDropDownMenu(r.page, r.group, r.name);
            break;
        }
    }
    for (const GroupRecord &r : qAsConst(groupItems))
        builder->removeGroup(r.page, r.group);
    for (const PageRecord &r : qAsConst(pageItems))
        builder->removePage(r.page);
}

bool ZebMainToolBar::placeGroup(const GroupRecord &r)
{
    if (r.byIndex)
        return builder->insertGroup(r.page, r.group, r.referenceGroup, r.icon, r.index, r.centering, r.grouping);
    return builder->addGroupAfter(r.page, r.group, r.referenceGroup, r.icon, r.centering, r.grouping);
}

// Replays from the outside in: pages, groups, items, then entries inside widgets and menus, since
// each needs its container to be there. Within a list the original order is kept, so references
// such as beforeName meet the same neighbours as at first. Run without a detach() before it, this
// would ask the builder for items it already has.
void ZebMainToolBar::attach()
{
    if (!builder)
        return;
    for (const PageRecord &r : qAsConst(pageItems)) {
        if (r.index == -1)
            builder->addPage(r.page, r.afterPage);
        else
            builder->insertPage(r.page, r.index);
    }
    for (const GroupRecord &r : qAsConst(groupItems))
        placeGroup(r);
    for (ActionRecord &r : actionItems) {
        switch (r.kind) {
        case CommandItem:
            placeCommand(r);
            break;
        case WidgetItem:
            if (r.widgetAction) {
                // Splits the mode and joins it again: 33555432 gives low 1000 and flags 2, and the
                // same number results. The 0xFF mask drops sign bits that shifting a negative
                // value would bring in.
                const int low = r.popupMode & lowBitsMask;
                const int flags = (r.popupMode >> popupFlagShift) & 0xFF;
                builder->addAction(r.page, r.group, r.widgetAction, QString(), r.style,
                                   low | (flags << popupFlagShift), QString(), false);
            }
            break;
        case SeparatorItem:
            // Stores the new action in the record, which is why this loop needs a modifiable
            // reference.
            r.qAction = builder->addSeparator(r.page, r.group, r.widgetName, r.recordOnly, r.toPopupGroup);
            break;
        case DropDownItem:
            // The menu comes from a fresh builder call, so its settings are applied again from the
            // record. If none is returned, the record stays for the next attach().
            if (IZebDropDownMenu *menu = builder->addDropDownMenu(r.page, r.group, r.name, r.style, r.popupMode,
                                                                  r.beforeName, r.index, r.switchOnTrigger,
                                                                  r.toPopupGroup)) {
                menu->setSyncChecked(r.syncChecked);
                menu->setFollowCaption(r.followCaption);
                if (!r.followCaption)
                    menu->setText(r.text);
            }
            break;
        }
    }
    // Has to follow the items, because these commands go into widgets that the loop above has
    // placed.
    for (const WidgetRecord &r : qAsConst(widgetItems))
        placeWidgetRecord(r);
    // Comes after the menus have been added. A command no longer in the container is passed over
    // without stopping the rest.
    for (const MenuRecord &r : qAsConst(menuItems)) {
        if (r.isSeparator) {
            builder->addDropDownSeparator(r.page, r.group, r.menuName, r.position);
        } else if (IZebAction *command = container ? container->findAction(r.name) : nullptr) {
            builder->addDropDownAction(r.page, r.group, r.menuName, command, r.position);
        }
    }
}
