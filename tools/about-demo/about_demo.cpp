// about-demo: a small window whose one button opens the about box, for looking at
// the about box and its legal documents and for driving them under Xvfb
// (about_demo_check.sh).
//   about-demo [--shots DIR] [--report]
// --shots DIR saves pictures of the screen and of the window each time a window comes up;
// --report prints each window that comes up, with the screen centres of its buttons.

#include <QuillAboutFrame.h>

#include <ZebCommon.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QRegExp>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Reports and photographs windows once they have been painted.
class WindowWatcher : public QObject
{
public:
    WindowWatcher(const QString &shotDir, bool report)
        : m_shotDir(shotDir), m_report(report) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow()) {
            QPointer<QWidget> window(widget);
            QTimer::singleShot(400, this, [this, window] {
                if (window && window->isVisible())
                    windowUp(window);
            });
        }
        return false;
    }

private:
    void windowUp(QWidget *window)
    {
        if (m_report) {
            std::printf("window \"%s\"\n", qPrintable(window->windowTitle()));
            for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
                if (!button->isVisible() || button->text().isEmpty())
                    continue;
                const QPoint centre = button->mapToGlobal(button->rect().center());
                std::printf("button \"%s\" %d %d\n", qPrintable(button->text()), centre.x(), centre.y());
            }
            std::fflush(stdout);
        }
        if (!m_shotDir.isEmpty()) {
            const QString name = QStringLiteral("%1-%2").arg(++m_shots, 2, 10, QLatin1Char('0'))
                                     .arg(window->windowTitle().toLower().replace(QRegExp("[^a-z0-9]+"), "-"));
            const QDir dir(m_shotDir);
            QGuiApplication::primaryScreen()->grabWindow(0).save(dir.filePath(name + "-screen.png"));
            // The window alone, as the screen shows it.
            const QRect frame = window->frameGeometry();
            QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .save(dir.filePath(name + ".png"));
        }
    }

    QString m_shotDir;
    bool m_report = false;
    int m_shots = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotsAt = args.indexOf("--shots");
    const QString shotDir = shotsAt > 0 && shotsAt + 1 < args.size() ? args.at(shotsAt + 1) : QString();
    if (!shotDir.isEmpty())
        QDir().mkpath(shotDir);

    QTranslator translator;
    if (translator.load("OrbPlugin_en_US.qm", exePath()))
        app.installTranslator(&translator);

    WindowWatcher watcher(shotDir, args.contains("--report"));
    app.installEventFilter(&watcher);

    QWidget window;
    window.setWindowTitle("Gridlift about demo");
    auto *layout = new QVBoxLayout(&window);
    auto *open = new QPushButton("About Gridlift...", &window);
    layout->addWidget(open);
    window.move(0, 0);
    window.resize(240, 80);
    QObject::connect(open, &QPushButton::clicked, &window, [&window] {
        QDialog about(&window);
        auto *frame = new QuillAboutFrame(&about);
        about.setWindowTitle(frame->findChild<QWidget *>("aboutTitle")->property("text").toString());
        auto *aboutLayout = new QVBoxLayout(&about);
        aboutLayout->setContentsMargins(0, 0, 0, 0);
        aboutLayout->addWidget(frame);
        about.move(0, 0);
        about.exec();
    });
    window.show();
    return app.exec();
}
