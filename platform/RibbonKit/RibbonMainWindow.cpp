/*
 * Hosts a ribbon bar as the menu widget and, under the frame theme, does the work of a window
 * frame itself. frameWidths is the one source for the contents margins, the painted bands and the
 * grip zones, so all three vanish together when the window is maximised or full screen. A press on
 * an edge starts the platform's resize, or else a manual one that mouse moves carry on until
 * release.
 */
#include "RibbonMainWindow.h"

#include "RibbonBar.h"
#include "RibbonStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace GridRibbon {

namespace {

constexpr int frameBand = 4; // painted frame, also the grip for resizing

} // namespace

RibbonMainWindow::RibbonMainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
}

RibbonMainWindow::~RibbonMainWindow() = default;

// The guarded pointer goes null if the bar is destroyed, and the next call then makes a new one.
RibbonBar *RibbonMainWindow::ribbonBar() const
{
    if (!m_bar) {
        auto *self = const_cast<RibbonMainWindow *>(this);
        auto *bar = new RibbonBar(self);
        self->setRibbonBar(bar);
    }
    return m_bar;
}

void RibbonMainWindow::setRibbonBar(RibbonBar *bar)
{
    m_bar = bar;
    // The main window takes ownership of the bar here.
    setMenuWidget(bar);
    if (bar)
        setFrameThemeActive(bar->isFrameThemeEnabled());
}

QMargins RibbonMainWindow::frameWidths() const
{
    if (!m_frameTheme || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return QMargins();
    return QMargins(frameBand, frameBand, frameBand, frameBand);
}

void RibbonMainWindow::setFrameThemeActive(bool active)
{
    m_frameTheme = active;
    const Qt::WindowFlags flags = windowFlags();
    Qt::WindowFlags wanted = flags;
    wanted.setFlag(Qt::FramelessWindowHint, active);
    if (wanted != flags && isWindow()) {
        // setWindowFlags hides the window, so its visibility is read beforehand and restored
        // afterwards.
        const bool visible = isVisible();
        setWindowFlags(wanted);
        if (visible)
            show();
    }
    // Without tracking, moves arrive only while a button is down and the edge cursors wouldn't
    // show on hover.
    setMouseTracking(active);
    setContentsMargins(frameWidths());
    update();
}

Qt::Edges RibbonMainWindow::edgesAt(const QPoint &pos) const
{
    const QMargins m = frameWidths();
    Qt::Edges edges;
    if (m.isNull())
        return edges;
    // The grip is wider than the painted band: in a window 800 wide, x from 0 to 5 is the left
    // edge and from 794 to 799 the right. Near a corner two edges are set.
    const int grip = qMax(m.left(), 6);
    if (pos.x() < grip)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - grip)
        edges |= Qt::RightEdge;
    if (pos.y() < grip)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - grip)
        edges |= Qt::BottomEdge;
    return edges;
}

bool RibbonMainWindow::event(QEvent *e)
{
    if (e->type() == QEvent::WindowStateChange)
        setContentsMargins(frameWidths());
    return QMainWindow::event(e);
}

void RibbonMainWindow::paintEvent(QPaintEvent *e)
{
    QMainWindow::paintEvent(e);
    const QMargins m = frameWidths();
    if (m.isNull())
        return;
    QPainter p(this);
    RibbonStyle::of(this)->paintWindowFrame(&p, this, m);
}

void RibbonMainWindow::mousePressEvent(QMouseEvent *e)
{
    const Qt::Edges edges = edgesAt(e->pos());
    if (e->button() == Qt::LeftButton && edges) {
        // There is no window handle before the native window exists, and the call returns false
        // where the platform can't do it.
        if (windowHandle() && windowHandle()->startSystemResize(edges))
            return;
        m_resizeEdges = edges; // no system resize here: follow the pointer ourselves
        m_pressGlobal = e->globalPos();
        m_pressGeometry = geometry();
        return;
    }
    QMainWindow::mousePressEvent(e);
}

void RibbonMainWindow::mouseMoveEvent(QMouseEvent *e)
{
    if (m_resizeEdges && (e->buttons() & Qt::LeftButton)) {
        const QPoint delta = e->globalPos() - m_pressGlobal;
        QRect g = m_pressGeometry;
        // The left edge stops where the minimum width is reached; otherwise the window would slide
        // right once it can't shrink. With left 100, right 499 and minimum 300, a drag of 150
        // stops at 199, not 250. The right and bottom edges need no such limit, as setGeometry
        // enforces the minimum size.
        if (m_resizeEdges & Qt::LeftEdge)
            g.setLeft(qMin(g.left() + delta.x(), g.right() - minimumWidth()));
        if (m_resizeEdges & Qt::RightEdge)
            g.setRight(g.right() + delta.x());
        if (m_resizeEdges & Qt::TopEdge)
            g.setTop(qMin(g.top() + delta.y(), g.bottom() - minimumHeight()));
        if (m_resizeEdges & Qt::BottomEdge)
            g.setBottom(g.bottom() + delta.y());
        setGeometry(g);
        return;
    }
    const Qt::Edges edges = edgesAt(e->pos());
    if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) || (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    QMainWindow::mouseMoveEvent(e);
}

void RibbonMainWindow::mouseReleaseEvent(QMouseEvent *e)
{
    // Ends a manual resize; later moves only update the cursor.
    m_resizeEdges = Qt::Edges();
    QMainWindow::mouseReleaseEvent(e);
}

void RibbonMainWindow::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
}

} // namespace GridRibbon
