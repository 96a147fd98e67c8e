/*
 * Paints the application button in the theme's backstage colours and toggles a backstage view, or
 * shows a menu when there is none. A left press with a view set goes straight to popup; other
 * presses go to QToolButton, whose instant-popup mode opens the menu. The view is held in a
 * QPointer, so once it is destroyed the button reads null and takes the menu path.
 */
#include "RibbonSystemButton.h"

#include "RibbonBackstageView.h"
#include "RibbonBar.h"
#include "RibbonKitUtil_p.h"
#include "RibbonStyle.h"

#include <QAction>
#include <QActionEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>

namespace GridRibbon {

namespace {

// Walks up from the parent, since the button may sit several levels below the bar; null when w is
// null or no ancestor is a RibbonBar.
RibbonBar *barOf(QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *bar = qobject_cast<RibbonBar *>(p))
            return bar;
    return nullptr;
}

} // namespace

RibbonSystemButton::RibbonSystemButton(QWidget *parent)
    : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAccessibleName(QStringLiteral("File"));
    setAttribute(Qt::WA_Hover);
}

RibbonSystemButton::~RibbonSystemButton() = default;

RibbonBackstageView *RibbonSystemButton::backstage() const
{
    return m_backstage;
}

void RibbonSystemButton::setBackstage(RibbonBackstageView *backstage)
{
    m_backstage = backstage;
    // Setting a view reveals the button, while passing null leaves its visibility as it was.
    if (backstage)
        show();
    if (RibbonBar *bar = barOf(this))
        QMetaObject::invokeMethod(bar, "update");
    if (parentWidget())
        parentWidget()->updateGeometry();
}

QSize RibbonSystemButton::sizeHint() const
{
    const QString t = text().isEmpty() ? QStringLiteral("File") : plainText(text());
    // At least 56 wide: a caption of 20 pixels gives 48 and is raised to 56, one of 60 gives 88.
    return QSize(qMax(56, fontMetrics().horizontalAdvance(t) + 28), fontMetrics().height() + 10);
}

void RibbonSystemButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    RibbonStyle *rs = RibbonStyle::of(this);
    const ThemeColors &c = rs->themeColors();
    QColor fill = c.backstageMenu;
    // An open view counts as pressed and is tested before hover, so the button stays dark while
    // the view shows.
    if (isDown() || (m_backstage && m_backstage->isVisible()))
        fill = fill.darker(120);
    else if (underMouse())
        fill = fill.lighter(115);
    p.fillRect(rect(), fill);
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, c.backstageMenuText);
    const QString t = text().isEmpty() ? QStringLiteral("File") : text();
    // The icon is drawn only when there is no text; with both set, the text wins.
    if (!icon().isNull() && text().isEmpty()) {
        const int s = rs->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        p.drawPixmap(QRect(width() / 2 - s / 2, height() / 2 - s / 2, s, s),
                     iconPixmap(icon(), QSize(s, s), QIcon::Normal, QIcon::Off, this));
        return;
    }
    rs->drawItemText(&p, rect(), Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, pal, isEnabled(), t,
                     QPalette::ButtonText);
}

void RibbonSystemButton::popup()
{
    if (m_backstage) {
        if (m_backstage->isVisible())
            m_backstage->closeBackstage();
        else
            m_backstage->open(barOf(this));
    } else if (menu() || (defaultAction() && defaultAction()->menu())) {
        showMenu();
    }
}

void RibbonSystemButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && m_backstage) {
        popup();
        e->accept();
        return;
    }
    QToolButton::mousePressEvent(e);
}

void RibbonSystemButton::actionEvent(QActionEvent *e)
{
    // The base class goes first because it copies a changed action's text into the button, and
    // sizeHint measures that text.
    QToolButton::actionEvent(e);
    if (defaultAction() && e->action() == defaultAction()) {
        setAccessibleName(plainText(defaultAction()->text()).isEmpty() ? QStringLiteral("File")
                                                                      : plainText(defaultAction()->text()));
        updateGeometry();
    }
}

} // namespace GridRibbon
