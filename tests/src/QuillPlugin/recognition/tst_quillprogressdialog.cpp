/*
 * Checks the conversion dialog: which of its three pages is shown, what its labels say, and what
 * its buttons send out. Child widgets are looked up by object name, so those names are part of
 * what the tests fix. Requests to the shell are caught by an interceptor and collected in a list,
 * and usage events are read back from the shared collector; init() empties both before each test.
 * Most checks work on a dialog that is never shown, while the closing tests run exec() and click a
 * button from inside its event loop.
 */
#include <QuillProgressDialog.h>

#include <IOrbSingleton.h>
#include <OrbCollector.h>
#include <OrbFormHelper.h>
#include <OrbSettings.h>
#include <OrbShell.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Never returns null: qFatal() ends the program when no child has this name and type, so callers
// can use the result at once.
template <typename T> T *part(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no part %s", name);
    return widget;
}

// Asks isHidden() and not isVisible(), because children of a dialog that was never shown are not
// visible even on the current page. Names are joined with commas, so two open pages give
// "waitingPage,errorPage" and fail the comparison instead of passing on the first match.
QString visiblePage(QWidget *dialog)
{
    QStringList shown;
    for (const char *name : {"waitingPage", "resultPage", "errorPage"}) {
        if (!part<QWidget>(dialog, name)->isHidden())
            shown << QString::fromLatin1(name);
    }
    return shown.join(',');
}

// An event counts only in the Convert category with an empty label and a value of -1, so one sent
// with extra data is not accepted.
bool sawEvent(const QString &action)
{
    for (const OrbUsageEvent &e : IOrbSingleton<OrbCollector>::getInstance()->recentEvents()) {
        if (e.category == "Convert" && e.action == action && e.label.isEmpty() && e.value == -1)
            return true;
    }
    return false;
}

} // namespace

class tst_QuillProgressDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<OrbShell::Request> m_requests;

private slots:
    void initTestCase()
    {
        OrbSettings::setStoreFile(m_dir.filePath("settings.ini"));
        OrbSettings::setValue(OrbSettings::UsageEventsEnabled, true);
        // Set before a dialog exists; pagesFollowTheLastSlot expects this address in the mail
        // link.
        OrbSettings::setValue(OrbSettings::FeedbackAddress, "help@example.org");
        // Records each request for the tests to inspect. The lambda holds this, so the test object
        // has to outlive the requests.
        OrbShell::setInterceptor([this](const OrbShell::Request &r) { m_requests << r; return true; });
    }
    void init()
    {
        m_requests.clear();
        IOrbSingleton<OrbCollector>::getInstance()->clearRecentEvents();
    }

    // The window has a fixed size and can be closed, but not resized, minimised or maximised.
    void startsOnWaitingPage()
    {
        QuillProgressDialog dialog("Convert");
        QCOMPARE(dialog.size(), QSize(450, 250));
        QCOMPARE(dialog.getFormHelperPtr()->title(), QString("Convert"));
        QVERIFY(!dialog.getFormHelperPtr()->isResizable());
        QVERIFY(!dialog.getFormHelperPtr()->isMaximumVisible());
        QVERIFY(!dialog.getFormHelperPtr()->isMinimumVisible());
        QVERIFY(dialog.getFormHelperPtr()->isCloseVisible());
        QCOMPARE(visiblePage(&dialog), QString("waitingPage"));
        QCOMPARE(part<QPushButton>(&dialog, "btnCancel")->text(), QString("Cancel"));
        QCOMPARE(part<QPushButton>(&dialog, "btnCancel")->size(), QSize(80, 25));
        // The animation is drawn into the program folder by the build.
        QVERIFY(dialog.movie());
        QVERIFY(dialog.movie()->isValid());
        // A count of 0 means the format can't tell its frames and 1 means a still picture, so only
        // a larger number proves an animation.
        QVERIFY(dialog.movie()->frameCount() > 1);
        QCOMPARE(part<QLabel>(&dialog, "movieLabel")->size(), QSize(180, 60));
    }

    // Each slot shows its own page, whatever was shown before.
    void pagesFollowTheLastSlot()
    {
        QuillProgressDialog dialog("Convert");
        dialog.waiting(100);
        QCOMPARE(part<QLabel>(&dialog, "progressLabel")->text(), QString("Converting...100%"));
        QVERIFY(!part<QPushButton>(&dialog, "btnCancel")->isEnabled()); // filed: nothing left to cancel
        dialog.done("/out/scan.xlsx");
        QCOMPARE(visiblePage(&dialog), QString("resultPage"));
        QCOMPARE(part<QLabel>(&dialog, "completedLabel")->text(), QString("Conversion completed."));
        QCOMPARE(part<QLabel>(&dialog, "pathLabel")->text(), QString("/out/scan.xlsx"));
        QCOMPARE(part<QPushButton>(&dialog, "btnOpen")->text(), QString("Open"));
        QCOMPARE(part<QPushButton>(&dialog, "btnOpenFolder")->text(), QString("Open Folder"));

        dialog.error("Identity failed.");
        QCOMPARE(visiblePage(&dialog), QString("errorPage"));
        QCOMPARE(part<QLabel>(&dialog, "errorLabel")->text(),
                 QString("Conversion failed !\r\nPlease contact us for assistance."));
        const QString feedback = part<QLabel>(&dialog, "feedbackLabel")->text();
        QCOMPARE(feedback, QString("Email: <a href=\"mailto:help@example.org\">help@example.org</a>"));
        QVERIFY(part<QLabel>(&dialog, "feedbackLabel")->openExternalLinks());
        // The reason is shown as plain text, so a kept result's path reaches the user.
        const QString kept = "The result could not be filed in the save folder: disk full. It is kept at /tmp/<r>.xlsx.";
        dialog.error(kept);
        QCOMPARE(part<QLabel>(&dialog, "errorReasonLabel")->text(), kept);
        // As rich text, the r in angle brackets within the path could be taken for a tag and
        // vanish from the message.
        QCOMPARE(part<QLabel>(&dialog, "errorReasonLabel")->textFormat(), Qt::PlainText);
        QVERIFY(!part<QLabel>(&dialog, "errorReasonLabel")->isHidden());
        // An empty reason hides the label instead of leaving a blank line on the page.
        dialog.error(QString());
        QVERIFY(part<QLabel>(&dialog, "errorReasonLabel")->isHidden());

        // Going back to the waiting page also undoes earlier state: Cancel, disabled at 100, works
        // again and the old result path is cleared.
        dialog.waiting(7);
        QCOMPARE(visiblePage(&dialog), QString("waitingPage"));
        QVERIFY(part<QPushButton>(&dialog, "btnCancel")->isEnabled());
        QCOMPARE(part<QLabel>(&dialog, "pathLabel")->text(), QString());
    }

    // Both buttons check the file when clicked. For a missing file they send no request, and no
    // "Open" event is recorded.
    void openButtonsActOnExistingFileOnly()
    {
        const QString file = m_dir.filePath("out dir/scan.xlsx");
        // QFile doesn't create folders, so this has to come before open(). The space in the folder
        // name tests that paths survive the conversion to a URL.
        QDir().mkpath(m_dir.filePath("out dir"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        QuillProgressDialog dialog("Convert");
        dialog.done(m_dir.filePath("out dir/missing.xlsx"));
        part<QPushButton>(&dialog, "btnOpen")->click();
        part<QPushButton>(&dialog, "btnOpenFolder")->click();
        QVERIFY(m_requests.isEmpty());
        QVERIFY(!sawEvent("Open"));

        dialog.done(file);
        part<QPushButton>(&dialog, "btnOpen")->click();
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, OrbShell::Request::OpenUrl);
        // Converted back to a local path, so the check doesn't depend on how the space was
        // encoded.
        QCOMPARE(QUrl(m_requests[0].url).toLocalFile(), file);
        QVERIFY(sawEvent("Open"));

        // Emptied so that the count of 1 below belongs to the second button alone.
        m_requests.clear();
        part<QPushButton>(&dialog, "btnOpenFolder")->click();
        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, OrbShell::Request::ShowItems);
        QCOMPARE(m_requests[0].arguments, QStringList{QUrl::fromLocalFile(file).toString()});
        QVERIFY(sawEvent("Open folder"));
        // What Explorer is given on Windows for the same path.
        QCOMPARE(OrbShell::explorerSelectParameters("C:/Users/me/out dir/scan.xlsx"),
                 QString("/e, /select, C:\\Users\\me\\out dir\\scan.xlsx"));
    }

    void cancelEmitsAndAccepts()
    {
        QuillProgressDialog dialog("Convert");
        QSignalSpy cancelled(&dialog, &QuillProgressDialog::cancelOperartion);
        // exec() blocks, so the click is queued beforehand and fires once the dialog's event loop
        // runs.
        QTimer::singleShot(0, part<QPushButton>(&dialog, "btnCancel"), &QPushButton::click);
        // Cancelling ends the dialog as Accepted, while closingWithoutCancel expects Rejected. A
        // caller can tell the two apart by the result code as well as by the signal.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(cancelled.count(), 1);
    }

    void closingWithoutCancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("title bar") << "title";
        QTest::newRow("error page Close") << "close";
    }
    void closingWithoutCancel()
    {
        // The inner block controls the dialog's lifetime: the "Close" event must be absent after
        // exec() returns and present once the destructor has run.
        QFETCH(QString, how);
        {
            QuillProgressDialog dialog("Convert");
            QSignalSpy cancelled(&dialog, &QuillProgressDialog::cancelOperartion);
            // Opens the error page for both rows, since the Close button belongs to it.
            dialog.error(QString());
            QAbstractButton *button = how == "title" ? dialog.getFormHelperPtr()->closeButton()
                                                     : part<QPushButton>(&dialog, "btnClose");
            QTimer::singleShot(0, button, &QAbstractButton::click);
            QCOMPARE(dialog.exec(), int(QDialog::Rejected));
            QCOMPARE(cancelled.count(), 0);
            QVERIFY(!sawEvent("Close"));
        }
        QVERIFY(sawEvent("Close")); // sent when the dialog goes
    }
};

// Widgets need the full application object that QTEST_MAIN creates.
QTEST_MAIN(tst_QuillProgressDialog)
#include "tst_quillprogressdialog.moc"
