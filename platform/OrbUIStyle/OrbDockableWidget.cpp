/*
 * Stacks an optional one-pixel line and one content widget in a column without margins, and has
 * the style draw the panel's own background.
 */
#include "OrbDockableWidget.h"

#include <QFrame>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

OrbDockableWidget::OrbDockableWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void OrbDockableWidget::addCenterContent(QWidget *content)
{
    if (content == m_content)
        return;
    // The old body stays a child of this panel; what becomes of it is up to the caller.
    if (m_content)
        m_layout->removeWidget(m_content);
    m_content = content;
    // Null is accepted and leaves the panel without a body.
    if (content)
        m_layout->addWidget(content, 1);
}

void OrbDockableWidget::addTopBorder()
{
    if (m_topBorder)
        return;
    m_topBorder = new QFrame(this);
    m_topBorder->setObjectName(QStringLiteral("orbTopBorder"));
    m_topBorder->setFixedHeight(1);
    m_topBorder->setStyleSheet(QStringLiteral("background:#D0D5DB;"));
    // Index 0 keeps the line on top whether the content was added before or is added later, since
    // content is appended.
    m_layout->insertWidget(0, m_topBorder);
}

void OrbDockableWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
