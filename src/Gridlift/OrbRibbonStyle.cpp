#include "OrbRibbonStyle.h"

#include <OrbAppInfo.h>
#include <RibbonBar.h>
#include <RibbonButton.h>
#include <RibbonGroup.h>
#include <RibbonQuickAccessBar.h>
#include <RibbonStyleOptions.h>
#include <RibbonTitleButton.h>

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QToolButton>
#include <QtMath>

namespace {
const QColor Blue("#0A69B8");
const QColor BackstageGrey(247, 247, 247);
const QColor SmallHover("#A4D3FF");
const QColor SmallPressed("#114C74");
const QColor CloseHover("#CB0101");
const QColor ClosePressed("#FF8D8D");
const QColor WindowHover("#49AAEC");
const QColor WindowPressed("#0C639E");
const QColor TabSelected("#00558F");
const QColor GroupShadow(140, 140, 140);

// Kit metrics, numbered from 0xF0000000.
constexpr int KitMetricBase = int(0xF0000000);
// Opacity of a disabled plain tool button's label.
constexpr qreal DisabledOpacity = 0.4;

bool backstageShown(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (const auto *bar = qobject_cast<const GridRibbon::RibbonBar *>(p))
            return bar->isBackstageVisible();
    }
    return false;
}

bool inRibbonBar(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const GridRibbon::RibbonBar *>(p))
            return true;
    }
    return false;
}
} // namespace

const QPixmap &OrbRibbonStyle::StateImages::forState(QStyle::State state) const
{
    if ((state & State_Sunken) && !pressed.isNull())
        return pressed;
    if ((state & (State_MouseOver | State_On)) && !hover.isNull())
        return hover;
    return normal;
}

OrbRibbonStyle::StateImages OrbRibbonStyle::load(const QString &folder, const QString &normal, const QString &hover,
                                                 const QString &pressed)
{
    return StateImages{QPixmap(folder + normal), QPixmap(folder + hover), QPixmap(folder + pressed)};
}

OrbRibbonStyle::OrbRibbonStyle()
{
    const QString dir = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoStyleImageDir);
    m_close = load(dir, "generalIcon/man_Close_default.png", "generalIcon/man_Close_enter.png",
                   "generalIcon/man_Close_down.png");
    m_minimise = load(dir, "generalIcon/man_min_default.png", "generalIcon/man_min_Enter.png",
                      "generalIcon/man_min_Down.png");
    m_maximise = load(dir, "generalIcon/man_max_default.png", "generalIcon/man_max_enter.png",
                      "generalIcon/man_max_down.png");
    m_restore = load(dir, "generalIcon/man_restore_default.png", "generalIcon/man_restore_enter.png",
                     "generalIcon/man_restore_down.png");
    m_pin = load(dir, "dock/dock_pin.png", "dock/dock_pin_hover.png", "dock/dock_pin_press.png");
    m_unpin = load(dir, "dock/dock_unpin.png", "dock/dock_unpin_hover.png", "dock/dock_unpin_press.png");
    m_quickAccessSetting = QPixmap(dir + "quickaccess/setting.png");
    m_quickAccessArrow = QPixmap(dir + "quickaccess/undolist.png");
    m_buttonArrow = QPixmap(dir + "actionIcon/DropDownArrow.png");
}

OrbRibbonStyle::~OrbRibbonStyle() = default;

int OrbRibbonStyle::pixelMetric(PixelMetric metric, const QStyleOption *opt, const QWidget *w) const
{
    if (metric == PM_SmallIconSize)
        return 20;
    switch (int(metric) - KitMetricBase) {
    case 1: {
        const int kit = RibbonStyle::pixelMetric(metric, opt, w);
        return kit >= 1 && kit <= 59 ? 60 : kit;
    }
    case 2:
        return 72;
    case 3:
        return 12;
    case 6:
        return 2;
    default:
        return RibbonStyle::pixelMetric(metric, opt, w);
    }
}

void OrbRibbonStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (pe == PE_IndicatorArrowDown && w) {
        if (qobject_cast<const GridRibbon::RibbonQuickAccessBar *>(w->parentWidget()) && !m_quickAccessArrow.isNull()) {
            p->drawPixmap(opt->rect.adjusted(-3, -3, 2, 2), m_quickAccessArrow);
            return;
        }
        if (qobject_cast<const GridRibbon::RibbonButton *>(w) && !m_buttonArrow.isNull()) {
            p->drawPixmap(QRect(opt->rect.left(), opt->rect.top() - 2, 6, 4), m_buttonArrow);
            return;
        }
    }
    RibbonStyle::drawPrimitive(pe, opt, p, w);
}

void OrbRibbonStyle::drawToolButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    p->save();
    if (qobject_cast<const QToolButton *>(w))
        p->setOpacity((opt->state & State_Enabled) ? 1.0 : DisabledOpacity);
    RibbonStyle::drawToolButtonLabel(opt, p, w);
    p->restore();
}

void OrbRibbonStyle::drawPanelButtonTool(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (const auto *title = qobject_cast<const GridRibbon::RibbonTitleButton *>(w)) {
        const StateImages *images = &m_minimise;
        const bool close = title->subControl() == SC_TitleBarCloseButton;
        if (close)
            images = &m_close;
        else if (title->subControl() == SC_TitleBarMaxButton)
            images = &m_maximise;
        else if (title->subControl() == SC_TitleBarNormalButton)
            images = &m_restore;
        QColor fill;
        QPixmap image = images->normal;
        if (opt->state & State_Enabled) {
            if (opt->state & State_Sunken) {
                fill = close ? ClosePressed : WindowPressed;
                image = images->pressed;
            } else if (opt->state & (State_MouseOver | State_On)) {
                fill = close ? CloseHover : WindowHover;
                image = images->hover;
            }
        }
        if (image.isNull()) {
            RibbonStyle::drawPanelButtonTool(opt, p, w);
            return;
        }
        if (fill.isValid())
            p->fillRect(opt->rect, fill);
        const QSize size = image.size() / image.devicePixelRatio();
        p->drawPixmap(QRect(QPoint(0, 0), size).translated(opt->rect.center() - QRect(QPoint(0, 0), size).center()), image);
        return;
    }
    const bool ribbonButton = qobject_cast<const GridRibbon::RibbonButton *>(w) != nullptr;
    if (!ribbonButton && qobject_cast<const QToolButton *>(w) && !inRibbonBar(w) && (opt->state & State_Enabled)) {
        if (opt->state & (State_Sunken | State_On)) {
            p->fillRect(opt->rect, SmallPressed);
            return;
        }
        if (opt->state & State_MouseOver) {
            p->fillRect(opt->rect, SmallHover);
            return;
        }
    }
    RibbonStyle::drawPanelButtonTool(opt, p, w);
}

bool OrbRibbonStyle::toolTipHook(const QPoint &globalPos, QWidget *widget) const
{
    // Ribbon commands show no tool tip; widgets outside the ribbon get the kit's.
    if (!inRibbonBar(widget))
        return RibbonStyle::toolTipHook(globalPos, widget);
    return true;
}

void OrbRibbonStyle::paintRibbonBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    p->fillRect(opt->rect, backstageShown(w) ? BackstageGrey : Blue);
}

void OrbRibbonStyle::paintGroupBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (!qobject_cast<const GridRibbon::RibbonGroup *>(w)) {
        p->fillRect(opt->rect, Qt::white);
        return;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(opt->rect).adjusted(2.5, 2.5, -2.5, -2.5);
    for (int i = 0; i < 4; ++i) {
        QColor shadow = GroupShadow;
        shadow.setAlpha(qBound(0, int(100 - 50 * qSqrt(i)), 255));
        p->setPen(QPen(shadow, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(r.adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5), 2, 2);
    }
    QPainterPath path;
    path.addRoundedRect(r, 2, 2);
    p->fillPath(path, Qt::white);
    p->restore();
}

void OrbRibbonStyle::drawOptionButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const GridRibbon::RibbonGroup *group = nullptr;
    for (const QWidget *q = w; q && !group; q = q->parentWidget())
        group = qobject_cast<const GridRibbon::RibbonGroup *>(q);
    if (!group) {
        RibbonStyle::drawOptionButton(opt, p, w);
        return;
    }
    const bool locked = group->property("ZebPopupRibbonGroupLocked").toBool();
    const QPixmap &image = (locked ? m_pin : m_unpin).forState(opt->state);
    if (image.isNull())
        RibbonStyle::drawOptionButton(opt, p, w);
    else
        p->drawPixmap(QPoint(0, 0), image);
}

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

void OrbRibbonStyle::paintTabLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(opt);
    if (!header)
        return;
    QPalette pal = header->palette;
    pal.setColor(QPalette::ButtonText, (header->state & State_Selected) ? TabSelected : QColor(Qt::white));
    int flags = Qt::AlignCenter | Qt::TextSingleLine;
    flags |= styleHint(SH_UnderlineShortcut, opt, w) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    const QRect rect = header->rect.adjusted(0, 0, 0, -1);
    const QString text = header->fontMetrics.elidedText(header->text.toUpper(), Qt::ElideRight, rect.width() - 4,
                                                        Qt::TextShowMnemonic);
    drawItemText(p, rect, flags, pal, header->state & State_Enabled, text, QPalette::ButtonText);
}
