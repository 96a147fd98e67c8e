/*
 * Turns page and group names into places on a ribbon bar and puts commands, widgets and menus
 * there. addAction() and removeAction() send three special page names to helpers for the system
 * menu, the quick access bar and the option area. Other names go through getOrCreatePage() and
 * getOrCreateGroup(), which try a record first, then an object already on the bar, and create one
 * last; the ZebGroup they yield does the placing. Calls that use findGroup() see recorded groups
 * only, so a group has to be brought in by an adding call before they can act on it.
 */
#include "ZebToolBarBuilder.h"

#include "ZebDropDownMenu.h"
#include "ZebGroup.h"
#include "ZebLog_p.h"
#include "ZebRibbonAreaItems.h"
#include "ZebRibbonPageList.h"
#include "ZebSystemOptionBar.h"

#include <RibbonBackstageView.h>
#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonPage.h>
#include <RibbonQuickAccessBar.h>
#include <RibbonSystemButton.h>

#include <QAction>
#include <QHash>
#include <QLayout>
#include <QMenu>
#include <QToolButton>

using namespace GridRibbon;

namespace {

// These names are compared whole and with case, and only in the calls that test for them.
// Elsewhere they are treated as ordinary page titles.
const QString menuFilePage = QStringLiteral("MenuFile");
const QString quickAccessPage = QStringLiteral("QuickAccessBar");
const QString optionsPage = QStringLiteral("Options");

// The source name the builder's warnings have always carried.
const char *const builderSource = "src\\ZebToolBarBuilder";

// The function-local static is built on first use, so a builder constructed during static
// initialisation still finds a ready hash. Access takes no lock and relies on widget code staying
// on the GUI thread.
QHash<const RibbonBar *, ZebRibbonBarBuilder *> &buildersByBar()
{
    static QHash<const RibbonBar *, ZebRibbonBarBuilder *> builders;
    return builders;
}

// Numbers out of range are pulled to the nearest enum value before the cast: -1 becomes 0 (icon
// only) and 9 becomes 4 (follow style).
Qt::ToolButtonStyle toStyle(int style)
{
    return Qt::ToolButtonStyle(qBound(0, style, 4));
}

// The number is translated by ZebGroup::popupModeOf first and then held between 0 and 2, the range
// of Qt's popup modes, so the cast gives a valid enumerator.
QToolButton::ToolButtonPopupMode toMode(int mode)
{
    return QToolButton::ToolButtonPopupMode(qBound(0, ZebGroup::popupModeOf(mode), 2));
}

// After this the page's own slots no longer run when the group reports a triggered action or a
// release. Other receivers of these signals stay connected.
void detachFromPage(RibbonGroup *group, RibbonPage *page)
{
    if (!group || !page)
        return;
    QObject::disconnect(group, SIGNAL(actionTriggered(QAction *)), page, SLOT(actionTriggered(QAction *)));
    QObject::disconnect(group, SIGNAL(released()), page, SLOT(released()));
}

} // namespace

IZebToolBarBuilder::~IZebToolBarBuilder() = default;

ZebRibbonBarBuilder::ZebRibbonBarBuilder(RibbonBar *bar)
    : bar(bar)
    , pages(new ZebRibbonPageList(bar))
    , optionBar(new ZebSystemOptionBar(bar))
    , systemMenu(new ZebRibbonAreaItems(bar ? bar->getSystemButton() : nullptr))
    , quickAccess(new ZebRibbonAreaItems(bar ? bar->getQuickAccessBar() : nullptr))
{
    // Inserting replaces an earlier value, so a second builder for the same bar becomes the one
    // builderFor() returns.
    if (bar)
        buildersByBar().insert(bar, this);
}

ZebRibbonBarBuilder::~ZebRibbonBarBuilder()
{
    // Unregistering comes first, so builderFor() cannot hand out this object while its helpers are
    // being deleted.
    buildersByBar().remove(bar);
    delete pages;
    delete optionBar;
    delete systemMenu;
    delete quickAccess;
}

ZebRibbonBarBuilder *ZebRibbonBarBuilder::builderFor(const RibbonBar *bar)
{
    return bar ? buildersByBar().value(bar, nullptr) : nullptr;
}

// afterPage matters only when a page is really created; a recorded or adopted page stays where it
// is. An empty name or a null bar gives null, which the group functions pass on.
ZebRibbonPageItem *ZebRibbonBarBuilder::getOrCreatePage(const QString &page, const QString &afterPage, bool *created)
{
    if (created)
        *created = false;
    if (page.isEmpty() || !bar)
        return nullptr;
    if (ZebRibbonPageItem *item = pages->find(page))
        return item;
    if (RibbonPage *existing = bar->findPage(page)) {
        // The false marks the page as not created here, so it stays on the bar when its record is
        // deleted.
        auto *item = new ZebRibbonPageItem(existing, false);
        pages->append(item);
        return item;
    }
    // A reference page at index 2 puts the new page at 3. An empty or unknown reference gives a
    // negative index, and the page goes to the end.
    const int after = afterPage.isEmpty() ? -1 : bar->indexOfPage(afterPage);
    RibbonPage *newPage = after < 0 ? bar->addPage(page) : bar->insertPage(after + 1, page);
    auto *item = new ZebRibbonPageItem(newPage, true);
    pages->append(item);
    if (created)
        *created = true;
    return item;
}

// insertIndex -2: after afterGroup or at the end; otherwise that index (-1: the end).
ZebGroup *ZebRibbonBarBuilder::getOrCreateGroup(ZebRibbonPageItem *item, const QString &group,
                                                const QString &afterGroup, bool *created, int insertIndex)
{
    // Written before any early return, so the caller's flag is defined even when null comes back.
    if (created)
        *created = false;
    if (!item || !item->page || group.isEmpty())
        return nullptr;
    // A recorded group is returned as it stands; afterGroup and insertIndex do not move it.
    if (ZebGroup *g = item->findGroup(group))
        return g;
    RibbonPage *page = item->page;
    RibbonGroup *ribbonGroup = page->findGroup(group);
    bool owned = false;
    if (!ribbonGroup) {
        int index = -1;
        if (insertIndex == -2) {
            RibbonGroup *after = afterGroup.isEmpty() ? nullptr : page->findGroup(afterGroup);
            // The slot just behind the reference: with it at index 1 the new group gets 2. A
            // missing reference means the end.
            index = after ? page->groupIndex(after) + 1 : -1;
        } else {
            index = insertIndex;
        }
        // With three groups, index 3 still goes through insertGroup, while 4 or a negative index
        // falls back to addGroup.
        ribbonGroup = (index < 0 || index > page->groupCount()) ? page->addGroup(group)
                                                                 : page->insertGroup(index, group);
        owned = true;
        if (created)
            *created = true;
    }
    // Done for new and adopted groups alike at the moment the record is made; later calls have
    // already returned with the record.
    detachFromPage(ribbonGroup, page);
    auto *g = new ZebGroup(item, ribbonGroup, owned);
    item->groups.append(g);
    return g;
}

ZebGroup *ZebRibbonBarBuilder::ensure(const QString &page, const QString &group)
{
    // A failed page lookup travels through as a null record, so the caller has only the returned
    // group to test.
    return getOrCreateGroup(getOrCreatePage(page, QString()), group, QString());
}

ZebGroup *ZebRibbonBarBuilder::findGroup(const QString &page, const QString &group) const
{
    // Looks at records only. A group that sits on the bar but was never adopted is not found and
    // is not adopted here.
    ZebRibbonPageItem *item = pages->find(page);
    return item ? item->findGroup(group) : nullptr;
}

bool ZebRibbonBarBuilder::reservedQuery(const QString &, const QString &)
{
    return false;
}

bool ZebRibbonBarBuilder::addPage(const QString &page, const QString &afterPage)
{
    bool created = false;
    getOrCreatePage(page, afterPage, &created);
    return created;
}

bool ZebRibbonBarBuilder::addGroupAfter(const QString &page, const QString &group, const QString &afterGroup,
                                        const QIcon &icon, bool centering, bool grouping)
{
    bool created = false;
    ZebGroup *g = getOrCreateGroup(getOrCreatePage(page, QString()), group, afterGroup, &created);
    if (!g)
        return false;
    if (!icon.isNull())
        g->setIcon(icon);
    // A group that already existed keeps its centering and grouping unless an icon comes with the
    // call; then both are set again.
    if (created || !icon.isNull()) {
        g->setControlsCentering(centering);
        g->setControlsGrouping(grouping);
    }
    return true;
}

bool ZebRibbonBarBuilder::ensureGroup(const QString &page, const QString &group, const QString &afterGroup,
                                      bool centering, bool grouping)
{
    bool created = false;
    ZebGroup *g = getOrCreateGroup(getOrCreatePage(page, QString()), group, afterGroup, &created);
    if (!g)
        return false;
    // Limited to new groups, so repeating the call does not undo settings changed later through
    // setGroupControlsCentering() or setGroupControlsGrouping().
    if (created) {
        g->setControlsCentering(centering);
        g->setControlsGrouping(grouping);
    }
    return true;
}

bool ZebRibbonBarBuilder::insertPage(const QString &page, int index)
{
    if (page.isEmpty() || !bar)
        return false;
    // A recorded page is refused, whereas one found only on the bar is adopted in place and index
    // is ignored.
    if (pages->find(page))
        return false;
    if (RibbonPage *existing = bar->findPage(page)) {
        pages->append(new ZebRibbonPageItem(existing, false));
        return true;
    }
    // With three pages, index 3 is still an insertion, while 4 or a negative index appends.
    RibbonPage *newPage = (index < 0 || index > bar->getPageCount()) ? bar->addPage(page) : bar->insertPage(index, page);
    pages->append(new ZebRibbonPageItem(newPage, true));
    return true;
}

bool ZebRibbonBarBuilder::insertGroup(const QString &page, const QString &group, const QString &referenceGroup,
                                      const QIcon &icon, int index, bool centering, bool grouping)
{
    // The page must already have a record: unlike ensureGroup(), this call neither creates nor
    // adopts a page.
    ZebRibbonPageItem *item = pages->find(page);
    if (!item || !item->page)
        return false;
    int at = index;
    // A reference group that is found overrides index. The new group takes its position, so a
    // reference at index 2 ends up behind the new group.
    if (RibbonGroup *ref = referenceGroup.isEmpty() ? nullptr : item->page->findGroup(referenceGroup))
        at = item->page->groupIndex(ref);
    // Negative positions are folded into -1, because -2 is the default that makes
    // getOrCreateGroup() look at afterGroup.
    ZebGroup *g = getOrCreateGroup(item, group, QString(), nullptr, at < 0 ? -1 : at);
    if (!g)
        return false;
    if (!icon.isNull())
        g->setIcon(icon);
    // Set on an existing group as well, in contrast to ensureGroup().
    g->setControlsCentering(centering);
    g->setControlsGrouping(grouping);
    return true;
}

bool ZebRibbonBarBuilder::insertGroupPlain(const QString &page, const QString &group, const QString &referenceGroup,
                                           int index, bool centering, bool grouping)
{
    // The null icon makes insertGroup() leave the group's present icon alone.
    return insertGroup(page, group, referenceGroup, QIcon(), index, centering, grouping);
}

bool ZebRibbonBarBuilder::removePage(const QString &page)
{
    ZebRibbonPageItem *item = pages->find(page);
    if (!item)
        return false;
    // The record leaves the list before it is deleted, so no later lookup can meet a dangling
    // pointer. removeGroup() keeps the same order.
    pages->take(item);
    delete item;
    return true;
}

bool ZebRibbonBarBuilder::removeGroup(const QString &page, const QString &group)
{
    ZebRibbonPageItem *item = pages->find(page);
    ZebGroup *g = item ? item->findGroup(group) : nullptr;
    if (!g)
        return false;
    item->groups.removeOne(g);
    delete g;
    return true;
}

bool ZebRibbonBarBuilder::addAction(const QString &page, const QString &group, QAction *action,
                                    const QString &widgetName, int style, int popupMode, const QString &beforeName,
                                    bool toPopupGroup)
{
    // The three special pages ignore group and toPopupGroup and answer true without examining what
    // the helper did. For ordinary pages the result is that of the ZebGroup.
    if (page == menuFilePage) {
        ZEB_LOGGER(builderSource, 170).warning("The toolButtonStyle and toolButtonPopupMode lose efficacy!");
        systemMenu->addAction(action, widgetName, beforeName);
        return true;
    }
    if (page == quickAccessPage) {
        ZEB_LOGGER(builderSource, 175).warning("The toolButtonStyle and toolButtonPopupMode lose efficacy!");
        quickAccess->addAction(action, widgetName, beforeName);
        return true;
    }
    if (page == optionsPage) {
        optionBar->insertAction(action, widgetName, toStyle(style), beforeName);
        return true;
    }
    ZebGroup *g = ensure(page, group);
    return g && g->addAction(action, widgetName, style, popupMode, beforeName, toPopupGroup);
}

bool ZebRibbonBarBuilder::addAction2Widget(const QString &page, const QString &group, const QString &,
                                           const QString &widgetName, IZebAction *command, const QVariant &userData,
                                           int)
{
    ZEB_LOGGER(builderSource, 303).warning("The actionName and userDataCode lose efficacy!");
    // The special page names are not tested here, so each of them would be looked up, and if
    // necessary created, as a normal page.
    ZebGroup *g = ensure(page, group);
    return g && g->insertAction(command, widgetName, userData);
}

QAction *ZebRibbonBarBuilder::addWidget(const QString &page, const QString &group, QWidget *widget)
{
    // This widget goes straight to the bar and gets no entry in optionBar, so the clear() of
    // optionBar does not reach it.
    if (page == optionsPage)
        return bar ? bar->addWidget(widget) : nullptr;
    ZebGroup *g = ensure(page, group);
    return g ? g->addWidget(widget) : nullptr;
}

QAction *ZebRibbonBarBuilder::addSeparator(const QString &page, const QString &group, const QString &menuPath,
                                           bool recordOnly, bool toPopupGroup)
{
    if (page == optionsPage)
        return optionBar->addSeparator(menuPath);
    // A separator does not bring a group into being: an unknown group gives null, whereas
    // addContainerSeparator() creates what is missing.
    ZebGroup *g = findGroup(page, group);
    return g ? g->addSeparator(menuPath, recordOnly, toPopupGroup) : nullptr;
}

QAction *ZebRibbonBarBuilder::addContainerSeparator(const QString &page, const QString &group,
                                                    const QString &widgetName)
{
    ZebGroup *g = ensure(page, group);
    return g ? g->addComboSeparator(widgetName) : nullptr;
}

void ZebRibbonBarBuilder::setPageVisible(const QString &page, bool visible)
{
    if (ZebRibbonPageItem *item = pages->find(page)) {
        // The page pointer is tested separately, since having a record does not by itself promise
        // a page.
        if (item->page)
            item->page->setVisible(visible);
    }
}

void ZebRibbonBarBuilder::setGroupVisible(const QString &page, const QString &group, bool visible)
{
    if (ZebGroup *g = findGroup(page, group))
        g->setVisible(visible);
}

bool ZebRibbonBarBuilder::hasPage(const QString &page)
{
    return pages->find(page) != nullptr;
}

bool ZebRibbonBarBuilder::hasGroup(const QString &page, const QString &group)
{
    return findGroup(page, group) != nullptr;
}

void ZebRibbonBarBuilder::clearAll()
{
    if (!clearEnabled)
        return;
    // Listeners of the bar hear nothing while its pages go one after another. The former state is
    // kept and put back, so a block set by the caller outlasts this call. The three areas are
    // cleared afterwards, with signals as they were before.
    const bool wasBlocked = bar ? bar->blockSignals(true) : false;
    pages->clear();
    if (bar)
        bar->blockSignals(wasBlocked);
    systemMenu->clear();
    quickAccess->clear();
    optionBar->clear();
}

void ZebRibbonBarBuilder::setClearEnabled(bool enabled)
{
    clearEnabled = enabled;
}

bool ZebRibbonBarBuilder::isClearEnabled()
{
    return clearEnabled;
}

bool ZebRibbonBarBuilder::removeAction(const QString &page, const QString &group, QAction *action,
                                       const QString &widgetName)
{
    if (page == menuFilePage) {
        ZEB_LOGGER(builderSource, 210).warning("The pageName and groupName lose efficacy!");
        systemMenu->removeAction(action, widgetName);
        return true;
    }
    if (page == quickAccessPage) {
        ZEB_LOGGER(builderSource, 215).warning("The pageName and groupName lose efficacy!");
        quickAccess->removeAction(action, widgetName);
        return true;
    }
    if (page == optionsPage) {
        ZEB_LOGGER(builderSource, 220).warning("The pageName and groupName lose efficacy!");
        optionBar->removeAction(action, widgetName);
        return true;
    }
    ZebRibbonPageItem *item = pages->find(page);
    ZebGroup *g = item ? item->findGroup(group) : nullptr;
    if (!g)
        return false;
    const bool removed = g->removeAction(action, widgetName);
    // A group left with no counted items and no popup group is deleted together with its record,
    // even if this call removed nothing. A ZebGroup pointer held across removeAction() may
    // therefore be dead; the page record stays.
    if (g->countedItems() == 0 && !g->getPopupGroup()) {
        item->groups.removeOne(g);
        delete g;
    }
    return removed;
}

bool ZebRibbonBarBuilder::removeWidgetAction(const QString &page, const QString &group, QAction *widgetAction,
                                             const QString &widgetName, bool)
{
    // Unlike removeAction(), this leaves an emptied group in place.
    ZebGroup *g = findGroup(page, group);
    return g && g->removeAction(widgetAction, widgetName);
}

bool ZebRibbonBarBuilder::removeSeparator(const QString &page, const QString &group, QAction *separator,
                                          const QString &menuPath)
{
    // Serves separators inside groups. One placed on the options page is taken out through
    // removeAction() with the same menu path.
    ZebGroup *g = findGroup(page, group);
    return g && g->removeAction(separator, menuPath);
}

QWidget *ZebRibbonBarBuilder::getActionWidget(const QString &page, const QString &group, QAction *action)
{
    ZebGroup *g = findGroup(page, group);
    if (!g || !g->ribbonGroup() || !g->ribbonGroup()->layout() || !action)
        return nullptr;
    // Only buttons that are direct items of the group's layout are searched, so an action shown
    // just inside a menu yields null. Spacers and nested layouts have no widget, and the cast
    // turns that into null.
    QLayout *layout = g->ribbonGroup()->layout();
    for (int i = 0; i < layout->count(); ++i) {
        auto *button = qobject_cast<QToolButton *>(layout->itemAt(i)->widget());
        if (button && button->defaultAction() == action)
            return button;
    }
    return nullptr;
}

void ZebRibbonBarBuilder::setGroupControlsGrouping(const QString &page, const QString &group, bool grouping)
{
    if (ZebGroup *g = findGroup(page, group))
        g->setControlsGrouping(grouping);
}

void ZebRibbonBarBuilder::setGroupControlsCentering(const QString &page, const QString &group, bool centering)
{
    if (ZebGroup *g = findGroup(page, group))
        g->setControlsCentering(centering);
}

int ZebRibbonBarBuilder::setCurrentPageIndex(int index)
{
    if (!bar)
        return -1;
    // The old index is returned so that the caller can restore it: with page 2 current, a call
    // with 0 returns 2. Choosing the current page again does not touch the bar.
    const int previous = bar->currentPageIndex();
    if (previous != index)
        bar->setCurrentPageIndex(index);
    return previous;
}

int ZebRibbonBarBuilder::indexOfPage(const QString &title)
{
    return bar ? bar->indexOfPage(title) : -1;
}

IZebDropDownMenu *ZebRibbonBarBuilder::addDropDownMenu(const QString &page, const QString &group,
                                                       const QString &name, int style, int popupMode,
                                                       const QString &beforeName, int index, bool switchOnTrigger,
                                                       bool toPopupGroup)
{
    // Creates a missing page and group. The other drop-down calls need a group that is already
    // recorded and give null or false without one.
    ZebGroup *g = ensure(page, group);
    return g ? g->addDropDownMenu(name, style, popupMode, switchOnTrigger, beforeName, index, toPopupGroup) : nullptr;
}

IZebDropDownMenu *ZebRibbonBarBuilder::findDropDownMenu(const QString &page, const QString &group,
                                                        const QString &name)
{
    ZebGroup *g = findGroup(page, group);
    return g ? g->findDropDownMenu(name) : nullptr;
}

bool ZebRibbonBarBuilder::removeDropDownMenu(const QString &page, const QString &group, const QString &name)
{
    ZebGroup *g = findGroup(page, group);
    return g && g->removeDropDownMenu(name);
}

bool ZebRibbonBarBuilder::addDropDownAction(const QString &page, const QString &group, const QString &menuName,
                                            IZebAction *command, int position)
{
    ZebGroup *g = findGroup(page, group);
    return g && g->addDropDownAction(menuName, command, position);
}

IZebAction *ZebRibbonBarBuilder::addDropDownSeparator(const QString &page, const QString &group,
                                                      const QString &menuName, int position)
{
    ZebGroup *g = findGroup(page, group);
    return g ? g->addDropDownSeparator(menuName, position) : nullptr;
}

bool ZebRibbonBarBuilder::removeDropDownAction(const QString &page, const QString &group, const QString &menuName,
                                               IZebAction *command)
{
    ZebGroup *g = findGroup(page, group);
    return g && g->removeDropDownAction(menuName, command);
}

RibbonPage *ZebRibbonBarBuilder::addRibbonPage(const QString &title, const QString &afterTitle)
{
    if (!bar)
        return nullptr;
    // No check for an equal title is made, so a repeated call adds another page. The page gets no
    // record; should getOrCreatePage() meet it later, it is adopted and not owned.
    const int after = afterTitle.isEmpty() ? -1 : bar->indexOfPage(afterTitle);
    return after < 0 ? bar->addPage(title) : bar->insertPage(after + 1, title);
}

RibbonGroup *ZebRibbonBarBuilder::addRibbonGroup(const QString &pageTitle, const QString &title,
                                                 const QString &afterGroup, bool centering, bool grouping)
{
    RibbonPage *page = bar ? bar->findPage(pageTitle) : nullptr;
    if (!page)
        return nullptr;
    RibbonGroup *after = afterGroup.isEmpty() ? nullptr : page->findGroup(afterGroup);
    // Added without a ZebGroup, so the connections from the group to its page remain, unlike in
    // getOrCreateGroup().
    RibbonGroup *g = after ? page->insertGroup(page->groupIndex(after) + 1, title) : page->addGroup(title);
    g->setControlsGrouping(grouping);
    g->setControlsCentering(centering);
    return g;
}

bool ZebRibbonBarBuilder::removeRibbonPage(const QString &title)
{
    const int index = bar ? bar->indexOfPage(title) : -1;
    if (index < 0)
        return false;
    bar->removePage(index);
    return true;
}

bool ZebRibbonBarBuilder::removeRibbonGroup(const QString &pageTitle, const QString &title)
{
    RibbonPage *page = bar ? bar->findPage(pageTitle) : nullptr;
    RibbonGroup *g = page ? page->findGroup(title) : nullptr;
    if (!g)
        return false;
    // The group is taken out of the page first and then deleted here, which ends the life of
    // pointers returned by addRibbonGroup().
    page->removeGroup(g);
    delete g;
    return true;
}

bool ZebRibbonBarBuilder::addActionToArea(const QString &page, const QString &group, QAction *action, int style,
                                          int popupMode, const QString &beforeText)
{
    if (!bar || !action)
        return false;
    auto insertInto = [&](QWidget *target) {
        if (!target)
            return false;
        // A null before makes QWidget::insertAction append, so an empty or unmatched beforeText
        // puts the action last.
        QAction *before = nullptr;
        if (!beforeText.isEmpty()) {
            for (QAction *a : target->actions()) {
                // The first equal text wins. The text includes its mnemonic mark, so "Open" does
                // not match an action named "&Open".
                if (a->text() == beforeText) {
                    before = a;
                    break;
                }
            }
        }
        target->insertAction(before, action);
        return true;
    };
    if (page == menuFilePage) {
        RibbonSystemButton *sys = bar->getSystemButton();
        if (!sys)
            return false;
        // The backstage view takes precedence over the menu of the button's default action. With
        // neither, the target is null and the call fails.
        if (sys->backstage())
            return insertInto(sys->backstage());
        return insertInto(sys->defaultAction() ? sys->defaultAction()->menu() : nullptr);
    }
    if (page == quickAccessPage)
        return insertInto(bar->getQuickAccessBar());
    if (page == optionsPage) {
        // beforeText is not used here or for groups below; it only orders actions in the system
        // menu and the quick access bar.
        bar->addAction(action, toStyle(style));
        return true;
    }
    RibbonPage *ribbonPage = bar->findPage(page);
    RibbonGroup *g = ribbonPage ? ribbonPage->findGroup(group) : nullptr;
    if (!g)
        return false;
    g->addAction(action, toStyle(style), nullptr, toMode(popupMode));
    return true;
}

bool ZebRibbonBarBuilder::movePage(const QString &title, const QString &targetTitle)
{
    // Both positions are read before anything moves, and a missing title on either side leaves the
    // bar unchanged.
    const int from = bar ? bar->indexOfPage(title) : -1;
    const int to = bar ? bar->indexOfPage(targetTitle) : -1;
    if (from < 0 || to < 0)
        return false;
    bar->movePage(from, to);
    return true;
}

bool ZebRibbonBarBuilder::moveGroup(const QString &page, const QString &group, const QString &targetGroup)
{
    RibbonPage *ribbonPage = bar ? bar->findPage(page) : nullptr;
    if (!ribbonPage)
        return false;
    RibbonGroup *g = ribbonPage->findGroup(group);
    RibbonGroup *target = ribbonPage->findGroup(targetGroup);
    if (!g || !target)
        return false;
    // The target's present index is passed as the destination: a group at 0 and a target at 2 give
    // moveGroup(0, 2).
    ribbonPage->moveGroup(ribbonPage->groupIndex(g), ribbonPage->groupIndex(target));
    return true;
}

bool ZebRibbonBarBuilder::hasRibbonPage(const QString &title)
{
    // Asks the bar, so pages without a record count too, which hasPage() would deny.
    return bar && bar->findPage(title);
}

bool ZebRibbonBarBuilder::hasRibbonGroup(const QString &title)
{
    RibbonPage *page = bar ? bar->findPage(title) : nullptr;
    return page && page->findGroup(title);
}

int ZebRibbonBarBuilder::pageCount()
{
    // Counts the pages on the bar rather than the records, so the two numbers can differ.
    return bar ? bar->getPageCount() : 0;
}

int ZebRibbonBarBuilder::groupCount(const QString &pageTitle)
{
    RibbonPage *page = bar ? bar->findPage(pageTitle) : nullptr;
    return page ? page->groupCount() : 0;
}

void ZebRibbonBarBuilder::setGroupLockEnabled(bool enabled)
{
    groupLockEnabled = enabled;
}

bool ZebRibbonBarBuilder::isGroupLockEnabled()
{
    return groupLockEnabled;
}

void ZebRibbonBarBuilder::lockGroupPopup(const QString &page, const QString &group, bool lock)
{
    // Unknown names are ignored; no page or group is created just to be locked.
    if (ZebGroup *g = findGroup(page, group))
        g->lockPopup(lock);
}
