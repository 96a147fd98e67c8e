/*
 * Pure interface between code that declares ribbon content and the object that shows it. Callers
 * address pages, groups and drop-down menus by strings, and pass commands as QAction or IZebAction
 * pointers. OrbRibbonConfiguration::apply() is one such caller: it hands over commands and widgets
 * and counts those for which the answer is true or non-null. A change to a signature here affects
 * each implementer and caller.
 */
#pragma once

#include "ZebFrameworkExport.h"

#include <QIcon>
#include <QString>
#include <QVariant>

// Just pointers to these types cross the interface, so a source file that dereferences one has to
// include its header itself.
class IZebAction;
class IZebDropDownMenu;
class QAction;
class QWidget;
namespace GridRibbon { class RibbonGroup; class RibbonPage; }

// The host-side half of the tool-bar mechanism: frames declare pages, groups and
// commands, and the one builder of the main window places them on the ribbon. The page
// names "MenuFile", "QuickAccessBar" and "Options" address the application-button menu,
// the quick-access bar and the option area. Styles and popup modes are Qt's values,
// possibly carrying the combo-button container marker (see ZebGroup).
class ZEBFRAMEWORK_EXPORT IZebToolBarBuilder
{
public:
    // Virtual, so that an implementation can be deleted through a pointer to this interface.
    virtual ~IZebToolBarBuilder();

    virtual bool reservedQuery(const QString &first, const QString &second) = 0;
    virtual bool addPage(const QString &page, const QString &afterPage) = 0;
    // centering and grouping are neighbouring bools, in this order in each call that takes both;
    // swapping them still compiles, so check the order at the call.
    virtual bool addGroupAfter(const QString &page, const QString &group, const QString &afterGroup, const QIcon &icon,
                               bool centering, bool grouping) = 0;
    virtual bool ensureGroup(const QString &page, const QString &group, const QString &afterGroup, bool centering,
                             bool grouping) = 0;
    // Places by number where addPage() places by the name of another page.
    virtual bool insertPage(const QString &page, int index) = 0;
    virtual bool insertGroup(const QString &page, const QString &group, const QString &referenceGroup, const QIcon &icon,
                             int index, bool centering, bool grouping) = 0;
    // The parameters of insertGroup() without the icon.
    virtual bool insertGroupPlain(const QString &page, const QString &group, const QString &referenceGroup, int index,
                                  bool centering, bool grouping) = 0;
    virtual bool removePage(const QString &page) = 0;
    virtual bool removeGroup(const QString &page, const QString &group) = 0;
    // style and popupMode travel as plain ints: 3 is icon over text, 2 icon beside text, 0 icon
    // alone. OrbRibbonConfiguration::apply() passes an empty widgetName, popupMode 0 and an empty
    // beforeName, and counts the command as placed when the answer is true.
    virtual bool addAction(const QString &page, const QString &group, QAction *action, const QString &widgetName,
                           int style, int popupMode, const QString &beforeName, bool toPopupGroup) = 0;
    // Takes the command as an IZebAction, not a QAction. commandName and widgetName are both
    // strings, so the compiler does not notice when they change places.
    virtual bool addAction2Widget(const QString &page, const QString &group, const QString &commandName,
                                  const QString &widgetName, IZebAction *command, const QVariant &userData,
                                  int userDataCode) = 0;
    // Answers an action instead of a bool; OrbRibbonConfiguration::apply() reads null as "not
    // placed".
    virtual QAction *addWidget(const QString &page, const QString &group, QWidget *widget) = 0;
    // The call gives the separator no name, so keep the returned pointer: removeSeparator() asks
    // for a QAction together with the menu path.
    virtual QAction *addSeparator(const QString &page, const QString &group, const QString &menuPath, bool recordOnly,
                                  bool toPopupGroup) = 0;
    // Addressed by a widget name, where addSeparator() takes a menu path.
    virtual QAction *addContainerSeparator(const QString &page, const QString &group, const QString &widgetName) = 0;
    virtual void setPageVisible(const QString &page, bool visible) = 0;
    virtual void setGroupVisible(const QString &page, const QString &group, bool visible) = 0;
    virtual bool hasPage(const QString &page) = 0;
    virtual bool hasGroup(const QString &page, const QString &group) = 0;
    virtual void clearAll() = 0;
    // For a temporary change, read isClearEnabled() first so that the former value can be put
    // back.
    virtual void setClearEnabled(bool enabled) = 0;
    virtual bool isClearEnabled() = 0;
    // Takes the page, group, action and widgetName that addAction() takes; commands placed by
    // OrbRibbonConfiguration::apply() went in with an empty widgetName.
    virtual bool removeAction(const QString &page, const QString &group, QAction *action,
                              const QString &widgetName) = 0;
    // Asks for the action, not the widget, so a caller of addWidget() should keep the pointer it
    // got back.
    virtual bool removeWidgetAction(const QString &page, const QString &group, QAction *widgetAction,
                                    const QString &widgetName, bool removeWidgets) = 0;
    virtual bool removeSeparator(const QString &page, const QString &group, QAction *separator,
                                 const QString &menuPath) = 0;
    virtual QWidget *getActionWidget(const QString &page, const QString &group, QAction *action) = 0;
    virtual void setGroupControlsGrouping(const QString &page, const QString &group, bool grouping) = 0;
    virtual void setGroupControlsCentering(const QString &page, const QString &group, bool centering) = 0;
    virtual int setCurrentPageIndex(int index) = 0;
    virtual int indexOfPage(const QString &title) = 0;
    // name is the handle for later calls: finding or removing the menu and adding or removing its
    // entries all repeat page, group and this string.
    virtual IZebDropDownMenu *addDropDownMenu(const QString &page, const QString &group, const QString &name, int style,
                                              int popupMode, const QString &beforeName, int index,
                                              bool switchOnTrigger, bool toPopupGroup) = 0;
    virtual IZebDropDownMenu *findDropDownMenu(const QString &page, const QString &group, const QString &name) = 0;
    virtual bool removeDropDownMenu(const QString &page, const QString &group, const QString &name) = 0;
    virtual bool addDropDownAction(const QString &page, const QString &group, const QString &menuName,
                                   IZebAction *command, int position) = 0;
    // The separator comes back as an IZebAction, the type removeDropDownAction() takes, whereas
    // addSeparator() answers a QAction.
    virtual IZebAction *addDropDownSeparator(const QString &page, const QString &group, const QString &menuName,
                                             int position) = 0;
    virtual bool removeDropDownAction(const QString &page, const QString &group, const QString &menuName,
                                      IZebAction *command) = 0;
    // Answers the ribbon's own page object, where addPage() answers a bool.
    virtual GridRibbon::RibbonPage *addRibbonPage(const QString &title, const QString &afterTitle) = 0;
    virtual GridRibbon::RibbonGroup *addRibbonGroup(const QString &pageTitle, const QString &title,
                                                    const QString &afterGroup, bool centering, bool grouping) = 0;
    virtual bool removeRibbonPage(const QString &title) = 0;
    virtual bool removeRibbonGroup(const QString &pageTitle, const QString &title) = 0;
    // Has no widgetName or pop-up group flag, and its last argument is a text, not the name that
    // addAction() takes.
    virtual bool addActionToArea(const QString &page, const QString &group, QAction *action, int style, int popupMode,
                                 const QString &beforeText) = 0;
    virtual bool movePage(const QString &title, const QString &targetTitle) = 0;
    virtual bool moveGroup(const QString &page, const QString &group, const QString &targetGroup) = 0;
    virtual bool hasRibbonPage(const QString &title) = 0;
    // Takes no page, so the arguments cannot tell apart two groups of the same title on different
    // pages; hasGroup() takes both.
    virtual bool hasRibbonGroup(const QString &title) = 0;
    virtual int pageCount() = 0;
    virtual int groupCount(const QString &pageTitle) = 0;
    // As with setClearEnabled(), isGroupLockEnabled() gives the value to restore after a temporary
    // change.
    virtual void setGroupLockEnabled(bool enabled) = 0;
    virtual bool isGroupLockEnabled() = 0;
    virtual void lockGroupPopup(const QString &page, const QString &group, bool lock) = 0;
};
