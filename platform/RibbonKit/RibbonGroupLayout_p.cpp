/*
 * Arranges the controls of a group in a band as high as one large button, with the caption strip
 * below it, and paints the separator and the option button. One routine, place(), serves two
 * needs: contentWidth() runs it without moving anything to measure a level, and setGeometry() runs
 * it again to position the controls. Measured widths are cached per level until invalidate().
 * Full-height controls stand alone, while small ones collect in a run that is placed when a
 * full-height control, a separator or the end of the list is reached.
 */
#include "RibbonGroupLayout_p.h"

#include "RibbonButton.h"
#include "RibbonGroup.h"
#include "RibbonStyle.h"

#include <QPainter>
#include <QStyleOptionToolButton>

namespace GridRibbon {

RibbonGroupSeparator::RibbonGroupSeparator(QWidget *parent)
    : QWidget(parent)
{
}

void RibbonGroupSeparator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(RibbonStyle::of(this)->themeColors().groupBorder);
    const int x = width() / 2;
    p.drawLine(x, 2, x, height() - 3);
}

RibbonGroupOptionButton::RibbonGroupOptionButton(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
}

void RibbonGroupOptionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    RibbonStyle::of(this)->drawPrimitive(kitPrimitive(PE_RibbonOptionButton), &opt, &p, this);
}

namespace {

int captionHeight(const QWidget *w)
{
    return w->fontMetrics().height() + 3;
}

} // namespace

// Must add up the same parts as ribbonGroupCaptionRect(). With a margin of 3, large buttons of 66
// and a font height of 14, the caption starts at 71, is 17 high, and the group is 89 high, which
// leaves one pixel below it.
int ribbonGroupHeight(const QWidget *widget)
{
    RibbonStyle *rs = RibbonStyle::of(widget);
    const int margin = rs->pixelMetric(kitMetric(PM_RibbonGroupMargin), nullptr, widget);
    const int large = rs->pixelMetric(kitMetric(PM_RibbonLargeButtonHeight), nullptr, widget);
    return margin + large + 2 + captionHeight(widget) + 1;
}

QRect ribbonGroupCaptionRect(const QWidget *group)
{
    RibbonStyle *rs = RibbonStyle::of(group);
    const int margin = rs->pixelMetric(kitMetric(PM_RibbonGroupMargin), nullptr, group);
    const int large = rs->pixelMetric(kitMetric(PM_RibbonLargeButtonHeight), nullptr, group);
    return QRect(0, margin + large + 2, group->width(), captionHeight(group));
}

RibbonGroupLayout::RibbonGroupLayout(RibbonGroup *group)
    : QLayout(group)
    , m_group(group)
{
    setContentsMargins(0, 0, 0, 0);
    // Together with the zero minimumSize() this keeps the layout from limiting how narrow the
    // group can be made.
    setSizeConstraint(QLayout::SetNoConstraint);
}

RibbonGroupLayout::~RibbonGroupLayout()
{
    qDeleteAll(m_items);
}

void RibbonGroupLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

void RibbonGroupLayout::insertControl(int index, QWidget *control)
{
    // Makes the group the parent of the control. The layout owns the item created below, but not
    // the widget in it.
    addChildWidget(control);
    m_items.insert(qBound(0, index, m_items.size()), new QWidgetItem(control));
    invalidate();
}

QLayoutItem *RibbonGroupLayout::itemAt(int index) const
{
    // value() answers null past the end, which is how Qt's layout code finds the last item.
    return m_items.value(index);
}

QLayoutItem *RibbonGroupLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

void RibbonGroupLayout::invalidate()
{
    m_width[0] = m_width[1] = -1;
    QLayout::invalidate();
}

QSize RibbonGroupLayout::sizeHint() const
{
    return m_group->sizeHint();
}

QSize RibbonGroupLayout::minimumSize() const
{
    return QSize(0, 0);
}

// Any level but 0 counts as small, and -1 marks a width not measured yet. place() never wraps at
// the right edge, so the 100000 is no limit and the result depends on the controls alone.
int RibbonGroupLayout::contentWidth(int level) const
{
    const int l = level ? 1 : 0;
    if (m_width[l] < 0) {
        RibbonStyle *rs = RibbonStyle::of(m_group);
        const int large = rs->pixelMetric(kitMetric(PM_RibbonLargeButtonHeight), nullptr, m_group);
        m_width[l] = place(QRect(0, 0, 100000, large), l, false);
    }
    return m_width[l];
}

void RibbonGroupLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    RibbonStyle *rs = RibbonStyle::of(m_group);
    const int margin = rs->pixelMetric(kitMetric(PM_RibbonGroupMargin), nullptr, m_group);
    const int large = rs->pixelMetric(kitMetric(PM_RibbonLargeButtonHeight), nullptr, m_group);
    // A reduced group is laid out at full size, because it is seen as a pop-up.
    const int level = m_group->isReduced() ? 0 : (m_group->reductionLevel() == RibbonGroup::LevelSmall ? 1 : 0);
    const int width = contentWidth(level);
    QRect content(rect.left() + margin, rect.top() + margin, rect.width() - 2 * margin, large);
    // With 200 available and controls 120 wide, the left edge moves by 40. place() starts at that
    // edge and does not use the right one.
    if (content.width() > width) // a caption wider than the controls centres them
        content.setLeft(content.left() + (content.width() - width) / 2);
    place(content, level, true);
}

int RibbonGroupLayout::place(const QRect &content, int level, bool apply) const
{
    RibbonStyle *rs = RibbonStyle::of(m_group);
    const int large = content.height();
    const int row = large / 3;
    const int spacing = rs->pixelMetric(kitMetric(PM_RibbonControlSpacing), nullptr, m_group);
    const bool grouping = m_group->isControlsGrouping();
    const bool centering = m_group->isControlsCentering();
    int x = content.left();
    bool any = false;

    struct Small
    {
        QLayoutItem *item;
        QSize hint;
    };
    QList<Small> run;

    auto advance = [&](int width) {
        x += width + spacing;
        any = true;
    };
    auto flushRun = [&]() {
        if (run.isEmpty())
            return;
        if (!grouping) {
            // Columns of up to three, each as wide as its widest control. With large 66 a row is
            // 22, so when centering, a column of two starts 11 below the top and a column of one
            // 22 below.
            for (int start = 0; start < run.size(); start += 3) {
                const int n = qMin(3, run.size() - start);
                int colWidth = 0;
                for (int i = 0; i < n; ++i)
                    colWidth = qMax(colWidth, run[start + i].hint.width());
                const int top = content.top() + (centering ? (large - n * row) / 2 : 0);
                if (apply)
                    for (int i = 0; i < n; ++i)
                        run[start + i].item->setGeometry(QRect(x, top + i * row, colWidth, row));
                advance(colWidth);
            }
        } else {
            // Rows side by side: fill up to three rows in order, each about a third of the run.
            const int rows = qMin(3, run.size());
            int total = 0;
            for (const Small &s : run)
                total += s.hint.width();
            // Rounded up, so that six controls of 20 give a target of 40 and land two to a row.
            const int target = (total + rows - 1) / rows;
            QVector<int> rowOf(run.size());
            int r = 0, used = 0;
            for (int i = 0; i < run.size(); ++i) {
                const int left = run.size() - i;
                // Starts a new row when the control would pass the target, or when only enough
                // controls are left to give each remaining row one. For widths 10, 10 and 60 the
                // target is 27: the second control would still fit in the first row, but two
                // controls are left for two rows, so it moves down. A control wider than the
                // target still gets a place, as an empty row accepts any width.
                if (used > 0 && r < rows - 1 && (used + run[i].hint.width() > target || left <= rows - 1 - r)) {
                    ++r;
                    used = 0;
                }
                rowOf[i] = r;
                used += run[i].hint.width();
            }
            const int top = content.top() + (centering ? (large - rows * row) / 2 : 0);
            QVector<int> rowX(rows, x);
            for (int i = 0; i < run.size(); ++i) {
                if (apply)
                    run[i].item->setGeometry(QRect(rowX[rowOf[i]], top + rowOf[i] * row, run[i].hint.width(), row));
                rowX[rowOf[i]] += run[i].hint.width();
            }
            int widest = 0;
            for (int v : rowX)
                widest = qMax(widest, v - x);
            advance(widest);
        }
        run.clear();
    };

    for (QLayoutItem *item : m_items) {
        QWidget *w = item->widget();
        // isHidden() tells whether the control itself was hidden, so measuring also works while
        // the whole group is not on screen.
        if (!w || w->isHidden())
            continue;
        if (qobject_cast<RibbonGroupSeparator *>(w)) {
            flushRun();
            const int sw = w->sizeHint().width();
            if (apply)
                item->setGeometry(QRect(x, content.top(), sw, large));
            advance(sw);
            continue;
        }
        auto *button = qobject_cast<RibbonButton *>(w);
        bool full;
        QSize hint;
        if (button) {
            full = button->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && level == 0;
            // Changed only when placing, so measuring another level leaves the buttons as they
            // are; sizeHintFor() is told the size to assume instead.
            if (apply)
                button->setForcedSmall(button->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !full);
            hint = button->sizeHintFor(full);
        } else {
            hint = w->sizeHint().expandedTo(w->minimumSizeHint()).boundedTo(QSize(100000, large));
            // A widget taller than one and a half rows gets the full height: with rows of 22, one
            // of 34 stands alone and one of 33 joins the run.
            full = hint.height() > row * 3 / 2;
        }
        if (full) {
            flushRun();
            // Stretches the control to the band. A button with a taller hint keeps its height and
            // overhangs evenly: 70 in a band of 66 starts 2 above it.
            if (apply)
                item->setGeometry(QRect(x, content.top() + (large - qMax(hint.height(), large)) / 2,
                                        hint.width(), qMax(hint.height(), large)));
            advance(hint.width());
        } else {
            run.append({item, hint});
        }
    }
    flushRun();
    // advance() adds spacing after the last control too, so it is taken off again. Without a
    // visible control the width is 0, not a negative spacing.
    return any ? x - spacing - content.left() : 0;
}

} // namespace GridRibbon
