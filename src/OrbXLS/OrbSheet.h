#pragma once

#include "IOrbExcelStrUnit.h"
#include "OrbCell.h"
#include "OrbXLSExport.h"

#include <SheetEngine.h>

#include <QList>
#include <QString>

#include <map>

class OrbExcel;

// How notify() looks for a related row: none, the nearest deeper row above,
// or the nearest deeper row below.
enum OrbNotifyMode : int {
    OrbNotifyNone = 0,
    OrbNotifyLevelUp = 1,
    OrbNotifyLevelDown = 2
};

// Passed through unchanged from the caller of notify(); 2 marks the level notification.
typedef int OrbRowNotification;
constexpr OrbRowNotification OrbRowLevelNotification = 2;

// A touched row: its cells (owned by the sheet) and its outline level.
struct OrbExcelRow
{
    int row = -1;   // 0-based; -1 in a search result that found nothing
    QList<OrbCell *> cells;
    int level = -1;
};

// Receives the sheet, the row, the caller's value, the related row and the notification.
typedef void (*OrbRowNotifyEvent)(OrbSheet *sheet, const OrbExcelRow &row, int value,
                                  const OrbExcelRow &other, OrbRowNotification notification);

// A sheet of an OrbExcel workbook. It adds its engine sheet on construction
// and deletes it from the book on destruction. When the engine refuses the
// sheet (an invalid or taken name) the object stays usable but holds no
// engine sheet: writes answer false, reads answer empty values, and the
// destructor leaves the book alone.
class ORBXLS_EXPORT OrbSheet : public IOrbExcelStrUnit
{
public:
    OrbSheet(OrbExcel *workbook, const QString &name);
    virtual ~OrbSheet();

    virtual QString name() const;
    virtual OrbNotifyMode notifyMode() const;
    virtual void setNotifyMode(OrbNotifyMode mode);
    virtual OrbCell *newCell(int row, int column, const OrbExcelCellAtt &att = OrbExcelCellAtt());
    virtual void append(OrbCell *cell);
    virtual void remove(int row, int column);
    virtual void clear(int row = -1);
    virtual OrbCell *cells(const QString &id);
    virtual OrbCell *cells(int row, int column);
    virtual void newRows(int first, int last);
    virtual bool setRowHeight(int row, double height);
    virtual OrbExcelRow &rows(int row);
    virtual int count() const;
    virtual bool groupRows(int first, int last, bool collapsed = true);
    virtual bool groupCols(int first, int last, bool collapsed = true);
    virtual bool merge(int firstRow, int lastRow, int firstColumn, int lastColumn);
    virtual OrbExcel *excel() const;
    virtual libxl::ISheetT<wchar_t> *item() const;
    virtual void setNotifyEvent(OrbRowNotifyEvent callback);

    // The nearest row (upwards or downwards) whose level is deeper than row's.
    OrbExcelRow getLevelRow(const OrbExcelRow &row, bool upwards);
    // Deletes this object's engine sheet from the book.
    void deleteSheet();
    // Forgets the engine sheet without touching the book (the book is going away).
    void detachSheet();

protected:
    void notify(const OrbExcelRow &row, int value, OrbRowNotification notification);

private:
    static bool isValidRow(const OrbExcelRow &row);

    OrbExcel *m_workbook;
    libxl::ISheetT<wchar_t> *m_sheet = nullptr;
    std::map<int, OrbExcelRow> m_rows;   // node-based: references from rows() stay valid
    OrbNotifyMode m_notifyMode = OrbNotifyNone;
    OrbRowNotifyEvent m_notifyEvent = nullptr;
};
