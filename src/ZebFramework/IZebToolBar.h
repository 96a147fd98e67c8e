/*
 * Declares the two abstract surfaces that a frame fills with its commands, the ribbon tool bar and
 * the context menu. Ribbon entries are addressed by names, not by pointers or handles: a group by
 * page and group name, a command or drop-down menu by those two plus its own name. The names used
 * for adding are therefore needed again for removing or moving. Context-menu entries are addressed
 * by a path and a command name.
 */
#pragma once

#include "ZebFrameworkExport.h"

#include <QIcon>
#include <QString>
#include <QVariant>

class IZebDropDownMenu;
class QAction;
class QWidget;
class ZebActionContainer;

// A frame's declarations of ribbon pages, groups and commands. The frame never touches
// the ribbon: the tool bar forwards each declaration to the host's builder and can take
// its items off the ribbon and put them back.
class ZEBFRAMEWORK_EXPORT IZebToolBar
{
public:
    virtual ~IZebToolBar();
    virtual void refreshDropDownMenus() = 0;
    // The first argument is declared as unused; the lookup goes by name.
    virtual int indexOfAction(int unused, const QString &name) = 0;
    virtual bool addPage(const QString &page, const QString &afterPage) = 0;
    virtual bool addPageAt(const QString &page, int index) = 0;
    virtual bool removePage(const QString &page) = 0;
    virtual bool addGroup(const QString &page, const QString &group, const QString &referenceGroup, const QIcon &icon,
                          bool centering, bool grouping) = 0;
    // The same declaration without an icon. The fourth argument picks the overload: a QIcon or a
    // bool.
    virtual bool addGroup(const QString &page, const QString &group, const QString &referenceGroup, bool centering,
                          bool grouping) = 0;
    virtual bool insertGroup(const QString &page, const QString &group, const QString &referenceGroup,
                             const QIcon &icon, int index, bool centering, bool grouping) = 0;
    // The index stands before the two flags. Since int and bool convert to each other silently, a
    // call with them in the wrong order still compiles.
    virtual bool insertGroup(const QString &page, const QString &group, const QString &referenceGroup, int index,
                             bool centering, bool grouping) = 0;
    virtual bool hasGroup(const QString &page, const QString &group) = 0;
    virtual bool removeGroup(const QString &page, const QString &group) = 0;
    // With three arguments the command gets text under its icon, popup mode 0 and no widget or
    // predecessor name. Default arguments follow the static type, so a call through this interface
    // uses these values even if an override declares others. Setting toPopupGroup means spelling
    // out all the arguments before it.
    virtual bool addAction(const QString &page, const QString &group, const QString &name,
                           const QString &widgetName = QString(), int style = Qt::ToolButtonTextUnderIcon,
                           int popupMode = 0, const QString &beforeName = QString(), bool toPopupGroup = false) = 0;
    virtual bool removeAction(const QString &page, const QString &group, const QString &name,
                              const QString &widgetName = QString()) = 0;
    virtual void clear() = 0;
    virtual QAction *addWidget(const QString &page, const QString &group, QWidget *widget) = 0;
    // A void pointer carries no type, so the caller and the implementation must agree on what
    // userData points to.
    virtual bool addActionToWidget(const QString &page, const QString &group, const QString &name,
                                   const QString &widgetName, void *userData, int userDataCode) = 0;
    virtual QAction *addSeparator(const QString &page, const QString &group, const QString &menuPath = QString(),
                                  bool recordOnly = false, bool toPopupGroup = false) = 0;
    virtual bool addWidgetSeparator(const QString &page, const QString &group, const QString &widgetName) = 0;
    // Nothing has a default here, so each call states all twelve arguments. Three of the flags
    // match setters of IZebDropDownMenu; following the icon has no argument and is changed with
    // setFollowIcon on the returned menu.
    virtual IZebDropDownMenu *addDropDownMenu(const QString &page, const QString &group, const QString &name,
                                              int style, int popupMode, const QString &beforeName, int index,
                                              bool switchOnTrigger, bool syncChecked, bool followCaption,
                                              const QString &text, bool toPopupGroup) = 0;
    virtual bool removeDropDownMenu(const QString &page, const QString &group, const QString &name) = 0;
    // The menu is found by page, group and menuName together, the names it was added under; name
    // is the command to put into it.
    virtual bool addDropDownAction(const QString &page, const QString &group, const QString &menuName,
                                   const QString &name, int position) = 0;
    virtual bool addDropDownSeparator(const QString &page, const QString &group, const QString &menuName,
                                      int position) = 0;
    virtual bool removeDropDownAction(const QString &page, const QString &group, const QString &menuName,
                                      const QString &name) = 0;
    // The target is another page's name, not an index, so the call does not depend on the current
    // numbering of pages.
    virtual bool movePage(const QString &page, const QString &targetPage) = 0;
    virtual bool moveGroup(const QString &page, const QString &group, const QString &targetGroup) = 0;
    virtual void retranslate() = 0;
    virtual QString translatePageName(const QString &name) = 0;
    // Takes the page too, because a group is identified only together with its page.
    virtual QString translateGroupName(const QString &page, const QString &name) = 0;
};

// A frame's context menu: its commands' QActions in sub-menus addressed by "|" paths.
class ZEBFRAMEWORK_EXPORT IZebMenuBar
{
public:
    virtual ~IZebMenuBar();
    // A path such as "Edit|Special" means the sub-menu Special inside Edit.
    virtual void addAction(const QString &menuPath, const QString &name) = 0;
    // The caller passes the container of the command explicitly, where addAction has only the path
    // and name.
    virtual void addActionFrom(const QString &menuPath, const QString &name, ZebActionContainer *container) = 0;
    virtual void addSeparator(const QString &menuPath) = 0;
    virtual void removeAction(const QString &menuPath, const QString &name) = 0;
    virtual void clear() = 0;
};
