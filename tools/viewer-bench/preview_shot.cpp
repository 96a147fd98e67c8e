// Shows the document preview with a PDF page, draws an identification area on it with
// synthetic mouse events and saves a picture of the screen.
//
//   preview-shot FILE.pdf OUT.png
//
// Meant to run on a real or virtual X display (Xvfb), where the screen grab shows what a user sees.

#include <OrbPDFPreviewFrame.h>
#include <OrbDiagramItem.h>
#include <OrbPdfViewer.h>
#include <OrbSettings.h>
#include <QuillEngine.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void mouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: preview-shot FILE.pdf OUT.png\n");
        return 2;
    }
    QTemporaryDir dir;
    OrbSettings::setStoreFile(dir.filePath(QStringLiteral("settings.ini")));
    QuillEngine engine;

    OrbPDFPreviewFrame frame(nullptr);
    frame.setWindowTitle(QStringLiteral("Preview"));
    frame.resize(900, 1000);
    frame.move(0, 0);
    frame.show();
    frame.openDocument(QString::fromLocal8Bit(argv[1]));
    OrbPdfViewer *viewer = frame.pdfViewer();
    if (viewer->pageCount() < 1) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(viewer->errorString()));
        return 1;
    }
    wait(500);
    viewer->fitWidth();
    wait(300);
    // An area over the upper part of the page, dragged from top-left to bottom-right.
    const QRectF page = viewer->currentPageObj().rect();
    const QPoint a = viewer->mapFromScene(QPointF(page.width() * 0.08, page.height() * 0.12));
    const QPoint b = viewer->mapFromScene(QPointF(page.width() * 0.92, page.height() * 0.45));
    QWidget *vp = viewer->viewport();
    mouse(vp, QEvent::MouseButtonPress, a, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
        mouse(vp, QEvent::MouseMove, a + (b - a) * i / 8, Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, b, Qt::NoButton);
    wait(800);
    const QRectF area = viewer->allItems().isEmpty() ? QRectF() : viewer->allItems().first()->actualCoords();
    std::printf("page %gx%g, area %g,%g %gx%g (page units), zoom %.0f %%\n", page.width(), page.height(), area.x(), area.y(),
                area.width(), area.height(), viewer->zoomFactor() * 100);
    if (qEnvironmentVariableIsSet("PREVIEW_SHOT_DEBUG"))
        std::printf("viewport %dx%d, page on screen %dx%d, hbar max %d visible %d, vbar visible %d, viewer %dx%d at %d\n", vp->width(), vp->height(),
                    viewer->mapFromScene(page).boundingRect().width(), viewer->mapFromScene(page).boundingRect().height(),
                    viewer->horizontalScrollBar()->maximum() - viewer->horizontalScrollBar()->minimum(), viewer->horizontalScrollBar()->isVisible(), viewer->verticalScrollBar()->isVisible(), viewer->width(), viewer->height(), viewer->mapTo(&frame, QPoint(0, 0)).y());
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, frame.width(), frame.height());
    return shot.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
