/*
 * These tests drive the sign-in, settings, usage event and engine services through the same
 * process-wide singletons the application uses. Because those objects outlive a test, settings and
 * records are moved into a new temporary directory before each one and the login state is reloaded
 * from there. Persistence is checked by building a second login manager or by reading the files
 * directly. Dialog tests queue their input first, because the prompt blocks until the dialog
 * closes.
 */
#include <OrbAppInfo.h>
#include <OrbCWLogin.h>
#include <OrbCollaborator.h>
#include <OrbCollector.h>
#include <OrbEngine.h>
#include <OrbLineEdit.h>
#include <OrbLoginDialog.h>
#include <OrbLoginManager.h>
#include <OrbPushButton.h>
#include <OrbSettings.h>
#include <OrbUtilityApp.h>
#include <ZebCommon.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

OrbCWLogin *sharedLogin()
{
    return IOrbSingleton<OrbCollaborator>::getInstance()->loginManager();
}

OrbCollector *collector()
{
    return IOrbSingleton<OrbCollector>::getInstance();
}

// A missing file gives an empty list, the same as a file without lines. Call flush() on the
// collector first, or recent events may not be in the file yet.
QStringList recordLines()
{
    QFile file(OrbCollector::recordFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Runs fill on the next modal dialog once it is shown.
template <typename Dialog, typename Fill>
void whenModal(Fill fill)
{
    // The timer fires inside the event loop of the modal dialog, so whenModal must be called
    // before the prompt that blocks. The function is captured by value because whenModal has
    // returned by then. If no dialog of the wanted type appears in time, the check fails and fill
    // is not run.
    QTimer::singleShot(0, [fill] {
        QTRY_VERIFY(qobject_cast<Dialog *>(QApplication::activeModalWidget()));
        fill(qobject_cast<Dialog *>(QApplication::activeModalWidget()));
    });
}

} // namespace

class tst_OrbServices : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void appInfoKinds();
    void settingsDefaultsAndOverride();
    void signInPersistsAcrossInstances();
    void signOutForgets();
    void implausibleEmailIsRejected();
    void engineLoginSlots();
    void loginDialogSignsIn();
    void loginDialogCancelKeepsState();
    void eventsRecordedNotSent();
    void eventsPostedOnlyWithEndpoint();
    void eventsOffEntirely();
    void recordRotates();
    void eventsFromThreads();
    void engineRegistry();

private:
    // Replaced in init and removed in cleanup, so no test sees files of another.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_OrbServices::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The paths have to change before reload, otherwise the login manager would read the previous
    // store. The recent events live in memory and need clearing separately.
    OrbSettings::setStoreFile(m_dir->filePath(QStringLiteral("config/Gridlift.ini")));
    OrbSettings::setDataDir(m_dir->filePath(QStringLiteral("data")));
    sharedLogin()->reload();
    collector()->clearRecentEvents();
}

void tst_OrbServices::cleanup()
{
    // Pending events are written while this test's data directory is still set and present;
    // flushing later could put them into another test's record.
    collector()->flush();
    OrbLoginManager *manager = IOrbSingleton<OrbLoginManager>::getInstance();
    // The interceptor may hold a reference to a local variable of the finished test, so it must
    // not survive it.
    manager->setInterceptor({});
    OrbSettings::setStoreFile(QString());
    OrbSettings::setDataDir(QString());
    m_dir.reset();
}

void tst_OrbServices::appInfoKinds()
{
    OrbAppInfo *info = IOrbSingleton<OrbAppInfo>::getInstance();
    QCOMPARE(info->appInfoData(3), exePath() + "images/style/");
    QCOMPARE(info->appInfoData(12), exePath() + "images/product/");
    QVERIFY(info->appInfoData(4).endsWith("/Gridlift/"));
    // The two parts join to the full version: "1.0" from kind 23 and "3.50" from kind 22.
    QCOMPARE(info->appInfoData(23) + "." + info->appInfoData(22), QStringLiteral("1.0.3.50"));
    QCOMPARE(info->appInfoData(23), QStringLiteral("1.0"));
    QCOMPARE(info->appInfoData(7), QString());
}

void tst_OrbServices::settingsDefaultsAndOverride()
{
    QCOMPARE(OrbSettings::value(OrbSettings::RecognitionEndpoint).toString(), QString());
    QCOMPARE(OrbSettings::value(OrbSettings::CollectorEndpoint).toString(), QString());
    QCOMPARE(OrbSettings::value(OrbSettings::UsageEventsEnabled).toBool(), true);
    QCOMPARE(OrbSettings::value(OrbSettings::HighlightLowConfidence).toBool(), true);
    QVERIFY(OrbUser::isValidEmail(OrbSettings::value(OrbSettings::ServiceEmail).toString()));
    // A key without a default gives an invalid value, which differs from a valid but empty string.
    QVERIFY(!OrbSettings::defaultValue(QStringLiteral("No/SuchKey")).isValid());

    OrbSettings::setValue(OrbSettings::FeedbackAddress, QStringLiteral("help@company.test"));
    // Reading through a separate settings object shows that the value is stored under the plain
    // key name, in the file inside the temporary directory.
    QSettings file(OrbSettings::storeFile(), QSettings::IniFormat);
    QCOMPARE(file.value(OrbSettings::FeedbackAddress).toString(), QStringLiteral("help@company.test"));
    QVERIFY(OrbSettings::storeFile().startsWith(m_dir->path()));
}

void tst_OrbServices::signInPersistsAcrossInstances()
{
    QSignalSpy changed(sharedLogin(), &OrbCWLogin::currentUserChanged);
    QVERIFY(!sharedLogin()->isLoggedIn());
    // The spaces around the name are there to be trimmed; the restarted manager below must read
    // back the trimmed form.
    QVERIFY(sharedLogin()->signIn(OrbUser(QStringLiteral(" Ada Lovelace "), QStringLiteral("ada@example.org"))));
    QCOMPARE(changed.count(), 1);

    // A new start: a new login manager over a new settings object.
    OrbCWLogin restarted;
    QVERIFY(restarted.isLoggedIn());
    QCOMPARE(restarted.currentUser().name(), QStringLiteral("Ada Lovelace"));
    QCOMPARE(restarted.currentUser().email(), QStringLiteral("ada@example.org"));

    // Only name and e-mail are stored.
    QSettings file(OrbSettings::storeFile(), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Account"));
    QCOMPARE(file.childKeys().size(), 2);

    // A missing name is taken from the address.
    QVERIFY(sharedLogin()->signIn(OrbUser(QString(), QStringLiteral("grace.hopper@example.org"))));
    // The part before the @ becomes the name.
    QCOMPARE(sharedLogin()->currentUser().name(), QStringLiteral("grace.hopper"));
}

void tst_OrbServices::signOutForgets()
{
    QVERIFY(sharedLogin()->signIn(OrbUser(QStringLiteral("Ada"), QStringLiteral("ada@example.org"))));
    sharedLogin()->signOut();
    QVERIFY(!sharedLogin()->isLoggedIn());
    QCOMPARE(sharedLogin()->currentUser().email(), QString());
    QCOMPARE(sharedLogin()->currentUser().name(), QString());

    OrbCWLogin restarted;
    QVERIFY(!restarted.isLoggedIn());
    // The raw bytes are searched, so a sign-out that only marked the account as inactive and left
    // the address in the file would fail.
    QFile file(OrbSettings::storeFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("ada@example.org"));
}

void tst_OrbServices::implausibleEmailIsRejected()
{
    // Each address breaks a rule: empty, no @, nothing after it, nothing before it, a domain
    // without a dot, a space, and a second @. A refused sign-in must also leave nobody signed in.
    for (const char *email : {"", "ada", "ada@", "@example.org", "ada@example", "a b@example.org", "a@b@example.org"}) {
        QVERIFY2(!sharedLogin()->signIn(OrbUser(QStringLiteral("Ada"), QString::fromLatin1(email))), email);
        QVERIFY(!sharedLogin()->isLoggedIn());
    }
    // A stored account with a damaged address counts as nobody.
    OrbSettings::setValue(OrbSettings::AccountEmail, QStringLiteral("broken"));
    OrbCWLogin restarted;
    QVERIFY(!restarted.isLoggedIn());
}

void tst_OrbServices::engineLoginSlots()
{
    OrbEngine engine;
    QVERIFY(!engine.isLogin());
    QVERIFY(sharedLogin()->signIn(OrbUser(QStringLiteral("Ada"), QStringLiteral("ada@example.org"))));
    QVERIFY(engine.isLogin());

    // The second argument tells whether the user is now signed in: true keeps the account, false
    // removes it. The fresh login manager below shows that the removal reached the store too.
    engine.slotLoginFinished(true, true);
    QVERIFY(engine.isLogin());
    // The account command's sign-out.
    engine.slotLoginFinished(true, false);
    QVERIFY(!engine.isLogin());
    QVERIFY(!OrbCWLogin().isLoggedIn());

    QSignalSpy need(&engine, &OrbEngine::sigNeedLogin);
    engine.slotNeedLogin();
    engine.slotNeedLogin();
    // Repeated requests are not merged; each call emits the signal.
    QCOMPARE(need.count(), 2);
}

void tst_OrbServices::loginDialogSignsIn()
{
    whenModal<OrbLoginDialog>([](OrbLoginDialog *dialog) {
        // The button starts disabled and is enabled once a plausible address has been typed. The
        // address goes in as key presses, the way a user would enter it.
        QVERIFY(!dialog->signInButton()->isEnabled());
        dialog->nameEdit()->setText(QStringLiteral("Ada"));
        QTest::keyClicks(dialog->emailEdit(), QStringLiteral("ada@example.org"));
        QVERIFY(dialog->signInButton()->isEnabled());
        dialog->signInButton()->click();
    });
    QVERIFY(IOrbSingleton<OrbLoginManager>::getInstance()->loginPrompt(OrbLaunchSignInRequired));
    QCOMPARE(sharedLogin()->currentUser(), OrbUser(QStringLiteral("Ada"), QStringLiteral("ada@example.org")));
}

void tst_OrbServices::loginDialogCancelKeepsState()
{
    whenModal<OrbLoginDialog>([](OrbLoginDialog *dialog) {
        // A valid address is entered before the cancel, so the test would notice if the dialog
        // signed in on closing.
        dialog->emailEdit()->setText(QStringLiteral("eve@example.org"));
        dialog->reject();
    });
    QVERIFY(!IOrbSingleton<OrbLoginManager>::getInstance()->loginPrompt(0));
    QVERIFY(!sharedLogin()->isLoggedIn());

    int seen = -1;
    // An interceptor answers in place of the dialog and receives the requested page. Nothing is
    // queued to close a dialog here, so showing one would block the test.
    IOrbSingleton<OrbLoginManager>::getInstance()->setInterceptor([&seen](int page) {
        seen = page;
        return false;
    });
    QVERIFY(!IOrbSingleton<OrbLoginManager>::getInstance()->loginPrompt(1));
    QCOMPARE(seen, 1);
}

void tst_OrbServices::eventsRecordedNotSent()
{
    QSignalSpy spy(collector(), &OrbCollector::eventSent);
    QSignalSpy views(collector(), &OrbCollector::screenViewSent);
    collector()->sendEvent(QStringLiteral("Tool"), QStringLiteral("Enter page"), QString(), -1);
    collector()->sendScreenView(QStringLiteral("Main"));
    collector()->sentUtm(QStringLiteral("campaign\twith tab"));
    // Only sendEvent emits eventSent; the screen view has its own signal and the campaign call
    // emits neither, yet all three appear in the recent list and in the record.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QList<QVariant>{"Tool", "Enter page", "", -1}));
    QCOMPARE(views.count(), 1);

    const QList<OrbUsageEvent> recent = collector()->recentEvents();
    QCOMPARE(recent.size(), 3);
    QCOMPARE(recent.at(0).action, QStringLiteral("Enter page"));
    QCOMPARE(recent.at(1).kind, QStringLiteral("screenview"));

    collector()->flush();
    const QStringList lines = recordLines();
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).endsWith("\tevent\tTool\tEnter page\t\t-1"));
    // A record line has six fields separated by tabs. A tab kept from the campaign text would make
    // a seventh, so it must be replaced or removed.
    QCOMPARE(lines.at(2).split('\t').size(), 6);

    // Gives a queued post the chance to start before the counter is checked.
    QCoreApplication::processEvents();
    QCOMPARE(collector()->postsStarted(), 0);
}

void tst_OrbServices::eventsPostedOnlyWithEndpoint()
{
    // The counter belongs to the shared collector and keeps counting across tests, so only the
    // difference means anything.
    const int before = collector()->postsStarted();
    // Unreachable on purpose: the request fails in the background.
    OrbSettings::setValue(OrbSettings::CollectorEndpoint, QStringLiteral("http://127.0.0.1:9/collect"));
    collector()->sendEvent(QStringLiteral("Open"), QStringLiteral("Open"), QString(), -1);
    QTRY_COMPARE(collector()->postsStarted(), before + 1);

    // Only https addresses (and plain http to this machine) are posted to.
    for (const char *endpoint : {"file:///tmp/x", "http://collector.example/collect", "ftp://127.0.0.1/", "https://"}) {
        OrbSettings::setValue(OrbSettings::CollectorEndpoint, QString::fromLatin1(endpoint));
        collector()->sendEvent(QStringLiteral("Open"), QStringLiteral("Open"), QString(), -1);
    }
    // Posts start from the event loop, so the test waits a little before it concludes that none of
    // the four began.
    QTest::qWait(20);
    QCOMPARE(collector()->postsStarted(), before + 1);
}

void tst_OrbServices::eventsOffEntirely()
{
    OrbSettings::setValue(OrbSettings::UsageEventsEnabled, false);
    // The endpoint is one that would be posted to, so only the switch can be what stops the
    // events. With it off there is no signal, no recent entry, no file and no post.
    OrbSettings::setValue(OrbSettings::CollectorEndpoint, QStringLiteral("http://127.0.0.1:9/collect"));
    const int before = collector()->postsStarted();
    QSignalSpy spy(collector(), &OrbCollector::eventSent);
    collector()->sendEvent(QStringLiteral("Convert"), QStringLiteral("Close"), QString(), -1);
    collector()->sendScreenView(QStringLiteral("Main"));
    collector()->flush();
    QTest::qWait(20);
    QCOMPARE(spy.count(), 0);
    QVERIFY(collector()->recentEvents().isEmpty());
    QVERIFY(!QFile::exists(OrbCollector::recordFile()));
    QCOMPARE(collector()->postsStarted(), before);
}

void tst_OrbServices::recordRotates()
{
    // Nothing has been recorded yet, so the data directory may not exist and the test must create
    // it to write the file.
    QVERIFY(QDir().mkpath(OrbSettings::dataDir()));
    {
        // The inner block closes the file, so its full size is on disk before the collector looks
        // at it.
        QFile full(OrbCollector::recordFile());
        QVERIFY(full.open(QIODevice::WriteOnly));
        // Ten bytes of room are left, less than any event line needs, so the next event must move
        // the old file to ".1" unchanged and start a new one.
        full.write(QByteArray(OrbCollector::MaxRecordBytes - 10, 'x'));
    }
    collector()->sendEvent(QStringLiteral("Convert"), QStringLiteral("Open"), QString(), -1);
    collector()->flush();
    QCOMPARE(QFileInfo(OrbCollector::recordFile() + ".1").size(), OrbCollector::MaxRecordBytes - 10);
    QCOMPARE(recordLines().size(), 1);
}

void tst_OrbServices::eventsFromThreads()
{
    // The signal comes in the sending thread; QSignalSpy is not thread-safe.
    QAtomicInt signalled = 0;
    // A direct connection runs the counter in the sending thread, hence the atomic. The receiver
    // is the shared collector, so the connection would outlive this test and its local counter
    // unless it is disconnected below.
    const QMetaObject::Connection counting = connect(collector(), &OrbCollector::eventSent, collector(),
        [&signalled] { signalled.fetchAndAddRelaxed(1); }, Qt::DirectConnection);
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads.append(QThread::create([] {
            for (int i = 0; i < 100; ++i)
                collector()->sendEvent(QStringLiteral("Convert"), QStringLiteral("Render Picture"), QString(), -1);
        }));
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(10000));
        delete thread;
    }
    collector()->flush();
    disconnect(counting);
    // Four threads with 100 events each give 400 signals and 400 record lines, with none lost or
    // run together. The list in memory is capped at MaxRecent.
    QCOMPARE(signalled.loadRelaxed(), 400);
    QCOMPARE(collector()->recentEvents().size(), OrbCollector::MaxRecent);
    QCOMPARE(recordLines().size(), 400);
}

void tst_OrbServices::engineRegistry()
{
    QCOMPARE(OrbUtilityApp::getOrbEngine(), nullptr);
    {
        OrbEngine first;
        OrbEngine second;
        // The first engine registers itself and a second one does not take its place; only an
        // explicit call changes the current engine. Once both are destroyed the registry must
        // answer null, not a dangling pointer.
        QCOMPARE(OrbUtilityApp::getOrbEngine(), &first);
        OrbUtilityApp::setOrbEngine(&second);
        QCOMPARE(OrbUtilityApp::getOrbEngine(), &second);
    }
    QCOMPARE(OrbUtilityApp::getOrbEngine(), nullptr);

    auto *form = new QWidget;
    OrbUtilityApp::setMainForm(form);
    QCOMPARE(OrbUtilityApp::getMainForm(), form);
    delete form;
    // The main form is deleted without telling the registry, which has to notice this by itself.
    QCOMPARE(OrbUtilityApp::getMainForm(), nullptr);
}

// The dialog and widget tests need a full QApplication, which this macro creates.
QTEST_MAIN(tst_OrbServices)
#include "tst_orbservices.moc"
