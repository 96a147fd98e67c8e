#include "OrbLog.h"
#include "OrbQAComponent.h"
#include "OrbQAService.h"
#include "PymQAUpdateThread.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

// The service against stand-ins of the QA component (tests/src/OrbQAService/fakes):
// the client and the link library append what they were called with to the
// file named by QA_FAKE_RECORD, one tab-separated line per call.
class tst_OrbQAService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init and cleanup around each data row as well as each plain test, so rows share
    // neither folder nor record.
    void init();
    void cleanup();

    void loadsAfterClientExitsWithArguments();
    void emptyAccountTextSkipsSetAccount_data();
    void emptyAccountTextSkipsSetAccount();
    void nothingStartsWithoutInstalledClient_data();
    void nothingStartsWithoutInstalledClient();
    void libraryIsTakenOnlyFromInstallFolder();
    void failedLoadRestoresDirectoryAndLaterCallRetries();
    void missingEntryPointsAreReported();
    void callWhileClientRunsUsesLatestArguments();
    void updateThreadSignalsOnlyAfterClientExit_data();
    void updateThreadSignalsOnlyAfterClientExit();
    void secondOfTwoApplicationsSkipsClient();
    void markerOfKilledApplicationDoesNotBlock();

private:
    // Travels through the data table as int, so the enum needs no registration with Qt's type
    // system.
    enum Scenario { ClientMissing, PathAbsent, RelativePath, SettingsMissing };

    static OrbQAService *service() { return IOrbSingleton<OrbQAService>::getInstance(); }
    // Resolves links and dots, so that two spellings of one folder compare equal. A path that does
    // not exist gives an empty string.
    static QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

    // With withPath false the value is stored under another key, which leaves a valid settings
    // file that lacks Path.
    void writeSettings(const QString &path, bool withPath = true);
    void installClient(const QString &folder);
    void installLibrary(const QString &folder, const QString &source = QStringLiteral(QA_FAKE_LINK_FILE));
    void initService(const QString &userName = QStringLiteral("user"),
                     const QString &account = QStringLiteral("account"));
    // The recorded calls, each split into its fields.
    QList<QStringList> records() const;
    QStringList kinds() const;
    int count(const QString &kind) const;
    // Log text written since the start of the current test.
    QString testLog() const;
    // The process has this object as parent, but the callers also hold it in a scoped pointer,
    // which deletes it when the test ends.
    QProcess *startDriver(const QString &logPath, int holdMs);

    QScopedPointer<QTemporaryDir> m_runDir; // TMPDIR of this run
    QString m_logPath;
    // A byte offset into the log, not a count of characters or lines.
    qint64 m_logMark = 0;
    QString m_startDir;

    QScopedPointer<QTemporaryDir> m_work;
    QString m_qaFolder;
    // Current directory during a test. It differs from the installation folder, so a change of
    // directory that is not undone shows up.
    QString m_elsewhere;
    QString m_record;
    QString m_settings;
};

void tst_OrbQAService::initTestCase()
{
    // Semaphore and shared-memory keys are files in the temporary folder; a
    // folder of its own keeps this run apart from anything else on the machine.
    // It sits in the build tree because the stand-in client is run from it and
    // the system's temporary folder may forbid running programs.
    m_runDir.reset(new QTemporaryDir(QCoreApplication::applicationDirPath()
                                     + QStringLiteral("/qa-run-XXXXXX")));
    QVERIFY(m_runDir->isValid());
    // Child processes inherit this, so the driver programs use the same folder for their keys as
    // this process. It is set before the first test touches the service.
    qputenv("TMPDIR", QFile::encodeName(m_runDir->path()));
    m_logPath = m_runDir->filePath(QStringLiteral("qa.log"));
    // One log serves all tests, at INFO because many of the expected lines are INFO lines.
    QVERIFY(OrbLog::initLog(QFile::encodeName(m_logPath).constData(), OrbLog::InfoLevel));
    m_startDir = QDir::currentPath();
    // Checks the files named by the build once, so that a missing helper fails here with its path
    // and not later as a timeout.
    for (const char *file : {QA_FAKE_LINK_FILE, QA_FAKE_BARE_LINK_FILE, QA_FAKE_CLIENT_FILE, QA_DRIVER_FILE})
        QVERIFY2(QFile::exists(QString::fromUtf8(file)), file);
}

void tst_OrbQAService::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
    QDir work(m_work->path());
    // Blanks and quotes in the installation folder must not change the client's command line.
    m_qaFolder = work.filePath(QStringLiteral("QA folder 'one' \"two\""));
    m_elsewhere = work.filePath(QStringLiteral("elsewhere"));
    QVERIFY(work.mkpath(m_qaFolder));
    QVERIFY(work.mkpath(m_elsewhere));
    m_record = work.filePath(QStringLiteral("record.txt"));
    m_settings = work.filePath(QStringLiteral("PymUserQA_CPP.conf"));

    qputenv("QA_FAKE_RECORD", QFile::encodeName(m_record));
    // Environment changes outlast a test, so a delay set by the one before is undone here.
    qputenv("QA_FAKE_CLIENT_SLEEP_MS", "0");
    writeSettings(m_qaFolder);
    OrbQAComponent::setSettingsLocation(m_settings);
    QVERIFY(QDir::setCurrent(m_elsewhere));
    // Taken as the last step, so that text logged by earlier tests and by their cleanup stays
    // before the mark.
    m_logMark = QFileInfo(m_logPath).size();
}

void tst_OrbQAService::cleanup()
{
    // Comes before the folder is removed, because the library was loaded from it and its free call
    // still writes to the record there. Some tests have freed the library already, so a repeated
    // call must do no harm.
    service()->freeUserQALib();
    // The current directory lies inside the work folder, so the process leaves it before it is
    // deleted.
    QDir::setCurrent(m_startDir);
    OrbQAComponent::setSettingsLocation(QString());
    m_work.reset();
}

void tst_OrbQAService::writeSettings(const QString &path, bool withPath)
{
    QSettings settings(m_settings, QSettings::IniFormat);
    // init has already written Path to this file. Without the clear, a later call with withPath
    // false would leave that value in place.
    settings.clear();
    if (withPath)
        settings.setValue(QStringLiteral("Path"), path);
    else
        settings.setValue(QStringLiteral("Other"), path);
    // Writes the file now, so that the status checked next also covers a failed write.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

void tst_OrbQAService::installClient(const QString &folder)
{
    // A failed check in this helper returns only from the helper. The calling test is marked as
    // failed but runs on.
    const QString target = QDir(folder).filePath(OrbQAComponent::updateClientFileName());
    // QFile::copy does not overwrite, so the target must not exist yet.
    QVERIFY(QFile::copy(QStringLiteral(QA_FAKE_CLIENT_FILE), target));
    // The copy takes over the source's permissions. Without the executable bit the client could
    // not be started, and a test would fail for the wrong reason.
    QVERIFY(QFileInfo(target).isExecutable());
}

void tst_OrbQAService::installLibrary(const QString &folder, const QString &source)
{
    // Whatever the source, the copy gets the name the service looks for. That is how the library
    // without entry points takes the place of the full one.
    QVERIFY(QFile::copy(source, QDir(folder).filePath(OrbQAComponent::linkLibraryFileName())));
}

void tst_OrbQAService::initService(const QString &userName, const QString &account)
{
    // The texts hold Chinese and Vietnamese letters, so a loss in the conversion to UTF-16 and
    // back would show in the record.
    QVERIFY(service()->InitUserQALib(7, QRect(10, 20, 300, 40), userName, account,
                                     QString::fromUtf8("first 文本"), QString::fromUtf8("second Việt")));
}

QList<QStringList> tst_OrbQAService::records() const
{
    QList<QStringList> result;
    QFile file(m_record);
    // The file appears with the first recorded call, so a missing file means that nothing has been
    // called yet.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The record ends with a line break, so the split yields an empty last part, which is not
        // a call.
        if (!line.isEmpty())
            result << QString::fromUtf8(line).split(QLatin1Char('\t'));
    }
    return result;
}

QStringList tst_OrbQAService::kinds() const
{
    QStringList result;
    // split gives at least one part even for a line without tabs, so first() is valid here.
    for (const QStringList &record : records())
        result << record.first();
    return result;
}

int tst_OrbQAService::count(const QString &kind) const
{
    // Compares whole entries: "init" does not match a longer kind that contains it.
    return kinds().count(kind);
}

QString tst_OrbQAService::testLog() const
{
    QFile file(m_logPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The offset is applied to the bytes before decoding, since the mark is a file size and a
    // non-ASCII letter takes more than one byte.
    return QString::fromUtf8(file.readAll().mid(int(m_logMark)));
}

QProcess *tst_OrbQAService::startDriver(const QString &logPath, int holdMs)
{
    QProcess *process = new QProcess(this);
    // The driver's output goes straight to this program's output, so no pipe has to be read.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The process gets the environment as it is at this point, so the tests set the client's delay
    // before they call this.
    process->start(QStringLiteral(QA_DRIVER_FILE), {m_settings, logPath, QString::number(holdMs)});
    return process;
}

void tst_OrbQAService::loadsAfterClientExitsWithArguments()
{
    installClient(m_qaFolder);
    installLibrary(m_qaFolder);
    // The delay keeps the client busy long enough for the check right after the call to run before
    // the library is initialised.
    qputenv("QA_FAKE_CLIENT_SLEEP_MS", "300");

    initService();
    QVERIFY(!kinds().contains(QStringLiteral("init"))); // the work goes on in the background
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(QStringLiteral("init")), 10000);

    const QList<QStringList> calls = records();
    // The library calls come after the client's exit, and the account is set before the init call.
    QCOMPARE(kinds(), QStringList({"client-start", "client-exit", "account", "init"}));
    // The client joins its arguments with "|", so this stands for three separate arguments. A
    // folder name split at its blanks would add more.
    QCOMPARE(calls.at(0).at(2), QStringLiteral("/Tray|/TimerIntro|/TimerFinal"));
    // mid(2) drops the kind and the process id.
    QCOMPARE(calls.at(2).mid(2), QStringList({"user", "account"}));
    // Window, left, right, top (the rectangle's bottom is not used), the two texts.
    QCOMPARE(calls.at(3).mid(2, 6),
             QStringList({"7", "10", "309", "20", QString::fromUtf8("first 文本"),
                          QString::fromUtf8("second Việt")}));
    // Loaded with the installation folder as current directory, which is put back afterwards.
    QCOMPARE(canonical(calls.at(3).at(8)), canonical(m_qaFolder));
    // The right edge compared above follows from QRect's inclusive edges: left 10 and width 300
    // give 10 + 300 - 1 = 309.
    QCOMPARE(canonical(QDir::currentPath()), canonical(m_elsewhere));

    const QString log = testLog();
    const QStringList expected = {
        "INFO PymUserQALib Init Start. ",
        "INFO The dll path is:" + OrbQAComponent::linkLibraryPath(m_qaFolder) + ' ',
        "INFO The user name is:user ",
        "INFO QA init success. ",
    };
    int at = 0;
    // Each search starts where the previous line was found, so the lines must appear in this order
    // while others may stand between them.
    for (const QString &line : expected) {
        const int found = log.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(line + "\nin:\n" + log));
        at = found;
    }

    // Once loaded, a further call changes nothing.
    initService(QStringLiteral("other"), QStringLiteral("other"));
    // That nothing happens cannot be polled for, so an unwanted call gets a fixed time to show up.
    QTest::qWait(200);
    // Still the four calls compared above: a second load would have added more.
    QCOMPARE(kinds().size(), 4);

    service()->freeUserQALib();
    QCOMPARE(kinds().last(), QStringLiteral("free"));
    QVERIFY(testLog().contains("INFO QS freed. "));
}

void tst_OrbQAService::emptyAccountTextSkipsSetAccount_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("account");
    // One missing text is enough to skip the account call, so each is tried alone and then both
    // together.
    QTest::newRow("no user name") << QString() << "account";
    QTest::newRow("no account text") << "user" << QString();
    QTest::newRow("neither") << QString() << QString();
}

void tst_OrbQAService::emptyAccountTextSkipsSetAccount()
{
    QFETCH(QString, userName);
    QFETCH(QString, account);
    installClient(m_qaFolder);
    installLibrary(m_qaFolder);

    initService(userName, account);
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(QStringLiteral("init")), 10000);
    // The account call comes before init, so once init is recorded a zero count is final.
    QCOMPARE(count(QStringLiteral("account")), 0);
    const QString log = testLog();
    // The log line with the user name belongs to the skipped step and must be missing too, while
    // the init itself still succeeds.
    QVERIFY(!log.contains("The user name is:"));
    QVERIFY(log.contains("QA init success."));
}

void tst_OrbQAService::nothingStartsWithoutInstalledClient_data()
{
    QTest::addColumn<int>("scenario");
    QTest::newRow("client missing") << int(ClientMissing);
    QTest::newRow("no Path value") << int(PathAbsent);
    QTest::newRow("relative Path, resolvable from the current directory") << int(RelativePath);
    QTest::newRow("no settings file") << int(SettingsMissing);
}

void tst_OrbQAService::nothingStartsWithoutInstalledClient()
{
    QFETCH(int, scenario);
    // The library is in place in all scenarios, so its absence cannot be what stops the service.
    installLibrary(m_qaFolder);
    switch (scenario) {
    case ClientMissing:
        break;
    case PathAbsent:
        // With the client in place, the absent Path value is the only thing wrong.
        installClient(m_qaFolder);
        writeSettings(m_qaFolder, false);
        break;
    case RelativePath: {
        // A complete installation that only a search of the current directory would find.
        const QString relative = QStringLiteral("qa-relative");
        QDir work(m_work->path());
        QVERIFY(work.mkpath(relative));
        installClient(work.filePath(relative));
        installLibrary(work.filePath(relative));
        writeSettings(relative);
        // From here "qa-relative" names a real folder, so the service has to reject the path for
        // being relative and not for being missing.
        QVERIFY(QDir::setCurrent(m_work->path()));
        break;
    }
    case SettingsMissing:
        // The client is installed, but the settings location names a file that was not created.
        installClient(m_qaFolder);
        OrbQAComponent::setSettingsLocation(QDir(m_work->path()).filePath(QStringLiteral("none.conf")));
        break;
    }

    initService();
    // A fixed wait, since the expected result is that nothing is recorded.
    QTest::qWait(300);
    QCOMPARE(kinds(), QStringList());
    const QString log = testLog();
    QVERIFY(log.contains("INFO PymUserQALib Init Start."));
    // The start line shows that the call was taken up; the missing path line shows that it stopped
    // before the library was considered.
    QVERIFY2(!log.contains("The dll path is:"), qPrintable(log));
}

void tst_OrbQAService::libraryIsTakenOnlyFromInstallFolder()
{
    installClient(m_qaFolder);
    // A load by bare file name might find this copy, whereas the service must look in the
    // installation folder only.
    installLibrary(m_elsewhere); // the current directory

    initService();
    QTRY_VERIFY_WITH_TIMEOUT(testLog().contains("ERROR The dll file is not exist."), 10000);
    // The client did run, so the attempt failed at the library and not earlier.
    QCOMPARE(kinds(), QStringList({"client-start", "client-exit"}));
    QCOMPARE(canonical(QDir::currentPath()), canonical(m_elsewhere));
}

void tst_OrbQAService::failedLoadRestoresDirectoryAndLaterCallRetries()
{
    installClient(m_qaFolder);
    const QString libraryPath = QDir(m_qaFolder).filePath(OrbQAComponent::linkLibraryFileName());
    QFile broken(libraryPath);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The file exists, so the attempt gets past the "not exist" case and fails in the load itself.
    broken.write("not a shared library");
    broken.close();

    initService();
    QTRY_VERIFY_WITH_TIMEOUT(testLog().contains("ERROR The PymUserQALink.dll load faild."), 10000);
    QCOMPARE(canonical(QDir::currentPath()), canonical(m_elsewhere));
    QVERIFY(!kinds().contains(QStringLiteral("init")));

    // The failed attempt is replaced by a fresh one.
    QVERIFY(QFile::remove(libraryPath));
    // The copy works only because the broken file was removed first.
    installLibrary(m_qaFolder);
    initService();
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(QStringLiteral("init")), 10000);
    // The retry goes through the whole sequence again, including a second run of the client.
    QCOMPARE(count(QStringLiteral("client-start")), 2);
}

void tst_OrbQAService::missingEntryPointsAreReported()
{
    installClient(m_qaFolder);
    // This library loads, so the failure comes from looking up its functions.
    installLibrary(m_qaFolder, QStringLiteral(QA_FAKE_BARE_LINK_FILE));

    initService();
    QTRY_VERIFY_WITH_TIMEOUT(testLog().contains("ERROR QA init faild."), 10000);
    service()->freeUserQALib();
    // Nothing was initialised, so freeing must not report a release.
    QVERIFY(!testLog().contains("QS freed."));
    QCOMPARE(canonical(QDir::currentPath()), canonical(m_elsewhere));

    // The set-account failure is logged before the init failure.
    const QString text = testLog();
    const int setAccount = text.lastIndexOf("ERROR Set QA user account faild.");
    // lastIndexOf gives -1 for a missing line, which would pass the order check below, so presence
    // is checked first.
    QVERIFY(setAccount >= 0);
    QVERIFY(setAccount < text.lastIndexOf("ERROR QA init faild."));
}

void tst_OrbQAService::callWhileClientRunsUsesLatestArguments()
{
    installClient(m_qaFolder);
    installLibrary(m_qaFolder);
    // Leaves time for the second call to arrive while the client is still running.
    qputenv("QA_FAKE_CLIENT_SLEEP_MS", "400");

    QVERIFY(service()->InitUserQALib(1, QRect(0, 0, 10, 10), "early-user", "early-account",
                                     "early first", "early second"));
    // Waits until the client has really started; otherwise the second call could come before there
    // is a run to join.
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(QStringLiteral("client-start")), 10000);
    QVERIFY(service()->InitUserQALib(9, QRect(5, 6, 10, 10), "late-user", "late-account",
                                     "late first", "late second"));
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(QStringLiteral("init")), 10000);
    // Gives a second init, made with the early arguments, time to appear before the record is
    // compared.
    QTest::qWait(100);

    QCOMPARE(kinds(), QStringList({"client-start", "client-exit", "account", "init"}));
    const QList<QStringList> calls = records();
    QCOMPARE(calls.at(2).mid(2), QStringList({"late-user", "late-account"}));
    // The late rectangle starts at 5 and is 10 wide, so its right edge is 5 + 10 - 1 = 14.
    QCOMPARE(calls.at(3).mid(2, 6), QStringList({"9", "5", "14", "6", "late first", "late second"}));
}

void tst_OrbQAService::updateThreadSignalsOnlyAfterClientExit_data()
{
    QTest::addColumn<bool>("clientInstalled");
    QTest::newRow("client installed") << true;
    QTest::newRow("client missing") << false;
}

void tst_OrbQAService::updateThreadSignalsOnlyAfterClientExit()
{
    QFETCH(bool, clientInstalled);
    if (clientInstalled)
        installClient(m_qaFolder);
    qputenv("QA_FAKE_CLIENT_SLEEP_MS", "200");

    PymQAUpdateThread thread(m_qaFolder);
    // Written by the update thread and read by this one, hence atomic.
    std::atomic<bool> clientEndedFirst(false);
    // The direct connection runs the check in the emitting thread at the moment of the signal. A
    // queued one would look later, when the client might have ended in any case.
    connect(&thread, &PymQAUpdateThread::updateFinished, &thread,
            [&] { clientEndedFirst = kinds().contains(QStringLiteral("client-exit")); },
            Qt::DirectConnection);
    QSignalSpy updated(&thread, &PymQAUpdateThread::updateFinished);
    QSignalSpy finished(&thread, &QThread::finished);
    thread.start();
    QVERIFY(finished.wait(10000));
    // finished is emitted shortly before the thread has really ended, and a QThread must not be
    // destroyed while it runs.
    thread.wait();
    // The thread is used here without the service, so the test removes the run marker itself.
    PymQAUpdateThread::deleteRunMarker();

    // Without a client the thread still ends but does not announce an update.
    QCOMPARE(updated.count(), clientInstalled ? 1 : 0);
    QCOMPARE(bool(clientEndedFirst), clientInstalled);
    QCOMPARE(count(QStringLiteral("client-start")), clientInstalled ? 1 : 0);
}

void tst_OrbQAService::secondOfTwoApplicationsSkipsClient()
{
    installClient(m_qaFolder);
    installLibrary(m_qaFolder);
    // The client runs long enough for the second driver to arrive during the first one's update.
    qputenv("QA_FAKE_CLIENT_SLEEP_MS", "500");

    const QString logA = QDir(m_work->path()).filePath(QStringLiteral("a.log"));
    const QString logB = QDir(m_work->path()).filePath(QStringLiteral("b.log"));
    QScopedPointer<QProcess> a(startDriver(logA, 800));
    QScopedPointer<QProcess> b(startDriver(logB, 800));
    QVERIFY(a->waitForStarted());
    QVERIFY(b->waitForStarted());
    // Read while both processes run, because processId() gives 0 once a process has ended.
    const QStringList pids = {QString::number(a->processId()), QString::number(b->processId())};
    QVERIFY(a->waitForFinished(20000));
    QVERIFY(b->waitForFinished(20000));
    // An exit code of 3 would mean that this driver saw no init of its own within its time limit.
    QCOMPARE(a->exitCode(), 0);
    QCOMPARE(b->exitCode(), 0);

    // One client run for both; both load their link library after it ended.
    const QStringList order = kinds();
    QCOMPARE(order.count("client-start"), 1);
    QCOMPARE(order.count("init"), 2);
    // The first init comes after the only client exit, so the second one does too.
    QVERIFY(order.indexOf("init") > order.indexOf("client-exit"));
    QStringList initPids;
    for (const QStringList &call : records()) {
        if (call.first() == QLatin1String("init"))
            initPids << call.at(1);
    }
    // Which driver initialises first is not fixed, so both lists are sorted before they are
    // compared.
    initPids.sort();
    QStringList sortedPids = pids;
    sortedPids.sort();
    QCOMPARE(initPids, sortedPids);

    int skipped = 0;
    for (const QString &path : {logA, logB}) {
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("QA init success."));
        skipped += text.contains("INFO QA is loaded by other application.") ? 1 : 0;
    }
    // Either driver may win the race, so only the sum is checked: one ran the client and the other
    // skipped it.
    QCOMPARE(skipped, 1);
}

void tst_OrbQAService::markerOfKilledApplicationDoesNotBlock()
{
    installClient(m_qaFolder);
    installLibrary(m_qaFolder);
    // Keeps the client running while the driver is killed, so the driver dies in the middle of its
    // update.
    qputenv("QA_FAKE_CLIENT_SLEEP_MS", "400");

    // The semaphore is made here, so that this process (not the one killed
    // below, which would leave it behind) removes it from the system.
    QSystemSemaphore keeper(OrbQAComponent::semaphoreKey(), 1, QSystemSemaphore::Open);

    // An application that dies while it holds the run marker.
    QScopedPointer<QProcess> doomed(startDriver(QDir(m_work->path()).filePath("doomed.log"), 5000));
    QVERIFY(doomed->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(QStringLiteral("client-start")), 10000);
    // On Unix this sends SIGKILL, so the driver gets no chance to remove its marker.
    doomed->kill();
    QVERIFY(doomed->waitForFinished());
    // The client is a process of its own and outlives the driver. Waiting for its exit keeps its
    // lines out of the second run.
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(QStringLiteral("client-exit")), 10000);

    qputenv("QA_FAKE_CLIENT_SLEEP_MS", "0");
    initService();
    QTRY_VERIFY_WITH_TIMEOUT(kinds().contains(QStringLiteral("init")), 10000);
    // One start came from the killed driver and one from this process, which did not take the
    // marker left behind for a running application.
    QCOMPARE(count(QStringLiteral("client-start")), 2);
    QVERIFY(!testLog().contains("QA is loaded by other application."));
}

// The main function without a GUI creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_OrbQAService)
#include "tst_orbqaservice.moc"
