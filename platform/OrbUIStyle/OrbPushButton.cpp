/*
 * A push button whose look follows its type. The constructors delegate to the one taking a text,
 * which ends in setType(), so the style is refreshed from the start.
 */
#include "OrbPushButton.h"

#include "OrbFont.h"

#include <QStyle>

OrbPushButton::OrbPushButton(QWidget *parent)
    : OrbPushButton(QString(), Plain, parent)
{
}

OrbPushButton::OrbPushButton(int type, QWidget *parent)
    : OrbPushButton(QString(), type, parent)
{
}

OrbPushButton::OrbPushButton(const QString &text, int type, QWidget *parent)
    : QPushButton(text, parent)
{
    setFont(OrbFont::defaultFont());
    setCursor(Qt::PointingHandCursor);
    setType(type);
}

void OrbPushButton::setType(int type)
{
    // Values other than 1 fall back to Plain, so 7 is stored as 0.
    m_type = type == Primary ? Primary : Plain;
    // Property selectors are matched at polish time.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

QSize OrbPushButton::sizeHint() const
{
    // Raised per dimension: a hint of 40 by 30 becomes 64 by 30.
    return QPushButton::sizeHint().expandedTo(QSize(MinimumWidth, MinimumHeight));
}

QSize OrbPushButton::minimumSizeHint() const
{
    return QPushButton::minimumSizeHint().expandedTo(QSize(MinimumWidth, MinimumHeight));
}
