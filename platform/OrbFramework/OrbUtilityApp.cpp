/*
 * Keeps the process-wide engine and main form pointers and runs the start-up and shutdown steps
 * around them. CanRun goes first and either hands the start file to a running instance or tries to
 * take over the socket. InitApp then builds the engine before the form, and FreeApp deletes them
 * in reverse. The first-run flag and installation id live in OrbSettings, so they outlast the
 * process.
 */
#include "OrbUtilityApp.h"

#include "OrbEngine.h"
#include "OrbSettings.h"
#include "OrbSingleInstance.h"

#include <QAtomicPointer>
#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace {
// Stored with release and read with acquire, so a thread that gets the pointer also sees the
// writes made before it was stored.
QAtomicPointer<OrbEngine> g_engine;
// Becomes null by itself when the widget is destroyed elsewhere.
QPointer<QWidget> g_mainForm;
} // namespace

OrbEngine *OrbUtilityApp::getOrbEngine()
{
    return g_engine.loadAcquire();
}

void OrbUtilityApp::setOrbEngine(OrbEngine *engine)
{
    g_engine.storeRelease(engine);
}

QWidget *OrbUtilityApp::getMainForm()
{
    return g_mainForm.data();
}

void OrbUtilityApp::setMainForm(QWidget *mainForm)
{
    g_mainForm = mainForm;
}

bool OrbUtilityApp::isRunFirstly()
{
    return !OrbSettings::value(OrbSettings::FirstRunDone).toBool();
}

void OrbUtilityApp::markRunFirstlyDone()
{
    OrbSettings::setValue(OrbSettings::FirstRunDone, true);
}

QString OrbUtilityApp::getUtmSource()
{
    return OrbSettings::value(OrbSettings::UtmSource).toString();
}

QString OrbUtilityApp::getDeviceId()
{
    QString id = OrbSettings::value(OrbSettings::DeviceId).toString();
    if (id.isEmpty()) {
        // Random, not derived from the machine: it identifies nothing but this installation.
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        OrbSettings::setValue(OrbSettings::DeviceId, id);
    }
    return id;
}

OrbUtilityApp::OrbUtilityApp(int &argc, char **argv, int flags)
    : QApplication(argc, argv, flags)
{
}

OrbUtilityApp::~OrbUtilityApp() = default;

OrbUtilityApp *OrbUtilityApp::instance()
{
    // Null also when the application object is of another type, such as a plain QApplication.
    return qobject_cast<OrbUtilityApp *>(QCoreApplication::instance());
}

bool OrbUtilityApp::CanRun()
{
    m_instance = new OrbSingleInstance(appName(), this);
    // Must come before listen(), which removes a socket it cannot bind to and relies on nobody
    // having answered here.
    if (m_instance->sendToRunning(m_startFile))
        return false;
    // Without the socket the program still runs, only without the hand-over.
    m_instance->listen();
    connect(m_instance, &OrbSingleInstance::fileRequested, this, &OrbUtilityApp::sigOpenRequested);
    return true;
}

bool OrbUtilityApp::InitApp()
{
    m_engine = createEngine();
    if (!m_engine)
        return false;
    setOrbEngine(m_engine);
    m_mainForm = createMainForm();
    if (!m_mainForm) {
        // The form is still null here, so this only has the engine to delete.
        FreeApp();
        return false;
    }
    setMainForm(m_mainForm);
    return true;
}

void OrbUtilityApp::FreeApp()
{
    // The form goes first, so the engine still exists while the form's destructor runs.
    delete m_mainForm;
    m_mainForm = nullptr;
    setMainForm(nullptr);
    delete m_engine;
    m_engine = nullptr;
}
