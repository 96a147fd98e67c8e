// The frames demo: a main form with two document children. The first holds the engine's
// workspace frame with its "PDF" item, the second a workspace with a "Sheet" item; each
// frame declares ribbon pages through its tool bar.
//   frames-demo [--width W] [--height H] [--state FILE] [--shot-dir DIR]
// --state writes the active child, its frames and the ribbon's pages as JSON every 100 ms;
// with --shot-dir a file "request" holding a name makes the demo save DIR/<name>.png.

#include "DemoIconEngine.h"

#include <QuillEngine.h>
#include <QuillRibbonStatusBar.h>
#include <QuillWorkspaceFrame.h>

#include <OrbCWLogin.h>
#include <OrbCollaborator.h>
#include <OrbSettings.h>
#include <OrbUtilityMainForm.h>
#include <OrbUtilityModuleFrame.h>
#include <OrbUtilityWorkSpaceFrame.h>
#include <RibbonBar.h>
#include <RibbonPage.h>
#include <RibbonStyle.h>
#include <RibbonTab.h>
#include <ZebAction.h>
#include <ZebActionContainer.h>
#include <ZebFrameExtension.h>
#include <ZebFrameLayout.h>
#include <ZebMDIChild.h>
#include <ZebMainToolBar.h>
#include <ZebToolBarBuilder.h>
#include <ZebUIPluginList.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace GridRibbon;

namespace {

// A command whose one string is both its caption and its name. Tool bars refer to commands by that
// name, so the text given to addAction on a bar has to match the one used here.
class DemoCommand : public ZebAction
{
public:
    explicit DemoCommand(const QString &name) : m_name(name)
    {
        getQAction()->setText(name);
        // A coloured tile with the name's initial; the colour follows the name.
        const QColor colour = QColor::fromHsv(int(qHash(name) % 360), 170, 180);
        // The unsigned hash modulo 360 gives a hue from 0 to 359, the range fromHsv accepts. "Zoom
        // In" and "Zoom Out" both get the letter Z, so only their colours can tell them apart.
        getQAction()->setIcon(DemoIconEngine::icon(colour, name.left(1)));
    }
    QString getName() override { return m_name; }
    QString getCaption() override { return m_name; }

private:
    QString m_name;
};

// An item frame with a page of its own: `page` with groups and commands.
class DocumentFrame : public OrbUtilityModuleFrame
{
public:
    // Page title, which also serves as the page's key in the tool bar calls. It and `commands`
    // have to be filled in before the first activation, when they are read; DocumentFactory does
    // so right after construction.
    QString page;
    QStringList commands;
    IZebToolBar *createToolBar() override
    {
        return new ZebMainToolBar(getActionContainer(), getUIService()->getToolBarBuilder());
    }
    void initialize() override
    {
        OrbUtilityModuleFrame::initialize();
        auto *text = new QTextEdit(this);
        text->setPlainText(QStringLiteral("Frame %1\nURL %2").arg(name, getFrameURL()));
        layout->addWidget(text);
    }
    // Declares the ribbon page on the first activation only. Later activations return at once,
    // since repeating the calls would add the page, its groups and new command objects again.
    void afterActivate() override
    {
        if (declared)
            return;
        declared = true;
        toolBar->addPage(page, QString());
        toolBar->addGroup(page, QStringLiteral("File"), QString(), false, false);
        toolBar->addGroup(page, QStringLiteral("View"), QStringLiteral("File"), false, false);
        // The first two commands go to File and the rest to View: Open and Save against Zoom In
        // and Zoom Out, or New Sheet and Export against Fit Rows. Each action enters the container
        // before the bar is given its name.
        for (int i = 0; i < commands.size(); ++i) {
            getActionContainer()->addAction(new DemoCommand(commands.at(i)));
            toolBar->addAction(page, i < 2 ? QStringLiteral("File") : QStringLiteral("View"), commands.at(i));
        }
    }
    bool releaseWhenHidden() override { return false; }

private:
    // Set on the first activation and never reset, so it holds for the life of this frame; another
    // frame from the same factory starts with its own.
    bool declared = false;
};

// Carries one item's name, page title and commands until a frame is wanted, then copies them into
// a new DocumentFrame.
class DocumentFactory : public IZebFrameFactory
{
public:
    DocumentFactory(ZebFrame *owner, const QString &name, const QString &page, const QStringList &commands)
        : owner(owner), itemName(name), page(page), commands(commands)
    {
    }
    // Each call builds a fresh frame; nothing is cached here. The name, page, commands and parent
    // are set before initFrame, so the frame is complete when its initialisation starts. It takes
    // the UI service and URL from the owning workspace.
    IZebFrame *createFrame() override
    {
        auto *frame = new DocumentFrame;
        frame->setNameRecord({itemName, itemName, QString(), -1});
        frame->page = page;
        frame->commands = commands;
        frame->setParent(owner);
        frame->initFrame(owner, owner->getUIService(), owner->getFrameURL());
        return frame;
    }
    const QString &getName() override { return itemName; }

private:
    // Not owned; it has to outlive every createFrame call, which uses it as parent and as the
    // source of service and URL.
    ZebFrame *owner;
    QString itemName, page;
    QStringList commands;
};

// The plug-in's extension for "workspace": one item and a Home page of the workspace.
class DemoExtension : public ZebFrameExtension
{
public:
    DemoExtension(ZebFrame *workspace, const QString &item, const QString &page, const QStringList &commands)
        : workspace(workspace), item(item), page(page), commands(commands)
    {
    }
    void registerFactories(QVector<IZebFrameFactory *> &factories) override
    {
        factories.append(new DocumentFactory(workspace, item, page, commands));
    }
    // The action goes into the workspace's own container, not an item's. Its name "Options" has to
    // stay the same as the one initToolBar places in the Home page.
    void initActions(IZebActionList *) override
    {
        workspace->getActionContainer()->addAction(new DemoCommand(QStringLiteral("Options")));
    }
    void initToolBar(IZebToolBar *bar) override
    {
        bar->addPage(QStringLiteral("Home"), QString());
        bar->addGroup(QStringLiteral("Home"), QStringLiteral("Workspace"), QString(), false, false);
        bar->addAction(QStringLiteral("Home"), QStringLiteral("Workspace"), QStringLiteral("Options"));
    }

private:
    ZebFrame *workspace;
    QString item, page;
    QStringList commands;
};

// offer: the item's name, its page's title, then its command names.
class DemoPlugin : public ZebUIPlugin
{
public:
    // The offer needs at least two entries, because registerExtensions reads the first two by
    // index. With exactly two, the item gets a page without commands.
    DemoPlugin(IZebUIService *owner, QStringList offer) : ZebUIPlugin(owner), offer(offer) {}
    void registerExtensions() override
    {
        // For the offer Sheet, Sheets, New Sheet, Export, Fit Rows this passes item "Sheet", page
        // "Sheets" and the last three as commands. The owner has to be a ZebFrame as well as a UI
        // service, since the extension calls through the cast pointer.
        addExtension(QStringLiteral("workspace"),
                     new DemoExtension(dynamic_cast<ZebFrame *>(owner), offer.at(0), offer.at(1), offer.mid(2)));
    }

private:
    QStringList offer;
};

// Acts as both the plug-in facade and the manager that lists facades: getFacades returns just this
// object, so the list is valid only while the facade lives.
class DemoFacade : public IZebUIPluginFacade, public IZebUIPluginFacadeManager
{
public:
    explicit DemoFacade(const QStringList &offer) : offer(offer) {}
    void initFacade(void *) override {}
    // Makes a new plug-in for each call and registers its extensions before handing it back, so
    // the caller receives it ready to use.
    IZebUIPlugin *createUIPlugin(IZebUIService *owner) override
    {
        auto *p = new DemoPlugin(owner, offer);
        p->registerExtensions();
        return p;
    }
    QList<IZebUIPluginFacade *> getFacades() override { return {this}; }

private:
    QStringList offer;
};

// The plain workspace for children that don't use the engine's frame. Its name is the key under
// which DemoPlugin registers its extension, so the two strings have to agree.
class DemoWorkspace : public OrbUtilityWorkSpaceFrame
{
public:
    DemoWorkspace() { name = QStringLiteral("workspace"); }
    IZebToolBar *createToolBar() override { return new ZebMainToolBar(getActionContainer(), getToolBarBuilder()); }
};

class DemoChild : public ZebMDIChild
{
public:
    DemoChild(IZebMainForm *owner, const QStringList &offer, bool engineFrame)
        : ZebMDIChild(owner, &facade), facade(offer), engineFrame(engineFrame)
    {
    }
    // Takes the engine's frame or a new DemoWorkspace, and in both cases attaches this child's
    // facade before returning it. That is how the child's own offer reaches the workspace.
    ZebWorkSpaceFrame *createContentWidget() override
    {
        OrbUtilityWorkSpaceFrame *frame = engineFrame ? engine()->getOrCreateWorkSpaceFrame() : new DemoWorkspace;
        frame->setFacadeManager(&facade);
        return frame;
    }
    // One engine shared by all children, built on the first call. That call comes from a child
    // creating its content, by which time main has already made the QApplication.
    static QuillEngine *engine()
    {
        static QuillEngine e;
        return &e;
    }

private:
    // Held by value, so each child has its own offer and the facade pointers given out stay valid
    // as long as the child does.
    DemoFacade facade;
    bool engineFrame;
};

class DemoForm : public OrbUtilityMainForm
{
public:
    QString windowCaption() override { return QStringLiteral("Frames Demo"); }
    IZebToolBarBuilder *createToolBarBuilder() override
    {
        toolBarBuilder = new ZebRibbonBarBuilder(ribbonBar());
        return toolBarBuilder;
    }
    void createStatusBar() override
    {
        auto *bar = new QuillRibbonStatusBar(this);
        setStatusBar(bar);
        bar->initCustomBar();
    }
    // The child is put into its subwindow and the subwindow into the MDI area before setupContent
    // runs, so the content is built inside its final parents; showing comes last.
    ZebMdiSubWindow *addChild(const QString &title, const QStringList &offer, bool engineFrame)
    {
        auto *child = new DemoChild(this, offer, engineFrame);
        auto *sub = new ZebMdiSubWindow;
        sub->setWindowTitle(title);
        sub->setChild(child);
        getMdiArea()->addSubWindow(sub);
        child->setupContent(nullptr, nullptr);
        sub->show();
        return sub;
    }
};

// Position in global coordinates with the widget's size. A null or hidden widget gives an empty
// object, which a reader can tell from a real rectangle at 0,0.
QJsonObject rectOf(const QWidget *w)
{
    if (!w || !w->isVisible())
        return QJsonObject();
    const QPoint g = w->mapToGlobal(QPoint(0, 0));
    return QJsonObject{{"x", g.x()}, {"y", g.y()}, {"w", w->width()}, {"h", w->height()}};
}

QJsonObject stateOf(DemoForm &form)
{
    QJsonArray pages;
    for (RibbonPage *p : form.ribbonBar()->pages())
        pages.append(p->title());
    QJsonArray children;
    // subWindowList defaults to creation order, so "Document" stays ahead of "Sheets" whichever is
    // active. Each pointer below is tested, so a child without content or a current item is still
    // listed, with an empty item and false flags.
    for (QMdiSubWindow *sub : form.getMdiArea()->subWindowList()) {
        auto *child = qobject_cast<ZebMDIChild *>(sub->widget());
        ZebWorkSpaceFrame *w = child ? child->getContent() : nullptr;
        ZebFrame *item = w ? w->getCurrentItem() : nullptr;
        children.append(QJsonObject{{"title", sub->windowTitle()},
                                    {"rect", rectOf(sub)},
                                    {"active", w && w->isActive()},
                                    {"item", item ? item->getFrameURL() : QString()},
                                    {"itemActive", item && item->isActive()}});
    }
    QJsonArray tabs;
    // The search covers all descendants and skips hidden tabs, so this list can be shorter than
    // `pages`. Use the rectangles, not the list order, to tell where a tab sits.
    for (RibbonTab *tab : form.ribbonBar()->findChildren<RibbonTab *>())
        if (tab->isVisible())
            tabs.append(QJsonObject{{"text", tab->text()}, {"rect", rectOf(tab)}, {"selected", tab->isSelected()}});
    RibbonPage *current = form.ribbonBar()->currentPage();
    QMdiSubWindow *active = form.getMdiArea()->activeSubWindow();
    return QJsonObject{{"pages", pages},
                       {"tabs", tabs},
                       {"currentPage", current ? current->title() : QString()},
                       {"children", children},
                       {"activeChild", active ? active->windowTitle() : QString()},
                       {"window", rectOf(&form)}};
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this attribute while the application object is constructed, so it has to come
    // first.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    QApplication::setStyle(new RibbonStyle);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption width("width", "Window width.", "px", "1400");
    const QCommandLineOption height("height", "Window height.", "px", "700");
    const QCommandLineOption state("state", "Write the state as JSON to this file.", "file");
    const QCommandLineOption shotDir("shot-dir", "Save screenshots on request.", "dir");
    parser.addOptions({width, height, state, shotDir});
    parser.process(app);

    // Settings go to a temporary directory that is deleted when main returns, so each run starts
    // without stored settings. It is declared before the form and therefore outlives it.
    QTemporaryDir store;
    OrbSettings::setStoreFile(store.filePath(QStringLiteral("demo.ini")));
    IOrbSingleton<OrbCollaborator>::getInstance()->loginManager()->signIn(
        OrbUser(QStringLiteral("Demo User"), QStringLiteral("demo.user@example.org")));

    DemoForm form;
    form.initMainForm(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    form.ribbonBar()->setFrameThemeEnabled(false);
    form.resize(parser.value(width).toInt(), parser.value(height).toInt());
    form.move(0, 0);
    form.show();
    form.addChild(QStringLiteral("Document"), {QStringLiteral("PDF"), QStringLiteral("Document"),
                                               QStringLiteral("Open"), QStringLiteral("Save"),
                                               QStringLiteral("Zoom In"), QStringLiteral("Zoom Out")},
                  true);
    form.addChild(QStringLiteral("Sheets"), {QStringLiteral("Sheet"), QStringLiteral("Sheets"),
                                             QStringLiteral("New Sheet"), QStringLiteral("Export"),
                                             QStringLiteral("Fit Rows")},
                  false);
    // Runs after both children are added, so that both take part in the arrangement.
    form.horArrangeWindow();

    QTimer timer;
    const QString stateFile = parser.value(state);
    const QString shots = parser.value(shotDir);
    // Captures main's locals by reference, which holds because the timer fires only inside
    // app.exec(), while they are all alive.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!stateFile.isEmpty()) {
            // QSaveFile writes to a temporary file and replaces the target on commit, so a program
            // polling the state file never reads half-written JSON.
            QSaveFile f(stateFile);
            if (f.open(QIODevice::WriteOnly)) {
                f.write(QJsonDocument(stateOf(form)).toJson());
                f.commit();
            }
        }
        if (!shots.isEmpty()) {
            QFile request(shots + QStringLiteral("/request"));
            if (request.open(QIODevice::ReadOnly)) {
                // Trimming drops a trailing newline, so a request holding "home\n" saves home.png.
                const QString name = QString::fromUtf8(request.readAll()).trimmed();
                request.close();
                // Window id 0 grabs from the screen itself, so popups lying over the form are in
                // the picture too. x() and y() include the window frame, hence the size from
                // frameGeometry().
                form.screen()->grabWindow(0, form.x(), form.y(), form.frameGeometry().width(),
                                          form.frameGeometry().height())
                    .save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
                // Removed only after the picture is saved, so its disappearance tells the
                // requester the shot was handled. If it stayed, the same shot would be taken again
                // on every tick.
                request.remove();
            }
        }
    });
    timer.start(100);
    return app.exec();
}
