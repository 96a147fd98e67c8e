#pragma once

#include <OrbAutomationObject.h>

#include <QString>
#include <QStringList>

#include <functional>

// The normaliser: opens a workbook in the spreadsheet program's automation
// server, fits the row heights of its active sheet and saves it under the
// destination path. It prints nothing; the exit code is its only report.
class SheetfixTool
{
public:
    enum ExitCode {
        Done = 0,             // opened, fitted, saved, and the server was told to quit
        WrongArguments = 1,   // not exactly two arguments
        NoSource = 2,         // no file at the source path
        AutomationFailed = 3  // the server could not be created, or a step raised an error
    };

    typedef std::function<OrbAutomationObjectPtr(const QString &progId)> Factory;

    // arguments: the program's arguments without the program name.
    static int run(const QStringList &arguments, const Factory &createObject);
    // The steps against an application object already created; true when all succeeded.
    static bool normalize(OrbAutomationObject *application, const QString &source, const QString &destination);

    static const char *const applicationProgId;
};
