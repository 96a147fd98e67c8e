/*
 * Takes usage events and passes them along three ways: a short list in memory, a log file and an
 * optional POST. The send methods just fill an OrbUsageEvent; record() checks the setting, stamps
 * the time and hands the slow work away. File writing goes to a one-thread pool and posting to the
 * thread the collector lives in, so the caller waits for neither. The mutex guards the list and
 * the post counter, while the network manager is used by post() alone and needs no lock.
 */
#include "OrbCollector.h"

#include "OrbSettings.h"
#include "OrbUtilityApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QThreadPool>
#include <QUrl>

namespace {

// Keeps a text from breaking the record, where a tab ends a field and a line feed ends an event.
// Each such character becomes one space, so the length stays the same.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// Appends one line to the record, moving a full record aside first.
void appendToRecord(const QString &file, const QByteArray &line)
{
    const QFileInfo info(file);
    QDir().mkpath(info.absolutePath());
    // Checked before writing, against 262144 bytes: a record of 262100 plus a line of 60 would
    // make 262160, so the line starts a new file.
    if (info.exists() && info.size() + line.size() > OrbCollector::MaxRecordBytes) {
        const QString previous = file + QStringLiteral(".1");
        // rename() does not overwrite, so the older copy has to go first; just one is kept.
        QFile::remove(previous);
        QFile::rename(file, previous);
    }
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write(line);
}

// Events leave the machine only over TLS; plain http only to this machine
// (a local relay or a test server).
bool isAcceptedEndpoint(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return url.scheme() == QLatin1String("http")
        && (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1"));
}

} // namespace

class OrbCollector::Private
{
public:
    mutable QMutex mutex;
    QList<OrbUsageEvent> recent;
    // One writer thread keeps the record in call order.
    QThreadPool writer;
    QNetworkAccessManager *network = nullptr;
    int posts = 0;
};

OrbCollector::OrbCollector()
    : d(new Private)
{
    d->writer.setMaxThreadCount(1);
    d->writer.setExpiryTimeout(2000);
    // Posting needs an event loop: live on the GUI thread whoever calls first.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
}

OrbCollector::~OrbCollector()
{
    // Lines still queued reach the file before the pool goes.
    d->writer.waitForDone();
    delete d;
}

QString OrbCollector::recordFile()
{
    return OrbSettings::dataDir() + QStringLiteral("usage.log");
}

void OrbCollector::sendEvent(const QString &category, const QString &action, const QString &label, int value)
{
    OrbUsageEvent event;
    event.kind = QStringLiteral("event");
    event.category = category;
    event.action = action;
    event.label = label;
    event.value = value;
    record(event);
}

void OrbCollector::sendScreenView(const QString &screenName)
{
    OrbUsageEvent event;
    event.kind = QStringLiteral("screenview");
    // Category and label stay empty and value stays -1, in the record as in the payload.
    event.action = screenName;
    record(event);
}

void OrbCollector::sentUtm(const QString &source)
{
    OrbUsageEvent event;
    event.kind = QStringLiteral("utm");
    event.action = source;
    record(event);
}

void OrbCollector::record(const OrbUsageEvent &accepted)
{
    // One store serves all the reads below; a key missing from it falls back to the built-in
    // default.
    const auto store = OrbSettings::open();
    auto setting = [&store](const char *key) { return store->value(key, OrbSettings::defaultValue(key)); };
    if (!setting(OrbSettings::UsageEventsEnabled).toBool())
        return;

    OrbUsageEvent event = accepted;
    // Stamped once in UTC, so list, file and payload carry the same moment.
    event.time = QDateTime::currentDateTimeUtc();
    {
        QMutexLocker lock(&d->mutex);
        d->recent.append(event);
        while (d->recent.size() > MaxRecent)
            d->recent.removeFirst();
    }

    // Six fields in fixed order. A label with a tab between a and b is written as "a b"; the list,
    // the payload and the signals keep the original text.
    const QStringList fields = {event.time.toString(Qt::ISODateWithMs), event.kind, oneLine(event.category),
                                oneLine(event.action), oneLine(event.label), QString::number(event.value)};
    const QByteArray line = fields.join(QLatin1Char('\t')).toUtf8() + '\n';
    // Resolved now, so a later change of the data folder does not redirect lines already queued.
    const QString file = recordFile();
    d->writer.start([file, line] { appendToRecord(file, line); });

    const QString endpoint = setting(OrbSettings::CollectorEndpoint).toString().trimmed();
    if (!endpoint.isEmpty()) {
        QJsonObject json;
        json.insert(QStringLiteral("tid"), setting(OrbSettings::TrackingId).toString());
        json.insert(QStringLiteral("cid"), OrbUtilityApp::getDeviceId());
        json.insert(QStringLiteral("t"), event.kind);
        json.insert(QStringLiteral("ec"), event.category);
        json.insert(QStringLiteral("ea"), event.action);
        json.insert(QStringLiteral("el"), event.label);
        json.insert(QStringLiteral("ev"), event.value);
        json.insert(QStringLiteral("time"), event.time.toString(Qt::ISODateWithMs));
        const QByteArray payload = QJsonDocument(json).toJson(QJsonDocument::Compact);
        // Queued even when called from the collector's own thread. The arguments are copied, and
        // post() runs once that thread's event loop gets to it.
        QMetaObject::invokeMethod(this, "post", Qt::QueuedConnection, Q_ARG(QString, endpoint),
                                  Q_ARG(QByteArray, payload));
    }

    // The lock is free again here, so a listener may call recentEvents().
    if (event.kind == QLatin1String("event"))
        emit eventSent(event.category, event.action, event.label, event.value);
    else if (event.kind == QLatin1String("screenview"))
        emit screenViewSent(event.action);
    else
        emit utmSent(event.action);
}

void OrbCollector::post(const QString &endpoint, const QByteArray &payload)
{
    const QUrl url(endpoint);
    // A refused address ends quietly and is not counted; the event has already gone to the list
    // and the writer.
    if (!isAcceptedEndpoint(url))
        return;
    // Created on first use in the collector's thread, where the manager has to be used, and
    // deleted with the collector as its parent.
    if (!d->network)
        d->network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(10000);
    QNetworkReply *reply = d->network->post(request, payload);
    // The signal also comes after an error or the ten-second timeout, so the reply is freed either
    // way; its outcome is not looked at.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QMutexLocker lock(&d->mutex);
    ++d->posts;
}

QList<OrbUsageEvent> OrbCollector::recentEvents() const
{
    QMutexLocker lock(&d->mutex);
    return d->recent;
}

void OrbCollector::clearRecentEvents()
{
    QMutexLocker lock(&d->mutex);
    // The file and the post counter stay as they are.
    d->recent.clear();
}

void OrbCollector::flush()
{
    // Covers the file only; posts still queued or running are not waited for.
    d->writer.waitForDone();
}

int OrbCollector::postsStarted() const
{
    QMutexLocker lock(&d->mutex);
    return d->posts;
}
