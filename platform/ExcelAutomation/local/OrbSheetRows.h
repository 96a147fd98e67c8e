#pragma once

#include "OrbSheetDispatch.h"

#include <memory>

class OrbSheetWorkbook;

// All rows of a sheet in our automation server. Members: AutoFit.
class OrbSheetRows : public OrbSheetDispatch
{
public:
    OrbSheetRows(std::shared_ptr<OrbSheetWorkbook> workbook, int index);

protected:
    bool doInvoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result) override;

private:
    std::shared_ptr<OrbSheetWorkbook> m_workbook;
    int m_index;
};
