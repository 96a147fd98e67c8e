/*
 * Exercises the worker that turns marked areas of a PDF page into an Excel workbook, and checks
 * its signals, the usage events recorded and the files left on disk. One generated single-page
 * PDF, one engine and one preview frame serve the whole run, so init() resets the shared items,
 * render limit and event list between tests. Several tests call the worker's slots or invoke its
 * client's methods by name, so they need no recognition engine. threadedConversion instead runs
 * the complete path with the worker in its own thread and skips itself when the helper program is
 * absent.
 */
#include <QuillIdentForRectWorker.h>

#include <IOrbSingleton.h>
#include <OrbCell.h>
#include <OrbCollector.h>
#include <OrbExcel.h>
#include <OrbOCRClient.h>
#include <OrbPDFPreviewFrame.h>
#include <OrbPdfViewer.h>
#include <OrbSettings.h>
#include <OrbSheet.h>
#include <QuillEngine.h>
#include <ZebPdfPage.h>

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QThread>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// At 72 dots per inch one painter unit equals one point, so with zero margins the drawing uses the
// same 300 by 300 coordinates as the page. The path is returned unchanged so that the call can
// stand in an assignment.
QString writePdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(300, 300), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.drawRect(QRectF(20, 20, 200, 100));
    painter.drawText(QRectF(30, 30, 100, 30), QStringLiteral("Cell"));
    // Completes the document before the path goes back to a caller that opens it at once.
    painter.end();
    return path;
}

// Has to return void because a failing QVERIFY expands to a plain return. Such a failure leaves
// only this helper: the test is marked as failed, but the caller carries on.
void writeWorkbook(const QString &path)
{
    OrbExcel excel(path, false);
    OrbSheet *sheet = excel.newSheet(QStringLiteral("Sheet1"));
    excel.append(sheet);
    OrbCell *cell = sheet->newCell(0, 0);
    cell->asString(QStringLiteral("recognised"));
    sheet->append(cell);
    QVERIFY(excel.saveAs(path));
}

// Joins category and action with a slash, for example "Convert/Upload Picture", so that one
// contains() call checks both parts.
QStringList eventActions()
{
    QStringList actions;
    for (const OrbUsageEvent &e : IOrbSingleton<OrbCollector>::getInstance()->recentEvents())
        actions << e.category + "/" + e.action;
    return actions;
}

// Braces are literal characters in QDir's wildcards, so {abc}.jpeg matches and photo.jpeg does
// not. This keeps unrelated pictures in the shared temporary folder out of the comparison.
QStringList picturesIn(const QString &folder)
{
    return QDir(folder).entryList({"{*}.jpeg"}, QDir::Files);
}

} // namespace

class tst_QuillIdentForRectWorker : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // No worker is handed this engine, yet results are expected in the save folder set on it. It
    // therefore lives for the whole run and goes only in cleanupTestCase().
    QuillEngine *m_engine = nullptr;
    OrbPDFPreviewFrame *m_frame = nullptr;
    QString m_pdf;

private slots:
    void initTestCase()
    {
        // The store file is switched before the first setValue(), so the setting below lands in
        // the temporary folder. Usage events are turned on because several tests look for them.
        OrbSettings::setStoreFile(m_dir.filePath("settings.ini"));
        OrbSettings::setValue(OrbSettings::UsageEventsEnabled, true);
        m_engine = new QuillEngine;
        m_engine->setSavePath(m_dir.filePath("save"));
        m_pdf = writePdf(m_dir.filePath("scan.pdf"));
        m_frame = new OrbPDFPreviewFrame(nullptr);
        m_frame->openDocument(m_pdf);
        QCOMPARE(m_frame->pdfViewer()->pageCount(), 1);
    }
    void cleanupTestCase()
    {
        // Deleted in the reverse order of creation, so the frame never outlives the engine.
        delete m_frame;
        delete m_engine;
    }
    // Runs before every test and every data row. Without it, the zero render limit of the last
    // snapshotFailures row would spoil later conversions, and events of one test could satisfy the
    // checks of the next.
    void init()
    {
        m_frame->pdfViewer()->clearItems();
        ZebPdfPage::setMaxRenderPixels(80'000'000);
        IOrbSingleton<OrbCollector>::getInstance()->clearRecentEvents();
    }

    // A null frame gives exactly one error with an empty message and no step. doWork() is called
    // directly in this thread, so the counts are final when it returns.
    void noPreviewFrame()
    {
        QuillIdentForRectWorker worker(nullptr, m_pdf);
        QSignalSpy errors(&worker, &QuillIdentForRectWorker::sigIdentityError);
        QSignalSpy steps(&worker, &QuillIdentForRectWorker::sigIdentityStep);
        worker.doWork();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QString());
        QCOMPARE(steps.count(), 0);
    }

    // Rendering that never yields an image, or no area at all, fails the snapshot;
    // no picture is left in the temporary folder.
    void snapshotFailures_data()
    {
        QTest::addColumn<bool>("withArea");
        QTest::addColumn<qint64>("maxPixels");
        QTest::newRow("no area") << false << qint64(80'000'000);
        QTest::newRow("every render null") << true << qint64(0);
    }
    void snapshotFailures()
    {
        QFETCH(bool, withArea);
        QFETCH(qint64, maxPixels);
        // In the "no area" row the viewer keeps the empty item list that init() left.
        if (withArea)
            m_frame->pdfViewer()->addItem(QRectF(20, 20, 200, 100));
        ZebPdfPage::setMaxRenderPixels(maxPixels);
        // The temporary folder is shared with other programs, so the test compares listings from
        // before and after instead of expecting an empty one.
        const QStringList before = picturesIn(QDir::tempPath());

        QuillIdentForRectWorker worker(m_frame, m_pdf);
        QSignalSpy total(&worker, &QuillIdentForRectWorker::sigAllStepNumChanged);
        QSignalSpy steps(&worker, &QuillIdentForRectWorker::sigIdentityStep);
        QSignalSpy errors(&worker, &QuillIdentForRectWorker::sigIdentityError);
        worker.doWork();
        QCOMPARE(total.count(), 1);
        QCOMPARE(total[0][0].toInt(), 3);
        QCOMPARE(steps.count(), 1);
        // The announced total is 3, yet this first step carries 4, so the step argument can't be
        // read as a count of finished steps out of the total.
        QCOMPARE(steps[0][0].toInt(), 4);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QString("Snap to file failed."));
        QCOMPARE(picturesIn(QDir::tempPath()), before);
    }

    // A job the client ends without a recognised page reports nothing at all.
    void finishedWithoutPageGivesNoDone()
    {
        QuillIdentForRectWorker worker(m_frame, m_pdf);
        QSignalSpy done(&worker, &QuillIdentForRectWorker::sigIdentityDone);
        QSignalSpy errors(&worker, &QuillIdentForRectWorker::sigIdentityError);
        // invokeMethod() returns false when no method matches the name and arguments, hence the
        // QVERIFY. The client lives in this thread, so the call is direct and the spies are up to
        // date on return.
        QVERIFY(QMetaObject::invokeMethod(worker.client(), "finished", Q_ARG(QString, m_pdf)));
        QCOMPARE(done.count(), 0);
        QCOMPARE(errors.count(), 0);
    }

    // The client's page report is filed; its end then reports the filed workbook.
    void pageThenFinishedFilesAndReports()
    {
        const QString download = m_dir.filePath("download.xlsx");
        writeWorkbook(download);
        QuillIdentForRectWorker worker(m_frame, m_pdf);
        QSignalSpy steps(&worker, &QuillIdentForRectWorker::sigIdentityStep);
        QSignalSpy done(&worker, &QuillIdentForRectWorker::sigIdentityDone);
        QVERIFY(QMetaObject::invokeMethod(worker.client(), "pageOcred", Q_ARG(QString, m_pdf), Q_ARG(int, 0),
                                          Q_ARG(QString, download)));
        // Step 1 follows the page report, while sigIdentityDone waits for the client's finished.
        QCOMPARE(steps.count(), 1);
        QCOMPARE(steps[0][0].toInt(), 1);
        QCOMPARE(done.count(), 0);
        QVERIFY(QMetaObject::invokeMethod(worker.client(), "finished", Q_ARG(QString, m_pdf)));
        QCOMPARE(done.count(), 1);
        // The workbook takes its name from the document, not from the download: scan.pdf gives
        // scan.xlsx although the file delivered was download.xlsx.
        QCOMPARE(done[0][0].toString(), QDir(m_dir.filePath("save")).filePath("scan.xlsx"));
        QVERIFY(eventActions().contains("Convert/Convert successful!"));
    }

    // A result that arrives after the user cancelled is dropped: nothing is filed.
    void resultAfterCancelIsNotFiled()
    {
        QuillIdentForRectWorker worker(m_frame, m_pdf);
        QSignalSpy errors(&worker, &QuillIdentForRectWorker::sigIdentityError);
        QSignalSpy steps(&worker, &QuillIdentForRectWorker::sigIdentityStep);
        const QString download = m_dir.filePath("late.xlsx");
        QFile late(download);
        QVERIFY(late.open(QIODevice::WriteOnly));
        late.write("not even a workbook");
        late.close();
        // Listing a folder that doesn't exist gives an empty list, so the comparison also works
        // when this test runs alone.
        const QStringList before = QDir(m_dir.filePath("save")).entryList(QDir::Files);
        // The cancel must come first, since the test is about a result that is already on its way
        // at that moment.
        worker.slotCancel();
        worker.slotPageOcred(m_pdf, 0, download);
        QCOMPARE(QDir(m_dir.filePath("save")).entryList(QDir::Files), before);
        QCOMPARE(steps.count(), 0);
        QCOMPARE(errors.count(), 0);
        QVERIFY(worker.resultPath().isEmpty());
        // The late download is removed as well, not merely ignored.
        QVERIFY(!QFile::exists(download));
    }

    // A page report whose file doesn't exist ends in one error that names the path. Step 1 is not
    // sent and resultPath() stays empty.
    void missingDownloadIsReported()
    {
        QuillIdentForRectWorker worker(m_frame, m_pdf);
        QSignalSpy errors(&worker, &QuillIdentForRectWorker::sigIdentityError);
        QSignalSpy steps(&worker, &QuillIdentForRectWorker::sigIdentityStep);
        const QString gone = m_dir.filePath("gone.xlsx");
        worker.slotPageOcred(m_pdf, 0, gone);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QString("Result file: %1 is not exist").arg(gone));
        QCOMPARE(steps.count(), 0);
        QVERIFY(worker.resultPath().isEmpty());
    }

    // The whole road on the embedded engine, threaded as the identification command
    // runs it: steps 4, 4, 3, 1 in the GUI thread, then the filed workbook; the
    // rendered picture is gone afterwards.
    void threadedConversion()
    {
        // An unset variable reads as an empty string, so the check then looks for the helper in
        // the root folder and normally skips.
        if (!QFileInfo::exists(qEnvironmentVariable("GRIDLIFT_PROGRAM_DIR") + "/gridlift-recognizer"))
            QSKIP("the recognition helper is not built");
        m_frame->pdfViewer()->addItem(QRectF(10, 10, 220, 120));
        const QStringList before = picturesIn(QDir::tempPath());

        auto *thread = new QThread;
        auto *worker = new QuillIdentForRectWorker(m_frame, m_pdf);
        QCOMPARE(worker->client()->thread(), QThread::currentThread());
        worker->moveToThread(thread);
        // The worker already belongs to the new thread here, so started() runs doWork() there. On
        // finished(), deleteLater() lets the worker be destroyed as its thread winds down.
        connect(thread, SIGNAL(started()), worker, SLOT(doWork()));
        connect(thread, SIGNAL(finished()), worker, SLOT(deleteLater()));
        QList<int> steps;
        QList<bool> inGuiThread;
        QString result, error;
        // Passing this as context makes the lambdas run in the test object's thread, so the local
        // variables they fill are touched by one thread only.
        connect(worker, &QuillIdentForRectWorker::sigIdentityStep, this, [&](int speed) {
            steps << speed;
            // thread->thread() is the thread in which the QThread object was created, here the GUI
            // thread, and not the one it manages.
            inGuiThread << (QThread::currentThread() == thread->thread());
        });
        connect(worker, &QuillIdentForRectWorker::sigIdentityDone, this, [&](const QString &file) { result = file; });
        connect(worker, &QuillIdentForRectWorker::sigIdentityError, this, [&](const QString &msg) { error = msg; });
        thread->start();
        // The wait keeps processing events, which the queued signals need to arrive. It ends on an
        // error too, so a failure doesn't use up the full 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!result.isEmpty() || !error.isEmpty(), 60000);
        // The thread must have stopped before its object is deleted, as destroying a running
        // QThread aborts the program.
        thread->quit();
        thread->wait();
        delete thread;
        // Handles deferred deletions still pending in this thread, which a running test would
        // otherwise not reach before the checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Compared first, so that a failed conversion shows its own message in the test log.
        QCOMPARE(error, QString());
        QCOMPARE(steps, (QList<int>{4, 4, 3, 1}));
        QVERIFY(!inGuiThread.contains(false));
        QCOMPARE(result, QDir(m_dir.filePath("save")).filePath("scan.xlsx"));
        QVERIFY(QFileInfo::exists(result));
        QCOMPARE(picturesIn(QDir::tempPath()), before);
        const QStringList actions = eventActions();
        for (const char *action : {"Convert/Render Picture", "Identify/Identify to Excel", "Convert/Upload Picture",
                                   "Convert/Convert successful!"})
            QVERIFY2(actions.contains(action), action);
    }

    // An upload report becomes step 3, and a client error is passed on with its text unchanged.
    // Each also leaves its own usage event.
    void clientErrorAndUpload()
    {
        QuillIdentForRectWorker worker(m_frame, m_pdf);
        QSignalSpy errors(&worker, &QuillIdentForRectWorker::sigIdentityError);
        QSignalSpy steps(&worker, &QuillIdentForRectWorker::sigIdentityStep);
        QVERIFY(QMetaObject::invokeMethod(worker.client(), "fileUploaded", Q_ARG(QString, m_pdf)));
        QCOMPARE(steps.count(), 1);
        QCOMPARE(steps[0][0].toInt(), 3);
        QVERIFY(QMetaObject::invokeMethod(worker.client(), "error", Q_ARG(QString, m_pdf), Q_ARG(int, 0),
                                          Q_ARG(QString, QString("service down"))));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QString("service down"));
        const QStringList actions = eventActions();
        QVERIFY(actions.contains("Convert/Upload Picture"));
        QVERIFY(actions.contains("Convert/Identity failed"));
    }
};

// The viewer needs an application with GUI support. The moc output is included below because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_QuillIdentForRectWorker)
#include "tst_quillidentforrectworker.moc"
