/*
 * Checks the look of QuillRibbonStatusBar and how its user label follows the shared login manager.
 * That manager is a singleton that outlives each test, so initTestCase() signs out first and the
 * sign-in test signs out again at its end.
 */
#include <QuillRibbonStatusBar.h>

#include <OrbCWLogin.h>
#include <OrbCollaborator.h>
#include <OrbSettings.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

class tst_QuillRibbonStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsSignedInUser();
    void zoomOperationsChangeNothing();

private:
    QTemporaryDir m_dir;
};

void tst_QuillRibbonStatusBar::initTestCase()
{
    // The store is redirected before the login manager is first fetched, so that session changes
    // go to a temporary file.
    OrbSettings::setStoreFile(m_dir.filePath(QStringLiteral("settings.ini")));
    IOrbSingleton<OrbCollaborator>::getInstance()->loginManager()->signOut();
}

void tst_QuillRibbonStatusBar::showsSignedInUser()
{
    QuillRibbonStatusBar bar;
    QCOMPARE(bar.height(), 22);
    QVERIFY(!bar.isSizeGripEnabled());
    QCOMPARE(bar.styleSheet(), QStringLiteral("background: #0A69B8;"));
    bar.initCustomBar();
    QLabel *label = bar.userLabel();
    QVERIFY(label);
    QCOMPARE(label->parentWidget() != nullptr, true);
    QCOMPARE(label->text(), QString()); // nobody signed in yet
    QCOMPARE(label->font().pixelSize(), 11);
    QCOMPARE(label->styleSheet(), QStringLiteral("color:#FFFFFF"));

    OrbCWLogin *login = IOrbSingleton<OrbCollaborator>::getInstance()->loginManager();
    QVERIFY(login->signIn(OrbUser(QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.org"))));
    // Nothing asks the label to refresh; after initCustomBar() the bar has to follow the manager
    // by itself.
    QCOMPARE(label->text(), QStringLiteral("Ada Lovelace"));
    login->signOut();
    QCOMPARE(label->text(), QString());
}

void tst_QuillRibbonStatusBar::zoomOperationsChangeNothing()
{
    QuillRibbonStatusBar bar;
    bar.initCustomBar();
    // A control added by one of the zoom calls would raise this count of direct children.
    const int children = bar.children().size();
    bar.resetZoomValue();
    bar.updateZoomValue(150);
    bar.updateByMouseWheel(true);
    bar.setZoomCtrlVisible(true);
    QCOMPARE(bar.children().size(), children);
}

QTEST_MAIN(tst_QuillRibbonStatusBar)
#include "tst_quillribbonstatusbar.moc"
