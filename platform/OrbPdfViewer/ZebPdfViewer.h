#pragma once

#include "OrbPdfViewerExport.h"
#include "ZebPdfPage.h"

#include <QGraphicsView>
#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

class OrbDiagramItem;
class ZebPdfDocument;
class ZebPageItem;
class ZebPageRenderer;
class QRubberBand;

// Shows one page of a PDF or a picture, zooms and rotates it, and lets the user draw, move,
// resize and delete identification areas on it. Pages are rendered in a background thread pool
// and cached; the scene's units are the page units of the unrotated page.
//
// Thread use: allItems(), currentPageObj(), picture(), pageCount(), currPageNo() and, on the returned
// objects, actualCoords(), rect() and renderToImage() may be called from another thread while
// the GUI thread paints. Everything else belongs to the GUI thread.
class ORBPDFVIEWER_EXPORT ZebPdfViewer : public QGraphicsView
{
    Q_OBJECT
public:
    enum RotateDiretion { RotateLeft = -1, RotateRight = 1 };
    Q_ENUM(RotateDiretion)

    explicit ZebPdfViewer(QWidget *parent = nullptr);
    ~ZebPdfViewer() override;

    // Loads a PDF or a picture (PNG, BMP, JPEG, GIF) and shows its first page fitted into the view.
    // On failure nothing is shown, pageCount() is 0 and errorString() says why. Returns success.
    bool open(const QString &path);
    void close();
    QString errorString() const;
    QString documentPath() const;
    bool isPicture() const;
    // An open picture as its loader gave it (shared, not copied); null for a PDF.
    QImage picture() const;

    int pageCount() const;
    int currPageNo() const; // 1-based; 0 when nothing is open
    void showPage(int pageNo); // ignored outside 1..pageCount()
    void showNextPage();
    void showPreviousPage();

    // Zoom: a factor of 1.0 shows a PDF at its printed size and a picture at one pixel per pixel.
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitHeight();
    double zoomFactor() const;
    void setZoomFactor(double factor); // bounded to minZoom()..maxZoom()
    static double minZoom() { return 0.10; }
    static double maxZoom() { return 16.0; }

    // Turns the page by angle degrees (a multiple of 90) in the given direction.
    void rotate(double angle, RotateDiretion direction);
    int rotation() const; // 0, 90, 180 or 270, clockwise

    // NoDrag (the default) draws areas with the left button; ScrollHandDrag pans instead.
    void setPdfDragMode(QGraphicsView::DragMode mode);

    QList<OrbDiagramItem *> allItems() const;
    void clearItems();
    OrbDiagramItem *addItem(const QRectF &pageRect); // an area given in page units
    void deleteSelectedItems();

    ZebPdfPage currentPageObj() const; // null page when nothing is open

    // Memory budget of the rendered-page cache, in bytes (default 256 MB).
    void setCacheBudget(qint64 bytes);
    // True when the shown page is fully rendered at the current zoom (used by benchmarks and tests).
    bool isPageRendered() const;

signals:
    void beforeDrawItemSignal();
    void afterDrawItemSignal(void *item);
    void afterMoveItemSignal(void *item);
    void afterMoveItemEndSignal();
    void afterDragItemSignal(void *item);
    void afterDelItemSignal(QList<int> itemIdList);
    void afterRotateSignal(double dAngle);
    void afterGotoPageSignal(int pageNo);
    void afterZoomSignal();
    // The shown page has been painted completely at the current zoom for the first time.
    void pageRendered(int pageNo);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class FitMode { None, Width, Height, Page };
    enum class Gesture { None, Pending, Drawing, Moving, Resizing, Panning };

    void applyTransform();
    void applyFit();
    void setPageIndex(int index);
    void clampItemsToPage();
    double baseScale() const; // view pixels per page unit at zoom 1.0
    QRectF pageRectInScene() const;
    QRectF sceneRectFromViewport(const QPoint &a, const QPoint &b) const;

    std::shared_ptr<ZebPdfDocument> m_document; // guarded by m_stateMutex
    int m_pageIndex = -1;                       // guarded by m_stateMutex
    QList<OrbDiagramItem *> m_items;            // guarded by m_stateMutex
    mutable QMutex m_stateMutex;

    QString m_path;
    QString m_errorString;
    ZebPageItem *m_pageItem = nullptr;
    ZebPageRenderer *m_renderer = nullptr;
    double m_zoom = 1.0;
    int m_rotation = 0;
    FitMode m_fitMode = FitMode::Page;
    DragMode m_pdfDragMode = NoDrag;
    int m_nextItemId = 1;

    Gesture m_gesture = Gesture::None;
    QPoint m_pressPos;
    QPoint m_lastPos;
    QRectF m_pressItemRect;
    OrbDiagramItem *m_activeItem = nullptr;
    int m_activeHandle = -1;
    QRubberBand *m_rubberBand = nullptr;
    int m_wheelRemainder = 0;
    bool m_pageComplete = false;
    bool m_pageReportedDone = false;
};
