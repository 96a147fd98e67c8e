/*
 * Watches a ribbon group that can collapse to a single button and, in floating mode, shows the
 * collapsed group as a frameless window that can be locked open. An application-wide event filter
 * drives it: page events refresh the cached button, Show pins the group, Hide unpins it, and
 * pointer or activation events decide when it closes. Pinned and locked state live in dynamic
 * properties on the group, ZebRibbonReducedPopup and ZebPopupRibbonGroupLocked, so a page change
 * can read them from other groups as well. Outside floating mode nothing is pinned, but the
 * reduced state is still tracked and signalled.
 */
#include "ZebGroupReduceMgr.h"

#include "ZebGroup.h"
#include "ZebRibbonUtil_p.h"
#include "ZebToolBarBuilder.h"

#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonPage.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QToolButton>

using namespace GridRibbon;

namespace {
// Grace period that lets the pointer cross from the collapsed button to the group window without
// closing it.
const int hideDelayMs = 500;
}

ZebGroupReduceMgr::ZebGroupReduceMgr(ZebGroup *group, bool reduced)
    : reduced(reduced)
    , group(group)
{
    hideTimer.setSingleShot(true);
    optionButton = ZebRibbonUtil::optionToolButton(ribbonGroup());
    // Read once at construction, before the connections below depend on it; setting the
    // application property later does not affect this object.
    floatingMode = qApp && qApp->property("ZebDuxRibbonStyle").toBool();
    // Installed on the application, so the filter sees events of unrelated objects too; most cases
    // therefore compare the watched object first.
    if (qApp)
        qApp->installEventFilter(this);
    if (floatingMode) {
        connect(&hideTimer, &QTimer::timeout, this, &ZebGroupReduceMgr::onTimeOut);
        if (RibbonBar *bar = ZebRibbonUtil::ribbonBarOf(ribbonGroup()))
            connect(bar, &RibbonBar::currentPageChanged, this, &ZebGroupReduceMgr::onCurrentPageChanged);
    }
}

ZebGroupReduceMgr::~ZebGroupReduceMgr()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

RibbonGroup *ZebGroupReduceMgr::ribbonGroup() const
{
    return group ? group->ribbonGroup() : nullptr;
}

RibbonPage *ZebGroupReduceMgr::page() const
{
    RibbonGroup *g = ribbonGroup();
    if (!g)
        return nullptr;
    if (RibbonPage *p = g->page())
        return p;
    return qobject_cast<RibbonPage *>(g->parentWidget());
}

bool ZebGroupReduceMgr::pageIsPopup(RibbonPage *page)
{
    // Qt::Popup already contains the Qt::Window bit, so the mask comes to 9 and either bit is
    // enough: a page embedded as a plain child gives 0, while a page with just Qt::Window gives 1
    // and also counts as a pop-up.
    return page && (page->windowFlags() & (Qt::Popup | Qt::Window) & 9);
}

QAbstractButton *ZebGroupReduceMgr::findReducedButton(RibbonGroup *group)
{
    if (!group)
        return nullptr;
    RibbonPage *p = group->page() ? group->page() : qobject_cast<RibbonPage *>(group->parentWidget());
    if (!p)
        return nullptr;
    // The button is recognised by its text equalling the group title, so among direct children
    // with the same text the first one wins.
    const auto buttons = p->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolButton *b : buttons) {
        if (b->text() == group->title())
            return b;
    }
    return nullptr;
}

bool ZebGroupReduceMgr::lockEnabledFor(QWidget *widget)
{
    RibbonMainWindow *mw = ZebRibbonUtil::mainWindowOf(widget);
    if (!mw)
        return false;
    ZebRibbonBarBuilder *builder = ZebRibbonBarBuilder::builderFor(mw->ribbonBar());
    return builder && builder->isGroupLockEnabled();
}

// Switches the group between pinned and normal. The property set here is what the filter, the page
// change and lockPopup test to learn whether the floating window is in use.
void ZebGroupReduceMgr::pin(bool on)
{
    RibbonGroup *g = ribbonGroup();
    if (!g)
        return;
    QAction *option = g->optionButtonAction();
    g->setOptionButtonVisible(on);
    g->setProperty("ZebRibbonReducedPopup", on);
    if (on) {
        // Unique, because Show can pin repeatedly: a second connection would toggle the lock twice
        // per click and leave it unchanged.
        if (option)
            connect(option, SIGNAL(triggered(bool)), this, SLOT(onClickLockedOptionButton()), Qt::UniqueConnection);
        if (optionButton)
            ZebRibbonUtil::detachOptionButton(optionButton, g);
    } else {
        if (option)
            disconnect(option, SIGNAL(triggered(bool)), this, SLOT(onClickLockedOptionButton()));
        if (optionButton)
            connect(optionButton, &QToolButton::triggered, g, &RibbonGroup::actionTriggered, Qt::UniqueConnection);
    }
}

bool ZebGroupReduceMgr::eventFilter(QObject *watched, QEvent *event)
{
    RibbonGroup *g = ribbonGroup();
    if (!g)
        return false;
    RibbonPage *pg = page();
    const bool noPopupGroup = !group->getPopupGroup();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The filter runs before the button handles the press. If the group is already pinned the
        // press is swallowed; otherwise the window flags are changed first, so they are in place
        // when the button reacts.
        if (floatingMode && reducedButton && watched == reducedButton && noPopupGroup) {
            if (g->property("ZebRibbonReducedPopup").toBool())
                return true;
            if (!pageIsPopup(pg)) {
                g->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
                ZebRibbonUtil::refreshMenuWindows(g);
            }
        }
        break;
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ActivationChange:
        if (floatingMode && reducedButton && g->property("ZebRibbonReducedPopup").toBool()
            && !g->property("ZebPopupRibbonGroupLocked").toBool()) {
            // The pointer position decides, not the watched object, since Enter and Leave arrive
            // from many widgets. An open pop-up, such as a menu of the group, also holds off
            // closing.
            const bool inside = ZebRibbonUtil::pointerInside(reducedButton) || ZebRibbonUtil::pointerInside(g);
            if (!inside && !QApplication::activePopupWidget()) {
                if (event->type() == QEvent::ActivationChange)
                    onTimeOut();
                else if (!hideTimer.isActive())
                    hideTimer.start(hideDelayMs);
            } else if (inside) {
                hideTimer.stop();
            }
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (floatingMode && noPopupGroup && g->property("ZebPopupRibbonGroupLocked").toBool()
            && watched == static_cast<QObject *>(ZebRibbonUtil::mainWindowOf(g))) {
            g->hide();
            g->setProperty("ZebPopupRibbonGroupLocked", false);
        }
        if (watched == pg) {
            if (pageIsPopup(pg))
                onAfterResize();
            else
                QTimer::singleShot(0, this, &ZebGroupReduceMgr::onAfterResize);
        }
        break;
    case QEvent::Destroy:
        if (watched == reducedButton)
            reducedButton.clear();
        break;
    case QEvent::Show:
        if (watched == g) {
            if (pageIsPopup(pg)) {
                const auto buttons = pg->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
                for (QToolButton *b : buttons) {
                    if (b->text() == g->title()) {
                        // Clears the hover state, which could otherwise stay painted once the
                        // pop-up takes the pointer.
                        b->setAttribute(Qt::WA_UnderMouse, false);
                        b->update();
                    }
                }
            }
            if (g->isReduced() != reduced) {
                ZebRibbonUtil::refreshMenuWindows(g);
                reduced = g->isReduced();
                emit reducedChanged(reduced);
            }
            // The group can be shown before a page event has filled the cache, and pinning below
            // needs the button.
            if (reduced && !reducedButton)
                onAfterResize();
            if (reduced && reducedButton) {
                if (floatingMode && noPopupGroup && !pageIsPopup(pg))
                    pin(true);
                g->setProperty("ZebReduedGroupWidget", true);
                emit reducedGroupShow();
            } else {
                g->setProperty("ZebReduedGroupWidget", false);
            }
        } else if (watched == pg) {
            QTimer::singleShot(0, this, &ZebGroupReduceMgr::onAfterResize);
        }
        break;
    case QEvent::Hide:
        if (watched == g) {
            if (g->isReduced() != reduced) {
                if (floatingMode)
                    pin(false);
                reduced = g->isReduced();
                emit reducedChanged(reduced);
            }
            if (reduced) {
                // The property must be tested before pin(false), which clears it. Going back to
                // Qt::Popup undoes the frameless window flags set on the press.
                if (floatingMode && noPopupGroup && g->property("ZebRibbonReducedPopup").toBool()) {
                    pin(false);
                    g->setWindowFlags(Qt::Popup);
                }
                emit reducedGroupHide();
            }
        }
        break;
    case QEvent::StyleChange:
        if (watched == g)
            g->update();
        break;
    case QEvent::LayoutRequest:
        if (watched == pg) {
            if (pageIsPopup(pg))
                onAfterResize();
            else
                QTimer::singleShot(0, this, &ZebGroupReduceMgr::onAfterResize);
        }
        break;
    default:
        break;
    }
    return false;
}

void ZebGroupReduceMgr::onAfterResize()
{
    RibbonGroup *g = ribbonGroup();
    if (!g)
        return;
    if (g->isReduced()) {
        if (!reducedButton)
            reducedButton = findReducedButton(g);
    } else {
        reducedButton.clear();
    }
}

// Also called directly on an activation change, so it stops a timer that may still be pending.
void ZebGroupReduceMgr::onTimeOut()
{
    if (!floatingMode)
        return;
    RibbonGroup *g = ribbonGroup();
    if (g && g->isReduced())
        g->hide();
    hideTimer.stop();
}

void ZebGroupReduceMgr::onClickLockedOptionButton()
{
    if (!floatingMode)
        return;
    RibbonGroup *g = ribbonGroup();
    if (!g)
        return;
    g->setProperty("ZebPopupRibbonGroupLocked", !g->property("ZebPopupRibbonGroupLocked").toBool());
    // Closes a pop-up of the kit still open over the group; the floating window itself
    // (a plain frameless window) stays, or the pin could never hold it.
    if (g->windowType() == Qt::Popup)
        g->hidePopup();
}

// Hides the pinned group when the page changes. With locking enabled the lock property survives,
// so a group locked on page A is hidden on moving to B and shown again on returning to A; without
// it the lock is dropped.
void ZebGroupReduceMgr::onCurrentPageChanged(RibbonPage *newPage)
{
    if (!floatingMode)
        return;
    RibbonGroup *g = ribbonGroup();
    if (!g)
        return;
    const bool lockEnabled = lockEnabledFor(g);
    if (g->property("ZebRibbonReducedPopup").toBool()) {
        g->hide();
        if (!lockEnabled) {
            g->setProperty("ZebPopupRibbonGroupLocked", false);
            return;
        }
    } else if (!lockEnabled) {
        return;
    }
    if (!newPage)
        return;
    const auto children = newPage->findChildren<RibbonGroup *>(QString(), Qt::FindDirectChildrenOnly);
    for (RibbonGroup *child : children) {
        // Hiding a pinned group clears its pinned mark but not its lock, so this pair of
        // properties picks out the locked groups waiting to be shown; those already pinned are
        // skipped.
        if (reducedButton && child->property("ZebPopupRibbonGroupLocked").toBool()
            && !child->property("ZebRibbonReducedPopup").toBool()) {
            if (!pageIsPopup(newPage))
                child->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
            // Needed even for a group that was visible, because changing window flags hides a
            // widget.
            child->show();
        }
    }
}

// Acts just on a pinned group. Locking needs it visible, while unlocking also closes it.
void ZebGroupReduceMgr::lockPopup(bool lock)
{
    RibbonGroup *g = ribbonGroup();
    if (!g || !g->property("ZebRibbonReducedPopup").toBool())
        return;
    if (lock) {
        if (g->isVisible())
            g->setProperty("ZebPopupRibbonGroupLocked", true);
    } else {
        g->hide();
        g->setProperty("ZebPopupRibbonGroupLocked", false);
    }
}
