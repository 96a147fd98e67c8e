/*
 * Represents one sheet by its workbook and index, and makes the rows object that acts on it.
 */
#include "OrbSheetWorksheet.h"

#include "OrbSheetRows.h"
#include "OrbSheetWorkbook.h"

OrbSheetWorksheet::OrbSheetWorksheet(std::shared_ptr<OrbSheetWorkbook> workbook, int index)
    : m_workbook(std::move(workbook))
    , m_index(index)
{
}

libxl::ISheetT<wchar_t> *OrbSheetWorksheet::sheet() const
{
    // Fetches the sheet anew each time; a stored engine pointer would dangle once the workbook
    // releases its book.
    libxl::IBookT<wchar_t> *engineBook = book();
    return engineBook && m_index < engineBook->sheetCount() ? engineBook->getSheet(m_index) : nullptr;
}

libxl::IBookT<wchar_t> *OrbSheetWorksheet::book() const
{
    return m_workbook ? m_workbook->book() : nullptr;
}

bool OrbSheetWorksheet::doInvoke(const QString &member, const QVariantList &, OrbAutomationValue *result)
{
    if (is(member, "Rows")) {
        if (!sheet())
            return fail(QStringLiteral("The workbook is closed"));
        result->object = std::make_shared<OrbSheetRows>(m_workbook, m_index);
        return true;
    }
    return unknown(member);
}
