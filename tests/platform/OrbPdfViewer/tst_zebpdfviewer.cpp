/*
 * Drives a PDF and picture viewer from outside, through its public calls, synthetic mouse, wheel
 * and key events and its signals, and compares the results with known fixtures. The fixtures are
 * written once into a temporary directory, and each test that needs a viewer builds its own, so
 * only those files carry over between tests. Screen tests go from page units to viewport pixels,
 * send events there, and then read back item coordinates or the colours of a grabbed viewport.
 * Zoom, rotation and scrolling have to be set before a point is mapped, because each of them
 * changes the mapping. One test calls the viewer from a second thread while the GUI thread keeps
 * changing it.
 */
#include "OrbDiagramItem.h"
#include "OrbPdfViewer.h"
#include "ViewerFixtures.h"
#include "ZebPdfPage.h"
#include "ZebPictureLoader.h"

#include <QApplication>
#include <QAtomicInt>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace ViewerFixtures;

// moveResizeDelete() reads a list of ids back out of a recorded signal argument, which is a
// QVariant, so the list must be a known metatype.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// The buttons argument is the state after the event, so a release of the only pressed button
// passes Qt::NoButton. sendEvent() delivers synchronously: the viewer's handlers have run when
// this returns.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Press at a, move in steps to b, release at b: a left-button drag on the viewer's viewport.
void drag(ZebPdfViewer *viewer, const QPoint &a, const QPoint &b)
{
    QWidget *vp = viewer->viewport();
    sendMouse(vp, QEvent::MouseButtonPress, a, Qt::LeftButton);
    // Multiplying before dividing makes the fourth step land exactly on b. A drag from (0, 0) to
    // (200, 120) moves through (50, 30), (100, 60), (150, 90) and (200, 120).
    for (int i = 1; i <= 4; ++i)
        sendMouse(vp, QEvent::MouseMove, a + (b - a) * i / 4, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, b, Qt::NoButton);
}

// The result holds only for the current zoom, rotation and scroll position, so map again after
// changing one of them. Rounding to whole pixels shifts a point by up to half a pixel per axis,
// which is why the drag tests compare with a tolerance.
QPoint toViewport(ZebPdfViewer *viewer, const QPointF &pagePoint)
{
    return viewer->viewportTransform().map(pagePoint).toPoint();
}

// Repaints and then lets the event loop run, in turns, because finished renderings are delivered
// through that loop; a plain sleep would never see them arrive. Gives false after the timeout, so
// a rendering that never finishes fails the test and does not hang it.
bool waitRendered(ZebPdfViewer *viewer, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        viewer->viewport()->repaint();
        if (viewer->isPageRendered())
            return true;
        QTest::qWait(10);
    }
    return false;
}

// Black gives 0 and white 255; the limit of 80 leaves room for black softened by scaling or JPEG
// compression.
bool isDark(QRgb c) { return qGray(c) < 80; }

} // namespace

// Qt Test runs the private slots, initTestCase() first, and calls a test once per row of the _data
// slot that shares its name. A new test must therefore be declared under private slots to run at
// all.
class tst_ZebPdfViewer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void open_data();
    void open();
    void pictureOrientation();
    void pictureLoadedAhead();
    void pageNavigation();
    void renderToImage();
    void renderToImageBounds();
    void zoomAndFit();
    void drawArea_data();
    void drawArea();
    void moveResizeDelete();
    void paintsPage_data();
    void paintsPage();
    void zoomKeepsPictureWhileRendering();
    void renderFromSecondThread();

private:
    // Removes the directory with all fixtures when the test object is destroyed.
    QTemporaryDir m_dir;
    // Path of the three-page PDF, empty until initTestCase() has run; other fixtures are derived
    // from this file.
    QString m_pdf3;
    // Only builds the name and does not look for the file, so it also serves for files that are
    // absent on purpose or not written yet.
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

// A failed check here makes Qt Test skip every test, so none runs on an incomplete set of
// fixtures. The order matters: the truncated PDF and the damaged PNG are cut from files written
// earlier.
void tst_ZebPdfViewer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_pdf3 = path("three.pdf");
    QVERIFY(writePdf(m_pdf3, 3));
    QVERIFY(writePdf(path("twelve.PDF"), 12));
    const QByteArray pdf = readBytes(m_pdf3);
    // The first third keeps the PDF header but loses the end of the file, where a reader looks for
    // the cross-reference table.
    QVERIFY(writeBytes(path("truncated.pdf"), pdf.left(pdf.size() / 3)));
    QVERIFY(writeBytes(path("garbage.pdf"), QByteArray("%PDF-1.4\nthis is not a document\n")));
    QVERIFY(writeBytes(path("empty.pdf"), QByteArray()));
    QVERIFY(writeBytes(path("notes.txt"), QByteArray("plain text, neither PDF nor picture\n")));
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(picture.save(path("picture.png")));
    QVERIFY(picture.save(path("picture.bmp")));
    QVERIFY(picture.save(path("picture.xpm"))); // Qt reads it, but it is not one of our picture formats
    // The smallest GIF: one white pixel (Qt writes no GIF).
    QVERIFY(writeBytes(path("pixel.gif"), QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b")));
    // A PNG starts with 8 bytes of signature and 25 of header chunk, so 40 bytes still identify
    // the format and size but hold no complete pixel data.
    QVERIFY(writeBytes(path("damaged.png"), readBytes(path("picture.png")).left(40)));
    QVERIFY(writeRotatedJpeg(path("turned.jpg"), 200, 100));
}

// A page count of 0 marks a file whose opening must fail. The reason is matched as a part of the
// message, ignoring case, so the wording around it may change.
void tst_ZebPdfViewer::open_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("reasonPart"); // expected in errorString() when pages is 0
    QTest::newRow("pdf") << "three.pdf" << 3 << "";
    QTest::newRow("pdf suffix in capitals") << "twelve.PDF" << 12 << "";
    QTest::newRow("png picture") << "picture.png" << 1 << "";
    QTest::newRow("bmp picture") << "picture.bmp" << 1 << "";
    QTest::newRow("gif picture") << "pixel.gif" << 1 << "";
    QTest::newRow("picture of another format") << "picture.xpm" << 0 << "supported picture";
    QTest::newRow("truncated pdf") << "truncated.pdf" << 0 << "damaged";
    QTest::newRow("garbage with pdf header") << "garbage.pdf" << 0 << "damaged";
    QTest::newRow("empty file") << "empty.pdf" << 0 << "empty";
    QTest::newRow("unsupported file") << "notes.txt" << 0 << "supported picture";
    QTest::newRow("damaged picture") << "damaged.png" << 0 << "damaged";
    QTest::newRow("missing file") << "nowhere.pdf" << 0 << "cannot be found";
    QTest::newRow("password protected") << "locked.pdf" << 0 << "password";
}

void tst_ZebPdfViewer::open()
{
    QFETCH(QString, file);
    QFETCH(int, pages);
    QFETCH(QString, reasonPart);
    // The encrypted file is made on first use, and only for its own row: the conditions are tested
    // from left to right, so the other rows never reach the writer. The skip ends this row alone.
    if (file == "locked.pdf" && !QFile::exists(path(file)) && !writeEncryptedPdf(m_pdf3, path(file)))
        QSKIP("qpdf is not installed; no password-protected fixture");

    OrbPdfViewer viewer;
    // A failed open leaves nothing open, not the document shown before.
    QVERIFY(viewer.open(m_pdf3));
    const bool ok = viewer.open(path(file));
    QCOMPARE(ok, pages > 0);
    QCOMPARE(viewer.pageCount(), pages);
    // Page numbers count from 1, which leaves 0 to mean that no document is open.
    QCOMPARE(viewer.currPageNo(), pages > 0 ? 1 : 0);
    QCOMPARE(viewer.currentPageObj().isNull(), pages == 0);
    if (pages == 0)
        QVERIFY2(viewer.errorString().contains(reasonPart, Qt::CaseInsensitive), qPrintable(viewer.errorString()));
    else
        QVERIFY(viewer.errorString().isEmpty());
}

void tst_ZebPdfViewer::pictureOrientation()
{
    // Stored 200 x 100 with "turn 90 degrees": shown and measured as 100 x 200 pixels.
    QString reason;
    const QImage image = ZebPictureLoader::load(path("turned.jpg"), &reason);
    QCOMPARE(image.size(), QSize(100, 200));
    // The stored top-left quarter is now the top-right one.
    QVERIFY(isDark(image.pixel(75, 25)));
    // With the clockwise turn, shown pixel (x, y) comes from stored (y, 99 - x). Shown (75, 25) is
    // stored (25, 24), in the dark top-left quarter; shown (25, 25) is stored (25, 74), in the
    // light quarter below it. A picture left unturned or turned the other way would fail here.
    QVERIFY(!isDark(image.pixel(25, 25)));

    OrbPdfViewer viewer;
    QVERIFY(viewer.open(path("turned.jpg")));
    QVERIFY(viewer.isPicture());
    // A picture page measures one page unit per pixel, so rendering it at 100 x 200 keeps the
    // scale and the same probe point can be used again below.
    QCOMPARE(viewer.currentPageObj().rect(), QRectF(0, 0, 100, 200));
    const QImage rendered = viewer.currentPageObj().renderToImage(100, 200, ZebPdfPage::RenderForRecognition);
    QCOMPARE(rendered.size(), QSize(100, 200));
    QVERIFY(isDark(rendered.pixel(75, 25)));
}

void tst_ZebPdfViewer::pictureLoadedAhead()
{
    // A load of the picture decoded ahead gives what a plain load gives; a load of another
    // file decodes that file, and the picture decoded ahead still serves its own load.
    const QImage plain = ZebPictureLoader::load(path("turned.jpg"));
    ZebPictureLoader::loadAhead(path("turned.jpg"));
    // Loading another file between the decoding ahead and its use must neither return the waiting
    // picture nor throw it away.
    QCOMPARE(ZebPictureLoader::load(path("picture.png")).size(), QImage(path("picture.png")).size());
    QCOMPARE(ZebPictureLoader::load(path("turned.jpg")), plain);
    // A failure while decoding ahead has nowhere to be reported; the later load must still return
    // a null image and give the reason.
    ZebPictureLoader::loadAhead(path("notes.txt"));
    QString reason;
    QVERIFY(ZebPictureLoader::load(path("notes.txt"), &reason).isNull());
    QVERIFY(!reason.isEmpty());
}

void tst_ZebPdfViewer::pageNavigation()
{
    OrbPdfViewer viewer;
    QVERIFY(viewer.open(path("twelve.PDF")));
    // Attached after open(), so that only the navigation below is counted.
    QSignalSpy gotoSpy(&viewer, &ZebPdfViewer::afterGotoPageSignal);
    viewer.showPage(12);
    QCOMPARE(viewer.currPageNo(), 12);
    viewer.showNextPage(); // beyond the end: stays
    QCOMPARE(viewer.currPageNo(), 12);
    for (int outside : {0, -3, 13})
        viewer.showPage(outside);
    QCOMPARE(viewer.currPageNo(), 12);
    viewer.showPreviousPage();
    QCOMPARE(viewer.currPageNo(), 11);
    viewer.showPage(1);
    viewer.showPreviousPage();
    QCOMPARE(viewer.currPageNo(), 1);
    // The three real changes are to 12, to 11 and to 1. The calls that stay on the page, past
    // either end or with a number outside 1 to 12, announce nothing.
    QCOMPARE(gotoSpy.count(), 3);
    QCOMPARE(gotoSpy.at(0).at(0).toInt(), 12);
    QCOMPARE(gotoSpy.at(2).at(0).toInt(), 1);
    // pageIndex() counts from 0 while currPageNo() counts from 1.
    QCOMPARE(viewer.currentPageObj().pageIndex(), 0);
}

void tst_ZebPdfViewer::renderToImage()
{
    OrbPdfViewer viewer;
    QVERIFY(viewer.open(m_pdf3));
    const ZebPdfPage page = viewer.currentPageObj();
    QCOMPARE(page.rect().size().toSize(), QSize(595, 842));
    // The long side of the page at 4000 pixels, as the recognition worker asks for it.
    const double s = 4000.0 / 842.0;
    // The scale is about 4.7506, so the width asked for is 2826.6 and the image must be 2827
    // pixels wide: sizes are rounded, not cut off.
    const QImage image = page.renderToImage(595 * s, 842 * s, 0x2001);
    QCOMPARE(image.size(), QSize(qRound(595 * s), 4000));
    QVERIFY(!image.hasAlphaChannel()); // opaque, white background
    const QPointF marker = markerRect().center() * s;
    QVERIFY(isDark(image.pixel(marker.toPoint())));
    QCOMPARE(image.pixel(10, 10), qRgb(255, 255, 255));
    // The opaque picture is the transparent one blended onto white, pixel for pixel,
    // however its rows were shared out.
    const QImage clear = page.renderToImage(595 * s, 842 * s, ZebPdfPage::RenderAnnotations)
                             .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(clear.size(), image.size());
    int mismatches = 0, partial = 0;
    for (int y = 0; y < clear.height(); ++y) {
        // Reading a row as QRgb relies on four bytes per pixel, hence the conversion of the
        // transparent image to ARGB32 above.
        const QRgb *in = reinterpret_cast<const QRgb *>(clear.constScanLine(y));
        const QRgb *out = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < clear.width(); ++x) {
            // The white background's share, scaled by 255 like the colour products below. Black
            // with alpha 128 gives w = 127 * 255 = 32385, and (0 * 128 + 32385) / 255 = 127. The
            // division truncates, and the renderer has to match that to the last unit.
            const uint a = qAlpha(in[x]), w = (255 - a) * 255;
            partial += a > 0 && a < 255;
            const QRgb expected = qRgb((qRed(in[x]) * a + w) / 255, (qGreen(in[x]) * a + w) / 255,
                                       (qBlue(in[x]) * a + w) / 255);
            // The top byte of an opaque image carries no colour, so it is set to 255 before
            // comparing with qRgb(), which sets it as well.
            mismatches += (out[x] | 0xff000000u) != expected;
        }
    }
    QVERIFY(partial > 0); // the edges of the marker were really blended
    QCOMPARE(mismatches, 0);
    // The page value outlives the viewer's document.
    viewer.close();
    QCOMPARE(viewer.pageCount(), 0);
    QVERIFY(!page.renderToImage(100, 140, 0x2001).isNull());
}

void tst_ZebPdfViewer::renderToImageBounds()
{
    OrbPdfViewer viewer;
    QVERIFY(viewer.open(m_pdf3));
    const ZebPdfPage page = viewer.currentPageObj();
    QElapsedTimer timer;
    timer.start();
    // Sizes that cannot be rendered answer a null image at once, without allocating.
    QVERIFY(page.renderToImage(200000, 280000, 0x2001).isNull());
    // 1e12 does not even fit an int, so this size tests the range check as well as the pixel
    // bound.
    QVERIFY(page.renderToImage(1e12, 1e12, 0x2001).isNull());
    QVERIFY(page.renderToImage(0, 100, 0x2001).isNull());
    QVERIFY(page.renderToImage(-5, 100, 0x2001).isNull());
    // NaN makes every ordinary comparison false, so a test for "zero or less" alone would let it
    // through.
    QVERIFY(page.renderToImage(qQNaN(), 100, 0x2001).isNull());
    QVERIFY(timer.elapsed() < 2000);
    // A default-constructed page belongs to no document and must answer a null image too.
    QVERIFY(ZebPdfPage().renderToImage(100, 100, 0x2001).isNull());

    // The worker's retry loop: lower the long side by 100 until the image fits the bound.
    const qint64 saved = ZebPdfPage::maxRenderPixels();
    ZebPdfPage::setMaxRenderPixels(1000 * 1000);
    // The condition c > 0 ends the loop even if no size is ever accepted.
    double c = 4000.0;
    QImage image;
    while (c > 0 && (image = page.renderToImage(595 * c / 842, c, 0x2001)).isNull())
        c -= 100.0;
    // The bound is shared by all pages, so it is restored before the checks: a failing QVERIFY
    // returns at once and would leave the small bound to the tests that follow.
    ZebPdfPage::setMaxRenderPixels(saved);
    QVERIFY(!image.isNull());
    QVERIFY(qint64(image.width()) * image.height() <= 1000 * 1000);
    // At 1200 the image would be 848 x 1200 = 1,017,600 pixels, over the bound; at 1100 it is 777
    // x 1100 = 854,700 and fits.
    QCOMPARE(c, 1100.0);
}

void tst_ZebPdfViewer::zoomAndFit()
{
    OrbPdfViewer viewer;
    viewer.resize(700, 500);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(viewer.open(m_pdf3));
    QSignalSpy zoomSpy(&viewer, &ZebPdfViewer::afterZoomSignal);
    // Forty steps are more than the zoom range holds, so the loop also calls zoomIn() at the upper
    // limit, and the next loop does the same at the lower one.
    for (int i = 0; i < 40; ++i)
        viewer.zoomIn();
    QCOMPARE(viewer.zoomFactor(), 16.0);
    for (int i = 0; i < 40; ++i)
        viewer.zoomOut();
    QCOMPARE(viewer.zoomFactor(), 0.10);
    viewer.zoomIn();
    QCOMPARE(viewer.zoomFactor(), 0.25);
    // 40 + 40 + 1 calls: the signal comes for each call, even when the factor is already at its
    // limit.
    QCOMPARE(zoomSpy.count(), 81);

    const QRect vp = viewer.viewport()->rect();
    // The bounding rectangle is taken after mapping, so width and height are those on the screen,
    // exchanged when the page lies on its side.
    auto pageOnScreen = [&viewer]() { return viewer.mapFromScene(QRectF(0, 0, 595, 842)).boundingRect(); };
    viewer.fitHeight();
    QVERIFY(qAbs(pageOnScreen().height() - vp.height()) < 40);
    viewer.rotate(90.0, ZebPdfViewer::RotateRight); // a fitted page stays fitted when turned
    QCOMPARE(viewer.rotation(), 90);
    QVERIFY(qAbs(pageOnScreen().height() - viewer.viewport()->height()) < 40);
    viewer.rotate(90.0, ZebPdfViewer::RotateLeft);
    viewer.rotate(90.0, ZebPdfViewer::RotateLeft);
    // Two left turns from 90 pass through 0 and end at 270: the angle is reported as a positive
    // value, not as -90.
    QCOMPARE(viewer.rotation(), 270);
    viewer.rotate(90.0, ZebPdfViewer::RotateRight);
    viewer.fitWidth();
    QVERIFY(pageOnScreen().width() <= viewer.viewport()->width());
    QVERIFY(pageOnScreen().width() > viewer.viewport()->width() - 60);

    // Ctrl + wheel zooms one step per notch.
    const double before = viewer.zoomFactor();
    // An angle delta of 120 is one notch of a common mouse wheel; the empty pixel delta leaves it
    // as the only measure.
    QWheelEvent wheel(QPointF(100, 100), QPointF(viewer.viewport()->mapToGlobal(QPoint(100, 100))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer.viewport(), &wheel);
    QVERIFY(viewer.zoomFactor() > before);
}

void tst_ZebPdfViewer::drawArea_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("quarterTurns");
    QTest::newRow("100 %") << 1.0 << 0;
    QTest::newRow("50 % turned right") << 0.5 << 1;
    QTest::newRow("200 % upside down") << 2.0 << 2;
    // Turns are made to the right only, so three of them stand for one to the left.
    QTest::newRow("150 % turned left") << 1.5 << 3;
    QTest::newRow("1600 %") << 16.0 << 0;
}

void tst_ZebPdfViewer::drawArea()
{
    QFETCH(double, zoom);
    QFETCH(int, quarterTurns);
    OrbPdfViewer viewer;
    viewer.resize(800, 900);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(viewer.open(m_pdf3));
    viewer.setZoomFactor(zoom);
    for (int i = 0; i < quarterTurns; ++i)
        viewer.rotate(90.0, ZebPdfViewer::RotateRight);
    // At 1600 % only a small area fits on the screen.
    const QRectF target = zoom > 4 ? QRectF(100, 150, 20, 12) : QRectF(100, 150, 200, 120);
    // Centred after zooming and turning, so that both ends of the drag lie inside the viewport. At
    // 96 dpi and 1600 % the small area is about 427 x 256 pixels; the large one would be over 4000
    // wide.
    viewer.centerOn(target.center());

    bool emptyBeforeDraw = false;
    int beforeCount = 0;
    // The slot runs during the drag itself, so it sees the item list at the moment of the signal:
    // the announcement has to come before the new item is added.
    connect(&viewer, &ZebPdfViewer::beforeDrawItemSignal, [&]() {
        ++beforeCount;
        emptyBeforeDraw = viewer.allItems().isEmpty();
    });
    QSignalSpy dragSpy(&viewer, &ZebPdfViewer::afterDragItemSignal);
    drag(&viewer, toViewport(&viewer, target.topLeft()), toViewport(&viewer, target.bottomRight()));

    QCOMPARE(beforeCount, 1);
    QVERIFY(emptyBeforeDraw);
    QCOMPARE(viewer.allItems().size(), 1);
    QCOMPARE(dragSpy.count(), 1);
    OrbDiagramItem *item = viewer.allItems().first();
    QCOMPARE(dragSpy.at(0).at(0).value<void *>(), static_cast<void *>(item));
    const QRectF got = item->actualCoords();
    // Converted to page units: at 96 dpi and 100 % this is 1.5 / 1.333 = 1.125, at 1600 % about
    // 0.07. Width and height get twice that, since the errors of both corners add up.
    const double tolerance = 1.5 / (zoom * viewer.logicalDpiY() / 72.0); // one view pixel or so
    QVERIFY2(qAbs(got.left() - target.left()) <= tolerance && qAbs(got.top() - target.top()) <= tolerance
                 && qAbs(got.width() - target.width()) <= 2 * tolerance
                 && qAbs(got.height() - target.height()) <= 2 * tolerance,
             qPrintable(QString("got %1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));

    // The area keeps its page coordinates through later zooms and turns.
    viewer.zoomOut();
    viewer.rotate(90.0, ZebPdfViewer::RotateLeft);
    viewer.fitWidth();
    // Compared with the coordinates read after the drag, not with the target, so pixel rounding
    // plays no part.
    QCOMPARE(item->actualCoords(), got);

    // A click without dragging draws nothing and announces nothing.
    const QPoint empty = toViewport(&viewer, QPointF(500, 800));
    sendMouse(viewer.viewport(), QEvent::MouseButtonPress, empty, Qt::LeftButton);
    sendMouse(viewer.viewport(), QEvent::MouseButtonRelease, empty, Qt::NoButton);
    QCOMPARE(beforeCount, 1);
    QCOMPARE(viewer.allItems().size(), 1);
}

void tst_ZebPdfViewer::moveResizeDelete()
{
    OrbPdfViewer viewer;
    viewer.resize(800, 900);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(viewer.open(m_pdf3));
    viewer.setZoomFactor(1.0);
    viewer.rotate(90.0, ZebPdfViewer::RotateRight);
    viewer.centerOn(QPointF(250, 250));
    const QRectF area(150, 150, 200, 150);
    drag(&viewer, toViewport(&viewer, area.topLeft()), toViewport(&viewer, area.bottomRight()));
    QCOMPARE(viewer.allItems().size(), 1);
    OrbDiagramItem *item = viewer.allItems().first();
    const QRectF drawn = item->actualCoords();

    // Created after the area was drawn, so the signals of that first drag are not counted.
    QSignalSpy moveSpy(&viewer, &ZebPdfViewer::afterMoveItemSignal);
    QSignalSpy moveEndSpy(&viewer, &ZebPdfViewer::afterMoveItemEndSignal);
    QSignalSpy beforeSpy(&viewer, &ZebPdfViewer::beforeDrawItemSignal);
    // Drag the body by 30 x 20 page units (the view is turned, so the screen motion is not).
    const QPointF body = drawn.center();
    drag(&viewer, toViewport(&viewer, body), toViewport(&viewer, body + QPointF(30, 20)));
    QVERIFY(moveSpy.count() > 0);
    QCOMPARE(moveSpy.last().at(0).value<void *>(), static_cast<void *>(item));
    QCOMPARE(moveEndSpy.count(), 1);
    // A press on an existing area moves it; a drawing signal here would mean a second area was
    // started on top.
    QCOMPARE(beforeSpy.count(), 0);
    const QRectF moved = item->actualCoords();
    QVERIFY(qAbs(moved.left() - (drawn.left() + 30)) < 1.5 && qAbs(moved.top() - (drawn.top() + 20)) < 1.5);
    QVERIFY(qAbs(moved.width() - drawn.width()) < 0.01);

    // Drag the handle at the page's bottom-right corner of the area outwards.
    drag(&viewer, toViewport(&viewer, moved.bottomRight()), toViewport(&viewer, moved.bottomRight() + QPointF(40, 25)));
    const QRectF resized = item->actualCoords();
    // The corner opposite the dragged handle is the anchor and must not shift at all, hence the
    // much tighter limit than for the pixel-bound size.
    QVERIFY(qAbs(resized.topLeft().x() - moved.topLeft().x()) < 0.01);
    QVERIFY(qAbs(resized.width() - (moved.width() + 40)) < 1.5 && qAbs(resized.height() - (moved.height() + 25)) < 1.5);
    // Resizing ends with the same signal as moving.
    QCOMPARE(moveEndSpy.count(), 2);

    // Moving never leaves the page.
    drag(&viewer, toViewport(&viewer, resized.center()), toViewport(&viewer, resized.center() + QPointF(-400, -400)));
    // The area starts near (180, 170), so a move by -400 would take it past both edges; it must
    // stop at 0 on each axis.
    QCOMPARE(item->actualCoords().topLeft(), QPointF(0, 0));

    QSignalSpy delSpy(&viewer, &ZebPdfViewer::afterDelItemSignal);
    // Read before the key press, because the item must not be touched once it has been deleted.
    const int id = item->id();
    QTest::keyClick(viewer.viewport(), Qt::Key_Delete);
    QCOMPARE(delSpy.count(), 1);
    QCOMPARE(delSpy.at(0).at(0).value<QList<int>>(), QList<int>{id});
    QVERIFY(viewer.allItems().isEmpty());
    QTest::keyClick(viewer.viewport(), Qt::Key_Delete); // nothing selected: no signal
    QCOMPARE(delSpy.count(), 1);

    viewer.addItem(QRectF(10, 10, 50, 50));
    viewer.addItem(QRectF(-100, -100, 50, 50)); // outside the page: refused
    QCOMPARE(viewer.allItems().size(), 1);
    viewer.clearItems();
    QVERIFY(viewer.allItems().isEmpty());
}

void tst_ZebPdfViewer::paintsPage_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("quarterTurns");
    QTest::addColumn<bool>("pageTurned"); // the page itself says "shown turned by 90 degrees"
    // A zoom of 0 leaves the factor as open() set it; paintsPage() calls setZoomFactor() only for
    // values above 0.
    QTest::newRow("fitted") << 0.0 << 0 << false;
    QTest::newRow("turned right") << 0.0 << 1 << false;
    QTest::newRow("upside down") << 1.0 << 2 << false;
    QTest::newRow("tiles at 1600 % turned left") << 16.0 << 3 << false;
    QTest::newRow("page turned by the document") << 1.0 << 0 << true;
    QTest::newRow("page turned by the document, tiles") << 16.0 << 1 << true;
}

void tst_ZebPdfViewer::paintsPage()
{
    QFETCH(double, zoom);
    QFETCH(int, quarterTurns);
    QFETCH(bool, pageTurned);
    QString file = m_pdf3;
    if (pageTurned) {
        file = path("rotated.pdf");
        const QString qpdf = QStandardPaths::findExecutable("qpdf");
        if (qpdf.isEmpty())
            QSKIP("qpdf is not installed; no fixture with a turned page");
        // The turned file stays in the shared directory, so the second row that needs it finds it
        // ready.
        if (!QFile::exists(file))
            QCOMPARE(QProcess::execute(qpdf, {"--rotate=+90", m_pdf3, file}), 0);
    }
    OrbPdfViewer viewer;
    viewer.resize(600, 700);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(viewer.open(file));
    // A page turned by the document shows its marker at the turned place: 842 - y - h, x.
    const QRectF marker = pageTurned ? QRectF(842 - ViewerFixtures::markerRect().bottom(), ViewerFixtures::markerRect().left(), 50, 50)
                                         : ViewerFixtures::markerRect();
    if (zoom > 0)
        viewer.setZoomFactor(zoom);
    for (int i = 0; i < quarterTurns; ++i)
        viewer.rotate(90.0, ZebPdfViewer::RotateRight);
    const QPointF corner = marker.topLeft();
    // With the corner in the middle, both probe points stay in view: at 96 dpi and 1600 %, 5 page
    // units are about 107 pixels, well inside the 600 x 700 window.
    viewer.centerOn(corner);
    QVERIFY(waitRendered(&viewer));
    const QImage shot = viewer.viewport()->grab().toImage();
    // The grabbed image is in device pixels and the mapped points in logical ones, so on a scaled
    // screen the points must be multiplied by this ratio.
    const double dpr = shot.devicePixelRatio();
    // The black marker square is where the page says, and just outside it the page is white.
    const QPoint inside = (QPointF(toViewport(&viewer, corner + QPointF(5, 5))) * dpr).toPoint();
    const QPoint beside = (QPointF(toViewport(&viewer, corner - QPointF(5, 5))) * dpr).toPoint();
    // Checked first, because reading a pixel outside the image gives no meaningful colour.
    QVERIFY(shot.rect().contains(inside) && shot.rect().contains(beside));
    QVERIFY(isDark(shot.pixel(inside)));
    QCOMPARE(qGray(shot.pixel(beside)), 255);
}

void tst_ZebPdfViewer::zoomKeepsPictureWhileRendering()
{
    OrbPdfViewer viewer;
    viewer.resize(600, 700);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(viewer.open(m_pdf3));
    viewer.setZoomFactor(1.0);
    viewer.centerOn(markerRect().center());
    // The picture at the old scale must be complete first, or there would be nothing to fill in
    // with after the zoom.
    QVERIFY(waitRendered(&viewer));
    // Right after zooming nothing at the new scale can be there yet (results arrive through the
    // event loop); the old picture, scaled, must fill in instead of a blank page.
    viewer.setZoomFactor(2.0);
    viewer.centerOn(markerRect().center());
    // grab() paints directly without running the event loop, so no new result can slip in before
    // the check that follows.
    const QImage shot = viewer.viewport()->grab().toImage();
    QVERIFY(!viewer.isPageRendered());
    const QPoint marker = (QPointF(toViewport(&viewer, markerRect().center())) * shot.devicePixelRatio()).toPoint();
    QVERIFY(isDark(shot.pixel(marker)));
    QVERIFY(waitRendered(&viewer));
}

void tst_ZebPdfViewer::renderFromSecondThread()
{
    OrbPdfViewer viewer;
    viewer.resize(600, 700);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QVERIFY(viewer.open(path("twelve.PDF")));
    // Added once and expected by the worker in every round: turning pages and zooming must neither
    // remove the area nor change its coordinates.
    viewer.addItem(QRectF(50, 60, 200, 100));

    // The recognition worker's calls, from its own thread, while the GUI thread zooms,
    // turns pages and paints.
    QAtomicInt failures = 0;
    // The worker counts failures instead of using QVERIFY, which would only return from the
    // lambda; the GUI thread checks the count at the end.
    QAtomicInt done = 0;
    std::unique_ptr<QThread> worker(QThread::create([&]() {
        for (int i = 0; i < 12; ++i) {
            const QList<OrbDiagramItem *> items = viewer.allItems();
            if (items.size() != 1 || items.first()->actualCoords() != QRectF(50, 60, 200, 100))
                failures.ref();
            // The page is held as a value, so its size and its rendering belong to the same page
            // even if the GUI thread turns to another one in between.
            const ZebPdfPage page = viewer.currentPageObj();
            const QRectF rect = page.rect();
            const QImage image = page.renderToImage(rect.width() * 3, rect.height() * 3, 0x2001);
            if (image.size() != QSize(qRound(rect.width() * 3), qRound(rect.height() * 3)))
                failures.ref();
        }
        done.ref();
    }));
    worker->start();
    int round = 0;
    while (!done.loadAcquire()) {
        // Runs through pages 1 to 12 and starts again; zooming out and in by turns keeps the
        // factor near its start and away from large renderings.
        viewer.showPage(1 + round % 12);
        round % 2 ? viewer.zoomIn() : viewer.zoomOut();
        viewer.viewport()->repaint();
        // Delivers finished renderings and other queued events, which would otherwise pile up
        // while this loop runs.
        QCoreApplication::processEvents();
        ++round;
    }
    // The work is already done when the loop ends, so this waits only for the thread to finish,
    // before the locals it refers to are destroyed.
    QVERIFY(worker->wait(30000));
    QCOMPARE(failures.loadAcquire(), 0);
    // At least two rounds must have run, or the worker finished with hardly any activity beside it
    // and the test showed nothing.
    QVERIFY(round > 1);
}

// Supplies main() with the application object that widgets need. The include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_ZebPdfViewer)
#include "tst_zebpdfviewer.moc"
