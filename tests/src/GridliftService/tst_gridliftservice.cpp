// The recognition service on loopback: a real redis-server, gridlift-service
// over TLS and gridlift-worker processes, driven through the recognition client.
#include <JobStore.h>
#include <OrbOCRClient.h>
#include <OrbOCRParam.h>

#include "RecognitionFixtures.h"

#include <hiredis/hiredis.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTcpSocket>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// One redis-server and one gridlift-service run from initTestCase() to cleanupTestCase(), while
// workers are started by the tests that need them and killed by cleanup(). The tests look at the
// system from two sides: through OrbOCRClient over TLS, and straight into Redis through JobStore
// and RedisConnection for state the client does not report. Jobs stay in Redis between tests, so a
// test that counts them has to call flush() first.
class TstGridliftService : public QObject
{
    Q_OBJECT

private:
    // Holds the certificate, key, Redis data, scripts, pictures and results. Being the first
    // member it is destroyed last, after the processes that use its files.
    QTemporaryDir m_dir;
    QString m_redisServer;
    // Kept for the whole run: the service and the workers get it on their command line, so a
    // restarted Redis must come back on the same port.
    int m_redisPort = 0;
    int m_servicePort = 0;
    // Null unless a server has answered; startRedis() reports failure by leaving it so.
    std::unique_ptr<QProcess> m_redis;
    std::unique_ptr<QProcess> m_service;
    std::vector<std::unique_ptr<QProcess>> m_workers;
    // redisPort is the one field set here. Key prefix, stream and group stay at their defaults,
    // and commonOptions() does not set them for the processes either, so both sides depend on the
    // same defaults.
    gridlift::ServiceSettings m_settings;

    // GRIDLIFT_PROGRAM_DIR must be set: without it the path becomes "/gridlift-worker", in the
    // root folder.
    static QString program(const char *name)
    {
        return qEnvironmentVariable("GRIDLIFT_PROGRAM_DIR") + "/" + name;
    }

    QStringList commonOptions() const
    {
        // The short times let a dead worker's job be taken over, and a cancelled one be let go,
        // within the limits the tests wait for. The noise picture in clearErrors_data() has to
        // exceed the upload limit given here.
        return {QString("--redis.port=%1").arg(m_redisPort), "--worker.claim_idle_ms=1500",
                "--worker.heartbeat_ms=200", "--worker.block_ms=200", "--limits.max_upload_bytes=400000"};
    }

    // Redis keeps its data in an append-only file, so a restart loses nothing.
    void startRedis()
    {
        auto redis = std::make_unique<QProcess>();
        // With appendfsync always, a write is on disk before Redis answers it, so what a client
        // was told is stored can be read back after a restart.
        redis->start(m_redisServer, {"--port", QString::number(m_redisPort), "--bind", "127.0.0.1", "--save", "",
                                     "--appendonly", "yes", "--appendfsync", "always", "--dir", m_dir.path()});
        redis->waitForStarted(5000);
        m_settings.redisPort = m_redisPort;
        // Also ends when the process exits, as it does on a port already in use, so a failed
        // attempt does not cost the full five seconds.
        const bool up = QTest::qWaitFor(
            [&] { return gridlift::JobStore(m_settings).ping() || redis->state() != QProcess::Running; }, 5000);
        // An answer alone is not enough: another server on that port could have given it after
        // ours exited. When this fails, the local pointer destroys the QProcess, which kills the
        // process if it still runs.
        if (up && redis->state() == QProcess::Running)
            m_redis = std::move(redis);
    }

    // A recognizer that waits before it starts, so a job can be caught running.
    QString slowRecognizer(int seconds)
    {
        const QString path = m_dir.filePath(QString("slow-recognizer-%1.sh").arg(seconds));
        QFile script(path);
        // exec replaces the shell, so the recognizer keeps the process id the worker started, and
        // "$@" hands on the worker's arguments unchanged.
        if (script.open(QIODevice::WriteOnly))
            script.write(QString("#!/bin/sh\nsleep %1\nexec '%2' \"$@\"\n").arg(seconds).arg(program("gridlift-recognizer")).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The returned pointer belongs to m_workers and is valid until stopWorkers(). With no
    // recognizer given, the option is left out and the worker uses its own default.
    QProcess *startWorker(const QString &recognizer = QString())
    {
        auto p = std::make_unique<QProcess>();
        QStringList args = commonOptions();
        if (!recognizer.isEmpty())
            args << "--worker.recognizer=" + recognizer;
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(program("gridlift-worker"), args);
        p->waitForStarted(5000);
        m_workers.push_back(std::move(p));
        return m_workers.back().get();
    }

    void stopWorkers()
    {
        // kill() gives a worker no chance to settle its job, so one it was holding stays in Redis
        // until a flush(). The wait comes before clear() so that no running QProcess is destroyed.
        for (auto &w : m_workers) {
            w->kill();
            w->waitForFinished(5000);
        }
        m_workers.clear();
    }

    QString tablePicture(const QString &name, int rows)
    {
        return testfixtures::writeRuledTablePicture(m_dir.filePath(name + ".jpeg"), rows);
    }

    // What one recognition left behind: the events in order, the path of the filed result, and an
    // error text that is empty on success.
    struct Run {
        QStringList events;
        QString result;
        QString error;
    };

    // A client of the service at endpoint, trusting caFile, filing into the results folder;
    // adjust changes its settings further.
    std::unique_ptr<OrbOCRClient> serviceClient(const QString &endpoint, const QString &caFile,
                                                const std::function<void(OrbOCRSettings &)> &adjust = {})
    {
        std::unique_ptr<OrbOCRClient> client(OrbOCRClient::create());
        client->setServiceEndpoint(endpoint);
        // The settings are read, changed and written back, so fields not named here keep the
        // client's own values. adjust runs last and can override the ones set here.
        OrbOCRSettings s = client->settings();
        s.serviceCaFile = caFile;
        s.resultFolder = m_dir.filePath("results");
        s.servicePollMs = 100;
        if (adjust)
            adjust(s);
        client->setSettings(s);
        return client;
    }

    // The return value tells just whether the start was accepted; the outcome reaches the
    // ClientRecorder later. One page is asked for, hence the single "page 1" in the expected
    // events.
    static bool start(OrbOCRClient *client, const QString &picture)
    {
        QStringList languages{"English"};
        QList<int> pages{1};
        return client->startRecognition({new OrbOCRParam("user@example.com", "service@example.com", languages,
                                                         OrbOCRParam::OCRExportExcel, pages, picture)});
    }

    // Runs one recognition to its end or to the timeout. A single retry after 100 ms keeps the
    // tests that expect a failure short.
    Run recognise(const QString &endpoint, const QString &picture, const QString &caFile, int timeoutMs = 60000)
    {
        std::unique_ptr<OrbOCRClient> client = serviceClient(endpoint, caFile, [](OrbOCRSettings &s) {
            s.serviceRetries = 1;
            s.serviceRetryDelayMs = 100;
        });
        client->setClientOption(0);
        testfixtures::ClientRecorder rec;
        rec.watch(client.get());
        start(client.get(), picture);
        Run run;
        // qWaitFor() runs the event loop, without which the client's signals could not arrive. A
        // timeout takes precedence over an error text from the client.
        if (!QTest::qWaitFor([&] { return rec.ended(); }, timeoutMs))
            run.error = "timed out";
        run.events = rec.events;
        run.result = rec.resultPath;
        if (run.error.isEmpty())
            run.error = rec.errorText;
        return run;
    }

    // Waits until the store holds exactly one job and it is running.
    bool waitUntilRunning(gridlift::JobStore &store, gridlift::JobInfo *info)
    {
        // The size check comes first because it guards ids[0]. A job left by an earlier test would
        // make the size 2 and let the wait run out, so callers flush() before they submit.
        return QTest::qWaitFor([&] {
            const auto ids = jobIds();
            return ids.size() == 1 && store.info(ids[0], info) == gridlift::JobStore::Status::Ok && info->state == "running";
        }, 10000);
    }

    QString endpoint(const QString &host = "127.0.0.1") const
    {
        return QString("https://%1:%2/service").arg(host).arg(m_servicePort);
    }
    // The certificate is self-signed, so the file the service presents is also the authority a
    // client has to trust.
    QString caFile() const { return m_dir.filePath("cert.pem"); }

    // Ids of the jobs in the store.
    std::vector<std::string> jobIds()
    {
        gridlift::RedisConnection redis(m_settings);
        std::vector<std::string> ids;
        // A failed command leaves r empty and the loop is skipped, so the caller sees no ids
        // rather than an error.
        auto r = redis.command({"KEYS", m_settings.keyPrefix + "*"});
        for (size_t i = 0; r && i < r->elements; ++i) {
            const std::string k(r->element[i]->str, r->element[i]->len);
            // Keys with a further colon after the prefix belong to a job but are not the job
            // itself. With a prefix "p:", "p:42" gives the id "42" and "p:42:x" is skipped;
            // searching from the end of the prefix keeps its own colon from counting.
            if (k.find(':', m_settings.keyPrefix.size()) == std::string::npos)
                ids.push_back(k.substr(m_settings.keyPrefix.size()));
        }
        return ids;
    }

    // Removes the job stream and its consumer group along with the jobs. The tests call it before
    // they start a worker, not while one is reading the stream.
    void flush()
    {
        gridlift::RedisConnection redis(m_settings);
        redis.command({"FLUSHALL"});
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init()
    {
        // Runs before each test and each data row, so clearErrors() can take any file found here
        // as its own.
        QDir(m_dir.filePath("results")).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.filePath("results")));
    }
    void cleanup() { stopWorkers(); }
    void recognisesThroughTheService();
    void clearErrors_data();
    void clearErrors();
    void malformedRequests();
    void wrongCertificateIsRefused();
    void killedWorkerJobIsRetakenAndDoneOnce();
    void resultIsStoredOnce();
    void cancelStopsTheJobOnTheService();
    void brokerRestartLosesNothing();
    void slowClientIsDroppedOthersServed();
    void brokerPasswordIsGiven();
};

void TstGridliftService::initTestCase()
{
    m_redisServer = QStandardPaths::findExecutable("redis-server");
    // A skip inside initTestCase() skips all the tests of the class, not just this function.
    if (m_redisServer.isEmpty())
        QSKIP("redis-server is not installed (tools/deps/service.txt); the service tests need it");
    if (QStandardPaths::findExecutable("openssl").isEmpty())
        QSKIP("openssl is not installed; the service tests make their certificate with it");
    // A certificate for 127.0.0.1 only: "localhost" does not match it.
    QProcess openssl;
    // -nodes leaves the key without a passphrase, so the service can load it unattended. The
    // address stands in subjectAltName as an IP entry because that is what a client compares when
    // it dials an address.
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", m_dir.filePath("key.pem"), "-out",
                              caFile()});
    QVERIFY(openssl.waitForFinished(30000));
    QCOMPARE(openssl.exitCode(), 0);

    // Up to five random ports from 20000 to 39999 are tried. The loop ends early once startRedis()
    // has set m_redis.
    for (int attempt = 0; attempt < 5 && !m_redis; ++attempt) {
        m_redisPort = 20000 + int(QRandomGenerator::global()->bounded(20000));
        startRedis();
    }
    QVERIFY2(m_redis, "redis-server did not start");

    m_service = std::make_unique<QProcess>();
    m_service->setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system pick a free port, which the service then prints. The 2 second timeout
    // is the one slowClientIsDroppedOthersServed() counts on.
    m_service->start(program("gridlift-service"), commonOptions() << "--http.listen_host=127.0.0.1"
                                                                  << "--http.listen_port=0"
                                                                  << "--http.io_timeout_sec=2"
                                                                  << "--http.cert_file=" + caFile()
                                                                  << "--http.key_file=" + m_dir.filePath("key.pem"));
    QVERIFY(m_service->waitForStarted(5000));
    QVERIFY(QTest::qWaitFor([&] { return m_service->canReadLine() || m_service->state() != QProcess::Running; }, 10000));
    const QString line = QString::fromLatin1(m_service->readLine()).trimmed();
    QVERIFY2(line.startsWith("listening "), qPrintable(line));
    // The text "listening " is 10 characters long, so "listening 43127" gives 43127.
    m_servicePort = line.mid(10).toInt();
}

void TstGridliftService::cleanupTestCase()
{
    stopWorkers();
    // The service is stopped before the Redis it uses. Either pointer can be null, since this also
    // runs after initTestCase() skipped or failed.
    for (QProcess *p : {m_service.get(), m_redis.get()})
        if (p) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
}

void TstGridliftService::recognisesThroughTheService()
{
    startWorker();
    const Run run = recognise(endpoint(), tablePicture("table", 3), caFile());
    QCOMPARE(run.events, QStringList({"uploaded", "page 1", "finished"}));
    QFile book(run.result);
    QVERIFY(book.open(QIODevice::ReadOnly));
    // An Excel workbook is a ZIP archive, and those begin with "PK".
    QCOMPARE(book.read(2), QByteArray("PK"));
    QVERIFY(QFileInfo(run.result).isAbsolute());
}

void TstGridliftService::clearErrors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // Random pixels hardly compress, so 900 by 900 of them at quality 100 exceed the 400000 byte
    // limit. An even picture of that size would slip under it; the check on big.size() guards
    // this.
    QImage noise(900, 900, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, QRandomGenerator::global()->generate());
    QByteArray big;
    QBuffer buffer(&big);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "JPEG", 100);
    QVERIFY(big.size() > 400000);
    QTest::newRow("oversized upload") << big << "The picture is larger than the recognition service accepts.";
    QTest::newRow("not a picture") << QByteArray("\xff\xd8\xff\xe0 not really a jpeg", 24)
                                   << "The picture could not be read.";
    // A valid picture that decodes without trouble, so the job fails in the search for a table and
    // not in reading the file.
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QByteArray blankBytes;
    QBuffer blankBuffer(&blankBytes);
    blankBuffer.open(QIODevice::WriteOnly);
    blank.save(&blankBuffer, "JPEG");
    QTest::newRow("no table") << blankBytes << "No table was found in the selected area.";
}

void TstGridliftService::clearErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    startWorker();
    // The row's name becomes part of the file name with its spaces replaced: "no table" gives
    // bad-no-table.jpeg.
    const QString path = m_dir.filePath(QString("bad-%1.jpeg").arg(QTest::currentDataTag()).replace(' ', '-'));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    const Run run = recognise(endpoint(), path, caFile());
    QCOMPARE(run.error, message);
    // The full event list is not compared, because the rows can fail at different stages.
    QVERIFY(!run.events.contains("finished"));
    QCOMPARE(QDir(m_dir.filePath("results")).entryList(QDir::Files), QStringList());
}

void TstGridliftService::malformedRequests()
{
    // Talks HTTP to the service without OrbOCRClient, so that paths, headers and queries can be
    // written by hand.
    httplib::SSLClient client("127.0.0.1", m_servicePort);
    client.set_ca_cert_path(caFile().toStdString().c_str());
    client.enable_server_certificate_verification(true);
    struct Case {
        const char *name;
        std::function<httplib::Result()> send;
        int status;
        const char *message;
    };
    const httplib::Headers who{{"X-Gridlift-User", "user@example.com"}};
    const std::string jpeg = "\xff\xd8\xff\xe0";
    // The lambdas capture client, who and jpeg by reference and run in the loop below, so those
    // must outlive the list. "..%2Fetc" is "../etc" once decoded.
    const std::vector<Case> cases = {
        {"job id not an id", [&] { return client.Post("/service/jobs", {{"X-Gridlift-Job", "../../x"}}, jpeg, "image/jpeg"); },
         400, "The request to the recognition service is not valid."},
        {"languages with a path", [&] { return client.Post("/service/jobs?languages=..%2Fetc", who, jpeg, "image/jpeg"); },
         400, "The request to the recognition service is not valid."},
        {"unknown job", [&] { return client.Get("/service/jobs/00000000-0000-4000-8000-000000000000", who); }, 404,
         "The recognition job is not known to the service."},
        {"no such route", [&] { return client.Get("/service/nothing", who); }, 404,
         "The recognition job is not known to the service."},
    };
    for (const Case &c : cases) {
        const httplib::Result r = c.send();
        // The result is empty when no HTTP response arrived, so it has to be checked before status
        // and body are read.
        QVERIFY2(r, c.name);
        QCOMPARE(r->status, c.status);
        QVERIFY2(r->body.find(c.message) != std::string::npos, c.name);
    }
    // Another user does not see someone else's job.
    startWorker();
    const Run run = recognise(endpoint(), tablePicture("private", 2), caFile());
    QCOMPARE(run.events.last(), QString("finished"));
    // Nothing is flushed here, so jobs of earlier tests are asked for too. The answer is the same
    // 404 an unknown id gets, which does not reveal that the job exists.
    for (const std::string &id : jobIds()) {
        const httplib::Result r = client.Get("/service/jobs/" + id, {{"X-Gridlift-User", "other@example.com"}});
        QVERIFY(r);
        QCOMPARE(r->status, 404);
    }
}

void TstGridliftService::wrongCertificateIsRefused()
{
    startWorker();
    const QString picture = tablePicture("tls", 2);
    const QString refused = "The recognition service's certificate could not be verified.";
    // Not trusted: the certificate is in no store the client uses.
    Run run = recognise(endpoint(), picture, QString());
    // A lone "error" with no "uploaded" before it shows that the client gave up before the picture
    // was handed over.
    QCOMPARE(run.events, QStringList({"error"}));
    QCOMPARE(run.error, refused);
    // Trusted, but made out to another name than the one dialled.
    run = recognise(endpoint("localhost"), picture, caFile());
    QCOMPARE(run.events, QStringList({"error"}));
    QCOMPARE(run.error, refused);
}

void TstGridliftService::killedWorkerJobIsRetakenAndDoneOnce()
{
    flush();
    // The first worker's recognizer is slow, so the worker is killed while the job runs.
    QProcess *first = startWorker(slowRecognizer(30));

    std::unique_ptr<OrbOCRClient> client = serviceClient(endpoint(), caFile());
    testfixtures::ClientRecorder rec;
    rec.watch(client.get());
    QVERIFY(start(client.get(), tablePicture("retake", 3)));
    gridlift::JobStore store(m_settings);
    gridlift::JobInfo info;
    QVERIFY(waitUntilRunning(store, &info));
    // The job stays assigned to the dead worker until its idle time of 1500 ms has passed. The
    // second worker uses the default recognizer, so it finishes without the 30 second sleep.
    first->kill();
    first->waitForFinished(5000);
    startWorker();
    QVERIFY(QTest::qWaitFor([&] { return rec.ended(); }, 60000));
    QVERIFY2(rec.errorText.isEmpty(), qPrintable(rec.errorText));
    // The client sees one unbroken run; the lost attempt leaves no trace in its events.
    QCOMPARE(rec.events, QStringList({"uploaded", "page 1", "finished"}));
    QVERIFY(QFile::exists(rec.resultPath));
    const auto ids = jobIds();
    QCOMPARE(int(ids.size()), 1);
    QCOMPARE(store.info(ids[0], &info), gridlift::JobStore::Status::Ok);
    QCOMPARE(info.state, std::string("done"));
    // One attempt by the killed worker and one by its successor.
    QCOMPARE(info.attempts, 2);
    // Nothing is left pending on the queue.
    gridlift::RedisConnection redis(m_settings);
    auto pending = redis.command({"XPENDING", m_settings.stream, m_settings.group});
    QVERIFY(pending);
    // In the short form of XPENDING the first element of the reply is the number of entries
    // delivered but not yet acknowledged.
    QCOMPARE(pending->element[0]->integer, 0LL);
}

void TstGridliftService::resultIsStoredOnce()
{
    // Two workers finishing the same job: the first result stays, the second is dropped.
    flush();
    gridlift::JobStore store(m_settings);
    // flush() removed the consumer group and no worker runs in this test, so the group has to be
    // made before take() can read from it.
    QVERIFY(store.ensureGroup());
    const std::string id = "11111111-2222-4333-8444-555555555555";
    QCOMPARE(store.submit(id, "owner", "English", "picture"), gridlift::JobStore::Status::Ok);
    // Submitting the same id again is reported as Exists, so a repeated upload is told apart from
    // a new job.
    QCOMPARE(store.submit(id, "owner", "English", "picture"), gridlift::JobStore::Status::Exists);
    gridlift::TakenJob job;
    QCOMPARE(store.take("a", &job), gridlift::JobStore::Status::Ok);
    QCOMPARE(job.id, id);
    bool run = false;
    QCOMPARE(store.begin(job, "a", &run), gridlift::JobStore::Status::Ok);
    QVERIFY(run);
    QCOMPARE(store.finish(job, "first"), gridlift::JobStore::Status::Ok);
    QCOMPARE(store.finish(job, "second"), gridlift::JobStore::Status::Finished);
    std::string book;
    QCOMPARE(store.result(id, &book), gridlift::JobStore::Status::Ok);
    QCOMPARE(book, std::string("first"));
    // A finished job taken again is settled without running.
    QCOMPARE(store.begin(job, "b", &run), gridlift::JobStore::Status::Finished);
    // run was still true from the first begin(), so this shows that the second call cleared it.
    QVERIFY(!run);
}

void TstGridliftService::cancelStopsTheJobOnTheService()
{
    flush();
    startWorker(slowRecognizer(30));
    std::unique_ptr<OrbOCRClient> client = serviceClient(endpoint(), caFile());
    testfixtures::ClientRecorder rec;
    rec.watch(client.get());
    QVERIFY(start(client.get(), tablePicture("cancel", 3)));
    // The job must be in the store before the cancel, or there would be nothing for the service to
    // mark.
    QVERIFY(QTest::qWaitFor([&] { return rec.events.contains("uploaded"); }, 10000));
    QElapsedTimer timer;
    timer.start();
    client->cancelRecognition();
    // cancelRecognition() has to return long before the 30 second recognizer could end. The state
    // is read right afterwards without waiting, so the service must have recorded the cancel by
    // the time the call returns.
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    const auto ids = jobIds();
    QCOMPARE(int(ids.size()), 1);
    gridlift::JobStore store(m_settings);
    gridlift::JobInfo info;
    QCOMPARE(store.info(ids[0], &info), gridlift::JobStore::Status::Ok);
    QCOMPARE(info.state, std::string("cancelled"));
    // The worker notices and lets the job go: nothing pending after its next heartbeat.
    gridlift::RedisConnection redis(m_settings);
    QVERIFY(QTest::qWaitFor([&] {
        auto pending = redis.command({"XPENDING", m_settings.stream, m_settings.group});
        return pending && pending->element[0]->integer == 0;
    }, 5000));
    // Three polling intervals of 100 ms, in which a late "finished" or "error" would still reach
    // the recorder.
    QTest::qWait(300);
    QCOMPARE(rec.events, QStringList({"uploaded"}));
}

void TstGridliftService::brokerRestartLosesNothing()
{
    // Redis goes away while a job runs and comes back: the client waits it out
    // (its requests are repeated), the worker stores the result once it can.
    flush();
    startWorker(slowRecognizer(2));
    std::unique_ptr<OrbOCRClient> client = serviceClient(endpoint(), caFile(), [](OrbOCRSettings &s) {
        // Redis is away for at least 2.5 seconds, so this client gets more retries than the single
        // one recognise() allows.
        s.serviceRetries = 8;
        s.serviceRetryDelayMs = 200;
    });
    testfixtures::ClientRecorder rec;
    rec.watch(client.get());
    QVERIFY(start(client.get(), tablePicture("restart", 3)));
    gridlift::JobStore store(m_settings);
    gridlift::JobInfo info;
    QVERIFY(waitUntilRunning(store, &info));
    m_redis->terminate();
    QVERIFY(m_redis->waitForFinished(10000));
    // Cleared so that the check after startRedis() speaks of the new server and not of the stopped
    // one.
    m_redis.reset();
    // Longer than the recognizer's sleep of 2 seconds, which began before Redis was stopped.
    QTest::qWait(2500); // the recognition ends while Redis is away
    startRedis();
    QVERIFY2(m_redis, "redis-server did not start again");
    QVERIFY(QTest::qWaitFor([&] { return rec.ended(); }, 30000));
    QVERIFY2(rec.errorText.isEmpty(), qPrintable(rec.errorText));
    QCOMPARE(rec.events, QStringList({"uploaded", "page 1", "finished"}));
    const auto ids = jobIds();
    QCOMPARE(int(ids.size()), 1);
    QCOMPARE(store.info(ids[0], &info), gridlift::JobStore::Status::Ok);
    QCOMPARE(info.state, std::string("done"));
    // Still one attempt: the worker held on to its result through the outage, and the job was not
    // run a second time.
    QCOMPARE(info.attempts, 1);
}

void TstGridliftService::slowClientIsDroppedOthersServed()
{
    // Clients that connect and then send only part of a request hold no thread for long.
    std::vector<int> stalled;
    // The sockets stay open during the recognition below, which must succeed beside them.
    for (int i = 0; i < 20; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(m_servicePort));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        const char partial[] = "\x16\x03\x01"; // the start of a TLS hello, then nothing
        QCOMPARE(int(::send(fd, partial, 3, 0)), 3);
        stalled.push_back(fd);
    }
    startWorker();
    const Run run = recognise(endpoint(), tablePicture("beside-slow", 2), caFile());
    QCOMPARE(run.events, QStringList({"uploaded", "page 1", "finished"}));
    // Each stalled connection is closed by the service after its read timeout.
    QElapsedTimer timer;
    // The clock starts after the recognition, so the 8 seconds cover just the closing of the
    // stalled connections.
    timer.start();
    for (int fd : stalled) {
        pollfd p{fd, POLLIN, 0};
        // The sockets share one time budget: after 3000 ms, 5000 remain for the next. It is held
        // at 0 because poll() takes a negative timeout as no limit.
        const int waitMs = int(qMax<qint64>(0, 8000 - timer.elapsed()));
        QCOMPARE(poll(&p, 1, waitMs), 1);
        char b;
        // 0 means the service closed the connection and -1 that it was reset; a positive count
        // would mean that it sent data instead.
        QVERIFY(::recv(fd, &b, 1, 0) <= 0);
        ::close(fd);
    }
    // Twenty connections timed out one after another at 2 seconds each would take 40, so this
    // passes only if they are dropped side by side.
    QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
}

// A broker that wants a password is reached only with it (from GRIDLIFT_REDIS_PASSWORD).
void TstGridliftService::brokerPasswordIsGiven()
{
    QProcess guarded;
    // A second server of its own, so the shared Redis keeps running without a password for the
    // other tests.
    const int port = m_redisPort + 1;
    guarded.start(m_redisServer, {"--port", QString::number(port), "--bind", "127.0.0.1", "--save", "",
                                  "--requirepass", "s3cret pass"});
    QVERIFY(guarded.waitForStarted(5000));
    gridlift::ServiceSettings settings;
    settings.redisPort = port;
    // A plain TCP connection shows that the server is up, which ping() cannot do without the
    // password. Without this wait, the failed pings below could merely mean that the server had
    // not started yet.
    QVERIFY(QTest::qWaitFor([&] {
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", quint16(port));
        return probe.waitForConnected(200);
    }, 5000));
    QVERIFY(!gridlift::JobStore(settings).ping());
    settings.redisPassword = "wrong";
    QVERIFY(!gridlift::JobStore(settings).ping());
    // load() gets the program name as its sole argument, so the password can come only from the
    // environment. The variable is removed afterwards, or processes started later would inherit
    // it.
    qputenv("GRIDLIFT_REDIS_PASSWORD", "s3cret pass");
    char name[] = "gridlift-worker";
    char *argv[] = {name};
    std::string error;
    QVERIFY(settings.load(1, argv, &error));
    qunsetenv("GRIDLIFT_REDIS_PASSWORD");
    QCOMPARE(settings.redisPassword, std::string("s3cret pass"));
    QVERIFY(gridlift::JobStore(settings).ping());
    guarded.terminate();
    guarded.waitForFinished(3000);
}

QTEST_MAIN(TstGridliftService)
#include "tst_gridliftservice.moc"

