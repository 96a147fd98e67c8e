/*
 * Tests a plug-in from its entry point down to its document page, with no host program around it.
 * Commands are created and their slots called directly, so the progress numbers can be checked
 * without waiting for a timer. The document tests build a page frame, then drive it through
 * m_engine, and compare what engine, page list and viewer report, since the three have to agree on
 * the document and the page. As the frame is not handed the engine, init() has to have built one
 * before a test starts.
 */
#include <QuillActionForIdentByRect.h>
#include <QuillApplicationActions.h>
#include <QuillDocumentActions.h>
#include <QuillPdfModuleGroupFrame.h>
#include <QuillPluginEntry.h>

#include <IZebFrameExtension.h>
#include <IZebUIPlugin.h>
#include <OrbCollector.h>
#include <OrbPDFPreviewFrame.h>
#include <OrbPdfViewer.h>
#include <OrbSettings.h>
#include <QuillEngine.h>

#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// The plug-in's chain, its commands' states, the conversion's progress model and the
// document page, without the host.
class tst_QuillPlugin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entryPointAnswersOneFacade();
    void extensionOnlyForWorkspace();
    void registerFactoriesAppends();

    void progressModel_data();
    void progressModel();
    void stepAfterLastShowsHundredAndStops();
    void cancelledMarkDoesNotCarryOver();

    void commandsDisabledWithoutDocument();
    void accountShowsLogin();

    void acceptedSuffix_data();
    void acceptedSuffix();
    void openFillsPageList();
    void engineAsksForPage();
    void escapeAndNewAreaClearAreas();
    void closeShortcutClosesDocument();

private:
    QString makePdf(int pages);

    // Holds the settings file and the documents the tests write; cleanup() deletes it last, once
    // the engine is gone.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuillEngine> m_engine;
};

// The engine is built only after the store file points into the new folder. Clearing the collector
// keeps events of earlier tests out of the checks on events.last().
void tst_QuillPlugin::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    OrbSettings::setStoreFile(m_dir->filePath(QStringLiteral("Gridlift.ini")));
    m_engine = std::make_unique<QuillEngine>();
    IOrbSingleton<OrbCollector>::getInstance()->clearRecentEvents();
}

void tst_QuillPlugin::cleanup()
{
    m_engine.reset();
    OrbSettings::setStoreFile(QString());
    m_dir.reset();
}

// Writes a PDF with the given number of pages, each with a line of text, and returns its path. The
// file name is the same for any count, so a second call in one test would overwrite the first
// document.
QString tst_QuillPlugin::makePdf(int pages)
{
    const QString path = m_dir->filePath(QStringLiteral("three.pdf"));
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 1; i <= pages; ++i) {
        // The first page is there as soon as painting begins, so three pages take only two calls
        // of newPage().
        if (i > 1)
            writer.newPage();
        painter.drawText(QPointF(200, 200), QStringLiteral("Page %1").arg(i));
    }
    // Ending the painter completes the PDF, which has to happen before a caller opens it.
    painter.end();
    return path;
}

// Asking twice has to give the same facade object. The commands are looked up by class name as
// text, so each name in the list must match both the registration and what getName() returns.
void tst_QuillPlugin::entryPointAnswersOneFacade()
{
    IZebUIPluginFacade *first = getUIPluginFacade();
    QVERIFY(first);
    QCOMPARE(getUIPluginFacade(), first);
    for (const char *name : {"QuillActionForAbout", "QuillActionForOption", "QuillActionForIdentByRect",
                             "QuillActionForOpenFile", "QuillActionForNextPage", "QuillActionForPrevPage",
                             "QuillActionForRotate", "QuillActionForZoomIn", "QuillActionForZoomOut",
                             "QuillActionForEditPageNum", "QuillActionForAccount", "QuillActionForFeedback"}) {
        // createCommand() hands over a new object, which the caller deletes.
        std::unique_ptr<OrbBaseAction> command(OrbBaseAction::createCommand(QString::fromLatin1(name)));
        QVERIFY2(command, name);
        QCOMPARE(command->getName(), QString::fromLatin1(name));
    }
}

// The name is compared as a whole: "workspace|PDF" begins with the right word and still gets no
// extension.
void tst_QuillPlugin::extensionOnlyForWorkspace()
{
    std::unique_ptr<IZebUIPlugin> plugin(getUIPluginFacade()->createUIPlugin(nullptr));
    QVERIFY(plugin->getFrameExtension(QStringLiteral("workspace")));
    QVERIFY(!plugin->getFrameExtension(QStringLiteral("workspace|PDF")));
    QVERIFY(!plugin->getFrameExtension(QString()));
}

// Two calls on the same vector must leave two factories; a version that cleared the vector first
// would leave one. The factories belong to the caller, hence qDeleteAll() at the end.
void tst_QuillPlugin::registerFactoriesAppends()
{
    std::unique_ptr<IZebUIPlugin> plugin(getUIPluginFacade()->createUIPlugin(nullptr));
    IZebFrameExtension *extension = plugin->getFrameExtension(QStringLiteral("workspace"));
    QVector<IZebFrameFactory *> factories;
    extension->registerFactories(factories);
    extension->registerFactories(factories);
    QCOMPARE(factories.size(), 2);
    QCOMPARE(factories.first()->getName(), QStringLiteral("PDF"));
    qDeleteAll(factories);
}

// Each step and each tick adds one number to the shown column, even when the value stays the same.
// A step may climb to its share of 100 in whole numbers: with three steps the first ends at 100 /
// 3 = 33.
void tst_QuillPlugin::progressModel_data()
{
    QTest::addColumn<int>("totalSteps"); // 0: no sigAllStepNumChanged
    QTest::addColumn<QList<int>>("stepSpeeds");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("shown");

    QTest::newRow("first step after the opening 5 %") << 3 << QList<int>{4} << 0 << QList<int>{4};
    QTest::newRow("ticks climb by the speed") << 3 << QList<int>{4} << 3 << QList<int>{4, 8, 12, 16};
    // After 32 the next tick would give 36 and is held at 33, where further ticks repeat it: one
    // step and ten ticks make eleven numbers.
    QTest::newRow("ticks stop at the step's share") << 3 << QList<int>{4} << 10
                                                    << QList<int>{4, 8, 12, 16, 20, 24, 28, 32, 33, 33, 33};
    // The second step begins at 33, the end of the first one's share, not at 4 + 4 = 8.
    QTest::newRow("next step jumps to its share") << 3 << QList<int>{4, 4} << 0 << QList<int>{4, 33};
    // Without a total the model counts on five steps, so the first ends at 100 / 5 = 20. One step
    // and 25 ticks give 26 numbers, the last seven of them 20.
    QTest::newRow("five steps of 20 points without a total") << 0 << QList<int>{1} << 25
                                                              << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                                            14, 15, 16, 17, 18, 19, 20, 20, 20, 20,
                                                                            20, 20, 20};
    // A single step owns the whole range, and 60 + 60 = 120 is cut to 98. The 100 is left for the
    // step call that follows the last step.
    QTest::newRow("the timer never shows 100") << 1 << QList<int>{60} << 1 << QList<int>{60, 98};
}

// The slots emit at once and no event loop runs in between, so the spy holds just the numbers
// caused by the calls made here, in their order.
void tst_QuillPlugin::progressModel()
{
    QFETCH(int, totalSteps);
    QFETCH(QList<int>, stepSpeeds);
    QFETCH(int, ticks);
    QFETCH(QList<int>, shown);
    QuillActionForIdentByRect command;
    QSignalSpy spy(&command, &QuillActionForIdentByRect::sigProgress);
    if (totalSteps > 0)
        command.slotAllStepNumChanged(totalSteps);
    for (int speed : stepSpeeds)
        command.slotProgressStep(speed);
    // The ticks come after all the steps, so they climb within the share of the last one.
    for (int i = 0; i < ticks; ++i)
        command.slotUpdateProgress();
    QList<int> seen;
    for (const QList<QVariant> &args : spy)
        seen << args.first().toInt();
    QCOMPARE(seen, shown);
}

// With three steps announced, the fourth call marks the end of the work.
void tst_QuillPlugin::stepAfterLastShowsHundredAndStops()
{
    QuillActionForIdentByRect command;
    command.slotAllStepNumChanged(3);
    for (int speed : {4, 4, 3})
        command.slotProgressStep(speed);
    // Attached after the three regular steps, so that it records only the closing one.
    QSignalSpy spy(&command, &QuillActionForIdentByRect::sigProgress);
    command.slotProgressStep(1);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.takeFirst().first().toInt(), 100);
    // takeFirst() has emptied the spy, so a size of 0 means this tick sent nothing.
    command.slotUpdateProgress();
    QCOMPARE(spy.size(), 0);
}

// One command object can be run again, so doAction() has to reset the mark, the total and the step
// count even when it then returns false.
void tst_QuillPlugin::cancelledMarkDoesNotCarryOver()
{
    QuillActionForIdentByRect command;
    command.slotCancel();
    QVERIFY(command.isCancelled());
    const auto events = IOrbSingleton<OrbCollector>::getInstance()->recentEvents();
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.last().category, QStringLiteral("Identify"));
    QCOMPARE(events.last().action, QStringLiteral("Cancel"));
    // Without a document page the command runs nothing, but it starts from a fresh model.
    QVERIFY(!command.doAction());
    QVERIFY(!command.isCancelled());
    QCOMPARE(command.totalSteps(), 5);
    QCOMPARE(command.stepCount(), 0);
}

// No frame exists in this test, so the commands that work on a document must report themselves
// disabled, while opening a file has to stay possible.
void tst_QuillPlugin::commandsDisabledWithoutDocument()
{
    QuillActionForPrevPage prev;
    QuillActionForNextPage next;
    QuillActionForZoomIn zoomIn;
    QuillActionForRotate rotate;
    QuillActionForIdentByRect ident;
    for (OrbBaseAction *command : std::initializer_list<OrbBaseAction *>{&prev, &next, &zoomIn, &rotate, &ident})
        QVERIFY2(!command->QueryEnable(), qPrintable(command->getName()));
    QuillActionForOpenFile open;
    QVERIFY(open.QueryEnable());
}

void tst_QuillPlugin::accountShowsLogin()
{
    QuillActionForAccount account;
    QVERIFY(account.QueryEnable());
    QCOMPARE(account.getCaption(), QStringLiteral("Login"));
}

// Suffixes are given without the dot and compared regardless of case. A suffix only has to contain
// an accepted one, which is why "jpgx" passes.
void tst_QuillPlugin::acceptedSuffix_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("pdf") << "pdf" << true;
    QTest::newRow("capital Pdf") << "Pdf" << true;
    QTest::newRow("jpeg") << "jpeg" << true;
    QTest::newRow("gif") << "GIF" << true;
    QTest::newRow("longer suffix containing jpg") << "jpgx" << true;
    QTest::newRow("txt") << "txt" << false;
    QTest::newRow("none") << "" << false;
}

void tst_QuillPlugin::acceptedSuffix()
{
    QFETCH(QString, suffix);
    QFETCH(bool, accepted);
    QCOMPARE(QuillPdfModuleGroupFrame::isAcceptedSuffix(suffix), accepted);
}

// The iterator visits items at every depth, a parent before its children, so the texts come out in
// the order shown from top to bottom.
static QStringList pageListTexts(QTreeWidget *list)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        texts << (*it)->text(0);
    return texts;
}

// The frame is built before slotOpenFile(), so that it is there to react to the engine. The list
// starts with the file name, followed by the pages counted from 1, and the first page becomes
// current.
void tst_QuillPlugin::openFillsPageList()
{
    QuillPdfModuleGroupFrame frame;
    const QString pdf = makePdf(3);
    m_engine->slotOpenFile(pdf);
    QCOMPARE(pageListTexts(frame.pageList()), (QStringList{"three.pdf", "P-1", "P-2", "P-3"}));
    QCOMPARE(frame.pageList()->currentItem()->text(0), QStringLiteral("P-1"));
    QCOMPARE(frame.previewFrame()->pdfViewer()->currPageNo(), 1);
    QCOMPARE(m_engine->pageCount(), 3);
    QCOMPARE(m_engine->curPageNo(), 1);
    QCOMPARE(frame.documentPath(), pdf);

    // A text file, a missing file and an empty path change nothing.
    const QString text = m_dir->filePath("notes.txt");
    // This file really exists, so it is refused for its kind; missing.pdf has an accepted suffix
    // and is refused because it is not there.
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hello");
    f.close();
    for (const QString &path : {text, m_dir->filePath("missing.pdf"), QString()}) {
        m_engine->slotOpenFile(path);
        QCOMPARE(frame.documentPath(), pdf);
        QCOMPARE(frame.pageList()->topLevelItem(0)->text(0), QStringLiteral("three.pdf"));
    }
}

void tst_QuillPlugin::engineAsksForPage()
{
    QuillPdfModuleGroupFrame frame;
    m_engine->slotOpenFile(makePdf(3));
    // The request goes to the engine, and both the list's current item and the viewer have to
    // follow it.
    m_engine->slotSetCurPageNo(2);
    QCOMPARE(frame.pageList()->currentItem()->text(0), QStringLiteral("P-2"));
    QCOMPARE(frame.previewFrame()->pdfViewer()->currPageNo(), 2);
    // The file-name item names no page: the shown page stays.
    frame.pageList()->setCurrentItem(frame.pageList()->topLevelItem(0));
    QCOMPARE(frame.previewFrame()->pdfViewer()->currPageNo(), 2);
}

void tst_QuillPlugin::escapeAndNewAreaClearAreas()
{
    QuillPdfModuleGroupFrame frame;
    frame.resize(900, 700);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    m_engine->slotOpenFile(makePdf(1));
    OrbPdfViewer *viewer = frame.previewFrame()->pdfViewer();
    viewer->addItem(QRectF(10, 10, 100, 50));
    QCOMPARE(viewer->allItems().size(), 1);
    QTest::keyClick(&frame, Qt::Key_Escape);
    QCOMPARE(viewer->allItems().size(), 0);
    // Escape removed the first area, so another is needed for the next check to mean anything.
    viewer->addItem(QRectF(10, 10, 100, 50));
    // Emitting the signal by hand plays the start of drawing a new area, at which the earlier ones
    // must go.
    emit frame.previewFrame()->beforeDrawItemSignal();
    QCOMPARE(viewer->allItems().size(), 0);
}

void tst_QuillPlugin::closeShortcutClosesDocument()
{
    QuillPdfModuleGroupFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Keyboard shortcuts work only in the active window, so being exposed is not enough here.
    QApplication::setActiveWindow(&frame);
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    m_engine->slotOpenFile(makePdf(2));
    // Confirms that the document was open, so that the later 0 is a real change.
    QCOMPARE(m_engine->pageCount(), 2);
    QTest::keyClick(&frame, Qt::Key_W, Qt::ControlModifier);
    // Polls while events are processed, so a close that takes effect only after the key press
    // returns is also accepted.
    QTRY_COMPARE(m_engine->pageCount(), 0);
    QCOMPARE(frame.documentPath(), QString());
    QCOMPARE(frame.pageList()->topLevelItemCount(), 0);
    QCOMPARE(frame.previewFrame()->pdfViewer()->pageCount(), 0);
}

QTEST_MAIN(tst_QuillPlugin)
#include "tst_quillplugin.moc"
