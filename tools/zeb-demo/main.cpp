// The ribbon framework's demo: commands created by class name from a ribbon configuration
// and placed through the ribbon bar builder.
//   zeb-demo [--width W] [--height H] [--state FILE] [--shot-dir DIR] [--config FILE]
// --state writes the state and the screen rectangles of the parts as JSON every 100 ms;
// with --shot-dir, a file "request" holding a name makes the demo save a screenshot of the
// screen area its windows cover as DIR/<name>.png and remove the request.

#include "DemoCommands.h"
#include "DemoIconEngine.h"

#include <OrbRibbonConfiguration.h>
#include <RibbonBar.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonPage.h>
#include <RibbonStyle.h>
#include <ZebActionContainer.h>
#include <ZebGroup.h>
#include <ZebGroupReduceMgr.h>
#include <ZebPopupGroup.h>
#include <ZebGroupOptionButton.h>
#include <ZebReduedGroupWidget.h>
#include <ZebRibbonPageList.h>
#include <ZebToolBarBuilder.h>

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using namespace GridRibbon;

namespace {

// Gives the position on the screen and the size without any window frame. A null or hidden widget
// gives an empty object, so a reader can tell "not shown" from a real rectangle.
QJsonObject rectOf(const QWidget *w)
{
    if (!w || !w->isVisible())
        return QJsonObject();
    const QPoint g = w->mapToGlobal(QPoint(0, 0));
    return QJsonObject{{"x", g.x()}, {"y", g.y()}, {"w", w->width()}, {"h", w->height()}};
}

// Finds the button through the action it shows, looking at direct children only, so buttons deeper
// inside nested widgets are not considered. Null when there is no group or no match.
QToolButton *optionButtonOf(RibbonGroup *g)
{
    if (!g)
        return nullptr;
    for (QToolButton *b : g->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->defaultAction() == g->optionButtonAction())
            return b;
    return nullptr;
}

// Lists what can be seen now: actions without a widget, or with a hidden one, are left out. A null
// group gives an empty list, so callers need no check.
QJsonArray buttonsOf(RibbonGroup *g)
{
    QJsonArray buttons;
    if (!g)
        return buttons;
    for (QAction *a : g->actions()) {
        QWidget *w = g->widgetForAction(a);
        if (w && w->isVisible())
            buttons.append(QJsonObject{{"name", a->objectName()}, {"text", a->text()}, {"rect", rectOf(w)}});
    }
    return buttons;
}

// Icons of the configuration, drawn once into the product's image folder.
void writeIcons(const QString &folder)
{
    // Two glyphs are not ASCII, hence fromUtf8 below; this source has to stay UTF-8.
    const struct { const char *file; const char *color; const char *glyph; } icons[] = {
        {"open.png", "#1565C0", "O"}, {"save.png", "#2E7D32", "S"}, {"paste.png", "#6D4C41", "P"},
        {"cut.png", "#C62828", "X"}, {"copy.png", "#455A64", "C"}, {"bold.png", "#283593", "B"},
        {"italic.png", "#4527A0", "I"}, {"underline.png", "#00695C", "U"}, {"find.png", "#EF6C00", "F"},
        {"replace.png", "#AD1457", "R"}, {"settings.png", "#37474F", "⚙"}, {"export.png", "#558B2F", "E"},
        {"zoomin.png", "#0277BD", "+"}, {"zoomout.png", "#0277BD", "-"}, {"undo.png", "#5D4037", "↶"}};
    // Pixmaps need a running QApplication, so this may be called only after main has made one. The
    // .png ending selects the file format.
    for (const auto &i : icons)
        DemoIconEngine::icon(QColor(i.color), QString::fromUtf8(i.glyph)).pixmap(64, 64)
            .save(folder + QLatin1Char('/') + QLatin1String(i.file));
}

} // namespace

int main(int argc, char **argv)
{
    // High-DPI scaling has to be set before the application object exists; later it has no effect.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    // The application takes ownership of the style.
    QApplication::setStyle(new RibbonStyle);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption width("width", "Window width.", "px", "1400");
    const QCommandLineOption height("height", "Window height.", "px", "600");
    const QCommandLineOption state("state", "Write the state as JSON to this file.", "file");
    const QCommandLineOption shotDir("shot-dir", "Save screenshots on request.", "dir");
    const QCommandLineOption config("config", "Ribbon configuration.", "file", ":/zeb-demo/ribbon.json");
    parser.addOptions({width, height, state, shotDir, config});
    // Ends the process itself for --help or an unknown option.
    parser.process(app);

    // Has to come before the configuration is applied, which creates commands by these names.
    registerDemoCommands();
    // The folder is deleted when this object goes, at the end of main, so the icon files last as
    // long as the window.
    QTemporaryDir images;
    writeIcons(images.path());

    // Declared before the builder that is given its ribbon bar, so it is destroyed after it.
    RibbonMainWindow window;
    window.setWindowTitle(QStringLiteral("Ribbon Framework Demo"));
    auto *editor = new QTextEdit(&window);
    editor->setPlainText(QStringLiteral("Commands are created by class name from the ribbon configuration."));
    window.setCentralWidget(editor);
    auto *status = new QLabel(QStringLiteral("Ready"));
    window.statusBar()->addWidget(status);
    window.ribbonBar()->addSystemButton(QIcon(), QStringLiteral("File"));
    window.ribbonBar()->setTitleBarVisible(true);
    window.ribbonBar()->setFrameThemeEnabled(false);

    ZebRibbonBarBuilder builder(window.ribbonBar());
    ZebActionContainer container;
    OrbRibbonConfiguration configuration;
    configuration.setIconFolder(images.path());
    QString error;
    if (!configuration.loadFile(parser.value(config), &error)) {
        qCritical("%s", qPrintable(error));
        return 2;
    }
    // Kept only for the "placed" entry of the state file.
    const int placed = configuration.apply(&builder, &container);
    // The label is also the context object, so the connection ends with it and the lambda cannot
    // use a deleted label.
    QObject::connect(&container, &ZebActionContainer::afterExecute, status, [status](IZebAction *a) {
        status->setText(QStringLiteral("Ran: ") + a->getCaption());
    });

    window.move(0, 0);
    window.resize(parser.value(width).toInt(), parser.value(height).toInt());
    window.show();
    window.activateWindow();

    if (parser.isSet(state)) {
        const QString file = parser.value(state);
        auto *timer = new QTimer(&window);
        // The file name is local to this block, which ends before the event loop starts, so it is
        // copied. The other captures are locals of main that outlive exec().
        QObject::connect(timer, &QTimer::timeout, &window, [&, file] {
            QJsonObject s;
            s["window"] = rectOf(&window);
            s["placed"] = placed;
            s["lastCommand"] = DemoRuns::last;
            s["runs"] = DemoRuns::count;
            RibbonBar *bar = window.ribbonBar();
            s["currentPage"] = bar->currentPage() ? bar->currentPage()->title() : QString();
            QJsonArray groups;
            // Goes through the groups of all pages, not just the current one; groups that are not
            // showing report an empty rectangle and no buttons.
            for (ZebRibbonPageItem *item : builder.pageList()->all()) {
                for (ZebGroup *g : item->groups) {
                    RibbonGroup *rg = g->ribbonGroup();
                    QJsonObject o{{"page", item->page->title()}, {"title", rg->title()}, {"reduced", rg->isReduced()},
                                  {"rect", rectOf(rg)}, {"buttons", buttonsOf(rg)}};
                    // The key is left out when the group's reduce manager is of another kind.
                    if (auto *mgr = qobject_cast<ZebGroupReduceMgr *>(g->getReduceManager()))
                        o["reducedButton"] = rectOf(mgr->getReducedButton());
                    // "popup" appears only for groups that have one, so readers must allow for its
                    // absence.
                    if (ZebPopupGroup *p = g->getPopupGroup()) {
                        QJsonObject popup{{"visible", p->ribbonGroup()->isVisible()}, {"locked", p->isLocked()},
                                          {"rect", rectOf(p->ribbonGroup())}, {"pin", rectOf(optionButtonOf(p->ribbonGroup()))},
                                          {"strip", rectOf(p->getOptionButton())}, {"buttons", buttonsOf(p->ribbonGroup())}};
                        if (ZebReduedGroupWidget *w = p->getReducedWidget()) {
                            // Joins both halves into one list, top group first.
                            QJsonArray reducedButtons = buttonsOf(w->getTopGroup());
                            for (const QJsonValue &v : buttonsOf(w->getBottomGroup()))
                                reducedButtons.append(v);
                            popup["reducedWidget"] = QJsonObject{
                                {"visible", w->isVisible()}, {"locked", w->isLocked()}, {"rect", rectOf(w)},
                                {"pin", rectOf(optionButtonOf(w->getBottomGroup()))}, {"buttons", reducedButtons}};
                        }
                        // Inserting copies the JSON value, so the popup has to be complete, with
                        // its reducedWidget entry, before this line. The same holds for adding the
                        // group to the list.
                        o["popup"] = popup;
                    }
                    groups.append(o);
                }
            }
            s["groups"] = groups;
            QJsonArray tabs;
            for (int i = 0; i < bar->getPageCount(); ++i)
                tabs.append(bar->getPage(i)->title());
            s["pages"] = tabs;
            // Writes to a temporary file that replaces the target on commit, so a reader polling
            // the file does not meet half-written JSON. If opening fails, the next tick tries
            // again.
            QSaveFile out(file);
            if (out.open(QIODevice::WriteOnly)) {
                out.write(QJsonDocument(s).toJson(QJsonDocument::Compact));
                out.commit();
            }
        });
        timer->start(100);
    }
    if (parser.isSet(shotDir)) {
        const QString dir = parser.value(shotDir);
        auto *timer = new QTimer(&window);
        // dir is copied because it is local to this block; the window lives until main ends.
        QObject::connect(timer, &QTimer::timeout, &window, [&window, dir] {
            QFile request(dir + QStringLiteral("/request"));
            // The file's presence is the signal; most ticks find none and stop here.
            if (!request.open(QIODevice::ReadOnly))
                return;
            const QString name = QString::fromUtf8(request.readAll()).trimmed();
            request.close();
            // Removed before the picture is taken, so one request gives at most one picture. Its
            // absence does not show that the PNG is finished.
            request.remove();
            // A slash would lead out of the folder itself, so such a name is dropped, as is an
            // empty one.
            if (name.isEmpty() || name.contains(QLatin1Char('/')))
                return;
            // Starts null, and uniting with a null rectangle gives the other one. A 1400x600
            // window at 0,0 and a 300x700 popup at 100,150 give 1400x850.
            QRect area;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    area |= w->frameGeometry();
            // Cuts off what lies beyond the screen: on a 1280x720 screen at 0,0 that area becomes
            // 1280x720.
            area &= window.screen()->geometry();
            // Window id 0 grabs the screen itself, so popups that are windows of their own are in
            // the picture, as is anything covering them.
            window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        });
        timer->start(100);
    }
    return app.exec();
}
