/*
 * Checks how a second start hands its file to the instance already running, and how a new instance
 * starts up when nobody answers. The program plays both parts: called with --send it only sends
 * and reports the outcome as its exit code, otherwise it runs the tests. In handOver the test
 * process listens, sendFromChild starts the same executable as the sender, and a spy on
 * fileRequested shows what arrived.
 */
#include <OrbSingleInstance.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The sender runs in a child process (this program with --send), as a second start does.
class tst_OrbSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noRunningInstance();
    void handOver_data();
    void handOver();
    void staleSocketIsReplaced();

private:
    int sendFromChild(const QString &file);

    QTemporaryDir m_dir;
    QString m_key;
};

void tst_OrbSingleInstance::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The process id keeps two test runs on one machine from reaching each other's instance.
    m_key = QStringLiteral("GridliftTest%1").arg(QCoreApplication::applicationPid());
}

int tst_OrbSingleInstance::sendFromChild(const QString &file)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--send", m_key, file});
    // Keep serving while the child talks to this instance.
    QElapsedTimer timer;
    timer.start();
    // A single long wait for the child would stop this thread's event loop, so each pass
    // alternates between events and a short wait. The loop gives up after 20 seconds.
    while (child.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        child.waitForFinished(20);
    }
    return child.exitCode();
}

void tst_OrbSingleInstance::noRunningInstance()
{
    OrbSingleInstance instance(m_key + "-none");
    QVERIFY(!instance.sendToRunning(QString(), 500));
}

void tst_OrbSingleInstance::handOver_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("heard");
    QTest::newRow("existing file") << m_dir.filePath("report.pdf") << true;
    QTest::newRow("no file: come to the front") << QString() << true;
    QTest::newRow("missing file is dropped") << m_dir.filePath("missing.pdf") << false;
}

void tst_OrbSingleInstance::handOver()
{
    QFETCH(QString, file);
    QFETCH(bool, heard);
    QFile touch(m_dir.filePath("report.pdf"));
    QVERIFY(touch.open(QIODevice::WriteOnly));
    touch.close();

    OrbSingleInstance running(m_key);
    QVERIFY(running.listen());
    QSignalSpy spy(&running, &OrbSingleInstance::fileRequested);
    // The missing file row also expects 0: a message can be accepted without a signal following
    // it.
    QCOMPARE(sendFromChild(file), 0); // the running instance took it
    if (heard) {
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), file);
    } else {
        // A signal that should not come needs time to show up before the count means anything.
        QTest::qWait(200);
        QCOMPARE(spy.size(), 0);
    }
}

void tst_OrbSingleInstance::staleSocketIsReplaced()
{
    OrbSingleInstance instance(m_key + "-stale");
    // What a crashed instance leaves: a file where the socket was.
    QFile stale(instance.serverName());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    // The plain file must count as nobody running, and listen() must then succeed under the same
    // name.
    QVERIFY(!instance.sendToRunning(QString(), 500));
    QVERIFY(instance.listen());
    QVERIFY(instance.isListening());
}

int main(int argc, char *argv[])
{
    // This must come before qExec, which would read --send as a test option. An empty file
    // argument still counts, so argc is 4 in that row too.
    if (argc == 4 && qstrcmp(argv[1], "--send") == 0) {
        QCoreApplication app(argc, argv);
        OrbSingleInstance sender(QString::fromLocal8Bit(argv[2]));
        return sender.sendToRunning(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    tst_OrbSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orbsingleinstance.moc"
