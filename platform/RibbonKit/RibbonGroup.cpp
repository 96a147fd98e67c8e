/*
 * Turns the action list of a ribbon group into controls and follows the reduction level set for
 * it. Adding or removing an action makes Qt call actionEvent(), which creates or discards the
 * control and keeps the layout's items in the order of actions(). Changes that affect the width
 * drop the layout's cached widths and then tell the page through groupChanged(), so that fresh
 * values are measured. At LevelPopup the group is hidden and can be shown as a window of its own;
 * dockIntoPage() makes it a child again. The kitVisibility flag separates these internal shows and
 * hides from the owner's.
 */
#include "RibbonGroup.h"
#include "RibbonGroup_p.h"

#include "RibbonBar.h"
#include "RibbonButton.h"
#include "RibbonGroupLayout_p.h"
#include "RibbonKitUtil_p.h"
#include "RibbonPage.h"
#include "RibbonStyle.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QDateTime>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleOption>
#include <QWidgetAction>

namespace GridRibbon {

RibbonGroup::RibbonGroup(QWidget *parent)
    : RibbonGroup(QString(), parent)
{
}

RibbonGroup::RibbonGroup(const QString &title, QWidget *parent)
    : QWidget(parent)
    , d(new Private)
{
    // Lets signals that carry a QAction * travel over queued connections as well.
    qRegisterMetaType<QAction *>();
    d->title = title;
    d->layout = new RibbonGroupLayout(this);
    d->optionAction = new QAction(this);
    d->optionAction->setObjectName(QStringLiteral("RibbonGroupOptionAction"));
    d->optionButton = new RibbonGroupOptionButton(this);
    // The option action is added to the button, not to the group's own actions(), so actionEvent()
    // makes no control for it and the layout never places it; placeOptionButton() does.
    d->optionButton->setDefaultAction(d->optionAction);
    d->optionButton->setAccessibleName(QStringLiteral("Options"));
    d->optionButton->hide();
    connect(d->optionButton, &QToolButton::triggered, this, &RibbonGroup::actionTriggered);
    setAccessibleName(plainText(title));
    // Makes Qt repaint the group when the pointer enters or leaves, so the style can draw a hover
    // state.
    setAttribute(Qt::WA_Hover);
}

RibbonGroup::~RibbonGroup()
{
    // Runs before the members are destroyed, so d is still valid if the page calls back into the
    // group.
    if (d->page)
        d->page->removeGroup(this);
}

QString RibbonGroup::title() const
{
    return d->title;
}

void RibbonGroup::setTitle(const QString &title)
{
    if (d->title == title)
        return;
    d->title = title;
    setAccessibleName(plainText(title));
    d->layout->invalidate();
    update();
    if (d->page)
        d->page->groupChanged(this);
    emit titleChanged(title);
}

QIcon RibbonGroup::icon() const
{
    return d->icon;
}

void RibbonGroup::setIcon(const QIcon &icon)
{
    // The widths cached by the layout do not depend on the icon, so only the page is told.
    d->icon = icon;
    if (d->page)
        d->page->groupChanged(this);
}

RibbonPage *RibbonGroup::page() const
{
    return d->page;
}

// A group that leaves its page falls back to the large level by plain assignment, without the
// hiding and docking that setReductionLevel() would do.
void RibbonGroup::setPage(RibbonPage *page)
{
    d->page = page;
    if (!page)
        d->level = LevelLarge;
}

bool RibbonGroup::isReduced() const
{
    return d->page && d->level == LevelPopup;
}

RibbonGroup::ReductionLevel RibbonGroup::reductionLevel() const
{
    return d->level;
}

void RibbonGroup::setReductionLevel(ReductionLevel level)
{
    if (d->level == level)
        return;
    // Read before the level is overwritten: only a group that comes back from LevelPopup may have
    // to be docked. A change between large and small just lays out again.
    const bool wasReduced = d->level == LevelPopup;
    d->level = level;
    if (level == LevelPopup) {
        d->kitVisibility = true;
        hide();
        d->kitVisibility = false;
    } else if (wasReduced) {
        dockIntoPage();
    }
    d->layout->invalidate();
}

void RibbonGroup::dockIntoPage()
{
    if (!d->page)
        return;
    if (isWindow() || parentWidget() != d->page) {
        // Back from a pop-up (ours or one its owner made of it): a child of the page again.
        d->kitVisibility = true;
        // Changing the parent hides a visible widget through setVisible(false). The level is no
        // longer LevelPopup here, so without the flag that hide would set userHidden as if the
        // owner had asked for it.
        setParent(d->page, Qt::Widget);
        d->kitVisibility = false;
    }
}

QAction *RibbonGroup::optionButtonAction() const
{
    return d->optionAction;
}

void RibbonGroup::setOptionButtonVisible(bool visible)
{
    d->optionVisible = visible;
    d->optionButton->setVisible(visible);
    placeOptionButton();
    d->layout->invalidate();
    if (d->page)
        d->page->groupChanged(this);
}

bool RibbonGroup::isOptionButtonVisible() const
{
    return d->optionVisible;
}

void RibbonGroup::setControlsGrouping(bool grouping)
{
    d->grouping = grouping;
    d->layout->invalidate();
    if (d->page)
        d->page->groupChanged(this);
}

bool RibbonGroup::isControlsGrouping() const
{
    return d->grouping;
}

void RibbonGroup::setControlsCentering(bool centering)
{
    d->centering = centering;
    d->layout->invalidate();
    if (d->page)
        d->page->groupChanged(this);
}

bool RibbonGroup::isControlsCentering() const
{
    return d->centering;
}

QAction *RibbonGroup::addAction(QAction *action, Qt::ToolButtonStyle style, QMenu *menu,
                                QToolButton::ToolButtonPopupMode mode)
{
    return insertAction(nullptr, action, style, menu, mode);
}

QAction *RibbonGroup::addAction(const QIcon &icon, const QString &text, Qt::ToolButtonStyle style, QMenu *menu,
                                QToolButton::ToolButtonPopupMode mode)
{
    // The group is the action's parent, so removing the action from the group does not free it; it
    // lives on until the group is destroyed or someone deletes it.
    auto *action = new QAction(icon, text, this);
    return insertAction(nullptr, action, style, menu, mode);
}

QAction *RibbonGroup::insertAction(QAction *before, QAction *action, Qt::ToolButtonStyle style, QMenu *menu,
                                   QToolButton::ToolButtonPopupMode mode)
{
    if (!action)
        return nullptr;
    if (before && !actions().contains(before))
        before = nullptr;
    Private::Spec spec;
    spec.style = style;
    spec.menu = menu;
    spec.mode = mode;
    // Adding an action again moves it and gives it the new style, menu and mode. The old entry has
    // to go first, because its ActionRemoved event erases the action's spec and would otherwise
    // erase the new one. If before is the action itself, it has left the list by then and the
    // action goes to the end.
    if (actions().contains(action))
        QWidget::removeAction(action);
    // Stored before the insertion, since QWidget::insertAction() sends ActionAdded at once and
    // actionEvent() builds the button from this spec.
    d->specs.insert(action, spec);
    QWidget::insertAction(before, action);
    return action;
}

QAction *RibbonGroup::addSeparator()
{
    return insertSeparator(nullptr);
}

QAction *RibbonGroup::insertSeparator(QAction *before)
{
    auto *action = new QAction(this);
    action->setSeparator(true);
    QWidget::insertAction(before && actions().contains(before) ? before : nullptr, action);
    return action;
}

QAction *RibbonGroup::addWidget(QWidget *widget)
{
    return insertWidget(nullptr, widget);
}

QAction *RibbonGroup::insertWidget(QAction *before, QWidget *widget)
{
    if (!widget)
        return nullptr;
    auto *action = new QWidgetAction(this);
    // The action takes ownership of the widget, and the group is the parent of the action.
    action->setDefaultWidget(widget);
    QWidget::insertAction(before && actions().contains(before) ? before : nullptr, action);
    return action;
}

QWidget *RibbonGroup::widgetForAction(QAction *action) const
{
    return d->controls.value(action);
}

void RibbonGroup::actionEvent(QActionEvent *e)
{
    QAction *action = e->action();
    switch (e->type()) {
    case QEvent::ActionAdded: {
        QWidget *control = nullptr;
        if (action->isSeparator()) {
            control = new RibbonGroupSeparator(this);
        } else if (auto *wa = qobject_cast<QWidgetAction *>(action)) {
            // Null when the action has no widget to offer; it then gets an ordinary button below.
            control = wa->requestWidget(this);
        }
        if (!control) {
            // An action added through the plain QWidget::addAction() has no entry here, so value()
            // answers a default Spec.
            const Private::Spec spec = d->specs.value(action);
            auto *button = new RibbonButton(this);
            button->setToolButtonStyle(spec.style);
            button->setDefaultAction(action);
            if (spec.menu)
                button->setMenu(spec.menu);
            // Set after setDefaultAction(), which changes the pop-up mode by itself when the
            // action has its own menu.
            button->setPopupMode(spec.mode);
            button->setAccessibleName(plainText(action->text()));
            connect(button, &QToolButton::triggered, this, &RibbonGroup::actionTriggered);
            connect(button, &QAbstractButton::released, this, &RibbonGroup::released);
            // Connected after actionTriggered, so directly connected listeners hear of the command
            // before the pop-up closes.
            connect(button, &QToolButton::triggered, this, &RibbonGroup::onControlTriggered);
            control = button;
        }
        d->controls.insert(action, control);
        // The layout holds one item per action, so an index in actions() is also the index in the
        // layout.
        d->layout->insertControl(actions().indexOf(action), control);
        control->setVisible(action->isVisible());
        break;
    }
    case QEvent::ActionRemoved: {
        QWidget *control = d->controls.take(action);
        d->specs.remove(action);
        if (control) {
            const int index = d->layout->indexOf(control);
            // takeAt() hands the item over, and deleting a QWidgetItem leaves its widget alive;
            // the control itself is dealt with below.
            delete d->layout->takeAt(index);
            // Only a widget that came from requestWidget() goes back to its action. The button
            // made for a widget action without a widget is deleted like any other.
            if (auto *wa = qobject_cast<QWidgetAction *>(action); wa && control != nullptr
                && !qobject_cast<RibbonButton *>(control) && !qobject_cast<RibbonGroupSeparator *>(control)) {
                wa->releaseWidget(control);
            } else {
                // Deferred: the control may be the sender of the signal that removes its action.
                control->hide();
                control->deleteLater();
            }
        }
        break;
    }
    case QEvent::ActionChanged:
        // Visibility is the one state to copy: QToolButton follows the text, icon and enabled
        // state of its default action itself.
        if (QWidget *control = d->controls.value(action))
            control->setVisible(action->isVisible());
        break;
    default:
        break;
    }
    // Posted ActionChanged events with an action of no control also land here: lay out again.
    d->layout->invalidate();
    updateGeometry();
    if (d->page)
        d->page->groupChanged(this);
}

bool RibbonGroup::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::LayoutRequest:
        // Qt posts this event when the size hint of a child changes, which makes the cached widths
        // stale.
        d->layout->invalidate();
        if (d->page)
            d->page->groupChanged(this);
        break;
    case QEvent::Resize:
        placeOptionButton();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void RibbonGroup::placeOptionButton()
{
    RibbonStyle *rs = RibbonStyle::of(this);
    const int s = rs->pixelMetric(kitMetric(PM_RibbonOptionButtonSize), nullptr, this);
    const QRect caption = ribbonGroupCaptionRect(this);
    d->optionButton->setGeometry(width() - s - 3, caption.center().y() - s / 2 + 1, s, s);
    // Controls created later are stacked above older siblings, so the button is brought to the
    // front again.
    d->optionButton->raise();
}

// Answers the larger of the width of the controls and that of the caption. The option button
// counts twice because paintEvent() trims the caption on both sides to keep it centred: with a
// button of 14, option is 18, and a title 40 wide needs 40 + 12 + 36 = 88. For LevelPopup it is
// the width of the page's button, or the large width when there is no such button.
int RibbonGroup::widthForLevel(ReductionLevel level) const
{
    if (level == LevelPopup && d->page)
        if (RibbonButton *button = d->page->reducedButton(this))
            return button->sizeHintFor(true).width();
    RibbonStyle *rs = RibbonStyle::of(this);
    const int margin = rs->pixelMetric(kitMetric(PM_RibbonGroupMargin), nullptr, this);
    const int option = d->optionVisible ? rs->pixelMetric(kitMetric(PM_RibbonOptionButtonSize), nullptr, this) + 4 : 0;
    const int caption = fontMetrics().horizontalAdvance(plainText(d->title)) + 12 + 2 * option;
    const int content = d->layout->contentWidth(level == LevelSmall ? 1 : 0) + 2 * margin;
    return qMax(content, caption);
}

QSize RibbonGroup::sizeHint() const
{
    return QSize(widthForLevel(LevelLarge), ribbonGroupHeight(this));
}

QSize RibbonGroup::minimumSizeHint() const
{
    return sizeHint();
}

// Internal calls, and calls on a group without a page, go straight to QWidget. While the group is
// not reduced, the owner's wish is kept in userHidden, and the page is told unless the group is a
// window. Once reduced, showing a docked group pops it up, and other calls act on the widget as it
// is.
void RibbonGroup::setVisible(bool visible)
{
    if (d->kitVisibility || !d->page) {
        QWidget::setVisible(visible);
        return;
    }
    if (!isReduced()) {
        d->userHidden = !visible;
        if (!isWindow()) {
            QWidget::setVisible(visible);
            d->page->groupChanged(this);
            return;
        }
        QWidget::setVisible(visible);
        return;
    }
    // Reduced: showing means popping up (in the owner's own window flags, if it set any).
    if (visible && !isWindow()) {
        showPopup();
        return;
    }
    QWidget::setVisible(visible);
}

void RibbonGroup::showPopup()
{
    if (!isReduced())
        return;
    RibbonButton *button = d->page->reducedButton(this);
    d->kitVisibility = true;
    // Changing the flags also hides the widget, so show() has to follow. A group that is already a
    // window keeps the flags it has.
    if (!isWindow())
        setWindowFlags(Qt::Popup);
    d->layout->invalidate();
    // The hint is that of LevelLarge, so the pop-up has room for full-size buttons although the
    // level is LevelPopup.
    const QSize size = sizeHint();
    QPoint pos = button ? button->mapToGlobal(QPoint(0, button->height()))
                        : d->page->mapToGlobal(QPoint(0, d->page->height()));
    if (QScreen *screen = QGuiApplication::screenAt(pos)) {
        const QRect avail = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On a screen from 0 to 1919 a
        // pop-up 300 wide at x 1700 would end at 2000, so it moves to 1620. One wider than the
        // screen starts at its left edge.
        if (pos.x() + size.width() > avail.right() + 1)
            pos.setX(qMax(avail.left(), avail.right() + 1 - size.width()));
    }
    setGeometry(QRect(pos, size));
    show();
    d->kitVisibility = false;
    if (windowType() == Qt::Popup)
        activateWindow();
}

// Does nothing for a docked or hidden group, so callers need not check first. A window made by the
// owner is hidden as well.
void RibbonGroup::hidePopup()
{
    if (isWindow() && isVisible()) {
        d->kitVisibility = true;
        hide();
        d->kitVisibility = false;
    }
}

bool RibbonGroup::isPopupVisible() const
{
    return isReduced() && isWindow() && isVisible();
}

void RibbonGroup::onControlTriggered(QAction *)
{
    // A command run from the kit's pop-up closes it, and a dropped-down page with it.
    if (windowType() == Qt::Popup && isVisible())
        hidePopup();
    if (d->page)
        d->page->commandExecuted();
}

void RibbonGroup::hideEvent(QHideEvent *e)
{
    // Stamped here and not in hidePopup(), so that a pop-up closed by Qt itself is recorded too.
    if (isWindow())
        d->popupClosedAt = QDateTime::currentMSecsSinceEpoch();
    QWidget::hideEvent(e);
}

void RibbonGroup::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && isWindow()) {
        hidePopup();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void RibbonGroup::mousePressEvent(QMouseEvent *e)
{
    // An open Qt pop-up also receives presses made outside it. Such a press closes the pop-up and
    // is passed on in global coordinates, because the group's local ones mean nothing to the
    // ribbon bar.
    if (windowType() == Qt::Popup && !rect().contains(e->pos())) {
        const QPoint global = e->globalPos();
        hidePopup();
        RibbonPage *page = d->page;
        if (page && page->ribbonBar())
            page->ribbonBar()->replayPress(global);
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void RibbonGroup::changeEvent(QEvent *e)
{
    // The cached widths rest on font and style metrics, so they are measured again.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        d->layout->invalidate();
        if (d->page)
            d->page->groupChanged(this);
    }
    QWidget::changeEvent(e);
}

void RibbonGroup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    RibbonStyle *rs = RibbonStyle::of(this);
    QStyleOption opt;
    opt.initFrom(this);
    rs->paintGroupBackground(&opt, &p, this);
    rs->drawGroup(&opt, &p, this);
    QRect caption = ribbonGroupCaptionRect(this);
    if (d->optionVisible) {
        const int s = rs->pixelMetric(kitMetric(PM_RibbonOptionButtonSize), nullptr, this) + 4;
        caption.adjust(s, 0, -s, 0);
    }
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, rs->themeColors().groupCaption);
    const QString text = fontMetrics().elidedText(plainText(d->title), Qt::ElideRight, caption.width());
    rs->drawItemText(&p, caption, Qt::AlignCenter | Qt::TextSingleLine, pal, isEnabled(), text, QPalette::WindowText);
}

} // namespace GridRibbon
