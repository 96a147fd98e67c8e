/*
 * Runs one sign-in from prompt to stored account: the interceptor first, then a check for a widget
 * application, then the dialog, whose input goes to the login manager's signIn().
 */
#include "OrbLoginManager.h"

#include "OrbCWLogin.h"
#include "OrbCollaborator.h"
#include "OrbLoginDialog.h"
#include "OrbUtilityApp.h"

#include <QApplication>

bool OrbLoginManager::loginPrompt(OrbLaunchPageIndex page)
{
    if (m_interceptor)
        return m_interceptor(page);

    OrbCWLogin *login = IOrbSingleton<OrbCollaborator>::getInstance()->loginManager();
    // Console tools have no widgets to show a dialog with.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return login->isLoggedIn();
    OrbLoginDialog dialog(page, OrbUtilityApp::getMainForm());
    // Filled in before exec(), so a signed-in user sees the current account.
    dialog.setUser(login->currentUser());
    dialog.setServiceEmail(login->serviceEmail());
    // Cancelling keeps whoever was signed in, so the answer can still be true.
    if (dialog.exec() != QDialog::Accepted)
        return login->isLoggedIn();
    return login->signIn(dialog.user());
}

void OrbLoginManager::setInterceptor(Interceptor interceptor)
{
    m_interceptor = std::move(interceptor);
}
