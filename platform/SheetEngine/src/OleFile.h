#pragma once

#include <string>
#include <vector>

namespace sheetengine {

// The stream and storage names of a compound (OLE) file's directory, read
// without a library so that damaged files cost nothing: false when the file
// is not a readable compound file.
bool oleEntryNames(const std::string &path, std::vector<std::string> *names);

} // namespace sheetengine
