#pragma once

#include <string>

#include <zip.h>

namespace sheetengine {

// A relationship target resolved against the part that owns it ("" for the
// package): a part name without a leading slash, "." and ".." folded.
std::string resolvePartName(const std::string &base, std::string target);

// The whole inflated content of a zip entry; false when it is damaged.
bool readZipEntry(zip_t *zip, zip_uint64_t index, std::string *out);

// The stored text of an error value ("#N/A" for an unknown code).
const char *errorValueText(int code);

} // namespace sheetengine
