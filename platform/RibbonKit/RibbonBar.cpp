/*
 * Stacks a title row, a tab row and the current page, and keeps one tab for each page. The page
 * list, the tab bar's order and the current index in d must agree, so the page operations change
 * them together, then refresh geometry and visibility and emit their signals last. relayout places
 * the parts and ends in updatePageVisibility, which shows the current page inside the bar. When
 * minimized the pages are pop-up windows instead, and tabClicked opens them through popupPage. An
 * event filter on the surrounding window keeps the title row up to date.
 */
#include "RibbonBar.h"

#include "RibbonBar_p.h"
#include "RibbonBackstageView.h"
#include "RibbonButton.h"
#include "RibbonGroup.h"
#include "RibbonKeyTips_p.h"
#include "RibbonKitUtil_p.h"
#include "RibbonMainWindow.h"
#include "RibbonPage.h"
#include "RibbonPage_p.h"
#include "RibbonQuickAccessBar.h"
#include "RibbonStyle.h"
#include "RibbonStyleOptions.h"
#include "RibbonSystemButton.h"
#include "RibbonTab.h"
#include "RibbonTabBar.h"
#include "RibbonTitleButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QDataStream>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyleOption>
#include <QWidgetAction>
#include <QWindow>

namespace GridRibbon {

namespace {

constexpr int titleRowHeight = 30;

// Screen readers see page tabs as tabs and groups as groupings, with their titles as names.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("GridRibbon::RibbonTab"))
        return new QAccessibleWidget(widget, QAccessible::PageTab);
    if (className == QLatin1String("GridRibbon::RibbonGroup"))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == QLatin1String("GridRibbon::RibbonTabBar"))
        return new QAccessibleWidget(widget, QAccessible::PageTabList);
    // Null tells Qt that this factory has no answer, and it goes on with others.
    return nullptr;
}
// How long after its pop-up closed a click on the tab still counts as the click that closed it;
// see tabClicked.
constexpr qint64 reopenGuardMs = 250;

} // namespace

RibbonBar::RibbonBar(QWidget *parent)
    : QWidget(parent)
    , d(new Private)
{
    setObjectName(QStringLiteral("RibbonBar"));
    // Under both spellings: connections name the type as the signal does.
    qRegisterMetaType<RibbonPage *>();
    qRegisterMetaType<RibbonPage *>("RibbonPage*");
    // A function-local static, so the factory is installed once per process however many bars are
    // created.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleInstalled)
    setAccessibleName(QStringLiteral("Ribbon"));
    d->tabBar = new RibbonTabBar(this);
    d->systemButton = new RibbonSystemButton(this);
    // Stays hidden until addSystemButton; tabBarHeight and relayout leave no room for it while it
    // is.
    d->systemButton->hide();
    d->quickAccess = new RibbonQuickAccessBar(this);
    d->minButton = new RibbonTitleButton(QStyle::SC_TitleBarMinButton, this);
    d->maxButton = new RibbonTitleButton(QStyle::SC_TitleBarMaxButton, this);
    d->closeButton = new RibbonTitleButton(QStyle::SC_TitleBarCloseButton, this);
    // These handlers ask for window() at the time of the click, because the bar can be moved to
    // another window after construction.
    connect(d->minButton, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
    connect(d->maxButton, &QToolButton::clicked, this, [this] {
        if (window()->isMaximized())
            window()->showNormal();
        else
            window()->showMaximized();
    });
    connect(d->closeButton, &QToolButton::clicked, this, [this] { window()->close(); });
    d->minimizeShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1), this);
    d->minimizeShortcut->setContext(Qt::WindowShortcut);
    connect(d->minimizeShortcut, &QShortcut::activated, this, [this] { setMinimized(!isMinimized()); });
    d->keyTipManager = new RibbonKeyTips(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    // Touches the tab bar, the system button, the quick access bar and the three window buttons,
    // so it must come after all of them exist.
    relayout();
}

RibbonBar::~RibbonBar()
{
    // First: it watches the whole application's input and asks this bar about it.
    delete d->keyTipManager;
    d->keyTipManager = nullptr;
    // Child pages are destroyed later, by the QWidget base destructor. Without the disconnect
    // their destroyed signal would call pageDestroyed on a bar that is already half gone.
    for (RibbonPage *page : qAsConst(d->pages)) {
        disconnect(page, &QObject::destroyed, this, nullptr);
        page->d->bar = nullptr;
    }
}

// --- pages ---

int RibbonBar::getPageCount() const
{
    return d->pages.size();
}

RibbonPage *RibbonBar::getPage(int index) const
{
    // QList::value gives null for an index out of range, -1 included; findPage and currentPage
    // rely on the same behaviour.
    return d->pages.value(index);
}

QList<RibbonPage *> RibbonBar::pages() const
{
    return d->pages;
}

RibbonPage *RibbonBar::findPage(const QString &title) const
{
    return d->pages.value(indexOfPage(title));
}

int RibbonBar::indexOfPage(const QString &title) const
{
    // An empty title matches nothing, not even an untitled page. restoreState depends on this, as
    // saveState writes an empty title when there is no current page.
    if (title.isEmpty())
        return -1;
    // With duplicate titles the leftmost page wins.
    for (int i = 0; i < d->pages.size(); ++i)
        if (d->pages[i]->title() == title)
            return i;
    return -1;
}

int RibbonBar::indexOfPage(const RibbonPage *page) const
{
    return d->pages.indexOf(const_cast<RibbonPage *>(page));
}

RibbonPage *RibbonBar::addPage(const QString &title)
{
    return insertPage(d->pages.size(), title);
}

RibbonPage *RibbonBar::insertPage(int index, const QString &title)
{
    auto *page = new RibbonPage(title, this);
    insertPage(index, page);
    return page;
}

void RibbonBar::addPage(RibbonPage *page)
{
    insertPage(d->pages.size(), page);
}

void RibbonBar::insertPage(int index, RibbonPage *page)
{
    if (!page || d->pages.contains(page))
        return;
    // A page belongs to one bar at a time, so its old bar drops its tab and connection first.
    if (RibbonBar *other = page->ribbonBar())
        other->removePage(page);
    // Out-of-range positions are clamped: with three pages, -1 inserts at 0 and 99 appends at 3.
    index = qBound(0, index, d->pages.size());
    // The flag is up only around the bar's own reparenting and hiding of the page. A minimized bar
    // takes the page in as a pop-up straight away.
    page->d->kitVisibility = true;
    page->setParent(this, d->minimized ? Qt::Popup : Qt::Widget);
    page->hide();
    page->d->kitVisibility = false;
    page->d->bar = this;
    d->pages.insert(index, page);
    auto *tab = new RibbonTab(page, d->tabBar);
    d->tabs.insert(page, tab);
    d->tabBar->insertTab(index, tab);
    tab->setVisible(page->isPageVisible());
    connect(page, &QObject::destroyed, this, &RibbonBar::pageDestroyed);
    // Keeps the index on the same page: with page 1 current, inserting at 0 makes it 2.
    if (d->current >= index && d->current >= 0)
        ++d->current;
    // Read after the shift above; between the insertion and the shift the index would name the
    // wrong page.
    const RibbonPage *before = currentPage();
    // The first visible page becomes current by itself, and the comparison below then emits the
    // signal.
    if (d->current < 0 && page->isPageVisible())
        d->current = index;
    updatePageVisibility();
    relayout();
    updateGeometry();
    if (currentPage() != before)
        emit currentPageChanged(currentPage());
}

void RibbonBar::movePage(int from, int to)
{
    // Unlike insertPage, this does not clamp: both positions must exist.
    if (from < 0 || from >= d->pages.size() || to < 0 || to >= d->pages.size() || from == to)
        return;
    // The current page is remembered by pointer and its index looked up after the move. It stays
    // the same page, so no signal is emitted; with none, the lookup gives -1 again.
    RibbonPage *current = currentPage();
    d->pages.move(from, to);
    d->tabBar->moveTab(from, to);
    d->current = d->pages.indexOf(current);
}

void RibbonBar::removePage(RibbonPage *page)
{
    const int index = d->pages.indexOf(page);
    if (index < 0)
        return;
    // Fetched before the list shrinks, since afterwards the index may point at a neighbour.
    RibbonPage *current = currentPage();
    disconnect(page, &QObject::destroyed, this, &RibbonBar::pageDestroyed);
    d->pages.removeAt(index);
    RibbonTab *tab = d->tabs.take(page);
    d->tabBar->removeTab(tab);
    delete tab;
    page->d->bar = nullptr;
    page->d->kitVisibility = true;
    // The page is not deleted. It stays behind as a hidden plain child of the bar, which still
    // destroys it unless it is reparented.
    page->setParent(this, Qt::Widget);
    page->hide();
    page->d->kitVisibility = false;
    if (current == page) {
        d->current = -1;
        // The page to the left takes over, else the one to the right.
        for (int i = qMin(index - 1, d->pages.size() - 1); i >= 0 && d->current < 0; --i)
            if (d->pages[i]->isPageVisible())
                d->current = i;
        // After the removal, index is the former right-hand neighbour. Removing B from A, B, C
        // tries A first; if A is hidden the search starts at 1, which is now C.
        for (int i = index; i < d->pages.size() && d->current < 0; ++i)
            if (d->pages[i]->isPageVisible())
                d->current = i;
    } else {
        d->current = d->pages.indexOf(current);
    }
    updatePageVisibility();
    relayout();
    updateGeometry();
    if (current == page)
        emit currentPageChanged(currentPage());
}

void RibbonBar::removePage(int index)
{
    if (RibbonPage *page = d->pages.value(index)) {
        // The page leaves the bar before it is deleted, so handlers of currentPageChanged run
        // while it still exists. This overload destroys the page, the one taking a pointer does
        // not.
        removePage(page);
        delete page;
    }
}

void RibbonBar::clearPages()
{
    // Works from the end. With three visible pages and the last one current, the current page
    // moves left each time, so currentPageChanged is emitted three times, finally with null.
    while (!d->pages.isEmpty())
        removePage(d->pages.size() - 1);
}

void RibbonBar::pageDestroyed(QObject *object)
{
    // Only the QObject part is left: compare addresses.
    for (int i = 0; i < d->pages.size(); ++i) {
        if (static_cast<QObject *>(d->pages[i]) != object)
            continue;
        // The pointer serves only as a key from here on; the page behind it is already destroyed.
        RibbonPage *gone = d->pages.takeAt(i);
        RibbonTab *tab = d->tabs.take(gone);
        d->tabBar->removeTab(tab);
        delete tab;
        const bool wasCurrent = i == d->current;
        if (wasCurrent) {
            d->current = -1;
            // Here the leftmost visible page takes over, not the neighbour that removePage would
            // choose.
            for (int j = 0; j < d->pages.size() && d->current < 0; ++j)
                if (d->pages[j]->isPageVisible())
                    d->current = j;
        } else if (d->current > i) {
            // With page 3 current and page 1 gone, the same page is now at 2.
            --d->current;
        }
        updatePageVisibility();
        relayout();
        if (wasCurrent)
            emit currentPageChanged(currentPage());
        return;
    }
}

void RibbonBar::pageChanged(RibbonPage *page)
{
    if (RibbonTab *tab = d->tabs.value(page)) {
        tab->setText(page->title());
        tab->setVisible(page->isPageVisible());
    }
    // A current page that gets hidden hands over to the leftmost visible one, or to none with
    // index -1. The branch after it is the reverse: a bar without a current page adopts the one
    // that became visible.
    if (page == currentPage() && !page->isPageVisible()) {
        int next = -1;
        for (int i = 0; i < d->pages.size() && next < 0; ++i)
            if (d->pages[i]->isPageVisible())
                next = i;
        d->current = next;
        updatePageVisibility();
        emit currentPageChanged(currentPage());
    } else if (d->current < 0 && page->isPageVisible()) {
        d->current = d->pages.indexOf(page);
        updatePageVisibility();
        emit currentPageChanged(page);
    } else {
        updatePageVisibility();
    }
    d->tabBar->relayout();
}

int RibbonBar::currentPageIndex() const
{
    return d->current;
}

RibbonPage *RibbonBar::currentPage() const
{
    return d->pages.value(d->current);
}

void RibbonBar::setCurrentPage(RibbonPage *page)
{
    // A page of another bar, or null, gives -1, which setCurrentPageIndex ignores.
    setCurrentPageIndex(d->pages.indexOf(page));
}

void RibbonBar::setCurrentPageIndex(int index)
{
    RibbonPage *page = d->pages.value(index);
    if (!page || index == d->current || !page->isPageVisible())
        return;
    // In a minimized bar the old page is a window of its own, so it is closed while it is still
    // the current one.
    if (RibbonPage *old = currentPage(); old && old->isWindow())
        old->setShownByBar(false);
    d->current = index;
    // Tabs and pages are settled before either signal goes out.
    updatePageVisibility();
    emit currentPageIndexChanged(index);
    emit currentPageChanged(page);
}

void RibbonBar::updatePageVisibility()
{
    for (int i = 0; i < d->pages.size(); ++i) {
        RibbonPage *page = d->pages[i];
        if (RibbonTab *tab = d->tabs.value(page))
            tab->setSelected(i == d->current);
        // In a minimized bar this closes leftover pop-ups but opens nothing; opening is left to
        // popupPage.
        if (d->minimized) {
            if (i != d->current && page->isVisible())
                page->setShownByBar(false);
            continue;
        }
        const bool show = i == d->current && page->isPageVisible();
        if (show) {
            // The geometry is set before showing, so the page appears in its place below both
            // rows.
            const int top = titleBarHeight() + tabBarHeight();
            page->setGeometry(0, top, width(), RibbonPage::pageHeight(this));
        }
        page->setShownByBar(show);
    }
}

// --- states ---

void RibbonBar::setMinimized(bool minimized)
{
    if (d->minimized == minimized)
        return;
    // Set first, because updatePageVisibility, relayout and sizeHint below all read it.
    d->minimized = minimized;
    for (RibbonPage *page : qAsConst(d->pages)) {
        page->d->kitVisibility = true;
        // Changing window flags hides a widget in Qt. updatePageVisibility brings the current page
        // back when the bar is expanded, while a newly minimized bar starts with its page closed.
        page->setWindowFlags(minimized ? Qt::Popup : Qt::Widget);
        page->hide();
        page->d->kitVisibility = false;
    }
    updatePageVisibility();
    relayout();
    updateGeometry();
    update();
    emit minimizationChanged(minimized);
}

bool RibbonBar::isMinimized() const
{
    return d->minimized;
}

void RibbonBar::setMaximized(bool maximized)
{
    d->maximized = maximized;
    update();
}

bool RibbonBar::isMaximized() const
{
    return d->maximized;
}

void RibbonBar::setTitleBarVisible(bool visible)
{
    if (d->titleBarVisible == visible)
        return;
    d->titleBarVisible = visible;
    relayout();
    updateGeometry();
}

bool RibbonBar::isTitleBarVisible() const
{
    return d->titleBarVisible;
}

void RibbonBar::setFrameThemeEnabled(bool enabled)
{
    d->frameTheme = enabled;
    // If the bar is not in such a window yet, event() passes the setting on when the window
    // changes.
    if (auto *mw = qobject_cast<RibbonMainWindow *>(window()))
        mw->setFrameThemeActive(enabled);
    relayout();
    updateGeometry();
    update();
}

bool RibbonBar::isFrameThemeEnabled() const
{
    return d->frameTheme;
}

bool RibbonBar::isBackstageVisible() const
{
    return d->backstageVisible;
}

void RibbonBar::setBackstageVisible(bool visible)
{
    // This records and announces the state without opening anything; RibbonBackstageView calls it
    // from open and closeBackstage. Unchanged values emit no signal.
    if (d->backstageVisible == visible)
        return;
    d->backstageVisible = visible;
    update();
    emit backstageVisibilityChanged(visible);
}

// --- parts ---

RibbonSystemButton *RibbonBar::getSystemButton() const
{
    return d->systemButton;
}

QAction *RibbonBar::addSystemButton(const QIcon &icon, const QString &text)
{
    QAction *action = d->systemButton->defaultAction();
    // Later calls reuse the action and its menu and replace just the icon and the text.
    if (!action) {
        action = new QAction(this);
        action->setMenu(new QMenu(this));
        d->systemButton->setDefaultAction(action);
    }
    action->setIcon(icon);
    action->setText(text);
    // Must precede relayout, which skips a hidden system button and would give the tabs no indent
    // for it.
    d->systemButton->show();
    relayout();
    return action;
}

RibbonQuickAccessBar *RibbonBar::getQuickAccessBar() const
{
    return d->quickAccess;
}

RibbonTabBar *RibbonBar::tabBar() const
{
    return d->tabBar;
}

QAction *RibbonBar::addAction(QAction *action, Qt::ToolButtonStyle style)
{
    if (!action)
        return nullptr;
    // Stored before QWidget::addAction, which delivers the event to actionEvent at once; the style
    // is looked up there and would otherwise come out as icon only.
    d->optionStyles.insert(action, style);
    QWidget::addAction(action);
    return action;
}

QAction *RibbonBar::addAction(const QIcon &icon, const QString &text, Qt::ToolButtonStyle style, QMenu *menu)
{
    auto *action = new QAction(icon, text, this);
    if (menu)
        action->setMenu(menu);
    return addAction(action, style);
}

QAction *RibbonBar::addWidget(QWidget *widget)
{
    if (!widget)
        return nullptr;
    auto *action = new QWidgetAction(this);
    action->setDefaultWidget(widget);
    // No style is stored, so actionEvent passes the icon-only default along with the widget's
    // action.
    QWidget::addAction(action);
    return action;
}

QMenu *RibbonBar::addMenu(const QString &title)
{
    auto *menu = new QMenu(title, this);
    // The menu's own action is the one inserted, so the style is kept under it, again before the
    // insertion.
    d->optionStyles.insert(menu->menuAction(), Qt::ToolButtonTextOnly);
    QWidget::addAction(menu->menuAction());
    return menu;
}

QAction *RibbonBar::addSeparator()
{
    auto *action = new QAction(this);
    action->setSeparator(true);
    QWidget::addAction(action);
    return action;
}

void RibbonBar::actionEvent(QActionEvent *e)
{
    d->tabBar->optionActionEvent(e, d->optionStyles.value(e->action(), Qt::ToolButtonIconOnly));
    // Removed only after the tab bar has received the style, and then dropped so that no key stays
    // behind for a deleted action.
    if (e->type() == QEvent::ActionRemoved)
        d->optionStyles.remove(e->action());
}

// --- key tips ---

void RibbonBar::setKeyTip(QObject *target, const QString &tip)
{
    if (target)
        d->keyTips.insert(target, tip.toUpper());
}

QString RibbonBar::keyTip(QObject *target) const
{
    return d->keyTips.value(target);
}

bool RibbonBar::isKeyTipsShown() const
{
    // The manager is null once the destructor has deleted it, and such calls may still arrive
    // during teardown.
    return d->keyTipManager && d->keyTipManager->isShown();
}

void RibbonBar::showKeyTips()
{
    d->keyTipManager->showTopLevel();
}

void RibbonBar::hideKeyTips()
{
    if (d->keyTipManager)
        d->keyTipManager->hideAll();
}

// --- saved state ---

namespace {

constexpr quint32 stateMagic = 0x52424b53; // "RBKS"
constexpr quint16 stateVersion = 1;

} // namespace

QByteArray RibbonBar::saveState() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // A fixed format lets a later Qt version read the same bytes; restoreState sets the same one.
    out.setVersion(QDataStream::Qt_5_15);
    QStringList hidden;
    // Lists actions switched off in the quick access bar. One that is invisible in itself is left
    // out. The object name identifies an action, with its text as substitute, and restoreState
    // builds the same name.
    for (QAction *a : d->quickAccess->actions())
        if (!d->quickAccess->isActionVisible(a) && a->isVisible())
            hidden << (a->objectName().isEmpty() ? a->text() : a->objectName());
    out << stateMagic << stateVersion << d->minimized << (currentPage() ? currentPage()->title() : QString()) << hidden;
    return data;
}

bool RibbonBar::restoreState(const QByteArray &state)
{
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    quint16 version = 0;
    bool minimized = false;
    QString page;
    QStringList hidden;
    in >> magic >> version;
    // The header is checked before the rest is read, since another version may have other fields
    // behind it.
    if (in.status() != QDataStream::Ok || magic != stateMagic || version != stateVersion)
        return false;
    in >> minimized >> page >> hidden;
    // Truncated data and trailing bytes are both refused. Nothing has been applied so far, so a
    // false result leaves the bar as it was.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    const int index = indexOfPage(page);
    // A page that no longer exists keeps the current one, and setCurrentPageIndex ignores a hidden
    // page.
    if (index >= 0)
        setCurrentPageIndex(index);
    for (QAction *a : d->quickAccess->actions())
        d->quickAccess->setActionVisible(a, !hidden.contains(a->objectName().isEmpty() ? a->text() : a->objectName()));
    setMinimized(minimized);
    return true;
}

// --- geometry ---

int RibbonBar::titleBarHeight() const
{
    return d->titleRowShown() ? titleRowHeight : 0;
}

int RibbonBar::tabBarHeight() const
{
    // isHidden() tells whether the button was hidden explicitly. isVisible() would also be false
    // before the window is first shown, and the row would come out too low.
    return qMax(d->tabBar->sizeHint().height(), d->systemButton->isHidden() ? 0 : d->systemButton->sizeHint().height());
}

QRect RibbonBar::titleBarRect() const
{
    return QRect(0, 0, width(), titleBarHeight());
}

QSize RibbonBar::sizeHint() const
{
    // With a title row of 30, a tab row of 24 and pages of 90 this gives 144, or 54 when
    // minimized.
    int h = titleBarHeight() + tabBarHeight();
    if (!d->minimized)
        h += RibbonPage::pageHeight(this);
    return QSize(400, h);
}

QSize RibbonBar::minimumSizeHint() const
{
    // Zero width lets the window become narrower than the ribbon's contents, while the height
    // stays reserved.
    return QSize(0, sizeHint().height());
}

void RibbonBar::relayout()
{
    const bool titleRow = d->titleRowShown();
    const int titleH = titleBarHeight();
    const int tabH = tabBarHeight();
    int quickRight = 0;

    for (RibbonTitleButton *b : {d->minButton, d->maxButton, d->closeButton})
        b->setVisible(titleRow);
    if (titleRow) {
        // Placed from the right edge inwards: in a bar 800 wide with buttons of 40, close starts
        // at 760, maximize at 720 and minimize at 680.
        int x = width();
        for (RibbonTitleButton *b : {d->closeButton, d->maxButton, d->minButton}) {
            const QSize s = b->sizeHint();
            x -= s.width();
            b->setGeometry(x, 0, s.width(), titleH);
        }
        updateWindowButtons();
    }

    int tabIndent = 0;
    if (!d->systemButton->isHidden()) {
        const QSize s = d->systemButton->sizeHint();
        d->systemButton->setGeometry(0, titleH, s.width(), tabH);
        tabIndent = s.width() + 2;
    }
    const QSize q = d->quickAccess->sizeHint();
    if (titleRow) {
        // The quick access bar starts further right when the bar or its window has an icon.
        const int left = windowIcon().isNull() && window()->windowIcon().isNull() ? 4 : 26;
        d->quickAccess->setGeometry(left, (titleH - q.height()) / 2, q.width(), q.height());
        quickRight = left + q.width();
    } else {
        // Without a title row the quick access bar moves into the tab row and pushes the tabs
        // along: a system button of 50 puts it at 52, and with a width of 70 the tabs start at
        // 126.
        d->quickAccess->setGeometry(tabIndent, titleH + (tabH - q.height()) / 2, q.width(), q.height());
        tabIndent += q.width() + 4;
    }
    Q_UNUSED(quickRight)
    d->tabBar->setGeometry(0, titleH, width(), tabH);
    // The tab bar spans the full width, so it has to lie behind the system button and the quick
    // access bar, which it would otherwise cover. The indent keeps its tabs clear of them.
    d->tabBar->lower();
    d->tabBar->setTabsIndent(tabIndent);
    updatePageVisibility();
    update();
}

void RibbonBar::updateWindowButtons()
{
    QWidget *w = window();
    // Full screen counts as maximized, so the button offers to restore in both states.
    const bool maximized = w && (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    d->maxButton->setSubControl(maximized ? QStyle::SC_TitleBarNormalButton : QStyle::SC_TitleBarMaxButton);
}

void RibbonBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    relayout();
}

bool RibbonBar::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        // Show is handled as well because the bar gets no ParentChange when one of its ancestors
        // moves to another window. The filter is taken off the old window first.
        if (d->watchedWindow != window()) {
            if (d->watchedWindow)
                d->watchedWindow->removeEventFilter(this);
            d->watchedWindow = window();
            // A bar that is its own window needs no filter on itself.
            if (d->watchedWindow && d->watchedWindow != this)
                d->watchedWindow->installEventFilter(this);
            if (auto *mw = qobject_cast<RibbonMainWindow *>(window()))
                mw->setFrameThemeActive(d->frameTheme);
        }
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

bool RibbonBar::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == d->watchedWindow) {
        switch (e->type()) {
        case QEvent::WindowStateChange:
            updateWindowButtons();
            break;
        case QEvent::WindowTitleChange:
        case QEvent::WindowIconChange:
            // A window icon shifts the quick access bar, and relayout ends in update(), which
            // repaints the caption with the new title.
            relayout();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void RibbonBar::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        // Both changes can alter the size hints that the rows are built from.
        relayout();
        updateGeometry();
    }
    QWidget::changeEvent(e);
}

void RibbonBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    RibbonStyle *rs = RibbonStyle::of(this);
    QStyleOption opt;
    opt.initFrom(this);
    rs->paintRibbonBackground(&opt, &p, this);
    if (!d->titleRowShown())
        return;
    RibbonTitleBarOption title;
    title.initFrom(this);
    title.rect = titleBarRect();
    title.text = window()->windowTitle();
    title.icon = window()->windowIcon();
    title.titleBarState = int(window()->windowState());
    title.backstageVisible = d->backstageVisible;
    title.frameThemeEnabled = d->frameTheme;
    const int left = d->quickAccess->geometry().right() + 12;
    const int right = d->minButton->isHidden() ? width() : d->minButton->x();
    // Centred in the bar when there is room, else in the space left between the two ends.
    const int textWidth = title.fontMetrics.horizontalAdvance(title.text) + 8;
    QRect caption((width() - textWidth) / 2, 0, textWidth, title.rect.height());
    // In a bar 800 wide a caption of 200 sits from 300 to 499. If the quick access bar pushes left
    // to 320, the caption instead fills the space from there to 8 before the window buttons.
    if (caption.left() < left || caption.right() > right - 8)
        caption = QRect(left, 0, qMax(0, right - 8 - left), title.rect.height());
    title.captionRect = caption;
    rs->drawTitleBar(&title, &p, this);
}

// --- tabs and drop-down pages ---

void RibbonBar::tabClicked(int index)
{
    RibbonPage *page = d->pages.value(index);
    if (!page)
        return;
    hideKeyTips();
    if (!d->minimized) {
        setCurrentPageIndex(index);
        return;
    }
    // A second click on the tab closes its pop-up. The press may already have closed it before the
    // click arrives, so a pop-up that closed 100 ms ago stays shut, while one closed 400 ms ago
    // opens again.
    if (index == d->current && (page->isVisible()
                                || QDateTime::currentMSecsSinceEpoch() - page->d->popupClosedAt < reopenGuardMs)) {
        page->setShownByBar(false);
        return;
    }
    // Does nothing when the page is already current; popupPage then just opens it.
    setCurrentPageIndex(index);
    popupPage(page);
}

void RibbonBar::tabDoubleClicked(int index)
{
    if (d->pages.value(index))
        setMinimized(!d->minimized);
}

void RibbonBar::popupPage(RibbonPage *page)
{
    if (!d->minimized || !page)
        return;
    // The pop-up is a window of its own, so its position must be in screen coordinates.
    const QPoint origin = mapToGlobal(QPoint(0, titleBarHeight() + tabBarHeight()));
    QRect r(origin, QSize(width(), RibbonPage::pageHeight(this)));
    if (QScreen *screen = QGuiApplication::screenAt(origin)) {
        const QRect avail = screen->availableGeometry();
        // Only the right edge is cut to the screen; the left edge stays aligned with the bar.
        if (r.right() > avail.right())
            r.setRight(avail.right());
    }
    page->setGeometry(r);
    page->setShownByBar(true);
    page->relayout();
    d->tabs.value(page)->update();
}

void RibbonBar::replayPress(const QPoint &globalPos)
{
    // The press that closed one of the ribbon's pop-ups also acts on the tab, page button or
    // system button under it, so that one click switches from one pop-up to the next.
    QWidget *target = QApplication::widgetAt(globalPos);
    if (auto *tab = qobject_cast<RibbonTab *>(target)) {
        // Tabs of another ribbon bar under the pointer are ignored.
        if (tab->parentWidget() == d->tabBar)
            tabClicked(indexOfPage(tab->page()));
    } else if (auto *button = qobject_cast<RibbonButton *>(target);
               button && button->objectName() == QLatin1String("RibbonReducedGroupButton")) {
        // Restricted by object name to the buttons of reduced groups, so an ordinary command
        // button under the press is not triggered.
        button->click();
    } else if (target == d->systemButton) {
        d->systemButton->popup();
    }
}

void RibbonBar::pagePopupHidden(RibbonPage *page)
{
    if (RibbonTab *tab = d->tabs.value(page))
        tab->update();
}

// --- title row: move, maximise ---

void RibbonBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && d->titleRowShown() && titleBarRect().contains(e->pos())) {
        QWidget *w = window();
        QWindow *handle = w->windowHandle();
        // The window system is asked to do the move where it can; startSystemMove returns false
        // when it is not supported, and the manual drag below takes over.
        if (!(w->windowState() & Qt::WindowMaximized) && handle && handle->startSystemMove())
            return;
        if (!(w->windowState() & Qt::WindowMaximized)) {
            d->dragging = true;
            // Measured from the outer frame because QWidget::move positions the frame. A press at
            // (500, 310) with the frame at (400, 300) stores (100, 10); moving to (520, 330) puts
            // the frame at (420, 320).
            d->dragOffset = e->globalPos() - w->frameGeometry().topLeft();
        }
        return;
    }
    QWidget::mousePressEvent(e);
}

void RibbonBar::mouseMoveEvent(QMouseEvent *e)
{
    // The button is tested as well, so a release that never reached the bar does not leave the
    // window stuck to the pointer.
    if (d->dragging && (e->buttons() & Qt::LeftButton)) {
        window()->move(e->globalPos() - d->dragOffset);
        return;
    }
    QWidget::mouseMoveEvent(e);
}

void RibbonBar::mouseReleaseEvent(QMouseEvent *e)
{
    d->dragging = false;
    QWidget::mouseReleaseEvent(e);
}

void RibbonBar::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && d->titleRowShown() && titleBarRect().contains(e->pos())) {
        // The first press of the double click may have begun a manual drag, which would move the
        // window after its size changes.
        d->dragging = false;
        QWidget *w = window();
        if (w->windowState() & Qt::WindowMaximized)
            w->showNormal();
        else
            w->showMaximized();
        return;
    }
    QWidget::mouseDoubleClickEvent(e);
}

} // namespace GridRibbon
