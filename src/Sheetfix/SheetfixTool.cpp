#include "SheetfixTool.h"

#include <OrbAutomationSession.h>

#include <QFileInfo>

const char *const SheetfixTool::applicationProgId = "Excel.Application";

int SheetfixTool::run(const QStringList &arguments, const Factory &createObject)
{
    if (arguments.size() != 2)
        return WrongArguments;
    const QString source = arguments.at(0);
    const QString destination = arguments.at(1);
    // QFileInfo::exists follows symbolic links.
    if (source.isEmpty() || !QFileInfo::exists(source))
        return NoSource;

    OrbAutomationSession session;
    bool ok = false;
    {
        // Every reference is released before the session ends.
        OrbAutomationObjectPtr application = createObject(QLatin1String(applicationProgId));
        ok = application && normalize(application.get(), source, destination);
    }
    return ok ? Done : AutomationFailed;
}

bool SheetfixTool::normalize(OrbAutomationObject *application, const QString &source, const QString &destination)
{
    OrbAutomationValue workbooks;
    OrbAutomationValue workbook;
    OrbAutomationValue sheet;
    OrbAutomationValue rows;
    OrbAutomationValue openBooks;
    // The order is the server's contract: alerts go off before anything can
    // ask, and the destination (normally the source itself) is overwritten
    // without a prompt. After a failed step nothing more is asked of the server.
    return application->putProperty(QStringLiteral("Visible"), false)
        && application->putProperty(QStringLiteral("DisplayAlerts"), false)
        && application->invoke(QStringLiteral("WorkBooks"), {}, &workbooks) && workbooks.object
        && workbooks.object->invoke(QStringLiteral("Open"), {source}, &workbook) && workbook.object
        && application->invoke(QStringLiteral("ActiveSheet"), {}, &sheet) && sheet.object
        && sheet.object->invoke(QStringLiteral("Rows"), {}, &rows) && rows.object
        && rows.object->invoke(QStringLiteral("AutoFit"), {}, nullptr)
        && workbook.object->invoke(QStringLiteral("SaveAs"), {destination}, nullptr)
        && application->invoke(QStringLiteral("WorkBooks"), {}, &openBooks) && openBooks.object
        && openBooks.object->invoke(QStringLiteral("Close"), {}, nullptr)
        && application->invoke(QStringLiteral("Quit"), {}, nullptr);
}
