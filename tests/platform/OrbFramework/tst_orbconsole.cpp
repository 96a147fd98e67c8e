// The services inside a console program (QCoreApplication only): nothing may
// try to show a widget or wait for a user.

#include <OrbCWLogin.h>
#include <OrbCollaborator.h>
#include <OrbCollector.h>
#include <OrbLoginManager.h>
#include <OrbMessageBox.h>
#include <OrbSettings.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_OrbConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The store and data paths must point into the temporary directory before reload, so that
        // the login manager reads an empty store and not the user's own settings.
        QVERIFY(m_dir.isValid());
        OrbSettings::setStoreFile(m_dir.filePath("Gridlift.ini"));
        OrbSettings::setDataDir(m_dir.filePath("data"));
        IOrbSingleton<OrbCollaborator>::getInstance()->loginManager()->reload();
    }

    void promptsDoNotBlock()
    {
        // With nobody signed in the prompt answers false at once; after a sign-in it answers true,
        // again without a dialog.
        QVERIFY(!IOrbSingleton<OrbLoginManager>::getInstance()->loginPrompt(OrbLaunchSignInRequired));
        QVERIFY(IOrbSingleton<OrbCollaborator>::getInstance()->loginManager()->signIn(
            OrbUser("Ada", "ada@example.org")));
        QVERIFY(IOrbSingleton<OrbLoginManager>::getInstance()->loginPrompt(OrbLaunchSignIn));
        // The message box has nobody to ask here, so it must return the OK button by itself.
        QCOMPARE(OrbMessageBox::information("Conversion failed.", OrbIconError), OrbOkButton);
    }

    void eventsWork()
    {
        QSignalSpy spy(IOrbSingleton<OrbCollector>::getInstance(), &OrbCollector::eventSent);
        IOrbSingleton<OrbCollector>::getInstance()->sendEvent("Convert", "Open", "", -1);
        // The record file is checked only after flush, which has to have written the event by
        // then.
        IOrbSingleton<OrbCollector>::getInstance()->flush();
        QCOMPARE(spy.count(), 1);
        QVERIFY(QFileInfo(OrbCollector::recordFile()).size() > 0);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_OrbConsole)
#include "tst_orbconsole.moc"
