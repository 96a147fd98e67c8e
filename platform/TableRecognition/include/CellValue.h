#pragma once

#include "TableModel.h"
#include "TableRecognitionExport.h"

#include <string>

namespace gridlift {

// What a recognised cell text means as a spreadsheet value.
struct CellValue {
    CellValueType type = CellValueType::Empty;
    double number = 0.0;
    std::string numberFormat; // a format that shows the number as it was printed
};

// Reads numbers written with thousands separators, decimals, a minus sign or
// parentheses for negatives, a trailing percent sign and a leading currency sign.
// Everything else stays text, including identifiers with leading zeros.
// decimalComma says which separator is the decimal one when only one kind is
// present and the text could be read both ways ("1,234").
TABLERECOGNITION_EXPORT CellValue parseCellValue(const std::string &text, bool decimalComma = false);

} // namespace gridlift
