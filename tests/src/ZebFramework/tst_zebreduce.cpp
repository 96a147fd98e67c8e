/*
 * Drives ribbon groups and their pop-ups through real windows and checks what the user would see:
 * the title strip, the collapsed page button, the pop-up and its pin. The window tests build a
 * fresh ribbon through ZebRibbonBarBuilder, fetch a ZebGroup from it, and reach the pop-up and the
 * reduce manager through that group. They then resize the window, trigger actions or send enter
 * and leave events, and often poll for the result, because hiding and layout may finish later in
 * the event loop. The environment set by initTestCase must be in place before the first window is
 * built.
 */
#include <RibbonBar.h>
#include <RibbonButton.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonPage.h>
#include <ZebGroup.h>
#include <ZebGroupOptionButton.h>
#include <ZebGroupReduceMgr.h>
#include <ZebPopupGroup.h>
#include <ZebReduedGroupWidget.h>
#include <ZebToolBarBuilder.h>

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace GridRibbon;

namespace {

const int large = Qt::ToolButtonTextUnderIcon;

// A main window whose page "Home" has four groups of large commands; "Tools" also has
// commands meant only for its pop-up.
struct Window
{
    // The commands come first because adding them also creates the page and groups; only then can
    // findGroup return "Tools". The window is shown last, so it is laid out with its full set of
    // commands.
    Window()
    {
        window.resize(1400, 400);
        builder = std::make_unique<ZebRibbonBarBuilder>(window.ribbonBar());
        for (const char *groupName : {"Clipboard", "Font", "Paragraph", "Tools"}) {
            for (int i = 0; i < 4; ++i) {
                // The text is the group's first letter plus a counter, so "Tools" gets T0 to T3.
                // The window is the parent and deletes the actions.
                auto *a = new QAction(QStringLiteral("%1%2").arg(QLatin1String(groupName).left(1)).arg(i), &window);
                builder->addAction("Home", groupName, a, QString(), large, 0, QString(), false);
            }
        }
        popupOnly = new QAction("Pop-up only", &window);
        builder->addAction("Home", "Tools", popupOnly, QString(), large, 0, QString(), true);
        tools = builder->findGroup("Home", "Tools");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    RibbonGroup *source() const { return tools->ribbonGroup(); }
    ZebPopupGroup *popup() const { return tools->getPopupGroup(); }
    // The cast yields null unless the manager is a ZebGroupReduceMgr, and callers dereference the
    // result directly, so use this only where the group has that manager.
    ZebGroupReduceMgr *manager() const { return qobject_cast<ZebGroupReduceMgr *>(tools->getReduceManager()); }
    // Also used to widen the window again. Processing events delivers the resize, and the 50 ms
    // wait gives delayed layout work time to run; slower effects still need a QTRY_ check in the
    // caller.
    void narrow(int width)
    {
        window.resize(width, 400);
        QCoreApplication::processEvents();
        QTest::qWait(50);
    }

    // Members are destroyed in reverse order, so the builder goes while the window and its ribbon
    // bar still exist. Keep the window declared first.
    RibbonMainWindow window;
    std::unique_ptr<ZebRibbonBarBuilder> builder;
    ZebGroup *tools = nullptr;
    QAction *popupOnly = nullptr;
};

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase first.
// stripGeometry_data is not a test of its own but supplies the rows for stripGeometry.
class tst_ZebReduce : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stripGeometry_data();
    void stripGeometry();
    void stripFollowsSettingsAndResize();
    void reducedWhenNarrowRestoredWhenWide();
    void popupOpensBelowAndPinHoldsIt();
    void unpinnedPopupHidesAfterPointerLeaves();
    void popupPlacementNearRightEdge();
    void reducedGroupPopsUpAsWidget();
    void pinnedReducedWidgetSurvivesCommand();
    void builderLockGroupPopup();
    void floatingModePinsReducedGroup();
};

void tst_ZebReduce::initTestCase()
{
    // No settings files of the real program folder or user.
    static QTemporaryDir dir;
    // The directory is static so that it outlives this function: QTemporaryDir deletes its folder
    // when destroyed, and later tests still write and read there.
    qputenv("GRIDLIFT_PROGRAM_DIR", QFile::encodeName(dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config"));
}

void tst_ZebReduce::stripGeometry_data()
{
    // The column names must match the QFETCH names in stripGeometry, and the order of the values
    // in a row must match the order of the columns.
    QTest::addColumn<int>("decrease");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("expected");
    // Group rectangle (0, 0, 100, 80), font height 13.
    QTest::newRow("no decrease") << 0 << 0 << QRect(0, 79 - 14, 100, 14);
    // From 6 on the left edge also moves in by 2, so the strip spans x 2 to 95 and the remaining 4
    // pixels come off the right. With 3 the left edge stays at 0 and the whole decrease is taken
    // on the right.
    QTest::newRow("decrease 6") << 6 << 0 << QRect(2, 79 - 14, 94, 14);
    QTest::newRow("decrease 3") << 3 << 0 << QRect(0, 79 - 14, 97, 14);
    QTest::newRow("decrease 2") << 2 << 0 << QRect(0, 79 - 14, 98, 14);
    // A nonzero decrease below 2 counts as 2: both 1 and -4 give a width of 98. Zero is the
    // exception and keeps the full 100.
    QTest::newRow("decrease 1") << 1 << 0 << QRect(0, 79 - 14, 98, 14);
    QTest::newRow("negative decrease") << -4 << 0 << QRect(0, 79 - 14, 98, 14);
    // A given height replaces the default of font height plus one (13 + 1 = 14). The strip grows
    // upwards: the top moves from 65 to 59 while the bottom row stays at 78.
    QTest::newRow("height 20") << 0 << 20 << QRect(0, 59, 100, 20);
}

void tst_ZebReduce::stripGeometry()
{
    QFETCH(int, decrease);
    QFETCH(int, height);
    QFETCH(QRect, expected);
    const QRect r = ZebGroupOptionButton::stripGeometry(QRect(0, 0, 100, 80), 100, height, decrease, 13);
    QCOMPARE(r, expected);
    // QRect::bottom() is top + height - 1, so 65 + 14 - 1 and 59 + 20 - 1 both give 78, against 79
    // for the group itself.
    QCOMPARE(r.bottom(), 78); // one pixel row stays free below the strip
}

void tst_ZebReduce::stripFollowsSettingsAndResize()
{
    // The settings file must exist before the Window is built for the value 6 to reach the strip.
    QFile ini(qEnvironmentVariable("GRIDLIFT_PROGRAM_DIR") + "/LirkSetting.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[optionbotton_decrease_width]\noptionbotton_decrease_width=6\n");
    ini.close();
    {
        // The inner block destroys the window before the settings file is removed. The removal
        // matters to the tests that follow, which expect a strip without this decrease.
        Window w;
        ZebGroupOptionButton *strip = w.popup()->getOptionButton();
        QVERIFY(strip);
        QCOMPARE(strip->text(), QStringLiteral("Tools"));
        QCOMPARE(w.popup()->getOptionButtonDecreaseWidth(), 6);
        QTRY_VERIFY(strip->isVisible());
        const QRect g = w.source()->rect();
        // The same numbers as the "decrease 6" row of stripGeometry, now measured on a live strip:
        // 2 pixels in from the left and 6 narrower than the group.
        QCOMPARE(strip->geometry().left(), g.left() + 2);
        QCOMPARE(strip->width(), g.width() - 6);
        QCOMPARE(strip->height(), w.source()->fontMetrics().height() + 1);
    }
    QFile::remove(ini.fileName());
}

void tst_ZebReduce::reducedWhenNarrowRestoredWhenWide()
{
    Window w;
    QVERIFY(!w.source()->isReduced());
    // The spy is attached before the resize so that it sees the first signal. The exact counts
    // below also catch a state that flips back and forth while the layout settles.
    QSignalSpy changed(w.manager(), &ZebGroupReduceMgr::reducedChanged);
    w.narrow(320);
    QTRY_VERIFY(w.source()->isReduced());
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QTRY_VERIFY(w.manager()->getReducedButton());
    QCOMPARE(w.manager()->getReducedButton()->text(), QStringLiteral("Tools"));
    QVERIFY(w.manager()->getReducedButton()->isVisible());

    w.narrow(1400);
    QTRY_VERIFY(!w.source()->isReduced());
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
    // The page button exists only while the group is reduced, so a pointer to it must not be kept
    // across a widening.
    QTRY_VERIFY(!w.manager()->getReducedButton());
    QVERIFY(w.source()->isVisible());
}

void tst_ZebReduce::popupOpensBelowAndPinHoldsIt()
{
    Window w;
    RibbonGroup *popupGroup = w.popup()->ribbonGroup();
    QVERIFY(!popupGroup->isVisible());
    w.source()->optionButtonAction()->trigger(); // what the title strip does
    QTRY_VERIFY(popupGroup->isVisible());
    const QPoint src = w.source()->mapToGlobal(QPoint(0, 0));
    // The pop-up sits 3 pixels to the left of the group and 4 below its last pixel row. For a
    // group at (100, 50) with a height of 90 that is (97, 143).
    QCOMPARE(popupGroup->pos(), QPoint(src.x() - 3, src.y() + w.source()->height() - 1 + 4));
    QVERIFY(popupGroup->width() >= w.source()->width());
    QVERIFY(popupGroup->actions().contains(w.popupOnly));

    QVERIFY(!popupGroup->property("ZebPopupRibbonGroupLocked").toBool());
    popupGroup->optionButtonAction()->trigger(); // the pin
    QVERIFY(w.popup()->isLocked());
    // The lock is held twice, in the pop-up object and as a dynamic property on its RibbonGroup,
    // and both must change together.
    QVERIFY(popupGroup->property("ZebPopupRibbonGroupLocked").toBool());
    // The pointer is moved outside before the leave event is sent by hand, so position and event
    // agree. The 700 ms wait is longer than the 500 ms hide delay, so an unpinned pop-up would be
    // gone by then.
    QCursor::setPos(w.window.mapToGlobal(QPoint(1300, 350)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(popupGroup, &leave);
    QTest::qWait(700);
    QVERIFY(popupGroup->isVisible()); // pinned: stays

    // Moving the main window unpins and hides it.
    w.window.move(w.window.pos() + QPoint(5, 5));
    QTRY_VERIFY(!popupGroup->isVisible());
    QVERIFY(!w.popup()->isLocked());
    QVERIFY(!popupGroup->property("ZebPopupRibbonGroupLocked").toBool());
}

void tst_ZebReduce::unpinnedPopupHidesAfterPointerLeaves()
{
    Window w;
    RibbonGroup *popupGroup = w.popup()->ribbonGroup();
    w.source()->optionButtonAction()->trigger();
    QTRY_VERIFY(popupGroup->isVisible());
    // The pointer rests inside while window activation settles (leaving during an
    // activation change hides at once).
    QCursor::setPos(popupGroup->mapToGlobal(QPoint(5, 5)));
    QTest::qWait(100);
    QCursor::setPos(w.window.mapToGlobal(QPoint(1300, 350)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(popupGroup, &leave);
    // Two sides of the delay are tested: still visible 200 ms after the leave, then hidden within
    // a further 1000 ms.
    QTest::qWait(200);
    QVERIFY(popupGroup->isVisible()); // not before 500 ms
    QTRY_VERIFY_WITH_TIMEOUT(!popupGroup->isVisible(), 1000);

    // With the pointer back inside before the delay ends, it stays.
    w.source()->optionButtonAction()->trigger();
    QTRY_VERIFY(popupGroup->isVisible());
    // The leave starts the hide delay, and the pointer is back inside before the enter event
    // arrives. Waiting 700 ms goes past the point where the first half of this test saw the pop-up
    // hide.
    QCoreApplication::sendEvent(popupGroup, &leave);
    QCursor::setPos(popupGroup->mapToGlobal(QPoint(5, 5)));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(popupGroup, &enter);
    QTest::qWait(700);
    QVERIFY(popupGroup->isVisible());
}

void tst_ZebReduce::popupPlacementNearRightEdge()
{
    Window w;
    w.window.showMaximized();
    QTest::qWait(100);
    const QRect avail = w.window.screen()->availableGeometry();
    // Put the source group against the right edge of the screen.
    RibbonPage *page = w.window.ribbonBar()->findPage("Home");
    QVERIFY(page);
    w.builder->moveGroup("Home", "Tools", "Paragraph");
    QTest::qWait(50);
    w.popup()->lockPopup(false);
    w.source()->optionButtonAction()->trigger();
    RibbonGroup *popupGroup = w.popup()->ribbonGroup();
    QTRY_VERIFY(popupGroup->isVisible());
    const int m = popupGroup->style()->pixelMetric(QStyle::PM_MenuDesktopFrameWidth, nullptr, w.source());
    // The larger of size hint and current width is used, so the check also holds if the pop-up
    // still has to grow to its hint.
    const int right = popupGroup->pos().x() + qMax(popupGroup->sizeHint().width(), popupGroup->width());
    // QRect::right() is the last pixel inside, so the exclusive edge is one more: on a screen 0 to
    // 1919 wide, the pop-up plus its margin may reach 1920.
    QVERIFY2(right + m <= avail.right() + 1, qPrintable(QStringLiteral("%1 + %2 > %3").arg(right).arg(m).arg(avail.right())));
}

void tst_ZebReduce::reducedGroupPopsUpAsWidget()
{
    Window w;
    w.narrow(320);
    QTRY_VERIFY(w.manager()->getReducedButton());
    QSignalSpy shown(w.manager(), &ZebGroupReduceMgr::reducedGroupShow);
    // The pointer is on the page button, as after a click on it.
    QCursor::setPos(w.manager()->getReducedButton()->mapToGlobal(QPoint(5, 5)));
    w.source()->showPopup(); // what a click on the page button does
    QTRY_VERIFY(shown.count() >= 1);
    QTRY_VERIFY(w.popup()->getReducedWidget());
    ZebReduedGroupWidget *widget = w.popup()->getReducedWidget();
    QTRY_VERIFY(widget->isVisible());
    QTRY_VERIFY(!w.source()->isVisible()); // the kit's own pop-up gives way
    QVERIFY(w.source()->property("ZebReduedGroupWidget").toBool());
    RibbonGroup *top = widget->getTopGroup();
    RibbonGroup *bottom = widget->getBottomGroup();
    QVERIFY(top->property("ZebReduedGroupWidgetTop").toBool());
    QVERIFY(bottom->property("ZebReduedGroupWidgetBottom").toBool());
    // Just T0 to T3: the pop-up-only command belongs to the bottom group, which is checked next.
    QCOMPARE(top->actions().size(), 4);
    QVERIFY(bottom->actions().contains(w.popupOnly));
    QCOMPARE(bottom->title(), QStringLiteral("Tools"));
    QVERIFY(bottom->isOptionButtonVisible()); // the pin
    QCOMPARE(widget->getReducedButton(), w.manager()->getReducedButton());

    // A second pop-up while it is shown builds nothing new.
    QMetaObject::invokeMethod(w.popup(), "popupGroup");
    QCOMPARE(widget->getTopGroup(), top);

    // An unpinned widget hides when one of its commands runs.
    emit top->actionTriggered(top->actions().first());
    QVERIFY(!widget->isVisible());

    // Widening empties it.
    w.narrow(1400);
    QTRY_VERIFY(!w.source()->isReduced());
    // The widget object outlives the reduction and is reused; what disappears is its groups, so
    // top and bottom must not be used from here on.
    QTRY_VERIFY(!widget->getTopGroup());
}

void tst_ZebReduce::pinnedReducedWidgetSurvivesCommand()
{
    Window w;
    w.narrow(320);
    QTRY_VERIFY(w.manager()->getReducedButton());
    QCursor::setPos(w.manager()->getReducedButton()->mapToGlobal(QPoint(5, 5)));
    w.source()->showPopup();
    QTRY_VERIFY(w.popup()->getReducedWidget() && w.popup()->getReducedWidget()->isVisible());
    ZebReduedGroupWidget *widget = w.popup()->getReducedWidget();
    RibbonGroup *bottom = widget->getBottomGroup();
    bottom->optionButtonAction()->trigger();
    QVERIFY(widget->isLocked());
    QVERIFY(bottom->property("ZebPopupRibbonGroupLocked").toBool());
    // The same signal that hides the unpinned widget in reducedGroupPopsUpAsWidget; here the lock
    // has to keep it open.
    emit widget->getTopGroup()->actionTriggered(widget->getTopGroup()->actions().first());
    QVERIFY(widget->isVisible());
    QCursor::setPos(w.window.mapToGlobal(QPoint(300, 380)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
    QTest::qWait(700);
    QVERIFY(widget->isVisible());

    // Esc closes it, pinned or not.
    QTest::keyClick(widget, Qt::Key_Escape);
    QVERIFY(!widget->isVisible());
    QVERIFY(!widget->isLocked());
}

void tst_ZebReduce::builderLockGroupPopup()
{
    Window w;
    RibbonGroup *popupGroup = w.popup()->ribbonGroup();
    w.builder->lockGroupPopup("Home", "Tools", true); // hidden: nothing to lock
    QVERIFY(!w.popup()->isLocked());
    w.source()->optionButtonAction()->trigger();
    QTRY_VERIFY(popupGroup->isVisible());
    w.builder->lockGroupPopup("Home", "Tools", true);
    QVERIFY(w.popup()->isLocked());
    // Unlocking through the builder also closes the pop-up at once, rather than leaving it to the
    // hide delay.
    w.builder->lockGroupPopup("Home", "Tools", false);
    QVERIFY(!w.popup()->isLocked());
    QVERIFY(!popupGroup->isVisible());
}

void tst_ZebReduce::floatingModePinsReducedGroup()
{
    // The property is application-wide, so it is set before the builder makes the groups and
    // cleared again after the last one. An invalid QVariant removes it, which keeps later windows
    // in the ordinary mode.
    qApp->setProperty("ZebDuxRibbonStyle", true); // read when the managers are made
    RibbonMainWindow window;
    window.resize(1400, 400);
    ZebRibbonBarBuilder builder(window.ribbonBar());
    for (const char *groupName : {"A", "B", "C", "D"})
        for (int i = 0; i < 6; ++i)
            builder.addAction("Home", groupName, new QAction(QStringLiteral("%1 %2").arg(groupName).arg(i), &window),
                              QString(), large, 0, QString(), false);
    builder.addPage("Other", QString());
    // A second page with a group of its own gives the page change at the end somewhere to go.
    builder.ensureGroup("Other", "E", QString(), true, true);
    qApp->setProperty("ZebDuxRibbonStyle", QVariant());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ZebGroup *d = builder.findGroup("Home", "D");
    auto *mgr = qobject_cast<ZebGroupReduceMgr *>(d->getReduceManager());
    QVERIFY(mgr->isFloatingMode());
    RibbonGroup *g = d->ribbonGroup();
    window.resize(250, 400);
    QTRY_VERIFY(g->isReduced());
    QTRY_VERIFY(mgr->getReducedButton());

    QAbstractButton *pageButton = mgr->getReducedButton();
    QCursor::setPos(pageButton->mapToGlobal(QPoint(5, 5)));
    // In floating mode the source group itself becomes the pop-up window, so the checks below look
    // at g and not at a ZebReduedGroupWidget.
    QTest::mouseClick(pageButton, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(g->isVisible());
    QVERIFY(g->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(g->property("ZebRibbonReducedPopup").toBool());
    QVERIFY(g->isOptionButtonVisible());

    g->optionButtonAction()->trigger(); // the pin
    QVERIFY(g->property("ZebPopupRibbonGroupLocked").toBool());
    QVERIFY(g->isVisible());
    QCursor::setPos(window.mapToGlobal(QPoint(300, 380)));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(g, &leave);
    QTest::qWait(700);
    QVERIFY(g->isVisible());

    // A page change unpins and hides it (the builder's group lock is off).
    window.ribbonBar()->setCurrentPageIndex(1);
    QTRY_VERIFY(!g->isVisible());
    QVERIFY(!g->property("ZebPopupRibbonGroupLocked").toBool());
}

QTEST_MAIN(tst_ZebReduce)
#include "tst_zebreduce.moc"
