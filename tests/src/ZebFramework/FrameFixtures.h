/*
 * Lets a test watch the life of plug-ins and frames through one shared log. TestFacadeManager
 * hands out facades, a TestFacade builds a TestPlugin and has it register its extension at once,
 * and that RecordingExtension adds one TestFrame factory per item name. Log entries come from the
 * extensions and the frames and land in the same list, so a test can check the order between them.
 */
#pragma once

// Frames, extensions and plug-ins that record what happens to them, for the frame tests.

#include <IZebFrameExtension.h>
#include <IZebUIPlugin.h>
#include <ZebAction.h>
#include <ZebActionContainer.h>
#include <ZebFrame.h>
#include <ZebFrameExtension.h>
#include <ZebFrameLayout.h>
#include <ZebMainToolBar.h>
#include <ZebUIPluginList.h>
#include <ZebWorkSpaceFrame.h>

#include <QAction>
#include <QStringList>

// Every fixture appends "who:what" here.
inline QStringList &frameLog()
{
    // A static in an inline function is a single object for the whole program. It keeps its
    // entries between tests, so a test that compares the full log has to clear it first.
    static QStringList log;
    return log;
}

class NamedCommand : public ZebAction
{
public:
    explicit NamedCommand(const QString &name) : m_name(name) { getQAction()->setText(name); }
    QString getName() override { return m_name; }
    QString getCaption() override { return m_name; }

private:
    QString m_name;
};

// An item frame whose tool bar declares a page of its own name with one group and two
// commands ("<name>-a", "<name>-b").
class TestFrame : public ZebFrame
{
    Q_OBJECT
public:
    // Switches for a test to set: release, allowClose and handles decide what releaseWhenHidden(),
    // queryClose() and handleMessage() answer. The parameter field keeps the last string passed to
    // setFrameParameter().
    bool release = true;
    bool allowClose = true;
    bool handles = false;
    QString parameter;

    void initialize() override
    {
        // The command names are built from the frame's name, so the name has to be set before
        // initialize() runs.
        getActionContainer()->addAction(new NamedCommand(name + QStringLiteral("-a")));
        getActionContainer()->addAction(new NamedCommand(name + QStringLiteral("-b")));
    }
    IZebToolBar *createToolBar() override
    {
        // Without a service the bar is built with a null builder.
        auto *bar = new ZebMainToolBar(getActionContainer(), service ? service->getToolBarBuilder() : nullptr);
        return bar;
    }
    void afterActivate() override
    {
        frameLog() << name + QStringLiteral(":activate");
        // Each activation is logged, but the page is declared on the first one only, so showing
        // the frame again does not add a second page. The names match those registered in
        // initialize().
        if (!declared) {
            declared = true;
            toolBar->addPage(name, QString());
            toolBar->addGroup(name, QStringLiteral("Main"), QString(), false, false);
            toolBar->addAction(name, QStringLiteral("Main"), name + QStringLiteral("-a"));
            toolBar->addAction(name, QStringLiteral("Main"), name + QStringLiteral("-b"));
        }
    }
    void deactivateUI() override
    {
        frameLog() << name + QStringLiteral(":deactivate");
        ZebFrame::deactivateUI();
    }
    bool releaseWhenHidden() override { return release; }
    // With allowClose false the base class is not asked at all; with true it can still refuse.
    bool queryClose() override { return allowClose && ZebFrame::queryClose(); }
    void setFrameParameter(QString &p) override { parameter = p; }
    void handleMessage(const QString &message, bool &handled, qintptr p1, qintptr p2) override
    {
        ZebFrame::handleMessage(message, handled, p1, p2);
        frameLog() << name + QStringLiteral(":message:") + message;
        // Set after the base call, so the test's choice replaces whatever the base class decided.
        handled = handles;
    }

private:
    bool declared = false;
};

// Records every call, tagged with its own name; registers one factory per item name.
class RecordingExtension : public ZebFrameExtension
{
public:
    RecordingExtension(const QString &tag, ZebFrame *owner, const QStringList &items)
        : tag(tag), ownerFrame(owner), items(items)
    {
    }
    void registerFactories(QVector<IZebFrameFactory *> &factories) override
    {
        frameLog() << tag + QStringLiteral(":registerFactories");
        // Two items, for example, give two factories but a single registerFactories entry in the
        // log.
        for (const QString &item : items)
            factories.append(new ZebFrameFactory<TestFrame>(ownerFrame, ZebFrame::NameRecord{item, item, QString(), 1}));
    }
    void initActions(IZebActionList *) override { frameLog() << tag + QStringLiteral(":initActions"); }
    void initToolBar(IZebToolBar *) override { frameLog() << tag + QStringLiteral(":initToolBar"); }
    void initMenuBar(IZebMenuBar *) override { frameLog() << tag + QStringLiteral(":initMenuBar"); }
    void activate() override { frameLog() << tag + QStringLiteral(":ext-activate"); }
    void deactivate() override { frameLog() << tag + QStringLiteral(":ext-deactivate"); }

private:
    QString tag;
    ZebFrame *ownerFrame;
    QStringList items;
};

class TestPlugin : public ZebUIPlugin
{
public:
    TestPlugin(IZebUIService *owner, const QString &tag, const QStringList &items)
        : ZebUIPlugin(owner), tag(tag), items(items)
    {
    }
    void registerExtensions() override
    {
        // The cast yields null if the owner is not a ZebFrame, and that null is passed on to the
        // extension as its owner frame.
        auto *frame = dynamic_cast<ZebFrame *>(owner);
        addExtension(QStringLiteral("workspace"), new RecordingExtension(tag, frame, items));
    }

private:
    QString tag;
    QStringList items;
};

class TestFacade : public IZebUIPluginFacade
{
public:
    TestFacade(const QString &tag, const QStringList &items) : tag(tag), items(items) {}
    void initFacade(void *) override {}
    IZebUIPlugin *createUIPlugin(IZebUIService *owner) override
    {
        auto *plugin = new TestPlugin(owner, tag, items);
        // Registration happens before the plug-in is returned, so the caller receives it with its
        // extension in place.
        plugin->registerExtensions();
        return plugin;
    }

private:
    QString tag;
    QStringList items;
};

class TestFacadeManager : public IZebUIPluginFacadeManager
{
public:
    // Filled by the test and returned in the same order; the manager does not delete the facades.
    QList<IZebUIPluginFacade *> facades;
    QList<IZebUIPluginFacade *> getFacades() override { return facades; }
};

// The root: URL "workspace", tool bar over the service's builder.
class TestWorkspace : public ZebWorkSpaceFrame
{
    Q_OBJECT
public:
    // The same name under which TestPlugin registers its extension.
    TestWorkspace() { name = QStringLiteral("workspace"); }
    IZebToolBar *createToolBar() override { return new ZebMainToolBar(getActionContainer(), getToolBarBuilder()); }
};
