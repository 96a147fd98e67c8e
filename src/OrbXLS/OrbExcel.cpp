/*
 * Keeps one engine book together with the OrbSheet objects made for it, and merges sheets from
 * other books into it. The objects sit in m_sheets under their names and belong to the workbook
 * once appended; sheets loaded from a file or added by copySheet() exist only in the engine book.
 * Removing an object also deletes its engine sheet, whereas open() and close() detach the objects
 * first because the book itself drops those sheets. After close() there is no book, and later
 * operations on it fail or do nothing.
 */
#include "OrbExcel.h"

#include "OrbLibXL.h"
#include "OrbSheet.h"

#include <ZebTableView.h>

#include <QFileInfo>

#include <map>

namespace {

// Sheet names tried after the first when the book already uses them.
constexpr int MaxSheetNameTries = 10000;

// Sheet names compare without regard to case in workbooks.
bool hasSheetNamed(libxl::IBookT<wchar_t> *book, const QString &name)
{
    // A linear scan over the engine's sheets, so it also sees names that have no OrbSheet object.
    for (int i = 0; i < book->sheetCount(); ++i) {
        if (QString::fromWCharArray(book->getSheet(i)->name()).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

OrbExcel::OrbExcel(const QString &path, bool binary)
    : m_book(createXLSBook(binary))
    , m_path(path)
{
    if (m_book && QFileInfo::exists(path))
        m_book->load(qstring2wchar_t(path).c_str());
}

OrbExcel::~OrbExcel()
{
    // Must come before release(): each deleted sheet still looks itself up in the book to remove
    // its engine sheet.
    clear();
    if (m_book)
        m_book->release();
}

bool OrbExcel::open(const QString &path)
{
    m_path = path;
    if (!m_book)
        return false;
    // Loading replaces every sheet of the book.
    discardSheets();
    return m_book->load(qstring2wchar_t(path).c_str());
}

void OrbExcel::close()
{
    discardSheets();
    if (m_book)
        m_book->release();
    // No new book is made later, so open() on a closed workbook returns false.
    m_book = nullptr;
}

bool OrbExcel::save()
{
    return m_book && m_book->save(OrbLibXL::qString2WChar_t(m_path).c_str());
}

bool OrbExcel::saveAs(const QString &path)
{
    if (!m_book || !m_book->save(OrbLibXL::qString2WChar_t(path).c_str()))
        return false;
    // The new path is adopted only after a successful write; a failed saveAs() leaves save() aimed
    // at the earlier file.
    m_path = path;
    return true;
}

bool OrbExcel::hasSheet(const QString &name) const
{
    // Knows only appended objects; a sheet loaded from the file is not found here.
    return m_sheets.contains(name);
}

OrbSheet *OrbExcel::newSheet(const QString &name)
{
    // The new object is not registered. Until append() takes it, the caller owns it, and deleting
    // it removes its engine sheet too.
    return new OrbSheet(this, name);
}

void OrbExcel::append(OrbSheet *sheet)
{
    if (!sheet)
        return;
    const QString name = sheet->name();
    // Appending the same object again must stop here, or the replacement step below would delete
    // it and then store its dangling pointer.
    if (m_sheets.value(name) == sheet)
        return;
    // Another object registered under this name is deleted together with its engine sheet before
    // the new one takes the key.
    if (hasSheet(name))
        remove(name);
    m_sheets.insert(name, sheet);
}

int OrbExcel::activeSheet() const
{
    return m_book ? m_book->activeSheet() : -1;
}

void OrbExcel::setActiveSheet(int index)
{
    if (m_book)
        m_book->setActiveSheet(index);
}

void OrbExcel::remove(const QString &name)
{
    // Taken out of the map before deletion, so the map never holds a deleted sheet.
    OrbSheet *sheet = m_sheets.take(name);
    if (!sheet)
        return;
    sheet->clear(-1);
    delete sheet;
}

bool OrbExcel::move(const QString &, const QString &)
{
    return false;
}

bool OrbExcel::move(int, int)
{
    return false;
}

int OrbExcel::count() const
{
    // Counts the registered objects once there are any; until then it counts the engine's sheets,
    // such as those of a loaded file.
    if (!m_sheets.isEmpty())
        return m_sheets.size();
    return m_book ? m_book->sheetCount() : 0;
}

OrbSheet *OrbExcel::sheet(const QString &name) const
{
    return m_sheets.value(name, nullptr);
}

void OrbExcel::clear()
{
    // Walks a copy of the keys because remove() changes the map.
    const QStringList names = m_sheets.keys();
    for (const QString &name : names)
        remove(name);
}

libxl::IBookT<wchar_t> *OrbExcel::item() const
{
    return m_book;
}

bool OrbExcel::copyFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    // Only the suffix decides, in any letter case: Book.XLSX opens as XML, while old.xls or a name
    // without a suffix opens as binary.
    const bool binary = QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0;
    OrbExcel source(path, binary);
    libxl::IBookT<wchar_t> *book = source.item();
    // A workbook always holds a sheet: none means the file did not load, and
    // answering true would let the caller save and report a merge that added nothing.
    if (!book || book->sheetCount() < 1)
        return false;
    for (int i = 0; i < book->sheetCount(); ++i) {
        // A failure ends the merge, but sheets copied before it stay in this book.
        if (!copySheet(book->getSheet(i)))
            return false;
    }
    return true;
}

bool OrbExcel::copySheet(libxl::ISheetT<wchar_t> *source)
{
    if (!source || !m_book)
        return false;
    // The first free "SheetN" from the new sheet's position on: a book may already
    // use that name for another sheet (Sheet1 and Sheet3 of two sheets).
    libxl::ISheetT<wchar_t> *target = nullptr;
    // The loop ends at the first sheet the engine accepts. With two sheets named Sheet1 and
    // Sheet3, n starts at 3, finds that name taken and goes on to Sheet4. The upper bound keeps a
    // book that refuses every name from looping forever.
    for (int n = m_book->sheetCount() + 1; !target && n <= m_book->sheetCount() + 1 + MaxSheetNameTries; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        if (!hasSheetNamed(m_book, name))
            target = m_book->addSheet(qstring2wchar_t(name).c_str(), nullptr);
    }
    if (!target)
        return false;

    // Last column and last row are exclusive bounds, here and in the loops below.
    for (int c = source->firstCol(); c < source->lastCol(); ++c)
        target->setCol(c, c, source->colWidth(c), nullptr, source->colHidden(c));

    // One destination format per distinct source format, for this call only.
    std::map<libxl::IFormatT<wchar_t> *, libxl::IFormatT<wchar_t> *> formats;
    for (int r = source->firstRow(); r < source->lastRow(); ++r) {
        target->setRow(r, source->rowHeight(r), nullptr, source->rowHidden(r));
        for (int c = source->firstCol(); c < source->lastCol(); ++c) {
            int rowFirst = 0;
            int rowLast = 0;
            int colFirst = 0;
            int colLast = 0;
            // Read before the format test below, so a merge is carried over even from a position
            // that holds no cell.
            if (source->getMerge(r, c, &rowFirst, &rowLast, &colFirst, &colLast))
                target->setMerge(rowFirst, rowLast, colFirst, colLast);

            libxl::IFormatT<wchar_t> *format = source->cellFormat(r, c);
            if (!format)
                continue;   // no cell there (a cell without a format of its own answers the default format)
            libxl::IFormatT<wchar_t> *copied = nullptr;
            const auto known = formats.find(format);
            if (known != formats.end()) {
                copied = known->second;
            } else {
                // A format belongs to its own book, so it is cloned into this one. Keeping the
                // clone in the map means a hundred cells sharing one format add one format, not a
                // hundred.
                copied = m_book->addFormat(format);
                formats.emplace(format, copied);
            }

            // Copies values by reported type; formula text is not read, and types other than these
            // four write nothing.
            switch (source->cellType(r, c)) {
            case libxl::CellNumber:
                target->writeNum(r, c, source->readNum(r, c), copied);
                break;
            case libxl::CellText:
                target->writeStr(r, c, source->readStr(r, c), copied, libxl::CellText);
                break;
            case libxl::CellBoolean:
                target->writeBool(r, c, source->readBool(r, c), copied);
                break;
            case libxl::CellBlank:
                source->readBlank(r, c);
                target->writeBlank(r, c, copied);
                break;
            default:
                break;
            }
        }
    }
    return true;
}

void OrbExcel::discardSheets()
{
    for (OrbSheet *sheet : qAsConst(m_sheets)) {
        // Detaching first turns the engine part of the sheet's destructor into a no-op, so only
        // the wrapper and its cells are freed.
        sheet->detachSheet();
        sheet->clear(-1);
        delete sheet;
    }
    m_sheets.clear();
}
