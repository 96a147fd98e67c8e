/*
 * Implements the root object of the local automation server. Its members lead to the shared
 * workbook list, and from there to workbooks, sheets and rows. Quit closes the books and makes
 * later member calls on this object fail.
 */
#include "OrbSheetApplication.h"

#include "OrbSheetWorkbook.h"
#include "OrbSheetWorkbooks.h"

#include <ZebTableView.h>

OrbAutomationObjectPtr OrbSheetApplication::create()
{
    // A trial book shows at once whether the engine works, so the caller gets null here rather
    // than a failure at the first Open.
    libxl::IBookT<wchar_t> *probe = createXLSBook(false);
    if (!probe)
        return nullptr;
    probe->release();
    return std::make_shared<OrbSheetApplication>();
}

OrbSheetApplication::OrbSheetApplication()
    : m_workbooks(std::make_shared<OrbSheetWorkbooks>())
{
}

OrbSheetApplication::~OrbSheetApplication()
{
    // Callers may still hold the list or a workbook; closing releases the engine books even then.
    m_workbooks->closeAll();
}

bool OrbSheetApplication::doPut(const QString &member, const QVariant &value)
{
    if (m_quit)
        return fail(QStringLiteral("The application has quit"));
    if (is(member, "Visible")) {
        m_visible = value.toBool();
        return true;
    }
    if (is(member, "DisplayAlerts")) {
        m_displayAlerts = value.toBool();
        return true;
    }
    return unknown(member);
}

bool OrbSheetApplication::doInvoke(const QString &member, const QVariantList &, OrbAutomationValue *result)
{
    if (m_quit)
        return fail(QStringLiteral("The application has quit"));
    if (is(member, "WorkBooks")) {
        result->object = m_workbooks;
        return true;
    }
    if (is(member, "ActiveSheet")) {
        const std::shared_ptr<OrbSheetWorkbook> workbook = m_workbooks->active();
        result->object = workbook ? workbook->activeSheetObject() : nullptr;
        return result->object ? true : fail(QStringLiteral("No workbook is open"));
    }
    if (is(member, "Quit")) {
        m_workbooks->closeAll();
        m_quit = true;
        return true;
    }
    return unknown(member);
}
