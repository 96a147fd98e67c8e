#pragma once

#include "IOrbExcelStrUnit.h"
#include "OrbXLSExport.h"

#include <SheetEngine.h>

#include <QMap>
#include <QString>

class OrbSheet;
class OrbCell;

enum OrbCellNotification : int {
    OrbCellLinked = 0,
    OrbCellUnlinked = 1,
    OrbCellUpdated = 2
};

// Receives the sheet, the notifying cell, the notified cell and what happened.
typedef void (*OrbCellNotifyEvent)(OrbSheet *sheet, OrbCell *sender, OrbCell *target,
                                   OrbCellNotification notification);

// Cell attributes accepted by the cell constructors; they carry nothing yet.
struct OrbExcelCellAtt
{
};

// One cell of an OrbSheet, addressed by its "row,column" identifier and its
// A1-style code. Each cell object creates a format and a font of its own in
// the book and applies the format to its position.
class ORBXLS_EXPORT OrbCell : public IOrbExcelStrUnit
{
public:
    OrbCell(OrbSheet *sheet, int row, int column, const OrbExcelCellAtt &att = OrbExcelCellAtt());
    virtual ~OrbCell();

    virtual QString id() const;
    virtual QString code() const;
    virtual OrbSheet *sheet() const;
    virtual int row() const;
    virtual int column() const;
    virtual libxl::IFontT<wchar_t> *font() const;
    virtual libxl::IFormatT<wchar_t> *format() const;
    virtual bool setWidth(double width);
    virtual libxl::Color colorPack(int red, int green, int blue) const;
    virtual void colorUnpack(libxl::Color color, int *red, int *green, int *blue) const;
    virtual void link(const QString &id);
    virtual void unlink(const QString &id);
    virtual void update();
    virtual void clear();
    virtual bool asString(const QString &text);
    virtual QString asString() const;
    virtual bool asDouble(double value);
    virtual double asDouble() const;
    virtual QString asFormula() const;
    virtual bool asFormula(const QString &text);
    virtual OrbCellNotifyEvent notifyEvent() const;
    virtual void setNotifyEvent(OrbCellNotifyEvent callback);

    // Column letters of a 1-based column number: 1 A, 26 Z, 27 AA, 703 AAA.
    static QString getColRef(int column);
    // "row,column", both 0-based.
    static QString createID(int row, int column);

protected:
    void afterCreate();
    void doNotify(OrbCell *cell, OrbCellNotification value);

private:
    void doLink(const QString &id);
    void doUnlink(const QString &id);
    void doUpdate();
    libxl::ISheetT<wchar_t> *engineSheet() const;
    libxl::IBookT<wchar_t> *engineBook() const;

    OrbSheet *m_sheet;
    QString m_id;
    int m_column;
    int m_row;
    libxl::IFontT<wchar_t> *m_font = nullptr;
    libxl::IFormatT<wchar_t> *m_format = nullptr;
    QMap<QString, OrbCell *> m_links;
    OrbCellNotifyEvent m_notifyEvent = nullptr;
};
