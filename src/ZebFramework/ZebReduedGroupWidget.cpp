/*
 * Builds and runs a window that stacks copies of two ribbon groups and decides when it appears and
 * goes away. rebuild() discards the old copies, makes new ones and starts a zero-delay timer whose
 * slot shows the window. From then on an application-wide event filter follows the pointer, window
 * activation and the main window. The locked flag splits the behaviour: unpinned, the window
 * closes on pointer leave, deactivation or a triggered command; pinned, it stays until it is
 * unpinned, Esc is pressed, the main window changes or the backstage opens.
 */
#include "ZebReduedGroupWidget.h"

#include "ZebDropDownMenu.h"
#include "ZebGroupReduceMgr.h"
#include "ZebLirkSettings.h"
#include "ZebRibbonUtil_p.h"

#include <CommonStyle.h>
#include <RibbonBackstageView.h>
#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonSystemButton.h>

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

using namespace GridRibbon;

namespace {
const int hideDelayMs = 500;
}

// The source group's parent becomes the owner, while the Qt::Window flag keeps this a top-level
// window rather than a child drawn inside that parent. The settings are read once here, before
// rebuild() uses them, so later rebuilds keep the same values.
ZebReduedGroupWidget::ZebReduedGroupWidget(RibbonGroup *sourceGroup, RibbonGroup *popupRibbonGroup)
    : QWidget(sourceGroup ? sourceGroup->parentWidget() : nullptr, Qt::Window | Qt::FramelessWindowHint)
    , sourceGroup(sourceGroup)
    , popupRibbonGroup(popupRibbonGroup)
{
    showTimer.setSingleShot(true);
    hideTimer.setSingleShot(true);
    connect(&showTimer, &QTimer::timeout, this, &ZebReduedGroupWidget::timeOut);
    connect(&hideTimer, &QTimer::timeout, this, &ZebReduedGroupWidget::delayHide);
    hideTimer.setInterval(hideDelayMs);
    new QVBoxLayout(this);
    addSeparator = ZebLirkSettings::boolValue(QStringLiteral("add_separator"), true);
    controlsGrouping = ZebLirkSettings::boolValue(QStringLiteral("controls_grouping"), true);
    controlsCentering = ZebLirkSettings::boolValue(QStringLiteral("controls_centering"), true);
    rebuild();
}

ZebReduedGroupWidget::~ZebReduedGroupWidget()
{
    // qApp is null when the application object has already been destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

void ZebReduedGroupWidget::clearContent()
{
    QLayout *l = layout();
    while (l && l->count() > 0) {
        QLayoutItem *item = l->takeAt(0);
        // A layout item does not own its widget, so both have to be deleted. Deleting the group
        // also drops the connections made to it in rebuild().
        delete item->widget();
        delete item;
    }
    // Both groups were in the layout and are gone now; the null pointers let setPinVisible() and
    // the pin code skip them until rebuild() makes new ones.
    topGroup = nullptr;
    bottomGroup = nullptr;
    ZebRibbonUtil::refreshMenuWindows(sourceGroup);
    ZebRibbonUtil::refreshMenuWindows(popupRibbonGroup);
}

RibbonGroup *ZebReduedGroupWidget::makeGroup()
{
    auto *g = new RibbonGroup(this);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // Context-menu requests on the inner groups are re-emitted as this widget's own signal, so a
    // listener stays connected when rebuild() replaces the groups.
    connect(g, &QWidget::customContextMenuRequested, this, &QWidget::customContextMenuRequested);
    return g;
}

// Walks the layout of one group and adds a matching entry to the other for each tool button; other
// layout items are skipped. A button with a ZebDropDownMenu is copied through the menu's main
// action and shares that same menu. Any other button takes the action at its own layout index, so
// the group's actions and layout items must run in the same order.
void ZebReduedGroupWidget::copyButtons(RibbonGroup *from, RibbonGroup *to, bool popupItems)
{
    if (!from || !from->layout())
        return;
    QLayout *l = from->layout();
    const QList<QAction *> actions = from->actions();
    for (int i = 0; i < l->count(); ++i) {
        auto *button = qobject_cast<QToolButton *>(l->itemAt(i)->widget());
        if (!button)
            continue;
        if (auto *menu = qobject_cast<ZebDropDownMenu *>(button->menu())) {
            to->addAction(menu->getMainAction(), Qt::ToolButtonTextUnderIcon, menu,
                          popupItems ? QToolButton::MenuButtonPopup : button->popupMode());
        } else if (i < actions.size()) {
            to->addAction(actions.at(i), Qt::ToolButtonTextUnderIcon, nullptr, QToolButton::MenuButtonPopup);
        }
        // With separators on, one follows each pop-up button, the last included.
        if (popupItems && addSeparator)
            to->addSeparator();
    }
}

void ZebReduedGroupWidget::rebuild()
{
    clearContent();
    topGroup = makeGroup();
    copyButtons(sourceGroup, topGroup, false);
    topGroup->setProperty("ZebReduedGroupWidgetTop", true);
    layout()->addWidget(topGroup);

    bottomGroup = makeGroup();
    bottomGroup->setControlsGrouping(controlsGrouping);
    bottomGroup->setControlsCentering(controlsCentering);
    copyButtons(popupRibbonGroup, bottomGroup, true);
    bottomGroup->setProperty("ZebReduedGroupWidgetBottom", true);
    bottomGroup->setProperty("ZebPopupRibbonGroupLocked", false);
    bottomGroup->setOptionButtonVisible(true);
    if (QToolButton *option = ZebRibbonUtil::optionToolButton(bottomGroup))
        ZebRibbonUtil::detachOptionButton(option, bottomGroup);
    if (bottomGroup->optionButtonAction())
        connect(bottomGroup->optionButtonAction(), SIGNAL(triggered()), this, SLOT(onLockGroup()));
    if (sourceGroup)
        bottomGroup->setTitle(sourceGroup->title());
    // A rebuild always ends unpinned, in step with the property set on the new lower group above.
    locked = false;

    // The filter sits on the application because the pointer may enter or leave through any
    // widget, not just this one. The flag keeps later rebuilds from installing it again.
    if (!filterInstalled && qApp) {
        qApp->installEventFilter(this);
        filterInstalled = true;
    }
    layout()->addWidget(bottomGroup);
    // The one-pixel margin leaves an edge the groups do not cover, where the primitive drawn in
    // paintEvent() stays visible.
    layout()->setContentsMargins(1, 1, 1, 1);
    layout()->setSpacing(0);

    connect(topGroup, &RibbonGroup::actionTriggered, this, &ZebReduedGroupWidget::hidePopupMode);
    connect(bottomGroup, &RibbonGroup::actionTriggered, this, &ZebReduedGroupWidget::hidePopupMode);
    // Unlike the two groups, the backstage is not replaced by a rebuild, so Qt::UniqueConnection
    // is needed to stop the same connection piling up.
    if (RibbonBar *bar = ZebRibbonUtil::ribbonBarOf(sourceGroup)) {
        RibbonSystemButton *sys = bar->getSystemButton();
        if (sys && sys->backstage())
            connect(sys->backstage(), &RibbonBackstageView::aboutToShow, this,
                    &ZebReduedGroupWidget::onHideReduedGroupWidget, Qt::UniqueConnection);
    }
    reducedButton = ZebGroupReduceMgr::findReducedButton(sourceGroup);
    // A zero timeout fires only when control is back in the event loop, so the window is shown
    // after the constructor and its caller have finished their work.
    showTimer.start(0);
}

void ZebReduedGroupWidget::setPinVisible(bool visible)
{
    if (bottomGroup)
        bottomGroup->setOptionButtonVisible(visible);
}

void ZebReduedGroupWidget::timeOut()
{
    // Closes the source group's own pop-up first, so that the two do not stand open together.
    if (sourceGroup)
        sourceGroup->hidePopup();
    show();
    showTimer.stop();
}

void ZebReduedGroupWidget::hidePopupMode(QAction *)
{
    if (isVisible() && !locked)
        hide();
}

void ZebReduedGroupWidget::delayHide()
{
    hide();
    hideTimer.stop();
}

void ZebReduedGroupWidget::onLockGroup()
{
    locked = !locked;
    if (bottomGroup)
        bottomGroup->setProperty("ZebPopupRibbonGroupLocked", locked);
    // Changing a dynamic property does not by itself schedule a repaint.
    if (bottomGroup)
        bottomGroup->update();
}

void ZebReduedGroupWidget::onHideReduedGroupWidget()
{
    // Only a pinned window is closed here; an unpinned one is left to the pointer and activation
    // rules in eventFilter().
    if (!locked)
        return;
    lockPopup(false);
}

void ZebReduedGroupWidget::lockPopup(bool lock)
{
    // The two directions are not symmetric: pinning is ignored while the window is hidden, whereas
    // unpinning also hides it.
    if (lock) {
        if (isVisible()) {
            locked = true;
            if (bottomGroup)
                bottomGroup->setProperty("ZebPopupRibbonGroupLocked", true);
        }
    } else {
        locked = false;
        if (bottomGroup)
            bottomGroup->setProperty("ZebPopupRibbonGroupLocked", false);
        hide();
    }
}

void ZebReduedGroupWidget::mousePressEvent(QMouseEvent *e)
{
    if (!rect().contains(e->pos()))
        hide();
    QWidget::mousePressEvent(e);
}

// Esc closes the window, pinned or not, as it closes any pop-up.
void ZebReduedGroupWidget::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        lockPopup(false);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ZebReduedGroupWidget::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Takes the keyboard so that Esc reaches it.
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

void ZebReduedGroupWidget::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
    QPainter painter(this);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(kitPrimitive(PE_RibbonReducedGroupWidget), &opt, &painter, this);
}

bool ZebReduedGroupWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (!isVisible())
        return false;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ActivationChange:
        if (!locked) {
            // The state is judged by where the pointer is now, not by which widget sent the event.
            // The reduced button counts as inside, and an open pop-up, such as a menu of a copied
            // button, keeps the window up while it is used.
            if (ZebRibbonUtil::pointerInside(this) || ZebRibbonUtil::pointerInside(reducedButton)
                || QApplication::activePopupWidget()) {
                hideTimer.stop();
            } else if (event->type() == QEvent::ActivationChange) {
                // Losing or changing activation with the pointer elsewhere closes the window at
                // once, without the delay.
                hide();
                // A timer that is already running is not restarted, so a stream of enter and leave
                // events cannot keep postponing the hide.
                hideTimer.stop();
            } else if (!hideTimer.isActive()) {
                hideTimer.start(hideDelayMs);
            }
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // While the window is visible, presses on the reduced button are swallowed, so the button
        // does not react to them.
        if (reducedButton && watched == reducedButton)
            return true;
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        // Nothing here moves the window along with the main window, so a pinned one is unpinned
        // and hidden instead of being left behind.
        if (locked && watched == static_cast<QObject *>(ZebRibbonUtil::mainWindowOf(sourceGroup)))
            lockPopup(false);
        break;
    case QEvent::StyleChange:
        if (watched == this)
            update();
        break;
    default:
        break;
    }
    return false;
}
