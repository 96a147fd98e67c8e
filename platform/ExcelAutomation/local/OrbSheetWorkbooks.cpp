/*
 * Keeps the workbooks in the order they were opened. Open appends to the list, which makes the new
 * workbook the active one, and closeAll closes each book before it empties the list.
 */
#include "OrbSheetWorkbooks.h"

#include "OrbSheetWorkbook.h"

std::shared_ptr<OrbSheetWorkbook> OrbSheetWorkbooks::active() const
{
    return m_workbooks.isEmpty() ? nullptr : m_workbooks.last();
}

void OrbSheetWorkbooks::closeAll()
{
    // Closing discards unsaved changes, as with alerts switched off.
    for (const auto &workbook : qAsConst(m_workbooks))
        workbook->close();
    // Callers may still hold these objects, so dropping them from the list would not by itself
    // release their books.
    m_workbooks.clear();
}

bool OrbSheetWorkbooks::doInvoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result)
{
    if (is(member, "Open")) {
        if (arguments.isEmpty())
            return fail(QStringLiteral("Open needs a file name"));
        QString error;
        std::shared_ptr<OrbSheetWorkbook> workbook = OrbSheetWorkbook::open(arguments.first().toString(), &error);
        // A failed open adds nothing, so the active workbook stays the same.
        if (!workbook)
            return fail(error);
        m_workbooks.append(workbook);
        result->object = workbook;
        return true;
    }
    if (is(member, "Close")) {
        closeAll();
        return true;
    }
    if (is(member, "Count")) {
        result->value = m_workbooks.size();
        return true;
    }
    return unknown(member);
}
