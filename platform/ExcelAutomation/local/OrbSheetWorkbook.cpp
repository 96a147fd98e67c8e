/*
 * Ties one engine book to the path it is saved under. open() loads the file and hands the book to
 * a new workbook object; sheet and row objects share that object and reach the engine through
 * book(). close() releases the book and sets the pointer to null, which is how those objects
 * notice.
 */
#include "OrbSheetWorkbook.h"

#include "OrbSheetWorksheet.h"

#include <ZebTableView.h>

#include <QFileInfo>

namespace {

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

QString engineError(libxl::IBookT<wchar_t> *book)
{
    const wchar_t *text = book ? book->errorMessage() : nullptr;
    return text ? QString::fromWCharArray(text) : QString();
}

} // namespace

std::shared_ptr<OrbSheetWorkbook> OrbSheetWorkbook::open(const QString &path, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("Cannot open %1: no such file").arg(path);
        return nullptr;
    }
    // Try the format the name suggests first, then the other one, as a
    // spreadsheet program opens a workbook whose name does not match its content.
    const bool legacy = QFileInfo(path).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
    // For "a.xls" the flag runs true, then false; for other suffixes false, then true. A failed
    // first try leaves its message in error even if the second succeeds, so callers must go by the
    // returned pointer.
    for (bool binary : {legacy, !legacy}) {
        libxl::IBookT<wchar_t> *book = createXLSBook(binary);
        if (!book)
            continue;
        if (book->load(wide(path).c_str()))
            return std::make_shared<OrbSheetWorkbook>(book, path);
        *error = QStringLiteral("Cannot open %1: %2").arg(path, engineError(book));
        // Released only after engineError has copied the message obtained from the book.
        book->release();
    }
    return nullptr;
}

OrbSheetWorkbook::OrbSheetWorkbook(libxl::IBookT<wchar_t> *book, const QString &path)
    : m_book(book)
    , m_path(path)
{
}

OrbSheetWorkbook::~OrbSheetWorkbook()
{
    close();
}

bool OrbSheetWorkbook::isOpen() const
{
    return m_book != nullptr;
}

void OrbSheetWorkbook::close()
{
    // May run twice, for Close and again in the destructor; the null pointer prevents a second
    // release.
    if (m_book)
        m_book->release();
    m_book = nullptr;
}

libxl::IBookT<wchar_t> *OrbSheetWorkbook::book() const
{
    return m_book;
}

QString OrbSheetWorkbook::path() const
{
    return m_path;
}

OrbAutomationObjectPtr OrbSheetWorkbook::activeSheetObject()
{
    if (!m_book || m_book->sheetCount() == 0)
        return nullptr;
    int index = m_book->activeSheet();
    if (index < 0 || index >= m_book->sheetCount())
        index = 0;
    // shared_from_this needs a workbook already held by a shared_ptr, as open() makes it. The
    // sheet object then keeps the workbook object alive, though not open.
    return std::make_shared<OrbSheetWorksheet>(shared_from_this(), index);
}

bool OrbSheetWorkbook::doInvoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result)
{
    if (is(member, "ActiveSheet")) {
        // Tested here because activeSheetObject gives null both for a closed book and for one
        // without sheets.
        if (!m_book)
            return fail(QStringLiteral("The workbook is closed"));
        result->object = activeSheetObject();
        return result->object ? true : fail(QStringLiteral("The workbook has no sheet"));
    }
    if (is(member, "Save"))
        return saveTo(m_path);
    if (is(member, "SaveAs")) {
        if (arguments.isEmpty() || arguments.first().toString().isEmpty())
            return fail(QStringLiteral("SaveAs needs a file name"));
        return saveTo(arguments.first().toString());
    }
    if (is(member, "Close")) {
        close();
        return true;
    }
    return unknown(member);
}

bool OrbSheetWorkbook::saveTo(const QString &path)
{
    if (!m_book)
        return fail(QStringLiteral("The workbook is closed"));
    // The engine replaces the target in one step by a file proven complete,
    // so saving over the open file itself needs no prompt and never leaves
    // half a file behind.
    if (!m_book->save(wide(path).c_str()))
        return fail(engineError(m_book));
    // Only a successful save moves the path, so after SaveAs a plain Save writes to the new file.
    m_path = path;
    return true;
}
