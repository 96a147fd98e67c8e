#pragma once

#include "OrbXLSExport.h"
#include "OrbXLSFormat.h"

#include <SheetEngine.h>

#include <QColor>
#include <QList>
#include <QString>

class OrbXLSSheet;

// A new book bound to a file path, for writing tables with header blocks.
// The path decides the format: XML when ".xlsx" occurs after its first
// character, otherwise the legacy binary format, which the engine can read but
// not write: save() on such a book fails, writes nothing and says why in
// errorMessage().
class ORBXLS_EXPORT OrbXLSReadWrite
{
public:
    explicit OrbXLSReadWrite(const QString &path);
    ~OrbXLSReadWrite();
    OrbXLSReadWrite(const OrbXLSReadWrite &) = delete;
    OrbXLSReadWrite &operator=(const OrbXLSReadWrite &) = delete;

    int count() const;
    OrbXLSSheet *appendSheet(const QString &name);
    // Null when a sheet of that name (letter case ignored) exists or the engine refuses it.
    OrbXLSSheet *insertSheet(int index, const QString &name);
    OrbXLSSheet *sheets(int index) const;
    OrbXLSSheet *sheetByName(const QString &name) const;
    bool save();
    bool saveAs(const QString &path);
    QString errorMessage() const;
    libxl::IFontT<wchar_t> *newFont();
    OrbXLSFormat newFormat();
    int addCustomNumFormat(const QString &text);
    libxl::Color colorPack(int red, int green, int blue) const;
    libxl::Color colorPack(const QColor &color) const;
    QColor colorUnpack(libxl::Color color) const;
    void colorUnpack(libxl::Color color, int *red, int *green, int *blue) const;
    bool isBinary() const;
    libxl::IBookT<wchar_t> *item() const;

private:
    bool saveTo(const QString &path);

    libxl::IBookT<wchar_t> *m_book;
    QString m_path;
    QList<OrbXLSSheet *> m_sheets;
    QString m_error;
};
