/*
 * A pull parser that turns a stream of bytes into start, end and text tokens without holding the
 * whole document. The caller repeats next(), which finds one complete construct in a sliding
 * buffer, calling fill() for more bytes as needed, and hands tags to parseTag and text to decode.
 * Name, text and attributes live in members that later tokens overwrite, so callers must copy what
 * they want to keep. An error is remembered and ends the stream.
 */
#include "XmlStream.h"

#include "WideText.h"

#include <cstring>

namespace sheetengine {

namespace {
constexpr size_t ChunkSize = 1 << 16;
// Limits how far the buffer may grow while looking for the end of one construct, comments and
// CDATA sections included.
constexpr size_t MaxTagSize = 1 << 20;

// Drops a namespace prefix, so "x:row" and "row" are the same to callers. The result is a view
// into the argument.
std::string_view localName(std::string_view qname)
{
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// Line ends as an XML parser hands them on: CR LF and a lone CR are one LF
// (a CR written as a character reference stays).
void appendLineEnds(std::string &out, std::string_view raw)
{
    size_t i = 0;
    while (i < raw.size()) {
        const size_t cr = raw.find('\r', i);
        if (cr == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, cr - i));
        out += '\n';
        i = cr + 1;
        // The LF of a CR LF pair is skipped because the CR has already produced one: "a\r\nb\rc"
        // becomes "a\nb\nc".
        if (i < raw.size() && raw[i] == '\n')
            ++i;
    }
}

} // namespace

XmlStream::XmlStream(Source source, uint64_t maxBytes) : m_source(std::move(source)), m_maxBytes(maxBytes) {}

// Appends one chunk after dropping the consumed bytes. This moves the buffer and resets m_pos, so
// views and offsets taken earlier are invalid afterwards. False means either the end or an error;
// m_error tells which.
bool XmlStream::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        m_buf.erase(0, m_pos);
        m_pos = 0;
    }
    const size_t old = m_buf.size();
    m_buf.resize(old + ChunkSize);
    const long got = m_source(&m_buf[old], ChunkSize);
    if (got <= 0) {
        m_buf.resize(old);
        m_eof = true;
        if (got < 0)
            m_error = "the compressed data is damaged";
        return false;
    }
    m_buf.resize(old + size_t(got));
    m_total += uint64_t(got);
    // Counts all bytes delivered so far, not the buffer's size, so the limit holds for the part as
    // a whole.
    if (m_total > m_maxBytes) {
        m_error = "a workbook part is larger than the allowed size";
        m_eof = true;
        return false;
    }
    return true;
}

// The first message wins, so a cause recorded by fill() is not replaced by its consequence.
XmlStream::Token XmlStream::fail(std::string message)
{
    if (m_error.empty())
        m_error = std::move(message);
    return Error;
}

// Looks through the current tag's m_attrCount slots only, since slots beyond that still hold older
// tags' values. Returns null if the name is absent; the pointer is good until the next token.
const std::string *XmlStream::attr(std::string_view localName) const
{
    for (size_t i = 0; i < m_attrCount; ++i)
        if (m_attrs[i].first == localName)
            return &m_attrs[i].second;
    return nullptr;
}

void XmlStream::decode(std::string_view raw, std::string &out)
{
    out.clear();
    size_t i = 0;
    while (i < raw.size()) {
        const size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            appendLineEnds(out, raw.substr(i));
            break;
        }
        appendLineEnds(out, raw.substr(i, amp - i));
        const size_t semi = raw.find(';', amp);
        // An ampersand without a semicolon within 12 characters is kept as text. The longest usual
        // reference, "&#x10FFFF;", has a distance of 9.
        if (semi == std::string_view::npos || semi - amp > 12) {
            out += '&';
            i = amp + 1;
            continue;
        }
        const std::string_view ent = raw.substr(amp + 1, semi - amp - 1);
        if (ent == "lt") out += '<';
        else if (ent == "gt") out += '>';
        else if (ent == "amp") out += '&';
        else if (ent == "quot") out += '"';
        else if (ent == "apos") out += '\'';
        else if (!ent.empty() && ent[0] == '#') {
            char32_t cp = 0;
            bool ok = ent.size() > 1;
            const bool hex = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X');
            for (size_t k = hex ? 2 : 1; k < ent.size() && ok; ++k) {
                const char c = ent[k];
                int d = -1;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                // Testing cp before multiplying keeps it from overflowing 32 bits on long digit
                // runs. For "&#x41;" it goes 4, then 4 * 16 + 1 = 65, the letter A.
                if (d < 0 || cp > 0x10FFFF) ok = false;
                else cp = cp * (hex ? 16 : 10) + char32_t(d);
            }
            // References without digits, with bad digits or with unknown names are copied through
            // unchanged.
            if (ok && (!hex || ent.size() > 2))
                appendUtf8(out, cp);
            else
                out.append(raw.substr(amp, semi - amp + 1));
        } else {
            out.append(raw.substr(amp, semi - amp + 1));
        }
        i = semi + 1;
    }
}

// Splits a complete tag into name and attributes, returning false if an attribute lacks its equals
// sign or quotes. It reads from m_pos, so the caller advances only afterwards.
bool XmlStream::parseTag(size_t end)
{
    // m_buf[m_pos] == '<', m_buf[end] == '>'
    std::string_view tag(m_buf.data() + m_pos + 1, end - m_pos - 1);
    bool selfClosing = false;
    if (!tag.empty() && tag.back() == '/') {
        selfClosing = true;
        tag.remove_suffix(1);
    }
    size_t i = 0;
    while (i < tag.size() && !isSpace(tag[i]))
        ++i;
    m_name.assign(localName(tag.substr(0, i)));
    m_attrCount = 0;
    while (i < tag.size()) {
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size())
            break;
        const size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && !isSpace(tag[i]))
            ++i;
        const std::string_view attrName = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            return false;
        ++i;
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            return false;
        const char quote = tag[i++];
        const size_t valueEnd = tag.find(quote, i);
        if (valueEnd == std::string_view::npos)
            return false;
        // Slots are kept between tags and reused, which saves allocating their strings again.
        if (m_attrCount == m_attrs.size())
            m_attrs.emplace_back();
        auto &slot = m_attrs[m_attrCount++];
        slot.first.assign(localName(attrName));
        decode(tag.substr(i, valueEnd - i), slot.second);
        i = valueEnd + 1;
    }
    m_pendingEnd = selfClosing;
    return true;
}

XmlStream::Token XmlStream::next()
{
    // A self-closing tag gives Start and then, here, End. m_name still holds its name, so callers
    // see the same pair as for an empty element.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_attrCount = 0;
        return End;
    }
    if (!m_error.empty())
        return Error;
    for (;;) {
        if (m_pos >= m_buf.size() && !fill())
            return m_error.empty() ? Eof : Error;
        if (m_buf[m_pos] != '<') {
            // Text up to the next tag, possibly across chunks.
            std::string raw;
            // The pieces are joined before decoding, so a reference or a CR LF pair split between
            // two chunks is still recognised.
            for (;;) {
                const size_t lt = m_buf.find('<', m_pos);
                if (lt != std::string::npos) {
                    raw.append(m_buf, m_pos, lt - m_pos);
                    m_pos = lt;
                    break;
                }
                raw.append(m_buf, m_pos, std::string::npos);
                m_pos = m_buf.size();
                if (raw.size() > m_maxBytes)
                    return fail("text too long");
                // Text that runs to the end of the input is still returned; the following call
                // reports Eof.
                if (!fill()) {
                    if (!m_error.empty())
                        return Error;
                    break;
                }
            }
            decode(raw, m_text);
            return Text;
        }
        // Make sure the whole markup construct is in the buffer.
        auto findEnd = [&](size_t &end) -> bool {
            // The view is rebuilt on each try because fill() moves the buffer. A short rest such
            // as "<!-" may yet become a comment, so it counts as incomplete instead of being
            // scanned as a tag.
            const std::string_view rest(m_buf.data() + m_pos, m_buf.size() - m_pos);
            if (rest.size() < 2)
                return false;
            if (rest.compare(0, 4, "<!--") == 0 || (rest.size() < 4 && std::string_view("<!--").substr(0, rest.size()) == rest)) {
                const size_t e = rest.find("-->", 4);
                if (e == std::string_view::npos)
                    return false;
                end = m_pos + e + 2;
                return true;
            }
            if (rest.compare(0, 9, "<![CDATA[") == 0 || (rest.size() < 9 && std::string_view("<![CDATA[").substr(0, rest.size()) == rest)) {
                const size_t e = rest.find("]]>", 9);
                if (e == std::string_view::npos)
                    return false;
                end = m_pos + e + 2;
                return true;
            }
            // A '>' inside quotes does not end the tag, as in <a b="x>y">.
            char quote = 0;
            for (size_t k = 1; k < rest.size(); ++k) {
                const char c = rest[k];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    end = m_pos + k;
                    return true;
                }
            }
            return false;
        };
        size_t end = 0;
        while (!findEnd(end)) {
            if (m_buf.size() - m_pos > MaxTagSize)
                return fail("damaged XML: a tag is too long");
            if (!fill())
                return fail(m_error.empty() ? "damaged XML: the part ends inside a tag" : m_error);
        }
        const std::string_view markup(m_buf.data() + m_pos, end - m_pos + 1);
        if (markup.compare(0, 4, "<!--") == 0 || markup.compare(0, 2, "<?") == 0) {
            m_pos = end + 1;
            continue;
        }
        if (markup.compare(0, 9, "<![CDATA[") == 0) {
            // CDATA is passed on undecoded; 12 is its opening nine characters plus the closing
            // three. Text broken up by CDATA or comments arrives as several Text tokens, which the
            // caller has to join.
            m_text.assign(markup.substr(9, markup.size() - 12));
            m_pos = end + 1;
            return Text;
        }
        // Refusing declarations means no custom entities can be defined, so decode needs just the
        // five predefined names and character references.
        if (markup.compare(0, 2, "<!") == 0)
            return fail("documents with a type declaration are not accepted");
        if (markup.compare(0, 2, "</") == 0) {
            std::string_view n = markup.substr(2, markup.size() - 3);
            while (!n.empty() && isSpace(n.back()))
                n.remove_suffix(1);
            m_name.assign(localName(n));
            m_attrCount = 0;
            m_pos = end + 1;
            return End;
        }
        if (!parseTag(end))
            return fail("damaged XML: malformed tag");
        m_pos = end + 1;
        return Start;
    }
}

} // namespace sheetengine
