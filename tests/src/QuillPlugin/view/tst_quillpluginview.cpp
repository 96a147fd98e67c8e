/*
 * Drives a PDF preview frame, its tool bar and a page-number editor from outside, through slots,
 * synthetic mouse, key and focus events, and signal spies. initTestCase() writes the sample
 * documents into a temporary directory, builds one engine that the pageEditor() rows share, and
 * installs a message-box handler that collects texts in m_notices. The tests that need widgets
 * build their own, so the engine, the files and the notice list are what carries over from one
 * test to the next. Spies are created just before the step they measure, because a spy records
 * nothing emitted earlier. cleanupTestCase() takes the handler and the engine down again.
 */
#include "OrbPDFPreviewFrame.h"
#include "OrbPDFPreviewToolBar.h"
#include "QuillPageEditWidget.h"
#include "ViewerFixtures.h"

#include <IOrbSingleton.h>
#include <OrbCollector.h>
#include <OrbDiagramItem.h>
#include <OrbMessageBox.h>
#include <OrbPdfViewer.h>
#include <OrbSettings.h>
#include <QuillEngine.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ViewerFixtures;

Q_DECLARE_METATYPE(QList<int>)

namespace {

// Counts the hook calls that a subclass can catch.
class HookedFrame : public OrbPDFPreviewFrame
{
public:
    explicit HookedFrame(QWidget *parent = nullptr) : OrbPDFPreviewFrame(parent) {}
    // The counters are public so that a test can read them straight after calling a slot.
    int rotateLeftHooks = 0;
    int zoomHooks = 0;

protected:
    // Neither override calls the base version, so in this subclass counting replaces whatever the
    // base hook does.
    void onAfterRotateLeft() override { ++rotateLeftHooks; }
    // The frame lists onAfterZoom() among its slots. The override needs no Q_OBJECT of its own,
    // because a call through the base slot still dispatches virtually.
    void onAfterZoom() override { ++zoomHooks; }
};

// Writes each method as "kind access signature names". A method without parameters and one whose
// parameter is unnamed both end in a blank, as in "signal public setPageCountSignal(int) ", which
// is why the expected lists carry trailing blanks.
QStringList ownMethods(const QMetaObject *mo)
{
    QStringList list;
    // Starting at methodOffset() leaves out what QWidget and QObject declare. The order is that of
    // the meta-object: signals first, then slots, each in declaration order.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        // Whatever is not a signal is reported as "slot", so a Q_INVOKABLE method would be listed
        // that way too.
        const char *kind = m.methodType() == QMetaMethod::Signal ? "signal" : "slot";
        // Two labels cover all access levels, so a private slot would also read "protected".
        const char *access = m.access() == QMetaMethod::Public ? "public" : "protected";
        QStringList names;
        for (const QByteArray &n : m.parameterNames())
            names << QString::fromLatin1(n);
        list << QStringLiteral("%1 %2 %3 %4").arg(kind, access, QString::fromLatin1(m.methodSignature()), names.join(','));
    }
    return list;
}

// Finds a button by its exact tool tip, since the buttons carry no text to search for. The result
// is null when no tool tip matches.
QPushButton *button(OrbPDFPreviewToolBar *bar, const QString &toolTip)
{
    for (QPushButton *b : bar->findChildren<QPushButton *>()) {
        if (b->toolTip() == toolTip)
            return b;
    }
    return nullptr;
}

// Takes the first QLineEdit found below the bar, so a second line edit added there could be
// returned in its place.
QLineEdit *pageField(OrbPDFPreviewToolBar *bar)
{
    return bar->findChild<QLineEdit *>();
}

} // namespace

// Qt Test calls a function ending in _data first and then runs its partner once for each row,
// fetching the columns by name.
class tst_QuillPluginView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void metaObjects();
    void openDocument_data();
    void openDocument();
    void unreadableDocument();
    void pageSlots();
    void passThroughSignals();
    void toolBarButtons();
    void toolBarPageField_data();
    void toolBarPageField();
    void toolBarPaint();
    void pageEditor_data();
    void pageEditor();

private:
    // The directory and everything written into it are deleted together with the test object.
    QTemporaryDir m_dir;
    std::unique_ptr<QuillEngine> m_engine;
    // Texts of the intercepted message boxes since the last init().
    QStringList m_notices;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void tst_QuillPluginView::initTestCase()
{
    // A failed check in this function makes Qt Test skip all the test functions, so none of them
    // has to check that its input files exist.
    QVERIFY(m_dir.isValid());
    // The capital suffix is deliberate: openDocument() uses this file to check that such a name
    // still counts as a PDF.
    QVERIFY(writePdf(path("twelve.PDF"), 12));
    QVERIFY(writePdf(path("three.pdf"), 3));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(picture.save(path("picture.png")));
    const QByteArray pdf = readBytes(path("three.pdf"));
    // Keeps the first third of a valid file; 900 bytes would leave 300. The cross-reference table
    // and trailer at the end of a PDF are cut off with the rest.
    QVERIFY(writeBytes(path("damaged.pdf"), pdf.left(pdf.size() / 3)));
    // Set before the engine is built, so the store file is already in place when the engine's
    // constructor runs.
    OrbSettings::setStoreFile(path("Gridlift.ini"));
    m_engine = std::make_unique<QuillEngine>();
    // Answering OK from code lets a test provoke a message and compare its text without anyone
    // pressing a button. The handler captures this, so it must not outlive the test object.
    OrbMessageBox::setInterceptor([this](const QString &text, OrbInformationIconType, const QString &, QWidget *) {
        m_notices << text;
        return OrbOkButton;
    });
}

void tst_QuillPluginView::cleanupTestCase()
{
    // Removed first, because the handler still points at this object.
    OrbMessageBox::setInterceptor(nullptr);
    m_engine.reset();
    OrbSettings::setStoreFile(QString());
}

void tst_QuillPluginView::init()
{
    // Runs before each test function and each data row, so the notice counts checked in
    // openDocument() and unreadableDocument() cover their own run alone.
    m_notices.clear();
}

void tst_QuillPluginView::metaObjects()
{
    // Other components connect to these by name and index, so the order is part of the interface.
    const QStringList frame{
        "signal public setPageCountSignal(int) ",
        "signal public setCurrentPageNoSignal(int) ",
        "signal public hasPDFPageLoaded(bool) ",
        "signal public beforeDrawItemSignal() ",
        "signal public afterDrawItemSignal(void*) item",
        "signal public afterMoveItemSignal(void*) item",
        "signal public afterMoveItemEndSignal() ",
        "signal public afterDragItemSignal(void*) item",
        "signal public afterDelItemSignal(QList<int>) itemIdList",
        "signal public afterRotateSignal(double) dAngle",
        "signal public afterGotoPageSignal(int) pageNo",
        "slot public on_openFile() ",
        "slot public on_fitWidth() ",
        "slot public on_fitHeight() ",
        "slot public on_rotateLeft() ",
        "slot public on_rotaRight() ",
        "slot public on_firstPage() ",
        "slot public on_lastPage() ",
        "slot public on_prevPage() ",
        "slot public on_nextPage() ",
        "slot public on_zoomIn() ",
        "slot public on_zoomOut() ",
        "slot public on_pageNoChanged(int) index",
        "slot protected onIdentifyCurrentPage() ",
        "slot protected onSplitCurPageSlot() ",
        "slot protected onDrawIdeArea() ",
        "slot protected onDeleteIdeArea() ",
        "slot protected onSetTemplate() ",
        "slot protected onApplyTemplate() ",
        "slot protected onAfterZoom() ",
    };
    // The whole list is compared, so adding, renaming or moving a signal or slot fails here, and
    // so does renaming a parameter.
    QCOMPARE(ownMethods(&OrbPDFPreviewFrame::staticMetaObject), frame);
    QCOMPARE(QString(OrbPDFPreviewFrame::staticMetaObject.className()), QString("OrbPDFPreviewFrame"));

    // These twelve signals take no parameters, and the pattern keeps the trailing blank that
    // ownMethods() writes. There is no rotate signal among them, although toolBarButtons() sees
    // the bar's rotate buttons turn the viewer.
    QStringList toolBar;
    for (const char *s : {"identifyCurPageSignal()", "splitCurPageSignal()", "drawIdeAreaSignal()", "deleteIdeAreaSignal()",
                          "setTemplateSignal()", "applyTemplateSignal()", "fitWidthSignal()", "fitHeightSignal()",
                          "firstPageSignal()", "lastPageSignal()", "prevPageSignal()", "nextPageSignal()"})
        toolBar << QStringLiteral("signal public %1 ").arg(s);
    // Parameter names count as well: setCurrentPageNo() has to keep its parameter called "count"
    // to match.
    toolBar << "signal public gotoPageSignal(int) index"
            << "slot public setPageCount(int) count" << "slot public setCurrentPageNo(int) count"
            << "slot public setIdentifyBtnEnable(bool) bEnable" << "slot public setBtnStatusOfNoEdit(bool) canEdit";
    QCOMPARE(ownMethods(&OrbPDFPreviewToolBar::staticMetaObject), toolBar);

    const QStringList editor{"slot public slotCurrentPageNoChanged(int) no", "slot public slotPageCountChanged(int) count",
                             "slot public onPageNoEditFinished() "};
    QCOMPARE(ownMethods(&QuillPageEditWidget::staticMetaObject), editor);
}

void tst_QuillPluginView::openDocument_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pageControls");
    QTest::addColumn<int>("pages");
    QTest::newRow("PDF suffix in capitals") << "twelve.PDF" << true << 12;
    // A picture counts as one page and leaves the page controls off.
    QTest::newRow("picture") << "picture.png" << false << 1;
}

void tst_QuillPluginView::openDocument()
{
    QFETCH(QString, file);
    QFETCH(bool, pageControls);
    QFETCH(int, pages);
    OrbPDFPreviewFrame frame(nullptr);
    // Both spies have to exist before openDocument(), which emits the signals while it runs.
    QSignalSpy countSpy(&frame, &OrbPDFPreviewFrame::setPageCountSignal);
    QSignalSpy loadedSpy(&frame, &OrbPDFPreviewFrame::hasPDFPageLoaded);
    frame.openDocument(path(file));
    QCOMPARE(frame.isPdfDocument(), pageControls);
    QCOMPARE(frame.pdfViewer()->pageCount(), pages);
    // One open announces the page count exactly once, so listeners are not told twice.
    QCOMPARE(countSpy.count(), 1);
    QCOMPARE(countSpy.at(0).at(0).toInt(), pages);
    QCOMPARE(loadedSpy.count(), 1);
    QCOMPARE(loadedSpy.at(0).at(0).toBool(), true);
    OrbPDFPreviewToolBar *bar = frame.previewToolBar();
    QCOMPARE(pageField(bar)->isEnabled(), pageControls);
    for (const char *tip : {"First Page", "Previous Page", "Next Page", "Last Page"})
        QCOMPARE(button(bar, tip)->isEnabled(), pageControls);
    // Fitting makes sense for a single picture too, so this button stays on in both rows.
    QCOMPARE(button(bar, "Fit Width")->isEnabled(), true);
    QCOMPARE(bar->findChild<QLabel *>()->text(), QStringLiteral("/%1").arg(pages));
    QVERIFY(m_notices.isEmpty());
}

void tst_QuillPluginView::unreadableDocument()
{
    OrbPDFPreviewFrame frame(nullptr);
    // A readable document is opened first, so the damaged one has to displace something: the page
    // count must fall from 1 to 0 instead of keeping the old value.
    frame.openDocument(path("picture.png"));
    // Created after the first open, so that the picture's own signals are not counted.
    QSignalSpy countSpy(&frame, &OrbPDFPreviewFrame::setPageCountSignal);
    QSignalSpy loadedSpy(&frame, &OrbPDFPreviewFrame::hasPDFPageLoaded);
    QSignalSpy pageSpy(&frame, &OrbPDFPreviewFrame::setCurrentPageNoSignal);
    frame.openDocument(path("damaged.pdf"));
    QCOMPARE(frame.pdfViewer()->pageCount(), 0);
    // A failed open sends none of the three signals; listeners hear nothing, and the user learns
    // of it through the single notice.
    QCOMPARE(countSpy.count(), 0);
    QCOMPARE(loadedSpy.count(), 0);
    QCOMPARE(pageSpy.count(), 0);
    QVERIFY(!pageField(frame.previewToolBar())->isEnabled()); // nothing to page through
    QCOMPARE(m_notices.size(), 1);
    QVERIFY2(m_notices.first().contains("damaged.pdf") && m_notices.first().contains("damaged"), qPrintable(m_notices.first()));
}

void tst_QuillPluginView::pageSlots()
{
    OrbPDFPreviewFrame frame(nullptr);
    frame.openDocument(path("twelve.PDF"));
    OrbPdfViewer *viewer = frame.pdfViewer();
    QSignalSpy pageSpy(&frame, &OrbPDFPreviewFrame::setCurrentPageNoSignal);
    // Gives -1 when nothing was emitted, which cannot be mistaken for a page because pages count
    // from 1. The spy is captured by reference, so each call sees the latest emission.
    auto lastPage = [&pageSpy]() { return pageSpy.isEmpty() ? -1 : pageSpy.last().at(0).toInt(); };

    frame.on_lastPage();
    QCOMPARE(viewer->currPageNo(), 12);
    QCOMPARE(lastPage(), 12);
    frame.on_nextPage(); // already at the end: the viewer's answer is passed on
    QCOMPARE(lastPage(), 12);
    // Two slot calls give two signals, although the second did not change the page. Listeners can
    // therefore receive the same number twice.
    QCOMPARE(pageSpy.count(), 2);
    frame.on_prevPage();
    QCOMPARE(lastPage(), 11);
    frame.on_firstPage();
    QCOMPARE(lastPage(), 1);
    // The mirror case at the front: going back from page 1 stays on 1.
    frame.on_prevPage();
    QCOMPARE(lastPage(), 1);

    // Emptied so that the count further down covers on_pageNoChanged() alone.
    pageSpy.clear();
    // The valid range is 1 to 12, so 0 and 13 lie just outside it. Such numbers are ignored, not
    // clamped: the viewer stays on page 1.
    for (int outside : {0, 13, -1})
        frame.on_pageNoChanged(outside);
    QCOMPARE(viewer->currPageNo(), 1);
    frame.on_pageNoChanged(7);
    QCOMPARE(viewer->currPageNo(), 7);
    QCOMPARE(pageSpy.count(), 0); // no announcement from on_pageNoChanged

    // The checks compare directions, not amounts, so the zoom step can change without touching
    // this test.
    const double zoom = viewer->zoomFactor();
    frame.on_zoomIn();
    const double zoomedIn = viewer->zoomFactor();
    QVERIFY(zoomedIn > zoom);
    frame.on_zoomOut();
    QVERIFY(viewer->zoomFactor() < zoomedIn);
}

void tst_QuillPluginView::passThroughSignals()
{
    HookedFrame frame;
    // The frame is given a size and shown first, so that the viewport has a real geometry when
    // scene points are mapped to pixels.
    frame.resize(700, 800);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.openDocument(path("three.pdf"));
    OrbPdfViewer *viewer = frame.pdfViewer();

    QSignalSpy delSpy(&frame, &OrbPDFPreviewFrame::afterDelItemSignal);
    // Emitted by hand on the viewer: what is tested is the frame's forwarding, including that the
    // list arrives whole.
    emit viewer->afterDelItemSignal(QList<int>{4, 7});
    QCOMPARE(delSpy.count(), 1);
    QCOMPARE(delSpy.at(0).at(0).value<QList<int>>(), (QList<int>{4, 7}));

    // A real drawing on the viewport reaches the frame's listeners.
    QSignalSpy beforeSpy(&frame, &OrbPDFPreviewFrame::beforeDrawItemSignal);
    QSignalSpy dragSpy(&frame, &OrbPDFPreviewFrame::afterDragItemSignal);
    QSignalSpy drawSpy(&frame, &OrbPDFPreviewFrame::afterDrawItemSignal);
    QSignalSpy rotateSpy(&frame, &OrbPDFPreviewFrame::afterRotateSignal);
    QSignalSpy gotoSpy(&frame, &OrbPDFPreviewFrame::afterGotoPageSignal);
    QWidget *vp = viewer->viewport();
    // The stroke spans 150 by 100 scene units. Mapping the points into the viewport keeps the test
    // independent of the current zoom and scroll position.
    const QPoint a = viewer->mapFromScene(QPointF(100, 100)), b = viewer->mapFromScene(QPointF(250, 200));
    // sendEvent() delivers at once, so the spies can be read without spinning the event loop.
    QMouseEvent press(QEvent::MouseButtonPress, a, vp->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &press);
    // A move event changes no button, hence NoButton, but lists the left one as held. The release
    // below is the reverse: the left button changes and none is held afterwards.
    QMouseEvent move(QEvent::MouseMove, b, vp->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, b, vp->mapToGlobal(b), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &release);
    QCOMPARE(beforeSpy.count(), 1);
    QCOMPARE(drawSpy.count(), 1);
    QCOMPARE(dragSpy.count(), 1);
    // The signal must carry the viewer's own item, compared by address. value(0) yields null for
    // an empty list instead of asserting.
    QCOMPARE(dragSpy.at(0).at(0).value<void *>(), static_cast<void *>(viewer->allItems().value(0)));

    frame.on_rotaRight();
    QCOMPARE(rotateSpy.count(), 1);
    QCOMPARE(rotateSpy.at(0).at(0).toDouble(), 90.0);
    // Turning left undoes the turn right above, from 90 back to 0, and runs the subclass hook
    // once.
    frame.on_rotateLeft();
    QCOMPARE(frame.rotateLeftHooks, 1);
    QCOMPARE(viewer->rotation(), 0);
    // This slot does raise afterGotoPageSignal, whereas pageSlots() shows that it leaves
    // setCurrentPageNoSignal alone.
    frame.on_pageNoChanged(3);
    QCOMPARE(gotoSpy.count(), 1);
    QCOMPARE(gotoSpy.at(0).at(0).toInt(), 3);
    // Showing the frame and opening the document may already have run the hook, so the difference
    // is checked and not the total.
    const int zooms = frame.zoomHooks;
    frame.on_fitWidth();
    QCOMPARE(frame.zoomHooks, zooms + 1);
}

void tst_QuillPluginView::toolBarButtons()
{
    HookedFrame frame;
    frame.resize(700, 800);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.openDocument(path("twelve.PDF"));
    OrbPDFPreviewToolBar *bar = frame.previewToolBar();
    OrbPdfViewer *viewer = frame.pdfViewer();
    QCOMPARE(bar->parentWidget(), frame.toolBarRow());

    // The object name differs by group (fit, rotate, page), and bigIcon marks the buttons whose
    // icon must be 24 by 24.
    struct Expected { const char *tip; const char *name; bool bigIcon; };
    const Expected expected[] = {{"Fit Height", "OrbPDFToolButton", true},      {"Fit Width", "OrbPDFToolButton", true},
                                 {"Rotate Left", "OrbPDFToolButtonRotate", true}, {"Rotate Right", "OrbPDFToolButtonRotate", true},
                                 {"First Page", "OrbPDFToolButtonPage", false},  {"Previous Page", "OrbPDFToolButtonPage", false},
                                 {"Next Page", "OrbPDFToolButtonPage", false},   {"Last Page", "OrbPDFToolButtonPage", false}};
    for (const Expected &e : expected) {
        QPushButton *b = button(bar, e.tip);
        // Stops the test with the missing tool tip as its message before the null pointer would be
        // used.
        QVERIFY2(b, e.tip);
        QCOMPARE(b->objectName(), QString(e.name));
        QCOMPARE(b->property("IsPDFToolButton").toBool(), true);
        QVERIFY(b->text().isEmpty());
        if (e.bigIcon)
            QCOMPARE(b->iconSize(), QSize(24, 24));
    }

    // The clicks cover the full circle: the button moves the viewer, and the new page number comes
    // back into the bar's field.
    QTest::mouseClick(button(bar, "Last Page"), Qt::LeftButton);
    QCOMPARE(viewer->currPageNo(), 12);
    QCOMPARE(pageField(bar)->text(), QString("12"));
    QTest::mouseClick(button(bar, "Previous Page"), Qt::LeftButton);
    QCOMPARE(pageField(bar)->text(), QString("11"));
    QTest::mouseClick(button(bar, "First Page"), Qt::LeftButton);
    QTest::mouseClick(button(bar, "Next Page"), Qt::LeftButton);
    QCOMPARE(viewer->currPageNo(), 2);
    QTest::mouseClick(button(bar, "Rotate Right"), Qt::LeftButton);
    QCOMPARE(viewer->rotation(), 90);
    // From 90, two left turns go to 0 and then to 270: the angle wraps round and does not become
    // -90.
    QTest::mouseClick(button(bar, "Rotate Left"), Qt::LeftButton);
    QTest::mouseClick(button(bar, "Rotate Left"), Qt::LeftButton);
    QCOMPARE(viewer->rotation(), 270);
    QCOMPARE(frame.rotateLeftHooks, 2);
    // Enlarged first, so that Fit Height has to bring the page back down to the viewport's height.
    viewer->setZoomFactor(3.0);
    QTest::mouseClick(button(bar, "Fit Height"), Qt::LeftButton);
    // The mapped rectangle is a polygon. Its bounding box measures the page as it lies on screen,
    // here turned by 270 degrees.
    QVERIFY(viewer->mapFromScene(QRectF(0, 0, 595, 842)).boundingRect().height() <= viewer->viewport()->height());

    // True switches the two rotate buttons off and false switches them on again, although the
    // parameter is named canEdit.
    bar->setBtnStatusOfNoEdit(true);
    QVERIFY(!button(bar, "Rotate Left")->isEnabled() && !button(bar, "Rotate Right")->isEnabled());
    QVERIFY(button(bar, "Fit Width")->isEnabled());
    bar->setBtnStatusOfNoEdit(false);
    QVERIFY(button(bar, "Rotate Left")->isEnabled() && button(bar, "Rotate Right")->isEnabled());
}

void tst_QuillPluginView::toolBarPageField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key"); // 0: focus moves away instead
    // What the bar sends and where the viewer ends up are separate columns, because the bar passes
    // on numbers that the frame then rejects.
    QTest::addColumn<int>("emitted");
    QTest::addColumn<int>("shownPage");
    QTest::newRow("return") << "5" << int(Qt::Key_Return) << 5 << 5;
    QTest::newRow("enter") << "9" << int(Qt::Key_Enter) << 9 << 9;
    QTest::newRow("focus out") << "4" << 0 << 4 << 4;
    // Text that is not a number goes out as 0, which lies outside 1 to 12, so the viewer stays on
    // page 1.
    QTest::newRow("not a number") << "abc" << int(Qt::Key_Return) << 0 << 1;
    QTest::newRow("beyond the end") << "13" << int(Qt::Key_Return) << 13 << 1;
}

void tst_QuillPluginView::toolBarPageField()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, emitted);
    QFETCH(int, shownPage);
    OrbPDFPreviewFrame frame(nullptr);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.openDocument(path("twelve.PDF"));
    OrbPDFPreviewToolBar *bar = frame.previewToolBar();
    QSignalSpy gotoSpy(bar, &OrbPDFPreviewToolBar::gotoPageSignal);
    QLineEdit *field = pageField(bar);
    field->setFocus();
    field->setText(text);
    if (key) {
        QTest::keyClick(field, Qt::Key(key));
    } else {
        // Sent by hand, so the result does not depend on which window the desktop makes active.
        // The reason matters: QLineEdit does not finish an edit when focus is lost to a popup or
        // to another window.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
    // Exactly one request per entry; a second signal for the same edit would fail here.
    QCOMPARE(gotoSpy.count(), 1);
    QCOMPARE(gotoSpy.at(0).at(0).toInt(), emitted);
    QCOMPARE(frame.pdfViewer()->currPageNo(), shownPage);
}

void tst_QuillPluginView::toolBarPaint()
{
    OrbPDFPreviewFrame frame(nullptr);
    // Wide enough to leave free space to the left of the buttons, where the background colour is
    // sampled.
    frame.resize(900, 300);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    OrbPDFPreviewToolBar *bar = frame.previewToolBar();
    const QImage shot = bar->grab().toImage();
    // A spot in the leading stretch, left of every button.
    QCOMPARE(QColor(shot.pixel(3, shot.height() / 2)), QColor(235, 245, 255));
}

void tst_QuillPluginView::pageEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("asked");
    // With 12 pages the editor clamps into 1 to 12: 40 becomes 12, while 0 and -5 become 1. The
    // tool bar's field, by contrast, sends 13 on unchanged.
    QTest::newRow("beyond the count") << "40" << 12;
    QTest::newRow("the last page") << "12" << 12;
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("negative") << "-5" << 1;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("inside") << "7" << 7;
}

void tst_QuillPluginView::pageEditor()
{
    QFETCH(QString, typed);
    QFETCH(int, asked);
    // Gets no reference to the engine, yet follows its announcements below. It starts at 0 of 0
    // even when an earlier row has left the shared engine on another page.
    QuillPageEditWidget editor;
    QCOMPARE(editor.parent(), nullptr);
    QCOMPARE(editor.pageNoEdit()->text(), QString("0"));
    QCOMPARE(editor.pageCountLabel()->text(), QString("/0"));
    QCOMPARE(editor.pageNoEdit()->width(), 35);
    QCOMPARE(editor.pageNoEdit()->font().pixelSize(), 13);

    // The engine announces a 12-page document showing page 3.
    m_engine->slotPDFPageCountChanged(12);
    m_engine->slotPDFCurPageNoChanged(3);
    QCOMPARE(editor.pageCountLabel()->text(), QString(" / 12"));
    QCOMPARE(editor.pageNoEdit()->text(), QString("3"));
    m_engine->slotPDFPageCountChanged(0); // ignored by the editor
    QCOMPARE(editor.pageCountLabel()->text(), QString(" / 12"));
    // Repeats the 12 after the 0, so that the clamping below works with twelve pages again.
    m_engine->slotPDFPageCountChanged(12);

    // Created after the announcements, so that it counts nothing but the request made by the typed
    // number.
    QSignalSpy askSpy(m_engine.get(), &QuillEngine::sigSetCurrentPageNo);
    // Cleared so that the event found at the end must come from this entry and not from an earlier
    // row.
    IOrbSingleton<OrbCollector>::getInstance()->clearRecentEvents();
    editor.pageNoEdit()->setText(typed);
    // Called directly, because setText() alone does not finish an edit.
    editor.onPageNoEditFinished();
    QCOMPARE(editor.pageNoEdit()->text(), QString::number(asked));
    QCOMPARE(m_engine->curPageNo(), asked);
    // The engine is on page 3, so asking for 3 would change nothing and send nothing. The rows ask
    // for 12, 1 or 7 and expect one request each.
    QCOMPARE(askSpy.count(), asked == 3 ? 0 : 1);
    const QList<OrbUsageEvent> events = IOrbSingleton<OrbCollector>::getInstance()->recentEvents();
    QVERIFY(std::any_of(events.begin(), events.end(),
                        [](const OrbUsageEvent &e) { return e.category == "Tool" && e.action == "Enter page"; }));
}

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(tst_QuillPluginView)
#include "tst_quillpluginview.moc"
