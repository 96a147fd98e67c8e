#pragma once

#include <string>

namespace sheetengine {

// Reads a just-written workbook package back without loading it into a book:
// the archive opens, every part inflates to its stored size with a matching
// checksum, every XML part is well formed down to one closed root, and there
// is one worksheet part per sheet. The writer does not notice every failed
// write (a full disk, a file size limit), so a save proves its file this way
// before it replaces anything. Parts are streamed, so memory stays flat.
class PackageCheck
{
public:
    // reason receives what is wrong when the package is not complete; a
    // negative sheet count skips counting the worksheet parts.
    static bool isComplete(const std::string &path, int sheets, std::string *reason);
};

} // namespace sheetengine
