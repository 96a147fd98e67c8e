/*
 * Starts the trace clock, builds the application, takes the first argument as the start file,
 * installs the translations found beside the program and runs the application until it ends.
 */
#include "QuillApp.h"
#include "QuillStartupTrace.h"

#include <QTranslator>
#include <QVector>

#include <memory>

int main(int argc, char *argv[])
{
    QuillStartupTrace::instance();
    // Qt reads the scaling attribute while the application object is constructed, so it must be
    // set before that.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QuillApp app(argc, argv, QT_VERSION);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        app.setStartFile(arguments.at(1));

    const QString folder = QCoreApplication::applicationDirPath();
    std::vector<std::unique_ptr<QTranslator>> translators;
    for (const char *name : {"OrbUIStyle_en_US.qm", "OrbLogin_en_US.qm", "OrbCollaboration_en_US.qm",
                             "OrbPlugin_en_US.qm"}) {
        // Qt does not own installed translators; the vector keeps them alive until they are
        // removed.
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QString::fromLatin1(name), folder) && QCoreApplication::installTranslator(translator.get()))
            translators.push_back(std::move(translator));
    }

    QuillStartupTrace::mark("application");
    const int result = app.runApp();
    for (auto it = translators.rbegin(); it != translators.rend(); ++it)
        QCoreApplication::removeTranslator(it->get());
    return result;
}
