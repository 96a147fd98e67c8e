#pragma once

#include "ExcelAutomationExport.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class OrbAutomationObject;
typedef std::shared_ptr<OrbAutomationObject> OrbAutomationObjectPtr;

// What a member call returned: an object of the automation server, a plain
// value, or neither.
struct OrbAutomationValue
{
    OrbAutomationObjectPtr object;
    QVariant value;
};

// An object of an automation server, called by member name (late binding).
// Member names are matched without regard to letter case, as automation
// servers do. A call that the server rejects answers false and leaves the
// reason in errorText(); no call throws.
class EXCELAUTOMATION_EXPORT OrbAutomationObject
{
public:
    virtual ~OrbAutomationObject();

    virtual bool putProperty(const QString &member, const QVariant &value) = 0;
    // Text arguments are passed by reference, as Excel's members take them.
    virtual bool invoke(const QString &member, const QVariantList &arguments = QVariantList(),
                        OrbAutomationValue *result = nullptr) = 0;
    virtual QString errorText() const = 0;
};
