#pragma once

#include "OrbFrameworkExport.h"

#include <OrbDialogUIBase.h>

#include "OrbUser.h"

class OrbLineEdit;
class OrbPushButton;
class QLabel;

// The sign-in dialog: name and e-mail of the user's account. "Sign in" is
// enabled only for a plausible e-mail address.
class ORBFRAMEWORK_EXPORT OrbLoginDialog : public OrbDialogUIBase
{
    Q_OBJECT

public:
    // page: OrbLaunchPageIndex; page 1 adds the "sign-in required" note.
    explicit OrbLoginDialog(int page, QWidget *parent = nullptr);

    OrbUser user() const;
    void setUser(const OrbUser &user);
    void setServiceEmail(const QString &email);

    OrbLineEdit *nameEdit() const { return m_nameEdit; }
    OrbLineEdit *emailEdit() const { return m_emailEdit; }
    OrbPushButton *signInButton() const { return m_signInButton; }

private:
    void updateState();

    OrbLineEdit *m_nameEdit = nullptr;
    OrbLineEdit *m_emailEdit = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_contact = nullptr;
    OrbPushButton *m_signInButton = nullptr;
    OrbPushButton *m_cancelButton = nullptr;
};
