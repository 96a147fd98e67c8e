#pragma once

#include "OrbSheetDispatch.h"

#include <SheetEngine.h>

#include <QString>

#include <memory>

// A workbook open in our automation server: owns its engine book until closed.
// Members: ActiveSheet, Save, SaveAs(path), Close.
class OrbSheetWorkbook : public OrbSheetDispatch, public std::enable_shared_from_this<OrbSheetWorkbook>
{
public:
    // Null (with the reason in error) when the file cannot be loaded.
    static std::shared_ptr<OrbSheetWorkbook> open(const QString &path, QString *error);

    OrbSheetWorkbook(libxl::IBookT<wchar_t> *book, const QString &path);
    ~OrbSheetWorkbook() override;

    bool isOpen() const;
    void close();
    libxl::IBookT<wchar_t> *book() const;
    QString path() const;
    OrbAutomationObjectPtr activeSheetObject();

protected:
    bool doInvoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result) override;

private:
    bool saveTo(const QString &path);

    libxl::IBookT<wchar_t> *m_book;
    QString m_path;
};
