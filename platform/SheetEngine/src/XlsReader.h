#pragma once

#include <string>

namespace sheetengine {

class BookImpl;

// Reads the cell values of a legacy binary workbook through FreeXL (which
// offers values, sheet names and date detection, but no formats or merges).
class XlsReader
{
public:
    explicit XlsReader(BookImpl &book) : m_book(book) {}
    bool read(const std::string &path, std::string *error);

private:
    BookImpl &m_book;
};

} // namespace sheetengine
