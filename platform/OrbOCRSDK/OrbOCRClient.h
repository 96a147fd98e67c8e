#pragma once

#include "OrbOCRSDKExport.h"
#include "OrbOCRSettings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class OrbOCRParam;

// The recognition client: takes pictures of tables and reports each recognised
// page as a workbook file. Created with create(); lives in the thread that made
// it, but startRecognition(), cancelRecognition() and the destructor may be
// called from any thread. The work runs on a job thread that the client owns and
// joins; its reports are posted to the client's own thread (which must run an
// event loop) and emitted there, so receivers in other threads get them queued.
// Once cancelRecognition() has returned in the client's thread, or the client is
// destroyed, no signal follows and no file of the job is left (a workbook already
// reported belongs to the receiver). Endpoint "" or "embedded" selects the engine
// on this machine, an https address the recognition service there.
class ORBOCRSDK_EXPORT OrbOCRClient : public QObject
{
    Q_OBJECT
public:
    static OrbOCRClient *create();
    ~OrbOCRClient() override;

    // Not virtual, so the slot order of the operations below stays as callers expect.
    void setSettings(const OrbOCRSettings &settings);
    OrbOCRSettings settings() const;

public slots:
    virtual void setServiceEndpoint(QString endpoint);
    // Flags of OrbOCRSettings::ClientOption; 0 keeps the defaults.
    virtual void setClientOption(int option);
    // Takes ownership of the parameters; false when the job is refused (no
    // parameters, or a job is still running) and nothing will follow.
    virtual bool startRecognition(QList<OrbOCRParam *> params);
    virtual void cancelRecognition();

public:
    // Starts ahead what a job with these languages, this endpoint and these settings
    // will need: the embedded engine's helper, loading its model meanwhile (nothing
    // for a service). It outlives this client and is taken by the next such job of
    // any client in this process; it ends with the process when no job takes it.
    void prepareRecognition(const QStringList &languages) const;

signals:
    void fileUploaded(QString fileName);
    void pageOcred(QString fileName, int pageIndex, QString ocredResultFileName);
    void finished(QString fileName);
    void error(QString fileName, int pageIndex, QString errorString);

protected:
    OrbOCRClient();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
