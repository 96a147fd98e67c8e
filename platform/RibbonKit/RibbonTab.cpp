/*
 * Draws one tab by hand and reports clicks to the ribbon bar instead of selecting itself. A click
 * looks up the page's index through the parent RibbonTabBar; the selected flag changes only
 * through setSelected. The hover flag follows enter and leave events, and paintEvent turns both
 * flags into a background and a style option.
 */
#include "RibbonTab.h"

#include "RibbonBar.h"
#include "RibbonKitUtil_p.h"
#include "RibbonPage.h"
#include "RibbonStyle.h"
#include "RibbonTabBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace GridRibbon {

namespace {

constexpr int tabPadding = 12; // left and right of a tab's caption

} // namespace

RibbonTab::RibbonTab(RibbonPage *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
{
    setText(page->title());
    setAttribute(Qt::WA_Hover);
}

void RibbonTab::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(plainText(text));
    updateGeometry();
    update();
}

void RibbonTab::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize RibbonTab::sizeHint() const
{
    // Measured in upper case, so a caption painted in capitals has room too. A caption of 40
    // pixels gives 40 + 2 * 12 = 64.
    return QSize(fontMetrics().horizontalAdvance(plainText(m_text).toUpper()) + 2 * tabPadding,
                 fontMetrics().height() + 10);
}

QSize RibbonTab::minimumSizeHint() const
{
    // A tab may be squeezed to 30 pixels, but a narrower hint is kept, so the minimum does not
    // exceed the hint.
    return QSize(qMin(sizeHint().width(), 30), sizeHint().height());
}

void RibbonTab::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    RibbonStyle *rs = RibbonStyle::of(this);
    const ThemeColors &c = rs->themeColors();
    auto *tabBar = qobject_cast<RibbonTabBar *>(parentWidget());
    RibbonBar *bar = tabBar ? tabBar->ribbonBar() : nullptr;
    // In a minimized bar the selected tab is highlighted only while its page is visible. Outside a
    // RibbonTabBar, bar is null and the selected flag alone decides.
    const bool showSelected = m_selected && !(bar && bar->isMinimized() && !m_page->isVisible());
    if (showSelected) {
        p.fillRect(rect().adjusted(0, 2, 0, 0), c.tabSelected);
    } else if (m_hover) {
        QColor hover = c.tabSelected;
        hover.setAlpha(60);
        p.fillRect(rect().adjusted(0, 2, 0, 0), hover);
    }
    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.text = m_text;
    opt.textAlignment = Qt::AlignCenter;
    opt.rect = rect().adjusted(2, 2, -2, 0);
    if (showSelected)
        opt.state |= QStyle::State_Selected;
    if (m_hover)
        opt.state |= QStyle::State_MouseOver;
    rs->paintTabLabel(&opt, &p, this);
}

void RibbonTab::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    // Acts on the press, not the release. The index is looked up at each press rather than stored,
    // as it can change when pages move.
    if (auto *tabBar = qobject_cast<RibbonTabBar *>(parentWidget()))
        tabBar->ribbonBar()->tabClicked(tabBar->ribbonBar()->indexOfPage(m_page));
}

void RibbonTab::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(e);
    // Qt delivers the first press of a double click as an ordinary press, so tabClicked has
    // already run by now.
    if (auto *tabBar = qobject_cast<RibbonTabBar *>(parentWidget()))
        tabBar->ribbonBar()->tabDoubleClicked(tabBar->ribbonBar()->indexOfPage(m_page));
}

void RibbonTab::enterEvent(QEvent *)
{
    m_hover = true;
    update();
}

void RibbonTab::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}

} // namespace GridRibbon
