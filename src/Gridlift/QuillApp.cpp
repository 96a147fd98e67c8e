/*
 * Sets the application's identity and runs its start-up in a fixed order: instance check, log,
 * framework, settings, style, main form, then the event loop. setStartFile has to come before
 * runApp, which reads the stored file once. A file from a later start arrives through
 * sigOpenRequested instead and goes to the main form that is already running.
 */
#include "QuillApp.h"

#include "OrbRibbonStyle.h"
#include "QuillGuideDialog.h"
#include "QuillMainForm.h"
#include "QuillStartupTrace.h"
#include "QuillUiProbe.h"

#include <OrbAppInfo.h>
#include <OrbCWLogin.h>
#include <OrbCollaborator.h>
#include <OrbCollector.h>
#include <OrbLog.h>
#include <OrbLoginManager.h>
#include <OrbSettings.h>
#include <QuillEngine.h>
#include <ZebCommon.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>

QuillApp::QuillApp(int &argc, char **argv, int flags)
    : OrbUtilityApp(argc, argv, flags)
{
    // Virtual calls made in a constructor resolve to this class, so an override of appName or
    // appBrand in a subclass would not be used here.
    setApplicationName(appName());
    setOrganizationName(appBrand());
    setApplicationVersion(OrbAppInfo::versionText());
    setDesktopFileName(QStringLiteral("gridlift"));
    connect(this, &OrbUtilityApp::sigOpenRequested, this, &QuillApp::slotOpenRequested);
}

QString QuillApp::trackingId() const
{
    return OrbSettings::value(OrbSettings::TrackingId).toString();
}

void QuillApp::setStartFile(const QString &file)
{
    // Kept twice: runApp opens this copy in its own main form, while the base class gets the other
    // for handing over to a running instance.
    m_strStartFile = file;
    setStartFileForHandover(file);
}

OrbEngine *QuillApp::createEngine()
{
    return new QuillEngine;
}

QWidget *QuillApp::createMainForm()
{
    return new QuillMainForm;
}

int QuillApp::runApp()
{
    const QString iconPath =
        IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoProductImageDir) + QStringLiteral("app.ico");
    const bool hasIcon = QFileInfo::exists(iconPath);
    if (hasIcon)
        setWindowIcon(QIcon(iconPath));
    // A later start hands its file over and ends before it opens the log, which each
    // start truncates: the running instance's log stays whole.
    if (!CanRun())
        return -1;
    OrbLog::initLog(OrbLog::defaultLogPath().toUtf8().constData(), OrbLog::defaultLogLevel());
    QuillStartupTrace::mark("can-run");
    if (!InitApp())
        return -1;
    QuillStartupTrace::mark("init-app");
    // The collaboration library reads the service address from the settings itself;
    // handing it over keeps a changed setting in step.
    if (OrbCWLogin *login = IOrbSingleton<OrbCollaborator>::getInstance()->loginManager())
        login->setServiceEmail(OrbSettings::value(OrbSettings::ServiceEmail).toString());
    // Marked done only after the source is sent, so later starts skip both steps.
    if (isRunFirstly()) {
        IOrbSingleton<OrbCollector>::getInstance()->sentUtm(getUtmSource());
        markRunFirstlyDone();
    }
    // Null if the engine is of another type; the guide and the login connection are then skipped
    // and start-up goes on.
    auto *engine = dynamic_cast<QuillEngine *>(getOrbEngine());
    QuillUiProbe::startIfRequested(this);

    auto *style = new OrbRibbonStyle;
    style->setTheme(GridRibbon::OfficeStyle::ThemeFlat);
    // The application takes ownership of the style, so it is not deleted here.
    setStyle(style);

    if (auto *mainForm = qobject_cast<QuillMainForm *>(getMainForm())) {
        mainForm->initMainForm(exePath());
        QuillStartupTrace::mark("main-form");
        if (hasIcon)
            mainForm->setWindowIcon(QIcon(iconPath));
        mainForm->showAsLastTime();
        QuillStartupTrace::mark("shown-with-plugin");
        QuillStartupTrace::watchFirstPage(mainForm);
        if (hasIcon)
            setWindowIcon(QIcon(iconPath));
        // A start file takes precedence over the guide. The guide is modal, so start-up waits here
        // until it is closed.
        if (!m_strStartFile.isEmpty()) {
            mainForm->openDocumentFile(m_strStartFile, 0, QString(), QString());
            QuillStartupTrace::mark("document-opened");
        }
        else if (engine && engine->getNeedShowGuide())
            QuillGuideDialog::showGuide(mainForm);
    }
    if (engine)
        connect(engine, SIGNAL(sigNeedLogin()), this, SLOT(slotLoginPrompt()));
    const int result = exec();
    // Reached only after the event loop ends; the early returns of -1 above leave without it.
    FreeApp();
    return result;
}

void QuillApp::slotLoginPrompt()
{
    IOrbSingleton<OrbLoginManager>::getInstance()->loginPrompt(OrbLaunchSignInRequired);
}

void QuillApp::slotOpenRequested(const QString &file)
{
    auto *mainForm = qobject_cast<QuillMainForm *>(getMainForm());
    if (!mainForm)
        return;
    mainForm->bringToFront();
    // An empty name means there is nothing to open, and the request only brings the window
    // forward.
    if (!file.isEmpty())
        mainForm->openDocumentFile(file, 0, QString(), QString());
}
