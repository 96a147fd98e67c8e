/*
 * Builds and runs a drawn title bar for a form without a window frame: a title label, three
 * buttons and a thin line. The widgets are created as children of the form, whose owner puts the
 * bar and the line into its own layout. Button clicks, and the mouse events that eventFilter()
 * picks up from the bar, become window actions on the form. Whether the maximise button shows
 * depends on two flags, m_resizable and m_maximumWanted, so both setters work it out anew.
 */
#include "OrbFormHelper.h"

#include "OrbDialogUIBase.h"
#include "OrbFont.h"
#include "OrbStyleColors.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Title-bar button drawn as a vector glyph, so it stays sharp at any scale.
class TitleButton : public QAbstractButton
{
public:
    enum Glyph { Minimise, Maximise, Close };

    TitleButton(Glyph glyph, QWidget *parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        // setTitleHeight() relies on the height of 28, both as the smallest bar height and for
        // centring; change them together.
        setFixedSize(36, 28);
        // Clicking a button leaves the keyboard focus in the form's fields, and Tab skips the
        // title bar.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        // Makes Qt send the hover events on which event() repaints; without them the highlight
        // would not follow the pointer.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hot = underMouse() || isDown();
        // Close gets a colour of its own; the others get black at an alpha of 22 out of 255, a
        // faint shade that lets the bar's colour through.
        if (hot)
            p.fillRect(rect(), m_glyph == Close ? OrbStyleColors::danger() : QColor(0, 0, 0, 22));
        const QColor ink = (hot && m_glyph == Close) ? Qt::white : OrbStyleColors::text();
        p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = QRectF(rect()).center();
        // Half the glyph's size. The button's centre is (18, 14), so the Close cross spans (13, 9)
        // to (23, 19).
        const qreal r = 5;
        switch (m_glyph) {
        case Minimise:
            p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            break;
        case Maximise:
            p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
            break;
        case Close:
            p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
            p.drawLine(QPointF(c.x() + r, c.y() - r), QPointF(c.x() - r, c.y() + r));
            break;
        }
    }

    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            update();
        return QAbstractButton::event(e);
    }

private:
    Glyph m_glyph;
};

} // namespace

OrbFormHelper::OrbFormHelper(QWidget *form)
    : QObject(form)
    , m_form(form)
{
    m_titleBar = new QWidget(form);
    m_titleBar->setObjectName(QStringLiteral("orbTitleBar"));
    m_titleBar->setAttribute(Qt::WA_StyledBackground, true);
    // The bar is a plain QWidget, so its dragging and double-clicks are handled in eventFilter().
    m_titleBar->installEventFilter(this);

    auto *layout = new QHBoxLayout(m_titleBar);
    layout->setContentsMargins(16, 0, 4, 0);
    layout->setSpacing(0);
    m_titleLabel = new QLabel(m_titleBar);
    m_titleLabel->setObjectName(QStringLiteral("orbTitle"));
    // The label stretches over most of the bar; letting the mouse through to the bar allows
    // dragging by the title text too.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_titleLabel, 1);

    m_minButton = new TitleButton(TitleButton::Minimise, m_titleBar);
    m_maxButton = new TitleButton(TitleButton::Maximise, m_titleBar);
    m_closeButton = new TitleButton(TitleButton::Close, m_titleBar);
    m_minButton->setToolTip(tr("Minimize"));
    m_maxButton->setToolTip(tr("Maximize"));
    m_closeButton->setToolTip(tr("Close"));
    for (QAbstractButton *button : {m_minButton, m_maxButton, m_closeButton})
        layout->addWidget(button, 0, Qt::AlignTop);

    connect(m_minButton, &QAbstractButton::clicked, form, &QWidget::showMinimized);
    connect(m_maxButton, &QAbstractButton::clicked, this, &OrbFormHelper::onMaximise);
    connect(m_closeButton, &QAbstractButton::clicked, this, &OrbFormHelper::onClose);

    m_line = new QFrame(form);
    m_line->setObjectName(QStringLiteral("orbTitleLine"));
    m_line->setFixedHeight(1);

    // These calls use the bar's layout and the label, so they come after both have been created.
    setTitleHeight(36);
    updateTitleFont();
}

void OrbFormHelper::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    // The window title is kept in step because the desktop shows it, for example in the taskbar.
    m_form->setWindowTitle(title);
}

QString OrbFormHelper::title() const
{
    return m_titleLabel->text();
}

void OrbFormHelper::setResize(bool resizable)
{
    m_resizable = resizable;
    // The button needs both conditions: after setResize(false), setResize(true) brings it back
    // only if setMaximumVisible(false) was not called.
    m_maxButton->setVisible(resizable && m_maximumWanted);
    // Other kinds of form give a null cast here, and only the button changes.
    if (auto *dialog = qobject_cast<OrbDialogUIBase *>(m_form))
        dialog->setSizeGripVisible(resizable);
}

void OrbFormHelper::setHorizontalLineVisible(bool visible)
{
    m_line->setVisible(visible);
}

void OrbFormHelper::setBigTitle(bool big)
{
    m_bigTitle = big;
    updateTitleFont();
}

void OrbFormHelper::setTitleHeight(int height)
{
    m_titleBar->setFixedHeight(qMax(height, 28));
    // Buttons keep to the top right corner; centre them in short bars.
    const int top = qMax(0, (m_titleBar->height() - 28) / 2);
    // A bar of 36 gives (36 - 28) / 2 = 4 as top margin; a bar of 60 would give 16 and is held at
    // 8.
    m_titleBar->layout()->setContentsMargins(16, qMin(top, 8), 4, 0);
}

int OrbFormHelper::titleHeight() const
{
    return m_titleBar->height();
}

void OrbFormHelper::setMinimumVisible(bool visible)
{
    m_minButton->setVisible(visible);
}

void OrbFormHelper::setMaximumVisible(bool visible)
{
    m_maximumWanted = visible;
    m_maxButton->setVisible(visible && m_resizable);
}

void OrbFormHelper::setCloseVisible(bool visible)
{
    m_closeButton->setVisible(visible);
}

bool OrbFormHelper::isMinimumVisible() const
{
    // isHidden() reports the button's own setting. isVisible() would be false for as long as the
    // form itself is not shown.
    return !m_minButton->isHidden();
}

bool OrbFormHelper::isMaximumVisible() const
{
    return !m_maxButton->isHidden();
}

bool OrbFormHelper::isCloseVisible() const
{
    return !m_closeButton->isHidden();
}

void OrbFormHelper::onClose()
{
    // reject() ends a running exec() with the Rejected result; a form that is not a QDialog is
    // simply closed.
    if (auto *dialog = qobject_cast<QDialog *>(m_form))
        dialog->reject();
    else
        m_form->close();
    // Receivers run after the form has been asked to close, so they cannot prevent it.
    emit closeClicked();
}

void OrbFormHelper::onMaximise()
{
    if (m_form->isMaximized())
        m_form->showNormal();
    else
        m_form->showMaximized();
}

void OrbFormHelper::updateTitleFont()
{
    OrbFont font(m_bigTitle ? 16 : 13);
    font.setWeight(m_bigTitle ? QFont::DemiBold : QFont::Normal);
    m_titleLabel->setFont(font);
}

bool OrbFormHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_titleBar)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A maximised form stays in place, so no drag starts.
        if (mouse->button() == Qt::LeftButton && !m_form->isMaximized()) {
            m_dragging = true;
            // The distance from the window's corner to the pointer stays fixed during the drag: a
            // press at (500, 300) on a window at (400, 280) stores (100, 20), and moving to (520,
            // 310) puts the window at (420, 290).
            m_dragOffset = mouse->globalPos() - m_form->frameGeometry().topLeft();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            m_form->move(static_cast<QMouseEvent *>(event)->globalPos() - m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // The release is not consumed, and releasing any button ends the drag.
        m_dragging = false;
        break;
    case QEvent::MouseButtonDblClick:
        // Qt delivers the second press of a double-click as this event, so it starts no drag. A
        // hidden maximise button also turns this shortcut off.
        if (isMaximumVisible()) {
            onMaximise();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
