/*
 * A splitter with a handle that folds the first pane on a click. The handle tells a click from a
 * drag by pointer travel and calls the splitter, which keeps the sizes from before folding and
 * puts them back on the next click. The collapsed state is read from the current sizes, so a pane
 * dragged shut counts as folded too.
 */
#include "ZebNetScapeSplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {

// Handle with a small arrow in its middle; a click without drag toggles the first pane.
class NetScapeHandle : public QSplitterHandle
{
public:
    NetScapeHandle(Qt::Orientation o, ZebNetScapeSplitter *parent) : QSplitterHandle(o, parent), owner(parent) {}

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        pressPos = e->pos();
        QSplitterHandle::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QSplitterHandle::mouseReleaseEvent(e);
        // The base class finishes its drag handling first. Travel is |dx| + |dy|: a shift of (1,1)
        // is 2 and still a click, (2,1) is 3 and a drag.
        if ((e->pos() - pressPos).manhattanLength() < 3 && e->button() == Qt::LeftButton)
            owner->toggleFirst();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(palette().mid());
        p.setPen(Qt::NoPen);
        const QPoint c = rect().center();
        const bool back = owner->isFirstCollapsed();
        QPolygon arrow;
        if (orientation() == Qt::Horizontal) {
            // The tip points towards the first pane while it is open and away from it once folded.
            const int d = back ? 1 : -1;
            arrow << QPoint(c.x() - 2 * d, c.y() - 4) << QPoint(c.x() + 2 * d, c.y()) << QPoint(c.x() - 2 * d, c.y() + 4);
        } else {
            const int d = back ? 1 : -1;
            arrow << QPoint(c.x() - 4, c.y() - 2 * d) << QPoint(c.x(), c.y() + 2 * d) << QPoint(c.x() + 4, c.y() - 2 * d);
        }
        p.drawPolygon(arrow);
    }

private:
    ZebNetScapeSplitter *owner;
    QPoint pressPos;
};

} // namespace

ZebNetScapeSplitter::ZebNetScapeSplitter(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    setChildrenCollapsible(true);
}

bool ZebNetScapeSplitter::isFirstCollapsed() const
{
    const QList<int> s = sizes();
    return s.size() > 1 && s.first() == 0;
}

void ZebNetScapeSplitter::toggleFirst()
{
    QList<int> s = sizes();
    if (s.size() < 2)
        return;
    if (s.first() == 0) {
        // Nothing usable is stored if the pane was dragged shut before any click or the pane count
        // has changed. Equal sizes then share the space evenly.
        if (restoreSizes.size() != s.size()) {
            restoreSizes.clear();
            for (int i = 0; i < s.size(); ++i)
                restoreSizes.append(1);
        }
        setSizes(restoreSizes);
        return;
    }
    restoreSizes = s;
    // The neighbour takes the freed space, so the total stays the same: 200, 600 becomes 0, 800
    // and later 200, 600 again.
    s[1] += s[0];
    s[0] = 0;
    setSizes(s);
}

QSplitterHandle *ZebNetScapeSplitter::createHandle()
{
    return new NetScapeHandle(orientation(), this);
}
