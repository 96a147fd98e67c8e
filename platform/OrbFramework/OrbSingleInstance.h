#pragma once

#include "OrbFrameworkExport.h"

#include <QObject>
#include <QString>

class QLocalServer;

// One running instance per user session. The first instance listens on a local socket
// in the user's runtime folder (readable by the user alone); a later start connects,
// hands over its start file and ends. A socket left behind by a crashed instance is
// replaced. Only existing files are passed on; longer messages than a path are dropped.
class ORBFRAMEWORK_EXPORT OrbSingleInstance : public QObject
{
    Q_OBJECT
public:
    // key names the socket (e.g. the application's name).
    explicit OrbSingleInstance(const QString &key, QObject *parent = nullptr);
    ~OrbSingleInstance() override;

    // Hands file (may be empty: "come to the front") to a running instance. Answers
    // true when one took it; false when none runs (or it did not answer in time).
    bool sendToRunning(const QString &file, int timeoutMs = 3000);
    // Starts listening as the running instance; false when the socket cannot be made.
    bool listen();
    bool isListening() const;

    // The socket's full path.
    QString serverName() const { return m_serverName; }

signals:
    // A later start asked to open file (empty: only to come to the front).
    void fileRequested(const QString &file);

private slots:
    void onNewConnection();

private:
    QString m_serverName;
    QLocalServer *m_server = nullptr;
};
