#pragma once

#include "TableWorkbookWriterExport.h"

#include <TableModel.h>

#include <string>

namespace gridlift {

struct WorkbookOptions {
    bool highlightLowConfidence = true; // light fill on cells the OCR was unsure of
    float lowConfidence = 0.60f;        // confidence (0..1) below which a cell is highlighted
    std::wstring sheetName = L"Sheet1";
};

// Writes a recognised table as a one-sheet workbook through the spreadsheet
// engine: values and number formats, merged ranges, column widths in the
// proportions of the picture, row heights for the text lines, borders where the
// picture had lines, wrapped multi-line cells.
class TABLEWORKBOOKWRITER_EXPORT TableWorkbookWriter
{
public:
    explicit TableWorkbookWriter(const WorkbookOptions &options = WorkbookOptions());

    // path is UTF-8; false when the workbook could not be saved.
    bool write(const TableModel &model, const std::string &path, std::string *error = nullptr) const;

private:
    WorkbookOptions m_options;
};

} // namespace gridlift
