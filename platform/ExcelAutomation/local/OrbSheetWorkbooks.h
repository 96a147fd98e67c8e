#pragma once

#include "OrbSheetDispatch.h"

#include <QList>

#include <memory>

class OrbSheetWorkbook;

// The open workbooks of our automation server; the last one opened is the
// active one. Members: Open(path), Close, Count.
class OrbSheetWorkbooks : public OrbSheetDispatch
{
public:
    std::shared_ptr<OrbSheetWorkbook> active() const;
    void closeAll();

protected:
    bool doInvoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result) override;

private:
    QList<std::shared_ptr<OrbSheetWorkbook>> m_workbooks;
};
