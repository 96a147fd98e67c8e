#include "OrbOCRClient.h"

#include "OrbOCREmbeddedTransport.h"
#include "OrbOCRParam.h"

#include <QFile>

#include <mutex>
#include <thread>

namespace {

const char kNoService[] = "The recognition service address is not supported: %1";

bool isEmbedded(const QString &endpoint)
{
    const QString e = endpoint.trimmed();
    return e.isEmpty() || e.compare(QLatin1String("embedded"), Qt::CaseInsensitive) == 0;
}

} // namespace

struct OrbOCRClient::Private {
    // Guards everything below and every signal emission, so that a cancel
    // cannot slip between the check and the emit.
    mutable std::recursive_mutex mutex;
    // Serialises waiting for the job thread (cancel in one thread, delete in another).
    std::mutex joinMutex;
    QString endpoint;
    OrbOCRSettings settings;
    std::thread job;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> running{false};
    QStringList resultsPending; // results reported, kept until the job ends

    void stopJob()
    {
        cancelled = true;
        std::lock_guard<std::mutex> joinLock(joinMutex);
        if (job.joinable()) {
            if (job.get_id() == std::this_thread::get_id())
                job.detach(); // cancelled from a direct slot on the job thread itself
            else
                job.join();
        }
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
    d->stopJob();
}

void OrbOCRClient::setSettings(const OrbOCRSettings &settings)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    d->settings = settings;
}

OrbOCRSettings OrbOCRClient::settings() const
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    return d->settings;
}

void OrbOCRClient::setServiceEndpoint(QString endpoint)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    d->endpoint = endpoint;
}

void OrbOCRClient::setClientOption(int option)
{
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    d->settings.highlightLowConfidence = !(option & OrbOCRSettings::NoLowConfidenceFill);
}

bool OrbOCRClient::startRecognition(QList<OrbOCRParam *> params)
{
    QList<OrbOCRJob> jobs;
    for (OrbOCRParam *p : params) {
        if (!p)
            continue;
        OrbOCRJob job;
        job.picturePath = p->picturePath();
        job.pageIndex = p->pages().isEmpty() ? 1 : p->pages().first();
        job.languages = p->languages();
        job.email = p->email();
        job.serviceAccount = p->serviceAccount();
        jobs.append(job);
    }
    qDeleteAll(params);

    std::lock_guard<std::mutex> joinLock(d->joinMutex);
    std::lock_guard<std::recursive_mutex> lock(d->mutex);
    if (jobs.isEmpty() || d->running)
        return false;
    if (d->job.joinable())
        d->job.join(); // the previous job has ended; only its thread is left
    d->cancelled = false;
    d->running = true;
    const QString endpoint = d->endpoint;
    const OrbOCRSettings settings = d->settings;
    d->job = std::thread([this, jobs, endpoint, settings] {
        std::unique_ptr<OrbOCRTransport> transport;
        if (isEmbedded(endpoint))
            transport.reset(new OrbOCREmbeddedTransport);
        // Emits only while the job is wanted; the lock makes a concurrent cancel wait.
        auto emitIfWanted = [this](const std::function<void()> &fn) {
            std::lock_guard<std::recursive_mutex> lock(d->mutex);
            if (!d->cancelled)
                fn();
        };
        bool failed = false;
        for (const OrbOCRJob &job : jobs) {
            if (!transport) {
                emitIfWanted([&] { emit error(job.picturePath, job.pageIndex, QString::fromLatin1(kNoService).arg(endpoint)); });
                failed = true;
                break;
            }
            OrbOCRJobSink sink;
            sink.uploaded = [&] { emitIfWanted([&] { emit fileUploaded(job.picturePath); }); };
            sink.recognised = [&](const QString &path) {
                std::lock_guard<std::recursive_mutex> lock(d->mutex);
                if (d->cancelled) {
                    QFile::remove(path);
                    return;
                }
                emit pageOcred(job.picturePath, job.pageIndex, path);
            };
            sink.failed = [&](const QString &message) {
                failed = true;
                emitIfWanted([&] { emit error(job.picturePath, job.pageIndex, message); });
            };
            transport->run(job, settings, d->cancelled, sink);
            if (failed || d->cancelled)
                break;
        }
        if (!failed)
            emitIfWanted([&] { emit finished(jobs.last().picturePath); });
        d->running = false;
    });
    return true;
}

void OrbOCRClient::cancelRecognition()
{
    // Waiting for the job thread here (it stops within a few tens of ms) means
    // the helper is gone and its files are removed when this returns.
    d->stopJob();
}
