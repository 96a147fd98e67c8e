#pragma once

#include "SheetEngineExport.h"

#include <string>

namespace sheetengine {

class BookImpl;

// Legacy (.xls) workbooks are read by a helper program beside the engine
// (sheetengine-legacy-reader), so that a crash or a runaway of the legacy
// library on a damaged file becomes a refusal instead of taking the program
// down. The helper writes what it read as a package the book then loads.
class LegacyLoader
{
public:
    // How long the helper may take, and how much memory it may use.
    static constexpr int TimeoutSeconds = 60;
    static constexpr unsigned long long MemoryLimit = 2ull << 30;

    explicit LegacyLoader(BookImpl &book) : m_book(book) {}
    bool load(const std::string &path, std::string *error);

private:
    BookImpl &m_book;
};

} // namespace sheetengine

// The helper's work: reads the legacy file and writes it as a package.
// Answers 0, or 1 with a reason in error (at most errorSize bytes).
extern "C" SHEETENGINE_EXPORT int sheetengine_convert_legacy(const char *source, const char *target, char *error,
                                                              unsigned long errorSize);
