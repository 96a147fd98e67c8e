#pragma once

#include "OrbSheetDispatch.h"

#include <memory>

class OrbSheetWorkbooks;

// Our automation server's application object, answering
// "Excel.Application" where Excel is not available. It never shows a window
// and never asks a question. Members: Visible and DisplayAlerts (put),
// WorkBooks, ActiveSheet, Quit.
class OrbSheetApplication : public OrbSheetDispatch
{
public:
    // Null when the spreadsheet engine cannot make a book.
    static OrbAutomationObjectPtr create();

    OrbSheetApplication();
    ~OrbSheetApplication() override;

protected:
    bool doPut(const QString &member, const QVariant &value) override;
    bool doInvoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result) override;

private:
    std::shared_ptr<OrbSheetWorkbooks> m_workbooks;
    bool m_visible = false;
    bool m_displayAlerts = true;
    bool m_quit = false;
};
