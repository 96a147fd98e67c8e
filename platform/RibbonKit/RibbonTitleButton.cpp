/*
 * Makes a tool button that stands for one title-bar sub-control. That value decides the accessible
 * name, the tooltip and what the style is asked to draw, and setSubControl changes all three
 * together.
 */
#include "RibbonTitleButton.h"

#include "RibbonStyle.h"

#include <QPainter>
#include <QStyleOptionToolButton>

namespace GridRibbon {

namespace {

QString nameFor(QStyle::SubControl sc)
{
    switch (sc) {
    case QStyle::SC_TitleBarCloseButton: return QStringLiteral("Close");
    case QStyle::SC_TitleBarMaxButton: return QStringLiteral("Maximize");
    case QStyle::SC_TitleBarNormalButton: return QStringLiteral("Restore");
    // Any other sub-control is named Minimize too.
    default: return QStringLiteral("Minimize");
    }
}

} // namespace

RibbonTitleButton::RibbonTitleButton(QStyle::SubControl subControl, QWidget *parent)
    : QToolButton(parent)
    , m_subControl(subControl)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setSubControl(subControl);
}

void RibbonTitleButton::setSubControl(QStyle::SubControl subControl)
{
    m_subControl = subControl;
    setAccessibleName(nameFor(subControl));
    setToolTip(nameFor(subControl));
    update();
}

QSize RibbonTitleButton::sizeHint() const
{
    return QSize(46, 30);
}

void RibbonTitleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // Set after initStyleOption, which fills in a tool button's own sub-controls and would
    // overwrite this value.
    opt.subControls = m_subControl;
    RibbonStyle::of(this)->drawPanelButtonTool(&opt, &p, this);
}

} // namespace GridRibbon
