/*
 * Loads a legacy workbook into the book, sheet by sheet and cell by cell. Dates arrive from FreeXL
 * as text, so read() parses them and stores serial numbers with one of three formats made up
 * front. Problems with the whole file return false with a text in *error, while an unreadable
 * sheet or cell is passed over. The FreeXL handle has to be closed on each way out.
 */
#include "XlsReader.h"

#include "BookImpl.h"
#include "FormatImpl.h"
#include "SheetImpl.h"
#include "WideText.h"

#include <freexl.h>

#include <cstdio>

namespace sheetengine {

bool XlsReader::read(const std::string &path, std::string *error)
{
    const void *handle = nullptr;
    const int rc = freexl_open(path.c_str(), &handle);
    if (rc != FREEXL_OK) {
        // A failed open may still have handed out a handle, which would leak without this.
        if (handle)
            freexl_close(handle);
        *error = "the file is not a readable legacy workbook (damaged, encrypted or another format)";
        return false;
    }
    unsigned int password = FREEXL_BIFF_PLAIN;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(handle);
        *error = "the workbook is protected by a password";
        return false;
    }
    unsigned int sheets = 0;
    // The password check has to come first, so that a protected file is reported as such and not
    // as one without sheets.
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        freexl_close(handle);
        *error = "the legacy workbook has no readable sheets";
        return false;
    }
    unsigned int date1904 = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &date1904) == FREEXL_OK)
        m_book.setDate1904(date1904 == FREEXL_BIFF_DATEMODE_1904);
    // FreeXL answers dates as text; they become serial numbers in a date format.
    auto *dateFormat = static_cast<FormatImpl *>(m_book.addFormat(nullptr));
    dateFormat->setNumFormat(libxl::NumFormatDate);
    auto *dateTimeFormat = static_cast<FormatImpl *>(m_book.addFormat(nullptr));
    dateTimeFormat->setNumFormat(libxl::NumFormatDateTime);
    auto *timeFormat = static_cast<FormatImpl *>(m_book.addFormat(nullptr));
    timeFormat->setNumFormat(21);

    for (unsigned int s = 0; s < sheets; ++s) {
        const char *name = nullptr;
        // A sheet that cannot be named or selected is left out. One whose dimensions fail further
        // down has been appended already and stays in the book empty.
        if (freexl_get_worksheet_name(handle, (unsigned short)s, &name) != FREEXL_OK
            || freexl_select_active_worksheet(handle, (unsigned short)s) != FREEXL_OK)
            continue;
        std::wstring wname = fromUtf8(name ? name : "");
        // Invalid or repeated names are replaced by a number one above the current sheet count, so
        // the third sheet loaded would become Sheet3.
        if (!SheetImpl::validName(wname) || m_book.sheetByName(wname.c_str()))
            wname = L"Sheet" + std::to_wstring(m_book.sheetCount() + 1);
        SheetImpl *sheet = m_book.appendLoadedSheet(wname);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
            continue;
        // The bounds are those of the legacy format, 65536 rows and 256 columns.
        for (unsigned int r = 0; r < rows && r <= 65535; ++r) {
            for (unsigned short c = 0; c < cols && c <= 255; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                    continue;
                const int row = int(r), col = int(c);
                switch (v.type) {
                case FREEXL_CELL_INT:
                    sheet->writeNum(row, col, v.value.int_value, nullptr);
                    break;
                case FREEXL_CELL_DOUBLE:
                    sheet->writeNum(row, col, v.value.double_value, nullptr);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    sheet->writeStr(row, col, fromUtf8(v.value.text_value ? v.value.text_value : "").c_str(),
                                    nullptr, libxl::CellText);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    // sscanf leaves fields it does not reach untouched, so a date without a time
                    // keeps h, mi and sec at zero.
                    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
                    double sec = 0;
                    const char *t = v.value.text_value ? v.value.text_value : "";
                    double serial = 0;
                    FormatImpl *f = dateFormat;
                    if (v.type == FREEXL_CELL_TIME) {
                        std::sscanf(t, "%d:%d:%lf", &h, &mi, &sec);
                        // The serial is a fraction of a day: 12:30:00 is 45000 / 86400, about
                        // 0.5208.
                        serial = (h * 3600 + mi * 60 + sec) / 86400.0;
                        f = timeFormat;
                    } else {
                        std::sscanf(t, "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &sec);
                        // Text without a date leaves mo at 0; the break leaves the switch before
                        // writeNum, so the cell is not written.
                        if (mo < 1 || mo > 12 || d < 1 || d > 31)
                            break;
                        // The date gives whole days and the time is added as a fraction, so
                        // 06:00:00 adds 21600 / 86400 = 0.25.
                        serial = m_book.datePack(y, mo, d, 0, 0, 0, 0) + (h * 3600 + mi * 60 + sec) / 86400.0;
                        if (v.type == FREEXL_CELL_DATETIME)
                            f = dateTimeFormat;
                    }
                    sheet->writeNum(row, col, serial, f);
                    break;
                }
                default:
                    break;
                }
            }
        }
    }
    freexl_close(handle);
    // Each sheet may have been skipped above, and a book without sheets counts as a failed load.
    if (m_book.sheetCount() == 0) {
        *error = "the legacy workbook has no readable sheets";
        return false;
    }
    return true;
}

} // namespace sheetengine
