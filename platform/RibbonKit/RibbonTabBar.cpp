/*
 * Lays out a ribbon's tab row without a QLayout, tabs from the left and option controls from the
 * right. Changes to the tabs, option action events, a changed indent and a resize end in relayout,
 * which places the option controls first and gives the tabs what is left. Option controls are
 * either made and deleted here, or borrowed from a QWidgetAction and given back. The wheel changes
 * the bar's current page.
 */
#include "RibbonTabBar.h"

#include "RibbonBar.h"
#include "RibbonButton.h"
#include "RibbonGroupLayout_p.h"
#include "RibbonKitUtil_p.h"
#include "RibbonPage.h"
#include "RibbonTab.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>
#include <QWheelEvent>
#include <QWidgetAction>

namespace GridRibbon {

namespace {

constexpr int optionMargin = 4; // right of the last option-area control

} // namespace

RibbonTabBar::RibbonTabBar(RibbonBar *bar)
    : QWidget(bar)
    , m_bar(bar)
{
    setAccessibleName(QStringLiteral("Ribbon tabs"));
}

RibbonTabBar::~RibbonTabBar() = default;

RibbonTab *RibbonTabBar::tab(int index) const
{
    // Null for an index out of range, since QList::value then answers a default value.
    return m_tabs.value(index);
}

QList<QWidget *> RibbonTabBar::optionControls() const
{
    QList<QWidget *> list;
    for (const OptionEntry &e : m_options)
        list << e.control;
    return list;
}

QWidget *RibbonTabBar::optionControl(QAction *action) const
{
    for (const OptionEntry &e : m_options)
        if (e.action == action)
            return e.control;
    return nullptr;
}

void RibbonTabBar::setTabsIndent(int indent)
{
    if (m_indent != indent) {
        m_indent = indent;
        relayout();
    }
}

QSize RibbonTabBar::sizeHint() const
{
    return QSize(200, fontMetrics().height() + 10);
}

QSize RibbonTabBar::minimumSizeHint() const
{
    // A minimum width of 0 lets the row shrink below the width of its tabs; relayout squeezes them
    // instead.
    return QSize(0, sizeHint().height());
}

void RibbonTabBar::insertTab(int index, RibbonTab *tab)
{
    // Clamped, so -1 inserts in front and too large an index appends. The tab must be shown before
    // relayout, which skips hidden tabs.
    m_tabs.insert(qBound(0, index, m_tabs.size()), tab);
    tab->show();
    relayout();
}

void RibbonTabBar::removeTab(RibbonTab *tab)
{
    // The tab only leaves the list; hiding or deleting the widget is left to the caller.
    m_tabs.removeAll(tab);
    relayout();
}

void RibbonTabBar::moveTab(int from, int to)
{
    m_tabs.move(from, to);
    relayout();
}

void RibbonTabBar::optionActionEvent(QActionEvent *e, Qt::ToolButtonStyle style)
{
    QAction *action = e->action();
    switch (e->type()) {
    case QEvent::ActionAdded: {
        QWidget *control = nullptr;
        bool owns = true;
        if (action->isSeparator()) {
            control = new RibbonGroupSeparator(this);
        } else if (auto *wa = qobject_cast<QWidgetAction *>(action)) {
            // The widget belongs to the action, so removal hands it back through releaseWidget. A
            // null answer falls through to the plain button below.
            control = wa->requestWidget(this);
            owns = false;
        }
        if (!control) {
            auto *button = new RibbonButton(this);
            button->setToolButtonStyle(style);
            button->setDefaultAction(action);
            if (action->menu())
                button->setPopupMode(QToolButton::InstantPopup);
            button->setAccessibleName(plainText(action->text()));
            control = button;
            owns = true;
        }
        // The action is already in the bar's list when this event arrives, so its index there
        // keeps both lists in the same order.
        const int index = m_bar->actions().indexOf(action);
        m_options.insert(qBound(0, index, m_options.size()), {action, control, owns});
        control->setVisible(action->isVisible());
        break;
    }
    case QEvent::ActionRemoved:
        for (int i = 0; i < m_options.size(); ++i) {
            if (m_options[i].action != action)
                continue;
            OptionEntry entry = m_options.takeAt(i);
            if (entry.ownsControl) {
                // Hidden at once but deleted later, as the removal may come from a handler the
                // control itself started.
                entry.control->hide();
                entry.control->deleteLater();
            } else if (auto *wa = qobject_cast<QWidgetAction *>(action)) {
                wa->releaseWidget(entry.control);
            }
            break;
        }
        break;
    case QEvent::ActionChanged:
        if (QWidget *control = optionControl(action))
            control->setVisible(action->isVisible());
        break;
    default:
        break;
    }
    relayout();
}

void RibbonTabBar::relayout()
{
    const int h = height();
    // Option area from the right end.
    int right = width() - optionMargin;
    for (int i = m_options.size() - 1; i >= 0; --i) {
        QWidget *control = m_options[i].control;
        // isHidden tests the control's own flag, so controls are placed even before the window is
        // shown, when isVisible would still be false.
        if (control->isHidden())
            continue;
        QSize hint = control->sizeHint();
        if (auto *button = qobject_cast<RibbonButton *>(control))
            hint = button->sizeHintFor(false);
        hint.setHeight(qMin(hint.height(), h - 2));
        right -= hint.width();
        control->setGeometry(right, (h - hint.height()) / 2, hint.width(), hint.height());
        right -= 2;
    }
    // Tabs from the indent, squeezed evenly when they do not fit.
    QList<RibbonTab *> shown;
    int wanted = 0, minimum = 0;
    for (RibbonTab *tab : qAsConst(m_tabs)) {
        if (tab->isHidden())
            continue;
        shown << tab;
        wanted += tab->sizeHint().width();
        minimum += tab->minimumSizeHint().width();
    }
    // With a width of 400, an indent of 100 and one control 50 wide, right is 396 - 50 - 2 = 344
    // and room is 344 - 4 - 100 = 240.
    const int room = qMax(0, right - 4 - m_indent);
    int x = m_indent;
    for (RibbonTab *tab : qAsConst(shown)) {
        int w = tab->sizeHint().width();
        // Tabs share the spare room in proportion to what they want beyond their minimum. Hints of
        // 100 and 60, minimums of 30 and a room of 110 leave 50 spare: 30 + 70 * 50 / 100 = 65 and
        // 30 + 30 * 50 / 100 = 45. Testing wanted > minimum rules out a division by zero; with
        // less room than the minimum, spare is 0 and the tabs keep their minimum.
        if (wanted > room && wanted > minimum) {
            const int spare = qMax(0, room - minimum);
            const int extra = w - tab->minimumSizeHint().width();
            w = tab->minimumSizeHint().width() + int(qint64(extra) * spare / (wanted - minimum));
        }
        tab->setGeometry(x, 0, w, h);
        x += w;
    }
}

void RibbonTabBar::paintEvent(QPaintEvent *)
{
}

void RibbonTabBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    relayout();
}

void RibbonTabBar::wheelEvent(QWheelEvent *e)
{
    // The wheel over the tabs steps through the offered pages.
    const int step = e->angleDelta().y() > 0 ? -1 : 1;
    int index = m_bar->currentPageIndex();
    // Passes over pages that are not offered and stops at either end without wrapping round.
    for (int i = 0; i < m_bar->getPageCount(); ++i) {
        index += step;
        if (index < 0 || index >= m_bar->getPageCount())
            return;
        if (m_bar->getPage(index)->isPageVisible()) {
            m_bar->setCurrentPageIndex(index);
            return;
        }
    }
}

} // namespace GridRibbon
