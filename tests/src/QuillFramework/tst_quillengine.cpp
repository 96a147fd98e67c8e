/*
 * Checks QuillEngine in four areas: settings kept in an ini store, page numbers passed between
 * signals and slots, the meta-object table, and the workspace frame with its plug-in items. Page
 * reports arrive through the slotPDF slots and set the count and current page, against which
 * slotSetCurPageNo limits a request before it emits sigSetCurrentPageNo. For the workspace, a
 * small chain of test classes stands behind the frame: the facade makes a plug-in, the plug-in
 * adds an extension, and the extension registers a factory for the item "PDF".
 */
#include <QuillEngine.h>
#include <QuillWorkspaceFrame.h>

#include <ZebFrameExtension.h>
#include <ZebUIPluginList.h>

#include <OrbAppInfo.h>
#include <OrbCollector.h>
#include <OrbSettings.h>
#include <OrbUtilityApp.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Qt Test runs init() and cleanup() around each test function and each data row, so settings and
// page state do not carry over from one to the next.
class tst_QuillEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshStoreDefaults();
    void languageList_data();
    void languageList();
    void settingsRoundTrip();
    void nonNumericSaveType();
    void guideEventOnlyWhenTurnedOff();
    void pageReportsAlwaysEmit();
    void setCurPageNo_data();
    void setCurPageNo();
    void repeatedRequestEmitsOnce();
    void openFilePassesTextUnchanged();
    void metaObjectLayout();
    void registeredAsApplicationEngine();
    void workspaceFrameCreatedOnce();
    void workspaceWithoutPluginShowsNothing();
    void workspaceShowsPluginItem();

private:
    // Declared before the engine, so it is destroyed after it even if cleanup() did not run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuillEngine> m_engine;
};

void tst_QuillEngine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The store path is switched before the engine is built, so whatever the engine reads, at
    // construction or later, comes from the temporary ini file.
    OrbSettings::setStoreFile(m_dir->filePath(QStringLiteral("Gridlift.ini")));
    m_engine = std::make_unique<QuillEngine>();
    // The collector is a singleton that outlives the engine, so events from an earlier test have
    // to be cleared here.
    IOrbSingleton<OrbCollector>::getInstance()->clearRecentEvents();
}

// Undoes init() in reverse: the engine goes first, while its store path and folder still exist,
// and the folder is deleted last.
void tst_QuillEngine::cleanup()
{
    m_engine.reset();
    OrbSettings::setStoreFile(QString());
    m_dir.reset();
}

void tst_QuillEngine::freshStoreDefaults()
{
    QCOMPARE(m_engine->getLanguage(), QStringList{QStringLiteral("English")});
    QCOMPARE(m_engine->getSaveType(), 0);
    QCOMPARE(m_engine->getNeedShowGuide(), true);
    const QString kind4 = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(4);
    // Without this check the comparison below could pass with two empty strings.
    QVERIFY(!kind4.isEmpty());
    QCOMPARE(m_engine->getSavePath(), kind4);
    QCOMPARE(m_engine->curPageNo(), 0);
    QCOMPARE(m_engine->pageCount(), 0);
    // Reading defaults writes nothing.
    QVERIFY(m_engine->settings()->allKeys().isEmpty());
}

// Stored text is split at commas and nothing else is done to it. "English,,Vietnamese" gives three
// entries, " Indonesian" keeps its leading blank, and empty text gives a list of one empty string
// rather than an empty list.
void tst_QuillEngine::languageList_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two commas keep the empty middle")
        << "English,,Vietnamese" << QStringList{"English", "", "Vietnamese"};
    QTest::newRow("empty string is one empty entry") << "" << QStringList{""};
    QTest::newRow("case kept, no trimming") << "english, Indonesian" << QStringList{"english", " Indonesian"};
}

void tst_QuillEngine::languageList()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, expected);
    // Writes the raw text past setLanguage(), so only the reading side is tested.
    m_engine->settings()->setValue(QuillEngine::LanguageKey, stored);
    QCOMPARE(m_engine->getLanguage(), expected);
}

void tst_QuillEngine::settingsRoundTrip()
{
    m_engine->setLanguage({QStringLiteral("ChineseTaiwan"), QStringLiteral("PortugueseStandard")});
    m_engine->setSavePath(QStringLiteral("/data/out/"));
    m_engine->setSaveType(-1);
    m_engine->setNeedShowGuide(true);
    // Replaces the two languages set above. An empty list is stored as an empty string and read
    // back as one empty entry; the default "English" applies when the key is absent, not when its
    // value is empty.
    m_engine->setLanguage({});
    // Pushes pending changes to the file before a second object reads it.
    m_engine->settings()->sync();

    // A fresh store object on the same file sees the values, stored as specified.
    QSettings other(OrbSettings::storeFile(), QSettings::IniFormat);
    QCOMPARE(other.value(QuillEngine::LanguageKey).toString(), QString());
    QCOMPARE(other.value(QuillEngine::SavePathKey).toString(), QStringLiteral("/data/out/"));
    QCOMPARE(other.value(QuillEngine::SaveTypeKey).toInt(), -1);
    QCOMPARE(m_engine->getLanguage(), QStringList{QString()});
    QCOMPARE(m_engine->getSaveType(), -1);

    // An empty save path is stored as it is, and read as the default save folder,
    // never as the current folder of whichever process files a result.
    m_engine->setSavePath(QString());
    // No sync is needed here, since QSettings objects on the same file within one process see each
    // other's changes at once.
    QCOMPARE(QSettings(OrbSettings::storeFile(), QSettings::IniFormat).value(QuillEngine::SavePathKey).toString(),
             QString());
    QCOMPARE(m_engine->getSavePath(), IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoDefaultSaveDir));
}

void tst_QuillEngine::nonNumericSaveType()
{
    // Text that is not a number reads as 0, the same value a fresh store gives.
    m_engine->settings()->setValue(QuillEngine::SaveTypeKey, QStringLiteral("word"));
    QCOMPARE(m_engine->getSaveType(), 0);
}

void tst_QuillEngine::guideEventOnlyWhenTurnedOff()
{
    OrbCollector *collector = IOrbSingleton<OrbCollector>::getInstance();
    QSignalSpy spy(collector, &OrbCollector::eventSent);
    // Turning the guide on must send no event; only the change to false below does.
    m_engine->setNeedShowGuide(true);
    QCOMPARE(spy.count(), 0);
    m_engine->setNeedShowGuide(false);
    QCOMPARE(m_engine->getNeedShowGuide(), false);
    QCOMPARE(spy.count(), 1);
    // Takes the single recorded emission out of the spy; its values follow the order of the
    // eventSent parameters.
    const QList<QVariant> args = spy.takeFirst();
    QCOMPARE(args.at(0).toString(), QStringLiteral("Login"));
    QCOMPARE(args.at(1).toString(), QStringLiteral("Keep me loggin"));
    QCOMPARE(args.at(2).toString(), QString());
    QCOMPARE(args.at(3).toInt(), -1);
}

// Reports from the viewer side are passed on even when the value repeats, so two equal calls give
// two signals. Requests through slotSetCurPageNo behave differently and drop a repeat.
void tst_QuillEngine::pageReportsAlwaysEmit()
{
    QSignalSpy count(m_engine.get(), &QuillEngine::sigPageCountChanged);
    QSignalSpy current(m_engine.get(), &QuillEngine::sigCurrentPageNoChanged);
    m_engine->slotPDFPageCountChanged(4);
    m_engine->slotPDFPageCountChanged(4);
    m_engine->slotPDFCurPageNoChanged(2);
    m_engine->slotPDFCurPageNoChanged(2);
    QCOMPARE(count.count(), 2);
    QCOMPARE(count.at(1).at(0).toInt(), 4);
    QCOMPARE(current.count(), 2);
    QCOMPARE(m_engine->pageCount(), 4);
    QCOMPARE(m_engine->curPageNo(), 2);
}

// A request below 1 becomes 1, even with no pages; a larger one is cut to the page count. The
// signal follows only if the result differs from the current page. With 5 pages on page 2, a
// request for 7 gives 5 and emits; with no pages on page 0, a request for 3 gives 0, which is
// already current, and stays silent.
void tst_QuillEngine::setCurPageNo_data()
{
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("zero asks for 1 without pages") << 0 << 0 << 0 << 1 << true;
    QTest::newRow("negative asks for 1 without pages") << 0 << 0 << -5 << 1 << true;
    QTest::newRow("no pages: 3 clamps to 0 = current") << 0 << 0 << 3 << 0 << false;
    QTest::newRow("beyond the end clamps to the count") << 5 << 2 << 7 << 5 << true;
    QTest::newRow("inside the range") << 5 << 2 << 3 << 3 << true;
    QTest::newRow("same page, no signal") << 5 << 3 << 3 << 3 << false;
    QTest::newRow("previous of page 1 stays") << 5 << 1 << 0 << 1 << false;
    QTest::newRow("next of the last page stays") << 5 << 5 << 6 << 5 << false;
}

void tst_QuillEngine::setCurPageNo()
{
    QFETCH(int, pageCount);
    QFETCH(int, current);
    QFETCH(int, request);
    QFETCH(int, expectedPage);
    QFETCH(bool, emitted);
    // The two reports set up the starting state; the spy made after them watches only the signal
    // sent for requests.
    m_engine->slotPDFPageCountChanged(pageCount);
    m_engine->slotPDFCurPageNoChanged(current);
    QSignalSpy spy(m_engine.get(), &QuillEngine::sigSetCurrentPageNo);
    m_engine->slotSetCurPageNo(request);
    QCOMPARE(m_engine->curPageNo(), expectedPage);
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(spy.at(0).at(0).toInt(), expectedPage);
    // A request may move the current page but must leave the page count alone.
    QCOMPARE(m_engine->pageCount(), pageCount);
}

void tst_QuillEngine::repeatedRequestEmitsOnce()
{
    m_engine->slotPDFPageCountChanged(5);
    m_engine->slotPDFCurPageNoChanged(2);
    QSignalSpy spy(m_engine.get(), &QuillEngine::sigSetCurrentPageNo);
    m_engine->slotSetCurPageNo(7);
    // The first request already stored page 5 as current, without waiting for the viewer to report
    // it. The second is cut from 7 to 5 again, equals the current page and emits nothing.
    m_engine->slotSetCurPageNo(7);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 5);
}

void tst_QuillEngine::openFilePassesTextUnchanged()
{
    QSignalSpy spy(m_engine.get(), &QuillEngine::sigOpenFile);
    // The leading blank must survive and the file need not exist: the slot neither trims nor
    // checks the path, and it forwards an empty one too.
    m_engine->slotOpenFile(QStringLiteral(" /no/such file.pdf"));
    m_engine->slotOpenFile(QString());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral(" /no/such file.pdf"));
    QCOMPARE(spy.at(1).at(0).toString(), QString());
}

// Fixes the order, signatures and parameter names of the engine's own signals and slots. Adding,
// removing or reordering one means changing both lists here.
void tst_QuillEngine::metaObjectLayout()
{
    const QMetaObject *mo = &QuillEngine::staticMetaObject;
    QCOMPARE(QByteArray(mo->className()), QByteArray("QuillEngine"));
    QCOMPARE(mo->superClass(), &OrbEngine::staticMetaObject);
    const QList<QByteArray> expected = {
        "sigOpenFile(QString)",       "sigIdentForRect()",          "sigIdentForAll()",
        "sigPdfZoomIn()",             "sigPdfZoomOut()",            "sigPdfRotate()",
        "sigPageCountChanged(int)",   "sigCurrentPageNoChanged(int)", "sigSetCurrentPageNo(int)",
        "slotOpenFile(QString)",      "slotPDFPageCountChanged(int)", "slotPDFCurPageNoChanged(int)",
        "slotSetCurPageNo(int)"};
    // methodOffset() skips the inherited methods, so only those declared in QuillEngine itself are
    // counted.
    QCOMPARE(mo->methodCount() - mo->methodOffset(), expected.size());
    // Runs parallel to the list above. An empty name stands both for a method without parameters
    // and for a signal whose parameter is unnamed, such as sigOpenFile.
    const QList<QByteArray> names = {"", "", "", "", "", "", "", "", "", "file", "val", "val", "val"};
    for (int i = 0; i < expected.size(); ++i) {
        const QMetaMethod m = mo->method(mo->methodOffset() + i);
        QCOMPARE(m.methodSignature(), expected.at(i));
        // Indexes 0 to 8 are signals and 9 to 12 are slots, because moc lists signals ahead of
        // slots.
        QCOMPARE(m.methodType(), i < 9 ? QMetaMethod::Signal : QMetaMethod::Slot);
        if (i >= 9)
            QCOMPARE(m.access(), QMetaMethod::Public);
        const QList<QByteArray> params = m.parameterNames();
        QCOMPARE(params.isEmpty() ? QByteArray() : params.first(), names.at(i));
    }
    QVERIFY(m_engine->qt_metacast("QuillEngine") == m_engine.get());
    QVERIFY(m_engine->qt_metacast("OrbEngine") != nullptr);
}

void tst_QuillEngine::registeredAsApplicationEngine()
{
    QCOMPARE(OrbUtilityApp::getOrbEngine(), static_cast<OrbEngine *>(m_engine.get()));
    QVERIFY(dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine()));
    // Destroying the engine must also clear the application's pointer to it, or callers would be
    // left with a dangling one. The later reset in cleanup() then finds nothing to delete.
    m_engine.reset();
    QCOMPARE(OrbUtilityApp::getOrbEngine(), nullptr);
}

void tst_QuillEngine::workspaceFrameCreatedOnce()
{
    OrbUtilityWorkSpaceFrame *frame = m_engine->getOrCreateWorkSpaceFrame();
    QVERIFY(frame);
    QVERIFY(qobject_cast<QuillWorkspaceFrame *>(frame));
    QCOMPARE(m_engine->getOrCreateWorkSpaceFrame(), frame);
    QCOMPARE(frame->getFrameURL(), QStringLiteral("workspace"));
    QCOMPARE(frame->getFrameName(), QStringLiteral("workspace"));

    // The child window that held the frame is gone: the next request makes a new one.
    delete frame;
    // The engine has to notice the deletion, or it would return a dangling pointer. The new frame
    // is not compared with the old address, since the allocator may reuse it.
    OrbUtilityWorkSpaceFrame *next = m_engine->getOrCreateWorkSpaceFrame();
    QVERIFY(next);
    QCOMPARE(m_engine->getOrCreateWorkSpaceFrame(), next);
    delete next;
}

void tst_QuillEngine::workspaceWithoutPluginShowsNothing()
{
    // The test takes over the frame and deletes it on return, before cleanup() destroys the
    // engine.
    std::unique_ptr<OrbUtilityWorkSpaceFrame> frame(m_engine->getOrCreateWorkSpaceFrame());
    // No facade manager was set, so binding activates the frame but leaves it without items;
    // lookups then give null and showItem() returns false.
    frame->bind(nullptr);
    QVERIFY(frame->isActive());
    QCOMPARE(frame->findItemFrame(QStringLiteral("PDF")), nullptr);
    QCOMPARE(frame->getCurrentItem(), nullptr);
    QVERIFY(!frame->showItem(QStringLiteral("PDF")));
    // A single unknown name opens nothing and throws nothing.
    frame->openFrame(QStringLiteral("workspace|PDF"), QStringLiteral("x"));
    QCOMPARE(frame->getCurrentItem(), nullptr);
}

namespace {
// A plug-in whose extension for "workspace" registers the item "PDF".
class PdfExtension : public ZebFrameExtension
{
public:
    // The workspace pointer is only borrowed and handed on to the factory; it is not deleted here.
    explicit PdfExtension(ZebFrame *workspace) : workspace(workspace) {}
    void registerFactories(QVector<IZebFrameFactory *> &factories) override
    {
        // The name in this record is the one the frame later reports as its current item and puts
        // after the bar in "workspace|PDF".
        factories.append(new ZebFrameFactory<ZebFrame>(workspace, ZebFrame::NameRecord{QStringLiteral("PDF"), {}, {}, -1}));
    }

private:
    ZebFrame *workspace;
};

class PdfPlugin : public ZebUIPlugin
{
public:
    using ZebUIPlugin::ZebUIPlugin;
    void registerExtensions() override
    {
        // The key matches the workspace frame's URL. The owner arrives as a service interface, so
        // the cast gives null if it is not also a ZebFrame.
        addExtension(QStringLiteral("workspace"), new PdfExtension(dynamic_cast<ZebFrame *>(owner)));
    }
};

// Plays both roles at once: as manager it lists a single facade, which is itself.
class PdfFacade : public IZebUIPluginFacade, public IZebUIPluginFacadeManager
{
public:
    void initFacade(void *) override {}
    IZebUIPlugin *createUIPlugin(IZebUIService *owner) override
    {
        auto *plugin = new PdfPlugin(owner);
        // Called on the finished object; a virtual call from the base constructor would not reach
        // the PdfPlugin override.
        plugin->registerExtensions();
        return plugin;
    }
    QList<IZebUIPluginFacade *> getFacades() override { return {this}; }
};
} // namespace

void tst_QuillEngine::workspaceShowsPluginItem()
{
    // Declared ahead of the frame so that it outlives it, as the frame is given a plain pointer to
    // it.
    PdfFacade facade;
    std::unique_ptr<OrbUtilityWorkSpaceFrame> frame(m_engine->getOrCreateWorkSpaceFrame());
    // Set before bind(), after which the plug-in's item must already be current and active without
    // a call to showItem().
    frame->setFacadeManager(&facade);
    frame->bind(nullptr);
    ZebFrame *pdf = frame->getCurrentItem();
    QVERIFY(pdf);
    QCOMPARE(frame->getCurrentItemName(), QStringLiteral("PDF"));
    QCOMPARE(pdf->getFrameURL(), QStringLiteral("workspace|PDF"));
    QVERIFY(pdf->isActive());
    // Opening the URL of the item already shown must reuse it, so the pointer stays the same and
    // no second item takes its place.
    frame->openFrame(QStringLiteral("workspace|PDF"), QStringLiteral("page=2"));
    QCOMPARE(frame->getCurrentItem(), pdf);
}

QTEST_MAIN(tst_QuillEngine)
#include "tst_quillengine.moc"
