/*
 * Shows the signed-in user's name in a fixed-height status bar. The constructor only styles the
 * bar; initCustomBar must follow to create the label, fill it once and subscribe to the login
 * manager, whose change signal then drives updateStatusText.
 */
#include "QuillRibbonStatusBar.h"

#include <OrbFont.h>

// The singleton's instance pointer must be the process's one, not a hidden copy of
// this library (which is built with hidden symbols).
#pragma GCC visibility push(default)
#include <OrbCWLogin.h>
#include <OrbCollaborator.h>
#pragma GCC visibility pop

#include <QLabel>

namespace {
constexpr int barHeight = 22;
constexpr int userFontPixels = 11;
}

QuillRibbonStatusBar::QuillRibbonStatusBar(QWidget *parent) : ZebRibbonStatusBar(parent)
{
    setSizeGripEnabled(false);
    setFixedHeight(barHeight);
    setStyleSheet(QStringLiteral("background: #0A69B8;"));
}

void QuillRibbonStatusBar::initCustomBar()
{
    OrbFont font;
    font.setPixelSize(userFontPixels);
    m_pUserLabel = new QLabel(QString());
    m_pUserLabel->setFont(font);
    m_pUserLabel->setStyleSheet(QStringLiteral("color:#FFFFFF"));
    addWidget(m_pUserLabel, 0);
    updateStatusText();
    // UniqueConnection refuses an identical second connection, so a repeated call does not make
    // one user change run the slot twice.
    connect(IOrbSingleton<OrbCollaborator>::getInstance()->loginManager(), &OrbCWLogin::currentUserChanged, this,
            &QuillRibbonStatusBar::updateStatusText, Qt::UniqueConnection);
}

void QuillRibbonStatusBar::updateStatusText()
{
    // The label is null until initCustomBar has run; an earlier update does nothing.
    if (!m_pUserLabel)
        return;
    m_pUserLabel->setText(IOrbSingleton<OrbCollaborator>::getInstance()->loginManager()->currentUser().name());
}
