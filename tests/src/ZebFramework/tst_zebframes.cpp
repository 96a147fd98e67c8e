/*
 * Exercises the frame layer through real ribbon and layout objects, with test plug-ins that write
 * what happens to them into a shared log. A host wires ribbon bar, builder, plug-in manager and
 * workspace together and binds the workspace, so a test starts with its first item on screen; it
 * then switches items or activates the workspace and compares the log, the ribbon pages and the
 * current item. Smaller tests drive tool bar, menu bar, layouts and desktop settings directly. The
 * log and the user folder of the desktop settings outlive a single test, so the host clears the
 * log and the settings tests set their own folder.
 */
#include "FrameFixtures.h"

#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonPage.h>
#include <ZebDesktopSettings.h>
#include <ZebException.h>
#include <ZebGroup.h>
#include <ZebMenuBar.h>
#include <ZebNetScapeSplitter.h>
#include <ZebToolBar.h>
#include <ZebToolBarBuilder.h>

#include <QLabel>
#include <QMenu>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace GridRibbon;

namespace {

// A navigator widget that records what the frame tells it.
class TestNavigator : public QLabel, public IZebFrameNavigator
{
public:
    // Holds the list from the latest setItems call. Each call replaces the one before, so a test
    // sees what the navigator would show now, not a history.
    QStringList items;
    QString selected;
    void selectItem(const QString &name, const QString &) override { selected = name; }
    void loaded() override {}
    void unloading() override {}
    void setItems(const QStringList &names) override { items = names; }
};

// Ribbon bar, builder and a bound workspace whose plug-ins offer the given items.
struct Host
{
    // The builder is constructed with the address of bar, so bar has to stay declared before it.
    // Members are destroyed in reverse order, which also keeps plug-ins, manager and builder alive
    // until the workspace is gone.
    RibbonBar bar;
    ZebRibbonBarBuilder builder{&bar};
    TestFacadeManager manager;
    std::vector<std::unique_ptr<TestFacade>> facades;
    std::unique_ptr<TestWorkspace> workspace;

    // Takes one list of item names per plug-in. {{"PDF"}, {"Extra"}} gives two plug-ins, p1
    // offering PDF and p2 offering Extra; {{"PDF", "Sheet"}} gives a single p1 offering both.
    explicit Host(const QList<QStringList> &pluginItems)
    {
        int n = 0;
        for (const QStringList &items : pluginItems) {
            facades.push_back(std::make_unique<TestFacade>(QStringLiteral("p%1").arg(++n), items));
            // The manager gets a plain pointer while facades keeps ownership. Growing the vector
            // moves the unique_ptrs but not the objects, so pointers handed out earlier stay
            // valid.
            manager.facades.append(facades.back().get());
        }
        // Cleared before the workspace exists, so the log starts with this host's own entries and
        // tests may check positions and counts from the start.
        frameLog().clear();
        workspace = std::make_unique<TestWorkspace>();
        workspace->setFacadeManager(&manager);
        workspace->setToolBarBuilder(&builder);
        // Comes last because the manager and the builder must be in place when the plug-ins are
        // asked for their items. When the constructor returns, the workspace is active and its
        // first item is current.
        workspace->bind(nullptr);
    }
    // Destroys the workspace first, while the plug-ins, the manager and the builder it was given
    // still exist.
    ~Host() { workspace.reset(); }
    // Gives null both for a name without a live frame, such as an item that was released when
    // hidden, and for a frame that is not a TestFrame.
    TestFrame *item(const QString &name) { return dynamic_cast<TestFrame *>(workspace->findItemFrame(name)); }
    // Titles of the bar's pages, and "page/group:button texts" of one page.
    QStringList pages()
    {
        QStringList titles;
        for (RibbonPage *p : bar.pages())
            titles << p->title();
        return titles;
    }
    // Looks only into the page's group "Main", where the tests expect the item's commands. A
    // missing group gives an empty list, the same answer as a group without buttons.
    QStringList buttons(const QString &page)
    {
        QStringList texts;
        ZebGroup *g = builder.findGroup(page, QStringLiteral("Main"));
        if (!g)
            return texts;
        for (QAction *a : g->ribbonGroup()->actions())
            texts << a->text();
        return texts;
    }
};

} // namespace

// The slots share no members, as each builds the objects it needs. A slot ending in _data feeds
// the slot of the same name, which then runs once per row.
class tst_ZebFrames : public QObject
{
    Q_OBJECT

private slots:
    void urlsJoinNamesWithBar();
    void openFrameShowsItemAndHandsParameter();
    void openFrameUrlErrors_data();
    void openFrameUrlErrors();
    void pluginsShareOneUrlInFacadeOrder();
    void pluginListAnswersEmptyList();
    void extensionPreparedOnlyAtFirstActivation();
    void activationReachesHiddenItems();
    void switchingKeepsOrReleasesItems();
    void refusedQueryCloseKeepsCurrentItem();
    void masterSlaveLayoutDoesNotSwitch();
    void dispatchStopsAtFirstHandler();
    void navigatorListsVisibleItems();
    void toolBarDetachAndReplay();
    void toolBarDropsUnknownCommands();
    void removePageDropsItsGroupRecords();
    void retranslateChangesRecordsOnly();
    void menuPathCreatesNestedMenusOnce();
    void languageChangeRetitlesCommands();
    void normalLayoutPositions_data();
    void normalLayoutPositions();
    void normalLayoutWithoutNavigatorUsesStack();
    void normalLayoutKeepsCurrentWidget();
    void toolBarWidgetOnTopOfFrame();
    void defaultLayoutAppends();
    void desktopSettingsFallBackToUserFolder();
    void desktopSettingsDamagedFileIgnored();
};

void tst_ZebFrames::urlsJoinNamesWithBar()
{
    Host host({{QStringLiteral("PDF")}});
    QCOMPARE(host.workspace->getFrameURL(), QStringLiteral("workspace"));
    TestFrame *pdf = host.item(QStringLiteral("PDF"));
    QVERIFY(pdf);
    QCOMPARE(pdf->getFrameURL(), QStringLiteral("workspace|PDF"));
    QCOMPARE(pdf->getParentFrame(), static_cast<IZebFrame *>(host.workspace.get()));
    // Nothing was shown explicitly: binding alone made the first registered item current.
    QCOMPARE(host.workspace->getCurrentItem(), pdf);
}

// The parameter has to arrive in two places, at the item that is opened and at the workspace,
// which keeps it as its own open parameter.
void tst_ZebFrames::openFrameShowsItemAndHandsParameter()
{
    Host host({{QStringLiteral("PDF"), QStringLiteral("Sheet")}});
    QCOMPARE(host.workspace->getCurrentItemName(), QStringLiteral("PDF"));
    // The workspace's URL is "workspace"; the capitals check that this part of the path is matched
    // without regard to case.
    host.workspace->openFrame(QStringLiteral("WORKSPACE|Sheet"), QStringLiteral("page=3"));
    QCOMPARE(host.workspace->getCurrentItemName(), QStringLiteral("Sheet"));
    QCOMPARE(host.item(QStringLiteral("Sheet"))->parameter, QStringLiteral("page=3"));
    QCOMPARE(host.workspace->getOpenParameter(), QStringLiteral("page=3"));
}

void tst_ZebFrames::openFrameUrlErrors_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("throws");
    // The rows separate a path that stops at an unknown name from one that goes on behind it.
    // "workspace|Nope" is quietly ignored, but "workspace|Nope|PDF" would have to descend into a
    // frame that does not exist, so it throws. A path with a foreign first name is ignored however
    // long it is.
    QTest::newRow("unknown then second name") << "workspace|Nope|PDF" << true;
    QTest::newRow("one unknown name") << "workspace|Nope" << false;
    QTest::newRow("outside the workspace") << "other|Nope|PDF" << false;
    // PDF exists but has no items of its own, so Deeper cannot be found there, and with More still
    // to come the path fails like the first row.
    QTest::newRow("below an item without items") << "workspace|PDF|Deeper|More" << true;
}

void tst_ZebFrames::openFrameUrlErrors()
{
    QFETCH(QString, url);
    QFETCH(bool, throws);
    Host host({{QStringLiteral("PDF")}});
    bool thrown = false;
    try {
        host.workspace->openFrame(url, QString());
    } catch (const ZebException &e) {
        thrown = true;
        QCOMPARE(e.message(), QStringLiteral("Frame URL Error"));
        QCOMPARE(e.code(), -1);
    }
    // Compared outside the catch block, so a row that expects an exception also fails when none
    // comes.
    QCOMPARE(thrown, throws);
    // Whether the URL was ignored or rejected, the item on screen must not have changed.
    QCOMPARE(host.workspace->getCurrentItemName(), QStringLiteral("PDF"));
}

void tst_ZebFrames::pluginsShareOneUrlInFacadeOrder()
{
    Host host({{QStringLiteral("PDF")}, {QStringLiteral("Extra")}});
    const QStringList expected{"p1:registerFactories", "p2:registerFactories"};
    // The first two log entries are both registrations, so the second plug-in registers its
    // factories before any other logged step of the first one runs.
    QCOMPARE(frameLog().mid(0, 2), expected);
    QVERIFY(frameLog().indexOf("p1:initActions") < frameLog().indexOf("p2:initActions"));
    QVERIFY(frameLog().indexOf("p1:ext-activate") < frameLog().indexOf("p2:ext-activate"));
    QVERIFY(host.workspace->findItemFrame(QStringLiteral("PDF")));
    // Both factories are registered; the first is the default item.
    QVERIFY(host.workspace->showItem(QStringLiteral("Extra")));
}

void tst_ZebFrames::pluginListAnswersEmptyList()
{
    TestFacade facade(QStringLiteral("p"), {});
    // The null entry is skipped when the list is built, which is why two pointers give a count of
    // 1.
    ZebUIPluginList list({&facade, nullptr}, nullptr);
    QCOMPARE(list.count(), 1);
    // A URL that no plug-in serves gives an empty extension list instead of null, so callers need
    // no null check. The caller owns the result, hence the unique_ptr.
    std::unique_ptr<IZebFrameExtension> none(list.getFrameExtension(QStringLiteral("nobody")));
    QVERIFY(none);
    QCOMPARE(static_cast<ZebFrameExtensionList *>(none.get())->count(), 0);
}

// Actions, tool bar and menu bar are set up once in an extension's life, while activate and
// deactivate run on every change. A second set-up would register the commands again.
void tst_ZebFrames::extensionPreparedOnlyAtFirstActivation()
{
    Host host({{QStringLiteral("PDF")}});
    // Binding in the Host constructor already activated the workspace, so the first preparation is
    // in the log before the test does anything.
    QCOMPARE(frameLog().count("p1:initToolBar"), 1);
    host.workspace->activate(); // already active: nothing
    QCOMPARE(frameLog().count("p1:ext-activate"), 1);
    host.workspace->deactivate();
    host.workspace->activate();
    QCOMPARE(frameLog().count("p1:initActions"), 1);
    QCOMPARE(frameLog().count("p1:initToolBar"), 1);
    QCOMPARE(frameLog().count("p1:initMenuBar"), 1);
    // One activation from binding and one from the call above; the redundant activate() in between
    // added none.
    QCOMPARE(frameLog().count("p1:ext-activate"), 2);
    QCOMPARE(frameLog().count("p1:ext-deactivate"), 1);
}

void tst_ZebFrames::activationReachesHiddenItems()
{
    Host host({{QStringLiteral("PDF"), QStringLiteral("Sheet")}});
    // With release off, the frame is kept and hidden when another item takes its place, so there
    // is a hidden item for the activation to reach.
    host.item(QStringLiteral("PDF"))->release = false;
    QVERIFY(host.workspace->showItem(QStringLiteral("Sheet")));
    TestFrame *pdf = host.item(QStringLiteral("PDF"));
    QVERIFY(pdf && pdf->isHidden() && !pdf->isActive());
    frameLog().clear();
    host.workspace->deactivate();
    host.workspace->activate();
    QVERIFY(pdf->isActive());
    QVERIFY(host.item(QStringLiteral("Sheet"))->isActive());
    // Parent first, then items in name order.
    QCOMPARE(frameLog().filter(":activate"), QStringList({"PDF:activate", "Sheet:activate"}));
    // PDF was deactivated when it was hidden.
    QCOMPARE(frameLog().filter(":deactivate"), QStringList({"Sheet:deactivate"}));
}

void tst_ZebFrames::switchingKeepsOrReleasesItems()
{
    Host host({{QStringLiteral("PDF"), QStringLiteral("Sheet")}});
    // A QPointer turns null when its object is deleted, which lets the test tell a hidden frame
    // from a released one without touching freed memory.
    QPointer<TestFrame> pdf = host.item(QStringLiteral("PDF"));
    pdf->release = false;
    QVERIFY(host.workspace->showItem(QStringLiteral("Sheet")));
    QVERIFY(pdf && pdf->isHidden());
    QCOMPARE(host.pages(), QStringList({"Sheet"})); // the hidden item's page left the ribbon
    QCOMPARE(host.workspace->findItemFrame(QStringLiteral("PDF")), static_cast<IZebFrame *>(pdf.data()));
    QPointer<TestFrame> sheet = host.item(QStringLiteral("Sheet"));
    QVERIFY(host.workspace->showItem(QStringLiteral("PDF")));
    // Same address as before: the kept frame was shown again and not built anew by the factory.
    QCOMPARE(host.item(QStringLiteral("PDF")), pdf.data());
    QVERIFY(!pdf->isHidden());
    // Sheet was left with its default release setting. The pointer is null although the test has
    // not run the event loop, so the frame is gone by the time showItem returns.
    QVERIFY(!sheet); // released when hidden
    QCOMPARE(host.pages(), QStringList({"PDF"}));
    QCOMPARE(host.buttons(QStringLiteral("PDF")), QStringList({"PDF-a", "PDF-b"}));
    QCOMPARE(host.workspace->findItemFrame(QStringLiteral("Sheet")), nullptr);
    // Showing the item that is already current counts as success, while a name without a factory
    // gives false.
    QVERIFY(host.workspace->showItem(QStringLiteral("PDF")));
    QVERIFY(!host.workspace->showItem(QStringLiteral("Unknown")));
}

// The current item can veto a change. Both navigatorChanged and the workspace's own queryClose ask
// it, and a refusal leaves the item current; once it allows closing, the same request succeeds.
void tst_ZebFrames::refusedQueryCloseKeepsCurrentItem()
{
    Host host({{QStringLiteral("PDF"), QStringLiteral("Sheet")}});
    host.item(QStringLiteral("PDF"))->allowClose = false;
    QVERIFY(!host.workspace->navigatorChanged(QStringLiteral("Sheet")));
    QCOMPARE(host.workspace->getCurrentItemName(), QStringLiteral("PDF"));
    QVERIFY(!host.workspace->queryClose());
    host.item(QStringLiteral("PDF"))->allowClose = true;
    QVERIFY(host.workspace->navigatorChanged(QStringLiteral("Sheet")));
}

namespace {
// Registers one item, A, under the master-slave layout, so the test can show that even a known
// item is not created there.
class MasterSlaveFrame : public ZebFrame
{
public:
    IZebFrameLayout *createFrameLayout() override { return new ZebMasterSlaveFrameLayout(this, nullptr); }
    void registerFrameFactory() override
    {
        factories.append(new ZebFrameFactory<TestFrame>(this, NameRecord{QStringLiteral("A"), {}, {}, -1}));
    }
};
} // namespace

void tst_ZebFrames::masterSlaveLayoutDoesNotSwitch()
{
    MasterSlaveFrame frame;
    frame.initFrame(nullptr, nullptr, QString());
    QVERIFY(frame.showItem(QStringLiteral("A")));
    // Under this layout showItem reports success without looking the name up, so true does not
    // mean that a frame was shown. The two checks below confirm that no frame was made.
    QVERIFY(frame.showItem(QStringLiteral("Unknown")));
    QCOMPARE(frame.getCurrentItem(), nullptr);
    QCOMPARE(frame.itemFrameCount(), 0);
}

void tst_ZebFrames::dispatchStopsAtFirstHandler()
{
    Host host({{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}});
    // Each pass shows one item and turns its release off, so it survives the next switch. A's flag
    // is set before the first switch, and A, B and C all exist at the end; with release left on,
    // the frames switched away from would be gone.
    for (const char *n : {"A", "B", "C"})
        host.item(QStringLiteral("A"))->release = false, host.workspace->showItem(QString::fromLatin1(n)),
            host.item(QString::fromLatin1(n))->release = false;
    QCOMPARE(host.workspace->itemFrameCount(), 3);
    host.item(QStringLiteral("B"))->handles = true;
    frameLog().clear();
    bool handled = false;
    // The flag is passed by reference and starts false. Items are asked in name order until one
    // sets it: A declines, B handles the message, and C, although it exists, has no entry in the
    // log.
    host.workspace->dispatchMessage(QStringLiteral("hello"), handled, 1, 2);
    QVERIFY(handled);
    QCOMPARE(frameLog(), QStringList({"A:message:hello", "B:message:hello"}));
}

namespace {
// A frame with three items and a navigator beside them, for checking the traffic between the two
// in both directions.
class NavigatedFrame : public ZebFrame
{
public:
    // Created with the frame and not in createFrameNavigator, so the layout hook and the tests can
    // use the pointer whichever hook runs first.
    TestNavigator *nav = new TestNavigator;
    IZebFrameNavigator *createFrameNavigator() override { return nav; }
    IZebFrameLayout *createFrameLayout() override { return new ZebNormalFrameLayout(this, nav, 3, true); }
    void registerFrameFactory() override
    {
        for (const char *n : {"One", "Two", "Three"})
            factories.append(new ZebFrameFactory<TestFrame>(this, NameRecord{QString::fromLatin1(n), {}, {}, -1}));
    }
};
} // namespace

void tst_ZebFrames::navigatorListsVisibleItems()
{
    NavigatedFrame frame;
    frame.initFrame(nullptr, nullptr, QString());
    QCOMPARE(frame.nav->selected, QStringLiteral("One"));
    // True means the item is known. "Nine" was never registered, so the next call gives false and
    // changes no entry.
    QVERIFY(frame.setItemVisible(QStringLiteral("Two"), false));
    QVERIFY(!frame.setItemVisible(QStringLiteral("Nine"), false));
    // Hands the navigator the names that are still visible, in registration order: One, Two, Three
    // becomes One, Three.
    frame.updateNavigator();
    QCOMPARE(frame.nav->items, QStringList({"One", "Three"}));
    // A change that comes from the navigator is also reported back to it through selectItem, so
    // its selection follows the frame's current item.
    QVERIFY(frame.navigatorChanged(QStringLiteral("Three")));
    QCOMPARE(frame.nav->selected, QStringLiteral("Three"));
}

// Detaching takes the pages off the ribbon but keeps the tool bar's records, and attaching replays
// those records. Page, group and button order must therefore come back exactly, however many
// rounds are made.
void tst_ZebFrames::toolBarDetachAndReplay()
{
    Host host({{QStringLiteral("PDF")}});
    QCOMPARE(host.pages(), QStringList({"PDF"}));
    const QStringList before = host.buttons(QStringLiteral("PDF"));
    QCOMPARE(before, QStringList({"PDF-a", "PDF-b"}));
    host.workspace->deactivate();
    QVERIFY(host.pages().isEmpty());
    // The workspace's deactivation reaches down to the item, whose own tool bar is detached as
    // well.
    QVERIFY(host.item(QStringLiteral("PDF"))->isToolBarDetached());
    host.workspace->activate();
    QCOMPARE(host.pages(), QStringList({"PDF"}));
    QCOMPARE(host.buttons(QStringLiteral("PDF")), before);
    // A second round gives the same ribbon again.
    host.workspace->deactivate();
    host.workspace->activate();
    QCOMPARE(host.buttons(QStringLiteral("PDF")), before);
    // Re-applying the main form's customisation does not place items twice.
    bool handled = false;
    host.workspace->dispatchMessage(QStringLiteral("Kaf_CustomMainForm"), handled, -1, -1);
    QCOMPARE(host.buttons(QStringLiteral("PDF")), before);
}

void tst_ZebFrames::toolBarDropsUnknownCommands()
{
    RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    ZebActionContainer container;
    // The tool bar works on the container and the builder through pointers, so it is declared
    // after them and destroyed before them.
    ZebMainToolBar toolBar(&container, &builder);
    QVERIFY(!toolBar.addAction(QStringLiteral("Home"), QStringLiteral("G"), QStringLiteral("missing")));
    QVERIFY(toolBar.actionRecords().isEmpty());
    // The refused command did not leave its page behind either: an unknown name is rejected before
    // Home is created on the ribbon.
    QCOMPARE(bar.pages().size(), 0);
    QVERIFY(!toolBar.addActionToWidget(QStringLiteral("Home"), QStringLiteral("G"), QStringLiteral("missing"),
                                       QStringLiteral("W"), nullptr, 0));
    QVERIFY(toolBar.widgetRecords().isEmpty());
}

// Two pages are filled alike and one is removed. The records of the removed page's groups and
// actions must go with it, since attach rebuilds the ribbon from the records.
void tst_ZebFrames::removePageDropsItsGroupRecords()
{
    RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    ZebActionContainer container;
    container.addAction(new NamedCommand(QStringLiteral("x")));
    container.addAction(new NamedCommand(QStringLiteral("y")));
    ZebMainToolBar toolBar(&container, &builder);
    toolBar.addPage(QStringLiteral("Home"), QString());
    toolBar.addPage(QStringLiteral("View"), QString());
    toolBar.addGroup(QStringLiteral("Home"), QStringLiteral("Edit"), QString(), false, false);
    toolBar.addGroup(QStringLiteral("View"), QStringLiteral("Zoom"), QString(), false, false);
    toolBar.addAction(QStringLiteral("Home"), QStringLiteral("Edit"), QStringLiteral("x"));
    toolBar.addAction(QStringLiteral("View"), QStringLiteral("Zoom"), QStringLiteral("y"));
    QVERIFY(toolBar.removePage(QStringLiteral("Home")));
    QCOMPARE(toolBar.pageRecords().size(), 1);
    QCOMPARE(toolBar.groupRecords().size(), 1);
    QCOMPARE(toolBar.groupRecords().first().group, QStringLiteral("Zoom"));
    QCOMPARE(toolBar.actionRecords().size(), 1);
    QCOMPARE(toolBar.actionRecords().first().name, QStringLiteral("y"));
    QVERIFY(!builder.hasPage(QStringLiteral("Home")));
    // Rebuilds the ribbon from the records alone. A record left over from Home could bring that
    // page back here, and the count would be 2.
    toolBar.detach(false);
    toolBar.attach();
    QCOMPARE(bar.pages().size(), 1);
    QVERIFY(builder.hasGroup(QStringLiteral("View"), QStringLiteral("Zoom")));
}

namespace {
// Translates one page name, Home to Start, and leaves other names as they are, so any change in
// the records can be traced to this pair.
class TranslatingToolBar : public ZebMainToolBar
{
public:
    using ZebMainToolBar::ZebMainToolBar;
    QString translatePageName(const QString &name) override { return name == "Home" ? "Start" : name; }
};
} // namespace

void tst_ZebFrames::retranslateChangesRecordsOnly()
{
    RibbonBar bar;
    ZebRibbonBarBuilder builder(&bar);
    ZebActionContainer container;
    container.addAction(new NamedCommand(QStringLiteral("x")));
    TranslatingToolBar toolBar(&container, &builder);
    toolBar.addPage(QStringLiteral("Home"), QString());
    toolBar.addGroup(QStringLiteral("Home"), QStringLiteral("Edit"), QString(), false, false);
    toolBar.addAction(QStringLiteral("Home"), QStringLiteral("Edit"), QStringLiteral("x"));
    toolBar.detach(false);
    toolBar.attach();
    // Rewrites the names in the records and leaves the ribbon alone, so the two disagree for now:
    // the records say Start while the builder still knows the page as Home.
    toolBar.retranslate();
    QCOMPARE(toolBar.pageRecords().first().page, QStringLiteral("Start"));
    QVERIFY(builder.hasPage(QStringLiteral("Home")));
    QVERIFY(!builder.hasPage(QStringLiteral("Start")));
    toolBar.detach(false); // detaches what the records now name
    // The detach above went by the new name, Start, but the page on the ribbon is still filed
    // under Home. Emptying the builder removes it, so that attach starts from nothing.
    builder.clearAll();
    toolBar.attach();
    QVERIFY(builder.hasPage(QStringLiteral("Start")));
    // The group record's page name was translated along with the page record; otherwise Edit would
    // be looked up under Home.
    QVERIFY(builder.hasGroup(QStringLiteral("Start"), QStringLiteral("Edit")));
}

// A path separated by bars names nested menus, which are created on first use and found again
// afterwards.
void tst_ZebFrames::menuPathCreatesNestedMenusOnce()
{
    QWidget frame;
    ZebActionContainer container;
    container.addAction(new NamedCommand(QStringLiteral("x")));
    container.addAction(new NamedCommand(QStringLiteral("y")));
    ZebMenuBar menuBar(&container, &frame);
    menuBar.addAction(QStringLiteral("Tools|Export"), QStringLiteral("x"));
    // Menu names are matched without regard to case, so this adds y to the existing Export menu,
    // and the titles keep the spelling of the first call.
    menuBar.addAction(QStringLiteral("tools|export"), QStringLiteral("y"));
    menuBar.addAction(QStringLiteral("Tools"), QStringLiteral("unknown"));
    QCOMPARE(menuBar.menu()->actions().size(), 1);
    QMenu *tools = menuBar.menu()->actions().first()->menu();
    QVERIFY(tools);
    QCOMPARE(tools->title(), QStringLiteral("Tools"));
    // The single entry is the Export submenu; the unknown command asked for under Tools added
    // nothing.
    QCOMPARE(tools->actions().size(), 1);
    QMenu *exportMenu = tools->actions().first()->menu();
    QVERIFY(exportMenu);
    QCOMPARE(exportMenu->actions().size(), 2);
    // The frame carries the commands too, for their shortcuts.
    QCOMPARE(frame.actions().size(), 2);
    menuBar.removeAction(QStringLiteral("Tools|Export"), QStringLiteral("x"));
    QCOMPARE(exportMenu->actions().size(), 1);
}

void tst_ZebFrames::languageChangeRetitlesCommands()
{
    Host host({{QStringLiteral("PDF")}});
    TestFrame *pdf = host.item(QStringLiteral("PDF"));
    QAction *a = pdf->getActionContainer()->entryAt(0).qAction;
    // Spoils both texts first, so the checks can pass only if the language change sets them again.
    a->setText(QStringLiteral("stale"));
    a->setToolTip(QStringLiteral("stale"));
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(pdf, &change);
    QCOMPARE(a->text(), QStringLiteral("PDF-a"));
    QCOMPARE(a->toolTip(), QStringLiteral("PDF-a"));
}

void tst_ZebFrames::normalLayoutPositions_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("splitter");
    QTest::addColumn<int>("navigatorIndex");
    QTest::addColumn<bool>("horizontal");
    // Positions 3 and 4 put the navigator left and right of the content, 1 and 2 above and below
    // it. The index says which of the two slots the navigator takes: 0 comes first, 1 comes
    // second.
    QTest::newRow("3 with splitter") << 3 << true << 0 << true;
    QTest::newRow("4 with splitter") << 4 << true << 1 << true;
    QTest::newRow("1 without splitter") << 1 << false << 0 << false;
    QTest::newRow("2 without splitter") << 2 << false << 1 << false;
}

void tst_ZebFrames::normalLayoutPositions()
{
    QFETCH(int, position);
    QFETCH(bool, splitter);
    QFETCH(int, navigatorIndex);
    QFETCH(bool, horizontal);
    QWidget frame;
    // The layout makes nav a child of frame although it lives on the stack. Declared after frame,
    // it is destroyed first and leaves its parent; in the other order frame would delete a stack
    // object.
    TestNavigator nav;
    ZebNormalFrameLayout layout(&frame, &nav, position, splitter);
    layout.apply();
    // There are two slots, so the content gets the one the navigator leaves: 1 - 0 = 1 for
    // position 3, 1 - 1 = 0 for position 4.
    const int contentIndex = 1 - navigatorIndex;
    QBoxLayout *box = layout.boxLayout();
    QVERIFY(box);
    QCOMPARE(frame.layout(), box);
    QCOMPARE(box->direction() == QBoxLayout::LeftToRight, horizontal);
    QCOMPARE(box->spacing(), 1);
    if (splitter) {
        auto *s = qobject_cast<ZebNetScapeSplitter *>(layout.splitterWidget());
        QVERIFY(s);
        QCOMPARE(s->orientation(), horizontal ? Qt::Horizontal : Qt::Vertical);
        QCOMPARE(s->handleWidth(), 8);
        QCOMPARE(s->widget(navigatorIndex), static_cast<QWidget *>(&nav));
        // A splitter takes widgets, not layouts, so the item stack sits as the layout of a pane
        // widget here. Without a splitter it goes straight into the box.
        QCOMPARE(s->widget(contentIndex)->layout(), static_cast<QLayout *>(layout.stackLayout()));
        QCOMPARE(s->sizePolicy().horizontalStretch(), 0);
    } else {
        QCOMPARE(box->itemAt(navigatorIndex)->widget(), static_cast<QWidget *>(&nav));
        QCOMPARE(box->itemAt(contentIndex)->layout(), static_cast<QLayout *>(layout.stackLayout()));
        // The content takes the spare room and the navigator, with stretch 0, does not grow along
        // with it.
        QCOMPARE(box->stretch(contentIndex), 1);
        QCOMPARE(box->stretch(navigatorIndex), 0);
    }
    // Applying again rebuilds without leaving the old box behind.
    layout.apply();
    QVERIFY(layout.boxLayout());
    // Qt refuses to set a layout on a widget that still has one, so this equality holds only if
    // the first box was removed before the second was set.
    QCOMPARE(frame.layout(), layout.boxLayout());
}

// With nothing to place beside the content, position and splitter setting have no effect: the item
// stack becomes the frame's own layout, and box and splitter stay null.
void tst_ZebFrames::normalLayoutWithoutNavigatorUsesStack()
{
    QWidget frame;
    ZebNormalFrameLayout layout(&frame, nullptr, 3, true);
    layout.apply();
    QCOMPARE(frame.layout(), static_cast<QLayout *>(layout.stackLayout()));
    QVERIFY(!layout.boxLayout());
    QVERIFY(!layout.splitterWidget());
}

void tst_ZebFrames::normalLayoutKeepsCurrentWidget()
{
    QWidget frame;
    ZebNormalFrameLayout layout(&frame, nullptr, 3, false);
    layout.apply();
    auto *a = new QWidget(&frame);
    auto *b = new QWidget(&frame);
    layout.setFrames({a});
    // Remembers the layout item, not the widget, because taking the widget out and adding it again
    // would still leave the same widget at index 0.
    QLayoutItem *item = layout.stackLayout()->itemAt(0);
    layout.setFrames({a});
    QCOMPARE(layout.stackLayout()->count(), 1);
    QCOMPARE(layout.stackLayout()->itemAt(0), item); // untouched
    layout.setFrames({b});
    QCOMPARE(layout.stackLayout()->count(), 1);
    QCOMPARE(layout.stackLayout()->widget(0), b);
    QVERIFY(a->parent() == &frame); // taken out, not deleted
}

namespace {
// A frame with its own tool bar and, on request, a navigator, to cover both kinds of top-level
// layout the bar can be attached to.
class ToolBarFrame : public ZebFrame
{
public:
    bool navigated = false;
    TestNavigator *nav = nullptr;
    IZebToolBar *createToolBar() override { return new ZebToolBar(getActionContainer(), nullptr); }
    // Sets nav as a side effect, and createFrameLayout reads it. The navigator hook therefore has
    // to run before the layout hook, or the layout would see null and be built without a
    // navigator.
    IZebFrameNavigator *createFrameNavigator() override { return navigated ? (nav = new TestNavigator) : nullptr; }
    IZebFrameLayout *createFrameLayout() override { return new ZebNormalFrameLayout(this, nav, 1, false); }
    void initialize() override
    {
        // The command goes into the container first, because the tool bar call below refers to it
        // by name alone.
        getActionContainer()->addAction(new NamedCommand(QStringLiteral("x")));
        toolBar->addAction(QStringLiteral("Home"), QStringLiteral("G"), QStringLiteral("x"));
    }
};
} // namespace

void tst_ZebFrames::toolBarWidgetOnTopOfFrame()
{
    ToolBarFrame plain;
    plain.initFrame(nullptr, nullptr, QString());
    auto *toolBar = static_cast<ZebToolBar *>(plain.getToolBar());
    auto *layout = static_cast<ZebNormalFrameLayout *>(plain.getFrameLayout());
    QCOMPARE(plain.QWidget::layout(), static_cast<QLayout *>(layout->stackLayout()));
    // A widget set as a layout's menu bar is placed above the layout's contents without becoming
    // one of its items, so the bar does not count as a page of the stack.
    QCOMPARE(layout->stackLayout()->menuBar(), static_cast<QWidget *>(toolBar->widget()));
    QCOMPARE(toolBar->widget()->actions().size(), 1);

    ToolBarFrame navigated;
    // Has to be set before initFrame, which calls the hook that reads it.
    navigated.navigated = true;
    navigated.initFrame(nullptr, nullptr, QString());
    auto *boxed = static_cast<ZebNormalFrameLayout *>(navigated.getFrameLayout());
    // With a navigator the box is the outermost layout, so the tool bar belongs there and spans
    // navigator and content.
    QCOMPARE(boxed->boxLayout()->menuBar(),
             static_cast<QWidget *>(static_cast<ZebToolBar *>(navigated.getToolBar())->widget()));
}

// Unlike the normal layout, this one adds frames and takes none out: after a, b and a again, both
// widgets are still in the box.
void tst_ZebFrames::defaultLayoutAppends()
{
    QWidget frame;
    ZebDefaultFrameLayout layout(&frame, nullptr);
    layout.apply();
    auto *a = new QWidget;
    auto *b = new QWidget;
    layout.setFrames({a});
    layout.setFrames({b});
    layout.setFrames({a});
    QCOMPARE(frame.layout(), static_cast<QLayout *>(layout.boxLayout()));
    QCOMPARE(layout.boxLayout()->indexOf(a) >= 0 && layout.boxLayout()->indexOf(b) >= 0, true);
    QCOMPARE(layout.boxLayout()->contentsMargins(), QMargins(0, 0, 0, 0));
}

// Saving tries the given program folder and falls back to the user's folder. Loading finds
// whichever copy exists, so the caller need not know where the file went.
void tst_ZebFrames::desktopSettingsFallBackToUserFolder()
{
    QTemporaryDir dir;
    // The user folder is a static setting shared by all settings objects, so it is pointed into
    // the temporary directory before anything is saved.
    ZebDesktopSettings::setUserFolder(dir.filePath(QStringLiteral("user")));
    const QString program = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(program);

    ZebDesktopSettings settings;
    settings.setValue(QStringLiteral("style"), QStringLiteral("ThemeID"), 8);
    // The program folder cannot take the file: it goes to the user's folder.
    QVERIFY(settings.save(QStringLiteral("DefaultDesktop"), dir.filePath(QStringLiteral("missing/folder"))));
    // The name is appended directly, so userFolder() has to end with a separator even though the
    // path was set without one.
    QCOMPARE(settings.lastFile(), ZebDesktopSettings::userFolder() + "DefaultDesktop.desktop.json");

    ZebDesktopSettings read;
    QVERIFY(read.load(QStringLiteral("DefaultDesktop"), program));
    QCOMPARE(read.value(QStringLiteral("style"), QStringLiteral("ThemeID")).toInt(), 8);

    // A writable program folder takes the save, and the stale user copy goes.
    settings.setValue(QStringLiteral("style"), QStringLiteral("ThemeID"), 6);
    QVERIFY(settings.save(QStringLiteral("DefaultDesktop"), program));
    // Loading looks at the user's copy before the program folder's. Had the old file stayed, its 8
    // would hide the 6 just saved.
    QVERIFY(!QFile::exists(ZebDesktopSettings::userFolder() + "DefaultDesktop.desktop.json"));
    ZebDesktopSettings again;
    QVERIFY(again.load(QStringLiteral("DefaultDesktop"), program));
    QCOMPARE(again.value(QStringLiteral("style"), QStringLiteral("ThemeID")).toInt(), 6);
    // The temporary directory is removed when the test returns, so the static setting must not go
    // on naming it.
    ZebDesktopSettings::setUserFolder(QString());
}

void tst_ZebFrames::desktopSettingsDamagedFileIgnored()
{
    QTemporaryDir dir;
    ZebDesktopSettings::setUserFolder(dir.filePath(QStringLiteral("user")));
    // Opening a QFile for writing does not create missing folders, so the test has to make this
    // one itself.
    QDir().mkpath(dir.filePath(QStringLiteral("user")));
    QFile damaged(ZebDesktopSettings::userFolder() + "DefaultDesktop.desktop.json");
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The text stops before its closing braces, so the file exists and opens but cannot be parsed
    // as JSON.
    damaged.write("{\"style\": {\"ThemeID\": 6");
    damaged.close();
    {
        ZebDesktopSettings good;
        good.setValue(QStringLiteral("style"), QStringLiteral("ThemeID"), 5);
        // Saved under another name and renamed afterwards, because saving DefaultDesktop into a
        // writable folder would remove the damaged user copy this test depends on.
        QVERIFY(good.save(QStringLiteral("Other"), dir.path()));
        QFile::rename(dir.filePath(QStringLiteral("Other.desktop.json")),
                      dir.filePath(QStringLiteral("DefaultDesktop.desktop.json")));
    }
    ZebDesktopSettings read;
    read.setValue(QStringLiteral("keep"), QStringLiteral("me"), 1);
    // Must be announced before the call that logs it. It also acts as a check, since the test
    // fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Desktop layout .* is damaged .*; ignored"));
    QVERIFY(read.load(QStringLiteral("DefaultDesktop"), dir.path())); // the program folder's copy
    QCOMPARE(read.value(QStringLiteral("style"), QStringLiteral("ThemeID")).toInt(), 5);
    // Leaves the damaged user file as the sole copy, so the next load has nothing to fall back on.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("DefaultDesktop.desktop.json"))));
    ZebDesktopSettings none;
    none.setValue(QStringLiteral("keep"), QStringLiteral("me"), 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Desktop layout .* is damaged .*; ignored"));
    QVERIFY(!none.load(QStringLiteral("DefaultDesktop"), dir.path()));
    // A load that fails leaves the values already held untouched.
    QCOMPARE(none.value(QStringLiteral("keep"), QStringLiteral("me")).toInt(), 1);
    ZebDesktopSettings::setUserFolder(QString());
}

QTEST_MAIN(tst_ZebFrames)
#include "tst_zebframes.moc"
