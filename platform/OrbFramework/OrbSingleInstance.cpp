#include "OrbSingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {
// A start file's path and its line end; anything longer is not a path.
constexpr qint64 MaxMessageBytes = 8192;
constexpr char Acknowledge = '1';
constexpr int ReadTimeoutMs = 2000;
constexpr int MaxSocketPathBytes = 100;

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}
} // namespace

OrbSingleInstance::OrbSingleInstance(const QString &key, QObject *parent)
    : QObject(parent)
{
    // The runtime folder is per user and session; the user name in the hash keeps users
    // apart where it falls back to the shared temporary folder.
    const QByteArray user = qgetenv("USER") + '@' + runtimeFolder().toUtf8();
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(user, QCryptographicHash::Sha1).toHex().left(12));
    m_serverName = QDir(runtimeFolder()).filePath(key + QStringLiteral("-") + tag + QStringLiteral(".instance"));
    // A socket path longer than the system takes (108 bytes on Linux) cannot be
    // listened on: fall back to a plain name in the temporary folder.
    if (m_serverName.toUtf8().size() > MaxSocketPathBytes)
        m_serverName = key + QStringLiteral("-") + tag;
}

OrbSingleInstance::~OrbSingleInstance() = default;

bool OrbSingleInstance::sendToRunning(const QString &file, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const QString path = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.read(1) == QByteArray(1, Acknowledge);
}

bool OrbSingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &OrbSingleInstance::onNewConnection);
    if (m_server->listen(m_serverName))
        return true;
    // Nobody answered on it (sendToRunning failed first): a crashed instance's socket.
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

bool OrbSingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void OrbSingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > MaxMessageBytes)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(MaxMessageBytes).trimmed();
            socket->write(QByteArray(1, Acknowledge));
            socket->flush();
            socket->disconnectFromServer();
            const QString file = QString::fromUtf8(line);
            if (file.isEmpty() || QFileInfo(file).isFile())
                emit fileRequested(file);
        });
        // A peer that connects and says nothing is dropped after a while.
        QTimer::singleShot(ReadTimeoutMs, socket, [socket] { socket->abort(); });
    }
}
