/*
 * Builds the page for save folder and save type and lets a folder chooser fill the path field. It
 * stores nothing itself: QuillOptionDialog sets the widgets at opening and reads them back on OK.
 */
#include "QuillOptionSavePage.h"

#include <OrbFont.h>
#include <OrbLineEdit.h>
#include <OrbPushButton.h>
#include <OrbStyleHelper.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

QuillOptionSavePage::QuillOptionSavePage(QWidget *parent)
    : QWidget(parent)
{
    const QFont font = OrbFont::defaultFont();
    auto *pathLabel = new QLabel(QStringLiteral("Save path"), this);
    pathLabel->setFont(font);
    m_pPathEdit = new OrbLineEdit(this, 279, 26);
    m_pPathEdit->setFont(font);
    m_pBrowseButton = new OrbPushButton(QStringLiteral("Browse..."), OrbPushButton::Plain, this);
    m_pBrowseButton->setFont(font);
    // Takes the height the path field has at this point, so the field must be created first.
    m_pBrowseButton->setFixedHeight(m_pPathEdit->height());
    auto *typeLabel = new QLabel(QStringLiteral("Save as type"), this);
    typeLabel->setFont(font);
    m_pExcelButton = new QRadioButton(QStringLiteral("Excel"), this);
    m_pExcelButton->setFont(font);
    // This default remains when the engine has no known save type. Both radio buttons share this
    // parent, so checking one unchecks the other.
    m_pExcelButton->setChecked(true);
    m_pWordButton = new QRadioButton(QStringLiteral("Word"), this);
    m_pWordButton->setFont(font);
    // An explicitly hidden child stays hidden when the page is shown, but it can still be checked
    // from code.
    m_pWordButton->hide();

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pPathEdit, 1);
    pathRow->addWidget(m_pBrowseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pathLabel);
    layout->addLayout(pathRow);
    layout->addSpacing(20);
    layout->addWidget(typeLabel);
    layout->addWidget(m_pExcelButton);
    layout->addWidget(m_pWordButton);
    layout->addStretch(1);

    OrbStyleHelper::getInstance()->setStyle(this, QStringLiteral("default"));
    connect(m_pBrowseButton, SIGNAL(clicked()), this, SLOT(slotSelectSaveDir()));
}

void QuillOptionSavePage::slotSelectSaveDir()
{
    // The chooser starts in the folder now in the field, whether typed or chosen earlier.
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Save Path"), m_pPathEdit->text(),
                                                          QFileDialog::ShowDirsOnly);
    // Cancelling returns an empty string, which must not wipe the path already entered.
    if (!dir.isEmpty())
        m_pPathEdit->setText(dir);
}
