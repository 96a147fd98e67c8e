/*
 * Checks how OrbShell starts programs, opens files and shows a file in its folder. Two tests
 * replace the outgoing request with an interceptor and inspect what would have been sent, while
 * one lets the call travel over a private D-Bus session bus to a fake file manager living on a
 * second thread. That bus is started in initTestCase, and its address has to be in the environment
 * before anything opens the session bus. The interceptor is shared state of OrbShell, so cleanup()
 * clears it after each test.
 */
#include <OrbShell.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Stands in for the desktop's file manager on a private session bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    QString startupId;

public slots:
    // Runs on the service thread, so the test must synchronise with that thread before it reads
    // the two fields.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown = uris;
        this->startupId = startupId;
    }
};

} // namespace

class tst_OrbShell : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;

private slots:
    void initTestCase()
    {
        // A private session bus, so the real D-Bus call can be watched.
        m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // The daemon prints its address on standard output, one line, hence the wait for readable
        // data. If it does not start, the environment stays untouched and the D-Bus test skips
        // itself.
        if (m_bus.waitForStarted(5000) && m_bus.waitForReadyRead(5000)) {
            const QByteArray address = m_bus.readLine().trimmed();
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        }
    }
    void cleanupTestCase()
    {
        // With --nofork the daemon runs until it is ended here. Waiting lets QProcess see the exit
        // before it is destroyed.
        m_bus.kill();
        m_bus.waitForFinished(5000);
    }
    // The interceptors capture locals of a test by reference, so none may outlive its test, even
    // one that a failed check ends early.
    void cleanup() { OrbShell::setInterceptor({}); }

    // Arguments reach the program exactly as given: no shell splits or expands them.
    void startDetachedPassesArgumentsVerbatim()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString out = dir.filePath("args.txt");
        // For sh -c, the first argument after the script becomes $0, here the output path, and the
        // other four become "$@", printed one per line. The text goes to a .tmp file that is then
        // renamed, so args.txt appears only when complete and the polling below cannot read half
        // of it.
        const QStringList args{"-c", "printf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out,
                               "a b", "\"quoted\"", "; touch injected", "$HOME"};
        QVERIFY(OrbShell::startDetached("/bin/sh", args));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 5000);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QString("a b\n\"quoted\"\n; touch injected\n$HOME\n"));
        QVERIFY(!QFile::exists(dir.filePath("injected")));
    }

    void startDetachedOfMissingProgramFails()
    {
        QVERIFY(!OrbShell::startDetached("/nonexistent/Sheetfix", {"a", "a"}));
    }

    void explorerParameters_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The space in "Ann Lee" stays unquoted in the expected text; only the slashes change.
        QTest::newRow("forward slashes") << "C:/Users/Ann Lee/Documents/scan.xlsx"
                                         << "/e, /select, C:\\Users\\Ann Lee\\Documents\\scan.xlsx";
        QTest::newRow("already native") << "D:\\out\\a-1.xlsx" << "/e, /select, D:\\out\\a-1.xlsx";
    }
    void explorerParameters()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(OrbShell::explorerSelectParameters(path), expected);
    }

    // The file manager is asked for the file itself; when none answers, the folder is opened.
    void showInFolderAsksFileManagerThenFallsBack()
    {
        QList<OrbShell::Request> seen;
        bool fileManagerAnswers = true;
        OrbShell::setInterceptor([&](const OrbShell::Request &r) {
            seen << r;
            // The return value plays the outcome of the request: false for ShowItems means that no
            // file manager answered.
            return r.kind == OrbShell::Request::ShowItems ? fileManagerAnswers : true;
        });
        const QString path = "/tmp/out dir/scan 1.xlsx";
        QVERIFY(OrbShell::showInFolder(path));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, OrbShell::Request::ShowItems);
        QCOMPARE(seen[0].program, QString("org.freedesktop.FileManager1"));
        QCOMPARE(seen[0].arguments, QStringList{QUrl::fromLocalFile(path).toString()});

        seen.clear();
        fileManagerAnswers = false;
        QVERIFY(OrbShell::showInFolder(path));
        // The refused ShowItems comes first, then OpenUrl with the parent folder, "/tmp/out dir".
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].kind, OrbShell::Request::OpenUrl);
        QCOMPARE(QUrl(seen[1].url).toLocalFile(), QString("/tmp/out dir"));
    }

    // Without an interceptor the file manager gets ShowItems([file url], "") over the session bus.
    void showInFolderCallsFileManagerOverDBus()
    {
        if (m_bus.state() != QProcess::Running || !QDBusConnection::sessionBus().isConnected())
            QSKIP("no dbus-daemon to run a private session bus");
        QThread serviceThread;
        FakeFileManager manager;
        manager.moveToThread(&serviceThread);
        serviceThread.start();
        // A separate named connection, so the call really passes through the daemon instead of
        // staying within the connection that sessionBus() returns.
        QDBusConnection service = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), "fm");
        QVERIFY(service.isConnected());
        QVERIFY(service.registerService("org.freedesktop.FileManager1"));
        QVERIFY(service.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));

        const QString path = "/tmp/out dir/scan 1.xlsx";
        QVERIFY(OrbShell::showInFolder(path));
        // An empty call that blocks until the manager's thread has handled what was queued for it
        // earlier, so the fields are settled when read below.
        QMetaObject::invokeMethod(&manager, [] {}, Qt::BlockingQueuedConnection);
        QCOMPARE(manager.shown, QStringList{QUrl::fromLocalFile(path).toString()});
        QCOMPARE(manager.startupId, QString());

        service.unregisterObject("/org/freedesktop/FileManager1");
        service.unregisterService("org.freedesktop.FileManager1");
        QDBusConnection::disconnectFromBus("fm");
        serviceThread.quit();
        serviceThread.wait();
        manager.moveToThread(thread());
    }

    void openFileUsesLocalFileUrl()
    {
        QList<OrbShell::Request> seen;
        OrbShell::setInterceptor([&](const OrbShell::Request &r) { seen << r; return true; });
        // The "#" is the point of this name: left unescaped in a URL it would begin a fragment,
        // and the local path would come back as "/tmp/a ".
        QVERIFY(OrbShell::openFile("/tmp/a #1.xlsx"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, OrbShell::Request::OpenUrl);
        QCOMPARE(QUrl(seen[0].url).toLocalFile(), QString("/tmp/a #1.xlsx"));
    }
};

QTEST_GUILESS_MAIN(tst_OrbShell)
#include "tst_orbshell.moc"
