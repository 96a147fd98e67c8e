/*
 * Reads and writes one position of an engine sheet and passes notifications between linked cells.
 * The engine sheet and book are looked up through the owning OrbSheet on each call, so a detached
 * sheet or closed book yields false, zero, null or empty results instead of a stale pointer. Links
 * run one way, from this cell to targets found by identifier, and link(), unlink() and update()
 * call the target's callback, not the sender's. The link map borrows its pointers, so a target
 * must outlive the links to it.
 */
#include "OrbCell.h"

#include "OrbExcel.h"
#include "OrbSheet.h"

OrbCell::OrbCell(OrbSheet *sheet, int row, int column, const OrbExcelCellAtt &)
    : m_sheet(sheet)
    , m_column(column)
    , m_row(row)
{
    afterCreate();
}

OrbCell::~OrbCell()
{
    m_links.clear();
    m_notifyEvent = nullptr;
}

QString OrbCell::id() const
{
    return m_id;
}

QString OrbCell::code() const
{
    // Both indexes are stored 0-based while the code is 1-based, so row 0, column 0 gives A1.
    return QStringLiteral("%0%1").arg(getColRef(m_column + 1)).arg(m_row + 1);
}

OrbSheet *OrbCell::sheet() const
{
    return m_sheet;
}

int OrbCell::row() const
{
    return m_row;
}

int OrbCell::column() const
{
    return m_column;
}

libxl::IFontT<wchar_t> *OrbCell::font() const
{
    return m_font;
}

libxl::IFormatT<wchar_t> *OrbCell::format() const
{
    return m_format;
}

bool OrbCell::setWidth(double width)
{
    libxl::ISheetT<wchar_t> *sheet = engineSheet();
    // The width belongs to the whole column, so it changes for every row, not just this cell.
    return sheet && sheet->setCol(m_column, m_column, width, nullptr, false);
}

libxl::Color OrbCell::colorPack(int red, int green, int blue) const
{
    libxl::IBookT<wchar_t> *book = engineBook();
    return book ? book->colorPack(red, green, blue) : libxl::ColorAuto;
}

void OrbCell::colorUnpack(libxl::Color color, int *red, int *green, int *blue) const
{
    // Without a book the three outputs keep the values the caller gave them.
    if (libxl::IBookT<wchar_t> *book = engineBook())
        book->colorUnpack(color, red, green, blue);
}

void OrbCell::link(const QString &id)
{
    doLink(id);
}

void OrbCell::unlink(const QString &id)
{
    doUnlink(id);
}

void OrbCell::update()
{
    doUpdate();
}

void OrbCell::clear()
{
    // Drops the links silently: unlike unlink(), no target is told.
    m_links.clear();
    m_notifyEvent = nullptr;
}

// Values are written without a format of their own, so the cell keeps the
// format it has (normally the one made for it at creation); the engine would
// otherwise give it the default format and cut it off from format() and font().
bool OrbCell::asString(const QString &text)
{
    libxl::ISheetT<wchar_t> *sheet = engineSheet();
    return sheet && sheet->writeStr(m_row, m_column, qstring2wchar_t(text).c_str(), sheet->cellFormat(m_row, m_column), libxl::CellText);
}

QString OrbCell::asString() const
{
    libxl::ISheetT<wchar_t> *sheet = engineSheet();
    return sheet ? wchar_t2QString(sheet->readStr(m_row, m_column)) : QString();
}

bool OrbCell::asDouble(double value)
{
    libxl::ISheetT<wchar_t> *sheet = engineSheet();
    return sheet && sheet->writeNum(m_row, m_column, value, sheet->cellFormat(m_row, m_column));
}

double OrbCell::asDouble() const
{
    libxl::ISheetT<wchar_t> *sheet = engineSheet();
    // A missing sheet also reads as 0.0, so the result alone does not tell it from a stored zero.
    return sheet ? sheet->readNum(m_row, m_column) : 0.0;
}

QString OrbCell::asFormula() const
{
    libxl::ISheetT<wchar_t> *sheet = engineSheet();
    return sheet ? wchar_t2QString(sheet->readFormula(m_row, m_column)) : QString();
}

bool OrbCell::asFormula(const QString &text)
{
    libxl::ISheetT<wchar_t> *sheet = engineSheet();
    return sheet && sheet->writeFormula(m_row, m_column, qstring2wchar_t(text).c_str(), sheet->cellFormat(m_row, m_column));
}

OrbCellNotifyEvent OrbCell::notifyEvent() const
{
    return m_notifyEvent;
}

void OrbCell::setNotifyEvent(OrbCellNotifyEvent callback)
{
    m_notifyEvent = callback;
}

QString OrbCell::getColRef(int column)
{
    QString letters;
    int n = column;
    // Base 26 without a zero digit: a remainder of 0 becomes Z and borrows one from the next
    // digit. For 52, r is 0 and n is 2, so Z is written and n drops to 1, which gives A: AZ.
    // Column 0 gives an empty string.
    while (n != 0) {
        const int r = n % 26;
        n /= 26;
        if (r != 0) {
            letters.prepend(QChar(64 + r));
        } else if (n > 0) {
            letters.prepend(QLatin1Char('Z'));
            --n;
        }
    }
    return letters;
}

QString OrbCell::createID(int row, int column)
{
    return QStringLiteral("%0,%1").arg(row).arg(column);
}

void OrbCell::afterCreate()
{
    m_links.clear();
    // The identifier is set before the engine check, so a cell without a book or sheet still has
    // one; only its format and font stay null.
    m_id = createID(m_row, m_column);
    libxl::IBookT<wchar_t> *book = engineBook();
    libxl::ISheetT<wchar_t> *sheet = engineSheet();
    if (!book || !sheet)
        return;
    m_format = book->addFormat(nullptr);
    m_font = book->addFont(nullptr);
    if (m_format) {
        if (m_font)
            m_format->setFont(m_font);
        sheet->setCellFormat(m_row, m_column, m_format);
    }
}

void OrbCell::doNotify(OrbCell *cell, OrbCellNotification value)
{
    if (cell && cell->notifyEvent())
        cell->notifyEvent()(m_sheet, this, cell, value);
}

void OrbCell::doLink(const QString &id)
{
    // Relinking an identifier first drops the old link, so its target receives unlinked and then
    // linked. The old link is gone even when no cell is found for the new one.
    unlink(id);
    OrbCell *target = m_sheet ? m_sheet->cells(id) : nullptr;
    if (!target)
        return;
    m_links.insert(id, target);
    doNotify(target, OrbCellLinked);
}

void OrbCell::doUnlink(const QString &id)
{
    const auto it = m_links.find(id);
    if (it == m_links.end() || !it.value())
        return;
    OrbCell *cell = it.value();
    // Erased before the callback runs, so a callback that looks at or changes the links no longer
    // finds this one.
    m_links.erase(it);
    doNotify(cell, OrbCellUnlinked);
}

void OrbCell::doUpdate()
{
    // A callback may link or unlink; walk a copy taken in identifier order.
    const QMap<QString, OrbCell *> links = m_links;
    for (OrbCell *cell : links)
        doNotify(cell, OrbCellUpdated);
}

libxl::ISheetT<wchar_t> *OrbCell::engineSheet() const
{
    return m_sheet ? m_sheet->item() : nullptr;
}

libxl::IBookT<wchar_t> *OrbCell::engineBook() const
{
    return m_sheet && m_sheet->excel() ? m_sheet->excel()->item() : nullptr;
}
