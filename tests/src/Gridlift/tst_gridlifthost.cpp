/*
 * Runs the main form and the guide dialog against a settings file and an engine that init creates
 * afresh for every test and cleanup removes. Forms and dialogs are locals of the tests, so they
 * are gone before the engine is. Process-wide state that a single test changes, such as the
 * program folder variable or the message box interceptor, is put back by scope guards. User input
 * is imitated with synthetic drag, drop and mouse events.
 */
#include <OrbMessageBox.h>
#include <OrbRibbonStyle.h>
#include <QuillGuideDialog.h>
#include <QuillMainForm.h>
#include <QuillUIFacade.h>

#include <OrbSettings.h>
#include <OrbUtilityApp.h>
#include <QuillEngine.h>
#include <ZebCommon.h>

#include <QCheckBox>
#include <QMdiArea>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

// The host's main form and guide without the plug-in: the test program's folder has no
// plug-in, as an installation that lost it would not.
class tst_GridliftHost : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstShowOpensOneChildWithoutPlugin();
    void resizeIsAnnounced();
    void themeStoredOnClose();
    void droppedDocumentOpens();
    void documentFile_data();
    void documentFile();
    void guideCentresOnResize();
    void guideStoresOnlyOnTryNow_data();
    void guideStoresOnlyOnTryNow();
    void guideRightDragDoesNotMove();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuillEngine> m_engine;
};

void tst_GridliftHost::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The store is redirected before the engine is built, so settings used from its constructor
    // onwards belong to this test's folder.
    OrbSettings::setStoreFile(m_dir->filePath(QStringLiteral("Gridlift.ini")));
    m_engine = std::make_unique<QuillEngine>();
}

void tst_GridliftHost::cleanup()
{
    // Reverse order of init: the engine goes while its settings file still exists, and the folder
    // goes last.
    m_engine.reset();
    OrbSettings::setStoreFile(QString());
    m_dir.reset();
}

void tst_GridliftHost::firstShowOpensOneChildWithoutPlugin()
{
    // The program folder of this test is one without the plug-in.
    const QByteArray programDir = qgetenv("GRIDLIFT_PROGRAM_DIR");
    // Must be set before exePath is called below, because that function reads the variable. The
    // guard restores the earlier value even when a failed check returns early.
    qputenv("GRIDLIFT_PROGRAM_DIR", m_dir->path().toLocal8Bit());
    auto restore = qScopeGuard([&] { qputenv("GRIDLIFT_PROGRAM_DIR", programDir); });
    QuillMainForm form;
    form.initMainForm(exePath());
    QCOMPARE(form.windowTitle(), QStringLiteral("Navim Gridlift"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.getMdiArea()->subWindowList().size(), 1);
    QVERIFY(form.uiFacade()->getFacades().isEmpty());
    // A missing plug-in leaves an error text and no facades, yet the form still opens with its one
    // child.
    QVERIFY(!form.uiFacade()->loadError().isEmpty());
    // Showing the form again must not add a second child.
    form.hide();
    form.show();
    QCOMPARE(form.getMdiArea()->subWindowList().size(), 1);
    QVERIFY(m_engine->getOrCreateWorkSpaceFrame());
}

void tst_GridliftHost::resizeIsAnnounced()
{
    QuillMainForm form;
    form.initMainForm(exePath());
    form.show();
    QSignalSpy spy(&form, &QuillMainForm::sigResized);
    form.resize(900, 640);
    // The resize may be delivered later by the event loop, so this waits. The last signal is
    // compared because intermediate sizes may be announced first.
    QTRY_VERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().first().toSize(), QSize(900, 640));
}

void tst_GridliftHost::themeStoredOnClose()
{
    auto *style = new OrbRibbonStyle;
    style->setTheme(GridRibbon::OfficeStyle::ThemeFlat);
    // The application takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(style);
    {
        // The inner scope destroys the form before the settings file is read, so whatever it
        // stores while closing is already written.
        QuillMainForm form;
        form.initMainForm(exePath());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(1000, 700);
        form.close();
    }
    QSettings settings(OrbSettings::storeFile(), QSettings::IniFormat);
    // ThemeFlat, set above, has to reach the file as the integer 8, so a change to the stored
    // number shows up here.
    QCOMPARE(settings.value("style/ThemeID").toInt(), 8);
    QVERIFY(settings.contains("MainWindow/ribbonState"));
}

void tst_GridliftHost::droppedDocumentOpens()
{
    // The file has to exist on disk: the last part of this test shows that a missing PDF is
    // refused.
    const QString pdf = m_dir->filePath("dropped.pdf");
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();
    QuillMainForm form;
    form.initMainForm(exePath());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy opened(m_engine.get(), &QuillEngine::sigOpenFile);
    // The document page refuses the stand-in PDF with a notice; answer it.
    OrbMessageBox::setInterceptor([](const QString &, OrbInformationIconType, const QString &, QWidget *) {
        return OrbOkButton;
    });
    // The interceptor is set through a static function and would outlast this test without the
    // guard.
    auto restore = qScopeGuard([] { OrbMessageBox::setInterceptor(nullptr); });

    QMimeData mime;
    // A mixed drag: the text file comes first and is never created, yet the drag is accepted for
    // the PDF, and the drop reports that one file alone.
    mime.setUrls({QUrl::fromLocalFile(m_dir->filePath("notes.txt")), QUrl::fromLocalFile(pdf)});
    const QPoint at(form.width() / 2, form.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), pdf);

    // A drag of nothing the document view opens is refused.
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(m_dir->filePath("missing.pdf"))});
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared beforehand, so acceptance could only come from the form's own handler.
    refused.setAccepted(false);
    QApplication::sendEvent(&form, &refused);
    QVERIFY(!refused.isAccepted());
}

void tst_GridliftHost::documentFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("pdf") << "a.pdf" << true;
    // The extension is matched without regard to case.
    QTest::newRow("capital JPG") << "b.JPG" << true;
    QTest::newRow("gif") << "c.gif" << true;
    QTest::newRow("text") << "d.txt" << false;
    QTest::newRow("workbook") << "e.xlsx" << false;
}

void tst_GridliftHost::documentFile()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // An empty file is enough, since acceptance does not depend on the content.
    QFile f(m_dir->filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(QuillMainForm::isDocumentFile(m_dir->filePath(name)), accepted);
    // The same extension on a file that was never created, such as "missing-a.pdf", is refused.
    QVERIFY(!QuillMainForm::isDocumentFile(m_dir->filePath("missing-" + name)));
}

void tst_GridliftHost::guideCentresOnResize()
{
    QWidget parent;
    QuillGuideDialog dialog(&parent);
    dialog.resize(400, 300);
    dialog.slotResize(QSize(1001, 800));
    // The odd width pins the rounding: 601 / 2 gives 300 in integer division, and 500 / 2 gives
    // 250, so the dialog sits at (300, 250).
    QCOMPARE(dialog.pos(), QPoint((1001 - 400) / 2, (800 - 300) / 2));
}

void tst_GridliftHost::guideStoresOnlyOnTryNow_data()
{
    QTest::addColumn<bool>("tryNow");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("shownNextTime");
    QTest::newRow("try now, ticked") << true << true << false;
    QTest::newRow("try now, clear") << true << false << true;
    // Closing the guide discards the tick, so it is shown again.
    QTest::newRow("closed, ticked") << false << true << true;
}

void tst_GridliftHost::guideStoresOnlyOnTryNow()
{
    QFETCH(bool, tryNow);
    QFETCH(bool, ticked);
    QFETCH(bool, shownNextTime);
    // Starts from true, so a false result must have been stored by the dialog.
    m_engine->setNeedShowGuide(true);
    QWidget mainForm;
    // Stands in for the main form's resize signal.
    QTimer::singleShot(0, [&] {
        auto *guide = qobject_cast<QuillGuideDialog *>(QApplication::activeModalWidget());
        QVERIFY(guide);
        guide->checkBox()->setChecked(ticked);
        if (tryNow)
            QTest::mouseClick(reinterpret_cast<QWidget *>(guide->tryButton()), Qt::LeftButton);
        else
            guide->reject();
    });
    QuillGuideDialog::showGuide(&mainForm);
    QCOMPARE(m_engine->getNeedShowGuide(), shownNextTime);
}

void tst_GridliftHost::guideRightDragDoesNotMove()
{
    QuillGuideDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint before = dialog.pos();
    QTest::mousePress(&dialog, Qt::RightButton, {}, QPoint(20, 20));
    // The move has to name the right button as held, otherwise it would not count as a right drag.
    QMouseEvent move(QEvent::MouseMove, QPoint(80, 60), dialog.mapToGlobal(QPoint(80, 60)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    QTest::mouseRelease(&dialog, Qt::RightButton, {}, QPoint(80, 60));
    QCOMPARE(dialog.pos(), before);

    // The same path with the left button does move the dialog, which proves that the events above
    // were capable of it.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(20, 20));
    // The global position is taken while the dialog is still in place, so it differs from the
    // press point by the drag distance alone.
    QMouseEvent drag(QEvent::MouseMove, QPoint(80, 60), dialog.mapToGlobal(QPoint(80, 60)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drag);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(80, 60));
    // From (20, 20) to (80, 60) is a shift of (60, 40).
    QCOMPARE(dialog.pos(), before + QPoint(60, 40));
}

QTEST_MAIN(tst_GridliftHost)
#include "tst_gridlifthost.moc"
