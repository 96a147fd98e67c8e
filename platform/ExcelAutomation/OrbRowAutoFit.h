#pragma once

#include "ExcelAutomationExport.h"

#include <SheetEngine.h>

#include <QString>

// Row-height fitting as a spreadsheet program does it, for our automation
// server's Rows.AutoFit. Each row gets the height of its tallest cell: one
// line per explicit line break, plus the lines that wrapped text needs
// within its column's width, each line as high as the cell's font needs.
// Merged cells do not drive the height; rows without values get the
// sheet's default height. Hidden flags and row formats are kept.
//
// Text is measured with a fixed model of proportional glyph widths relative
// to the digit width of the book's default font (7 pixels at 11 points);
// East Asian wide characters count as two digits. Heights are in points,
// rounded to whole pixels at 96 dpi (0.75 pt).
class EXCELAUTOMATION_EXPORT OrbRowAutoFit
{
public:
    static void fitRows(libxl::IBookT<wchar_t> *book, libxl::ISheetT<wchar_t> *sheet);

    // Height of one text line at fontSize points.
    static double lineHeight(double fontSize);
    // Width in pixels of text (one line) at fontSize points.
    static double textWidth(const QString &text, double fontSize);
    // Lines that text takes: its explicit lines, each wrapped within
    // widthPixels when wrap is set.
    static int lineCount(const QString &text, double fontSize, bool wrap, double widthPixels);
    // Pixels available to text in a column of width characters, with the
    // default font at defaultFontSize points.
    static double columnPixels(double width, double defaultFontSize);

    // The tallest height a row may have, in points.
    static constexpr double maxRowHeight = 409.5;
};
