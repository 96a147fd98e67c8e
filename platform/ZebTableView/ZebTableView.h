#pragma once

#include "ZebTableViewExport.h"

#include <SheetEngine.h>

// A new empty workbook of the spreadsheet engine. binary = true for the legacy
// binary format (".xls", read only), false for XML (".xlsx"). The caller owns
// the book and frees it with release().
ZEBTABLEVIEW_EXPORT libxl::IBookT<wchar_t> *createXLSBook(bool binary);
