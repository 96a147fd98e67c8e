#pragma once

#include "OrbFrameworkExport.h"
#include "OrbUser.h"

#include <QObject>

// The login manager of the collaboration service: the current user, kept in
// the settings store (OrbSettings::AccountName/AccountEmail) so the account
// persists across starts. Only name and e-mail are kept; there is no password
// and no token. Lives on the GUI thread; currentUser() may be read from any
// thread.
class ORBFRAMEWORK_EXPORT OrbCWLogin : public QObject
{
    Q_OBJECT

public:
    // Loads the stored account, if any.
    explicit OrbCWLogin(QObject *parent = nullptr);
    ~OrbCWLogin() override;

    // The signed-in user; an invalid OrbUser when nobody is signed in.
    OrbUser currentUser() const;
    bool isLoggedIn() const;

    // Signs user in and stores the account. Answers false (and changes
    // nothing) when the e-mail is not plausible. The name defaults to the
    // e-mail's local part.
    bool signIn(const OrbUser &user);
    // Signs out and removes the stored account.
    void signOut();
    // Re-reads the stored account (another instance may have changed it).
    void reload();

    // The product's service e-mail address, handed over at start-up; shown
    // in the sign-in dialog as the contact for account questions.
    void setServiceEmail(const QString &email);
    QString serviceEmail() const;

signals:
    // The current user changed (sign-in, sign-out, reload with a new account).
    void currentUserChanged();

private:
    class Private;
    Private *d;
};
