#pragma once

#include "OrbXLSCell.h"
#include "OrbXLSExport.h"
#include "OrbXLSFormat.h"
#include "OrbXLSHeader.h"

#include <SheetEngine.h>

#include <QMap>
#include <QRect>
#include <QString>

class OrbXLSHeaders;
class OrbXLSReadWrite;
class OrbXLSRow;

// A sheet of an OrbXLSReadWrite book: numbered row objects, rows found by
// flag, and a block of column headers written at the top.
class ORBXLS_EXPORT OrbXLSSheet
{
public:
    OrbXLSSheet(OrbXLSReadWrite *owner, libxl::ISheetT<wchar_t> *sheet);
    ~OrbXLSSheet();
    OrbXLSSheet(const OrbXLSSheet &) = delete;
    OrbXLSSheet &operator=(const OrbXLSSheet &) = delete;

    QString name() const;
    // The row object at index, made (and registered under a non-empty flag) when missing.
    OrbXLSRow *insertRow(int index, const QString &flag = QString());
    OrbXLSRow *appendRow(const QString &flag = QString());
    OrbXLSRow *rows(int index) const;
    OrbXLSRow *findRow(const QString &flag) const;
    OrbXLSCell cells(int row, int column) const;

    QString value(int row, int column) const;
    bool setValue(int row, int column, const QString &text);
    QString formula(int row, int column) const;
    bool setFormula(int row, int column, const QString &text);
    bool setFormulaNum(int row, int column, const QString &text, double value);
    // Rows 0 and above the first row answer a null format.
    OrbXLSFormat format(int row, int column) const;
    bool setCellFormat(int row, int column, const OrbXLSFormat &format);

    double colWidth(int column) const;
    bool setColWidth(int column, double width);
    double rowHeight(int row) const;
    bool setRowHeight(int row, double height);
    bool mergerCell(int firstRow, int lastRow, int firstColumn, int lastColumn);
    // False for a rectangle of at most one cell.
    bool mergerCell(const QRect &rect);
    void setCellInfo(const OrbXLSCellInfo &info);

    OrbXLSHeaders *headers() const;
    // Replaces all row objects by the header block's rows, then writes the captions.
    void writeHeaders();

    void setProtect(bool on);
    bool protect() const;
    void setSplit(int row, int column);
    OrbXLSReadWrite *xlsReadWrite() const;
    libxl::ISheetT<wchar_t> *item() const;

private:
    void clearRows();

    OrbXLSReadWrite *m_owner;
    libxl::ISheetT<wchar_t> *m_sheet;
    QMap<int, OrbXLSRow *> m_rows;
    QMap<QString, int> m_flags;
    OrbXLSHeaders *m_headers;
};
