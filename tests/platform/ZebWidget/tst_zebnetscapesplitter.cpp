/*
 * Sends synthetic mouse events to a splitter handle to tell a click, which folds the first pane or
 * restores it, from a drag, which resizes it. Each case builds its own Fixture, whose fixed sizes
 * make exact pixel comparisons possible.
 */
#include <ZebNetScapeSplitter.h>

#include <QLabel>
#include <QtTest>

class tst_ZebNetScapeSplitter : public QObject
{
    Q_OBJECT

private slots:
    void clickFoldsAndRestoresFirstPane();
    void dragDoesNotFold();
};

namespace {
struct Fixture
{
    ZebNetScapeSplitter splitter{Qt::Horizontal};
    Fixture()
    {
        splitter.addWidget(new QLabel(QStringLiteral("navigator")));
        splitter.addWidget(new QLabel(QStringLiteral("content")));
        splitter.setHandleWidth(8);
        // 408 less the 8 pixel handle leaves 400, which matches 100 + 300, so the requested sizes
        // fit without rescaling.
        splitter.resize(408, 100);
        splitter.setSizes({100, 300});
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    }
    // Handle 0 is the hidden one before the first pane; handle 1 lies between the two panes.
    QSplitterHandle *handle() { return splitter.handle(1); }
};
} // namespace

void tst_ZebNetScapeSplitter::clickFoldsAndRestoresFirstPane()
{
    Fixture f;
    QCOMPARE(f.splitter.sizes(), QList<int>({100, 300}));
    QTest::mouseClick(f.handle(), Qt::LeftButton, Qt::NoModifier, f.handle()->rect().center());
    QVERIFY(f.splitter.isFirstCollapsed());
    QCOMPARE(f.splitter.sizes().at(1), 400);
    QTest::mouseClick(f.handle(), Qt::LeftButton, Qt::NoModifier, f.handle()->rect().center());
    QVERIFY(!f.splitter.isFirstCollapsed());
    QCOMPARE(f.splitter.sizes(), QList<int>({100, 300}));
}

void tst_ZebNetScapeSplitter::dragDoesNotFold()
{
    Fixture f;
    const QPoint start = f.handle()->rect().center();
    QTest::mousePress(f.handle(), Qt::LeftButton, Qt::NoModifier, start);
    // A move reports no button as its cause but the left one as held, which marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, start + QPoint(40, 0), f.handle()->mapToGlobal(start + QPoint(40, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.handle(), &move);
    QTest::mouseRelease(f.handle(), Qt::LeftButton, Qt::NoModifier, start + QPoint(40, 0));
    QVERIFY(!f.splitter.isFirstCollapsed());
    // The first pane follows the pointer: 100 + 40.
    QCOMPARE(f.splitter.sizes().at(0), 140);
}

QTEST_MAIN(tst_ZebNetScapeSplitter)
#include "tst_zebnetscapesplitter.moc"
