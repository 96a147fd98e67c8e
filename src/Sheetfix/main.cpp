/*
 * Runs the workbook normaliser as a command-line program: it silences Qt's messages, starts the
 * log, collects the arguments and returns the result of SheetfixTool::run as the process's exit
 * code. The log line written last records the arguments with that code.
 */
#include "SheetfixTool.h"

#include <OrbAutomation.h>
#include <OrbLog.h>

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
    // On Windows argv is in the ANSI code page and can lose characters of a path, so the wide
    // command line is parsed instead.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Index 0 is the program name. If parsing fails, wide is null and the list stays empty, which
    // run answers with WrongArguments.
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
    // Installed first, so that the log setup and everything after it is already silent.
    qInstallMessageHandler(silentMessageHandler);
    OrbLog::initLog(QFile::encodeName(OrbLog::logPathFor(QStringLiteral("Sheetfix"))).constData(),
                    OrbLog::defaultLogLevel());
    const QStringList arguments = programArguments(argc, argv);
    const int code = SheetfixTool::run(arguments, &OrbAutomation::createObject);
    const QString line = QStringLiteral("Sheetfix %1: exit %2").arg(arguments.join(QLatin1Char(' '))).arg(code);
    if (code == SheetfixTool::Done)
        OrbLog::logInfo(line);
    else
        OrbLog::logError(line);
    return code;
}
