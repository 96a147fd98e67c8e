#pragma once

#include "OrbFrameworkExport.h"

#include <QObject>
#include <QString>

class QSettings;
class OrbUtilityWorkSpaceFrame;

// The framework's engine: the application's settings store and the holder of
// the workspace frame. The product derives its own engine from it.
//
// Every engine registers itself on construction as the application's engine
// (OrbUtilityApp::getOrbEngine()) unless one is registered already, and
// unregisters on destruction; OrbUtilityApp::setOrbEngine() replaces it.
class ORBFRAMEWORK_EXPORT OrbEngine : public QObject
{
    Q_OBJECT

public:
    explicit OrbEngine(QObject *parent = nullptr);
    ~OrbEngine() override;

    // Start-up and shut-down hooks; the base does nothing and answers true.
    virtual bool Setup();
    virtual bool Execute();
    virtual void Teardown();
    // Folder the plug-ins are loaded from: the program folder, ending in a separator.
    virtual QString getPluginDir() const;
    // The workspace frame; the base answers its pointer as it stands (null
    // until a derived engine fills it).
    virtual OrbUtilityWorkSpaceFrame *getOrCreateWorkSpaceFrame();

    // True while a user is signed in.
    bool isLogin() const;
    // The settings store (owned by the engine, INI file of OrbSettings::storeFile()).
    QSettings *settings() const { return m_pSettings; }

public slots:
    // A sign-in interaction ended. Not signed in (bLogin false) signs the
    // current user out and forgets the account; signed in changes nothing here.
    void slotLoginFinished(bool bFinished, bool bLogin);
    // Somebody needs a signed-in user: emits sigNeedLogin().
    void slotNeedLogin();

signals:
    void sigNeedLogin();

protected:
    QSettings *m_pSettings = nullptr;
    // Not owned: the frame belongs to the window that shows it.
    OrbUtilityWorkSpaceFrame *m_pWorkSpaceFrame = nullptr;
};
