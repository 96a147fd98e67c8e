#pragma once

#include "OrbFrameworkExport.h"

#include <QApplication>
#include <QString>

class OrbEngine;
class OrbSingleInstance;
class QWidget;

// The application object's registry of the engine and the main form, reached
// by every component as OrbUtilityApp::getOrbEngine() / getMainForm().
// The registry is static, so tests and the command-line tools run an engine
// without the full application object: constructing an OrbEngine registers it
// (see OrbEngine); setOrbEngine()/setMainForm() install one explicitly.
// Neither call transfers ownership.
//
// An application derives its application object from this class: runApp() asks
// CanRun() (one instance per user session; a later start hands its start file to the
// running one, which hears of it through sigOpenRequested), then InitApp(), which makes
// the engine and the main form through the two factories and owns them until FreeApp().
class ORBFRAMEWORK_EXPORT OrbUtilityApp : public QApplication
{
    Q_OBJECT
public:
    OrbUtilityApp(int &argc, char **argv, int flags = ApplicationFlags);
    ~OrbUtilityApp() override;

    // The process's application object, or null (tools and tests without one).
    static OrbUtilityApp *instance();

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

    virtual QString appName() const { return applicationName(); }
    virtual int runApp() = 0;

    // The file a later start asked this instance to open, through CanRun's socket.
    // Pass an empty start file to the later start to bring this one to the front.
    void setStartFileForHandover(const QString &file) { m_startFile = file; }

signals:
    // A later start handed its start file over (empty: it had none).
    void sigOpenRequested(const QString &file);

protected:
    // False when another instance of this user's session runs and took the start
    // file; the caller then ends without a window.
    virtual bool CanRun();
    // Makes the engine and the main form; false when either is missing.
    virtual bool InitApp();
    // Frees the main form and the engine (after the event loop).
    virtual void FreeApp();

    virtual OrbEngine *createEngine() = 0;
    virtual QWidget *createMainForm() = 0;

private:
    OrbSingleInstance *m_instance = nullptr;
    OrbEngine *m_engine = nullptr;
    QWidget *m_mainForm = nullptr;
    QString m_startFile;
};
