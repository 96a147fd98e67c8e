/*
 * Turns user and program actions into one displayed page with areas on it. Opening a document or
 * changing page ends in setPageIndex(), which hands the page to the page item and then goes
 * through applyFit() or applyTransform(); zooming, turning and resizing end in the same two. Scene
 * coordinates stay those of the unturned page, which lets areas keep their values at any zoom or
 * rotation. Mouse input runs through m_gesture from press to release. Document, page index and
 * area list sit behind m_stateMutex, which must be free when signals go out or the locking getters
 * are called.
 */
#include "ZebPdfViewer.h"

#include "OrbDiagramItem.h"
#include "ZebPageItem_p.h"
#include "ZebPageRenderer_p.h"
#include "ZebPdfDocument_p.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>

namespace {

// Zoom steps, as factors of the printed size.
const double ZoomSteps[] = {0.10, 0.25, 0.33, 0.50, 0.67, 0.75, 0.90, 1.00, 1.10, 1.25, 1.50, 1.75,
                            2.00, 2.50, 3.00, 4.00, 5.00, 6.00, 8.00, 10.0, 12.0, 16.0};
// Empty view border around the page when fitting, in view pixels.
constexpr int FitMargin = 12;
// Pixels kept free when fitting, since the view rounds the scene outwards and would show a scroll bar.
constexpr double FitSlack = 4.0;
// Areas smaller than this many view pixels on either side are taken as a click, not a drawing.
constexpr int MinAreaPixels = 4;

// Handles are named after the sides of the unturned page, so the cursor has to follow the
// rotation: at 90 degrees, 90 / 45 = 2 places are added, modulo 8. Body and negative values leave
// early, as they have no direction to turn.
Qt::CursorShape cursorForHandle(int handle, int rotation)
{
    if (handle == OrbDiagramItem::Body)
        return Qt::SizeAllCursor;
    if (handle < 0)
        return Qt::CrossCursor;
    // A quarter turn moves each handle two places round the rectangle.
    const int visual = (handle + rotation / 45) % 8;
    switch (visual) {
    case OrbDiagramItem::TopLeft:
    case OrbDiagramItem::BottomRight: return Qt::SizeFDiagCursor;
    case OrbDiagramItem::TopRight:
    case OrbDiagramItem::BottomLeft: return Qt::SizeBDiagCursor;
    case OrbDiagramItem::Top:
    case OrbDiagramItem::Bottom: return Qt::SizeVerCursor;
    default: return Qt::SizeHorCursor;
    }
}

} // namespace

ZebPdfViewer::ZebPdfViewer(QWidget *parent) : QGraphicsView(parent)
{
    // Queued signal connections can carry only registered types, and the renderer works in
    // background threads.
    qRegisterMetaType<ZebRenderKey>("ZebRenderKey");
    setScene(new QGraphicsScene(this));
    setBackgroundBrush(QColor(0xd5, 0xd9, 0xde));
    setAlignment(Qt::AlignCenter);
    setTransformationAnchor(AnchorViewCenter);
    setResizeAnchor(AnchorViewCenter);
    setViewportUpdateMode(SmartViewportUpdate);
    setOptimizationFlag(DontAdjustForAntialiasing, true);
    setRenderHint(QPainter::Antialiasing, true);
    setFrameShape(QFrame::NoFrame);
    setDragMode(NoDrag);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::CrossCursor);

    m_renderer = new ZebPageRenderer(this);
    m_pageItem = new ZebPageItem(m_renderer);
    m_pageItem->setZValue(0);
    scene()->addItem(m_pageItem);
    m_pageItem->onPainted = [this](bool complete) {
        if (complete && !m_pageReportedDone) {
            // Set before the signal, so a repaint caused by a slot does not report the page a
            // second time.
            m_pageReportedDone = true;
            emit pageRendered(currPageNo());
        }
        m_pageComplete = complete;
    };
    connect(m_renderer, &ZebPageRenderer::rendered, this, [this](const ZebRenderKey &key) {
        if (key.page == m_pageItem->pageIndex())
            m_pageItem->update();
    });
    m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_rubberBand->hide();
}

ZebPdfViewer::~ZebPdfViewer()
{
    // The renderer's thread pool must stop before the page item goes.
    delete m_renderer;
    // The page item belongs to the scene, a child of this view, and so outlives this destructor
    // body. Its callback captures this and is cut off before the members it writes to are gone.
    m_renderer = nullptr;
    m_pageItem->onPainted = nullptr;
}

bool ZebPdfViewer::open(const QString &path)
{
    QString reason;
    // Loading comes before close(), but the old document goes in either case: a failed open leaves
    // the viewer empty, with only the reason kept.
    std::shared_ptr<ZebPdfDocument> document = ZebPdfDocument::load(path, &reason);
    close();
    if (!document) {
        m_errorString = reason;
        return false;
    }
    m_path = path;
    m_errorString.clear();
    m_renderer->setDocument(document);
    {
        QMutexLocker lock(&m_stateMutex);
        m_document = document;
    }
    // Rotation and fit mode are reset before setPageIndex(), because the fit it computes depends
    // on both. The zoom needs no reset, since fitting replaces it.
    m_rotation = 0;
    m_pageItem->setViewRotation(0);
    m_fitMode = FitMode::Page;
    setPageIndex(0);
    return true;
}

void ZebPdfViewer::close()
{
    clearItems();
    m_renderer->setDocument(nullptr);
    {
        QMutexLocker lock(&m_stateMutex);
        m_document.reset();
        m_pageIndex = -1;
    }
    m_pageItem->setPage(nullptr, -1);
    m_path.clear();
    // A null rectangle gives up the fixed scene area that applyTransform() had set.
    scene()->setSceneRect(QRectF());
    m_pageComplete = false;
}

QString ZebPdfViewer::errorString() const
{
    return m_errorString;
}

QString ZebPdfViewer::documentPath() const
{
    return m_path;
}

bool ZebPdfViewer::isPicture() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_document && m_document->isPicture();
}

QImage ZebPdfViewer::picture() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_document ? m_document->picture() : QImage();
}

int ZebPdfViewer::pageCount() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_document ? m_document->pageCount() : 0;
}

int ZebPdfViewer::currPageNo() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_document ? m_pageIndex + 1 : 0;
}

void ZebPdfViewer::showPage(int pageNo)
{
    // The page already shown stays as it is (scroll position included).
    if (pageNo < 1 || pageNo > pageCount() || pageNo == currPageNo())
        return;
    setPageIndex(pageNo - 1);
}

void ZebPdfViewer::showNextPage()
{
    showPage(currPageNo() + 1);
}

void ZebPdfViewer::showPreviousPage()
{
    showPage(currPageNo() - 1);
}

void ZebPdfViewer::setPageIndex(int index)
{
    std::shared_ptr<ZebPdfDocument> document;
    {
        // The lock ends with this block. The mutex is not recursive, and baseScale() takes it
        // again through isPicture() further down, so holding it longer would deadlock.
        QMutexLocker lock(&m_stateMutex);
        m_pageIndex = index;
        document = m_document;
    }
    m_renderer->cancelQueued();
    m_pageReportedDone = false;
    m_pageComplete = false;
    // The page item must have the new page before the areas are clamped and the view is fitted, as
    // both read the page rectangle from it.
    m_pageItem->setPage(document, index);
    clampItemsToPage();
    if (m_fitMode != FitMode::None)
        applyFit();
    else
        applyTransform();
    // Has to follow the new transform, which changes the scroll range. The signal after it carries
    // the 1-based number.
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    emit afterGotoPageSignal(index + 1);
}

double ZebPdfViewer::baseScale() const
{
    if (isPicture())
        return 1.0;
    // PDF page units are 1/72 inch: on a 96 dpi screen one point takes 96 / 72 = 1.33 view pixels
    // at zoom 1.0.
    return logicalDpiY() / 72.0;
}

QRectF ZebPdfViewer::pageRectInScene() const
{
    return m_pageItem->boundingRect();
}

void ZebPdfViewer::applyTransform()
{
    const double scale = m_zoom * baseScale();
    QTransform t;
    t.scale(scale, scale);
    t.rotate(m_rotation);
    setTransform(t);
    // A margin of a few view pixels round the page, whatever the zoom.
    const QRectF page = pageRectInScene();
    // The scene rectangle is in page units, so the margin is divided by the scale: at scale 2.0 it
    // is 12 / 2 = 6 units, again 12 pixels on screen.
    const double margin = FitMargin / scale;
    scene()->setSceneRect(page.adjusted(-margin, -margin, margin, margin));
    QList<OrbDiagramItem *> items;
    {
        QMutexLocker lock(&m_stateMutex);
        items = m_items;
    }
    for (OrbDiagramItem *item : qAsConst(items))
        item->setPixelScale(scale);
    // A new scale or rotation counts as a new picture of the page, so pageRendered() may be sent
    // once more when it is complete.
    m_pageReportedDone = false;
    viewport()->update();
}

void ZebPdfViewer::applyFit()
{
    const QRectF page = pageRectInScene();
    // Without a page or enough room the divisions below would give an infinite or negative zoom;
    // the current zoom is kept instead.
    if (page.isEmpty() || viewport()->width() <= 2 * FitMargin || viewport()->height() <= 2 * FitMargin) {
        applyTransform();
        return;
    }
    // After a quarter turn the page's height runs along the view's width, so the two sides change
    // places.
    const bool turned = m_rotation == 90 || m_rotation == 270;
    const double w = (turned ? page.height() : page.width()) * baseScale();
    const double h = (turned ? page.width() : page.height()) * baseScale();
    // Example: a page of 600 x 900 points at 96 dpi is 800 x 1200 pixels. In a view of 1000 x 800,
    // byWidth is 972 / 800 = 1.215 and byHeight 772 / 1200 = 0.643; FitMode::Page takes the
    // smaller, so the whole page shows.
    const double byWidth = (viewport()->width() - 2.0 * FitMargin - FitSlack) / w;
    const double byHeight = (viewport()->height() - 2.0 * FitMargin - FitSlack) / h;
    double zoom = m_zoom;
    switch (m_fitMode) {
    case FitMode::Width: {
        // A vertical scroll bar will take part of the width when the page gets taller than the view.
        zoom = byWidth;
        // A bar that is already visible has been taken off the viewport width, so its width is
        // subtracted only while it is hidden.
        if (h * zoom > viewport()->height() && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
            && !verticalScrollBar()->isVisible())
            zoom = (viewport()->width() - verticalScrollBar()->sizeHint().width() - 2.0 * FitMargin - FitSlack) / w;
        break;
    }
    case FitMode::Height: zoom = byHeight; break;
    case FitMode::Page: zoom = qMin(byWidth, byHeight); break;
    case FitMode::None: break;
    }
    m_zoom = qBound(minZoom(), zoom, maxZoom());
    applyTransform();
}

void ZebPdfViewer::zoomIn()
{
    // Finds the first step above the current zoom. The factor 1.001 keeps a zoom that equals a
    // step but for rounding from finding itself: 1.00 goes to 1.10, and a fitted 0.643 goes to
    // 0.67.
    const double *next = std::upper_bound(std::begin(ZoomSteps), std::end(ZoomSteps), m_zoom * 1.001);
    setZoomFactor(next == std::end(ZoomSteps) ? maxZoom() : *next);
}

void ZebPdfViewer::zoomOut()
{
    // The mirror of zoomIn(): lower_bound finds the first step not below the current zoom, and the
    // one before it is taken. 1.00 goes to 0.90, and 0.643 to 0.50.
    const double *prev = std::lower_bound(std::begin(ZoomSteps), std::end(ZoomSteps), m_zoom * 0.999);
    setZoomFactor(prev == std::begin(ZoomSteps) ? minZoom() : *(prev - 1));
}

void ZebPdfViewer::fitWidth()
{
    // The mode stays on after this call: page changes, turns and resizes fit again until
    // setZoomFactor() ends it.
    m_fitMode = FitMode::Width;
    applyFit();
    emit afterZoomSignal();
}

void ZebPdfViewer::fitHeight()
{
    m_fitMode = FitMode::Height;
    applyFit();
    emit afterZoomSignal();
}

double ZebPdfViewer::zoomFactor() const
{
    return m_zoom;
}

void ZebPdfViewer::setZoomFactor(double factor)
{
    // An explicit zoom ends fitting, otherwise the next resize would overwrite it. zoomIn() and
    // zoomOut() come through here too.
    m_fitMode = FitMode::None;
    m_zoom = qBound(minZoom(), factor, maxZoom());
    applyTransform();
    emit afterZoomSignal();
}

void ZebPdfViewer::rotate(double angle, RotateDiretion direction)
{
    const int quarterTurns = qRound(angle / 90.0);
    if (quarterTurns == 0)
        return;
    const int step = direction == RotateLeft ? -quarterTurns : quarterTurns;
    // The remainder of a negative number is negative in C++, hence the second step: from 0, one
    // turn left gives -90, then 270. The result stays within 0, 90, 180 and 270, which applyFit()
    // and cursorForHandle() rely on.
    m_rotation = ((m_rotation + step * 90) % 360 + 360) % 360;
    m_pageItem->setViewRotation(m_rotation);
    m_renderer->cancelQueued();
    if (m_fitMode != FitMode::None)
        applyFit();
    else
        applyTransform();
    emit afterRotateSignal(direction == RotateLeft ? -angle : angle);
}

int ZebPdfViewer::rotation() const
{
    return m_rotation;
}

void ZebPdfViewer::setPdfDragMode(QGraphicsView::DragMode mode)
{
    m_pdfDragMode = mode;
    // Only hand dragging is left to the base class. Any other mode becomes NoDrag there, as this
    // class runs its own rubber band.
    setDragMode(mode == ScrollHandDrag ? ScrollHandDrag : NoDrag);
    viewport()->setCursor(mode == ScrollHandDrag ? Qt::OpenHandCursor : Qt::CrossCursor);
}

QList<OrbDiagramItem *> ZebPdfViewer::allItems() const
{
    QMutexLocker lock(&m_stateMutex);
    // The caller gets a copy of the list, not of the areas: the pointers end with clearItems() or
    // deleteSelectedItems().
    return m_items;
}

void ZebPdfViewer::clearItems()
{
    QList<OrbDiagramItem *> items;
    {
        QMutexLocker lock(&m_stateMutex);
        // The list is emptied under the lock and the areas are deleted after it, so allItems()
        // returns either the full list or none. Unlike deleteSelectedItems(), this sends no
        // signal.
        items.swap(m_items);
    }
    // A press on empty page has no active item, so its gesture survives a listener that clears the
    // areas during beforeDrawItemSignal().
    if (items.contains(m_activeItem)) {
        m_activeItem = nullptr;
        m_gesture = Gesture::None;
    }
    qDeleteAll(items);
}

OrbDiagramItem *ZebPdfViewer::addItem(const QRectF &pageRect)
{
    // The part outside the page is cut off: on a page of 600 x 800, an area at 550,700 sized 100 x
    // 200 becomes 50 x 100. One that misses the page is refused before an id is used up.
    const QRectF area = pageRect.normalized().intersected(pageRectInScene());
    if (area.isEmpty())
        return nullptr;
    auto *item = new OrbDiagramItem(m_nextItemId++, area);
    item->setPixelScale(m_zoom * baseScale());
    scene()->addItem(item);
    QMutexLocker lock(&m_stateMutex);
    m_items.append(item);
    return item;
}

void ZebPdfViewer::deleteSelectedItems()
{
    QList<OrbDiagramItem *> doomed;
    {
        QMutexLocker lock(&m_stateMutex);
        for (OrbDiagramItem *item : qAsConst(m_items)) {
            if (item->isSelected())
                doomed.append(item);
        }
        for (OrbDiagramItem *item : qAsConst(doomed))
            m_items.removeOne(item);
    }
    if (doomed.isEmpty())
        return;
    // Ids are collected before the areas are deleted, because the signal goes out afterwards, when
    // pointers would no longer be valid.
    QList<int> ids;
    for (OrbDiagramItem *item : qAsConst(doomed)) {
        ids.append(item->id());
        if (item == m_activeItem) {
            m_activeItem = nullptr;
            m_gesture = Gesture::None;
        }
    }
    qDeleteAll(doomed);
    emit afterDelItemSignal(ids);
}

ZebPdfPage ZebPdfViewer::currentPageObj() const
{
    // Document and index are read under one lock, so a page index is not paired with a document
    // from a later open().
    QMutexLocker lock(&m_stateMutex);
    return ZebPdfPage(m_document, m_pageIndex);
}

void ZebPdfViewer::setCacheBudget(qint64 bytes)
{
    m_renderer->setBudget(bytes);
}

bool ZebPdfViewer::isPageRendered() const
{
    return m_pageComplete;
}

void ZebPdfViewer::clampItemsToPage()
{
    const QRectF page = pageRectInScene();
    for (OrbDiagramItem *item : allItems()) {
        const QRectF r = item->actualCoords().intersected(page);
        // Areas stay when the page changes and are cut to the new page for good; going back does
        // not restore them. One lying wholly outside keeps its old rectangle rather than becoming
        // empty.
        if (!r.isEmpty())
            item->setActualCoords(r);
    }
}

QRectF ZebPdfViewer::sceneRectFromViewport(const QPoint &a, const QPoint &b) const
{
    // Two corners are enough, as quarter turns keep the sides parallel to the axes. Normalizing
    // covers drags up or to the left and turned pages, where the corners arrive swapped.
    const QRectF r(mapToScene(a), mapToScene(b));
    return r.normalized().intersected(pageRectInScene());
}

void ZebPdfViewer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pdfDragMode == ScrollHandDrag || pageCount() < 1) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pressPos = m_lastPos = event->pos();
    m_activeItem = nullptr;
    m_activeHandle = OrbDiagramItem::NoHandle;
    // Topmost first: the newest area wins where areas overlap.
    const QList<OrbDiagramItem *> items = allItems();
    for (int i = items.size() - 1; i >= 0; --i) {
        const OrbDiagramItem::Handle handle = items.at(i)->handleAt(event->pos(), this);
        if (handle != OrbDiagramItem::NoHandle) {
            m_activeItem = items.at(i);
            m_activeHandle = handle;
            break;
        }
    }
    if (m_activeItem) {
        scene()->clearSelection();
        m_activeItem->setSelected(true);
        // Moves and resizes are computed from this rectangle, and the release compares with it to
        // see whether anything changed.
        m_pressItemRect = m_activeItem->actualCoords();
        m_gesture = m_activeHandle == OrbDiagramItem::Body ? Gesture::Moving : Gesture::Resizing;
    } else {
        scene()->clearSelection();
        // Drawing begins only once the pointer has moved far enough, so a plain click just clears
        // the selection.
        m_gesture = Gesture::Pending;
    }
    event->accept();
}

void ZebPdfViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (m_gesture == Gesture::None) {
        if (m_pdfDragMode != ScrollHandDrag && pageCount() > 0 && !(event->buttons() & Qt::LeftButton)) {
            int handle = OrbDiagramItem::NoHandle;
            const QList<OrbDiagramItem *> items = allItems();
            for (int i = items.size() - 1; i >= 0 && handle == OrbDiagramItem::NoHandle; --i)
                handle = items.at(i)->handleAt(event->pos(), this);
            viewport()->setCursor(cursorForHandle(handle, m_rotation));
        }
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->pos();
    const QRectF page = pageRectInScene();
    switch (m_gesture) {
    case Gesture::Pending:
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        // A new area starts: listeners may remove the old ones now, before it exists.
        emit beforeDrawItemSignal();
        m_gesture = Gesture::Drawing;
        m_rubberBand->show();
        Q_FALLTHROUGH();
    case Gesture::Drawing: {
        const QRectF area = sceneRectFromViewport(m_pressPos, pos);
        m_rubberBand->setGeometry(mapFromScene(area).boundingRect());
        break;
    }
    case Gesture::Moving: {
        if (!m_activeItem)
            break;
        // Measured from the press rather than the last event, so clamping does not add up: after
        // pushing against an edge, the area meets the pointer again. Mapping both points takes
        // zoom and rotation into account.
        const QPointF delta = mapToScene(pos) - mapToScene(m_pressPos);
        QRectF r = m_pressItemRect.translated(delta);
        // Slide along the page edges rather than leaving the page.
        r.moveLeft(qBound(page.left(), r.left(), page.right() - r.width()));
        r.moveTop(qBound(page.top(), r.top(), page.bottom() - r.height()));
        m_activeItem->setActualCoords(r);
        emit afterMoveItemSignal(m_activeItem);
        break;
    }
    case Gesture::Resizing: {
        if (!m_activeItem)
            break;
        QPointF p = mapToScene(pos);
        p.setX(qBound(page.left(), p.x(), page.right()));
        p.setY(qBound(page.top(), p.y(), page.bottom()));
        QRectF r = m_pressItemRect;
        switch (m_activeHandle) {
        case OrbDiagramItem::TopLeft: r.setTopLeft(p); break;
        case OrbDiagramItem::Top: r.setTop(p.y()); break;
        case OrbDiagramItem::TopRight: r.setTopRight(p); break;
        case OrbDiagramItem::Right: r.setRight(p.x()); break;
        case OrbDiagramItem::BottomRight: r.setBottomRight(p); break;
        case OrbDiagramItem::Bottom: r.setBottom(p.y()); break;
        case OrbDiagramItem::BottomLeft: r.setBottomLeft(p); break;
        case OrbDiagramItem::Left: r.setLeft(p.x()); break;
        default: break;
        }
        // An edge may be dragged past its opposite: with left 100 and right 200, pulling the right
        // edge to 60 gives a width of -40, which becomes 60 to 100.
        m_activeItem->setActualCoords(r.normalized());
        emit afterMoveItemSignal(m_activeItem);
        break;
    }
    default: break;
    }
    m_lastPos = pos;
    event->accept();
}

void ZebPdfViewer::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_gesture == Gesture::None) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    const Gesture gesture = m_gesture;
    // Cleared before the signals below, so their slots find the gesture finished.
    m_gesture = Gesture::None;
    if (gesture == Gesture::Drawing) {
        m_rubberBand->hide();
        const QRectF area = sceneRectFromViewport(m_pressPos, event->pos());
        const QRect onScreen = mapFromScene(area).boundingRect();
        // The limit is checked in view pixels, so it means the same hand movement at any zoom.
        if (onScreen.width() >= MinAreaPixels && onScreen.height() >= MinAreaPixels) {
            if (OrbDiagramItem *item = addItem(area)) {
                item->setSelected(true);
                emit afterDrawItemSignal(item);
                emit afterDragItemSignal(item);
            }
        }
    } else if (gesture == Gesture::Moving || gesture == Gesture::Resizing) {
        if (m_activeItem && m_activeItem->actualCoords() != m_pressItemRect)
            emit afterMoveItemEndSignal();
    }
    m_activeItem = nullptr;
    event->accept();
}

void ZebPdfViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelectedItems();
        event->accept();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
            zoomIn();
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            zoomOut();
            return;
        }
    }
    // The page turns only at the end of the scroll range; before that the base class scrolls. A
    // page that fits has equal minimum and maximum, so both keys turn at once.
    if (event->key() == Qt::Key_PageDown && verticalScrollBar()->value() == verticalScrollBar()->maximum()) {
        showNextPage();
        return;
    }
    if (event->key() == Qt::Key_PageUp && verticalScrollBar()->value() == verticalScrollBar()->minimum()) {
        showPreviousPage();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void ZebPdfViewer::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // One zoom step per notch; touchpads send smaller deltas that add up.
    m_wheelRemainder += event->angleDelta().y();
    // Division and remainder both round towards zero, so either direction works: three deltas of
    // 50 give one step and leave 30, and -150 gives one step back and leaves -30.
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder %= 120;
    if (steps != 0) {
        const ViewportAnchor anchor = transformationAnchor();
        // Wheel zoom keeps the point under the pointer in place; the former anchor is put back for
        // the other ways of zooming.
        setTransformationAnchor(AnchorUnderMouse);
        for (int i = 0; i < qAbs(steps); ++i)
            steps > 0 ? zoomIn() : zoomOut();
        setTransformationAnchor(anchor);
    }
    event->accept();
}

void ZebPdfViewer::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (m_fitMode != FitMode::None) {
        applyFit();
        // Scroll bars are laid out again only outside the resize; fitting once more then lets a
        // bar that the new scale no longer needs go away.
        QMetaObject::invokeMethod(this, [this]() {
            // Checked again, as the user may have chosen a fixed zoom before this queued call
            // runs.
            if (m_fitMode != FitMode::None)
                applyFit();
        }, Qt::QueuedConnection);
    }
}

void ZebPdfViewer::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    if (m_fitMode != FitMode::None)
        applyFit();
}
