/*
 * Builds a fixed-size form for name and e-mail and hands the input back as an OrbUser. The dialog
 * itself signs nobody in: its buttons accept or reject, and the caller reads user() after exec().
 * A change of the e-mail text, typed or set through setUser(), runs updateState(), which decides
 * whether the sign-in button can be pressed.
 */
#include "OrbLoginDialog.h"

#include "OrbLoginManager.h"

#include <OrbFont.h>
#include <OrbFormHelper.h>
#include <OrbLineEdit.h>
#include <OrbPushButton.h>
#include <OrbStyleHelper.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OrbLoginDialog::OrbLoginDialog(int page, QWidget *parent)
    : OrbDialogUIBase(parent)
{
    OrbFormHelper *helper = getFormHelperPtr();
    helper->setTitle(tr("Sign in"));
    helper->setResize(false);
    helper->setMinimumVisible(false);
    helper->setHorizontalLineVisible(false);
    helper->setBigTitle(true);
    helper->setTitleHeight(45);

    const OrbFont font = OrbFont::defaultFont();
    QWidget *content = widCenterContent();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(30, 10, 30, 24);
    layout->setSpacing(8);

    // The page changes nothing but this sentence; a number other than OrbLaunchSignInRequired gets
    // the general text.
    m_hint = new QLabel(page == OrbLaunchSignInRequired ? tr("Please sign in to continue.")
                                                        : tr("Sign in with your account to keep your settings and results."),
                        content);
    m_hint->setFont(font);
    m_hint->setWordWrap(true);
    m_hint->setObjectName(QStringLiteral("orbHint"));
    layout->addWidget(m_hint);

    auto *nameLabel = new QLabel(tr("Name"), content);
    nameLabel->setFont(font);
    m_nameEdit = new OrbLineEdit(content, 300, 30);
    m_nameEdit->setPlaceholderText(tr("Your name"));
    m_nameEdit->setMaxLength(100);
    auto *emailLabel = new QLabel(tr("E-mail"), content);
    emailLabel->setFont(font);
    m_emailEdit = new OrbLineEdit(content, 300, 30);
    m_emailEdit->setPlaceholderText(tr("name@example.com"));
    // A longer address, typed or set by setUser(), is cut to this length.
    m_emailEdit->setMaxLength(254);
    layout->addSpacing(6);
    layout->addWidget(nameLabel);
    layout->addWidget(m_nameEdit);
    layout->addWidget(emailLabel);
    layout->addWidget(m_emailEdit);

    m_contact = new QLabel(content);
    m_contact->setFont(font);
    m_contact->setObjectName(QStringLiteral("orbMuted"));
    m_contact->setWordWrap(true);
    // Stays hidden until setServiceEmail() brings a non-empty address.
    m_contact->hide();
    layout->addWidget(m_contact);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_signInButton = new OrbPushButton(tr("Sign in"), OrbPushButton::Primary, content);
    m_signInButton->setFixedSize(80, 25);
    // As the default button it answers Enter in a field, once the address is plausible.
    m_signInButton->setDefault(true);
    m_cancelButton = new OrbPushButton(tr("Cancel"), OrbPushButton::Plain, content);
    m_cancelButton->setFixedSize(80, 25);
    buttons->addWidget(m_signInButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    // No address check is made on accepting; the disabled button is what holds back an implausible
    // one.
    connect(m_signInButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_emailEdit, &QLineEdit::textChanged, this, &OrbLoginDialog::updateState);

    setFixedSize(380, 300);
    OrbStyleHelper::getInstance()->setStyle(this, QStringLiteral("default"));
    // No text has changed yet, so the signal has not fired; this call disables the button for the
    // empty e-mail.
    updateState();
    m_emailEdit->setFocus();
}

OrbUser OrbLoginDialog::user() const
{
    // OrbUser trims both texts, so blanks around the input do not reach the account.
    return OrbUser(m_nameEdit->text(), m_emailEdit->text());
}

void OrbLoginDialog::setUser(const OrbUser &user)
{
    m_nameEdit->setText(user.name());
    // Fires textChanged when the text differs, so a plausible stored address enables the button at
    // once.
    m_emailEdit->setText(user.email());
}

void OrbLoginDialog::setServiceEmail(const QString &email)
{
    m_contact->setText(tr("Questions about your account: %1").arg(email));
    m_contact->setVisible(!email.isEmpty());
}

void OrbLoginDialog::updateState()
{
    m_signInButton->setEnabled(OrbUser::isValidEmail(m_emailEdit->text().trimmed()));
}
