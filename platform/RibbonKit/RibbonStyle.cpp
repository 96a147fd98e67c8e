/*
 * Paints the ribbon's parts in the colours of themeColors() and passes what it does not recognise
 * to OfficeStyle. The overrides decide by the type of the style option and by where the widget
 * sits in the parent chain, so the same primitive can look different on the title row, on the tab
 * row and inside a group. Widgets obtain the style through RibbonStyle::of and may call its paint
 * functions directly. Hover, press and backstage state are read afresh from the option or the
 * widget on each call, while icons come through a pixmap cache shared by the application.
 */
#include "RibbonStyle.h"

#include "RibbonBar.h"
#include "RibbonButton.h"
#include "RibbonGroup.h"
#include "RibbonKitUtil_p.h"
#include "RibbonPage.h"
#include "RibbonQuickAccessBar.h"
#include "RibbonStyleOptions.h"
#include "RibbonTabBar.h"
#include "RibbonTitleButton.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QRegularExpression>
#include <QStyleOption>
#include <QWindow>

namespace GridRibbon {

// The size is in logical pixels. A null icon or an empty size gives a null pixmap, which callers
// that need one must test for.
QPixmap iconPixmap(const QIcon &icon, const QSize &size, QIcon::Mode mode, QIcon::State state,
                   const QWidget *widget)
{
    if (icon.isNull() || size.isEmpty())
        return QPixmap();
    const qreal dpr = widget ? widget->devicePixelRatioF() : qApp->devicePixelRatio();
    // Everything that changes the picture is part of the key. The density is included so that a
    // window moved to another screen does not get pixmaps made for the first one.
    const QString key = QStringLiteral("gridribbon_%1_%2x%3_%4_%5_%6")
                            .arg(icon.cacheKey())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(mode))
                            .arg(int(state))
                            .arg(dpr);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // Rendered for the screen's density, so that icons stay sharp at 200 %.
    pixmap = icon.pixmap(QSize(qRound(size.width() * dpr), qRound(size.height() * dpr)), mode, state);
    // The ratio comes from the pixmap received, since an icon may deliver less than was asked for.
    // For 16 logical pixels at density 2, a 32-pixel image gets 32 / 16 = 2, but an icon with only
    // a 16-pixel image gets 1. The lower bound keeps a still smaller image from being enlarged.
    if (!pixmap.isNull())
        pixmap.setDevicePixelRatio(qMax(1.0, qreal(pixmap.width()) / size.width()));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

bool isInRibbon(const QWidget *widget)
{
    // The widget itself counts too. Pages and groups are tested in their own right, so their
    // contents are recognised even when no ribbon bar is among the parents.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const RibbonBar *>(w) || qobject_cast<const RibbonGroup *>(w)
            || qobject_cast<const RibbonPage *>(w) || qobject_cast<const RibbonQuickAccessBar *>(w))
            return true;
    }
    return false;
}

QString plainText(const QString &text)
{
    QString s = text;
    // A doubled ampersand is a literal one, so it is parked as a control character while the
    // mnemonic marks go: "Save && E&xit" becomes "Save & Exit". Removing the single marks first
    // would lose both.
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(QLatin1Char('&'));
    s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return s;
}

namespace {

// Chooses between two fills only; it does not test for hover, so callers must first decide that a
// fill is wanted at all.
QColor hoverFill(const ThemeColors &c, const QStyleOption *opt)
{
    if (opt->state & (QStyle::State_Sunken | QStyle::State_On))
        return c.buttonPressed;
    return c.buttonHover;
}

void drawArrow(QPainter *p, const QRect &r, const QColor &color)
{
    // A small downward triangle in vector form, crisp at any density.
    const qreal w = qMin(7.0, r.width() - 1.0), h = w / 2.0 + 0.5;
    // The triangle is centred in the rectangle, whatever its height. A width of 9 gives a triangle
    // 7 wide and 4 high; a width of 5 gives 4 by 2.5.
    const QPointF c = QRectF(r).center();
    QPainterPath path;
    path.moveTo(c.x() - w / 2, c.y() - h / 2);
    path.lineTo(c.x() + w / 2, c.y() - h / 2);
    path.lineTo(c.x(), c.y() + h / 2);
    path.closeSubpath();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, color);
    p->restore();
}

} // namespace

RibbonStyle::RibbonStyle(QStyle *base)
    : OfficeStyle(base)
{
}

RibbonStyle::~RibbonStyle() = default;

// The widget's own style wins, then the application's, and last a shared fallback, so widgets can
// use the ribbon's drawing under a foreign style. The caller does not own the result.
RibbonStyle *RibbonStyle::of(const QWidget *widget)
{
    if (widget)
        if (auto *own = qobject_cast<RibbonStyle *>(widget->style()))
            return own;
    if (auto *app = qobject_cast<RibbonStyle *>(QApplication::style()))
        return app;
    // The application owns the fallback and deletes it on shutdown. QPointer then turns null, so a
    // later call creates a new style instead of using a dangling pointer.
    static QPointer<RibbonStyle> fallback;
    if (!fallback) {
        fallback = new RibbonStyle;
        fallback->setParent(qApp);
    }
    return fallback;
}

int RibbonStyle::pixelMetric(PixelMetric metric, const QStyleOption *opt, const QWidget *w) const
{
    // The kit's metrics are not enumerators of QStyle::PixelMetric, so the switch compares plain
    // numbers.
    switch (quint32(metric)) {
    case PM_RibbonReducedGroupWidth:
        return 52;
    case PM_RibbonLargeButtonHeight:
        return 70;
    case PM_RibbonOptionButtonSize:
        return 14;
    case PM_RibbonGroupSpacing:
        return 2;
    case PM_RibbonGroupMargin:
        return 3;
    case PM_RibbonControlSpacing:
        return 2;
    case PM_RibbonLargeButtonMinWidth:
        // A button with a menu needs 8 more pixels for its arrow. Without a tool button option,
        // null included, the answer is 16.
        if (const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt))
            return (tb->features & (QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu))
                       ? 46 : 38;
        return 16;
    default:
        break;
    }
    return OfficeStyle::pixelMetric(metric, opt, w);
}

void RibbonStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const ThemeColors &c = themeColors();
    switch (quint32(pe)) {
    case PE_RibbonOptionButton:
        drawOptionButton(opt, p, w);
        return;
    case PE_RibbonReducedGroupWidget:
        p->fillRect(opt->rect, c.groupBackground);
        p->setPen(c.groupBorder);
        // A one-pixel pen makes drawRect cover one column and row more than the rectangle's size,
        // so it is shrunk to keep the right and bottom edges inside.
        p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
        return;
    case PE_RibbonBackstageFrame:
        p->fillRect(opt->rect, c.backstageMenu);
        return;
    case PE_RibbonBackstageButton: {
        p->fillRect(opt->rect, (opt->state & State_MouseOver) ? c.backstageMenu.lighter(125) : c.backstageMenu);
        const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
        if (tb && !tb->icon.isNull()) {
            // actualSize may be smaller than the button but not larger, so the icon is not
            // stretched to fill it.
            const QSize size = tb->icon.actualSize(opt->rect.size());
            const QPixmap pm = iconPixmap(tb->icon, size, (opt->state & State_MouseOver) ? QIcon::Active : QIcon::Normal,
                                          QIcon::Off, w);
            p->drawPixmap(QRect(QPoint(opt->rect.left() + 8, opt->rect.center().y() - size.height() / 2), size), pm);
        } else {
            // A round back arrow.
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            const qreal r = 13;
            const QPointF centre(opt->rect.left() + 24, opt->rect.center().y());
            p->setPen(QPen(c.backstageMenuText, 1.6));
            p->drawEllipse(centre, r, r);
            p->drawLine(QPointF(centre.x() - 6, centre.y()), QPointF(centre.x() + 6, centre.y()));
            p->drawLine(QPointF(centre.x() - 6, centre.y()), QPointF(centre.x() - 1, centre.y() - 5));
            p->drawLine(QPointF(centre.x() - 6, centre.y()), QPointF(centre.x() - 1, centre.y() + 5));
            p->restore();
        }
        return;
    }
    default:
        break;
    }
    if (pe == PE_IndicatorArrowDown && isInRibbon(w)) {
        // The arrow takes the text colour of the row it stands on. Only the direct parent is
        // looked at, so a button nested deeper gets the ordinary button colour.
        const bool onTitle = w && qobject_cast<const RibbonQuickAccessBar *>(w->parentWidget());
        const bool onTabRow = w && qobject_cast<const RibbonTabBar *>(w->parentWidget());
        drawArrow(p, opt->rect, onTitle ? c.titleText : onTabRow ? c.tabText : c.buttonText);
        return;
    }
    OfficeStyle::drawPrimitive(pe, opt, p, w);
}

void RibbonStyle::drawTitleBar(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *tb = qstyleoption_cast<const RibbonTitleBarOption *>(opt);
    // Title bars described by another option type carry none of the fields used below, so the base
    // style draws them.
    if (!tb) {
        OfficeStyle::drawTitleBar(opt, p, w);
        return;
    }
    const ThemeColors &c = themeColors();
    p->fillRect(tb->rect, tb->backstageVisible ? c.backstageContent : c.titleBar);
    if (!tb->icon.isNull()) {
        const int s = pixelMetric(PM_SmallIconSize, opt, w);
        p->drawPixmap(QRect(4, 4, s, s), iconPixmap(tb->icon, QSize(s, s), QIcon::Normal, QIcon::Off, w));
    }
    QPalette pal = tb->palette;
    pal.setColor(QPalette::WindowText, tb->backstageVisible ? QColor("#333333") : c.titleText);
    // Elided to the caption's own width, so that a long title cannot run outside captionRect.
    const QString text = tb->fontMetrics.elidedText(tb->text, Qt::ElideRight, tb->captionRect.width());
    drawItemText(p, tb->captionRect, Qt::AlignCenter | Qt::TextSingleLine, pal, true, text, QPalette::WindowText);
}

void RibbonStyle::paintRibbonBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *bar = qobject_cast<const RibbonBar *>(w);
    const ThemeColors &c = themeColors();
    p->fillRect(opt->rect, bar && bar->isBackstageVisible() ? c.backstageContent : c.tabRow);
}

void RibbonStyle::paintGroupBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const ThemeColors &c = themeColors();
    if (qobject_cast<const RibbonGroup *>(w))
        p->fillRect(opt->rect, c.groupBackground);
    else
        p->fillRect(opt->rect, c.pageBackground);
}

void RibbonStyle::drawGroup(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const ThemeColors &c = themeColors();
    p->save();
    p->setPen(c.groupBorder);
    // A group that is its own window has no neighbours and gets a full frame. Inside a page it
    // draws only a separator on its last pixel column, 4 pixels short at both ends.
    if (w && w->isWindow()) {
        p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
    } else {
        const int x = opt->rect.right();
        p->drawLine(x, opt->rect.top() + 4, x, opt->rect.bottom() - 4);
    }
    p->restore();
}

// Stacks icon and caption from the top: the icon starts at 3 and the caption 2 below it. With a
// 32-pixel icon and a 15-pixel font the lines start at 37 and 52 and end at 67, within the large
// button height of 70. An option of another type draws nothing.
void RibbonStyle::paintLargeButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
    if (!tb)
        return;
    const QRect r = tb->rect;
    const bool enabled = tb->state & State_Enabled;
    const int iconSide = pixelMetric(PM_LargeIconSize, opt, w);
    // An icon size of 16 or less is taken as meant for small buttons and replaced by the
    // large-icon metric.
    const QSize iconSize = tb->iconSize.isValid() && tb->iconSize.width() > 16 ? tb->iconSize : QSize(iconSide, iconSide);
    const QIcon::Mode mode = !enabled ? QIcon::Disabled : (tb->state & State_MouseOver) ? QIcon::Active : QIcon::Normal;
    const QPixmap pm = iconPixmap(tb->icon, iconSize, mode, (tb->state & State_On) ? QIcon::On : QIcon::Off, w);
    const int top = r.top() + 3;
    if (!pm.isNull())
        p->drawPixmap(QRect(QPoint(r.center().x() - iconSize.width() / 2 + 1, top), iconSize), pm);

    QStringList lines = splitString(tb->text, tb->fontMetrics);
    // Each line is shortened separately, and the mnemonic flag keeps the ampersand from being
    // counted as a visible character.
    for (QString &line : lines)
        line = tb->fontMetrics.elidedText(line, Qt::ElideRight, r.width() - 4, Qt::TextShowMnemonic);
    const int lineHeight = tb->fontMetrics.height();
    const int textTop = top + iconSize.height() + 2;
    const bool hasArrow = tb->features & (QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
    drawItemText(p, QRect(r.left() + 2, textTop, r.width() - 4, lineHeight), flags, tb->palette, enabled,
                 lines.value(0), QPalette::ButtonText);
    QRect second(r.left() + 2, textTop + lineHeight, r.width() - 4, lineHeight);
    QStyleOption arrow(*tb);
    // The arrow follows the second line if there is one; otherwise it stands centred in the empty
    // second row. The value() calls return an empty string for a missing line, so one-line and
    // empty captions need no special case.
    if (!lines.value(1).isEmpty()) {
        const int textWidth = tb->fontMetrics.horizontalAdvance(plainText(lines.value(1)));
        // Moving the text 5 pixels left makes room for the arrow, so that the two look centred
        // together. On a button 46 wide with 20 pixels of text, the centre moves from 22 to 17 and
        // the arrow starts at 17 + 10 + 3 = 30.
        if (hasArrow)
            second.adjust(-5, 0, -5, 0);
        drawItemText(p, second, flags, tb->palette, enabled, lines.value(1), QPalette::ButtonText);
        arrow.rect = QRect(second.center().x() + textWidth / 2 + 3, second.top(), 9, lineHeight);
    } else {
        arrow.rect = QRect(r.center().x() - 4, second.top(), 9, lineHeight);
    }
    if (hasArrow)
        drawPrimitive(PE_IndicatorArrowDown, &arrow, p, w);
}

void RibbonStyle::drawOptionButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    Q_UNUSED(w)
    const ThemeColors &c = themeColors();
    const QRect r = opt->rect;
    if (opt->state & (State_MouseOver | State_Sunken))
        p->fillRect(r, hoverFill(c, opt));
    // The launcher glyph: a corner with an arrow into it.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(c.groupCaption, 1.0));
    // The half pixel puts the straight one-pixel lines on pixel centres, so antialiasing does not
    // blur them. A 14-pixel button leaves a glyph of 7 by 7.
    const QRectF g = QRectF(r).adjusted(3.5, 3.5, -3.5, -3.5);
    p->drawLine(g.topLeft(), QPointF(g.right(), g.top()));
    p->drawLine(g.topLeft(), QPointF(g.left(), g.bottom()));
    p->drawLine(QPointF(g.left() + 2, g.top() + 2), g.bottomRight());
    p->drawLine(g.bottomRight(), QPointF(g.right() - 3, g.bottom()));
    p->drawLine(g.bottomRight(), QPointF(g.right(), g.bottom() - 3));
    p->restore();
}

// A translucent white veil lightens whatever colour lies underneath, more strongly while pressed,
// so it needs no theme colour of its own.
void RibbonStyle::paintQuickAccessButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    Q_UNUSED(w)
    if (opt->state & (State_MouseOver | State_Sunken))
        p->fillRect(opt->rect, QColor(255, 255, 255, (opt->state & State_Sunken) ? 90 : 50));
}

void RibbonStyle::paintTabLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(opt);
    if (!header)
        return;
    const ThemeColors &c = themeColors();
    QPalette pal = header->palette;
    pal.setColor(QPalette::ButtonText, (header->state & State_Selected) ? c.tabSelectedText : c.tabText);
    int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // Both flags take the ampersand out of the drawn text; the style hint only decides whether the
    // letter is underlined.
    flags |= styleHint(SH_UnderlineShortcut, opt, w) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    const QString text = header->fontMetrics.elidedText(header->text, Qt::ElideRight, header->rect.width() - 4,
                                                        Qt::TextShowMnemonic);
    drawItemText(p, header->rect, flags, pal, header->state & State_Enabled, text, QPalette::ButtonText);
}

} // namespace GridRibbon

namespace GridRibbon {

bool RibbonStyle::paintWindowFrame(QPainter *painter, const QWidget *window, const QMargins &m) const
{
    const QRect r = window->rect();
    const QColor color = themeColors().windowFrame;
    painter->fillRect(QRect(r.left(), r.top(), r.width(), m.top()), color);
    painter->fillRect(QRect(r.left(), r.top(), m.left(), r.height()), color);
    // QRect::right() is the last column inside the rectangle, hence the + 1: in a window 100 wide
    // with a margin of 4, the strip covers columns 96 to 99. A zero margin paints nothing on its
    // side.
    painter->fillRect(QRect(r.right() - m.right() + 1, r.top(), m.right(), r.height()), color);
    painter->fillRect(QRect(r.left(), r.bottom() - m.bottom() + 1, r.width(), m.bottom()), color);
    return true;
}

void RibbonStyle::drawMenuItem(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(opt);
    if (!mi) {
        OfficeStyle::drawMenuItem(opt, p, w);
        return;
    }
    const ThemeColors &c = themeColors();
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
        p->fillRect(QRect(mi->rect.left() + 12, mi->rect.center().y(), mi->rect.width() - 24, 1),
                    c.backstageMenuText.darker(130));
        return;
    }
    const bool enabled = mi->state & State_Enabled;
    if (enabled && (mi->state & State_Selected))
        p->fillRect(mi->rect, c.backstageMenu.lighter(130));
    // Painted after the selection fill, so an item that is both checked and selected shows the
    // checked colour.
    if (mi->checked)
        p->fillRect(mi->rect, c.backstageMenu.lighter(150));
    // Text starts at 15 without an icon; with a 16-pixel icon it starts at 15 + 16 + 7 = 38, so
    // captions with and without icons do not line up.
    int x = mi->rect.left() + 15;
    if (!mi->icon.isNull()) {
        const int s = pixelMetric(PM_SmallIconSize, opt, w);
        p->drawPixmap(QRect(x, mi->rect.center().y() - s / 2, s, s),
                      iconPixmap(mi->icon, QSize(s, s), enabled ? QIcon::Normal : QIcon::Disabled, QIcon::Off, w));
        x += s + 7;
    }
    QPalette pal = mi->palette;
    pal.setColor(QPalette::ButtonText, enabled ? c.backstageMenuText : QColor(210, 210, 210));
    // Passed as enabled even for a disabled item, because the grey set in the palette already
    // marks it.
    drawItemText(p, QRect(x, mi->rect.top(), mi->rect.right() - x, mi->rect.height()),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic, pal, true,
                 mi->text, QPalette::ButtonText);
}

void RibbonStyle::drawToolButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
    if (!tb || !isInRibbon(w)) {
        OfficeStyle::drawToolButtonLabel(opt, p, w);
        return;
    }
    // Large buttons put the caption under the icon; the code below handles only the row form, with
    // the text to the right of the icon.
    if (const auto *button = qobject_cast<const RibbonButton *>(w); button && button->isLarge()) {
        paintLargeButtonLabel(opt, p, w);
        return;
    }
    const QRect r = tb->rect;
    const bool enabled = tb->state & State_Enabled;
    const QIcon::Mode mode = !enabled ? QIcon::Disabled : (tb->state & State_MouseOver) ? QIcon::Active : QIcon::Normal;
    const QSize iconSize = tb->iconSize;
    const bool showIcon = tb->toolButtonStyle != Qt::ToolButtonTextOnly && !tb->icon.isNull();
    // An icon-only button without an icon falls back to its text, so it does not come out blank.
    const bool showText = tb->toolButtonStyle != Qt::ToolButtonIconOnly || tb->icon.isNull();
    int x = r.left() + 3;
    if (showIcon) {
        const QPixmap pm = iconPixmap(tb->icon, iconSize, mode, (tb->state & State_On) ? QIcon::On : QIcon::Off, w);
        // Alone, the icon is centred: on a button 24 wide, 11 - 8 + 1 = 4 leaves 4 pixels on both
        // sides of a 16-pixel icon. Beside text it starts at 3, and the text follows at 3 + 16 + 4
        // = 23.
        const int left = showText ? x : r.center().x() - iconSize.width() / 2 + 1;
        p->drawPixmap(QRect(QPoint(left, r.center().y() - iconSize.height() / 2 + (r.height() % 2 ? 1 : 0)), iconSize), pm);
        x += iconSize.width() + 4;
    }
    if (showText) {
        QPalette pal = tb->palette;
        if (qobject_cast<const RibbonQuickAccessBar *>(w ? w->parentWidget() : nullptr))
            pal.setColor(QPalette::ButtonText, themeColors().titleText);
        else if (qobject_cast<const RibbonTabBar *>(w ? w->parentWidget() : nullptr))
            pal.setColor(QPalette::ButtonText, themeColors().tabText);
        drawItemText(p, QRect(x, r.top(), r.right() - x, r.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, pal, enabled,
                     tb->text, QPalette::ButtonText);
    }
}

void RibbonStyle::drawPanelButtonTool(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const ThemeColors &c = themeColors();
    // Tested before isInRibbon, because a title button inside a ribbon bar would otherwise be
    // painted as an ordinary ribbon button.
    if (const auto *title = qobject_cast<const RibbonTitleButton *>(w)) {
        const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
        const bool close = title->subControl() == SC_TitleBarCloseButton;
        const bool hot = opt->state & (State_MouseOver | State_Sunken);
        if (hot && (opt->state & State_Enabled))
            p->fillRect(opt->rect, close ? ((opt->state & State_Sunken) ? QColor("#F1707A") : QColor("#E81123"))
                                         : QColor(255, 255, 255, (opt->state & State_Sunken) ? 80 : 45));
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // On the light title row of an open backstage the glyphs turn dark.
        const auto *bar = qobject_cast<const RibbonBar *>(title->parentWidget());
        const QColor glyph = bar && bar->isBackstageVisible() ? QColor("#333333") : c.titleText;
        p->setPen(QPen(hot && close ? QColor(Qt::white) : glyph, 1.0));
        const QPointF m = QRectF(opt->rect).center();
        const qreal s = 5;
        // The value is compared whole, so the option must carry exactly one sub-control; a
        // combination would draw the minimise line.
        switch (tb ? tb->subControls : title->subControl()) {
        case SC_TitleBarCloseButton:
            p->drawLine(QPointF(m.x() - s, m.y() - s), QPointF(m.x() + s, m.y() + s));
            p->drawLine(QPointF(m.x() - s, m.y() + s), QPointF(m.x() + s, m.y() - s));
            break;
        case SC_TitleBarMaxButton:
            p->drawRect(QRectF(m.x() - s + 0.5, m.y() - s + 0.5, 2 * s - 1, 2 * s - 1));
            break;
        case SC_TitleBarNormalButton:
            // The front window is a full square of 7 by 7. Of the one behind it, shifted 2 right
            // and 2 up, only the visible edges are drawn as four lines, since a second square
            // would show through.
            p->drawRect(QRectF(m.x() - s + 0.5, m.y() - s + 2.5, 2 * s - 3, 2 * s - 3));
            p->drawLine(QPointF(m.x() - s + 2.5, m.y() - s + 2.5), QPointF(m.x() - s + 2.5, m.y() - s + 0.5));
            p->drawLine(QPointF(m.x() - s + 2.5, m.y() - s + 0.5), QPointF(m.x() + s - 0.5, m.y() - s + 0.5));
            p->drawLine(QPointF(m.x() + s - 0.5, m.y() - s + 0.5), QPointF(m.x() + s - 0.5, m.y() + s - 2.5));
            p->drawLine(QPointF(m.x() + s - 0.5, m.y() + s - 2.5), QPointF(m.x() + s - 2.5, m.y() + s - 2.5));
            break;
        default: // minimise
            p->drawLine(QPointF(m.x() - s, m.y() + 0.5), QPointF(m.x() + s, m.y() + 0.5));
            break;
        }
        p->restore();
        return;
    }
    if (!isInRibbon(w)) {
        OfficeStyle::drawPanelButtonTool(opt, p, w);
        return;
    }
    const bool onTitleRow = w && (qobject_cast<const RibbonQuickAccessBar *>(w->parentWidget())
                                  || qobject_cast<const RibbonTabBar *>(w->parentWidget()));
    const bool enabled = opt->state & State_Enabled;
    // Idle and disabled buttons get no panel, which is what makes them look flat. A checked button
    // keeps its panel without hover.
    if (!enabled || !(opt->state & (State_MouseOver | State_Sunken | State_On)))
        return;
    if (onTitleRow) {
        p->fillRect(opt->rect, QColor(255, 255, 255, (opt->state & State_Sunken) ? 80 : 45));
        return;
    }
    p->fillRect(opt->rect, hoverFill(c, opt));
    p->setPen(c.buttonBorder);
    p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
    const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
    if (tb && (tb->features & QStyleOptionToolButton::MenuButtonPopup)) {
        // The split between the command part and the menu part.
        const QRect menu = subControlRect(CC_ToolButton, tb, SC_ToolButtonMenu, w);
        if (menu.isValid()) {
            // A menu part that starts below the button's top lies under the command part, so the
            // divider is horizontal; otherwise it lies at the side and the divider is vertical.
            if (menu.top() > opt->rect.top())
                p->drawLine(opt->rect.left(), menu.top(), opt->rect.right(), menu.top());
            else
                p->drawLine(menu.left(), opt->rect.top(), menu.left(), opt->rect.bottom());
        }
    }
}

} // namespace GridRibbon

namespace GridRibbon {

// Sets the menu part of ribbon buttons, on which the divider in drawPanelButtonTool also relies;
// other sub-controls and widgets keep the base geometry.
QRect RibbonStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc, const QWidget *w) const
{
    if (cc == CC_ToolButton && sc == SC_ToolButtonMenu) {
        if (const auto *button = qobject_cast<const RibbonButton *>(w)) {
            const auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
            if (button->isLarge() && tb) {
                // A large split button opens its menu from the caption half.
                const int top = 3 + pixelMetric(PM_LargeIconSize, opt, w) + 1;
                return QRect(opt->rect.left(), top, opt->rect.width(), opt->rect.bottom() - top + 1);
            }
            // right() is inclusive, so right() - 12 with a width of 13 ends exactly at the edge:
            // columns 27 to 39 on a button 40 wide.
            if (tb && (tb->features & QStyleOptionToolButton::MenuButtonPopup))
                return QRect(opt->rect.right() - 12, opt->rect.top(), 13, opt->rect.height());
        }
    }
    return OfficeStyle::subControlRect(cc, opt, sc, w);
}

} // namespace GridRibbon
