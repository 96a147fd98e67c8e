#pragma once

#include "ExcelAutomationExport.h"
#include "OrbAutomationObject.h"

#include <QString>

// Entry to the automation servers. On Windows the program identifier is
// resolved through COM and the object is called through IDispatch (inside an
// OrbAutomationSession). Elsewhere "Excel.Application" is answered by our own
// server on the spreadsheet engine, which implements the members the
// normaliser uses.
class EXCELAUTOMATION_EXPORT OrbAutomation
{
public:
    // Null when no server answers the identifier or the server cannot start.
    static OrbAutomationObjectPtr createObject(const QString &progId);
};
