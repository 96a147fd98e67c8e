/*
 * Shows a column of entries on the left and the page of the active entry on the right, laid over
 * the window that holds the ribbon bar. The entries are the widget's own actions; m_pages tells
 * which of them have a page, and actionRect is the single source of their positions for painting,
 * hit tests and tool tips. Mouse and keyboard share m_hover as the highlighted entry and both end
 * in activate, which switches pages or closes the view and triggers the action. open and
 * closeBackstage keep the bar's backstage flag in step with the view.
 */
#include "RibbonBackstageView.h"

#include "RibbonBar.h"
#include "RibbonKitUtil_p.h"
#include "RibbonStyle.h"

#include <QAction>
#include <QActionEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QToolTip>

namespace GridRibbon {

namespace {

constexpr int backButtonHeight = 48;
constexpr int itemHeight = 38;
constexpr int separatorHeight = 11;
constexpr int menuColumnWidth = 150;

// The round back button at the top of the menu column.
class BackstageButton : public QToolButton
{
public:
    explicit BackstageButton(QWidget *parent)
        : QToolButton(parent)
    {
        setObjectName(QStringLiteral("RibbonBackstageBackButton"));
        setAccessibleName(QStringLiteral("Back"));
        // Clicking the button must not take the focus from the view, whose keyPressEvent handles
        // Escape and the arrows.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(e);
            // The style is asked first; the plain tip appears only when its hook returns false.
            if (RibbonStyle::of(this)->toolTipHook(help->globalPos(), this))
                return true;
            QToolTip::showText(help->globalPos(), QStringLiteral("Back"), this);
            return true;
        }
        return QToolButton::event(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        RibbonStyle::of(this)->drawPrimitive(kitPrimitive(PE_RibbonBackstageButton), &opt, &p, this);
    }
};

} // namespace

RibbonBackstageView::RibbonBackstageView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RibbonBackstageView"));
    setAccessibleName(QStringLiteral("Backstage"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    m_backButton = new BackstageButton(this);
    connect(static_cast<QToolButton *>(m_backButton), &QToolButton::clicked, this, &RibbonBackstageView::closeBackstage);
    hide();
}

RibbonBackstageView::~RibbonBackstageView()
{
    // A view destroyed while open would leave the bar's backstage flag set. The bar is held by a
    // QPointer, so one that died first is skipped.
    if (m_bar && isVisible())
        m_bar->setBackstageVisible(false);
}

QAction *RibbonBackstageView::addPage(const QString &text, QWidget *page)
{
    auto *action = new QAction(text, this);
    // The page is recorded before addAction, because that call sends an ActionAdded event at once
    // and actionEvent then already lays the page out.
    m_pages.insert(action, page);
    if (page) {
        page->setParent(this);
        page->hide();
    }
    addAction(action);
    // The first entry with a real page becomes active. An entry added with a null page leaves this
    // open for the next one.
    if (!m_activePage)
        setActivePage(page);
    return action;
}

QWidget *RibbonBackstageView::activePage() const
{
    return m_activePage;
}

void RibbonBackstageView::setActivePage(QWidget *page)
{
    if (m_activePage)
        m_activePage->hide();
    m_activePage = page;
    layoutPages();
    if (page)
        page->show();
    update();
}

QAction *RibbonBackstageView::addSeparator()
{
    auto *action = new QAction(this);
    action->setSeparator(true);
    addAction(action);
    return action;
}

int RibbonBackstageView::menuWidth() const
{
    // The column is at least 150 wide and grows with the longest visible caption: a text of 120
    // gives 180, one of 80 gives 140 and so stays at 150.
    int w = menuColumnWidth;
    for (QAction *a : actions())
        if (a->isVisible())
            w = qMax(w, fontMetrics().horizontalAdvance(plainText(a->text())) + 60);
    return w;
}

QRect RibbonBackstageView::actionRect(QAction *action) const
{
    // Entries stack below the back button, hidden ones taking no room. For an item, a separator
    // and an item the tops are 52, 90 and 101. An action that is hidden or not in the list yields
    // a null rectangle.
    int y = backButtonHeight + 4;
    for (QAction *a : actions()) {
        if (!a->isVisible())
            continue;
        const int h = a->isSeparator() ? separatorHeight : itemHeight;
        if (a == action)
            return QRect(0, y, menuWidth(), h);
        y += h;
    }
    return QRect();
}

QWidget *RibbonBackstageView::backButton() const
{
    return m_backButton;
}

QAction *RibbonBackstageView::actionAt(const QPoint &pos) const
{
    // Separators never count as hits, but disabled entries do; activate turns those away.
    for (QAction *a : actions())
        if (a->isVisible() && !a->isSeparator() && actionRect(a).contains(pos))
            return a;
    return nullptr;
}

void RibbonBackstageView::open(RibbonBar *bar)
{
    if (!bar)
        return;
    m_bar = bar;
    QWidget *window = bar->window();
    // The view must be a child of the bar's window before the filter goes in, since eventFilter
    // compares the sender with parentWidget(). Reparenting also hides the widget, which show()
    // below undoes.
    if (parentWidget() != window)
        setParent(window);
    window->installEventFilter(this);
    // Emitted before placing and showing, so handlers can still add or change entries without a
    // visible jump.
    emit aboutToShow();
    placeGeometry();
    raise();
    show();
    setFocus(Qt::PopupFocusReason);
    bar->setBackstageVisible(true);
}

void RibbonBackstageView::closeBackstage()
{
    // Makes a second call harmless: no signal is repeated, for instance when Escape follows the
    // back button.
    if (!isVisible())
        return;
    emit aboutToHide();
    // Hidden before the bar is told, so handlers of the bar's signal find isOpen() false.
    hide();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    if (m_bar)
        m_bar->setBackstageVisible(false);
}

void RibbonBackstageView::placeGeometry()
{
    if (!m_bar || !parentWidget())
        return;
    const QRect area = parentWidget()->contentsRect();
    // The bar's title row stays uncovered. With the bar at the top of a window 600 high and a
    // title row of 30, the view starts at 30 and is 570 high; the + 1 makes up for QRect::bottom()
    // being the last row inside.
    const int top = m_bar->mapTo(parentWidget(), QPoint(0, m_bar->titleBarHeight())).y();
    setGeometry(area.left(), top, area.width(), area.bottom() + 1 - top);
}

void RibbonBackstageView::layoutPages()
{
    // Hidden pages are placed too, so they are ready when activated. In a view 800 wide with a
    // column of 150, a page starts at 174 and is 602 wide, leaving 24 on each side; qMax keeps
    // tiny views from giving negative sizes.
    const int left = menuWidth();
    m_backButton->setGeometry(0, 0, left, backButtonHeight);
    for (const QPointer<QWidget> &page : qAsConst(m_pages))
        if (page)
            page->setGeometry(left + 24, 24, qMax(0, width() - left - 48), qMax(0, height() - 48));
}

bool RibbonBackstageView::eventFilter(QObject *watched, QEvent *e)
{
    // The parent's layout does not manage this overlay, so it follows the window's size by hand;
    // its own resizeEvent then moves the pages.
    if (watched == parentWidget() && e->type() == QEvent::Resize && isVisible())
        placeGeometry();
    return QWidget::eventFilter(watched, e);
}

bool RibbonBackstageView::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        if (RibbonStyle::of(this)->toolTipHook(help->globalPos(), this))
            return true;
        // A tip is shown only when it says more than the caption, because QAction falls back to
        // its text when no tip was set.
        if (QAction *a = actionAt(help->pos()); a && !a->toolTip().isEmpty() && a->toolTip() != plainText(a->text()))
            QToolTip::showText(help->globalPos(), a->toolTip(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void RibbonBackstageView::actionEvent(QActionEvent *e)
{
    // m_hover and m_pressed are raw pointers, and an action also leaves its widgets when it is
    // deleted, so they are cleared here before they can dangle.
    if (e->type() == QEvent::ActionRemoved) {
        if (m_hover == e->action())
            m_hover = nullptr;
        if (m_pressed == e->action())
            m_pressed = nullptr;
        m_pages.remove(e->action());
    }
    layoutPages();
    update();
}

void RibbonBackstageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    RibbonStyle *rs = RibbonStyle::of(this);
    p.fillRect(rect(), rs->themeColors().backstageContent);
    QStyleOption frame;
    frame.initFrom(this);
    frame.rect = QRect(0, 0, menuWidth(), height());
    rs->drawPrimitive(kitPrimitive(PE_RibbonBackstageFrame), &frame, &p, this);
    for (QAction *a : actions()) {
        if (!a->isVisible())
            continue;
        QStyleOptionMenuItem item;
        item.initFrom(this);
        item.rect = actionRect(a);
        item.text = a->text();
        item.icon = a->icon();
        item.menuItemType = a->isSeparator() ? QStyleOptionMenuItem::Separator
                            : a->menu()       ? QStyleOptionMenuItem::SubMenu
                                              : QStyleOptionMenuItem::Normal;
        item.checkType = QStyleOptionMenuItem::NotCheckable;
        // The first test matters for plain actions: with no active page both sides would be null
        // and every plain entry would look checked.
        item.checked = m_pages.value(a) && m_pages.value(a) == m_activePage;
        // initFrom copied the state of the whole view, including its focus and hover, which must
        // not show on each entry. The lines below set these flags per entry, with State_HasFocus
        // marking the active page.
        item.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
        if (a->isEnabled())
            item.state |= QStyle::State_Enabled;
        else
            item.state &= ~QStyle::State_Enabled;
        if (a == m_hover)
            item.state |= QStyle::State_Selected | QStyle::State_MouseOver;
        if (item.checked)
            item.state |= QStyle::State_HasFocus;
        item.maxIconWidth = rs->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        rs->drawMenuItem(&item, &p, this);
    }
}

void RibbonBackstageView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutPages();
}

void RibbonBackstageView::mouseMoveEvent(QMouseEvent *e)
{
    QAction *a = actionAt(e->pos());
    if (a != m_hover) {
        m_hover = a;
        update();
    }
}

void RibbonBackstageView::leaveEvent(QEvent *)
{
    m_hover = nullptr;
    update();
}

void RibbonBackstageView::mousePressEvent(QMouseEvent *e)
{
    m_pressed = e->button() == Qt::LeftButton ? actionAt(e->pos()) : nullptr;
}

void RibbonBackstageView::mouseReleaseEvent(QMouseEvent *e)
{
    QAction *a = actionAt(e->pos());
    // An entry fires when press and release hit the same one, so sliding off before letting go
    // cancels the click.
    if (e->button() == Qt::LeftButton && a && a == m_pressed)
        activate(a);
    m_pressed = nullptr;
}

void RibbonBackstageView::activate(QAction *action)
{
    if (!action->isEnabled())
        return;
    // Tests for the key rather than the value, because an entry added with a null page still must
    // not close the view.
    if (m_pages.contains(action)) {
        setActivePage(m_pages.value(action));
        return;
    }
    // Closed before triggering, so whatever the action opens does not appear with the view still
    // over the window.
    closeBackstage();
    action->trigger();
}

void RibbonBackstageView::keyPressEvent(QKeyEvent *e)
{
    QList<QAction *> items;
    for (QAction *a : actions())
        if (a->isVisible() && !a->isSeparator() && a->isEnabled())
            items << a;
    // This is -1 when nothing is highlighted or the highlighted entry is disabled. Down then picks
    // entry 0 and Up the last one. With three entries, Down from index 2 asks for index 3, misses
    // and falls back to the first.
    const int at = items.indexOf(m_hover);
    switch (e->key()) {
    case Qt::Key_Escape:
        closeBackstage();
        break;
    case Qt::Key_Down:
        if (!items.isEmpty())
            m_hover = items.value(at + 1, items.first());
        update();
        break;
    case Qt::Key_Up:
        if (!items.isEmpty())
            m_hover = at > 0 ? items.value(at - 1) : items.last();
        update();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_hover)
            activate(m_hover);
        break;
    default:
        // Keys not handled here go to the base class, and the early return leaves its decision on
        // accepting the event alone.
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

} // namespace GridRibbon
