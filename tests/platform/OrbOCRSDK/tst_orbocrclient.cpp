/*
 * Runs whole recognition jobs through the client and judges them by three traces: the signals
 * recorded in arrival order, the files in the result folder and the child processes of the test. A
 * test paints a table picture, starts a job on it and polls the recorder, since the outcome
 * arrives by signals while the event loop runs. Tests that cancel or delete then take a snapshot
 * of the events, wait longer and compare, so a late signal fails them. The helper tests also need
 * Linux, because they find child processes through /proc.
 */
#include <OrbOCRClient.h>
#include <OrbOCRParam.h>

#include <SheetEngine.h>
#include <ZebTableView.h>

#include "RecognitionFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

using Recorder = testfixtures::ClientRecorder;

namespace {

// The processes this test started that have not been reaped (zombies included).
QList<qint64> childProcesses()
{
    QList<qint64> children;
    const QString self = QString::number(QCoreApplication::applicationPid());
    // A process can end between the listing and the open; its stat file then fails to open and the
    // entry is skipped. The digit check drops entries such as "." and "self".
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!pid.front().isDigit() || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, the fields after it do not.
        const QString text = QString::fromLocal8Bit(stat.readAll());
        // Searching for the last ")" copes with names that contain brackets themselves. From "12
        // (a b) S 7 1" the text after ") " is "S 7 1", so fields[0] is the state and fields[1] the
        // parent, 7.
        const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // An empty read splits into a single field, so the size is checked before the parent is
        // looked up.
        if (fields.size() > 1 && fields[1] == self)
            children << pid.toLongLong();
    }
    return children;
}

} // namespace

class TstOrbOCRClient : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the run. Pictures lie directly in it and results in a subfolder, so
    // the input never counts as something a job left behind.
    QTemporaryDir m_dir;

    QString resultFolder() const { return m_dir.filePath("results"); }

    QString tablePicture(const QString &name, int rows)
    {
        return testfixtures::writeRuledTablePicture(m_dir.filePath(name + ".jpeg"), rows);
    }

    // The caller owns the client. Settings are read, changed and written back, so only the result
    // folder differs from what the client had.
    OrbOCRClient *newClient(const QString &endpoint = QString())
    {
        OrbOCRClient *client = OrbOCRClient::create();
        client->setServiceEndpoint(endpoint);
        client->setClientOption(0);
        OrbOCRSettings s = client->settings();
        s.resultFolder = resultFolder();
        client->setSettings(s);
        return client;
    }

    static QList<OrbOCRParam *> params(const QString &picture)
    {
        QStringList languages{"English"};
        QList<int> pages{1};
        return {new OrbOCRParam("user@example.com", "service@example.com", languages, OrbOCRParam::OCRExportExcel,
                                pages, picture)};
    }

    // Bare file names without folders, so a full result path must be cut to its file name before
    // comparing.
    QStringList leftovers() const { return QDir(resultFolder()).entryList(QDir::Files); }

private slots:
    void initTestCase() { QVERIFY(QDir().mkpath(resultFolder())); }
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // one job's workbook can't spoil the next check for an empty folder.
    void cleanup()
    {
        for (const QString &f : leftovers())
            QFile::remove(QDir(resultFolder()).filePath(f));
    }
    void recognisesPictureIntoWorkbook();
    void badInput_data();
    void badInput();
    void refusesEmptyOrBusy();
    void cancelStopsQuicklyAndLeavesNothing();
    void startAndDeleteFromWorkerThread();
    void cancelFromDirectSlotDuringJob();
    void destroyDuringJob();
    void helperStartedAhead_data();
    void helperStartedAhead();
};

void TstOrbOCRClient::recognisesPictureIntoWorkbook()
{
    std::unique_ptr<OrbOCRClient> client(newClient("embedded"));
    Recorder rec;
    rec.watch(client.get());
    QVERIFY(client->startRecognition(params(tablePicture("table", 3))));
    // Waiting for either ending lets a failed job stop the wait at once; the comparison below then
    // shows the events that did arrive.
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("finished") || rec.events.contains("error"), 30000);
    QCOMPARE(rec.events, QStringList({"uploaded", "page 1", "finished"}));
    QVERIFY(QFileInfo(rec.resultPath).isAbsolute());
    QVERIFY(QFile::exists(rec.resultPath));

    libxl::IBookT<wchar_t> *book = createXLSBook(false);
    QVERIFY(book->load(rec.resultPath.toStdWString().c_str()));
    libxl::ISheetT<wchar_t> *sheet = book->getSheet(0);
    QVERIFY(sheet);
    QCOMPARE(QString::fromWCharArray(sheet->readStr(0, 0)), QString("Row 1"));
    // The third row's last cell is painted as (2 + 1) * 1000 = 3000. It must come back as a number
    // and not as the text "3000".
    QCOMPARE(sheet->cellType(2, 2), libxl::CellNumber);
    QCOMPARE(sheet->readNum(2, 2), 3000.0);
    book->release();
}

void TstOrbOCRClient::badInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("message");
    // Empty content means that no file is written, so the path names nothing.
    QTest::newRow("missing picture") << QByteArray() << "" << "The picture could not be read.";
    QTest::newRow("damaged picture") << QByteArray("\xff\xd8\xff\xe0 not really a jpeg", 24) << ""
                                     << "The picture could not be read.";
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    blank.save(&buffer, "JPEG");
    QTest::newRow("no table") << bytes << "" << "No table was found in the selected area.";
    // Uses the readable blank picture, so the address is what decides the message.
    QTest::newRow("unknown service") << bytes << "ftp://example.com/service"
                                     << "The recognition service address is not supported: ftp://example.com/service";
}

void TstOrbOCRClient::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, endpoint);
    QFETCH(QString, message);
    // Each row gets its own name, such as "bad-missing-picture.jpeg". Pictures outlive cleanup(),
    // so a shared name could give the missing-picture row a file from another row.
    const QString path = m_dir.filePath(QString("bad-%1.jpeg").arg(QTest::currentDataTag()).replace(' ', '-'));
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    std::unique_ptr<OrbOCRClient> client(newClient(endpoint));
    Recorder rec;
    rec.watch(client.get());
    // Bad input is still accepted here; the failure is reported later through the error signal.
    QVERIFY(client->startRecognition(params(path)));
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("error"), 30000);
    QTest::qWait(100);
    QCOMPARE(rec.errorText, message);
    QVERIFY(!rec.events.contains("finished"));
    QVERIFY(!rec.events.contains("page 1"));
    QCOMPARE(leftovers(), QStringList());
}

void TstOrbOCRClient::refusesEmptyOrBusy()
{
    std::unique_ptr<OrbOCRClient> client(newClient());
    QVERIFY(!client->startRecognition({}));
    // Sixty rows make a picture 40 + 60 * 60 = 3640 pixels high, enough work for the job to be
    // still running when the second start is tried.
    QVERIFY(client->startRecognition(params(tablePicture("busy", 60))));
    QVERIFY(!client->startRecognition(params(tablePicture("busy2", 2))));
    client->cancelRecognition();
}

void TstOrbOCRClient::cancelStopsQuicklyAndLeavesNothing()
{
    std::unique_ptr<OrbOCRClient> client(newClient());
    Recorder rec;
    rec.watch(client.get());
    QVERIFY(client->startRecognition(params(tablePicture("cancel", 60))));
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("uploaded"), 30000);
    QElapsedTimer timer;
    timer.start();
    client->cancelRecognition();
    QVERIFY2(timer.elapsed() < 200, qPrintable(QString::number(timer.elapsed())));
    QTest::qWait(50); // signals queued before the cancel arrive now
    // Taken after the short wait, so signals already under way are allowed, while anything
    // arriving in the next 1.5 seconds fails the comparison.
    const QStringList seen = rec.events;
    QTest::qWait(1500);
    QCOMPARE(rec.events, seen);
    QVERIFY(!rec.events.contains("finished"));
    QCOMPARE(leftovers(), QStringList());
}

void TstOrbOCRClient::startAndDeleteFromWorkerThread()
{
    // The conversion worker starts the job from its own thread on a client that
    // lives in the GUI thread, and deletes the client from there.
    OrbOCRClient *client = newClient();
    Recorder rec;
    rec.watch(client);
    const QString picture = tablePicture("threaded", 60);
    QThread worker;
    QObject context;
    context.moveToThread(&worker);
    worker.start();
    bool started = false;
    // The blocking call keeps the captured locals valid and sets started before it is checked.
    QMetaObject::invokeMethod(&context, [&] { started = client->startRecognition(params(picture)); },
                              Qt::BlockingQueuedConnection);
    QVERIFY(started);
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("uploaded"), 30000);
    // The GUI thread is blocked until the delete returns, so the client's destructor must finish
    // without any event being handled there, or both threads would hang.
    QMetaObject::invokeMethod(&context, [&] { delete client; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
    QTest::qWait(50);
    const QStringList seen = rec.events;
    QTest::qWait(1000);
    QCOMPARE(rec.events, seen);
    // Only a workbook already handed over may stay; it belongs to the receiver.
    QStringList expected;
    // The page report may or may not have arrived before the delete; both outcomes are accepted.
    if (!rec.resultPath.isEmpty())
        expected << QFileInfo(rec.resultPath).fileName();
    QCOMPARE(leftovers(), expected);
}

void TstOrbOCRClient::cancelFromDirectSlotDuringJob()
{
    // A receiver in the client's own thread cancels while the signal is being emitted.
    std::unique_ptr<OrbOCRClient> client(newClient());
    Recorder rec;
    rec.watch(client.get());
    qint64 cancelMs = -1;
    // Connected after the recorder, whose own slot therefore comes first in connection order.
    connect(client.get(), &OrbOCRClient::fileUploaded, this, [&] {
        QElapsedTimer timer;
        timer.start();
        client->cancelRecognition();
        cancelMs = timer.elapsed();
    }, Qt::DirectConnection);
    QVERIFY(client->startRecognition(params(tablePicture("direct", 60))));
    // cancelMs stays -1 until the cancel has returned, so even a cancel measured at 0 ms ends this
    // wait.
    QTRY_VERIFY_WITH_TIMEOUT(cancelMs >= 0, 30000);
    QVERIFY2(cancelMs < 500, qPrintable(QString::number(cancelMs)));
    QTest::qWait(1000);
    QCOMPARE(rec.events, QStringList({"uploaded"}));
    QCOMPARE(leftovers(), QStringList());
    // The client takes the next job after a cancel.
    QVERIFY(client->startRecognition(params(tablePicture("after", 2))));
    client->cancelRecognition();
}

void TstOrbOCRClient::destroyDuringJob()
{
    // Deleting the client while the job runs and reports are queued: the job
    // thread is joined, queued reports are dropped, nothing is left behind.
    for (int delayMs : {0, 300}) {
        QPointer<OrbOCRClient> client(newClient());
        Recorder rec;
        rec.watch(client);
        QVERIFY(client->startRecognition(params(tablePicture("destroy", 60))));
        QTest::qWait(delayMs);
        QElapsedTimer timer;
        timer.start();
        delete client.data();
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(client.isNull());
        const QStringList seen = rec.events;
        QTest::qWait(500);
        QCOMPARE(rec.events, seen);
        QVERIFY(!rec.events.contains("finished"));
        QCOMPARE(leftovers(), QStringList());
    }
}

void TstOrbOCRClient::helperStartedAhead_data()
{
    QTest::addColumn<QStringList>("aheadLanguages");
    QTest::addColumn<bool>("diesWhileWaiting");
    QTest::addColumn<bool>("serves");
    QTest::newRow("same languages") << QStringList{"English"} << false << true;
    // The job asks for English alone, so a helper with a wider set of languages is not used
    // either.
    QTest::newRow("other languages") << QStringList{"English", "Vietnamese"} << false << false;
    QTest::newRow("died while waiting") << QStringList{"English"} << true << false;
}

void TstOrbOCRClient::helperStartedAhead()
{
    // A helper started ahead serves only a job with its languages; any other job runs
    // its own helper, and none is left running afterwards.
    QFETCH(QStringList, aheadLanguages);
    QFETCH(bool, diesWhileWaiting);
    QFETCH(bool, serves);
    // Without this, a child left by an earlier test would upset the count below and could be
    // mistaken for the helper.
    QCOMPARE(childProcesses(), QList<qint64>());
    std::unique_ptr<OrbOCRClient> client(newClient());
    client->prepareRecognition(aheadLanguages);
    QTRY_COMPARE(childProcesses().size(), 1);
    const qint64 ahead = childProcesses().front();
    if (diesWhileWaiting)
        ::kill(pid_t(ahead), SIGKILL);
    Recorder rec;
    rec.watch(client.get());
    QVERIFY(client->startRecognition(params(tablePicture("ahead", 20))));
    QTRY_VERIFY_WITH_TIMEOUT(rec.events.contains("uploaded") || rec.ended(), 30000);
    // Looked up as soon as the upload is reported, before the job's end takes its helper away. A
    // list holding just the first pid means that the early helper does the work; another pid, or a
    // second one, means that it doesn't.
    QCOMPARE(childProcesses() == QList<qint64>{ahead}, serves);
    QTRY_VERIFY_WITH_TIMEOUT(rec.ended(), 30000);
    // The job succeeds in every row, even when the waiting helper was killed.
    QCOMPARE(rec.events, QStringList({"uploaded", "page 1", "finished"}));
    // Polled, because an ended child stays listed as a zombie until it is reaped.
    QTRY_COMPARE(childProcesses(), QList<qint64>());
}

QTEST_MAIN(TstOrbOCRClient)
#include "tst_orbocrclient.moc"
