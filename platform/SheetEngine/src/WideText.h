#pragma once

#include <string>
#include <string_view>

namespace sheetengine {

// UTF-8 <-> wchar_t text (UTF-32 where wchar_t has 4 bytes, UTF-16 where it has 2).
// Invalid input sequences become U+FFFD instead of failing.
std::string toUtf8(const wchar_t *text);
std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);
// Appends one code point as UTF-8.
void appendUtf8(std::string &out, char32_t cp);

} // namespace sheetengine
