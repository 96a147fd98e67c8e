#include "SheetfixTool.h"

#include <OrbAutomation.h>

#include <QFile>
#include <QStringList>
#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

// The tool prints nothing, not even diagnostics of the libraries below it.
void silentMessageHandler(QtMsgType, const QMessageLogContext &, const QString &)
{
}

QStringList programArguments(int argc, char *argv[])
{
    QStringList arguments;
#if defined(Q_OS_WIN)
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide && i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]);
    if (wide)
        LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
#endif
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(silentMessageHandler);
    return SheetfixTool::run(programArguments(argc, argv), &OrbAutomation::createObject);
}
