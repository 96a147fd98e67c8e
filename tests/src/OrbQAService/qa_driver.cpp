// One application using the QA service: reads the installation setting from
// argv[1], logs to argv[2], starts the service, waits until the link library
// has been initialised (seen in QA_FAKE_RECORD), holds it argv[3] ms, frees
// it and exits. Exit code 3: no initialisation within 10 s.
#include "OrbLog.h"
#include "OrbQAComponent.h"
#include "OrbQAService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    OrbQAComponent::setSettingsLocation(QString::fromLocal8Bit(argv[1]));
    OrbLog::initLog(argv[2], OrbLog::InfoLevel);
    const int holdMs = QByteArray(argv[3]).toInt();

    IOrbSingleton<OrbQAService>::getInstance()->InitUserQALib(
        7, QRect(1, 2, 3, 4), QStringLiteral("driver-user"), QStringLiteral("driver-account"),
        QStringLiteral("first"), QStringLiteral("second"));

    const QByteArray initLine = "init\t" + QByteArray::number(QCoreApplication::applicationPid()) + '\t';
    const QString record = QFile::decodeName(qgetenv("QA_FAKE_RECORD"));
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QFile file(record);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(initLine)) {
            poll.stop();
            QTimer::singleShot(holdMs, [&] {
                IOrbSingleton<OrbQAService>::getInstance()->freeUserQALib();
                app.exit(0);
            });
        } else if (clock.elapsed() > 10000) {
            app.exit(3);
        }
    });
    poll.start(20);
    return app.exec();
}
