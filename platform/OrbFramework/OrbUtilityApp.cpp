#include "OrbUtilityApp.h"

#include "OrbEngine.h"
#include "OrbSettings.h"

#include <QAtomicPointer>
#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace {
QAtomicPointer<OrbEngine> g_engine;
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
