#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sheetengine {

// A small pull parser for large workbook parts, read in chunks so a sheet is
// never held in memory whole. Element and attribute names lose their
// namespace prefix. A self-closing element yields Start then End. Document
// type declarations are refused (no entity expansion).
class XmlStream
{
public:
    // Fills buf with up to size bytes; answers the count, 0 at the end, negative on error.
    using Source = std::function<long(char *buf, size_t size)>;
    enum Token { Start, End, Text, Eof, Error };

    XmlStream(Source source, uint64_t maxBytes);

    Token next();
    std::string_view name() const { return m_name; }
    // The attribute's decoded value, or null.
    const std::string *attr(std::string_view localName) const;
    const std::string &text() const { return m_text; }
    const std::string &error() const { return m_error; }

private:
    bool fill();
    Token fail(std::string message);
    bool parseTag(size_t end);
    static void decode(std::string_view raw, std::string &out);

    Source m_source;
    uint64_t m_maxBytes;
    uint64_t m_total = 0;
    std::string m_buf;
    size_t m_pos = 0;
    bool m_eof = false;
    bool m_pendingEnd = false;
    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_attrs;
    size_t m_attrCount = 0;
    std::string m_text;
    std::string m_error;
};

} // namespace sheetengine
