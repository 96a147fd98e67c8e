/*
 * Carries out the commands that work without a document. Each doAction() fetches what it needs at
 * the moment it runs, such as the engine, the main form or a setting, and the classes here keep no
 * state of their own. The account command is the one whose look changes, and it uses QueryEnable()
 * to bring caption and icon up to date.
 */
#include "QuillApplicationActions.h"

#include "OrbUtilityAboutFrame.h"
#include "QuillOptionDialog.h"

#include <OrbAppInfo.h>
#include <OrbCollector.h>
#include <OrbEngine.h>
#include <OrbLoginManager.h>
#include <OrbSettings.h>
#include <OrbUtilityApp.h>
#include <QuillEngine.h>

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace {
void sendEvent(const QString &category, const QString &action)
{
    IOrbSingleton<OrbCollector>::getInstance()->sendEvent(category, action, QString(), -1);
}
} // namespace

bool QuillActionForOpenFile::doAction()
{
    const QString file = QFileDialog::getOpenFileName(OrbUtilityApp::getMainForm(), tr("Open File..."), QString(),
                                                      tr("PDF (*.pdf);;Images (*.png *.bmp *.jpg *.jpeg *.gif)"));
    // A cancelled chooser passes an empty name on; QuillPdfModuleGroupFrame::slotOpenFile()
    // ignores one.
    if (auto *engine = dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine()))
        engine->slotOpenFile(file);
    return true;
}

bool QuillActionForOption::doAction()
{
    QuillOptionDialog dialog(OrbUtilityApp::getMainForm());
    dialog.exec();
    return true;
}

bool QuillActionForAbout::doAction()
{
    OrbUtilityAboutFrame about(OrbUtilityApp::getMainForm());
    about.exec();
    return true;
}

// Works as a refresh hook: the command is always enabled, and a missing engine counts as signed
// out.
bool QuillActionForAccount::QueryEnable()
{
    const QString imageDir = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoProductImageDir);
    OrbEngine *engine = OrbUtilityApp::getOrbEngine();
    const bool signedIn = engine && engine->isLogin();
    setCaption(signedIn ? QStringLiteral("Logout") : QStringLiteral("Login"));
    if (QAction *action = getQAction())
        action->setIcon(QIcon(imageDir + (signedIn ? QStringLiteral("icon_logout.png") : QStringLiteral("icon_login.png"))));
    return true;
}

bool QuillActionForAccount::doAction()
{
    OrbEngine *engine = OrbUtilityApp::getOrbEngine();
    // Decides by the login state at the time of the click, not by the caption. Past this block the
    // engine is known to exist.
    if (!engine || !engine->isLogin()) {
        // Sent before the prompt, so the event is recorded whatever the prompt answers.
        sendEvent(QStringLiteral("Login"), QStringLiteral("LoginEntry"));
        return IOrbSingleton<OrbLoginManager>::getInstance()->loginPrompt(OrbLaunchSignIn);
    }
    sendEvent(QStringLiteral("Login"), QStringLiteral("Logout"));
    engine->slotLoginFinished(true, false);
    return true;
}

bool QuillActionForFeedback::doAction()
{
    const QString address = OrbSettings::value(OrbSettings::FeedbackAddress).toString();
    if (address.isEmpty())
        return false;
    // Built from parts so that the address is taken literally as the path; a "?" in it would not
    // begin a query.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    return QDesktopServices::openUrl(url);
}
