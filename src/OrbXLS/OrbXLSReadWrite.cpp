/*
 * Creates an engine book, hands out sheet wrappers for it and writes it to disk. The constructor
 * fixes the book's format from the path; sheets, fonts, formats and colours then go through that
 * one book until save() or saveAs() writes it. The book pointer may be null, so methods that call
 * the book test it first and fall back to null, 0, false or a default. The sheet wrappers belong
 * to this object and die with it.
 */
#include "OrbXLSReadWrite.h"

#include "OrbLibXL.h"
#include "OrbXLSSheet.h"

#include <ZebTableView.h>

namespace {

bool isXmlPath(const QString &path)
{
    // The search starts at index 1 and minds letter case: "a.xlsx" matches, a bare ".xlsx" and
    // "a.XLSX" do not.
    return path.indexOf(QLatin1String(".xlsx"), 1, Qt::CaseSensitive) != -1;
}

} // namespace

OrbXLSReadWrite::OrbXLSReadWrite(const QString &path)
    : m_book(createXLSBook(!isXmlPath(path)))
    , m_path(path)
{
    if (m_book)
        m_book->setRgbMode(true);
}

OrbXLSReadWrite::~OrbXLSReadWrite()
{
    // Wrappers go before the book because they hold pointers to its sheets; the book itself is
    // given back through release().
    qDeleteAll(m_sheets);
    m_sheets.clear();
    if (m_book)
        m_book->release();
}

int OrbXLSReadWrite::count() const
{
    return m_sheets.size();
}

OrbXLSSheet *OrbXLSReadWrite::appendSheet(const QString &name)
{
    // The wrapper count is one past the last index, so the new sheet goes to the end.
    return insertSheet(count(), name);
}

OrbXLSSheet *OrbXLSReadWrite::insertSheet(int index, const QString &name)
{
    if (!m_book || sheetByName(name))
        return nullptr;
    libxl::ISheetT<wchar_t> *sheet = m_book->insertSheet(index, OrbLibXL::qString2WChar_t(name).c_str(), nullptr);
    if (!sheet)
        return nullptr;
    OrbXLSSheet *object = new OrbXLSSheet(this, sheet);
    m_sheets.append(object);
    return object;
}

OrbXLSSheet *OrbXLSReadWrite::sheets(int index) const
{
    return index >= 0 && index < m_sheets.size() ? m_sheets.at(index) : nullptr;
}

OrbXLSSheet *OrbXLSReadWrite::sheetByName(const QString &name) const
{
    for (OrbXLSSheet *sheet : m_sheets) {
        if (sheet->name().compare(name, Qt::CaseInsensitive) == 0)
            return sheet;
    }
    return nullptr;
}

bool OrbXLSReadWrite::save()
{
    return saveTo(m_path);
}

bool OrbXLSReadWrite::saveAs(const QString &path)
{
    // m_path stays as it was, so a later save() still writes to the constructor's path.
    return saveTo(path);
}

QString OrbXLSReadWrite::errorMessage() const
{
    // A message set by saveTo() outranks the engine's; the next save attempt clears it.
    if (!m_error.isEmpty())
        return m_error;
    return m_book ? OrbLibXL::wChar_t2QString(m_book->errorMessage()) : QString();
}

libxl::IFontT<wchar_t> *OrbXLSReadWrite::newFont()
{
    return m_book ? m_book->addFont(nullptr) : nullptr;
}

OrbXLSFormat OrbXLSReadWrite::newFormat()
{
    return OrbXLSFormat(m_book ? m_book->addFormat(nullptr) : nullptr);
}

int OrbXLSReadWrite::addCustomNumFormat(const QString &text)
{
    return m_book ? m_book->addCustomNumFormat(OrbLibXL::qString2WChar_t(text).c_str()) : 0;
}

libxl::Color OrbXLSReadWrite::colorPack(int red, int green, int blue) const
{
    return m_book ? m_book->colorPack(red, green, blue) : libxl::ColorAuto;
}

libxl::Color OrbXLSReadWrite::colorPack(const QColor &color) const
{
    return colorPack(color.red(), color.green(), color.blue());
}

QColor OrbXLSReadWrite::colorUnpack(libxl::Color color) const
{
    // Without a book these zeros stand, and the result is opaque black.
    int red = 0;
    int green = 0;
    int blue = 0;
    colorUnpack(color, &red, &green, &blue);
    return QColor(red, green, blue, 255);
}

void OrbXLSReadWrite::colorUnpack(libxl::Color color, int *red, int *green, int *blue) const
{
    if (m_book)
        m_book->colorUnpack(color, red, green, blue);
}

bool OrbXLSReadWrite::isBinary() const
{
    return m_book && m_book->isBinary();
}

libxl::IBookT<wchar_t> *OrbXLSReadWrite::item() const
{
    return m_book;
}

bool OrbXLSReadWrite::saveTo(const QString &path)
{
    // The engine proves the written file complete before it replaces the
    // target, and refuses a legacy binary book: never XML content under a
    // legacy name, never a replaced legacy file. Its message says why.
    m_error.clear();
    if (!m_book) {
        m_error = QStringLiteral("No workbook");
        return false;
    }
    return m_book->save(OrbLibXL::qString2WChar_t(path).c_str());
}
