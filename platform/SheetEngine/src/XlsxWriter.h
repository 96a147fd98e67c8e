#pragma once

#include <string>

namespace sheetengine {

class BookImpl;

// Writes a book as XLSX through libxlsxwriter, row by row in its constant
// memory mode, then patches what that library cannot express (error values,
// boolean and error formula results, formulas without a cached result, very
// hidden sheets, the 1904 date system) into the written package.
class XlsxWriter
{
public:
    explicit XlsxWriter(const BookImpl &book) : m_book(book) {}
    bool write(const std::string &path, std::string *error);

private:
    const BookImpl &m_book;
};

} // namespace sheetengine
