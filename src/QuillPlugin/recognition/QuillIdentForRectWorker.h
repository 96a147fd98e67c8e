#pragma once

#include <QObject>

#include <atomic>
#include <QString>

class OrbOCRClient;
class OrbPDFPreviewFrame;

// Carries one conversion from the identification area to the filed workbook.
// Created on the GUI thread (which keeps the recognition client), then moved to
// a worker thread of its own: doWork and every slot run there, and all traffic
// with the client, the command and the progress dialog is queued signals.
// Progress: 3 steps in all, reported with the speeds 4 (start), 4 (rendered),
// 3 (uploaded) and 1 (filed); then sigIdentityDone, or sigIdentityError.
// The rendered picture is a temporary file, removed when the conversion ends.
class QuillIdentForRectWorker : public QObject
{
    Q_OBJECT

public:
    QuillIdentForRectWorker(OrbPDFPreviewFrame *previewFrame, const QString &sourcePath);
    ~QuillIdentForRectWorker() override;

    // Starts the recognition of the next conversion's languages ahead (the engine's
    // helper and its model), while the area is still to be rendered; the next worker's
    // job takes it when its languages and settings are the same. The normaliser of its
    // filing starts ahead as well.
    static void prepareRecognition();

    QString resultPath() const { return m_strResultPath; }
    // The rendered picture of this conversion; empty before rendering and after removal.
    QString picturePath() const { return m_strPicturePath; }
    OrbOCRClient *client() const { return m_pClient; }
    // The pause after filing that lets the progress dialog show its last step
    // (500 ms); a caller without a dialog sets 0.
    void setFiledPause(int milliseconds) { m_filedPauseMs = milliseconds; }

signals:
    void sigAllStepNumChanged(int num);
    void sigIdentityStep(int speed = 1);
    void sigIdentityDone(QString resultFile);
    void sigIdentityError(QString msg);

public slots:
    void doWork();
    // Cancels the recognition; a result arriving later is dropped, not filed.
    void slotCancel();
    void slotPageOcred(QString fileName, int pageIndex, QString ocredResultFileName);
    void slotIdentityFinished(QString fileName);
    void slotIdentityError(QString fileName, int pageIndex, QString errorString);
    void slotIdentityFileUploaded();

private:
    bool snapToFile();
    bool sendRequest();
    void removePicture();

    OrbPDFPreviewFrame *m_pPreviewFrame = nullptr;
    OrbOCRClient *m_pClient = nullptr;
    QString m_strSourcePath;
    QString m_strResultPath;
    QString m_strPicturePath;
    int m_filedPauseMs = 500;
    // Set by slotCancel (from the GUI thread): a result that arrives afterwards is not filed.
    std::atomic<bool> m_cancelled{false};
};
