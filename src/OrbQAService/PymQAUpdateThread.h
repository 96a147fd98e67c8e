#pragma once

#include "OrbQAServiceExport.h"

#include <QString>
#include <QThread>

// Runs the QA update client once per machine-wide lock, then announces that
// the link library may be loaded. When the client is not installed the thread
// ends without a signal. Deletes itself (through the service's connection)
// once run returns.
class ORBQASERVICE_EXPORT PymQAUpdateThread : public QThread
{
    Q_OBJECT

public:
    explicit PymQAUpdateThread(const QString &folder, QObject *parent = nullptr);

    // Ends this process's hold on the run marker (when it holds it).
    static void deleteRunMarker();

signals:
    void updateFinished();

protected:
    void run() override;

private:
    QString m_folder;
};
