/*
 * Turns the first marked area of a previewed document into a temporary picture, has the
 * recognition client read it, and files the resulting workbook in the save folder. The constructor
 * creates the client and wires its signals; doWork then renders, saves and submits, and returns
 * once the request has been started. The rest happens in the slots: a page result is filed and its
 * path remembered, and the finished signal reports that path. The picture path, the result path
 * and the cancel flag are the state that links these steps. Failures are reported through
 * sigIdentityError.
 */
#include "QuillIdentForRectWorker.h"

#include "QuillAreaSnapshot.h"
#include "QuillResultFiling.h"

#include <IOrbSingleton.h>
#include <OrbAppInfo.h>
#include <OrbCWLogin.h>
#include <OrbCollaborator.h>
#include <OrbCollector.h>
#include <OrbLog.h>
#include <OrbOCRClient.h>
#include <OrbOCRParam.h>
#include <OrbPDFPreviewFrame.h>
#include <OrbPdfViewer.h>
#include <OrbSettings.h>
#include <OrbUtilityApp.h>
#include <QuillEngine.h>
#include <ZebCommon.h>
#include <StageTrace.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <memory>

namespace {

void sendEvent(const QString &category, const QString &action)
{
    IOrbSingleton<OrbCollector>::getInstance()->sendEvent(category, action, QString(), -1);
}

// The cast gives null when there is no engine or it is of another type, so callers test the result
// before using it.
QuillEngine *engine()
{
    return dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine());
}

QString settingText(const char *key)
{
    return OrbSettings::value(QString::fromLatin1(key)).toString();
}

QStringList engineLanguages()
{
    QuillEngine *quillEngine = engine();
    return quillEngine ? quillEngine->getLanguage() : QStringList();
}

// The client as every conversion sets it up.
void configureClient(OrbOCRClient *client)
{
    client->setServiceEndpoint(settingText(OrbSettings::RecognitionEndpoint));
    client->setClientOption(0);
    // The settings are held in a local copy, so the changed certificate file reaches the client
    // only through setSettings.
    OrbOCRSettings clientSettings = client->settings();
    clientSettings.serviceCaFile = settingText(OrbSettings::RecognitionCaFile);
    client->setSettings(clientSettings);
}

} // namespace

// Warms up with a throwaway client that is deleted on return. It gets the same configuration and
// language list as a real conversion, so the preparation matches the later request.
void QuillIdentForRectWorker::prepareRecognition()
{
    std::unique_ptr<OrbOCRClient> client(OrbOCRClient::create());
    configureClient(client.get());
    client->prepareRecognition(engineLanguages());
    QuillResultFiling::startNormaliserAhead(exePath());
}

QuillIdentForRectWorker::QuillIdentForRectWorker(OrbPDFPreviewFrame *previewFrame, const QString &sourcePath)
    : m_pPreviewFrame(previewFrame)
    , m_strSourcePath(sourcePath)
{
    // The collector and the sign-in service are QObjects that belong to the thread
    // that first asks for them; make sure that is this (GUI) thread and not the
    // short-lived worker thread, which reaches them first otherwise.
    IOrbSingleton<OrbCollector>::getInstance();
    IOrbSingleton<OrbCollaborator>::getInstance();

    m_pClient = OrbOCRClient::create();
    configureClient(m_pClient);
    // These string-based connections are matched at run time: renaming a slot or changing its
    // parameters still compiles, but the connection then fails.
    connect(m_pClient, SIGNAL(pageOcred(QString, int, QString)), this, SLOT(slotPageOcred(QString, int, QString)));
    connect(m_pClient, SIGNAL(finished(QString)), this, SLOT(slotIdentityFinished(QString)));
    connect(m_pClient, SIGNAL(error(QString, int, QString)), this, SLOT(slotIdentityError(QString, int, QString)));
    connect(m_pClient, SIGNAL(fileUploaded(QString)), this, SLOT(slotIdentityFileUploaded()));
}

QuillIdentForRectWorker::~QuillIdentForRectWorker()
{
    if (m_pClient) {
        // The client lives on the GUI thread while this destructor usually runs on
        // the worker thread (deleteLater after the thread stopped): a QObject with
        // pending events or network replies must be deleted in its own thread.
        if (m_pClient->thread() == QThread::currentThread())
            delete m_pClient;
        else
            m_pClient->deleteLater();
        m_pClient = nullptr;
    }
    // Catches runs that ended without a finished or error signal; if the picture is already gone,
    // the path is empty and nothing happens.
    removePicture();
}

void QuillIdentForRectWorker::doWork()
{
    if (!m_pPreviewFrame) {
        emit sigIdentityError(QString());
        OrbLog::logError(QStringLiteral("The PDFViewer is empty."));
        return;
    }
    gridlift::traceStage("worker-start");
    emit sigAllStepNumChanged(3);
    emit sigIdentityStep(4);

    if (!snapToFile()) {
        const QString message = QStringLiteral("Snap to file failed.");
        emit sigIdentityError(message);
        OrbLog::logError(message);
        // Saving can fail after the path was chosen, so a file may exist; when rendering failed,
        // the path is still empty and this does nothing.
        removePicture();
        return;
    }
    emit sigIdentityStep(4);

    // A cancel noted by now ends the run before anything is sent.
    if (m_cancelled) {
        removePicture();
        return;
    }
    if (!sendRequest()) {
        const QString message = QStringLiteral("Identity failed.");
        emit sigIdentityError(message);
        OrbLog::logError(message);
        removePicture();
    }
}

// Reading the page's words starts before the rendering so that both run side by side; the words
// are collected only once the picture's size is known.
bool QuillIdentForRectWorker::snapToFile()
{
    const ZebPdfViewer *viewer = m_pPreviewFrame->pdfViewer();
    // A PDF's own text goes along inside the picture; recognition reads only what it lacks.
    std::future<QVector<ZebPdfTextWord>> pageWords = QuillAreaSnapshot::pageWordsAhead(viewer);
    const QImage picture = QuillAreaSnapshot::snapshot(viewer, m_strSourcePath);
    // Leaving here still waits for a running word reader, because the future of an asynchronous
    // task blocks in its destructor.
    if (picture.isNull())
        return false;
    gridlift::traceStage("area-rendered");
    gridlift::PictureNotes notes;
    // The scale comes from the picture's real size, since rendering may have settled for less than
    // the full long side. For an area 400 wide and 200 high starting at x = 100, a picture 4000
    // wide gives scale 10, so a word edge at x = 150 lands at 1500 - 1000 = 500.
    notes.words = QuillAreaSnapshot::areaText(viewer, pageWords.get(), picture.size());
    gridlift::traceStage("text-layer-written");
    // The path is stored before saving, so that removePicture can also find a file that was only
    // partly written.
    m_strPicturePath = QuillAreaSnapshot::newPicturePath();
    const bool saved = QuillAreaSnapshot::savePicture(picture, m_strPicturePath, notes);
    gridlift::traceStage("picture-written");
    sendEvent(QStringLiteral("Convert"), QStringLiteral("Render Picture"));
    return saved;
}

bool QuillIdentForRectWorker::sendRequest()
{
    if (m_strPicturePath.isEmpty() || !QFileInfo::exists(m_strPicturePath))
        return false;
    QStringList languages = engineLanguages();
    sendEvent(QStringLiteral("Identify"), QStringLiteral("Identify to Excel"));

    // Stays empty when nobody is signed in; the request is sent all the same.
    QString email;
    const OrbUser user = IOrbSingleton<OrbCollaborator>::getInstance()->loginManager()->currentUser();
    if (user.isValid())
        email = user.email();

    // The request concerns the saved picture, not the source document, so the page is 1 whichever
    // page was shown.
    QList<int> pages{1};
    auto *param = new OrbOCRParam(email, settingText(OrbSettings::ServiceAccount), languages,
                                  static_cast<OrbOCRParam::OCRExportType>(3), pages, m_strPicturePath);
    return m_pClient->startRecognition(QList<OrbOCRParam *>{param});
}

// Clearing the path makes repeated calls harmless, which matters because doWork, the slots and the
// destructor all call this.
void QuillIdentForRectWorker::removePicture()
{
    if (m_strPicturePath.isEmpty())
        return;
    QFile::remove(m_strPicturePath);
    m_strPicturePath.clear();
}

void QuillIdentForRectWorker::slotCancel()
{
    // Set before the client is told, so that a result arriving during that call is already
    // refused. No method here clears the flag again.
    m_cancelled = true;
    if (m_pClient)
        m_pClient->cancelRecognition();
}

// Files the workbook but does not announce completion; it leaves the path in m_strResultPath for
// slotIdentityFinished.
void QuillIdentForRectWorker::slotPageOcred(QString fileName, int pageIndex, QString ocredResultFileName)
{
    Q_UNUSED(fileName)
    Q_UNUSED(pageIndex)
    if (m_cancelled) {
        // The user cancelled: the recognised workbook is not filed into the save folder.
        QFile::remove(ocredResultFileName);
        OrbLog::logInfo(QStringLiteral("A result arrived after the cancel; not filed."));
        return;
    }
    QuillEngine *quillEngine = engine();
    QString saveFolder = quillEngine ? quillEngine->getSavePath() : QString();
    // An empty setting means the default save folder, never the current folder.
    if (saveFolder.trimmed().isEmpty())
        saveFolder = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoDefaultSaveDir);
    gridlift::traceStage("result-received");
    const QuillResultFiling filing(m_strSourcePath, saveFolder, exePath());
    const QuillResultFiling::Outcome outcome = filing.file(ocredResultFileName);
    gridlift::traceStage("filed");
    // Returning before m_strResultPath is set keeps the finished slot from reporting success after
    // this error.
    if (!outcome.ok) {
        OrbLog::logError(outcome.error);
        emit sigIdentityError(outcome.error);
        return;
    }
    OrbLog::logInfo(QStringLiteral("Filed %1%2").arg(outcome.resultPath, outcome.merged ? QStringLiteral(" (merged)") : QString()));
    emit sigIdentityStep(1);
    // A positive value blocks the thread running this slot, after the step is signalled and before
    // the result path is stored.
    if (m_filedPauseMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_filedPauseMs));
    m_strResultPath = outcome.resultPath;
    sendEvent(QStringLiteral("Convert"), QStringLiteral("Convert successful!"));
}

void QuillIdentForRectWorker::slotIdentityFinished(QString fileName)
{
    Q_UNUSED(fileName)
    removePicture();
    // The path is empty when the result was refused after a cancel or could not be filed, and then
    // no completion is signalled.
    if (!m_strResultPath.isEmpty())
        emit sigIdentityDone(m_strResultPath);
}

void QuillIdentForRectWorker::slotIdentityError(QString fileName, int pageIndex, QString errorString)
{
    Q_UNUSED(fileName)
    Q_UNUSED(pageIndex)
    removePicture();
    OrbLog::logError(QStringLiteral("Recognition failed: %1").arg(errorString));
    emit sigIdentityError(errorString);
    sendEvent(QStringLiteral("Convert"), QStringLiteral("Identity failed"));
}

// Reports progress only; the picture stays on disk until the finished or error slot removes it.
void QuillIdentForRectWorker::slotIdentityFileUploaded()
{
    emit sigIdentityStep(3);
    sendEvent(QStringLiteral("Convert"), QStringLiteral("Upload Picture"));
}
