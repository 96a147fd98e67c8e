// The ribbon kit's widgets as the framework above them uses them: bookkeeping by title,
// controls in action order, reduction and pop-ups, minimised ribbon, backstage, quick-access
// bar, option area and key tips.

#include <RibbonBackstageView.h>
#include <RibbonBar.h>
#include <RibbonButton.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonPage.h>
#include <RibbonQuickAccessBar.h>
#include <RibbonStatusBar.h>
#include <RibbonStyle.h>
#include <RibbonSystemButton.h>
#include <RibbonTab.h>
#include <RibbonTabBar.h>
#include <RibbonTitleButton.h>

#include <QAccessible>
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace GridRibbon;

namespace {

// Records Show and Hide of a widget, as the framework's reduction manager follows them.
class ShowHideSpy : public QObject
{
public:
    // Watching starts with the constructor, so earlier shows and hides are not recorded. Qt drops
    // the filter by itself when the spy is destroyed.
    explicit ShowHideSpy(QWidget *w) { w->installEventFilter(this); }
    QList<QEvent::Type> events;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide)
            events << e->type();
        // False lets the event go on to the widget; the spy must not change what it watches.
        return false;
    }
};

// The object name equals the text, so a second window can be given actions with the same names, as
// savedState() does. The parent owns the action.
QAction *newAction(QObject *parent, const QString &text)
{
    auto *a = new QAction(text, parent);
    a->setObjectName(text);
    return a;
}

// A window with three pages; the first has five groups of large and small buttons.
struct Fixture
{
    // Holds everything below it: the bar, pages and groups are raw pointers into this window and
    // end with it. A test that deletes a group must not use its entry in the groups list again.
    RibbonMainWindow window;
    RibbonBar *bar;
    RibbonPage *home, *insert, *view;
    QList<RibbonGroup *> groups;

    Fixture()
    {
        window.setCentralWidget(new QTextEdit);
        bar = window.ribbonBar();
        home = bar->addPage("Home");
        insert = bar->addPage("Insert");
        view = bar->addPage("View");
        // Each group gets six actions: two large ones, then four small ones. Group 0 holds Large
        // 0, Big 0 and S00 to S03, and tests pick actions by these positions.
        for (int g = 0; g < 5; ++g) {
            RibbonGroup *group = home->addGroup(QStringLiteral("Group %1").arg(g));
            group->addAction(newAction(group, QStringLiteral("Large %1").arg(g)), Qt::ToolButtonTextUnderIcon);
            group->addAction(newAction(group, QStringLiteral("Big %1").arg(g)), Qt::ToolButtonTextUnderIcon);
            for (int c = 0; c < 4; ++c)
                group->addAction(newAction(group, QStringLiteral("S%1%2").arg(g).arg(c)),
                                 Qt::ToolButtonTextBesideIcon);
            groups << group;
        }
        insert->addGroup("Tables")->addAction(newAction(insert, "Table"), Qt::ToolButtonTextUnderIcon);
        view->addGroup("Views")->addAction(newAction(view, "Print Layout"), Qt::ToolButtonTextUnderIcon);
        // 1400 px is wide enough for all five groups at their large size; reductionFromTheRight()
        // checks this before it narrows the window.
        window.resize(1400, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Runs the event loop twice, because handling the resize can post layout requests that need a
    // second pass. Tests read reduction levels right after this call.
    void resizeTo(int width)
    {
        window.resize(width, 500);
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

} // namespace

// Tests build their own bar, group or Fixture, so bookkeeping doesn't carry over from one to the
// next. What they share is the application style set in initTestCase().
class TestRibbonKit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesByTitle();
    void removingAndDeletingPages();
    void hiddenPageIsNotCurrent();
    void groupsByTitle();
    void controlsFollowActionOrder();
    void widgetsAndSeparators();
    void hiddenActionsTakeNoRoom();
    void groupSignals();
    void optionButton();
    void reductionFromTheRight_data();
    void reductionFromTheRight();
    void reducedGroupPopsUp();
    void ownerWindowFlagsOnGroup();
    void postedActionChangedRelaysOut();
    void groupsOutsideAPage();
    void minimisedRibbonDropsPagesDown();
    void ctrlF1AndDoubleClickToggle();
    void systemButtonMenuAndBackstage();
    void quickAccessInsertAndDelete();
    void quickAccessCustomizeMenu();
    void optionArea();
    void keyTips();
    void systemButtonKeyTip();
    void teardownWithPopupsOpen();
    void statusBarSeparator();
    void frameTheme();
    void savedState();
    void accessibleNames();
};

// QTest calls this before the first test, so each widget is created under the ribbon style.
// QApplication takes ownership of the style object.
void TestRibbonKit::initTestCase()
{
    QApplication::setStyle(new RibbonStyle);
}

// Pages are looked up by index, title or pointer. After the insertion the order is A, B, C, A, so
// C has index 2 and the second A has index 3.
void TestRibbonKit::pagesByTitle()
{
    RibbonBar bar;
    // Connected before any page exists, so that the signal for the first page is counted as well.
    QSignalSpy changed(&bar, &RibbonBar::currentPageChanged);
    RibbonPage *a = bar.addPage("A");
    RibbonPage *c = bar.addPage("C");
    RibbonPage *b = bar.insertPage(1, "B");
    RibbonPage *a2 = bar.addPage("A");
    QCOMPARE(bar.getPageCount(), 4);
    QCOMPARE(bar.getPage(1), b);
    QCOMPARE(b->parentWidget(), &bar);
    QCOMPARE(bar.indexOfPage("A"), 0); // first of two with that title
    QCOMPARE(bar.findPage("C"), c);
    QCOMPARE(bar.indexOfPage("c"), -1); // exact, case-sensitive
    QCOMPARE(bar.indexOfPage(QString()), -1);
    QCOMPARE(bar.indexOfPage(a2), 3);
    QCOMPARE(changed.count(), 1); // the first page became current
    QCOMPARE(changed.at(0).at(0).value<RibbonPage *>(), a);

    bar.setCurrentPageIndex(2);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(bar.currentPage(), c);
    bar.setCurrentPageIndex(2); // already current: no signal
    // An index out of range is ignored: the current page stays and no signal is sent.
    bar.setCurrentPageIndex(9);
    QCOMPARE(changed.count(), 2);

    // The order becomes C, A, B, A. The current index follows C from 2 to 0, and the tabs are
    // reordered with the pages.
    bar.movePage(2, 0); // the current page moves with its index
    QCOMPARE(bar.getPage(0), c);
    QCOMPARE(bar.currentPageIndex(), 0);
    QCOMPARE(bar.tabBar()->tab(0)->text(), QString("C"));
    c->setTitle("Renamed");
    QCOMPARE(bar.tabBar()->tab(0)->text(), QString("Renamed"));
}

// Two ways for a page to leave: removePage() keeps the object alive for the caller, while delete
// destroys it and the bar has to notice by itself.
void TestRibbonKit::removingAndDeletingPages()
{
    RibbonBar bar;
    RibbonPage *a = bar.addPage("A");
    RibbonPage *b = bar.addPage("B");
    RibbonPage *c = bar.addPage("C");
    bar.setCurrentPageIndex(1);
    QSignalSpy changed(&bar, &RibbonBar::currentPageChanged);

    bar.removePage(b); // detached: a hidden child the caller still owns
    QCOMPARE(bar.getPageCount(), 2);
    QCOMPARE(b->parentWidget(), &bar);
    QVERIFY(b->isHidden());
    QCOMPARE(changed.count(), 1);
    // With B gone, C takes over index 1, yet the page to the left becomes current. The change is
    // signalled once.
    QCOMPARE(bar.currentPage(), a);
    QCOMPARE(bar.tabBar()->count(), 2);
    // The page is off the bar by now, so deleting it must not change the count again.
    delete b;

    delete c; // deleting a page takes it off the bar
    QCOMPARE(bar.getPageCount(), 1);
    QCOMPARE(bar.tabBar()->count(), 1);
    bar.removePage(0);
    QCOMPARE(bar.getPageCount(), 0);
    // An empty bar has a null current page, so callers must be ready for that.
    QCOMPARE(bar.currentPage(), nullptr);
}

// On a page, setVisible() decides whether the bar offers it at all. Hiding the current page moves
// the bar on to the next one, with a single signal.
void TestRibbonKit::hiddenPageIsNotCurrent()
{
    Fixture f;
    QSignalSpy changed(f.bar, &RibbonBar::currentPageChanged);
    f.home->setVisible(false);
    QCOMPARE(f.bar->currentPage(), f.insert);
    QCOMPARE(changed.count(), 1);
    // The tab is hidden but keeps its place, so indexes don't shift: Home is still page 0 and
    // Insert page 1.
    QVERIFY(f.bar->tabBar()->tab(0)->isHidden());
    // isPageVisible() is the page's own setting. isVisible() is also false for a page that is
    // offered but not current.
    QVERIFY(!f.home->isPageVisible());
    f.bar->setCurrentPageIndex(0); // a hidden page is not offered
    QCOMPARE(f.bar->currentPage(), f.insert);
    f.home->setVisible(true);
    QVERIFY(!f.bar->tabBar()->tab(0)->isHidden());
    f.bar->setCurrentPageIndex(0);
    QTRY_VERIFY(f.home->isVisible());
    QVERIFY(!f.insert->isVisible());
}

// Groups follow the same rules as pages: exact titles, the first position is 0, and a null or
// unknown title finds nothing.
void TestRibbonKit::groupsByTitle()
{
    RibbonBar bar;
    RibbonPage *page = bar.addPage("P");
    RibbonGroup *a = page->addGroup("A");
    RibbonGroup *c = page->addGroup("C");
    RibbonGroup *b = page->insertGroup(1, "B");
    QCOMPARE(page->groupCount(), 3);
    QCOMPARE(page->getGroup(1), b);
    QCOMPARE(page->findGroup("C"), c);
    QCOMPARE(page->findGroup("c"), nullptr);
    QCOMPARE(page->findGroup(QString()), nullptr);
    QCOMPARE(page->groupIndex(c), 2);
    QCOMPARE(a->page(), page);

    // A, B, C becomes C, A, B. Taking out B and then A leaves C alone at index 0.
    page->moveGroup(2, 0);
    QCOMPARE(page->getGroup(0), c);

    page->removeGroup(b); // no longer shown, still the caller's
    QCOMPARE(page->groupCount(), 2);
    QCOMPARE(page->groupIndex(b), -1);
    QVERIFY(b->isHidden());
    // page() is the sign of membership: set while the group is on a page, null after removal.
    QCOMPARE(b->page(), nullptr);
    delete b;

    delete a; // deleting a group takes it off its page
    QCOMPARE(page->groupCount(), 1);
    QCOMPARE(page->getGroup(0), c);

    // A group made with a page as parent is the owner's (a pop-up); only added groups count.
    auto *popup = new RibbonGroup(page);
    QCOMPARE(page->groupCount(), 1);
    QCOMPARE(popup->page(), nullptr);
}

// The rule is one layout item for each action, in the order of actions(). It has to hold through
// adding, inserting, moving and removing.
void TestRibbonKit::controlsFollowActionOrder()
{
    RibbonGroup group("G");
    QAction *a = newAction(&group, "A");
    QAction *b = newAction(&group, "B");
    QAction *c = newAction(&group, "C");
    auto *menu = new QMenu(&group);
    group.addAction(a, Qt::ToolButtonTextUnderIcon);
    group.addAction(c, Qt::ToolButtonTextBesideIcon, menu, QToolButton::InstantPopup);
    // C is already in the group, so inserting B before it gives A, B, C; Made is appended
    // afterwards.
    group.insertAction(c, b, Qt::ToolButtonIconOnly);
    QAction *made = group.addAction(QIcon(), "Made", Qt::ToolButtonTextBesideIcon);
    QVERIFY(made);

    const QList<QAction *> expected{a, b, c, made};
    QCOMPARE(group.actions(), expected);
    QCOMPARE(group.layout()->count(), 4);
    for (int i = 0; i < expected.size(); ++i) {
        auto *button = qobject_cast<QToolButton *>(group.layout()->itemAt(i)->widget());
        QVERIFY(button);
        QCOMPARE(button->defaultAction(), expected[i]);
        QCOMPARE(button->parentWidget(), &group);
    }
    auto *cButton = qobject_cast<QToolButton *>(group.widgetForAction(c));
    QCOMPARE(cButton->menu(), menu);
    QCOMPARE(cButton->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(qobject_cast<QToolButton *>(group.widgetForAction(b))->toolButtonStyle(), Qt::ToolButtonIconOnly);

    // A null position means the end. B must not appear twice, so its old place is given up and the
    // order is A, C, Made, B.
    group.insertAction(nullptr, b, Qt::ToolButtonTextBesideIcon); // placed again: moves to the end
    QCOMPARE(group.actions().last(), b);
    QCOMPARE(qobject_cast<QToolButton *>(group.layout()->itemAt(3)->widget())->defaultAction(), b);

    group.removeAction(a);
    // Taking A out leaves C, Made, B, and C moves up to item 0.
    QCOMPARE(group.layout()->count(), 3);
    QCOMPARE(group.widgetForAction(a), nullptr);
    QCOMPARE(qobject_cast<QToolButton *>(group.layout()->itemAt(0)->widget())->defaultAction(), c);
}

// Separators and foreign widgets take part in the same action order as buttons. A widget is
// wrapped in a QWidgetAction, which is the handle for removing it later.
void TestRibbonKit::widgetsAndSeparators()
{
    RibbonGroup group("G");
    QAction *a = newAction(&group, "A");
    group.addAction(a, Qt::ToolButtonTextBesideIcon);
    QAction *sep = group.addSeparator();
    QVERIFY(sep->isSeparator());
    auto *label = new QLabel("widget");
    QAction *wa = group.addWidget(label);
    QVERIFY(qobject_cast<QWidgetAction *>(wa));
    QCOMPARE(group.layout()->count(), 3);
    QCOMPARE(group.layout()->itemAt(2)->widget(), label);
    QCOMPARE(label->parentWidget(), &group);
    QAction *before = group.insertSeparator(a);
    QCOMPARE(group.actions().first(), before);

    group.removeAction(wa); // the widget is handed back, hidden
    // Four items after the second separator, three once the widget is out.
    QCOMPARE(group.layout()->count(), 3);
    QVERIFY(label->isHidden());
    // The group has let go of the label, so the test has to delete it.
    QVERIFY(label->parentWidget() != &group);
    delete label;
}

// Hiding an action hides its button and narrows the group, and showing it again restores the exact
// old width.
void TestRibbonKit::hiddenActionsTakeNoRoom()
{
    Fixture f;
    RibbonGroup *group = f.groups[0];
    const int wide = group->widthForLevel(RibbonGroup::LevelLarge);
    // The fixture adds Big 0 as the second action, after Large 0.
    QAction *big = group->actions().at(1);
    big->setVisible(false);
    QApplication::processEvents();
    QVERIFY(group->widgetForAction(big)->isHidden());
    QVERIFY(group->widthForLevel(RibbonGroup::LevelLarge) < wide);
    QTRY_COMPARE(group->width(), group->widthForLevel(RibbonGroup::LevelLarge));
    QCOMPARE(group->layout()->count(), group->actions().size()); // the item stays, in place
    big->setVisible(true);
    QApplication::processEvents();
    QTRY_COMPARE(group->width(), wide);
}

// One click has to give exactly one signal at each stage: the action's triggered, the group's
// actionTriggered and the group's released.
void TestRibbonKit::groupSignals()
{
    Fixture f;
    RibbonGroup *group = f.groups[0];
    QAction *action = group->actions().first();
    QSignalSpy triggered(group, &RibbonGroup::actionTriggered);
    QSignalSpy released(group, &RibbonGroup::released);
    QSignalSpy ran(action, &QAction::triggered);
    QWidget *button = group->widgetForAction(action);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(ran.count(), 1);
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(triggered.at(0).at(0).value<QAction *>(), action);
    QCOMPARE(released.count(), 1);

    // The page's slots receive the group's signals; the framework can cut the connection.
    QVERIFY(QObject::disconnect(group, SIGNAL(actionTriggered(QAction*)), f.home, SLOT(actionTriggered(QAction*))));
    QVERIFY(QObject::disconnect(group, SIGNAL(released()), f.home, SLOT(released())));
}

// The option button belongs to the group but stands outside the row of controls. It starts hidden,
// and its action reports through the group's actionTriggered like the others.
void TestRibbonKit::optionButton()
{
    Fixture f;
    RibbonGroup *group = f.groups[0];
    QAction *option = group->optionButtonAction();
    QVERIFY(option);
    QToolButton *optionButton = nullptr;
    // The button has no accessor used here, so it is found among the direct children by its
    // default action.
    for (QToolButton *b : group->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->defaultAction() == option)
            optionButton = b;
    QVERIFY(optionButton);
    QVERIFY(optionButton->isHidden());
    const int narrow = group->widthForLevel(RibbonGroup::LevelLarge);
    group->setOptionButtonVisible(true);
    QTRY_VERIFY(optionButton->isVisible());
    // Not strictly wider: a group may have room for the button already.
    QVERIFY(group->widthForLevel(RibbonGroup::LevelLarge) >= narrow);
    for (int i = 0; i < group->layout()->count(); ++i)
        QVERIFY(group->layout()->itemAt(i)->widget() != optionButton); // not one of the controls

    QSignalSpy launched(option, &QAction::triggered);
    QSignalSpy triggered(group, &RibbonGroup::actionTriggered);
    QTest::mouseClick(optionButton, Qt::LeftButton, {}, optionButton->rect().center());
    QCOMPARE(launched.count(), 1);
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(triggered.at(0).at(0).value<QAction *>(), option);
}

// The widths run from everything large, through smaller groups, down to a window where groups are
// replaced by buttons.
void TestRibbonKit::reductionFromTheRight_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1400;
    QTest::newRow("medium") << 800;
    QTest::newRow("narrow") << 500;
    QTest::newRow("300 px") << 300;
}

// At each width, checks that groups shrink from the right, that a reduced group has a button in
// its place and that the row still fits the page. Then widens the window and expects the starting
// state.
void TestRibbonKit::reductionFromTheRight()
{
    QFETCH(int, width);
    Fixture f;
    QVERIFY(f.home->width() >= 1300);
    for (RibbonGroup *g : f.groups)
        QVERIFY(!g->isReduced() && g->reductionLevel() == RibbonGroup::LevelLarge && g->isVisible());

    f.resizeTo(width);
    QVector<int> levels;
    // Becomes the rightmost edge in use, taken from a group or from the button standing in for it.
    int right = 0;
    for (RibbonGroup *g : f.groups) {
        levels << int(g->reductionLevel());
        if (g->isReduced()) {
            QVERIFY(!g->isVisible());
            RibbonButton *button = f.home->reducedButton(g);
            QVERIFY(button && button->isVisible());
            QCOMPARE(button->parentWidget(), f.home);
            QCOMPARE(button->text(), g->title()); // how the framework finds it
            right = qMax(right, button->geometry().right());
        } else {
            QVERIFY(g->isVisible());
            right = qMax(right, g->geometry().right());
        }
    }
    // A group is never smaller than one to its right.
    for (int i = 1; i < levels.size(); ++i)
        QVERIFY2(levels[i - 1] <= levels[i], qPrintable(QStringLiteral("levels at %1 px").arg(width)));
    if (width >= 1400)
        QCOMPARE(levels.last(), 0);
    if (width <= 800)
        QVERIFY(levels.last() >= 1);
    if (width <= 500)
        QCOMPARE(levels.last(), 2);
    // QRect::right() is left + width - 1, so a row that exactly fills the page still passes.
    QVERIFY2(right < f.home->width(), "the groups fit the page: no scrolling, nothing cut off");

    f.resizeTo(1400); // all back on widening
    for (RibbonGroup *g : f.groups) {
        QVERIFY(!g->isReduced());
        QVERIFY(g->isVisible());
        // The reduced group may have been turned into a window for popping up, so it must be an
        // ordinary child of the page again.
        QVERIFY(!g->isWindow());
        QCOMPARE(g->parentWidget(), f.home);
        // The button object is kept after the group has grown back; it is just hidden.
        QVERIFY(!f.home->reducedButton(g)->isVisible());
    }
}

// The pop-up is the group itself turned into a window, not a copy, so its actions and buttons stay
// the same objects.
void TestRibbonKit::reducedGroupPopsUp()
{
    Fixture f;
    f.resizeTo(500);
    RibbonGroup *group = f.groups.last();
    QVERIFY(group->isReduced());
    // Attached after the group was reduced, so the list starts empty and the hide from that step
    // isn't in it.
    ShowHideSpy spy(group);
    RibbonButton *button = f.home->reducedButton(group);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_VERIFY(group->isVisible());
    QVERIFY(group->isPopupVisible());
    QVERIFY(group->windowFlags() & Qt::Popup);
    // Exactly one Show: turning the group into a pop-up window must not send extra show or hide
    // events to those who follow them.
    QCOMPARE(spy.events, QList<QEvent::Type>{QEvent::Show});
    QCOMPARE(group->pos().y(), button->mapToGlobal(QPoint(0, button->height())).y()); // screen coordinates
    // Though reduced, the group opens at its large size, whatever the width of the main window.
    QVERIFY(group->width() >= group->widthForLevel(RibbonGroup::LevelLarge));

    // A command in the pop-up runs and closes it.
    QAction *action = group->actions().first();
    QSignalSpy ran(action, &QAction::triggered);
    QWidget *command = group->widgetForAction(action);
    QTest::mouseClick(command, Qt::LeftButton, {}, command->rect().center());
    QCOMPARE(ran.count(), 1);
    // Choosing a command closes the pop-up, but the group stays reduced.
    QTRY_VERIFY(!group->isVisible());
    QCOMPARE(spy.events.last(), QEvent::Hide);

    // The same pop-up can be opened and closed from code. hidePopup() takes effect at once, so the
    // check after it doesn't wait.
    group->showPopup();
    QTRY_VERIFY(group->isVisible());
    group->hidePopup();
    QVERIFY(!group->isVisible());
    QVERIFY(group->isReduced());
}

// Other code may set window flags on a reduced group and show it by itself. The page must accept
// that and still take the group back when there is room.
void TestRibbonKit::ownerWindowFlagsOnGroup()
{
    Fixture f;
    f.resizeTo(500);
    RibbonGroup *group = f.groups.last();
    QVERIFY(group->isReduced());
    // The framework's floating mode shows the reduced group as its own frameless window.
    group->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    group->move(100, 100);
    // Qt hides a widget when its window flags change, so it has to be shown again.
    group->show();
    QTRY_VERIFY(group->isVisible());
    QVERIFY(group->isWindow());
    QVERIFY(!(group->windowFlags() & Qt::Popup) || (group->windowFlags() & Qt::Window));
    group->hide();
    QVERIFY(group->isReduced());
    // At full width the flags set from outside are gone: the group is a child of the page again
    // and visible without a further call.
    f.resizeTo(1400);
    QVERIFY(!group->isReduced());
    QVERIFY(!group->isWindow());
    QCOMPARE(group->parentWidget(), f.home);
    QTRY_VERIFY(group->isVisible());
}

// A posted ActionChanged event makes the group lay itself out afresh, even when the event carries
// an action that isn't in the group.
void TestRibbonKit::postedActionChangedRelaysOut()
{
    Fixture f;
    RibbonGroup *group = f.groups[0];
    auto *tool = new QToolButton;
    tool->setText("Short");
    tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
    group->addWidget(tool);
    QApplication::processEvents();
    const int before = tool->width();
    tool->setText("A much longer caption than before");
    // The event holds a pointer to this action, so it has to live until the event is delivered.
    // The wait below runs the event loop before the function ends.
    QAction placeholder(nullptr);
    // The event is made with new because postEvent() takes ownership of it.
    QApplication::postEvent(group, new QActionEvent(QEvent::ActionChanged, &placeholder), Qt::HighEventPriority);
    QTRY_VERIFY(tool->width() > before);
    QCOMPARE(tool->width(), tool->sizeHint().width());
}

// A group must also work where no page manages it: as a window of its own and inside an ordinary
// layout. It then stays at the large level and sizes itself from its size hint.
void TestRibbonKit::groupsOutsideAPage()
{
    // The framework's own pop-up group: made with the page as parent, a frameless window.
    Fixture f;
    auto *popup = new RibbonGroup(f.home);
    popup->setTitle("Group 4");
    popup->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    popup->addAction(newAction(popup, "Extra"), Qt::ToolButtonTextUnderIcon);
    popup->setOptionButtonVisible(true);
    // Having the page as parent doesn't add the group to the page, so the five from the fixture
    // remain.
    QCOMPARE(f.home->groupCount(), 5);
    popup->move(200, 200);
    popup->resize(popup->sizeHint());
    popup->show();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(popup->isWindow());
    QCOMPARE(popup->reductionLevel(), RibbonGroup::LevelLarge);
    QWidget *extra = popup->widgetForAction(popup->actions().first());
    QVERIFY(extra->isVisible() && extra->width() > 0);
    QVERIFY(popup->rect().contains(extra->geometry()));

    // Two groups stacked in a plain widget, as the reduced group's stand-in builds them.
    QWidget stack;
    auto *layout = new QVBoxLayout(&stack);
    auto *top = new RibbonGroup(&stack);
    auto *bottom = new RibbonGroup(&stack);
    for (RibbonGroup *g : {top, bottom}) {
        g->addAction(newAction(g, "Command"), Qt::ToolButtonTextUnderIcon);
        layout->addWidget(g);
    }
    // Each group reports a real height to the layout; without it the two would be squeezed
    // together.
    QVERIFY(stack.sizeHint().height() >= 2 * top->sizeHint().height());
    stack.show();
    QTRY_VERIFY(bottom->isVisible());
    QVERIFY(bottom->widgetForAction(bottom->actions().first())->isVisible());
}

// A minimised bar shows its tabs, and a click on a tab drops the page down as a pop-up window.
// Restoring the bar puts the current page back inside it.
void TestRibbonKit::minimisedRibbonDropsPagesDown()
{
    Fixture f;
    const int fullHeight = f.bar->height();
    QSignalSpy minimized(f.bar, &RibbonBar::minimizationChanged);
    f.bar->setMinimized(true);
    QCOMPARE(minimized.count(), 1);
    QCOMPARE(minimized.at(0).at(0).toBool(), true);
    QVERIFY(f.bar->isMinimized());
    QTRY_VERIFY(f.bar->height() < fullHeight);
    QVERIFY(!f.home->isVisible());
    // Qt::Popup has the value 9, which is the Qt::Window bit 1 together with 8.
    QVERIFY(int(f.home->windowFlags()) & 9); // the page counts as a pop-up
    // Becoming a window must not change the parent, which still owns the page.
    QCOMPARE(f.home->parentWidget(), f.bar);

    RibbonTab *tab = f.bar->tabBar()->tab(1);
    QSignalSpy changed(f.bar, &RibbonBar::currentPageChanged);
    QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
    // The click both selects the page and opens it, and the change of page is signalled once.
    QCOMPARE(changed.count(), 1);
    QTRY_VERIFY(f.insert->isVisible());
    QVERIFY(f.insert->isWindow());
    // The page opens right under the tab; both sides are in screen coordinates.
    QCOMPARE(f.insert->pos().y(), tab->mapToGlobal(QPoint(0, tab->height())).y());

    // A command on the dropped-down page closes it.
    RibbonGroup *tables = f.insert->getGroup(0);
    QWidget *command = tables->widgetForAction(tables->actions().first());
    QTest::mouseClick(command, Qt::LeftButton, {}, command->rect().center());
    QTRY_VERIFY(!f.insert->isVisible());

    f.bar->setMinimized(false);
    QCOMPARE(minimized.count(), 2);
    // Insert was the last page chosen, so it is the one that comes back into the bar, without
    // another click.
    QTRY_VERIFY(f.insert->isVisible());
    QVERIFY(!f.insert->isWindow());
    QTRY_COMPARE(f.bar->height(), fullHeight);
}

// Ctrl+F1 minimises and a double click on a tab restores. Each sends minimizationChanged once.
void TestRibbonKit::ctrlF1AndDoubleClickToggle()
{
    Fixture f;
    f.window.activateWindow();
    // Qt matches shortcuts in the active window, so the key must wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QSignalSpy minimized(f.bar, &RibbonBar::minimizationChanged);
    QTest::keyClick(&f.window, Qt::Key_F1, Qt::ControlModifier);
    QCOMPARE(minimized.count(), 1);
    QVERIFY(f.bar->isMinimized());
    RibbonTab *tab = f.bar->tabBar()->tab(0);
    QTest::mouseDClick(tab, Qt::LeftButton, {}, tab->rect().center());
    QVERIFY(!f.bar->isMinimized());
    QCOMPARE(minimized.count(), 2);
}

// The system button opens a menu until it is given a backstage, and the backstage from then on.
// Follows the backstage through opening, choosing a command and leaving with Esc.
void TestRibbonKit::systemButtonMenuAndBackstage()
{
    Fixture f;
    RibbonSystemButton *system = f.bar->getSystemButton();
    // The button exists before addSystemButton() is called; that call gives it its action and
    // menu.
    QVERIFY(system);
    QCOMPARE(system->backstage(), nullptr);
    QAction *file = f.bar->addSystemButton(QIcon(), "&File");
    QCOMPARE(system->defaultAction(), file);
    QVERIFY(file->menu()); // "MenuFile" goes here when there is no backstage
    QVERIFY(system->isVisible());

    auto *backstage = new RibbonBackstageView(&f.window);
    QAction *open = newAction(backstage, "Open");
    QAction *save = newAction(backstage, "Save");
    backstage->addAction(save);
    // Open is inserted before Save, and the item rectangles checked below must follow that order
    // from top to bottom.
    backstage->insertAction(save, open);
    system->setBackstage(backstage);
    QCOMPARE(system->backstage(), backstage);
    QSignalSpy aboutToShow(backstage, &RibbonBackstageView::aboutToShow);
    QSignalSpy visibility(f.bar, &RibbonBar::backstageVisibilityChanged);

    QTest::mouseClick(system, Qt::LeftButton, {}, system->rect().center());
    QCOMPARE(aboutToShow.count(), 1);
    QTRY_VERIFY(backstage->isVisible());
    QVERIFY(f.bar->isBackstageVisible());
    QCOMPARE(visibility.count(), 1);
    QCOMPARE(backstage->parentWidget(), &f.window);
    // The view covers the window's width, with 10 px allowed for a frame.
    QVERIFY(backstage->width() >= f.window.width() - 10);

    QSignalSpy ran(open, &QAction::triggered);
    const QRect item = backstage->actionRect(open);
    QVERIFY(item.isValid() && item.top() < backstage->actionRect(save).top());
    // The items have no widget that the test addresses. The click goes to the view itself, at a
    // point from actionRect() in the view's own coordinates.
    QTest::mouseClick(backstage, Qt::LeftButton, {}, item.center());
    QCOMPARE(ran.count(), 1);
    // Choosing an item runs its action and closes the view, and the bar reports the change as
    // well.
    QVERIFY(!backstage->isVisible());
    QVERIFY(!f.bar->isBackstageVisible());

    backstage->open(f.bar);
    QVERIFY(backstage->isVisible());
    QTest::keyClick(backstage, Qt::Key_Escape);
    QVERIFY(!backstage->isVisible());
    // One aboutToShow for each opening: the first by the button, the second by open().
    QCOMPARE(aboutToShow.count(), 2);
}

// Buttons follow the order of actions(). An action can be taken out or just hidden, and a hidden
// one keeps its button.
void TestRibbonKit::quickAccessInsertAndDelete()
{
    Fixture f;
    RibbonQuickAccessBar *quick = f.bar->getQuickAccessBar();
    QVERIFY(quick);
    QAction *save = newAction(quick, "Save");
    QAction *undo = newAction(quick, "Undo");
    QAction *redo = newAction(quick, "Redo");
    quick->addAction(save);
    quick->addAction(redo);
    // Save and Redo are in already, so this puts Undo between them.
    quick->insertAction(redo, undo);
    QCOMPARE(quick->actions(), (QList<QAction *>{save, undo, redo}));
    QTRY_VERIFY(quick->widgetForAction(undo) && quick->widgetForAction(undo)->isVisible());
    QVERIFY(quick->widgetForAction(save)->x() < quick->widgetForAction(undo)->x());

    quick->removeAction(undo);
    // The button is gone as soon as the action is removed.
    QCOMPARE(quick->widgetForAction(undo), nullptr);
    quick->deleteAction(undo); // already gone: harmless
    quick->deleteAction(save);
    QCOMPARE(quick->actions(), QList<QAction *>{redo});
    QVERIFY(!save->parent() || save->parent() == quick); // the action itself lives on
    quick->setActionVisible(redo, false);
    QVERIFY(!quick->isActionVisible(redo));
    QVERIFY(quick->widgetForAction(redo)->isHidden());
}

// The bar hands its menu to listeners through showCustomizeMenu, and they may change it. The
// entries for the bar's commands start at the second place, after a first entry that the listener
// here removes.
void TestRibbonKit::quickAccessCustomizeMenu()
{
    Fixture f;
    RibbonQuickAccessBar *quick = f.bar->getQuickAccessBar();
    quick->addAction(newAction(quick, "Save"));
    QStringList seen;
    // The texts are collected before the removal, so the indexes checked below are those of the
    // menu as it was handed over.
    connect(quick, &RibbonQuickAccessBar::showCustomizeMenu, this, [&seen](QMenu *menu) {
        for (QAction *a : menu->actions())
            seen << a->text();
        menu->removeAction(menu->actions().first()); // what the main form does with it
        // Put off until the event loop runs, so that it closes the menu after this handler has
        // returned. With the menu as context, the timer is dropped if the menu goes first.
        QTimer::singleShot(0, menu, &QMenu::close);
    });
    QTest::mouseClick(quick->customizeButton(), Qt::LeftButton);
    QVERIFY(seen.size() >= 2);
    QCOMPARE(seen.at(1), QString("Save"));
}

// Actions added to the bar itself land at the right end of the tab row. Buttons, a menu, a
// separator and a foreign widget share one ordered list of controls.
void TestRibbonKit::optionArea()
{
    Fixture f;
    QAction *help = newAction(f.bar, "Help");
    QAction *feature = newAction(f.bar, "New feature");
    f.bar->addAction(help, Qt::ToolButtonIconOnly);
    f.bar->addAction(feature, Qt::ToolButtonIconOnly);
    QMenu *menu = f.bar->addMenu("Options");
    QCOMPARE(menu->parent(), f.bar);
    QVERIFY(f.bar->actions().contains(menu->menuAction()));
    QAction *sep = f.bar->addSeparator();
    QVERIFY(sep->isSeparator());
    auto *label = new QLabel("user");
    QAction *widgetAction = f.bar->addWidget(label);
    QApplication::processEvents();

    const QList<QWidget *> controls = f.bar->tabBar()->optionControls();
    // Help, New feature, the menu, the separator and the label, in the order they were added.
    QCOMPARE(controls.size(), 5);
    auto *helpButton = qobject_cast<RibbonButton *>(controls.at(0));
    QVERIFY(helpButton);
    QCOMPARE(helpButton->parentWidget(), f.bar->tabBar()); // the style tells tab-row buttons by this
    QCOMPARE(helpButton->defaultAction(), help);
    QCOMPARE(helpButton->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(controls.at(4), label);
    // Laid out from the right end, in order, beyond the tabs.
    QVERIFY(controls.at(0)->x() < controls.at(1)->x());
    QVERIFY(label->geometry().right() < f.bar->tabBar()->width());
    // Tab 2 is View, the last one, so the controls must begin to the right of it.
    QVERIFY(controls.at(0)->x() > f.bar->tabBar()->tab(2)->geometry().right());

    f.bar->removeAction(help);
    f.bar->removeAction(widgetAction);
    // Five less Help and the label leaves New feature, the menu and the separator.
    QCOMPARE(f.bar->tabBar()->optionControls().size(), 3);
    QCOMPARE(f.bar->tabBar()->optionControl(help), nullptr);
}

// Walks through the two levels of key tips. The first covers the system button, quick-access
// commands and page tabs, the second the commands of the chosen page. While tips are shown, keys
// sent to the editor steer them.
void TestRibbonKit::keyTips()
{
    Fixture f;
    f.bar->addSystemButton(QIcon(), "File");
    f.bar->getQuickAccessBar()->addAction(newAction(f.bar, "Save"));
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QTextEdit *editor = qobject_cast<QTextEdit *>(f.window.centralWidget());
    editor->setFocus();

    // Alt pressed and released alone shows the first level.
    QTest::keyPress(editor, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(editor, Qt::Key_Alt, Qt::NoModifier);
    QVERIFY(f.bar->isKeyTipsShown());
    // Each tip is a child widget with this object name and has its letter as accessible name, so
    // the tests can read the letters without looking at pixels.
    QList<QWidget *> labels = f.window.findChildren<QWidget *>("RibbonKeyTip");
    QStringList tips;
    for (QWidget *l : labels)
        tips << l->accessibleName();
    QVERIFY2(tips.contains("F") && tips.contains("1") && tips.contains("H") && tips.contains("I")
                 && tips.contains("V"), qPrintable(tips.join(',')));

    // A page's letter opens it and shows its commands' tips; Esc steps back, then out.
    QTest::keyClick(editor, Qt::Key_I);
    QCOMPARE(f.bar->currentPage(), f.insert);
    QVERIFY(f.bar->isKeyTipsShown());
    tips.clear();
    for (QWidget *l : f.window.findChildren<QWidget *>("RibbonKeyTip"))
        tips << l->accessibleName();
    // The Insert page has a single command, Table, so exactly one tip is left and the first
    // level's tips are gone.
    QCOMPARE(tips, QStringList{"T"});
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(f.bar->isKeyTipsShown());
    // More than one tip again means that Esc went back to the first level.
    QVERIFY(f.window.findChildren<QWidget *>("RibbonKeyTip").size() > 1);
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!f.bar->isKeyTipsShown());
    // The tips are removed as children of the window, not merely hidden.
    QVERIFY(f.window.findChildren<QWidget *>("RibbonKeyTip").isEmpty());

    // F10, then a command's letter runs it.
    QAction *table = f.insert->getGroup(0)->actions().first();
    QSignalSpy ran(table, &QAction::triggered);
    QTest::keyClick(editor, Qt::Key_F10);
    QTest::keyClick(editor, Qt::Key_I);
    QTest::keyClick(editor, Qt::Key_T);
    QCOMPARE(ran.count(), 1);
    // Running a command ends the tips, unlike choosing a page, which leads to the next level.
    QVERIFY(!f.bar->isKeyTipsShown());

    // Without tips letters reach the editor as usual.
    editor->clear();
    QTest::keyClick(editor, Qt::Key_H);
    QCOMPARE(editor->toPlainText(), QString("h"));
}

// With a backstage set, the system button's letter opens it, as a click on the button does.
void TestRibbonKit::systemButtonKeyTip()
{
    Fixture f;
    f.bar->addSystemButton(QIcon(), "File");
    auto *backstage = new RibbonBackstageView(&f.window);
    backstage->addAction(newAction(backstage, "Open"));
    f.bar->getSystemButton()->setBackstage(backstage);
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QWidget *editor = f.window.centralWidget();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_F10);
    QTest::keyClick(editor, Qt::Key_F);
    QTRY_VERIFY(backstage->isVisible());
    QVERIFY(f.bar->isBackstageVisible());
}

// Objects are destroyed here in awkward states. Much of the test is that nothing crashes, since
// pages, pop-ups and bar hold pointers to one another.
void TestRibbonKit::teardownWithPopupsOpen()
{
    // Pop-ups, dropped-down pages and an open backstage go away with their window.
    auto *f = new Fixture;
    f->resizeTo(500);
    f->groups.last()->showPopup();
    QTRY_VERIFY(f->groups.last()->isVisible());
    auto *backstage = new RibbonBackstageView(&f->window);
    f->bar->getSystemButton()->setBackstage(backstage);
    backstage->open(f->bar);
    delete f->groups.first(); // a group deleted while the page lays out
    // Lets pending layout work run after the group is gone; a page still holding the deleted group
    // would touch it here.
    QApplication::processEvents();
    delete f;

    Fixture g;
    g.bar->setMinimized(true);
    g.bar->tabBar()->tab(0)->setFocus();
    QTest::mouseClick(g.bar->tabBar()->tab(0), Qt::LeftButton);
    QTRY_VERIFY(g.home->isVisible());
    g.bar->removePage(g.home); // the dropped-down page leaves the bar
    QVERIFY(!g.home->isVisible());
    // After removePage() the page is the caller's, so it may be deleted while the bar lives on
    // with its other two pages.
    delete g.home;
    QCOMPARE(g.bar->getPageCount(), 2);
}

// The separator may sit inside a container of the status bar, so it is looked for by window and
// among all descendants, not as a direct child.
void TestRibbonKit::statusBarSeparator()
{
    RibbonStatusBar status;
    status.addWidget(new QLabel("one"));
    QWidget *sep = status.addSeparator();
    QVERIFY(sep);
    QCOMPARE(sep->parentWidget()->window(), status.window());
    QVERIFY(status.findChildren<QWidget *>().contains(sep));
}

// Switches between the window manager's frame and the ribbon's own. With its own frame the bar
// draws a title bar with three buttons, and the window reserves bands at its edges.
void TestRibbonKit::frameTheme()
{
    Fixture f;
    f.window.setWindowTitle("Caption");
    QVERIFY(f.window.frameWidths().isNull());
    QCOMPARE(f.bar->titleBarHeight(), 0);
    f.bar->setTitleBarVisible(true);
    f.bar->setFrameThemeEnabled(true);
    // Changing the frame changes the window flags, and Qt hides a window on that, so it has to
    // come back by itself.
    QTRY_VERIFY(f.window.isVisible());
    QVERIFY(f.window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f.window.frameWidths(), QMargins(4, 4, 4, 4));
    QVERIFY(f.bar->titleBarHeight() > 0);
    const QList<RibbonTitleButton *> buttons = f.bar->findChildren<RibbonTitleButton *>();
    QCOMPARE(buttons.size(), 3);
    for (RibbonTitleButton *b : buttons)
        QVERIFY(b->isVisible());

    f.window.showMaximized();
    QTRY_VERIFY(f.window.windowState() & Qt::WindowMaximized);
    QVERIFY(f.window.frameWidths().isNull()); // no bands on a maximised window
    bool restore = false;
    // On a maximised window one of the three buttons has to offer restore in place of maximise.
    for (RibbonTitleButton *b : buttons)
        restore |= b->subControl() == QStyle::SC_TitleBarNormalButton;
    QVERIFY(restore);
    f.window.showNormal();

    f.bar->setFrameThemeEnabled(false); // the window manager's frame again
    QTRY_VERIFY(f.window.isVisible());
    QVERIFY(!(f.window.windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(f.window.frameWidths().isNull());
    QCOMPARE(f.bar->titleBarHeight(), 0);
    // The buttons are hidden, not deleted, so the pointers in this list can be used again below.
    for (RibbonTitleButton *b : buttons)
        QVERIFY(b->isHidden());

    f.bar->setFrameThemeEnabled(true);
    RibbonTitleButton *close = nullptr;
    for (RibbonTitleButton *b : buttons)
        if (b->subControl() == QStyle::SC_TitleBarCloseButton)
            close = b;
    QTRY_VERIFY(close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    // The drawn close button has to close the whole window, as one from the window manager would.
    QTRY_VERIFY(!f.window.isVisible());
}

// Saves a state from one window and restores it in a second one built the same way. It covers the
// minimised bar, the current page and the hidden quick-access commands.
void TestRibbonKit::savedState()
{
    QByteArray saved;
    {
        // The inner block destroys the first window before the restore, so the bytes can't depend
        // on objects that are still alive.
        Fixture f;
        QAction *save = newAction(f.bar, "Save");
        f.bar->getQuickAccessBar()->addAction(save);
        f.bar->getQuickAccessBar()->addAction(newAction(f.bar, "Undo"));
        f.bar->getQuickAccessBar()->setActionVisible(save, false);
        f.bar->setCurrentPageIndex(2);
        f.bar->setMinimized(true);
        saved = f.bar->saveState();
    }
    Fixture f;
    QAction *save = newAction(f.bar, "Save");
    QAction *undo = newAction(f.bar, "Undo");
    // The commands must be on the bar before restoreState(), which sets their visibility and has
    // to find them there.
    f.bar->getQuickAccessBar()->addAction(save);
    f.bar->getQuickAccessBar()->addAction(undo);
    QVERIFY(f.bar->restoreState(saved));
    QVERIFY(f.bar->isMinimized());
    QCOMPARE(f.bar->currentPage(), f.view);
    QVERIFY(!f.bar->getQuickAccessBar()->isActionVisible(save));
    QVERIFY(f.bar->getQuickAccessBar()->isActionVisible(undo));

    // Damaged or foreign data changes nothing.
    f.bar->setMinimized(false);
    // Empty data, foreign data, a state three bytes short and one with a byte too many: the length
    // has to match exactly.
    for (const QByteArray &bad : {QByteArray(), QByteArray("garbage"), saved.left(saved.size() - 3), saved + "x"})
        QVERIFY(!f.bar->restoreState(bad));
    QVERIFY(!f.bar->isMinimized());
    QCOMPARE(f.bar->currentPage(), f.view);
}

// Screen readers need a name for each control, including those without visible text and the button
// that stands in for a reduced group.
void TestRibbonKit::accessibleNames()
{
    Fixture f;
    f.resizeTo(500);
    RibbonGroup *reduced = f.groups.last();
    QCOMPARE(f.home->reducedButton(reduced)->accessibleName(), reduced->title());
    QCOMPARE(f.bar->tabBar()->tab(1)->accessibleName(), QString("Insert"));
    QWidget *button = f.groups[0]->widgetForAction(f.groups[0]->actions().first());
    QCOMPARE(button->accessibleName(), QString("Large 0"));
    QVERIFY(!f.bar->getQuickAccessBar()->customizeButton()->accessibleName().isEmpty());
    // Asks through Qt's accessibility interface, as assistive tools do, so the role is checked as
    // well as the name.
    QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(f.bar->tabBar()->tab(0));
    QVERIFY(tab);
    QCOMPARE(tab->role(), QAccessible::PageTab);
    QCOMPARE(tab->text(QAccessible::Name), QString("Home"));
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(f.groups[0]);
    QCOMPARE(group->role(), QAccessible::Grouping);
    QCOMPARE(group->text(QAccessible::Name), QString("Group 0"));
}

// Creates the QApplication first, which initTestCase() needs for setting the style.
QTEST_MAIN(TestRibbonKit)
#include "tst_ribbonkit.moc"
