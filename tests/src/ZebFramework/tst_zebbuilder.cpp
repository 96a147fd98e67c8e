/*
 * Drives a ZebRibbonBarBuilder against a real RibbonBar and checks the pages, groups, menus and
 * settings files that come out. The builder tests put a bar on the stack, then a builder on it, so
 * the builder is destroyed first; they call it by page, group and action name and read the result
 * back from the builder and from the ribbon itself. The tests share one temporary directory,
 * emptied before each of them, because settings and the recent-documents list are kept in files.
 * The settings and recent-file tests at the end leave the builder out and call those classes
 * directly.
 */
#include "MessageLog.h"

#include <DuxRibbonSystemPopup.h>
#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonPage.h>
#include <RibbonQuickAccessBar.h>
#include <RibbonSystemButton.h>
#include <IZebDropDownMenu.h>
#include <ZebComboButton.h>
#include <ZebGroup.h>
#include <ZebLirkSettings.h>
#include <ZebPopupGroup.h>
#include <ZebRecentDocuments.h>
#include <ZebAction.h>
#include <ZebRibbonPageList.h>
#include <ZebSystemOptionBar.h>
#include <ZebToolBarBuilder.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtTest>

using namespace GridRibbon;

namespace {

// Kept as a plain int so that containerRequests() can add 100 to it before passing it as the
// button style.
const int large = Qt::ToolButtonTextUnderIcon;

// Smallest command the builder accepts. One string serves as name, caption and QAction text, so a
// comparison with a button's text holds whichever of the three was read.
class Command : public ZebAction
{
public:
    explicit Command(const QString &name) : m_name(name) { getQAction()->setText(name); }
    QString getName() override { return m_name; }
    QString getCaption() override { return m_name; }
    QString m_name;
};

// Titles in bar order, so comparing the list checks the positions of the pages as well as their
// presence.
QStringList pageTitles(RibbonBar &bar)
{
    QStringList titles;
    for (int i = 0; i < bar.getPageCount(); ++i)
        titles << bar.getPage(i)->title();
    return titles;
}

} // namespace

// Qt Test runs the private slots in declaration order on one object and calls init() before each
// of them, and before each data row. What carries over between tests is the folder behind m_dir
// and the environment, and init() resets both.
class tst_ZebBuilder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void pagesGetOrCreate();
    void adoptedPagesAndGroupsSurvive();
    void clearAllOnlyWhenEnabled();
    void removingLastActionDeletesGroup();
    void groupItemRules();
    void containerRequests();
    void warningsCarrySourceAndLine_data();
    void warningsCarrySourceAndLine();
    void optionAreaMenus();
    void quickAccessAndSystemMenu();
    void dropDownMenusThroughBuilder();
    void addSeparatorSettingForPopupGroup();
    void userSettingsWinAndAreWrittenToUserFolder();
    void recentDocuments();
    void recentFileList();

private:
    // The path stays the same for the whole run, although init() deletes and rebuilds the folder
    // behind it.
    QTemporaryDir m_dir;
};

void tst_ZebBuilder::init()
{
    // Program and configuration folders of our own, so settings files can be written.
    QDir(m_dir.path()).removeRecursively();
    // removeRecursively() deletes the temporary directory itself too; mkpath() creates it again
    // along with the subfolder.
    QDir().mkpath(m_dir.path() + "/bin");
    QDir().mkpath(m_dir.path() + "/config");
    // Both variables must be set before the first settings lookup of a test, so that the program
    // file and the user file resolve below m_dir and the real settings of the machine are neither
    // read nor overwritten.
    qputenv("GRIDLIFT_PROGRAM_DIR", QFile::encodeName(m_dir.path() + "/bin"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + "/config"));
}

// Checks that asking for a page or group by name creates it once, in the requested place, and that
// the return value tells an added page from one that was already there.
void tst_ZebBuilder::pagesGetOrCreate()
{
    RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    // The builder can be looked up from the bar alone as soon as it has been constructed.
    QCOMPARE(ZebRibbonBarBuilder::builderFor(&bar), &builder);
    QVERIFY(builder.addPage("Home", QString()));
    QVERIFY(builder.addPage("View", "Nowhere")); // unknown after-page: appended
    QVERIFY(builder.addPage("Insert", "Home"));  // right after Home
    QVERIFY(!builder.addPage("Home", QString())); // exists: nothing added
    QVERIFY(!builder.addPage(QString(), QString()));
    // The bar grows as Home; Home, View; Home, Insert, View. The two refused calls, a repeated
    // name and an empty name, leave that order untouched.
    QCOMPARE(pageTitles(bar), (QStringList{"Home", "Insert", "View"}));

    QVERIFY(builder.ensureGroup("Home", "B", QString(), true, true));
    QVERIFY(builder.ensureGroup("Home", "A", QString(), true, true));
    QVERIFY(builder.addGroupAfter("Home", "AfterB", "B", QIcon(), true, true));
    // Without a reference group, position 0 is the front of the page. With A as the reference in
    // the next call, position 0 means directly in front of A.
    QVERIFY(builder.insertGroupPlain("Home", "First", QString(), 0, true, true));
    QVERIFY(builder.insertGroupPlain("Home", "BeforeA", "A", 0, true, true));
    QVERIFY(!builder.insertGroupPlain("Nope", "X", QString(), 0, true, true)); // page must be registered
    RibbonPage *home = bar.findPage("Home");
    QStringList groups;
    for (RibbonGroup *g : home->groups())
        groups << g->title();
    // Step by step: B, A; then B, AfterB, A; then First, B, AfterB, A; and last BeforeA goes in
    // between AfterB and A.
    QCOMPARE(groups, (QStringList{"First", "B", "AfterB", "BeforeA", "A"}));
    QVERIFY(builder.hasGroup("Home", "A"));
    QCOMPARE(builder.groupCount("Home"), 5);
    // False although the page holds five groups, so this call cannot stand in for hasGroup() or
    // groupCount().
    QVERIFY(builder.hasRibbonGroup("Home") == false);

    // The answer is 0 while the bar then stands at 2, so callers must not take the return value
    // for the new index.
    QCOMPARE(builder.setCurrentPageIndex(2), 0);
    QCOMPARE(bar.currentPageIndex(), 2);
    // The second name is the page to move in front of: Home, Insert, View becomes View, Home,
    // Insert.
    QVERIFY(builder.movePage("View", "Home"));
    QCOMPARE(pageTitles(bar).first(), QStringLiteral("View"));
    QVERIFY(builder.removePage("Insert"));
    QVERIFY(!builder.removePage("Insert"));
    QCOMPARE(pageTitles(bar), (QStringList{"View", "Home"}));
}

// Ownership rule: what the host put on the bar before the builder existed is adopted, and neither
// removePage(), clearAll() nor the builder's destructor may delete it. The QPointer guards turn
// null on deletion, so they show a breach without touching freed memory.
void tst_ZebBuilder::adoptedPagesAndGroupsSurvive()
{
    RibbonBar bar;
    RibbonPage *hostPage = bar.addPage("Host");
    RibbonGroup *hostGroup = hostPage->addGroup("HostGroup");
    QPointer<RibbonPage> guardPage(hostPage);
    QPointer<RibbonGroup> guardGroup(hostGroup);
    {
        ZebRibbonBarBuilder builder(&bar);
        QVERIFY(!builder.addPage("Host", QString())); // adopted, not created
        QVERIFY(builder.hasPage("Host"));
        auto *action = new QAction("Cmd", &bar);
        QVERIFY(builder.addAction("Host", "HostGroup", action, QString(), large, 0, QString(), false));
        QCOMPARE(hostGroup->actions(), (QList<QAction *>{action}));
        // The owned flag in the page list records who made the page. It is false here because the
        // host did.
        QVERIFY(!builder.pageList()->find("Host")->owned);
        QVERIFY(builder.removePage("Host"));
        QVERIFY(guardPage);
        QVERIFY(guardGroup); // taken off its page, but not deleted

        builder.addPage("Host", QString());
        builder.addPage("Mine", QString());
        QPointer<RibbonPage> mine(bar.findPage("Mine"));
        // One adopted page and one made by the builder are present when clearing starts. Mine is
        // deleted, Host is spared, and the bar is left with a single page.
        builder.clearAll();
        QVERIFY(guardPage);
        QVERIFY(!mine);
        QCOMPARE(bar.getPageCount(), 1);
    }
    QVERIFY(guardPage); // nor with the builder
}

// While clearing is switched off, clearAll() leaves everything in place; after switching it on,
// the same call empties the bar.
void tst_ZebBuilder::clearAllOnlyWhenEnabled()
{
    RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    builder.addPage("P", QString());
    builder.setClearEnabled(false);
    QVERIFY(!builder.isClearEnabled());
    builder.clearAll();
    QCOMPARE(bar.getPageCount(), 1);
    builder.setClearEnabled(true);
    builder.clearAll();
    QCOMPARE(bar.getPageCount(), 0);
    // The builder's own record of the page has to go together with the ribbon page, or later
    // lookups by name would find an entry with nothing behind it.
    QVERIFY(!builder.hasPage("P"));
}

void tst_ZebBuilder::removingLastActionDeletesGroup()
{
    RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    // Parent of both actions, so the test can see whether removal hands an action back to the
    // parent it had before.
    QObject owner;
    auto *a = new QAction("A", &owner);
    auto *b = new QAction("B", &owner);
    // Neither page P nor group G exists yet; addAction() creates both on the way.
    builder.addAction("P", "G", a, QString(), large, 0, QString(), false);
    builder.addAction("P", "G", b, QString(), large, 0, QString(), false);
    // The guard tells real deletion from the builder merely forgetting the group: it turns null
    // only when the object is destroyed.
    QPointer<RibbonGroup> group(bar.findPage("P")->findGroup("G"));
    QVERIFY(group);
    // A wrong group name is refused, and the action stays in G, as the successful removal in the
    // next line shows.
    QVERIFY(!builder.removeAction("P", "Nope", a, QString()));
    QVERIFY(builder.removeAction("P", "G", a, QString()));
    QVERIFY(builder.hasGroup("P", "G"));
    QCOMPARE(a->parent(), &owner); // its parent restored
    QVERIFY(builder.removeAction("P", "G", b, QString()));
    QVERIFY(!builder.hasGroup("P", "G"));
    QVERIFY(!group); // the builder made it, so it is deleted
    // The clean-up stops at the group. The page stays, even though it has become empty.
    QVERIFY(builder.hasPage("P"));
}

void tst_ZebBuilder::groupItemRules()
{
    RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    QObject owner;
    auto *a = new QAction("A", &owner);
    // The insertion before "a" further down needs this name to match; the action's text is a
    // capital A.
    a->setObjectName("a");
    auto *b = new QAction("B", &owner);
    auto *c = new QAction("C", &owner);
    QVERIFY(builder.addAction("P", "G", a, QString(), large, 0, QString(), false));
    QVERIFY(!builder.addAction("P", "G", a, QString(), large, 0, QString(), false)); // twice: refused
    QAction *sep = builder.addSeparator("P", "G", QString(), false, false);
    QVERIFY(sep);
    sep->setObjectName("sep");
    QVERIFY(builder.addAction("P", "G", b, QString(), large, 0, "sep", false)); // only a separator: appended
    QVERIFY(builder.addAction("P", "G", c, QString(), large, 0, "a", false));   // before a
    ZebGroup *g = builder.findGroup("P", "G");
    // The order grows as a; a, sep; a, sep, b; c, a, sep, b. The separator is counted like a
    // command, which gives 4.
    QCOMPARE(g->countedItems(), 4);
    QCOMPARE(g->getItems().size(), 4);
    QCOMPARE(g->getItems().at(0).object, c);
    QCOMPARE(g->getItems().at(3).object, b);
    // The ribbon group must show the same order as the builder's item list, so an insertion has to
    // reach both.
    QCOMPARE(g->ribbonGroup()->actions().first(), c);
    QVERIFY(builder.getActionWidget("P", "G", a));

    // A menu path below the group: the command lands in a sub-menu.
    auto *d = new QAction("D", &owner);
    // Each part between the bars names one menu level: More below the group, then Deeper inside
    // it.
    QVERIFY(builder.addAction("P", "G", d, "More|Deeper", large, 0, QString(), false));
    QCOMPARE(g->countedItems(), 4); // menu entries are not counted
}

// A widget action can be turned into a container: the builder gives it a ZebComboButton, and later
// commands are put into that button by the container's name. The popup mode decides whether a
// container is made, and also carries the button's flags.
void tst_ZebBuilder::containerRequests()
{
    RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    auto *plain = new QWidgetAction(&bar);
    plain->setObjectName("Shapes_Container");
    // No container yet and popup mode below 1000: refused, nothing recorded.
    QVERIFY(!builder.addAction("P", "G", plain, "Shapes_Container", large, 2, QString(), false));
    // The group exists even though the request was refused, so g is valid here and can be used for
    // the check.
    ZebGroup *g = builder.findGroup("P", "G");
    QCOMPARE(g->getItems().size(), 0);

    // Popup mode 1000 + InstantPopup with flags 2 (text follows) in the top 8 bits.
    const int mode = (2 << 24) | (1000 + QToolButton::InstantPopup);
    // With InstantPopup being 2, mode is 33554432 + 1002 = 33555434. Shifting right by 24 gives
    // the flags 2, and the low 24 bits give 1002, which reaches the 1000 needed for a new
    // container. The style goes in as 100 + 3 = 103 and comes out as ToolButtonTextUnderIcon, so
    // the 100 is taken off again.
    QVERIFY(builder.addAction("P", "G", plain, "Shapes_Container", 100 + large, mode, QString(), false));
    // The new button becomes the default widget of the host's own action, which is the way to
    // reach it from outside.
    auto *combo = qobject_cast<ZebComboButton *>(plain->defaultWidget());
    QVERIFY(combo);
    // The initial text is the object name without its "_Container" ending.
    QCOMPARE(combo->text(), QStringLiteral("Shapes"));
    QCOMPARE(combo->getPopupFlags(), 2);
    QCOMPARE(combo->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    Command circle("Circle"), square("Square");
    // Must exist before the calls whose messages are looked up below.
    MessageLog log;
    QVERIFY(builder.addAction2Widget("P", "G", "ignored", "Shapes_Container", &circle, QVariant(1), 7));
    QVERIFY(builder.addAction2Widget("P", "G", "ignored", "Shapes_Container", &square, QVariant(2), 7));
    QCOMPARE(combo->mappedActions().size(), 2);
    // The first command added becomes the default; adding the second does not displace it.
    QCOMPARE(combo->defaultAction(), circle.getQAction());
    // Triggering the command itself is enough to make it current, without a click on the button.
    // Flags 2 then let the text change from Circle to Square.
    square.getQAction()->trigger();
    QCOMPARE(combo->defaultAction(), square.getQAction());
    QCOMPARE(combo->text(), QStringLiteral("Square"));
    // One message per call: the passed name "ignored" and the number 7 are reported as having no
    // effect.
    QCOMPARE(log.count("The actionName and userDataCode lose efficacy!"), 2);

    // Unknown container: a debug line, still recorded.
    Command lost("Lost");
    QVERIFY(builder.addAction2Widget("P", "G", "x", "Nowhere", &lost, QVariant(), 0));
    const MessageLog::Message *m = log.find("ZebRibbonBarBuilder::addAction2Widget::if :: else  shouldn`t be here");
    QVERIFY(m);
    QCOMPARE(m->file, QStringLiteral("src\\ZebGroup"));
    QCOMPARE(m->line, 1115);
    QCOMPARE(m->type, QtDebugMsg);
}

void tst_ZebBuilder::warningsCarrySourceAndLine_data()
{
    // Names and types of the columns must match the QFETCH lines of the test, which look the
    // values up by name.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::newRow("addAction MenuFile") << "add" << "MenuFile" << "The toolButtonStyle and toolButtonPopupMode lose efficacy!" << 170;
    QTest::newRow("addAction QuickAccessBar") << "add" << "QuickAccessBar" << "The toolButtonStyle and toolButtonPopupMode lose efficacy!" << 175;
    QTest::newRow("removeAction MenuFile") << "remove" << "MenuFile" << "The pageName and groupName lose efficacy!" << 210;
    QTest::newRow("removeAction QuickAccessBar") << "remove" << "QuickAccessBar" << "The pageName and groupName lose efficacy!" << 215;
    QTest::newRow("removeAction Options") << "remove" << "Options" << "The pageName and groupName lose efficacy!" << 220;
    QTest::newRow("addAction Options: no warning") << "add" << "Options" << QString() << 0;
}

void tst_ZebBuilder::warningsCarrySourceAndLine()
{
    QFETCH(QString, call);
    QFETCH(QString, page);
    QFETCH(QString, text);
    QFETCH(int, line);
    RibbonBar bar;
    // Needed for the MenuFile rows, whose entries belong in the menu of the system button.
    bar.addSystemButton(QIcon(), "File");
    ZebRibbonBarBuilder builder(&bar);
    auto *action = new QAction("Entry", &bar);
    MessageLog log;
    // The remove rows take out an action that was not added before; the message is expected all
    // the same.
    if (call == "add")
        builder.addAction(page, "G", action, QString(), large, 2, QString(), false);
    else
        builder.removeAction(page, "G", action, QString());
    QVERIFY(!bar.findPage(page)); // reserved names never become pages
    if (text.isEmpty()) {
        // Debug messages may still appear in this row; only a warning makes it fail.
        for (const MessageLog::Message &m : log.messages)
            QVERIFY2(m.type != QtWarningMsg, qPrintable(m.text));
        return;
    }
    const MessageLog::Message *m = log.find(text);
    QVERIFY(m);
    QCOMPARE(m->type, QtWarningMsg);
    // The file is a label with a backslash and no extension, not a path to open, and the line is a
    // fixed number. When the logging code is moved, both must be kept for these comparisons to
    // hold.
    QCOMPARE(m->file, QStringLiteral("src\\ZebToolBarBuilder"));
    QCOMPARE(m->line, line);
    // Tested with contains() because the recorded function may carry the class name and the
    // argument list as well.
    QVERIFY2(m->function.contains(call == "add" ? "addAction" : "removeAction"), qPrintable(m->function));
}

void tst_ZebBuilder::optionAreaMenus()
{
    RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    auto *help = new QAction("Help", &bar);
    auto *about = new QAction("About", &bar);
    auto *deep = new QAction("Deep", &bar);
    MessageLog log;
    // "Options" is a reserved page name: its actions land directly on the bar, with no page or
    // group, so the group name can be empty.
    builder.addAction("Options", QString(), help, QString(), large, 0, QString(), false);
    builder.addAction("Options", QString(), about, QString(), large, 0, "Help", false);
    const MessageLog::Message *m = log.find(QString::fromUtf8("RibbonBar的前插方法还未实现！"));
    QVERIFY(m);
    QCOMPARE(m->file, QStringLiteral("src\\ZebSystemOptionBar"));
    QCOMPARE(m->line, 60);
    QVERIFY(bar.actions().contains(about)); // still appended

    builder.addAction("Options", QString(), deep, "Settings|Advanced", large, 0, QString(), false);
    QMenu *settings = nullptr;
    // A top-level option menu appears among the bar's actions as an action that has a menu, so it
    // is found by its text.
    for (QAction *a : bar.actions())
        if (a->menu() && a->text() == "Settings")
            settings = a->menu();
    QVERIFY(settings);
    // With the bar as its parent, the menu is deleted along with the bar.
    QCOMPARE(settings->parent(), &bar);
    // value(0) yields null for an empty menu, so the next check fails instead of reading past the
    // end of the list.
    QAction *advanced = settings->actions().value(0);
    QVERIFY(advanced && advanced->menu());
    QVERIFY(advanced->menu()->actions().contains(deep));
    // Help, About and Deep make three entries; the Settings and Advanced menus made for the path
    // are not counted.
    QCOMPARE(builder.systemOptionBar()->entries().size(), 3);

    builder.removeAction("Options", QString(), help, QString());
    QVERIFY(!bar.actions().contains(help));
    builder.clearAll();
    // The test still goes through advanced here, so clearing takes the entries out but must leave
    // the menus alive.
    QVERIFY(!advanced->menu()->actions().contains(deep));
    QVERIFY(!bar.actions().contains(about));
}

void tst_ZebBuilder::quickAccessAndSystemMenu()
{
    RibbonBar bar;
    // Added before the builder is used, because MenuFile entries go into this button's menu.
    QAction *system = bar.addSystemButton(QIcon(), "File");
    ZebRibbonBarBuilder builder(&bar);
    auto *save = new QAction("Save", &bar);
    auto *undo = new QAction("Undo", &bar);
    auto *open = new QAction("Open", &bar);
    auto *recent = new QAction("Recent", &bar);
    builder.addAction("QuickAccessBar", QString(), save, QString(), large, 0, QString(), false);
    builder.addAction("QuickAccessBar", QString(), undo, QString(), large, 0, "Save", false);
    // Here the name to insert before is honoured: Undo was added second but stands in front of
    // Save. "Save" is matched by text, as no object name was set.
    QCOMPARE(bar.getQuickAccessBar()->actions(), (QList<QAction *>{undo, save}));
    builder.addAction("MenuFile", QString(), open, QString(), large, 0, QString(), false);
    builder.addAction("MenuFile", QString(), recent, "History", large, 0, QString(), false);
    QVERIFY(system->menu()->actions().contains(open));
    builder.clearAll();
    QVERIFY(bar.getQuickAccessBar()->actions().isEmpty());
    // The tool button that showed the action must be gone too, not just the entry in the action
    // list.
    QVERIFY(!bar.getQuickAccessBar()->widgetForAction(save));
    QVERIFY(!system->menu()->actions().contains(open));
}

void tst_ZebBuilder::dropDownMenusThroughBuilder()
{
    RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    IZebDropDownMenu *menu = builder.addDropDownMenu("P", "G", "Zoom", large, QToolButton::MenuButtonPopup,
                                                     QString(), -1, true, false);
    QVERIFY(menu);
    // Asking again for an existing name returns the same menu. The 1 is the value of
    // MenuButtonPopup, so the mode is unchanged.
    QCOMPARE(builder.addDropDownMenu("P", "G", "Zoom", large, 1, QString(), -1, true, false), menu);
    QCOMPARE(builder.findDropDownMenu("P", "G", "Zoom"), menu);
    Command in("In"), out("Out");
    QVERIFY(builder.addDropDownAction("P", "G", "Zoom", &in, -1));
    QVERIFY(builder.addDropDownAction("P", "G", "Zoom", &out, -1));
    QVERIFY(builder.addDropDownSeparator("P", "G", "Zoom", 1));
    // The main action shows the first command that was added, not the latest one.
    QCOMPARE(menu->getText(), QStringLiteral("In"));
    QAction *mainAction = bar.findPage("P")->findGroup("G")->actions().value(0);
    // The main action shows the current command, so the menu's own name is kept in a dynamic
    // property, where other code can read it.
    QCOMPARE(mainAction->property("ACTION_ONLYNAME").toString(), QStringLiteral("Zoom"));
    QVERIFY(mainAction->property("ACTION_MENU").toULongLong() != 0);
    // Removing the command on display moves the display to the one that is left.
    QVERIFY(builder.removeDropDownAction("P", "G", "Zoom", &in));
    QCOMPARE(menu->getText(), QStringLiteral("Out"));
    QVERIFY(builder.removeDropDownMenu("P", "G", "Zoom"));
    QVERIFY(!builder.findDropDownMenu("P", "G", "Zoom"));
    // The group is still found, with nothing in it, unlike after removeAction() takes out the last
    // command.
    QCOMPARE(builder.findGroup("P", "G")->countedItems(), 0);
}

void tst_ZebBuilder::addSeparatorSettingForPopupGroup()
{
    // The first pass runs without a program file and so tests the default, which is to add a
    // separator. The second pass switches it off in the file.
    for (bool withSeparator : {true, false}) {
        QFile::remove(ZebLirkSettings::programFile());
        if (!withSeparator) {
            // Leaving this block closes the file, so the text is on disk before the builder is
            // created.
            QFile ini(ZebLirkSettings::programFile());
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[add_separator]\nadd_separator=false\n");
        }
        RibbonBar bar;
        ZebRibbonBarBuilder builder(&bar);
        auto *a = new QAction("Only in pop-up", &bar);
        // The final true sends the action to the group's pop-up part only.
        QVERIFY(builder.addAction("P", "G", a, QString(), large, 0, QString(), true));
        ZebGroup *g = builder.findGroup("P", "G");
        QVERIFY(g->getPopupGroup());
        QCOMPARE(g->ribbonGroup()->property("ZebRibbonGroup").toBool(), true);
        ZebPopupGroup *popup = g->getPopupGroup();
        QCOMPARE(popup->ribbonGroup()->property("ZebPopupRibbonGroup").toBool(), true);
        // Two items are the command and the separator after it; with the setting off there is just
        // the command.
        QCOMPARE(popup->getItems().size(), withSeparator ? 2 : 1);
        QCOMPARE(popup->getItems().last().kind, withSeparator ? int(ZebGroup::SeparatorItem) : int(ZebGroup::CommandItem));
        // Pop-up items do not count towards the group on the ribbon itself.
        QCOMPARE(g->countedItems(), 0);

        // Removing the only pop-up item drops the pop-up group once nothing counted is left in it.
        QVERIFY(g->removeAction(a, QString()));
        // Checked only without the separator, where the command was the sole item of the pop-up
        // group.
        if (!withSeparator)
            QVERIFY(!g->getPopupGroup());
    }
}

void tst_ZebBuilder::userSettingsWinAndAreWrittenToUserFolder()
{
    QFile ini(ZebLirkSettings::programFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[option_button_height]\noption_button_height=7\n[controls_grouping]\ncontrols_grouping=false\n");
    // Closed by hand because the lookups below read the same path while ini is still in scope;
    // buffered text would be missing.
    ini.close();
    QCOMPARE(ZebLirkSettings::intValue("option_button_height", 0), 7);
    QCOMPARE(ZebLirkSettings::boolValue("controls_grouping", true), false);
    // The key is in neither file, so the default passed in comes back.
    QCOMPARE(ZebLirkSettings::intValue("optionbotton_decrease_width", 0), 0);
    QVERIFY(ZebLirkSettings::setUserValue("option_button_height", 9));
    // Both files now hold this key, 7 in the program folder and 9 in the user's. The user's value
    // wins.
    QCOMPARE(ZebLirkSettings::intValue("option_button_height", 0), 9);
    QVERIFY(ZebLirkSettings::userFile().startsWith(m_dir.path() + "/config/"));
    QFile program(ZebLirkSettings::programFile());
    QVERIFY(program.open(QIODevice::ReadOnly));
    // Searching for a lone 9 works because the text written above contains no such digit.
    QVERIFY(!program.readAll().contains('9')); // the program folder's file is left alone
}

void tst_ZebBuilder::recentDocuments()
{
    const QString path = m_dir.path() + "/config/Gridlift/" + ZebRecentDocuments::fileName();
    QCOMPARE(ZebRecentDocuments::load(path), QStringList()); // missing
    // The ampersand, the angle brackets and the letters outside ASCII would come back changed if
    // escaping or encoding were wrong.
    const QStringList files{"/tmp/a & b.pdf", QString::fromUtf8("/tmp/ünï <code>.png")};
    // init() made only the config folder, so save() has to create the Gridlift folder itself.
    QVERIFY(ZebRecentDocuments::save(path, files));
    QCOMPARE(ZebRecentDocuments::load(path), files);

    QStringList list = ZebRecentDocuments::added(files, "/tmp/new.pdf", 2);
    // The new file goes to the front, and the limit of 2 pushes the last one out.
    QCOMPARE(list, (QStringList{"/tmp/new.pdf", "/tmp/a & b.pdf"}));
    // A file already listed moves to the front and is not entered twice.
    QCOMPARE(ZebRecentDocuments::added(list, "/tmp/a & b.pdf", 2), (QStringList{"/tmp/a & b.pdf", "/tmp/new.pdf"}));

    // The first sample has a readable entry before the XML breaks off. Its /x must not be
    // returned: a damaged file yields an empty list, not a partial one.
    for (const QByteArray &damaged : {QByteArray("<RecentDocuments><Document path=\"/x\"/>"),
                                      QByteArray("not xml at all"), QByteArray("<Other/>"), QByteArray()}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
        f.close();
        // Has to be registered before load(). It also makes the warning mandatory, as Qt Test
        // fails a test whose expected message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("recent-documents file"));
        QCOMPARE(ZebRecentDocuments::load(path), QStringList());
    }
    // A list that cannot be written leaves no half file and answers false.
    QVERIFY(!ZebRecentDocuments::save(m_dir.path() + "/config/Gridlift/" + ZebRecentDocuments::fileName() + "/x", files));
    // The one file left is the list itself, last written by the loop above. The failed save used
    // it as if it were a folder, so nothing could be created below it.
    QVERIFY(QDir(m_dir.path() + "/config/Gridlift").entryList(QDir::Files).size() == 1);
}

void tst_ZebBuilder::recentFileList()
{
    DuxRibbonPageSystemRecentFileList list;
    QSignalSpy open(&list, &DuxRibbonPageSystemRecentFileList::openRecentFile);
    QSignalSpy removed(&list, &DuxRibbonPageSystemRecentFileList::deleteRecentFile);
    list.updateRecentFileActions({"/docs/a.pdf", "/docs/b.png"});
    QList<QToolButton *> buttons = list.findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 2);
    // The button shows only the file name, while the signals carry the full path.
    QCOMPARE(buttons.at(1)->text(), QStringLiteral("b.png"));
    buttons.at(1)->click();
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).toString(), QStringLiteral("/docs/b.png"));
    buttons.at(0)->actions().first()->trigger();
    // Removal is only announced. The button stays and is clicked again below, so updating the list
    // is up to the receiver.
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("/docs/a.pdf"));
    // Refreshing the list from a click on one of its own buttons, as opening a recent file does.
    connect(&list, &DuxRibbonPageSystemRecentFileList::openRecentFile, &list,
            [&list](const QString &file) { list.updateRecentFileActions({file}); });
    // The list is rebuilt while the clicked button is still emitting, so that button must not be
    // deleted on the spot. QTRY_COMPARE keeps the event loop running until a single button
    // remains.
    buttons.at(0)->click();
    QTRY_COMPARE(list.findChildren<QToolButton *>().size(), 1);
    QCOMPARE(list.files(), QStringList{"/docs/a.pdf"});
}

// Supplies main() with the QApplication that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_ZebBuilder)
#include "tst_zebbuilder.moc"
