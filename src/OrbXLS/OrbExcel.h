#pragma once

#include "IOrbExcelStrUnit.h"
#include "OrbXLSExport.h"

#include <SheetEngine.h>

#include <QMap>
#include <QString>

class OrbSheet;

// A workbook over one engine book, bound to a file path. Nothing is written
// to disk except by save()/saveAs(); the engine replaces the target file
// atomically, so a failed save leaves an existing file as it was.
class ORBXLS_EXPORT OrbExcel : public IOrbExcelStrUnit
{
public:
    // binary: legacy binary format (read only in our engine) instead of XML.
    // An existing file at path is loaded; a file that cannot be loaded gives
    // an empty workbook.
    explicit OrbExcel(const QString &path, bool binary = false);
    virtual ~OrbExcel();

    virtual bool open(const QString &path);
    virtual void close();
    virtual bool save();
    virtual bool saveAs(const QString &path);
    virtual bool hasSheet(const QString &name) const;
    virtual OrbSheet *newSheet(const QString &name);
    virtual void append(OrbSheet *sheet);
    virtual int activeSheet() const;
    virtual void setActiveSheet(int index);
    virtual void remove(const QString &name);
    virtual bool move(const QString &from, const QString &to);
    virtual bool move(int from, int to);
    virtual int count() const;
    virtual OrbSheet *sheet(const QString &name) const;
    virtual void clear();
    virtual libxl::IBookT<wchar_t> *item() const;
    // Appends every sheet of the workbook file at path; true when all were appended.
    // A file that is missing or does not load appends nothing and answers false.
    virtual bool copyFile(const QString &path);
    // Appends a copy of sheet (of any book) as "Sheet<n>"; true when it was appended.
    virtual bool copySheet(libxl::ISheetT<wchar_t> *sheet);

private:
    // Drops the sheet objects whose engine sheets the book no longer has.
    void discardSheets();

    libxl::IBookT<wchar_t> *m_book = nullptr;
    QString m_path;
    QMap<QString, OrbSheet *> m_sheets;
};
