#pragma once

#include "OrbFrameworkExport.h"

#include <IOrbSingleton.h>

#include <QString>

#include <functional>

class QWidget;

// Which page the sign-in interface opens on. Plain int so callers may pass the number.
using OrbLaunchPageIndex = int;
enum OrbLaunchPage : int {
    // The user asked to sign in (account command).
    OrbLaunchSignIn = 0,
    // The program needs a signed-in user; the dialog says so above the fields.
    OrbLaunchSignInRequired = 1,
};

// The sign-in service; reached as IOrbSingleton<OrbLoginManager>::getInstance().
class ORBFRAMEWORK_EXPORT OrbLoginManager : public IOrbSingleton<OrbLoginManager>
{
    friend class IOrbSingleton<OrbLoginManager>;

public:
    // Shows the sign-in dialog modally over the main form and, when the user
    // confirms, signs the account in (OrbCollaborator's login manager).
    // Answers true when a user is signed in afterwards. Without a
    // QApplication (console tools) nothing is shown.
    bool loginPrompt(OrbLaunchPageIndex page);

    // Test hook: while set, loginPrompt() calls it instead of showing the
    // dialog and answers its result. Pass an empty function to show the dialog.
    using Interceptor = std::function<bool(OrbLaunchPageIndex page)>;
    void setInterceptor(Interceptor interceptor);

protected:
    OrbLoginManager() = default;
    ~OrbLoginManager() override = default;

private:
    Interceptor m_interceptor;
};
