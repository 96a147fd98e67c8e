/*
 * Draws and measures a ribbon command button that is either large, with its text under the icon,
 * or small, at a third of the large height. isLarge() makes that choice for painting, sizing and
 * mouse handling, and RibbonStyle supplies the metrics and the drawing. sizeHintFor() keeps one
 * cached size for each form; a change of action, font, style or menu arrow clears both, and the
 * next size query computes them again.
 */
#include "RibbonButton.h"

#include "RibbonKitUtil_p.h"
#include "RibbonStyle.h"

#include <QAction>
#include <QActionEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolTip>

namespace GridRibbon {

namespace {

// Used for both measuring and painting, so the space sizeHintFor() adds is the space paintEvent()
// takes from the label.
constexpr int menuArrowWidth = 12; // the arrow column of a small button with a menu

bool hasMenu(const QToolButton *b)
{
    return b->menu() || (b->defaultAction() && b->defaultAction()->menu());
}

} // namespace

RibbonButton::RibbonButton(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    // Clicking a command leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

bool RibbonButton::isLarge() const
{
    // Being forced small wins over the button's own style, which stays stored, so lifting the
    // force makes the button large again.
    return toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !m_forcedSmall;
}

void RibbonButton::setForcedSmall(bool small)
{
    if (m_forcedSmall == small)
        return;
    // The cached sizes stay valid here because each form has its own slot; sizeHint() just picks
    // the other one.
    m_forcedSmall = small;
    update();
}

void RibbonButton::setMenuArrowVisible(bool visible)
{
    m_menuArrow = visible;
    invalidateHints();
    update();
}

void RibbonButton::invalidateHints()
{
    // A default QSize is invalid, which is how sizeHintFor() recognises a size not yet computed.
    m_hint[0] = m_hint[1] = QSize();
}

void RibbonButton::initStyleOption(QStyleOptionToolButton *option) const
{
    QToolButton::initStyleOption(option);
    RibbonStyle *rs = RibbonStyle::of(this);
    if (isLarge()) {
        const int s = rs->pixelMetric(QStyle::PM_LargeIconSize, option, this);
        option->iconSize = QSize(s, s);
        option->toolButtonStyle = Qt::ToolButtonTextUnderIcon;
    } else {
        const int s = rs->pixelMetric(QStyle::PM_SmallIconSize, option, this);
        option->iconSize = QSize(s, s);
        // Reached when a button styled as large is forced small.
        if (option->toolButtonStyle == Qt::ToolButtonTextUnderIcon)
            option->toolButtonStyle = Qt::ToolButtonTextBesideIcon;
    }
    // Qt marks every MenuButtonPopup button as split; only a button with a menu is one here.
    option->features &= ~(QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu);
    // An arrow asked for explicitly is shown even without a menu. Otherwise a menu gets its mark
    // only if the popup mode is not delayed; sizeHintFor() repeats this choice and must stay in
    // step.
    if (m_menuArrow) {
        option->features |= QStyleOptionToolButton::HasMenu;
    } else if (hasMenu(this) && popupMode() != QToolButton::DelayedPopup) {
        if (popupMode() == QToolButton::MenuButtonPopup)
            option->features |= QStyleOptionToolButton::MenuButtonPopup;
        else
            option->features |= QStyleOptionToolButton::HasMenu;
    }
}

QSize RibbonButton::sizeHintFor(bool large) const
{
    QSize &cached = m_hint[large ? 1 : 0];
    if (cached.isValid())
        return cached;
    // Polishing may change the font, so it has to come before the font metrics are read.
    ensurePolished();
    RibbonStyle *rs = RibbonStyle::of(this);
    QStyleOptionToolButton opt;
    // The base version is called because this class's own fills in the current form, while the
    // caller may be asking for the other one.
    QToolButton::initStyleOption(&opt);
    opt.features &= ~(QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu);
    const QFontMetrics fm = fontMetrics();
    const int P = rs->pixelMetric(kitMetric(PM_RibbonLargeButtonHeight), &opt, this);
    const bool menu = m_menuArrow || (hasMenu(this) && popupMode() != QToolButton::DelayedPopup);
    if (m_menuArrow)
        opt.features |= QStyleOptionToolButton::HasMenu;
    else if (menu)
        opt.features |= popupMode() == QToolButton::MenuButtonPopup ? QStyleOptionToolButton::MenuButtonPopup
                                                                     : QStyleOptionToolButton::HasMenu;
    if (large) {
        const QStringList lines = CommonStyle::splitString(text(), fm);
        const int first = fm.horizontalAdvance(plainText(lines.value(0)));
        // The 10 extra pixels for the arrow are added only when the caption has a second line.
        const int second = fm.horizontalAdvance(plainText(lines.value(1))) + (menu && !lines.value(1).isEmpty() ? 10 : 0);
        const int icon = rs->pixelMetric(QStyle::PM_LargeIconSize, &opt, this);
        int width = qMax(icon + 8, qMax(first, second) + 8);
        width = qMax(width, rs->pixelMetric(kitMetric(PM_RibbonLargeButtonMinWidth), &opt, this));
        cached = QSize(width, P);
    } else {
        const int height = P / 3;
        const Qt::ToolButtonStyle style =
            toolButtonStyle() == Qt::ToolButtonTextUnderIcon ? Qt::ToolButtonTextBesideIcon : toolButtonStyle();
        const bool showIcon = style != Qt::ToolButtonTextOnly && !icon().isNull();
        const bool showText = style != Qt::ToolButtonIconOnly || icon().isNull();
        int width = 3;
        if (showIcon)
            width += rs->pixelMetric(QStyle::PM_SmallIconSize, &opt, this) + 4;
        if (showText)
            width += fm.horizontalAdvance(plainText(text())) + 4;
        if (menu)
            width += menuArrowWidth;
        // Never narrower than high. With a 16 pixel icon, a 40 pixel text and a menu the width is
        // 3 + 20 + 44 + 12 + 1 = 80.
        width = qMax(width + 1, height);
        cached = QSize(width, height);
    }
    return cached;
}

QSize RibbonButton::sizeHint() const
{
    return sizeHintFor(isLarge());
}

QRect RibbonButton::largeMenuRect() const
{
    // The menu part starts just below the icon: with 32 pixel icons, at 3 + 32 + 1 = 36, and it
    // runs to the bottom edge.
    const int top = 3 + RibbonStyle::of(this)->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this) + 1;
    return QRect(0, top, width(), height() - top);
}

bool RibbonButton::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        // The style gets the first chance to show a tip of its own; the plain one below is used
        // only when it declines.
        if (RibbonStyle::of(this)->toolTipHook(help->globalPos(), this))
            return true;
        QString tip = toolTip().isEmpty() ? plainText(text()) : toolTip();
        if (defaultAction() && !defaultAction()->shortcut().isEmpty())
            tip += QStringLiteral(" (") + defaultAction()->shortcut().toString(QKeySequence::NativeText)
                   + QLatin1Char(')');
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QToolButton::event(e);
}

void RibbonButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    RibbonStyle *rs = RibbonStyle::of(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    if (isLarge()) {
        // The label goes through drawToolButtonLabel, which hands large buttons on to
        // paintLargeButtonLabel: a style may adjust either.
        rs->drawPanelButtonTool(&opt, &p, this);
        rs->drawToolButtonLabel(&opt, &p, this);
        return;
    }
    rs->drawPanelButtonTool(&opt, &p, this);
    const bool menu = opt.features & (QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu);
    // In a button 60 wide the label keeps columns 0 to 47 and the arrow gets 48 to 57, leaving two
    // free at the right edge.
    QStyleOptionToolButton label = opt;
    if (menu)
        label.rect.setRight(label.rect.right() - menuArrowWidth);
    rs->drawToolButtonLabel(&label, &p, this);
    if (menu) {
        QStyleOption arrow = opt;
        arrow.rect = QRect(opt.rect.right() - menuArrowWidth + 1, opt.rect.top(), menuArrowWidth - 2, opt.rect.height());
        rs->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
    }
}

void RibbonButton::mousePressEvent(QMouseEvent *e)
{
    // Returning without the base class keeps a press on the menu part from also starting a click.
    // Without a menu the same area acts as an ordinary button.
    if (e->button() == Qt::LeftButton && popupMode() == QToolButton::MenuButtonPopup && isLarge() && hasMenu(this)
        && largeMenuRect().contains(e->pos())) {
        showMenu();
        return;
    }
    QToolButton::mousePressEvent(e);
}

bool RibbonButton::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void RibbonButton::actionEvent(QActionEvent *e)
{
    // The base class goes first because it updates the button from the changed action and forgets
    // a default action that was removed, hence the null check below.
    QToolButton::actionEvent(e);
    invalidateHints();
    if (defaultAction() && e->action() == defaultAction())
        setAccessibleName(plainText(defaultAction()->text()));
    updateGeometry();
}

void RibbonButton::changeEvent(QEvent *e)
{
    // Both forms are measured from font and style metrics, so either change makes the cached sizes
    // stale.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        invalidateHints();
    QToolButton::changeEvent(e);
}

} // namespace GridRibbon
