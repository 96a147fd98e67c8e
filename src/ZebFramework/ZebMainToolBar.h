/*
 * Declares a tool bar whose contents live in five record lists: ribbon items, actions inside
 * widgets, groups, pages and drop-down menu entries. Records refer to pages, groups and menus by
 * name, so they don't depend on the ribbon objects a builder makes from them. Qt objects are held
 * through QPointer, while commands, container and builder are raw pointers whose lifetime is
 * managed elsewhere. To move a tool bar to another host, call detach(), then setBuilder(), then
 * attach(). The private place functions each take one record, and the record getters expose the
 * live lists read-only.
 */
#pragma once

#include "IZebToolBar.h"
#include "ZebFrameworkExport.h"

#include <QList>
#include <QPointer>
#include <QWidgetAction>

class IZebAction;
class IZebToolBarBuilder;
class ZebAction;

// A widget action made by the tool bar for a declared widget; says goodbye in the log.
class ZEBFRAMEWORK_EXPORT QWidgetActionTest : public QWidgetAction
{
    Q_OBJECT
public:
    using QWidgetAction::QWidgetAction;
    ~QWidgetActionTest() override;
};

// A frame's tool bar: records every declaration and forwards it to the host's builder at
// once. detach() takes the recorded items off the ribbon, attach() replays the records.
class ZEBFRAMEWORK_EXPORT ZebMainToolBar : public IZebToolBar
{
public:
    // The value is kept as a plain int in ActionRecord::kind, so the compiler can't warn about a
    // switch there that misses a new kind.
    enum Kind { CommandItem = 0, WidgetItem = 1, SeparatorItem = 2, DropDownItem = 3 };

    // One type serves all four kinds, so items of different kinds can sit in one list in order.
    // Which fields carry meaning depends on kind; the defaults describe a command shown with its
    // text under the icon.
    struct ActionRecord
    {
        int kind = CommandItem;
        QString page, group, name, widgetName;
        // A raw pointer: unlike the QPointer fields below, it does not turn null when the command
        // is destroyed.
        IZebAction *command = nullptr;
        // These three turn null by themselves when Qt deletes the object, so test them before use;
        // the record itself stays in the list.
        QPointer<QAction> qAction;
        QPointer<QAction> widgetAction;
        QPointer<QWidget> widget;
        int style = Qt::ToolButtonTextUnderIcon;
        int popupMode = 0;
        int placed = 1;
        QString beforeName;
        int index = -1;
        bool switchOnTrigger = false;
        bool syncChecked = true;
        bool followCaption = true;
        QString text;
        bool toPopupGroup = false;
        bool recordOnly = false; // separators
    };
    // Holds no widget pointer, just widgetName, so the target widget has to be found by name when
    // the record is placed.
    struct WidgetRecord
    {
        QString page, group, name, widgetName;
        IZebAction *command = nullptr;
        // Only the pointer is stored. The record knows neither its type nor its size and never
        // frees it, so the data must live as long as the record is used.
        void *userData = nullptr;
        int userDataCode = 0;
        // Separators share this record type with the actions and can so keep their place between
        // them in one list.
        bool isContainerSeparator = false;
    };
    struct GroupRecord
    {
        QString page, group, referenceGroup;
        QIcon icon;
        bool centering = false;
        bool grouping = false;
        int index = -1;
        // A flag of its own beside index, so no value of index has to double as the mark for this
        // case.
        bool byIndex = false;
    };
    struct PageRecord
    {
        QString page, afterPage;
        int index = -1;
    };
    // menuName ties the entry to its drop-down menu within page and group; name is the entry
    // itself.
    struct MenuRecord
    {
        QString page, group, menuName, name;
        int position = -1;
        bool isSeparator = false;
    };

    ZebMainToolBar(ZebActionContainer *container, IZebToolBarBuilder *builder);
    ~ZebMainToolBar() override;

    void refreshDropDownMenus() override;
    int indexOfAction(int unused, const QString &name) override;
    bool addPage(const QString &page, const QString &afterPage) override;
    bool addPageAt(const QString &page, int index) override;
    bool removePage(const QString &page) override;
    bool addGroup(const QString &page, const QString &group, const QString &referenceGroup, const QIcon &icon,
                  bool centering, bool grouping) override;
    bool addGroup(const QString &page, const QString &group, const QString &referenceGroup, bool centering,
                  bool grouping) override;
    bool insertGroup(const QString &page, const QString &group, const QString &referenceGroup, const QIcon &icon,
                     int index, bool centering, bool grouping) override;
    bool insertGroup(const QString &page, const QString &group, const QString &referenceGroup, int index,
                     bool centering, bool grouping) override;
    bool hasGroup(const QString &page, const QString &group) override;
    bool removeGroup(const QString &page, const QString &group) override;
    // Default arguments are chosen by the static type of the call, not by the override that runs.
    // Change them here and calls through the base class still use whatever the base declares.
    bool addAction(const QString &page, const QString &group, const QString &name,
                   const QString &widgetName = QString(), int style = Qt::ToolButtonTextUnderIcon, int popupMode = 0,
                   const QString &beforeName = QString(), bool toPopupGroup = false) override;
    bool removeAction(const QString &page, const QString &group, const QString &name,
                      const QString &widgetName) override;
    void clear() override;
    QAction *addWidget(const QString &page, const QString &group, QWidget *widget) override;
    bool addActionToWidget(const QString &page, const QString &group, const QString &name,
                           const QString &widgetName, void *userData, int userDataCode) override;
    QAction *addSeparator(const QString &page, const QString &group, const QString &menuPath, bool recordOnly,
                          bool toPopupGroup) override;
    bool addWidgetSeparator(const QString &page, const QString &group, const QString &widgetName) override;
    // The three flags in a row are plain bool, and style and popupMode plain int, so swapped
    // arguments compile without a word.
    IZebDropDownMenu *addDropDownMenu(const QString &page, const QString &group, const QString &name, int style,
                                      int popupMode, const QString &beforeName, int index, bool switchOnTrigger,
                                      bool syncChecked, bool followCaption, const QString &text,
                                      bool toPopupGroup) override;
    bool removeDropDownMenu(const QString &page, const QString &group, const QString &name) override;
    bool addDropDownAction(const QString &page, const QString &group, const QString &menuName, const QString &name,
                           int position) override;
    bool addDropDownSeparator(const QString &page, const QString &group, const QString &menuName,
                              int position) override;
    bool removeDropDownAction(const QString &page, const QString &group, const QString &menuName,
                              const QString &name) override;
    bool movePage(const QString &page, const QString &targetPage) override;
    bool moveGroup(const QString &page, const QString &group, const QString &targetGroup) override;
    void retranslate() override;
    // Hands the name back untranslated, and the group version below ignores its page argument; a
    // subclass can override either.
    QString translatePageName(const QString &name) override { return name; }
    QString translateGroupName(const QString &, const QString &name) override { return name; }

    // Takes every recorded item off the ribbon (widgets are deleted with removeWidgets).
    void detach(bool removeWidgets);
    // Replays the records into the builder.
    void attach();

    IZebToolBarBuilder *getBuilder() const { return builder; }
    // Swaps the pointer and nothing else: no item leaves the old ribbon and none is replayed into
    // the new one.
    void setBuilder(IZebToolBarBuilder *b) { builder = b; }
    // A reference to the live list, as with the getters below. Copy it before a loop that adds or
    // removes records, since a change can invalidate iterators; the copy is cheap because QList
    // shares its data.
    const QList<ActionRecord> &actionRecords() const { return actionItems; }
    const QList<GroupRecord> &groupRecords() const { return groupItems; }
    const QList<PageRecord> &pageRecords() const { return pageItems; }
    const QList<WidgetRecord> &widgetRecords() const { return widgetItems; }
    const QList<MenuRecord> &menuRecords() const { return menuItems; }

private:
    // The record is const, so actions or widgets obtained while placing can't be stored through
    // this parameter.
    bool placeCommand(const ActionRecord &record);
    bool placeWidgetRecord(const WidgetRecord &record);
    bool placeGroup(const GroupRecord &record);

    // Neither this pointer nor builder and widgetActionParent has a default value, so the
    // constructor has to set all three.
    ZebActionContainer *container;
    IZebToolBarBuilder *builder;
    QList<ActionRecord> actionItems;
    QList<WidgetRecord> widgetItems;
    QList<GroupRecord> groupItems;
    QList<PageRecord> pageItems;
    QObject *widgetActionParent;
    QList<MenuRecord> menuItems;
};
