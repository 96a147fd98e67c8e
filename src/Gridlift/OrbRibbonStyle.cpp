/*
 * Paints the application's ribbon look over the kit's RibbonStyle: title bar, window frame, tabs,
 * groups, buttons, backstage and tips. Most state pictures are loaded once in the constructor, and
 * the drawing methods choose among them by widget type and style state. What a method does not
 * recognise goes to the base class. The layout of a large button is spread over
 * drawToolButtonLabel, paintLargeButtonLabel and drawItemText, so their offsets have to be changed
 * together.
 */
#include "OrbRibbonStyle.h"

#include <OrbAppInfo.h>
#include <OrbFont.h>
#include <RibbonBackstageView.h>
#include <RibbonBar.h>
#include <RibbonButton.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonPage.h>
#include <RibbonQuickAccessBar.h>
#include <RibbonStyleOptions.h>
#include <RibbonSystemButton.h>
#include <RibbonTab.h>
#include <RibbonTabBar.h>
#include <RibbonTitleButton.h>

#include <QAction>
#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QToolButton>
#include <QtMath>

namespace {
// Shared by the window frame, title bar, ribbon background and backstage, so that these surfaces
// join without a visible seam.
const QColor Blue("#0A69B8");
const QColor BackstageGrey(247, 247, 247);
const QColor BackstageTitle("#333333");
// The two Small colours serve plain tool buttons and the quick access button; ribbon buttons use
// the grey Button colours and title buttons the Window and Close ones.
const QColor SmallHover("#A4D3FF");
const QColor SmallPressed("#114C74");
const QColor CloseHover("#CB0101");
const QColor ClosePressed("#FF8D8D");
const QColor WindowHover("#49AAEC");
const QColor WindowPressed("#0C639E");
const QColor TabSelected("#00558F");
const QColor ButtonHover("#C5C5C5");
const QColor ButtonPressed("#AEAEAE");
const QColor ButtonSeparator("#D4D4D4");
const QColor SplitInactive("#F9FDFF");
const QColor GroupCaption("#555555");
const QColor ButtonCaption("#383838");
const QColor TipFrame("#BEBEBE");
const QColor TipInner("#E3E3E3");
const QColor GroupShadow(140, 140, 140);
const QColor MenuDisabled(210, 210, 210);
const QColor MenuSelected(121, 194, 243);
const QColor MenuFocused(66, 151, 209);

// Kit metrics, numbered from 0xF0000000.
constexpr int KitMetricBase = int(0xF0000000);
// Opacity of a disabled plain tool button's label.
constexpr qreal DisabledOpacity = 0.4;
// Tips up to this height are the kit's plain panel.
constexpr int PlainTipHeight = 40;
constexpr int TitlePixelSize = 14;
// A large button's label starts this much lower (the icon then sits 10 pixels down).
constexpr int LargeLabelDrop = 5;
// Compared with >, so a button exactly 50 pixels high is still drawn as a small one.
constexpr int LargeButtonMinHeight = 50;
constexpr int TabRowImageIndent = 6;
// Arrow part of a plain tool button named "...WithArrow".
constexpr int ArrowPartWidth = 12;

// Finds the nearest widget of type T, starting with w itself. A null w gives null, so callers need
// no check of their own.
template<class T>
const T *ancestor(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (const auto *hit = qobject_cast<const T *>(p))
            return hit;
    }
    return nullptr;
}

// False as well when the widget is not under a ribbon bar.
bool backstageShown(const QWidget *w)
{
    const auto *bar = ancestor<GridRibbon::RibbonBar>(w);
    return bar && bar->isBackstageVisible();
}

// A group that is a window of its own is taken to be shown as a popup.
bool inPopupGroup(const QWidget *w)
{
    return w && w->isWindow();
}

// Picks the widest picture the icon really has within the bound, so that it is not scaled: from
// 16, 32 and 48 with a bound of 32 it takes 32. An icon that lists no fitting size falls back to
// actualSize().
QSize largestIconSize(const QIcon &icon, const QSize &bound)
{
    QSize best;
    // The default QSize has width -1, so the first size that fits replaces it. Only widths are
    // compared; of two equal ones the earlier stays.
    for (const QSize &s : icon.availableSizes()) {
        if (s.width() <= bound.width() && s.height() <= bound.height() && s.width() > best.width())
            best = s;
    }
    return best.isValid() ? best : icon.actualSize(bound);
}

// Disabled goes before hover, so the pointer does not light up a disabled icon.
QIcon::Mode iconMode(QStyle::State state)
{
    if (!(state & QStyle::State_Enabled))
        return QIcon::Disabled;
    return (state & QStyle::State_MouseOver) ? QIcon::Active : QIcon::Normal;
}

// Mnemonics show only for a caption with an '&' that a blank follows later on.
bool showsMnemonic(const QString &text)
{
    const int amp = text.indexOf(QLatin1Char('&'));
    // "&Save as" has its blank at 5, after the '&' at 0, and qualifies. "Save &as" has none after
    // the '&'; indexOf() then gives -1, which is not above the position.
    return amp >= 0 && text.indexOf(QLatin1Char(' '), amp + 1) > amp;
}
} // namespace

// Pressed goes before hover, and a checked button uses the hover picture. A missing picture falls
// through to the next test and at last to the normal one, which may itself be null, so callers
// check the result.
const QPixmap &OrbRibbonStyle::StateImages::forState(QStyle::State state) const
{
    if ((state & State_Sunken) && !pressed.isNull())
        return pressed;
    if ((state & (State_MouseOver | State_On)) && !hover.isNull())
        return hover;
    return normal;
}

// A file that cannot be loaded gives a null QPixmap rather than an error; the drawing methods test
// for that.
OrbRibbonStyle::StateImages OrbRibbonStyle::load(const QString &folder, const QString &normal, const QString &hover,
                                                 const QString &pressed)
{
    return StateImages{QPixmap(folder + normal), QPixmap(folder + hover), QPixmap(folder + pressed)};
}

// The folder is joined to file names as it stands, so it must end in a separator. QPixmap needs a
// running GUI application, so the style can be created only after that exists.
OrbRibbonStyle::OrbRibbonStyle()
    : m_imageDir(IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoStyleImageDir))
{
    const QString &dir = m_imageDir;
    m_close = load(dir, "generalIcon/man_Close_default.png", "generalIcon/man_Close_enter.png",
                   "generalIcon/man_Close_down.png");
    m_minimise = load(dir, "generalIcon/man_min_default.png", "generalIcon/man_min_Enter.png",
                      "generalIcon/man_min_Down.png");
    m_maximise = load(dir, "generalIcon/man_max_default.png", "generalIcon/man_max_enter.png",
                      "generalIcon/man_max_down.png");
    m_restore = load(dir, "generalIcon/man_restore_default.png", "generalIcon/man_restore_enter.png",
                     "generalIcon/man_restore_down.png");
    m_help = load(dir, "quickaccess/help_default.png", "quickaccess/help_enter.png", "quickaccess/help_down.png");
    m_newFeature = load(dir, "quickaccess/newFeature_default.png", "quickaccess/newFeature_enter.png",
                        "quickaccess/newFeature_down.png");
    m_pin = load(dir, "dock/dock_pin.png", "dock/dock_pin_hover.png", "dock/dock_pin_press.png");
    m_unpin = load(dir, "dock/dock_unpin.png", "dock/dock_unpin_hover.png", "dock/dock_unpin_press.png");
    // Single pictures without state variants; the quick access button shows hover and press by a
    // fill behind its picture instead.
    m_quickAccessSetting = QPixmap(dir + "quickaccess/setting.png");
    m_quickAccessArrow = QPixmap(dir + "quickaccess/undolist.png");
    m_buttonArrow = QPixmap(dir + "actionIcon/DropDownArrow.png");
}

OrbRibbonStyle::~OrbRibbonStyle() = default;

// Adjusts the font, colour and position of text by the widget being painted on. The widget is
// taken from the painter's device, because this call gets no widget argument; when painting on a
// pixmap or another device the base class draws the text unchanged.
void OrbRibbonStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal, bool enabled,
                                  const QString &text, QPalette::ColorRole textRole) const
{
    const QWidget *w = dynamic_cast<const QWidget *>(painter->device());
    if (!w) {
        RibbonStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
        return;
    }
    QRect r = rect;
    QPalette palette = pal;
    // The recolouring below needs a definite role to change, and NoRole would not give one.
    const QPalette::ColorRole role = textRole == QPalette::NoRole ? QPalette::WindowText : textRole;
    if (qobject_cast<const GridRibbon::RibbonGroup *>(w)) {
        palette.setColor(role, GroupCaption);
        // Group captions move up, by 5 pixels in a popup and by 2 in the ribbon.
        r.translate(0, inPopupGroup(w) ? -5 : -2);
    } else if (qobject_cast<const GridRibbon::RibbonButton *>(w)) {
        palette.setColor(role, ButtonCaption);
        // The line step in paintLargeButtonLabel allows for these 2 pixels.
        r.translate(0, 2);
    } else if (!qobject_cast<const GridRibbon::RibbonTab *>(w) && !qobject_cast<const GridRibbon::RibbonSystemButton *>(w)) {
        // Tabs and system buttons pass this test and get just the font; their colour and place
        // stay as the caller set them. Other widgets are left to the base class.
        RibbonStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
        return;
    }
    painter->save();
    painter->setFont(OrbFont::defaultFont());
    RibbonStyle::drawItemText(painter, r, flags, palette, enabled, text, role);
    painter->restore();
}

// Overrides a few sizes and leaves the rest to the base class. Kit metrics are handled by their
// offset from the base value; a standard metric such as number 13 comes out at 0x1000000D and so
// cannot hit one of the small cases.
int OrbRibbonStyle::pixelMetric(PixelMetric metric, const QStyleOption *opt, const QWidget *w) const
{
    if (metric == PM_SmallIconSize)
        return 20;
    switch (int(metric) - KitMetricBase) {
    case 1: {
        const int kit = RibbonStyle::pixelMetric(metric, opt, w);
        // Values from 1 to 59 are raised to 60, while 0 and values from 60 up stay as the kit
        // gives them.
        return kit >= 1 && kit <= 59 ? 60 : kit;
    }
    case 2:
        return 72;
    case 3:
        return 12;
    case 6:
        return 2;
    case 7:
        // The type of the option decides: a tool button gets 52 with a menu and 42 without, a
        // header with a single section 34, and anything else 16.
        if (const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt)) {
            return (tb->features & (QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu))
                       ? 52 : 42;
        }
        if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(opt);
            header && header->position == QStyleOptionHeader::OnlyOneSection)
            return 34;
        return 16;
    default:
        return RibbonStyle::pixelMetric(metric, opt, w);
    }
}

// Replaces the down arrows, the tip panel and the backstage parts. An arrow without its picture
// runs on to the base class at the end, so a missing file costs only the custom look.
void OrbRibbonStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (pe == PE_IndicatorArrowDown && w) {
        if (qobject_cast<const GridRibbon::RibbonQuickAccessBar *>(w->parentWidget()) && !m_quickAccessArrow.isNull()) {
            // The target is 5 pixels larger each way than the given rectangle, so an 8 by 8 arrow
            // area is drawn as 13 by 13.
            p->drawPixmap(opt->rect.adjusted(-3, -3, 2, 2), m_quickAccessArrow);
            return;
        }
        if (qobject_cast<const GridRibbon::RibbonButton *>(w) && !m_buttonArrow.isNull()) {
            // Fixed at 6 by 4 pixels and 2 above the given top, whatever the size of the
            // rectangle.
            p->drawPixmap(QRect(opt->rect.left(), opt->rect.top() - 2, 6, 4), m_buttonArrow);
            return;
        }
    }
    if (pe == PE_PanelTipLabel) {
        drawTipPanel(opt, p, w);
        return;
    }
    if (quint32(pe) == GridRibbon::PE_RibbonBackstageFrame) {
        drawBackstageFrame(opt, p);
        return;
    }
    if (quint32(pe) == GridRibbon::PE_RibbonBackstageButton) {
        drawBackstageButton(opt, p, w);
        return;
    }
    RibbonStyle::drawPrimitive(pe, opt, p, w);
}

void OrbRibbonStyle::drawTipPanel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const QRect r = opt->rect;
    // Up to and including 40 pixels the kit's own panel is kept.
    if (r.height() <= PlainTipHeight) {
        RibbonStyle::drawPrimitive(PE_PanelTipLabel, opt, p, w);
        return;
    }
    p->save();
    p->fillRect(r, Qt::white);
    p->setBrush(Qt::NoBrush);
    // A soft outer shadow of three rings, then the frame lines.
    for (int i = 0; i < 3; ++i) {
        QColor ring = TipFrame;
        // The alpha values are 70, 40 and 27, from the outermost ring inwards.
        ring.setAlpha(int(70 - 30 * qSqrt(i)));
        p->setPen(ring);
        // A one-pixel outline drawn by drawRect() reaches one pixel past the rectangle's right and
        // bottom, hence the extra - 1.
        p->drawRect(r.adjusted(i, i, -i - 1, -i - 1));
    }
    p->setPen(TipFrame);
    // Inset 3 is the first one free of the rings, which take insets 0 to 2.
    p->drawRect(r.adjusted(3, 3, -4, -4));
    p->setPen(TipInner);
    p->drawRect(r.adjusted(4, 4, -5, -5));
    p->restore();
}

void OrbRibbonStyle::drawBackstageFrame(const QStyleOption *opt, QPainter *p) const
{
    const QRect r = opt->rect;
    // The blue goes down first, so a missing picture leaves a plain blue area.
    p->fillRect(r, Blue);
    const QPixmap top = cached(m_imageDir + "BackstageTopBorder.png");
    if (!top.isNull())
        p->drawPixmap(QRect(r.left(), r.top(), r.width(), 1), top);
    const QPixmap menu = cached(m_imageDir + "BackstageMenuBackground.png");
    // The numbers assume a rectangle starting at row 0: at height 100, bottom() is 99 and the
    // picture covers rows 2 to 99. The height test keeps the target from becoming empty.
    if (!menu.isNull() && r.height() > 2)
        p->drawPixmap(QRect(r.left(), 2, r.width(), r.bottom() - 1), menu);
}

void OrbRibbonStyle::drawBackstageButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
    if (!tb || tb->icon.isNull()) {
        // Without an icon the kit's back arrow stands in, on the same blue.
        RibbonStyle::drawPrimitive(GridRibbon::kitPrimitive(GridRibbon::PE_RibbonBackstageButton), opt, p, w);
        return;
    }
    p->fillRect(opt->rect, Blue);
    const QSize size = largestIconSize(tb->icon, opt->rect.size());
    // center() rounds down for even sizes, which the + 1 makes up for: in a 40-pixel button the
    // centre is 19, so a 20-pixel icon starts at 10 and leaves 10 rows on both sides.
    const QRect target(opt->rect.left() + 8, opt->rect.center().y() - size.height() / 2 + 1, size.width(), size.height());
    tb->icon.paint(p, target, Qt::AlignCenter, iconMode(opt->state), QIcon::Off);
}

// Fills four strips as wide as the margins and leaves the inside alone. For windows other than the
// ribbon main window it paints nothing and returns false.
bool OrbRibbonStyle::paintWindowFrame(QPainter *painter, const QWidget *window, const QMargins &m) const
{
    if (!qobject_cast<const GridRibbon::RibbonMainWindow *>(window))
        return false;
    const QRect r = window->rect();
    painter->fillRect(QRect(r.left(), r.top(), r.width(), m.top()), Blue);
    painter->fillRect(QRect(r.left(), r.top(), m.left(), r.height()), Blue);
    // right() is the last column inside the rectangle, hence the + 1: at width 800 and margin 4
    // the strip covers columns 796 to 799.
    painter->fillRect(QRect(r.right() - m.right() + 1, r.top(), m.right(), r.height()), Blue);
    painter->fillRect(QRect(r.left(), r.bottom() - m.bottom() + 1, r.width(), m.bottom()), Blue);
    return true;
}

// Restyles entries inside the backstage view; menus elsewhere and separators keep the kit's look.
void OrbRibbonStyle::drawMenuItem(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(opt);
    if (!mi || !ancestor<GridRibbon::RibbonBackstageView>(w) || mi->menuItemType == QStyleOptionMenuItem::Separator) {
        RibbonStyle::drawMenuItem(opt, p, w);
        return;
    }
    const QRect r = mi->rect;
    const bool enabled = mi->state & State_Enabled;
    // Entries of other kinds are still drawn, but without a highlight.
    const bool fillable = mi->menuItemType == QStyleOptionMenuItem::Normal
                          || mi->menuItemType == QStyleOptionMenuItem::SubMenu;
    if (enabled && fillable) {
        // An entry can be focused and selected at once; the focus colour then wins.
        if (mi->state & State_HasFocus)
            p->fillRect(r, MenuFocused);
        else if (mi->state & State_Selected)
            p->fillRect(r, MenuSelected);
    }
    int textLeft = r.left() + 15;
    if (!mi->icon.isNull()) {
        const int large = pixelMetric(PM_LargeIconSize, opt, w);
        // A row lower than the large icon uses the small size, so that the icon is not cut off.
        const int side = r.height() < large ? pixelMetric(PM_SmallIconSize, opt, w) : large;
        const int x = r.left() + (mi->menuItemType == QStyleOptionMenuItem::SubMenu ? 6 : 15);
        mi->icon.paint(p, QRect(x, r.center().y() - side / 2 + 1, side, side), Qt::AlignCenter,
                       enabled ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        // The text follows the icon: at left edge 0, a 20-pixel icon puts it at 15 + 20 + 7 = 42
        // in a normal entry and at 6 + 20 + 7 = 33 in a submenu entry.
        textLeft = x + side + 7;
    }
    QPalette pal = mi->palette;
    pal.setColor(QPalette::ButtonText, enabled ? QColor(Qt::white) : MenuDisabled);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine
                      | (showsMnemonic(mi->text) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
    const QRect text(textLeft, r.top() + 2, qMax(0, r.right() - textLeft), r.height() - 2);
    // Drawn as enabled in either case, because the palette already holds the colour for the
    // disabled state.
    RibbonStyle::drawItemText(p, text, flags, pal, true, mi->text, QPalette::ButtonText);
}

// Fades the label of a disabled tool button and moves the label of a large ribbon button down. The
// painter is saved around both, so the opacity does not reach later drawing.
void OrbRibbonStyle::drawToolButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    p->save();
    if (qobject_cast<const QToolButton *>(w))
        p->setOpacity((opt->state & State_Enabled) ? 1.0 : DisabledOpacity);
    const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
    if (tb && qobject_cast<const GridRibbon::RibbonButton *>(w) && tb->rect.height() > LargeButtonMinHeight) {
        QStyleOptionToolButton moved(*tb);
        // Only the top moves: a button 66 pixels high hands on a rectangle from 5 to 65.
        // paintLargeButtonLabel counts on this drop.
        moved.rect.adjust(0, LargeLabelDrop, 0, 0);
        // drawItemText paints ribbon button captions in the default font, so they must be measured
        // in it too, or line breaks and elision would not fit the drawn text.
        moved.fontMetrics = QFontMetrics(OrbFont::defaultFont());
        RibbonStyle::drawToolButtonLabel(&moved, p, w);
    } else {
        RibbonStyle::drawToolButtonLabel(opt, p, w);
    }
    p->restore();
}

// Paints a window button as a fill with a centred picture over it. A sub-control other than close,
// maximise or restore gets the minimise pictures.
void OrbRibbonStyle::drawTitleButton(const QStyleOption *opt, QPainter *p, int subControl) const
{
    const StateImages *images = &m_minimise;
    const bool close = subControl == SC_TitleBarCloseButton;
    if (close)
        images = &m_close;
    else if (subControl == SC_TitleBarMaxButton)
        images = &m_maximise;
    else if (subControl == SC_TitleBarNormalButton)
        images = &m_restore;
    QColor fill;
    QPixmap image = images->normal;
    // A disabled button keeps the normal picture and gets no fill, even under the pointer.
    if (opt->state & State_Enabled) {
        if (opt->state & State_Sunken) {
            fill = close ? ClosePressed : WindowPressed;
            image = images->pressed;
        } else if (opt->state & (State_MouseOver | State_On)) {
            fill = close ? CloseHover : WindowHover;
            image = images->hover;
        }
    }
    // The colour stays invalid while the button is at rest, so the title bar shows through.
    if (fill.isValid())
        p->fillRect(opt->rect, fill);
    if (image.isNull())
        return;
    // Turns device pixels into logical ones: a 40-pixel picture with ratio 2 is drawn 20 wide.
    const QSize size = image.size() / image.devicePixelRatio();
    p->drawPixmap(QRect(QPoint(0, 0), size).translated(opt->rect.center() - QRect(QPoint(0, 0), size).center()), image);
}

// Draws the picture buttons at the end of the tab row. The tab bar is used without a null check,
// so this may be called only for a child of a RibbonTabBar, as drawPanelButtonTool ensures.
void OrbRibbonStyle::drawTabRowButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    // The first button at the end of the tab row is help, the second the new features.
    const auto *tabBar = qobject_cast<const GridRibbon::RibbonTabBar *>(w->parentWidget());
    int index = 0;
    for (QWidget *control : tabBar->optionControls()) {
        if (control == w)
            break;
        // Other controls in the row do not count, so putting one in front does not shift the
        // pictures.
        if (qobject_cast<GridRibbon::RibbonButton *>(control))
            ++index;
    }
    const StateImages *images = index == 0 ? &m_help : index == 1 ? &m_newFeature : nullptr;
    // A disabled button is looked up without state flags and thus shows the normal picture.
    const QPixmap image = images ? images->forState((opt->state & State_Enabled) ? opt->state : State_None) : QPixmap();
    // Later buttons, and the first two when their picture is missing, look like ordinary ribbon
    // buttons.
    if (image.isNull()) {
        drawRibbonButtonPanel(opt, p, w);
        return;
    }
    const QSize size = image.size() / image.devicePixelRatio();
    // The indent shrinks when space is short: an image of 26 in a button of 30 gets 4 instead of
    // 6, and one wider than the button gets 0.
    const int indent = qBound(0, opt->rect.width() - size.width(), TabRowImageIndent);
    p->drawPixmap(QRect(QPoint(opt->rect.left() + indent, opt->rect.center().y() - size.height() / 2 + 1), size), image);
}

// Paints nothing for a disabled button or one at rest, so the background stays visible. A checked
// button looks the same as a pressed one.
void OrbRibbonStyle::drawRibbonButtonPanel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (!(opt->state & State_Enabled))
        return;
    const bool pressed = opt->state & (State_Sunken | State_On);
    const bool hover = opt->state & State_MouseOver;
    if (!pressed && !hover)
        return;
    p->fillRect(opt->rect, pressed ? ButtonPressed : ButtonHover);
    const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
    if (!tb || !(tb->features & QStyleOptionToolButton::MenuButtonPopup))
        return;
    // A split button lights the half that the pointer is not on.
    const QRect menu = subControlRect(CC_ToolButton, tb, SC_ToolButtonMenu, w);
    if (!menu.isValid())
        return;
    bool menuActive = tb->activeSubControls & SC_ToolButtonMenu;
    // While the button is held down the option's active sub-control decides. On hover the pointer
    // position does, mapped to the widget because the menu rectangle is in widget coordinates.
    if (!(opt->state & State_Sunken) && w)
        menuActive = menu.contains(w->mapFromGlobal(QCursor::pos()));
    QRect inactive = opt->rect;
    if (menuActive) {
        // A menu part that starts lower than the button lies below the main part, otherwise beside
        // it. With the menu from row 40, rows 0 to 39 are the inactive half.
        if (menu.top() > opt->rect.top())
            inactive.setBottom(menu.top() - 1);
        else
            inactive.setRight(menu.left() - 1);
    } else {
        inactive = menu;
    }
    p->fillRect(inactive, SplitInactive);
}

// Sends each kind of button to its own painter, with the special ribbon types tested before the
// general QToolButton. Plain tool buttons are filled here on hover, press or check; at rest they
// go on to the base class.
void OrbRibbonStyle::drawPanelButtonTool(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (const auto *title = qobject_cast<const GridRibbon::RibbonTitleButton *>(w)) {
        drawTitleButton(opt, p, title->subControl());
        return;
    }
    if (const auto *button = qobject_cast<const GridRibbon::RibbonButton *>(w)) {
        if (qobject_cast<const GridRibbon::RibbonTabBar *>(button->parentWidget()))
            drawTabRowButton(opt, p, w);
        else
            drawRibbonButtonPanel(opt, p, w);
        return;
    }
    if (qobject_cast<const QToolButton *>(w) && !qobject_cast<const GridRibbon::RibbonSystemButton *>(w)) {
        const bool pressed = opt->state & (State_Sunken | State_On);
        if ((opt->state & State_Enabled) && (pressed || (opt->state & State_MouseOver))) {
            p->fillRect(opt->rect, pressed ? SmallPressed : SmallHover);
            // The arrow part keeps the ribbon's blue, so just the main part lights up. In a button
            // 40 wide that is columns 28 to 39.
            if (w->objectName().contains(QLatin1String("WithArrow")))
                p->fillRect(QRect(opt->rect.right() - ArrowPartWidth + 1, opt->rect.top(), ArrowPartWidth,
                                  opt->rect.height()), Blue);
            return;
        }
    }
    RibbonStyle::drawPanelButtonTool(opt, p, w);
}

void OrbRibbonStyle::drawTitleBar(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *tb = qstyleoption_cast<const GridRibbon::RibbonTitleBarOption *>(opt);
    if (!tb) {
        RibbonStyle::drawTitleBar(opt, p, w);
        return;
    }
    p->save();
    // paintRibbonBackground makes the same choice of colour, so bar and ribbon change together
    // when the backstage opens.
    p->fillRect(tb->rect, tb->backstageVisible ? BackstageGrey : Blue);
    if (!tb->icon.isNull()) {
        const int s = pixelMetric(PM_SmallIconSize, opt, w);
        tb->icon.paint(p, QRect(4, 4, s, s));
    }
    const OrbFont font(TitlePixelSize);
    const QFontMetrics fm(font);
    // The caption rectangle the kit offers is measured in the bar's font: centre the
    // larger caption on it where there is room, else start where the kit's does.
    const int wanted = fm.horizontalAdvance(tb->text + QLatin1Char(' '));
    QRect caption = tb->captionRect;
    if (caption.width() < wanted && caption.center().x() == tb->rect.center().x()) {
        // Half the shortage goes to each side, rounded up, so the centre stays put: from 100 to a
        // wanted 131 it grows by 16 each way, to 132.
        const int grow = (wanted - caption.width() + 1) / 2;
        caption.adjust(-grow, 0, grow, 0);
    }
    const QString text = fm.elidedText(tb->text, Qt::ElideRight, caption.width());
    QPalette pal = tb->palette;
    pal.setColor(QPalette::WindowText, tb->backstageVisible ? BackstageTitle : QColor(Qt::white));
    p->setFont(font);
    RibbonStyle::drawItemText(p, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, pal, true, text,
                              QPalette::WindowText);
    p->restore();
}

// Builds a tip from a tool tip of the form "title|text|picture". Parts that are missing come out
// empty, and a null widget gives an empty tip.
OrbRibbonStyle::RibbonTip OrbRibbonStyle::ribbonTip(const QPoint &globalPos, const QWidget *widget) const
{
    RibbonTip tip;
    if (!widget)
        return tip;
    const QStringList parts = widget->toolTip().split(QLatin1Char('|'));
    tip.title = parts.value(0);
    tip.text = parts.value(1);
    if (!parts.value(2).isEmpty())
        tip.iconFile = m_imageDir + QStringLiteral("ToolTip/") + parts.value(2);
    // For a default action with shortcut Ctrl+O the title "Open" becomes "Open (Ctrl+O)".
    if (const auto *button = qobject_cast<const QToolButton *>(widget);
        button && button->defaultAction() && !button->defaultAction()->shortcut().isEmpty())
        tip.title += QStringLiteral(" (") + button->defaultAction()->shortcut().toString(QKeySequence::NativeText)
                     + QLatin1Char(')');
    const QWidget *page = ancestor<GridRibbon::RibbonPage>(widget);
    // A widget on the bar but outside any page borrows the current page for the height.
    if (!page)
        if (const auto *bar = ancestor<GridRibbon::RibbonBar>(widget))
            page = bar->currentPage();
    // The tip keeps the pointer's column but takes the lower edge of the page, so that it lies
    // below the commands; without a page the pointer's own height is used.
    tip.position = QPoint(globalPos.x(), page ? page->mapToGlobal(QPoint(0, page->height())).y() : globalPos.y());
    return tip;
}

// Answers true for widgets in the backstage or on the ribbon bar and false elsewhere. The
// backstage is tested first, so no tip is worked out for it even if it lies under the bar.
bool OrbRibbonStyle::toolTipHook(const QPoint &globalPos, QWidget *widget) const
{
    if (ancestor<GridRibbon::RibbonBackstageView>(widget))
        return true;
    if (!ancestor<GridRibbon::RibbonBar>(widget))
        return false;
    // Worked out for the ribbon's commands, but not shown.
    ribbonTip(globalPos, widget);
    return true;
}

void OrbRibbonStyle::paintRibbonBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    p->fillRect(opt->rect, backstageShown(w) ? BackstageGrey : Blue);
}

void OrbRibbonStyle::paintGroupBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    // Widgets that are not groups get a plain white area without shadow or rounding.
    if (!qobject_cast<const GridRibbon::RibbonGroup *>(w)) {
        p->fillRect(opt->rect, Qt::white);
        p->setPen(Qt::white);
        p->drawLine(opt->rect.topLeft(), opt->rect.topRight());
        p->drawLine(opt->rect.bottomLeft(), opt->rect.bottomRight());
        return;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The inset makes room for the shadow: the last ring grows by 1.5 and its pen reaches 0.5
    // further, which still ends 0.5 inside the rectangle.
    const QRectF r = QRectF(opt->rect).adjusted(2.5, 2.5, -2.5, -2.5);
    for (int i = 0; i < 4; ++i) {
        QColor shadow = GroupShadow;
        // The alpha values are 100, 50, 29 and 13, fading outwards.
        shadow.setAlpha(qBound(0, int(100 - 50 * qSqrt(i)), 255));
        p->setPen(QPen(shadow, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(r.adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5), 2, 2);
    }
    QPainterPath path;
    path.addRoundedRect(r, 2, 2);
    // Filled last, so the white covers the inner half of the first ring's stroke.
    p->fillPath(path, Qt::white);
    p->restore();
}

// Leaves popup groups without the kit's group drawing; others get it on a rectangle 2 pixels
// taller. The copy is a plain QStyleOption, so the base class receives the common fields alone.
void OrbRibbonStyle::drawGroup(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (inPopupGroup(w))
        return;
    QStyleOption extended(*opt);
    extended.rect.adjust(0, 0, 0, 2);
    RibbonStyle::drawGroup(&extended, p, w);
}

// Lays out a large button from top to bottom: icon, optional separator line, caption lines and the
// menu arrow at the lower edge.
void OrbRibbonStyle::paintLargeButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
    if (!tb) {
        RibbonStyle::paintLargeButtonLabel(opt, p, w);
        return;
    }
    // The rectangle arrives LargeLabelDrop lower than the button: the icon sits 10 down.
    const QRect r = tb->rect;
    const int iconTop = r.top() + 10 - LargeLabelDrop;
    const int large = pixelMetric(PM_LargeIconSize, opt, w);
    // Without an icon a full-size square is still reserved, so captions line up with those of
    // neighbouring buttons.
    const QSize iconSize = tb->icon.isNull() ? QSize(large, large) : largestIconSize(tb->icon, QSize(large, large));
    const bool split = tb->features & QStyleOptionToolButton::MenuButtonPopup;
    const bool arrow = tb->features & (QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu);
    // The line marks the border between the two halves of a split button and darkens on hover or
    // press.
    if (split) {
        const bool hot = (tb->state & State_Enabled) && (tb->state & (State_MouseOver | State_Sunken));
        p->setPen(hot ? ButtonPressed : ButtonSeparator);
        const int y = iconTop + iconSize.height() + 1;
        p->drawLine(r.left() + 1, y, r.right() - 1, y);
    }
    if (!tb->icon.isNull()) {
        const QRect target(r.center().x() - iconSize.width() / 2 + 1, iconTop, iconSize.width(), iconSize.height());
        tb->icon.paint(p, target, Qt::AlignCenter, iconMode(tb->state), (tb->state & State_On) ? QIcon::On : QIcon::Off);
    }
    // Broken with the metrics that drawToolButtonLabel put into the option, which match the font
    // used for drawing.
    const QStringList lines = splitString(tb->text, tb->fontMetrics);
    const QFontMetrics &fm = tb->fontMetrics;
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const int enabled = tb->state & State_Enabled;
    // Two lines under the icon; they close up where the button is short of a full line
    // height (captions go 2 pixels lower, see drawItemText).
    int top = iconTop + iconSize.height();
    // For a button 66 high with a 32-pixel icon, top is 42 and bottom() 65; a font height of 12
    // leaves 65 + 1 - 2 - 42 - 12 = 10 as the step. The second line then ends exactly at the lower
    // edge. The ascent is the lower limit, so lines overlap by no more than the descent.
    const int lineStep = qBound(fm.ascent(), r.bottom() + 1 - 2 - top - fm.height(), fm.height());
    for (const QString &line : lines) {
        // An empty line takes no room, so the next one moves up.
        if (line.isEmpty())
            continue;
        const QString shown = fm.elidedText(line, Qt::ElideRight, r.width() - 4, Qt::TextShowMnemonic);
        // Goes through this class's own drawItemText, which adds the font, the caption colour and
        // the 2-pixel shift.
        drawItemText(p, QRect(r.left() + 2, top, r.width() - 4, fm.height()), flags, tb->palette, enabled, shown,
                     QPalette::ButtonText);
        top += lineStep;
    }
    if (arrow) {
        const QPixmap triangle(m_imageDir + QStringLiteral("groupIcon/triangle.png"));
        if (!triangle.isNull()) {
            const QSize size = triangle.size() / triangle.devicePixelRatio();
            // Centred across the button, with two free rows below it.
            p->drawPixmap(QRect(QPoint(r.center().x() - size.width() / 2 + 1, r.bottom() - size.height() - 1), size),
                          triangle);
        }
    }
}

void OrbRibbonStyle::drawOptionButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *group = ancestor<GridRibbon::RibbonGroup>(w);
    if (!group) {
        RibbonStyle::drawOptionButton(opt, p, w);
        return;
    }
    // A dynamic property of the group. If it was never set it reads as false, and the unpinned
    // pictures are used.
    const bool locked = group->property("ZebPopupRibbonGroupLocked").toBool();
    const QPixmap &image = (locked ? m_pin : m_unpin).forState(opt->state);
    if (image.isNull())
        RibbonStyle::drawOptionButton(opt, p, w);
    else
        p->drawPixmap(QPoint(0, 0), image);
}

// The fill comes first and stays behind the picture or, if that is missing, behind the kit's
// drawing.
void OrbRibbonStyle::paintQuickAccessButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (opt->state & State_Sunken)
        p->fillRect(opt->rect, SmallPressed);
    else if (opt->state & State_MouseOver)
        p->fillRect(opt->rect, SmallHover);
    if (m_quickAccessSetting.isNull())
        RibbonStyle::paintQuickAccessButton(opt, p, w);
    else
        p->drawPixmap(opt->rect.topLeft() + QPoint(10, 5), m_quickAccessSetting);
}

// Draws a tab's caption in capitals, dark on the selected tab and white on the others. An option
// that is not a header draws nothing.
void OrbRibbonStyle::paintTabLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(opt);
    if (!header)
        return;
    QPalette pal = header->palette;
    pal.setColor(QPalette::ButtonText, (header->state & State_Selected) ? TabSelected : QColor(Qt::white));
    int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // Underlines for shortcuts follow the style hint; when they are off the '&' is hidden as well.
    flags |= styleHint(SH_UnderlineShortcut, opt, w) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    const QRect rect = header->rect.adjusted(0, 0, 0, -1);
    // The text is put in capitals before it is measured, as capitals are wider. The mnemonic flag
    // keeps the '&' from counting towards the width.
    const QString text = header->fontMetrics.elidedText(header->text.toUpper(), Qt::ElideRight, rect.width() - 4,
                                                        Qt::TextShowMnemonic);
    // The override of drawItemText sets the default font for tabs and leaves the colour chosen
    // here.
    drawItemText(p, rect, flags, pal, header->state & State_Enabled, text, QPalette::ButtonText);
}
