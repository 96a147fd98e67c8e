// Saves a picture of the sign-in dialog (run under Xvfb):
//   xvfb-run orb_login_preview out.png

#include <OrbLoginDialog.h>
#include <OrbLoginManager.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char **argv)
{
    // This attribute only takes effect if it is set before the application object exists.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    OrbLoginDialog dialog(OrbLaunchSignInRequired);
    dialog.setServiceEmail("service@gridlift.example");
    dialog.setUser(OrbUser("Ada Lovelace", "ada@example"));
    dialog.move(40, 40);
    dialog.show();
    // The dialog is shown without blocking; the delay gives the event loop time to paint it before
    // the whole screen is grabbed. Quitting afterwards ends exec().
    QTimer::singleShot(600, [&] {
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1]));
        app.quit();
    });
    return app.exec();
}
