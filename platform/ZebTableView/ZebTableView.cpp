/*
 * Creates workbooks by passing the format flag to libxl's factory.
 */
#include "ZebTableView.h"

libxl::IBookT<wchar_t> *createXLSBook(bool binary)
{
    return libxl::newBook(binary);
}
