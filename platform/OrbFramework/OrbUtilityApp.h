#pragma once

#include "OrbFrameworkExport.h"

#include <QString>

class OrbEngine;
class QWidget;

// The application object's registry of the engine and the main form, reached
// by every component as OrbUtilityApp::getOrbEngine() / getMainForm().
// The registry is static, so tests and the command-line tools run an engine
// without the full application object: constructing an OrbEngine registers it
// (see OrbEngine); setOrbEngine()/setMainForm() install one explicitly.
// Neither call transfers ownership.
class ORBFRAMEWORK_EXPORT OrbUtilityApp
{
public:
    // The application's engine, or null when none exists.
    static OrbEngine *getOrbEngine();
    static void setOrbEngine(OrbEngine *engine);

    // The main form (parent of dialogs), or null (no window, e.g. in tools).
    static QWidget *getMainForm();
    static void setMainForm(QWidget *mainForm);

    // First start of the program for this user: true until markRunFirstlyDone().
    static bool isRunFirstly();
    static void markRunFirstlyDone();
    // Campaign source text (setting) and this installation's anonymous id.
    static QString getUtmSource();
    static QString getDeviceId();
};
