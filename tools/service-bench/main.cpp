// gridlift-service-bench: runs JOBS recognitions of one picture through the
// recognition client, CLIENTS at a time, and reports pictures per minute, the
// latency of each job (start to finished) and every error.
//   gridlift-service-bench --endpoint https://127.0.0.1:8443/service --ca cert.pem
//                          --clients 8 --jobs 64 PICTURE
// --endpoint embedded measures the engine on this machine the same way.
#include <OrbOCRClient.h>
#include <OrbOCRParam.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

// Each client is a slot that runs one job at a time. next() starts a job, and the slot's finished
// or error signal schedules next() for that slot again, until all jobs have ended and the event
// loop quits. The exit code is 0 when no job failed, 1 otherwise, and 2 for bad arguments.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString endpoint = QStringLiteral("embedded"), ca, picture;
    int clients = 1, jobs = 1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--endpoint" && more)
            endpoint = args[++i];
        else if (a == "--ca" && more)
            ca = args[++i];
        else if (a == "--clients" && more)
            clients = std::max(1, args[++i].toInt());
        else if (a == "--jobs" && more)
            jobs = std::max(1, args[++i].toInt());
        else if (!a.startsWith("--") && picture.isEmpty())
            picture = a;
        else {
            std::fprintf(stderr, "usage: gridlift-service-bench [--endpoint URL] [--ca FILE] [--clients N] [--jobs M] PICTURE\n");
            return 2;
        }
    }
    if (picture.isEmpty() || !QFile::exists(picture)) {
        std::fprintf(stderr, "gridlift-service-bench: no picture\n");
        return 2;
    }
    QTemporaryDir results;
    // The client removes nothing it handed over; the bench does, per job.
    int started = 0, done = 0, failed = 0;
    std::vector<double> latencies;
    QStringList errors;
    QElapsedTimer total;
    total.start();

    std::vector<std::unique_ptr<OrbOCRClient>> pool;
    std::vector<QElapsedTimer> clocks(static_cast<size_t>(clients));
    // A std::function, not auto, because the body schedules next by name. The captured references
    // stay valid since the event loop runs inside main.
    std::function<void(int)> next = [&](int slot) {
        if (started >= jobs) {
            // With more clients than jobs, spare slots arrive here early and just go idle; the
            // slot whose job ends last finds the count complete and quits.
            if (done + failed >= jobs)
                app.quit();
            return;
        }
        ++started;
        // The copy is what the client reads; a job per copy keeps clients apart.
        const QString copy = results.filePath(QStringLiteral("picture-%1.%2").arg(started).arg(QFileInfo(picture).suffix()));
        QFile::copy(picture, copy);
        QStringList languages{QStringLiteral("English")};
        QList<int> pages{1};
        // Started after the copy, so a job's latency leaves out the copying, though the total time
        // includes it.
        clocks[size_t(slot)].start();
        if (!pool[size_t(slot)]->startRecognition({new OrbOCRParam(QStringLiteral("bench@example.com"),
                                                                   QStringLiteral("service@example.com"), languages,
                                                                   OrbOCRParam::OCRExportExcel, pages, copy)})) {
            ++failed;
            errors << QStringLiteral("refused");
            // Going through the event loop instead of calling next() directly keeps a run of
            // refused jobs from nesting one call deeper each time.
            QTimer::singleShot(0, [&, slot] { next(slot); });
        }
    };
    for (int slot = 0; slot < clients; ++slot) {
        pool.emplace_back(OrbOCRClient::create());
        OrbOCRClient *client = pool.back().get();
        client->setServiceEndpoint(endpoint);
        client->setClientOption(0);
        OrbOCRSettings s = client->settings();
        s.serviceCaFile = ca;
        s.resultFolder = results.path();
        s.servicePollMs = 100;
        client->setSettings(s);
        QObject::connect(client, &OrbOCRClient::pageOcred, [](QString, int, QString path) { QFile::remove(path); });
        QObject::connect(client, &OrbOCRClient::finished, [&, slot](QString) {
            latencies.push_back(double(clocks[size_t(slot)].nsecsElapsed()) / 1e6);
            ++done;
            // Deferred so that the client's signal returns before the same client is given its
            // next job.
            QTimer::singleShot(0, [&, slot] { next(slot); });
        });
        QObject::connect(client, &OrbOCRClient::error, [&, slot](QString, int, QString message) {
            ++failed;
            errors << message;
            QTimer::singleShot(0, [&, slot] { next(slot); });
        });
    }
    for (int slot = 0; slot < clients; ++slot)
        QTimer::singleShot(0, [&, slot] { next(slot); });
    app.exec();
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    std::sort(latencies.begin(), latencies.end());
    // Picks an existing value by truncated index: with 64 sorted latencies, 0.95 * 63 = 59.85
    // takes index 59 and 0.5 takes 31, the lower middle one. Without finished jobs it gives 0.
    auto at = [&](double q) { return latencies.empty() ? 0.0 : latencies[size_t(q * double(latencies.size() - 1))]; };
    double mean = 0;
    for (double l : latencies)
        mean += l / double(latencies.size());
    // Only finished jobs count towards the rate: 48 done in 120 s give 24 pictures/min, even if
    // others failed in that time.
    std::printf("endpoint %s clients %d jobs %d: done %d failed %d in %.1f s = %.1f pictures/min; "
                "latency ms mean %.0f median %.0f p95 %.0f max %.0f\n",
                qPrintable(endpoint), clients, jobs, done, failed, seconds, done * 60.0 / seconds, mean, at(0.5),
                at(0.95), at(1.0));
    errors.removeDuplicates();
    for (const QString &e : errors)
        std::printf("  error: %s\n", qPrintable(e));
    // The clients go while next and clocks still exist. Both are declared after the pool, so at
    // the end of main they would be destroyed before it, and a signal from a dying client would
    // reach dead objects.
    pool.clear();
    return failed == 0 ? 0 : 1;
}
