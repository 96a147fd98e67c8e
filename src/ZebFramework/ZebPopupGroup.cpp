/*
 * Gives a ribbon group a floating second group, opened from the source group's option button, and
 * a separate window for when the source is reduced. The constructor wires the signals, lays a
 * clickable strip over the source and installs the event filters. popupGroup() then chooses the
 * window, places and shows it, while eventFilter() watches the pointer and lets hideTimer close an
 * unlocked pop-up through timeOut(). The lock state is mirrored in a property of the pop-up group,
 * which currentPageChanged() reads from other pop-ups too, so change it through setLocked().
 */
#include "ZebPopupGroup.h"

#include "ZebGroupOptionButton.h"
#include "ZebGroupReduceMgr.h"
#include "ZebLirkSettings.h"
#include "ZebReduedGroupWidget.h"
#include "ZebRibbonUtil_p.h"

#include <RibbonBackstageView.h>
#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonPage.h>
#include <RibbonSystemButton.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>

using namespace GridRibbon;

namespace {

// How long the pointer may be outside both groups before the pop-up goes; it has to suffice for
// crossing the gap that popupGroup() leaves between them.
const int hideDelayMs = 500;

RibbonGroup *makePopupRibbonGroup(ZebGroup *owner)
{
    // Sharing the source group's parent makes the pop-up a child of the same page, where
    // currentPageChanged() can find it. The window flags below still make it a top-level window.
    QWidget *parent = owner && owner->ribbonGroup() ? owner->ribbonGroup()->parentWidget() : nullptr;
    auto *g = new RibbonGroup(parent);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    if (parent)
        QObject::connect(g, &QWidget::customContextMenuRequested, parent, &QWidget::customContextMenuRequested);
    g->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    return g;
}

QRect screenRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

ZebPopupGroup::ZebPopupGroup(ZebGroup *owner)
    : QObject(nullptr)
    , ZebGroup(nullptr, makePopupRibbonGroup(owner), false, false)
{
    hideTimer.setSingleShot(true);
    sourceGroup = owner ? owner->ribbonGroup() : nullptr;
    if (sourceGroup && sourceGroup->optionButtonAction())
        connect(sourceGroup->optionButtonAction(), SIGNAL(triggered()), this, SLOT(popupGroup()));
    if (sourceGroup && sourceGroup->parentWidget() && group)
        group->setTitle(sourceGroup->title());

    const bool grouping = ZebLirkSettings::boolValue(QStringLiteral("controls_grouping"), true);
    const bool centering = ZebLirkSettings::boolValue(QStringLiteral("controls_centering"), true);
    optionButtonHeight = ZebLirkSettings::intValue(QStringLiteral("option_button_height"), 0);
    optionButtonDecreaseWidth = ZebLirkSettings::intValue(QStringLiteral("optionbotton_decrease_width"), 0);
    group->setControlsGrouping(grouping);
    group->setControlsCentering(centering);
    group->setOptionButtonVisible(true);
    // Marks the group as a pop-up, so that currentPageChanged() can tell it from the ordinary
    // groups on a page.
    group->setProperty("ZebPopupRibbonGroup", true);
    group->setProperty("ZebPopupRibbonGroupLocked", false);

    if (group->optionButtonAction())
        connect(group->optionButtonAction(), SIGNAL(triggered()), this, SLOT(lockGroup()));
    connect(&hideTimer, &QTimer::timeout, this, &ZebPopupGroup::timeOut);
    RibbonBar *bar = ZebRibbonUtil::ribbonBarOf(sourceGroup);
    if (bar)
        connect(bar, &RibbonBar::minimizationChanged, this, &ZebPopupGroup::onMinimizationChanged);
    // Keeps actions triggered in the pop-up from reaching the parent's actionTriggered slot;
    // without such a connection the call does nothing.
    if (group->parentWidget())
        disconnect(group, SIGNAL(actionTriggered(QAction *)), group->parentWidget(), SLOT(actionTriggered(QAction *)));

    if (sourceGroup) {
        optionButton = new ZebGroupOptionButton(sourceGroup);
        optionButton->setText(sourceGroup->title());
        // Emits the action's own signal, so a click on the strip takes the same path to
        // popupGroup() as the option button.
        if (sourceGroup->optionButtonAction())
            connect(optionButton, SIGNAL(clicked()), sourceGroup->optionButtonAction(), SIGNAL(triggered()));
        layoutStrip(sourceGroup->width());
        // A child added to a visible parent stays hidden until shown. If the source is still
        // hidden, the strip appears together with it.
        if (sourceGroup->isVisible())
            optionButton->show();
        sourceGroup->setProperty("ZebRibbonGroup", true);
        sourceGroup->installEventFilter(this);
    }
    // The filter covers the whole application because the pointer and the activation can move to
    // unrelated widgets. The source group's events therefore arrive twice, once through each
    // filter, and the handlers must tolerate that.
    if (qApp)
        qApp->installEventFilter(this);
    if (bar) {
        connect(bar, &RibbonBar::currentPageChanged, this, &ZebPopupGroup::currentPageChanged);
        RibbonSystemButton *sys = bar->getSystemButton();
        if (sys && sys->backstage())
            connect(sys->backstage(), &RibbonBackstageView::aboutToShow, this, &ZebPopupGroup::hidePopupGroup);
    }
}

ZebPopupGroup::~ZebPopupGroup()
{
    // Filters go first, as the deletions below send events that would otherwise reach a
    // half-destroyed object.
    if (qApp)
        qApp->removeEventFilter(this);
    if (sourceGroup) {
        sourceGroup->removeEventFilter(this);
        sourceGroup->setOptionButtonVisible(false);
        sourceGroup->setProperty("ZebRibbonGroup", false);
    }
    // Items are cleared while their group still exists. The pointer is nulled after the delete, so
    // code that runs later, base class destructors included, meets null.
    clearItems();
    delete group;
    group = nullptr;
    delete reducedWidget;
    reducedWidget = nullptr;
    if (optionButton) {
        optionButton->hide();
        // Deferred, so the strip outlives a click signal of its own that may still be running.
        optionButton->deleteLater();
    }
}

RibbonPage *ZebPopupGroup::sourcePage() const
{
    if (!sourceGroup)
        return nullptr;
    if (RibbonPage *p = sourceGroup->page())
        return p;
    return qobject_cast<RibbonPage *>(sourceGroup->parentWidget());
}

// Called once from the constructor and again whenever the source group is resized; does nothing if
// the strip or the source is gone.
void ZebPopupGroup::layoutStrip(int width)
{
    if (!optionButton || !sourceGroup)
        return;
    const QRect r = sourceGroup->rect();
    optionButton->setGeometry(ZebGroupOptionButton::stripGeometry(r, width, optionButtonHeight,
                                                                  optionButtonDecreaseWidth,
                                                                  sourceGroup->fontMetrics().height()));
}

// Sets the member and the property together; writing locked alone would leave currentPageChanged()
// with an outdated state.
void ZebPopupGroup::setLocked(bool on)
{
    locked = on;
    if (group)
        group->setProperty("ZebPopupRibbonGroupLocked", on);
}

void ZebPopupGroup::popupGroup()
{
    RibbonBar *bar = ZebRibbonUtil::ribbonBarOf(sourceGroup);
    // A request that comes while the bar has its updates switched off is dropped, not postponed.
    if (bar && !bar->updatesEnabled())
        return;
    RibbonPage *page = sourcePage();
    const bool pagePopup = ZebGroupReduceMgr::pageIsPopup(page);
    if (pagePopup && page) {
        const auto groups = page->findChildren<RibbonGroup *>(QString(), Qt::FindDirectChildrenOnly);
        for (RibbonGroup *g : groups) {
            const auto strips = g->findChildren<ZebGroupOptionButton *>(QString(), Qt::FindDirectChildrenOnly);
            for (ZebGroupOptionButton *strip : strips) {
                // The constructor gives a strip its group's title, which is how it is recognised
                // here. Its hover flag is cleared by hand, since opening a pop-up can keep the
                // strip from getting a Leave event.
                if (strip->text() == g->title()) {
                    strip->setAttribute(Qt::WA_UnderMouse, false);
                    strip->update();
                }
            }
        }
    }
    // Remembered so that timeOut() can give the activation back.
    previousActiveWindow = QApplication::activeWindow();
    if (!sourceGroup || !group)
        return;
    const int m = sourceGroup->style()->pixelMetric(QStyle::PM_MenuDesktopFrameWidth, nullptr, sourceGroup);
    if (sourceGroup->isReduced()) {
        if (reducedWidget && reducedWidget->isVisible()) {
            // A zero timeout runs timeOut() from the event loop, after the current click has been
            // handled.
            hideTimer.start(0);
            return;
        }
        // Drops the minimum width that an earlier full-size pop-up may have set, which would keep
        // the group too wide here.
        group->setMinimumWidth(0);
        int x = sourceGroup->pos().x();
        const int y = sourceGroup->pos().y();
        if (reducedWidget)
            reducedWidget->rebuild();
        else
            reducedWidget = new ZebReduedGroupWidget(sourceGroup, group);
        // A Qt::Popup window closes on a click outside it, so a pin would have no effect. Changing
        // window flags hides a widget, hence the show() at the end.
        if (pagePopup) {
            reducedWidget->setWindowFlags(Qt::Popup);
            reducedWidget->setPinVisible(false);
        } else {
            reducedWidget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
            reducedWidget->setPinVisible(true);
        }
        QScreen *screen = QGuiApplication::screenAt(QPoint(x, y));
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect a = screen ? screen->availableGeometry() : QRect();
        if (x >= a.width()) {
            x = a.width();
        } else {
            const int ownWidth = reducedWidget->sizeHint().width();
            const int sourceWidth = sourceGroup->sizeHint().width();
            // Keeps the right edges aligned when the source ends m pixels before the screen edge.
            // With x 1696, m 4, source width 220 and a.right() 1919, both sides are 1920; an own
            // width of 180 moves x to 1736, and both then end at 1916.
            if (ownWidth < sourceWidth && x + m + sourceWidth == a.right() + 1)
                x += sourceWidth - ownWidth;
        }
        reducedWidget->move(x, y);
        reducedWidget->show();
        return;
    }
    // The same choice as for the reduced window: inside a page pop-up the option button, which
    // locks, is hidden.
    if (pagePopup) {
        group->setWindowFlags(Qt::Popup);
        group->setOptionButtonVisible(false);
    } else {
        group->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        group->setOptionButtonVisible(true);
    }
    if (group->minimumWidth() != sourceGroup->width())
        group->setMinimumWidth(sourceGroup->width());
    const QRect src = screenRect(sourceGroup);
    int x = src.left() - 3;
    // bottom() is the last row inside the rectangle. A source at top 100 with height 90 has bottom
    // 189, so y is 193 and three rows stay free.
    const int y = src.bottom() + 4;
    RibbonMainWindow *mw = ZebRibbonUtil::mainWindowOf(sourceGroup);
    if (mw && mw->isMaximized()) {
        QScreen *screen = QGuiApplication::screenAt(QPoint(x, y));
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect a = screen ? screen->availableGeometry() : QRect();
        const int w = qMax(group->sizeHint().width(), group->width());
        // Pulls the pop-up back onto the screen, m pixels from its edge. With a.right() 1919, w
        // 300, m 4 and x 1700, the sum 2004 is too far, so x becomes 1616 and the last column is
        // 1915. This is done only for a maximised main window.
        if (a.right() < w + m + x)
            x = a.right() - w - m + 1;
    }
    group->move(x, y);
    group->resize(group->sizeHint());
    ZebRibbonUtil::refreshMenuWindows(group);
    group->show();
}

void ZebPopupGroup::lockGroup()
{
    setLocked(!locked);
}

void ZebPopupGroup::timeOut()
{
    if (group && !locked) {
        group->hide();
        // With a modal dialog open the activation stays where it is, so the dialog doesn't lose
        // it.
        if (previousActiveWindow && !QApplication::activeModalWidget())
            QApplication::setActiveWindow(previousActiveWindow);
    }
    // eventFilter() also calls this directly, when a timeout may still be pending.
    hideTimer.stop();
}

// Acts on a locked pop-up only; an unlocked one is left to the hide timer.
void ZebPopupGroup::hidePopupGroup()
{
    if (locked) {
        setLocked(false);
        if (group)
            group->hide();
    }
}

void ZebPopupGroup::onReducedChanged(bool bisReduced)
{
    // A reduced group must be free to shrink, so the minimum width goes. Back at full size, the
    // reduced window is closed before its content is cleared.
    if (bisReduced) {
        if (group)
            group->setMinimumWidth(0);
    } else if (reducedWidget) {
        reducedWidget->close();
        reducedWidget->clearContent();
    }
}

void ZebPopupGroup::onMinimizationChanged(bool)
{
    if (locked) {
        setLocked(false);
        if (group)
            group->hide();
    }
    // popupGroup() makes a new one when it is next needed.
    delete reducedWidget;
    reducedWidget = nullptr;
    if (group && group->windowHandle()) {
        // Drop the native window so that it is made anew with the next window flags.
        group->setParent(group->parentWidget(), group->windowFlags());
    }
}

void ZebPopupGroup::currentPageChanged(RibbonPage *page)
{
    // Decides whether a pin survives a page change. If so, the pop-up is hidden but stays locked,
    // and is shown again when its page comes back.
    const bool lockEnabled = ZebGroupReduceMgr::lockEnabledFor(sourceGroup);
    if (locked) {
        if (!lockEnabled)
            setLocked(false);
    }
    if (group)
        group->hide();
    if (reducedWidget && reducedWidget->isLocked() && reducedWidget->isVisible()) {
        if (!lockEnabled)
            reducedWidget->lockPopup(false);
        reducedWidget->hide();
    }
    if (lockEnabled && page) {
        // Covers pop-ups that belong to other objects, which is why the pin is read from
        // properties. A pinned pop-up's own handler hides it first and shows it here afterwards,
        // so it ends up visible.
        const auto groups = page->findChildren<RibbonGroup *>();
        for (RibbonGroup *g : groups) {
            if (g->property("ZebPopupRibbonGroupLocked").toBool() && g->property("ZebPopupRibbonGroup").toBool())
                g->show();
        }
        const auto widgets = page->findChildren<ZebReduedGroupWidget *>();
        for (ZebReduedGroupWidget *w : widgets) {
            if (w->getReducedButton() && w->isLocked())
                w->show();
        }
    }
}

void ZebPopupGroup::lockPopup(bool lock)
{
    if (group) {
        if (lock) {
            // A hidden pop-up can't be pinned, whereas unpinning also hides it.
            if (group->isVisible())
                setLocked(true);
        } else {
            setLocked(false);
            group->hide();
        }
    }
    if (reducedWidget)
        reducedWidget->lockPopup(lock);
}

bool ZebPopupGroup::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ActivationChange:
        if (!locked && sourceGroup && group) {
            // Source and pop-up count as one area: the pointer in either one cancels a pending
            // hide.
            if (ZebRibbonUtil::pointerInside(sourceGroup) || ZebRibbonUtil::pointerInside(group)) {
                hideTimer.stop();
            } else if (group->isVisible()) {
                // A change of activation closes the pop-up at once, without the delay. A running
                // timer isn't restarted, so Leave events at 0 and 300 ms still hide it at 500 ms.
                if (event->type() == QEvent::ActivationChange)
                    timeOut();
                else if (!hideTimer.isActive())
                    hideTimer.start(hideDelayMs);
            }
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        // The pop-up is a window of its own and doesn't follow the main window, so a pinned one is
        // unpinned and hidden rather than left behind.
        if (group && watched == static_cast<QObject *>(ZebRibbonUtil::mainWindowOf(sourceGroup)))
            hidePopupGroup();
        if (event->type() == QEvent::Resize && watched == sourceGroup)
            layoutStrip(static_cast<QResizeEvent *>(event)->size().width());
        break;
    case QEvent::KeyPress:
        // Esc closes the pop-up, pinned or not.
        if (group && group->isVisible() && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
            && watched->isWidgetType() && (watched == group || group->isAncestorOf(static_cast<QWidget *>(watched)))) {
            // Unlocked before hiding, or currentPageChanged() could bring it back as pinned.
            // Returning true consumes the key, so Esc does nothing further.
            setLocked(false);
            group->hide();
            return true;
        }
        break;
    case QEvent::StyleChange:
        if (group && watched == group)
            group->update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
