#pragma once

#include "OrbSheetDispatch.h"

#include <SheetEngine.h>

#include <memory>

class OrbSheetWorkbook;

// A sheet of a workbook open in our automation server. Members: Rows.
class OrbSheetWorksheet : public OrbSheetDispatch
{
public:
    OrbSheetWorksheet(std::shared_ptr<OrbSheetWorkbook> workbook, int index);

    // Null once the workbook is closed.
    libxl::ISheetT<wchar_t> *sheet() const;
    libxl::IBookT<wchar_t> *book() const;

protected:
    bool doInvoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result) override;

private:
    std::shared_ptr<OrbSheetWorkbook> m_workbook;
    int m_index;
};
