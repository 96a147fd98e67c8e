#include "OrbOCRServiceTransport.h"

#include <httplib.h>
#include <openssl/x509.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <pthread.h>

namespace {

const char kUnreadable[] = "The picture could not be read.";
const char kUnreachable[] = "The recognition service could not be reached.";
const char kCertificate[] = "The recognition service's certificate could not be verified.";
const char kAnswer[] = "The recognition service gave an answer that could not be understood.";
const char kHttpError[] = "The recognition service answered with an error (HTTP %1).";
const char kTimeout[] = "The table recognition took too long and was stopped.";
const char kNotWritten[] = "The result workbook could not be written.";
const char kCancelledThere[] = "The recognition job was cancelled on the service.";

// A header value without line breaks or other control characters.
std::string headerValue(const QString &text)
{
    QString clean;
    for (const QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            clean += c;
    return clean.toStdString();
}

bool isNetworkFault(httplib::Error e)
{
    return e == httplib::Error::Connection || e == httplib::Error::Read || e == httplib::Error::Write
        || e == httplib::Error::ConnectionTimeout || e == httplib::Error::SSLConnection
        || e == httplib::Error::Unknown;
}

QJsonObject jsonOf(const httplib::Result &r)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
}

// Reading the system's certificate bundle takes tens of milliseconds, so each
// set of trusted certificates is read once and shared (one reference per client).
X509_STORE *sharedCertificateStore(const QString &caFile)
{
    static std::mutex mutex;
    static std::map<QString, X509_STORE *> stores;
    std::lock_guard<std::mutex> lock(mutex);
    X509_STORE *&store = stores[caFile];
    if (!store) {
        store = X509_STORE_new();
        X509_STORE_set_default_paths(store);
        if (!caFile.isEmpty())
            X509_STORE_load_locations(store, QFile::encodeName(caFile).constData(), nullptr);
    }
    X509_STORE_up_ref(store);
    return store;
}

} // namespace

struct OrbOCRServiceTransport::Private {
    QString endpoint;
    std::string host;
    int port = 443;
    std::string base; // path without the trailing slash

    std::mutex mutex;
    std::condition_variable wake;
    httplib::SSLClient *active = nullptr; // the request in flight, for interrupt()
    bool interrupted = false;

    std::unique_ptr<httplib::SSLClient> newClient(const OrbOCRSettings &settings, int timeoutMs) const
    {
        std::unique_ptr<httplib::SSLClient> client(new httplib::SSLClient(host, port));
        client->enable_server_certificate_verification(true);
        // The system's certificates and the configured file beside them, read once
        // per process. The library would read the system's bundle again for each
        // connection unless given a place of its own: the system's hashed folder,
        // looked up lazily, or the configured file.
        client->set_ca_cert_store(sharedCertificateStore(settings.serviceCaFile));
        if (settings.serviceCaFile.isEmpty())
            client->set_ca_cert_path("", X509_get_default_cert_dir());
        else
            client->set_ca_cert_path(QFile::encodeName(settings.serviceCaFile).constData());
        const auto seconds = [](int ms) { return std::pair<time_t, time_t>(ms / 1000, (ms % 1000) * 1000); };
        const auto t = seconds(timeoutMs);
        client->set_connection_timeout(std::min<time_t>(t.first, 10), t.first >= 10 ? 0 : t.second);
        client->set_read_timeout(t.first, t.second);
        client->set_write_timeout(t.first, t.second);
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true); // small requests and answers, no waiting for more bytes
        return client;
    }

    // Sleeps, unless interrupted first; false when interrupted.
    bool pause(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return interrupted; });
    }

    // Runs a request, repeating it after network faults and overloaded answers
    // with growing pauses. The result is the last attempt's.
    template <typename Request>
    httplib::Result send(httplib::SSLClient &client, const OrbOCRSettings &settings,
                         const std::atomic<bool> &cancelled, Request request)
    {
        int delay = settings.serviceRetryDelayMs;
        for (int attempt = 0;; ++attempt) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (interrupted)
                    return httplib::Result(nullptr, httplib::Error::Canceled);
                active = &client;
            }
            httplib::Result r = request(client);
            {
                std::lock_guard<std::mutex> lock(mutex);
                active = nullptr;
            }
            const bool retry = r ? (r->status == 502 || r->status == 503 || r->status == 504)
                                 : isNetworkFault(r.error());
            if (!retry || cancelled || attempt >= settings.serviceRetries)
                return r;
            if (!pause(delay))
                return httplib::Result(nullptr, httplib::Error::Canceled);
            delay *= 2;
        }
    }

    // The user's message for a failed request.
    static QString failure(const httplib::Result &r)
    {
        if (!r) {
            if (r.error() == httplib::Error::SSLServerVerification || r.error() == httplib::Error::SSLLoadingCerts)
                return QString::fromLatin1(kCertificate);
            return QString::fromLatin1(kUnreachable);
        }
        const QString message = jsonOf(r).value(QLatin1String("error")).toString();
        if (!message.isEmpty())
            return message;
        return QString::fromLatin1(kHttpError).arg(r->status);
    }
};

OrbOCRServiceTransport::OrbOCRServiceTransport(const QString &endpoint)
    : d(new Private)
{
    d->endpoint = endpoint;
    const QUrl url(endpoint.trimmed());
    d->host = url.host().toStdString();
    d->port = url.port(443);
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    d->base = path.toStdString();
}

OrbOCRServiceTransport::~OrbOCRServiceTransport() = default;

bool OrbOCRServiceTransport::accepts(const QString &endpoint)
{
    const QUrl url(endpoint.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

void OrbOCRServiceTransport::interrupt()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->interrupted = true;
    if (d->active)
        d->active->stop();
    d->wake.notify_all();
}

void OrbOCRServiceTransport::run(const OrbOCRJob &job, const OrbOCRSettings &settings,
                                 const std::atomic<bool> &cancelled, const OrbOCRJobSink &sink)
{
    // A peer that closes the connection must not stop the program: the TLS layer
    // writes with plain write(), so SIGPIPE is blocked for this (the job's) thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    QFile picture(job.picturePath);
    if (!picture.open(QIODevice::ReadOnly)) {
        sink.failed(QString::fromLatin1(kUnreadable));
        return;
    }
    // The whole file goes up: a PDF area's text layer travels inside the JPEG.
    const std::string body = picture.readAll().toStdString();
    picture.close();
    const bool png = QFileInfo(job.picturePath).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;

    // The id is ours, so an upload repeated after a lost answer finds the same job.
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const httplib::Headers who{{"X-Gridlift-Account", headerValue(job.serviceAccount)},
                               {"X-Gridlift-User", headerValue(job.email)}};
    httplib::Headers uploadHeaders = who;
    uploadHeaders.emplace("X-Gridlift-Job", id);
    const std::string jobPath = d->base + "/jobs/" + id;
    const std::string statePath = jobPath + "?wait=" + std::to_string(settings.serviceWaitMs);
    const std::string uploadPath =
        d->base + "/jobs?languages=" + QUrl::toPercentEncoding(job.languages.join(QLatin1Char(','))).toStdString();

    auto client = d->newClient(settings, settings.serviceRequestTimeoutMs + settings.serviceWaitMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.timeoutMs);
    // Stops the job on the service too; one short attempt, on a connection of its own.
    auto cancelThere = [&] {
        auto c = d->newClient(settings, 2000);
        c->Delete(jobPath, who);
    };

    httplib::Result r = d->send(*client, settings, cancelled, [&](httplib::SSLClient &c) {
        return c.Post(uploadPath, uploadHeaders, body, png ? "image/png" : "image/jpeg");
    });
    if (cancelled) {
        // The upload may have arrived even when its answer was cut off.
        cancelThere();
        return;
    }
    if (!r || (r->status != 200 && r->status != 202)) {
        sink.failed(Private::failure(r));
        return;
    }
    sink.uploaded();

    for (;;) {
        if (cancelled) {
            cancelThere();
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            cancelThere();
            sink.failed(QString::fromLatin1(kTimeout));
            return;
        }
        const auto asked = std::chrono::steady_clock::now();
        r = d->send(*client, settings, cancelled, [&](httplib::SSLClient &c) { return c.Get(statePath, who); });
        if (cancelled)
            continue;
        if (!r || r->status != 200) {
            sink.failed(Private::failure(r));
            return;
        }
        const QJsonObject state = jsonOf(r);
        const QString name = state.value(QLatin1String("state")).toString();
        if (name == QLatin1String("done"))
            break;
        if (name == QLatin1String("failed")) {
            const QString message = state.value(QLatin1String("error")).toString();
            sink.failed(message.isEmpty() ? QString::fromLatin1(kAnswer) : message);
            return;
        }
        if (name == QLatin1String("cancelled")) {
            sink.failed(QString::fromLatin1(kCancelledThere));
            return;
        }
        if (name != QLatin1String("queued") && name != QLatin1String("running")) {
            sink.failed(QString::fromLatin1(kAnswer));
            return;
        }
        // A service that answers before its wait is up is not asked again at once.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        if (took.count() < settings.servicePollMs)
            d->pause(settings.servicePollMs - int(took.count()));
    }

    r = d->send(*client, settings, cancelled, [&](httplib::SSLClient &c) { return c.Get(jobPath + "/result", who); });
    if (cancelled)
        return;
    if (!r || r->status != 200) {
        sink.failed(Private::failure(r));
        return;
    }
    const QString folder = settings.resultFolder.isEmpty() ? QDir::tempPath() : settings.resultFolder;
    const QString result = QDir(folder).absoluteFilePath(
        QStringLiteral("gridlift-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".xlsx"));
    const QString part = result + QStringLiteral(".part");
    QFile out(part);
    const bool written = out.open(QIODevice::WriteOnly)
        && out.write(r->body.data(), qint64(r->body.size())) == qint64(r->body.size()) && out.flush();
    out.close();
    if (!written || !QFile::rename(part, result)) {
        QFile::remove(part);
        sink.failed(QString::fromLatin1(kNotWritten));
        return;
    }
    sink.recognised(result);
}
