/*
 * Tests the main window with real sub-windows, each holding a child whose workspace offers one
 * item named after that child. The ribbon page titles therefore tell which child is active. A
 * recording form logs the order of its initialisation hooks, and a helper builds and shows the
 * form and adds children in the order activation needs. The tests then switch, close, arrange and
 * rebuild children and check what the form, the ribbon and the companions make of it. Sub-windows
 * are deleted later through the event queue, so tests that close some flush that queue before
 * counting.
 */
#include "FrameFixtures.h"

#include <OfficeStyle.h>
#include <RibbonBar.h>
#include <RibbonPage.h>
#include <ZebDesktopSettings.h>
#include <ZebException.h>
#include <ZebMDIChild.h>
#include <ZebMainForm.h>
#include <ZebRibbonBar.h>
#include <ZebRibbonStatusBar.h>
#include <ZebToolBarBuilder.h>

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace GridRibbon;

namespace {

// Overrides the start-up hooks so that each notes its name, which turns their order into a plain
// list. Only the builder, the status bar and the caption do real work, as the tests look at them
// afterwards.
class RecordingForm : public ZebMainForm
{
public:
    QStringList calls;
    int saves = 0;
    void initUIFacade() override { calls << "initUIFacade"; }
    void initStage1() override { calls << "initStage1"; }
    void initStage2() override { calls << "initStage2"; }
    void initStage3() override { calls << "initStage3"; }
    IZebToolBarBuilder *createToolBarBuilder() override
    {
        calls << "createToolBarBuilder";
        // Needs the ribbon bar, so the form must have created it before this hook runs. The
        // builder is kept in the form's member as well as returned.
        toolBarBuilder = new ZebRibbonBarBuilder(ribbonBar());
        return toolBarBuilder;
    }
    void initStage4() override { calls << "initStage4"; }
    void initStage5() override { calls << "initStage5"; }
    void createStatusBar() override
    {
        calls << "createStatusBar";
        setStatusBar(new ZebRibbonStatusBar(this));
    }
    QString windowCaption() override
    {
        calls << "windowCaption";
        return QStringLiteral("Form");
    }
    void updateFormState() override { calls << "updateFormState"; }
    void afterInit() override { calls << "afterInit"; }
    void saveUIState() override { ++saves; }
};

// A child whose workspace offers one item named after the child.
class TestChild : public ZebMDIChild
{
public:
    TestChild(IZebMainForm *owner, const QString &item) : ZebMDIChild(owner, nullptr), facade(item, {item})
    {
        manager.facades << &facade;
    }
    ZebWorkSpaceFrame *createContentWidget() override
    {
        // The workspace is returned unbound, with its manager already set. setupContent binds it
        // afterwards, and that is when the plug-in's items are asked for.
        auto *w = new TestWorkspace;
        w->setFacadeManager(&manager);
        return w;
    }
    bool canClose() override { return allowClose; }
    bool allowClose = true;
    TestFacade facade;
    TestFacadeManager manager;
};

// A form that is initialised, sized and shown. Activation of sub-windows and their geometry depend
// on a visible window.
struct Form
{
    RecordingForm form;
    Form()
    {
        form.initMainForm(QStringLiteral("/home/"));
        form.resize(900, 600);
        form.show();
    }
    // The order matters: companion and child are set before the sub-window joins the area, and the
    // content is built before show(). When showing activates the sub-window, its companion can be
    // told and its pages can be put on the ribbon.
    ZebMdiSubWindow *addChild(const QString &item, ZebMdiCompanion *companion = nullptr)
    {
        auto *child = new TestChild(&form, item);
        auto *sub = new ZebMdiSubWindow;
        sub->companion = companion;
        sub->setChild(child);
        form.getMdiArea()->addSubWindow(sub);
        child->setupContent(nullptr, nullptr);
        sub->show();
        return sub;
    }
    QStringList pages()
    {
        QStringList titles;
        for (RibbonPage *p : form.ribbonBar()->pages())
            titles << p->title();
        return titles;
    }
};

} // namespace

class tst_ZebMainForm : public QObject
{
    Q_OBJECT

private slots:
    void initMainFormOrder();
    void switchingChildrenSwitchesRibbon();
    void companionsHearActivation();
    void closeWithTwoChildren();
    void closeRefusedByChild();
    void arrangeRows();
    void arrangeColumns();
    void arrangeWithoutChildren();
    void tabCloseOutOfRange();
    void subWindowsAndChildren();
    void optionsAndStatusBar();
    void quickAccessMenuLosesFirstAction();
    void childCaptionUnnamed();
    void tabCloseGoesThroughTheForm();
    void setupContentFailureDropsContent();
    void rebuildAttachesEveryToolBar();
    void desktopSavedAndRestored();
};

void tst_ZebMainForm::initMainFormOrder()
{
    Form f;
    const QStringList expected{"initUIFacade", "initStage1", "initStage2", "initStage3", "createToolBarBuilder",
                               "initStage4", "initStage5", "createStatusBar", "windowCaption", "updateFormState",
                               "afterInit"};
    // Compares the whole list, so an extra or repeated call fails as well as a wrong order. The
    // helper has also resized and shown the form by now, and neither added an entry.
    QCOMPARE(f.form.calls, expected);
    QCOMPARE(f.form.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(f.form.getHomePath(), QStringLiteral("/home/"));
    QVERIFY(f.form.ribbonBar()->isTitleBarVisible());
    QVERIFY(f.form.ribbonBar()->isFrameThemeEnabled());
    QVERIFY(f.form.getRibbonBar());
    QVERIFY(f.form.getStatusBar());
}

// Activating a sub-window detaches the old child's pages and attaches the new one's, so the ribbon
// shows the active child's page alone and just one of the two workspaces is active.
void tst_ZebMainForm::switchingChildrenSwitchesRibbon()
{
    Form f;
    ZebMdiSubWindow *a = f.addChild(QStringLiteral("Alpha"));
    ZebMdiSubWindow *b = f.addChild(QStringLiteral("Beta"));
    f.form.getMdiArea()->setActiveSubWindow(a);
    QCOMPARE(f.form.getLastActiveSubWindow(), a);
    QCOMPARE(f.pages(), QStringList({"Alpha"}));
    auto *wa = static_cast<TestChild *>(a->widget())->getContent();
    auto *wb = static_cast<TestChild *>(b->widget())->getContent();
    QVERIFY(wa->isActive());
    QVERIFY(!wb->isActive());
    f.form.getMdiArea()->setActiveSubWindow(b);
    QCOMPARE(f.pages(), QStringList({"Beta"}));
    QVERIFY(!wa->isActive());
    QVERIFY(wb->isActive());
    // The widget pointer is first cast down to TestChild and then up to the interface, so that the
    // address compared is that of the interface part.
    QCOMPARE(f.form.getActiveChild(), static_cast<IZebMDIChild *>(static_cast<TestChild *>(b->widget())));
    f.form.getMdiArea()->setActiveSubWindow(a);
    QCOMPARE(f.pages(), QStringList({"Alpha"}));
    // The same sub-window again changes nothing.
    f.form.onMDIChildActive();
    QCOMPARE(f.pages(), QStringList({"Alpha"}));
}

// Sub-windows may share a companion. Moving between two that share one reports reactivated, while
// moving to a different companion reports deactivated to the old and activated to the new.
void tst_ZebMainForm::companionsHearActivation()
{
    Form f;
    ZebMdiCompanion shared, other;
    QSignalSpy sharedActivated(&shared, &ZebMdiCompanion::activated);
    QSignalSpy sharedReactivated(&shared, &ZebMdiCompanion::reactivated);
    QSignalSpy sharedDeactivated(&shared, &ZebMdiCompanion::deactivated);
    QSignalSpy otherActivated(&other, &ZebMdiCompanion::activated);
    ZebMdiSubWindow *a = f.addChild(QStringLiteral("A"), &shared);
    ZebMdiSubWindow *b = f.addChild(QStringLiteral("B"), &shared);
    ZebMdiSubWindow *c = f.addChild(QStringLiteral("C"), &other);
    f.form.getMdiArea()->setActiveSubWindow(a);
    // Adding the children and activating A has already sent signals, so the spies are emptied to
    // count the next switch alone.
    sharedActivated.clear();
    sharedReactivated.clear();
    sharedDeactivated.clear();
    f.form.getMdiArea()->setActiveSubWindow(b);
    QCOMPARE(sharedReactivated.count(), 1);
    QCOMPARE(sharedActivated.count(), 0);
    QCOMPARE(f.pages(), QStringList({"B"})); // builder not cleared, A detached itself
    otherActivated.clear();
    f.form.getMdiArea()->setActiveSubWindow(c);
    QCOMPARE(sharedDeactivated.count(), 1);
    QCOMPARE(otherActivated.count(), 1);
    QCOMPARE(f.pages(), QStringList({"C"}));
}

void tst_ZebMainForm::closeWithTwoChildren()
{
    Form f;
    QPointer<ZebMdiSubWindow> a = f.addChild(QStringLiteral("A"));
    QPointer<ZebMdiSubWindow> b = f.addChild(QStringLiteral("B"));
    QCloseEvent event;
    QApplication::sendEvent(&f.form, &event);
    QVERIFY(event.isAccepted());
    QCOMPARE(f.form.saves, 1);
    // Closed sub-windows are deleted through the event queue. This call delivers those deletions
    // at once, without a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(f.form.getSubWindowCount(), 0);
    QVERIFY(!a && !b);
    QVERIFY(f.pages().isEmpty());
}

// Closing goes through the children: A agrees and is closed, B refuses and stops the form from
// closing. A is not brought back, so one child remains.
void tst_ZebMainForm::closeRefusedByChild()
{
    Form f;
    f.addChild(QStringLiteral("A"));
    ZebMdiSubWindow *b = f.addChild(QStringLiteral("B"));
    static_cast<TestChild *>(b->widget())->allowClose = false;
    QCloseEvent event;
    QApplication::sendEvent(&f.form, &event);
    QVERIFY(!event.isAccepted());
    // The interface state is saved even though the close was refused afterwards.
    QCOMPARE(f.form.saves, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(f.form.getSubWindowCount(), 1);
    QCOMPARE(f.form.getChild(0), static_cast<IZebMDIChild *>(static_cast<TestChild *>(b->widget())));
}

void tst_ZebMainForm::arrangeRows()
{
    Form f;
    for (const char *n : {"A", "B", "C"})
        f.addChild(QString::fromLatin1(n));
    QMdiArea *area = f.form.getMdiArea();
    // Sizes the area so that its viewport, without the frame around it, is exactly 100 high. Three
    // rows then get 100 / 3 = 33 pixels each.
    area->resize(300, 100 + area->height() - area->viewport()->height());
    QCOMPARE(area->viewport()->height(), 100);
    // A maximised window would ignore the row geometry, so arranging has to restore it first.
    area->subWindowList().first()->showMaximized();
    f.form.horArrangeWindow();
    const QList<QMdiSubWindow *> windows = area->subWindowList();
    for (int i = 0; i < 3; ++i) {
        // The rows start at 0, 33 and 66 and end at 99. The pixel lost in the integer division
        // stays free at the bottom.
        QCOMPARE(windows.at(i)->geometry(), QRect(0, 33 * i, area->viewport()->width(), 33));
        QVERIFY(!windows.at(i)->isMaximized());
    }
}

void tst_ZebMainForm::arrangeColumns()
{
    Form f;
    for (const char *n : {"A", "B"})
        f.addChild(QString::fromLatin1(n));
    QMdiArea *area = f.form.getMdiArea();
    // A viewport width of 301 is odd on purpose: two columns get 301 / 2 = 150 each, starting at 0
    // and 150, and the last pixel stays unused.
    area->resize(301 + area->width() - area->viewport()->width(), 200);
    f.form.verArrangeWindow();
    const QList<QMdiSubWindow *> windows = area->subWindowList();
    const int h = area->viewport()->height();
    QCOMPARE(windows.at(0)->geometry(), QRect(0, 0, 150, h));
    QCOMPARE(windows.at(1)->geometry(), QRect(150, 0, 150, h));
}

// With no sub-windows there is no count to divide the area by, so both calls must return without
// doing anything.
void tst_ZebMainForm::arrangeWithoutChildren()
{
    Form f;
    f.form.horArrangeWindow();
    f.form.verArrangeWindow();
    QCOMPARE(f.form.getSubWindowCount(), 0);
}

void tst_ZebMainForm::tabCloseOutOfRange()
{
    Form f;
    f.addChild(QStringLiteral("A"));
    f.addChild(QStringLiteral("B"));
    // With two children the valid indexes are 0 and 1. The values just outside, -1 and 2, must
    // close nothing.
    f.form.tabCloseRequested(-1);
    f.form.tabCloseRequested(2);
    QCOMPARE(f.form.getSubWindowCount(), 2);
    f.form.tabCloseRequested(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(f.form.getSubWindowCount(), 1);
}

void tst_ZebMainForm::subWindowsAndChildren()
{
    Form f;
    // QMdiArea wraps the label in an ordinary sub-window. The form's lists leave it out, and
    // getChild(0) gives null although a sub-window exists at that index, just as it does for an
    // index out of range.
    f.form.getMdiArea()->addSubWindow(new QLabel(QStringLiteral("plain")))->show();
    QVERIFY(f.form.getSubWindows().isEmpty());
    QCOMPARE(f.form.getChild(0), nullptr);
    QCOMPARE(f.form.getChild(5), nullptr);
    ZebMdiSubWindow *a = f.addChild(QStringLiteral("A"));
    ZebMdiSubWindow *b = f.addChild(QStringLiteral("B"));
    QCOMPARE(f.form.getSubWindows(), QList<ZebMdiSubWindow *>({a, b}));
    // A plain sub-window activates nothing.
    f.form.getMdiArea()->setActiveSubWindow(f.form.getMdiArea()->subWindowList().first());
    QCOMPARE(f.form.getActiveChild(), nullptr);
}

void tst_ZebMainForm::optionsAndStatusBar()
{
    Form f;
    QAction blue(QStringLiteral("Blue"));
    // The theme is chosen by the action's object name, not by its visible text: Office2010Blue
    // selects theme 6 and Office2010Silver theme 5.
    blue.setObjectName(QStringLiteral("Office2010Blue"));
    QAction silver(QStringLiteral("Silver"));
    silver.setObjectName(QStringLiteral("Office2010Silver"));
    f.form.options(&blue); // no style: nothing
    OfficeStyle style;
    style.setTheme(OfficeStyle::ThemeFlat);
    f.form.setOfficeStyle(&style);
    f.form.options(&blue);
    QCOMPARE(style.getTheme(), 6);
    f.form.options(&silver);
    QCOMPARE(style.getTheme(), 5);
    QStatusBar *bar = f.form.statusBar();
    // Despite the method's name the argument decides the direction: 1 hides the status bar and 2
    // shows it again.
    f.form.hideStatusBar(1);
    QVERIFY(bar->isHidden());
    f.form.hideStatusBar(2);
    QVERIFY(!bar->isHidden());
    f.form.switchViewMode(2);
    QCOMPARE(f.form.getMdiArea()->viewMode(), QMdiArea::TabbedView);
    f.form.switchViewMode(0);
    QCOMPARE(f.form.getMdiArea()->viewMode(), QMdiArea::SubWindowView);
}

void tst_ZebMainForm::quickAccessMenuLosesFirstAction()
{
    Form f;
    QMenu menu;
    QAction *first = menu.addAction(QStringLiteral("1"));
    menu.addAction(QStringLiteral("2"));
    menu.addAction(QStringLiteral("3"));
    // Takes the first entry off the menu on each call, so 3 actions become 2. A menu without
    // entries is left as it is.
    f.form.showQuickAccessMenu(&menu);
    QCOMPARE(menu.actions().size(), 2);
    QVERIFY(!menu.actions().contains(first));
    QMenu empty;
    f.form.showQuickAccessMenu(&empty);
    QVERIFY(empty.actions().isEmpty());
}

void tst_ZebMainForm::childCaptionUnnamed()
{
    Form f;
    // setupContent is not called, so the child has no workspace. Caption, frame and customisation
    // must all cope with that.
    TestChild child(&f.form, QStringLiteral("A"));
    QCOMPARE(child.getCaption(), QStringLiteral("unnamed"));
    child.applyCustomMainForm(); // no content: nothing
    QCOMPARE(child.getFrame(), nullptr);
}

void tst_ZebMainForm::tabCloseGoesThroughTheForm()
{
    Form f;
    f.addChild(QStringLiteral("A"));
    QPointer<ZebMdiSubWindow> b = f.addChild(QStringLiteral("B"));
    QMdiArea *area = f.form.getMdiArea();
    area->setTabsClosable(true);
    f.form.switchViewMode(2);
    QCOMPARE(area->lineWidth(), 3);
    // Gives the area a chance to finish the switch to tabs before its tab bar is looked up.
    QCoreApplication::processEvents();
    QTabBar *tabs = area->findChild<QTabBar *>();
    QVERIFY(tabs);
    QSignalSpy requests(qobject_cast<ZebMdiArea *>(area), &ZebMdiArea::tabCloseRequested);
    // Raises the signal a click on the second tab's close button would cause. It has to travel
    // through the area to the form, which then closes B.
    emit tabs->tabCloseRequested(1);
    QCOMPARE(requests.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!b);
    QCOMPARE(f.form.getSubWindowCount(), 1); // closed once, by the form
}

void tst_ZebMainForm::desktopSavedAndRestored()
{
    QTemporaryDir dir;
    // Points the program folder at a path that does not exist, so saving has to fall back to the
    // user folder set in the next line.
    qputenv("GRIDLIFT_PROGRAM_DIR", QFile::encodeName(dir.filePath(QStringLiteral("no/such/program"))));
    ZebDesktopSettings::setUserFolder(dir.filePath(QStringLiteral("user")));
    {
        // Lives in its own block, so this form is gone before the second one is built and the
        // values can reach that one through the file alone.
        Form f;
        f.form.getDesktopSettings()->setValue(QStringLiteral("style"), QStringLiteral("ThemeID"), 6);
        f.form.resize(640, 480);
        f.form.saveDesktop();
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("user/DefaultDesktop.desktop.json"))));
    }
    Form g;
    QVERIFY(g.form.loadDesktop());
    QCOMPARE(g.form.getDesktopSettings()->value(QStringLiteral("style"), QStringLiteral("ThemeID")).toInt(), 6);
    // The helper had sized this form to 900 by 600, so 640 by 480 can only come from the saved
    // desktop.
    QCOMPARE(g.form.size(), QSize(640, 480));
    ZebDesktopSettings::setUserFolder(QString());
    qunsetenv("GRIDLIFT_PROGRAM_DIR");
}

namespace {
// Fails while being bound, at a point where the child has already created its content.
class FailingWorkspace : public TestWorkspace
{
public:
    void bind(IZebService *) override { throw ZebException(QStringLiteral("Frame URL Error"), -1); }
};
class FailingChild : public TestChild
{
public:
    using TestChild::TestChild;
    // Follows the workspace after it is handed over and turns null when it is deleted, so the test
    // can check its fate safely.
    QPointer<QObject> made;
    ZebWorkSpaceFrame *createContentWidget() override
    {
        auto *w = new FailingWorkspace;
        made = w;
        return w;
    }
};
} // namespace

// When binding throws, setupContent passes the exception on but deletes the half-built workspace
// first. The child ends up as if it had never had content, and later calls find null instead of a
// dead pointer.
void tst_ZebMainForm::setupContentFailureDropsContent()
{
    Form f;
    FailingChild child(&f.form, QStringLiteral("A"));
    bool thrown = false;
    try {
        child.setupContent(nullptr, nullptr);
    } catch (const ZebException &e) {
        thrown = e.code() == -1;
    }
    QVERIFY(thrown);
    QVERIFY(!child.made);
    QCOMPARE(child.getContent(), nullptr);
    child.activateWorkspace(); // no content: nothing
}

void tst_ZebMainForm::rebuildAttachesEveryToolBar()
{
    Form f;
    ZebMdiSubWindow *a = f.addChild(QStringLiteral("Alpha"));
    f.addChild(QStringLiteral("Beta"));
    f.form.getMdiArea()->setActiveSubWindow(a);
    // The area lists sub-windows in creation order by default, so index 1 is Beta even though
    // Alpha is active.
    auto *beta = static_cast<TestChild *>(f.form.getMdiArea()->subWindowList().at(1)->widget());
    QVERIFY(!beta->getContent()->isActive());
    QCOMPARE(f.pages(), QStringList({"Alpha"}));
    // Rebuilding works on an inactive child too: it attaches the tool bars of Beta's workspace and
    // of its current item, so Beta's page appears although Alpha was the active child.
    beta->rebuildToolBars();
    QVERIFY(f.pages().contains(QStringLiteral("Beta")));
    QVERIFY(!beta->getContent()->isToolBarDetached());
    QVERIFY(!beta->getContent()->getCurrentItem()->isToolBarDetached());
    beta->refreshIcons();
}

QTEST_MAIN(tst_ZebMainForm)
#include "tst_zebmainform.moc"
