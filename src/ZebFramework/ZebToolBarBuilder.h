/*
 * Offers two ways of working on one bar. Calls such as addPage(), ensureGroup() and addAction()
 * keep records in pages, and clearAll() works from these. Calls such as addRibbonPage(),
 * movePage() and pageCount() search the bar itself by title and leave the records as they are.
 * Something made the second way can be adopted later by the first, and then counts as not created
 * here.
 */
#pragma once

#include "IZebToolBarBuilder.h"
#include "ZebFrameworkExport.h"

class ZebGroup;
class ZebRibbonAreaItems;
class ZebRibbonPageItem;
class ZebRibbonPageList;
class ZebSystemOptionBar;
namespace GridRibbon { class RibbonBar; }

// The ribbon bar builder of the main window: page and group names become pages and
// groups of the bar, created on demand (or adopted when the bar already has them), and
// commands, widgets, separators and drop-down menus go into the groups. Pages and
// groups it created are deleted with it or by clearAll(); adopted ones are never deleted.
class ZEBFRAMEWORK_EXPORT ZebRibbonBarBuilder : public IZebToolBarBuilder
{
public:
    // A null bar is accepted: the helpers are still made, but nothing is registered for
    // builderFor() and no page can be created.
    explicit ZebRibbonBarBuilder(GridRibbon::RibbonBar *bar);
    ~ZebRibbonBarBuilder() override;

    // The builder working on a bar, or null.
    static ZebRibbonBarBuilder *builderFor(const GridRibbon::RibbonBar *bar);

    GridRibbon::RibbonBar *ribbonBar() const { return bar; }
    // This list and the helpers returned below remain the builder's property and are deleted with
    // it, so callers must not delete or outlive them.
    ZebRibbonPageList *pageList() const { return pages; }
    ZebSystemOptionBar *systemOptionBar() const { return optionBar; }
    ZebRibbonAreaItems *systemMenuItems() const { return systemMenu; }
    ZebRibbonAreaItems *quickAccessItems() const { return quickAccess; }
    // Returns null rather than creating anything. The pointer lasts until the group is removed,
    // which removeAction() can do as a side effect.
    ZebGroup *findGroup(const QString &page, const QString &group) const;

    bool reservedQuery(const QString &first, const QString &second) override;
    // True only if a new ribbon page was made. A page that is already recorded or merely adopted
    // gives false, while insertPage() answers true for an adopted one.
    bool addPage(const QString &page, const QString &afterPage) override;
    bool addGroupAfter(const QString &page, const QString &group, const QString &afterGroup, const QIcon &icon, bool centering, bool grouping) override;
    bool ensureGroup(const QString &page, const QString &group, const QString &afterGroup, bool centering, bool grouping) override;
    bool insertPage(const QString &page, int index) override;
    bool insertGroup(const QString &page, const QString &group, const QString &referenceGroup, const QIcon &icon, int index, bool centering, bool grouping) override;
    bool insertGroupPlain(const QString &page, const QString &group, const QString &referenceGroup, int index, bool centering, bool grouping) override;
    bool removePage(const QString &page) override;
    bool removeGroup(const QString &page, const QString &group) override;
    // For the options page, widgetName is the menu path and beforeName the text of the entry to go
    // in front of.
    bool addAction(const QString &page, const QString &group, QAction *action, const QString &widgetName, int style, int popupMode, const QString &beforeName, bool toPopupGroup) override;
    bool addAction2Widget(const QString &page, const QString &group, const QString &commandName, const QString &widgetName, IZebAction *command, const QVariant &userData, int userDataCode) override;
    QAction *addWidget(const QString &page, const QString &group, QWidget *widget) override;
    QAction *addSeparator(const QString &page, const QString &group, const QString &menuPath, bool recordOnly, bool toPopupGroup) override;
    QAction *addContainerSeparator(const QString &page, const QString &group, const QString &widgetName) override;
    void setPageVisible(const QString &page, bool visible) override;
    void setGroupVisible(const QString &page, const QString &group, bool visible) override;
    bool hasPage(const QString &page) override;
    bool hasGroup(const QString &page, const QString &group) override;
    // Does nothing while clearing is disabled.
    void clearAll() override;
    void setClearEnabled(bool enabled) override;
    bool isClearEnabled() override;
    bool removeAction(const QString &page, const QString &group, QAction *action, const QString &widgetName) override;
    bool removeWidgetAction(const QString &page, const QString &group, QAction *widgetAction, const QString &widgetName, bool removeWidgets) override;
    bool removeSeparator(const QString &page, const QString &group, QAction *separator, const QString &menuPath) override;
    QWidget *getActionWidget(const QString &page, const QString &group, QAction *action) override;
    void setGroupControlsGrouping(const QString &page, const QString &group, bool grouping) override;
    void setGroupControlsCentering(const QString &page, const QString &group, bool centering) override;
    // Returns the index that was current before the call, or -1 without a bar.
    int setCurrentPageIndex(int index) override;
    int indexOfPage(const QString &title) override;
    IZebDropDownMenu *addDropDownMenu(const QString &page, const QString &group, const QString &name, int style, int popupMode, const QString &beforeName, int index, bool switchOnTrigger, bool toPopupGroup) override;
    IZebDropDownMenu *findDropDownMenu(const QString &page, const QString &group, const QString &name) override;
    bool removeDropDownMenu(const QString &page, const QString &group, const QString &name) override;
    bool addDropDownAction(const QString &page, const QString &group, const QString &menuName, IZebAction *command, int position) override;
    IZebAction *addDropDownSeparator(const QString &page, const QString &group, const QString &menuName, int position) override;
    bool removeDropDownAction(const QString &page, const QString &group, const QString &menuName, IZebAction *command) override;
    GridRibbon::RibbonPage *addRibbonPage(const QString &title, const QString &afterTitle) override;
    GridRibbon::RibbonGroup *addRibbonGroup(const QString &pageTitle, const QString &title, const QString &afterGroup, bool centering, bool grouping) override;
    bool removeRibbonPage(const QString &title) override;
    bool removeRibbonGroup(const QString &pageTitle, const QString &title) override;
    bool addActionToArea(const QString &page, const QString &group, QAction *action, int style, int popupMode, const QString &beforeText) override;
    bool movePage(const QString &title, const QString &targetTitle) override;
    bool moveGroup(const QString &page, const QString &group, const QString &targetGroup) override;
    bool hasRibbonPage(const QString &title) override;
    bool hasRibbonGroup(const QString &title) override;
    int pageCount() override;
    int groupCount(const QString &pageTitle) override;
    void setGroupLockEnabled(bool enabled) override;
    bool isGroupLockEnabled() override;
    void lockGroupPopup(const QString &page, const QString &group, bool lock) override;

private:
    // created, if given, becomes true only for a page newly put on the bar, not for one that was
    // found or adopted.
    ZebRibbonPageItem *getOrCreatePage(const QString &page, const QString &afterPage, bool *created = nullptr);
    // Needs a record that has a page; a null one gives null, so the result of getOrCreatePage()
    // can be passed in untested.
    ZebGroup *getOrCreateGroup(ZebRibbonPageItem *item, const QString &group, const QString &afterGroup,
                               bool *created = nullptr, int insertIndex = -2);
    ZebGroup *ensure(const QString &page, const QString &group);

    // Not owned: the builder never deletes the bar.
    GridRibbon::RibbonBar *bar;
    // Owned, like the three helpers that follow. The constructor creates them and they are not
    // replaced afterwards, so the code uses them without a null test.
    ZebRibbonPageList *pages;
    ZebSystemOptionBar *optionBar;
    ZebRibbonAreaItems *systemMenu;
    ZebRibbonAreaItems *quickAccess;
    // Guards clearAll() alone; single removals and the destructor work regardless of it.
    bool clearEnabled = true;
    bool groupLockEnabled = false;
};
