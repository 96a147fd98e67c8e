/*
 * Opens the settings store, registers the engine as the application's and passes login questions
 * on to the collaborator's login manager. The engine holds no login state of its own: isLogin()
 * asks the manager, and slotLoginFinished() without a login ends in the manager's signOut().
 */
#include "OrbEngine.h"

#include "OrbCWLogin.h"
#include "OrbCollaborator.h"
#include "OrbSettings.h"
#include "OrbUtilityApp.h"

#include <ZebCommon.h>

#include <QSettings>

OrbEngine::OrbEngine(QObject *parent)
    : QObject(parent)
    , m_pSettings(OrbSettings::open().release())
{
    // The parent takes over the pointer released above, so the store is deleted with the engine.
    m_pSettings->setParent(this);
    if (!OrbUtilityApp::getOrbEngine())
        OrbUtilityApp::setOrbEngine(this);
}

OrbEngine::~OrbEngine()
{
    // An engine that was not registered must not clear another one's registration.
    if (OrbUtilityApp::getOrbEngine() == this)
        OrbUtilityApp::setOrbEngine(nullptr);
}

bool OrbEngine::Setup()
{
    return true;
}

bool OrbEngine::Execute()
{
    return true;
}

void OrbEngine::Teardown()
{
}

QString OrbEngine::getPluginDir() const
{
    return exePath();
}

OrbUtilityWorkSpaceFrame *OrbEngine::getOrCreateWorkSpaceFrame()
{
    return m_pWorkSpaceFrame;
}

bool OrbEngine::isLogin() const
{
    return IOrbSingleton<OrbCollaborator>::getInstance()->loginManager()->isLoggedIn();
}

void OrbEngine::slotLoginFinished(bool bFinished, bool bLogin)
{
    Q_UNUSED(bFinished)
    if (!bLogin)
        IOrbSingleton<OrbCollaborator>::getInstance()->loginManager()->signOut();
}

void OrbEngine::slotNeedLogin()
{
    emit sigNeedLogin();
}
