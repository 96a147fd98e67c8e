/*
 * Shows a modal guide film with a check box and a button, and stores whether the guide is wanted
 * next time. showGuide drives it all: it creates the dialog, ties it to the main form's size
 * signal, waits for the answer and deletes it. The mouse handlers let the user drag the dialog by
 * its own surface.
 */
#include "QuillGuideDialog.h"

#include <OrbAppInfo.h>
#include <OrbFont.h>
#include <OrbFormHelper.h>
#include <OrbPushButton.h>
#include <OrbStyleHelper.h>
#include <OrbUtilityApp.h>
#include <QuillEngine.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QVBoxLayout>

namespace {
constexpr int FilmWidth = 950;
constexpr int FilmHeight = 670;
} // namespace

QuillGuideDialog::QuillGuideDialog(QWidget *parent)
    : OrbDialogUIBase(parent)
{
    // Without a helper the dialog simply keeps its default frame.
    if (OrbFormHelper *helper = getFormHelperPtr()) {
        helper->setResize(false);
        helper->setHorizontalLineVisible(false);
        helper->setBigTitle(false);
        helper->setTitleHeight(45);
        helper->setMinimumVisible(false);
    }
    const QFont font = OrbFont::defaultFont();
    const QString imageDir = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoProductImageDir);
    // On a high-density screen the film recorded at twice the size, where it is there:
    // its "@2x" name gives its frames a pixel ratio of 2, so it fills the label pixel for pixel.
    const QString sharp = imageDir + QStringLiteral("guide_movie@2x.gif");
    // Both conditions must hold: a ratio of 1.25 with the file present picks the sharp film, while
    // a ratio of 1.0 or a missing file falls back to the ordinary one.
    const bool dense = devicePixelRatioF() > 1.0 && QFileInfo::exists(sharp);
    // The label does not take ownership of the movie, so the dialog is made its parent.
    m_pMovie = new QMovie(dense ? sharp : imageDir + QStringLiteral("guide_movie.gif"), QByteArray(), this);
    auto *film = new QLabel(this);
    film->setMovie(m_pMovie);
    film->setFixedSize(FilmWidth, FilmHeight);
    m_pCheckBox = new QCheckBox(QStringLiteral("Do not show the video again"), this);
    m_pCheckBox->setFont(font);
    m_pTryButton = new OrbPushButton(QStringLiteral("Try now"), OrbPushButton::Primary, this);

    auto *firstRow = new QHBoxLayout;
    firstRow->addWidget(m_pCheckBox);
    firstRow->addStretch();
    auto *secondRow = new QHBoxLayout;
    secondRow->setContentsMargins(10, 5, 10, 5);
    secondRow->setSpacing(0);
    // The stretch of 1 gives the spare width to the check box's row, which pushes the button to
    // the right.
    secondRow->addLayout(firstRow, 1);
    secondRow->addWidget(m_pTryButton);
    secondRow->addStretch();
    auto *column = new QVBoxLayout(widCenterContent());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(film, 1);
    column->addLayout(secondRow);
    column->addSpacing(10);

    OrbStyleHelper::getInstance()->setStyle(this, QStringLiteral("default"));
    connect(m_pTryButton, SIGNAL(clicked()), this, SLOT(accept()));
    m_pMovie->start();
}

void QuillGuideDialog::slotResize(QSize parentSize)
{
    // Halves the difference in size: a parent 1250 wide and a dialog 950 wide give x = 150. A
    // smaller parent gives a negative position.
    move((parentSize.width() - width()) / 2, (parentSize.height() - height()) / 2);
}

void QuillGuideDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        OrbDialogUIBase::mousePressEvent(event);
        return;
    }
    m_bDragging = true;
    // Keeps the grip point: pressed at (500, 400) with the dialog at (300, 250), the offset is
    // (200, 150), and a move to (520, 410) puts the dialog at (320, 260).
    m_dragOffset = event->globalPos() - pos();
    event->accept();
}

void QuillGuideDialog::mouseMoveEvent(QMouseEvent *event)
{
    // The button test keeps the dialog from following a bare pointer if the flag is still set.
    if (m_bDragging && event->buttons() != Qt::NoButton) {
        move(event->globalPos() - m_dragOffset);
        event->accept();
        return;
    }
    OrbDialogUIBase::mouseMoveEvent(event);
}

void QuillGuideDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_bDragging = false;
    OrbDialogUIBase::mouseReleaseEvent(event);
}

void QuillGuideDialog::showGuide(QWidget *mainForm)
{
    auto *dialog = new QuillGuideDialog(mainForm);
    connect(mainForm, SIGNAL(sigResized(QSize)), dialog, SLOT(slotResize(QSize)));
    // Only acceptance stores the choice; closing the dialog another way leaves the setting as it
    // was. A ticked box stores false, and the box must be read before the dialog is deleted.
    if (dialog->exec() == QDialog::Accepted) {
        if (auto *engine = dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine()))
            engine->setNeedShowGuide(!dialog->checkBox()->isChecked());
    }
    delete dialog;
}
