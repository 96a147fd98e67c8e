#include "OrbOCRClient.h"

#include "OrbOCREmbeddedTransport.h"
#include "OrbOCRParam.h"
#include "OrbOCRServiceTransport.h"

#include <QFile>
#include <QMetaObject>
#include <QThread>

#include <functional>
#include <mutex>
#include <thread>

namespace {

const char kNoService[] = "The recognition service address is not supported: %1";

bool isEmbedded(const QString &endpoint)
{
    const QString e = endpoint.trimmed();
    return e.isEmpty() || e.compare(QLatin1String("embedded"), Qt::CaseInsensitive) == 0;
}

// One started job: what its thread and the client's thread share.
struct Job {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false};
    std::shared_ptr<OrbOCRTransport> transport; // null: the endpoint is not supported
};


// A result workbook on its way to the receiver; removed unless it was handed over.
class PendingFile
{
public:
    explicit PendingFile(QString path) : m_path(std::move(path)) {}
    ~PendingFile()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    void handOver() { m_path.clear(); }

private:
    QString m_path;
};

// The job thread's body. Reports are posted to the client's own thread and
// emitted there: a report posted to a client that is gone is dropped with it,
// and one that arrives after a cancel is dropped by the check.
void runJob(OrbOCRClient *client, const std::shared_ptr<Job> &job, const QList<OrbOCRJob> &pages,
            const QString &endpoint, const OrbOCRSettings &settings)
{
    auto report = [client, job](std::function<void()> emitSignal) {
        QMetaObject::invokeMethod(
            client,
            [job, emitSignal] {
                if (!job->cancelled)
                    emitSignal();
            },
            Qt::QueuedConnection);
    };

    std::function<void()> last;
    for (const OrbOCRJob &page : pages) {
        if (!job->transport) {
            const QString message = QString::fromLatin1(kNoService).arg(endpoint);
            last = [client, page, message] { emit client->error(page.picturePath, page.pageIndex, message); };
            break;
        }
        OrbOCRJobSink sink;
        sink.uploaded = [&] { report([client, page] { emit client->fileUploaded(page.picturePath); }); };
        sink.recognised = [&](const QString &path) {
            auto pending = std::make_shared<PendingFile>(path);
            if (job->cancelled)
                return;
            report([client, page, path, pending] {
                pending->handOver();
                emit client->pageOcred(page.picturePath, page.pageIndex, path);
            });
        };
        sink.failed = [&](const QString &message) {
            last = [client, page, message] { emit client->error(page.picturePath, page.pageIndex, message); };
        };
        job->transport->run(page, settings, job->cancelled, sink);
        if (last || job->cancelled)
            break;
    }
    if (!last && !job->cancelled) {
        const QString picture = pages.last().picturePath;
        last = [client, picture] { emit client->finished(picture); };
    }
    // Ended before the last report goes out, so its receiver may start the next job.
    job->ended = true;
    if (last)
        report(last);
}

} // namespace

struct OrbOCRClient::Private {
    // Guards the fields below; never held while a signal is emitted or a thread joined.
    mutable std::mutex mutex;
    QString endpoint;
    OrbOCRSettings settings;
    std::shared_ptr<Job> job;
    // Serialises starting, cancelling and destroying, which join the job thread.
    std::mutex controlMutex;
    std::thread thread;

    // Asks the current job to stop and waits for its thread. Caller holds controlMutex.
    void stopJob()
    {
        std::shared_ptr<Job> current;
        {
            std::lock_guard<std::mutex> lock(mutex);
            current = job;
        }
        if (current) {
            current->cancelled = true;
            if (current->transport)
                current->transport->interrupt();
        }
        if (thread.joinable())
            thread.join();
    }
};

OrbOCRClient *OrbOCRClient::create()
{
    return new OrbOCRClient;
}

OrbOCRClient::OrbOCRClient()
    : d(new Private)
{
}

OrbOCRClient::~OrbOCRClient()
{
    std::lock_guard<std::mutex> control(d->controlMutex);
    d->stopJob();
}

void OrbOCRClient::setSettings(const OrbOCRSettings &settings)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->settings = settings;
}

OrbOCRSettings OrbOCRClient::settings() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->settings;
}

void OrbOCRClient::setServiceEndpoint(QString endpoint)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->endpoint = endpoint;
}

void OrbOCRClient::setClientOption(int option)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->settings.highlightLowConfidence = !(option & OrbOCRSettings::NoLowConfidenceFill);
}

bool OrbOCRClient::startRecognition(QList<OrbOCRParam *> params)
{
    QList<OrbOCRJob> pages;
    for (OrbOCRParam *p : params) {
        if (!p)
            continue;
        OrbOCRJob page;
        page.picturePath = p->picturePath();
        page.pageIndex = p->pages().isEmpty() ? 1 : p->pages().first();
        page.languages = p->languages();
        page.email = p->email();
        page.serviceAccount = p->serviceAccount();
        pages.append(page);
    }
    qDeleteAll(params);

    std::lock_guard<std::mutex> control(d->controlMutex);
    QString endpoint;
    OrbOCRSettings settings;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (pages.isEmpty() || (d->job && !d->job->ended))
            return false;
        endpoint = d->endpoint;
        settings = d->settings;
    }
    if (d->thread.joinable())
        d->thread.join(); // the previous job has ended; only its thread is left

    auto job = std::make_shared<Job>();
    if (isEmbedded(endpoint))
        job->transport = std::make_shared<OrbOCREmbeddedTransport>();
    else if (OrbOCRServiceTransport::accepts(endpoint))
        job->transport = std::make_shared<OrbOCRServiceTransport>(endpoint);
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->job = job;
    }
    d->thread = std::thread([this, job, pages, endpoint, settings] { runJob(this, job, pages, endpoint, settings); });
    return true;
}

void OrbOCRClient::prepareRecognition(const QStringList &languages) const
{
    QString endpoint;
    OrbOCRSettings settings;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        endpoint = d->endpoint;
        settings = d->settings;
    }
    if (isEmbedded(endpoint))
        OrbOCREmbeddedTransport::startAhead(languages, settings);
}

void OrbOCRClient::cancelRecognition()
{
    // Waiting for the job thread here (it stops within a few tens of ms) means
    // the transport is done and its files are removed when this returns.
    std::lock_guard<std::mutex> control(d->controlMutex);
    d->stopJob();
}

