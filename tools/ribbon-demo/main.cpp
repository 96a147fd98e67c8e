// The ribbon kit's demo.
//   ribbon-demo [--width W] [--height H] [--page N] [--minimized] [--backstage] [--no-frame-theme]
//               [--state FILE] [--screenshot FILE] [--keytips] [--shot-dir DIR]
// --state writes the window's state and the screen rectangles of its parts as JSON every
// 100 ms (for scripts that drive it with xdotool); --screenshot saves a picture of the
// screen after the window has settled and quits. With --shot-dir, a file "request" put into
// DIR holding a name makes the demo save the whole screen as DIR/<name>.png (pop-ups included)
// and remove the request.

#include "RibbonDemoWindow.h"

#include <RibbonBar.h>
#include <RibbonBackstageView.h>
#include <RibbonStyle.h>
#include <RibbonSystemButton.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    QApplication::setStyle(new GridRibbon::RibbonStyle);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption width("width", "Window width.", "px", "1400");
    const QCommandLineOption height("height", "Window height.", "px", "700");
    const QCommandLineOption page("page", "Current page index.", "n", "0");
    const QCommandLineOption minimized("minimized", "Start with the ribbon minimised.");
    const QCommandLineOption backstage("backstage", "Open the backstage.");
    const QCommandLineOption keytips("keytips", "Show the key tips.");
    const QCommandLineOption noFrame("no-frame-theme", "Keep the window manager's frame.");
    const QCommandLineOption theme("theme", "Office theme number.", "n", "6");
    const QCommandLineOption state("state", "Write the state as JSON to this file.", "file");
    const QCommandLineOption shot("screenshot", "Save a screenshot and quit.", "file");
    const QCommandLineOption shotDir("shot-dir", "Save screenshots on request.", "dir");
    parser.addOptions({width, height, page, minimized, backstage, keytips, noFrame, theme, state, shot, shotDir});
    parser.process(app);

    qobject_cast<GridRibbon::RibbonStyle *>(QApplication::style())->setTheme(parser.value(theme).toInt());
    RibbonDemoWindow window(!parser.isSet(noFrame));
    window.move(0, 0);
    window.resize(parser.value(width).toInt(), parser.value(height).toInt());
    window.ribbonBar()->setCurrentPageIndex(parser.value(page).toInt());
    if (parser.isSet(minimized))
        window.ribbonBar()->setMinimized(true);
    window.show();
    window.activateWindow();

    if (parser.isSet(backstage))
        QTimer::singleShot(200, &window, [&window] {
            window.ribbonBar()->getSystemButton()->backstage()->open(window.ribbonBar());
        });
    if (parser.isSet(keytips))
        QTimer::singleShot(200, &window, [&window] { window.ribbonBar()->showKeyTips(); });
    if (parser.isSet(state)) {
        auto *timer = new QTimer(&window);
        const QString file = parser.value(state);
        QObject::connect(timer, &QTimer::timeout, &window, [&window, file] { window.writeState(file); });
        timer->start(100);
    }
    if (parser.isSet(shotDir)) {
        auto *timer = new QTimer(&window);
        const QString dir = parser.value(shotDir);
        QObject::connect(timer, &QTimer::timeout, &window, [&window, dir] {
            QFile request(dir + QStringLiteral("/request"));
            if (!request.open(QIODevice::ReadOnly))
                return;
            const QString name = QString::fromUtf8(request.readAll()).trimmed();
            request.close();
            if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
                request.remove();
                return;
            }
            // The part of the screen that the demo's windows (pop-ups included) cover.
            QRect area;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    area |= w->frameGeometry();
            area &= window.screen()->geometry();
            window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
            request.remove(); // after the picture is complete: the script waits for this
        });
        timer->start(100);
    }
    if (parser.isSet(shot)) {
        const QString file = parser.value(shot);
        QTimer::singleShot(900, &app, [&window, file] {
            QScreen *screen = window.screen();
            const QRect g = window.frameGeometry();
            QPixmap pm = screen->grabWindow(0, g.x(), g.y(), g.width(), g.height());
            if (pm.isNull())
                pm = window.grab();
            pm.save(file);
            QApplication::quit();
        });
    }
    return app.exec();
}
