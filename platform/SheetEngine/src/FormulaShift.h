#pragma once

#include <string>

namespace sheetengine {

// A shared formula as it reads in another cell: relative references moved by
// the given rows and columns; references pushed off the sheet become #REF!.
std::string shiftFormula(const std::string &formula, int rowDelta, int colDelta);

// "B3" -> row 2, column 1; false for anything else.
bool parseCellRef(const char *text, size_t size, int *row, int *col);

} // namespace sheetengine
