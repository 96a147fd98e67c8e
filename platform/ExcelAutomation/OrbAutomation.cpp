/*
 * Picks the automation server at compile time: COM on Windows, on other platforms the local one,
 * which answers a single identifier in any letter case.
 */
#include "OrbAutomation.h"

#if defined(Q_OS_WIN)
#include "win/OrbComDispatchObject.h"
#else
#include "local/OrbSheetApplication.h"
#endif

OrbAutomationObjectPtr OrbAutomation::createObject(const QString &progId)
{
#if defined(Q_OS_WIN)
    return OrbComDispatchObject::create(progId);
#else
    if (progId.compare(QLatin1String("Excel.Application"), Qt::CaseInsensitive) == 0)
        return OrbSheetApplication::create();
    return nullptr;
#endif
}
