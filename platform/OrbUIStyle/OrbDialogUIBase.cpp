/*
 * Builds a frameless dialog as a column of title bar, line, content area and size grip. The
 * constructor creates this frame, and callers fill the content area afterwards through
 * widCenterContent() and addWidContent(). The border is painted by the dialog itself in the margin
 * that the outer layout leaves free, and changeEvent() adjusts that margin when the window state
 * changes.
 */
#include "OrbDialogUIBase.h"

#include "OrbFormHelper.h"
#include "OrbStyleColors.h"
#include "OrbStyleHelper.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QSizeGrip>
#include <QVBoxLayout>

OrbDialogUIBase::OrbDialogUIBase(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("orbDialog"));
    setAttribute(Qt::WA_StyledBackground, true);
    // Every styled dialog starts in the product's look; a dialog may name another.
    OrbStyleHelper::getInstance()->setStyle(this, QStringLiteral("default"));

    auto *outer = new QVBoxLayout(this);
    // One pixel for the drawn border.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    // The size grip does not exist yet, so the helper's constructor must not call its setResize(),
    // which would reach setSizeGripVisible() with a null m_sizeGrip.
    m_formHelper = new OrbFormHelper(this);
    outer->addWidget(m_formHelper->titleBar());
    outer->addWidget(m_formHelper->horizontalLine());

    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("orbContentArea"));
    m_contentLayout = new QVBoxLayout(area);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    // Only this row has a stretch factor, so extra height goes to the content.
    outer->addWidget(area, 1);

    m_sizeGrip = new QSizeGrip(this);
    auto *gripRow = new QHBoxLayout;
    gripRow->setContentsMargins(0, 0, 0, 0);
    gripRow->addStretch(1);
    gripRow->addWidget(m_sizeGrip, 0, Qt::AlignBottom | Qt::AlignRight);
    outer->addLayout(gripRow);
    m_sizeGrip->setVisible(true);
}

OrbDialogUIBase::~OrbDialogUIBase() = default;

QWidget *OrbDialogUIBase::widCenterContent()
{
    if (!m_centerContent) {
        m_centerContent = new QWidget(this);
        m_centerContent->setObjectName(QStringLiteral("orbCenterContent"));
        // Index 0 places it above widgets that addWidContent() added earlier, whatever the order
        // of the calls.
        m_contentLayout->insertWidget(0, m_centerContent, 1);
    }
    return m_centerContent;
}

void OrbDialogUIBase::addWidContent(QWidget *content)
{
    if (content)
        m_contentLayout->addWidget(content, 1);
}

void OrbDialogUIBase::setSizeGripVisible(bool visible)
{
    m_sizeGrip->setVisible(visible);
}

void OrbDialogUIBase::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(OrbStyleColors::border(), 1));
    // A line one pixel wide is centred on its coordinates, so the half-pixel offset makes it fill
    // whole pixels: at width 200 it runs from 0.5 to 199.5, the first and last columns.
    painter.drawRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}

void OrbDialogUIBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // No border while maximised.
        const int margin = isMaximized() ? 0 : 1;
        layout()->setContentsMargins(margin, margin, margin, margin);
    }
    QDialog::changeEvent(event);
}
