/*
 * Answers AutoFit by handing the sheet to OrbRowAutoFit, which works on the open book; writing the
 * file is left to the workbook's Save or SaveAs.
 */
#include "OrbSheetRows.h"

#include "../OrbRowAutoFit.h"
#include "OrbSheetWorkbook.h"

OrbSheetRows::OrbSheetRows(std::shared_ptr<OrbSheetWorkbook> workbook, int index)
    : m_workbook(std::move(workbook))
    , m_index(index)
{
}

bool OrbSheetRows::doInvoke(const QString &member, const QVariantList &, OrbAutomationValue *)
{
    if (is(member, "AutoFit")) {
        // Looked up on each call, as the workbook may have been closed since this object was made.
        libxl::IBookT<wchar_t> *book = m_workbook ? m_workbook->book() : nullptr;
        libxl::ISheetT<wchar_t> *sheet = book && m_index < book->sheetCount() ? book->getSheet(m_index) : nullptr;
        if (!sheet)
            return fail(QStringLiteral("The workbook is closed"));
        OrbRowAutoFit::fitRows(book, sheet);
        return true;
    }
    return unknown(member);
}
