#include "SheetfixTool.h"

#include <OrbAutomation.h>
#include <OrbLog.h>

#include <QFile>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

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

// One line of stdin without its line end; false when the input ends first.
bool readInputLine(QString *line)
{
    QByteArray bytes;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        if (c == '\n') {
            *line = QFile::decodeName(bytes);
            return true;
        }
        bytes.append(char(c));
    }
    return false;
}

} // namespace

// With --job-on-input alone the tool is started ahead of its job: it loads and then
// reads the source and the destination from stdin, a line each. Input that ends
// first ends it quietly.
int main(int argc, char *argv[])
{
    qInstallMessageHandler(silentMessageHandler);
    QStringList arguments = programArguments(argc, argv);
    const bool jobOnInput = arguments == QStringList{QStringLiteral("--job-on-input")};
    OrbLog::initLog(QFile::encodeName(OrbLog::logPathFor(QStringLiteral("Sheetfix"))).constData(),
                    OrbLog::defaultLogLevel());
    if (jobOnInput) {
        QString source, destination;
        if (!readInputLine(&source) || !readInputLine(&destination))
            return SheetfixTool::Done;
        arguments = QStringList{source, destination};
    }
    const int code = SheetfixTool::run(arguments, &OrbAutomation::createObject);
    const QString line = QStringLiteral("Sheetfix %1: exit %2").arg(arguments.join(QLatin1Char(' '))).arg(code);
    if (code == SheetfixTool::Done)
        OrbLog::logInfo(line);
    else
        OrbLog::logError(line);
    return code;
}
