/*
 * Checks that a workbook package on disk reads back whole. PackageCheck::isComplete opens the
 * archive with libzip, streams the entries through one 64 KiB buffer, and compares the bytes
 * received with the size the archive states. Parts named .xml or .rels also go through an
 * XmlBalance, a state machine fed chunk by chunk and asked for complete() at the end of the part.
 * The first failure sets the reason and stops the walk, and the worksheet count is compared last.
 */
#include "PackageCheck.h"

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace sheetengine {

namespace {

// Well-formedness of one XML part fed in chunks: markup and quoted attribute
// values close, end tags match start tags, and there is exactly one root.
// A part cut short or missing a stretch in the middle fails it. Entities
// and character data are not checked: the writer escapes them itself.
// It runs on every save over every part, and sheet parts are mostly short
// tags, so it is one tight pass that compares element names by hash.
class XmlBalance
{
public:
    XmlBalance()
    {
        // Bytes that end an element name, kept as a table so that feed needs one look-up per byte
        // instead of seven comparisons.
        for (const char c : {' ', '\t', '\r', '\n', '/', '>', '\0'})
            m_nameEnd[static_cast<unsigned char>(c)] = true;
    }

    // A tag, name or quoted value may be split between two chunks, because the state is stored
    // back at the end. After a false answer the stored state is out of date and m_ok stays false,
    // so the part has failed for good.
    bool feed(const char *data, size_t size)
    {
        // The hot state lives in locals: stores through char members would
        // make the compiler reload every member on each byte.
        State state = m_state;
        uint64_t hash = m_hash;
        unsigned char quote = m_quote;
        unsigned char last = m_last;
        const bool *const nameEnd = m_nameEnd;
        const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
        const unsigned char *const end = p + size;
        while (p < end) {
            const unsigned char c = *p++;
            switch (state) {
            case Text:
                if (c == '<')
                    state = Open;
                continue;
            case Name:
                if (!nameEnd[c]) {
                    hash = (hash ^ c) * kPrime;
                    continue;
                }
                // The byte that ends the name also belongs to the tag, so it falls through: the >
                // of a tag without attributes must close it in this same step. Clearing last
                // forgets a slash from an earlier tag.
                state = Tag;
                last = 0;
                [[fallthrough]];
            case Tag:
                if (quote) {
                    // A value ends only at the quote mark that began it, so a > inside it does not
                    // close the tag. Storing the closing quote in last keeps a value that ends in
                    // a slash from looking like a self-closing tag.
                    if (c == quote) {
                        quote = 0;
                        last = c;
                    }
                } else if (c == '"' || c == '\'') {
                    quote = c;
                    last = c;
                } else if (c == '>') {
                    // last is the latest byte that was neither blank nor inside quotes, so a slash
                    // counts as self-closing even with blanks between it and the >.
                    if (!endOfTag(hash, last == '/'))
                        return false;
                    state = Text;
                } else if (c == '<') {
                    return m_ok = false;
                } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                    last = c;
                }
                continue;
            case Open:
                // The first slash only marks an end tag. A second one reaches the nameEnd test
                // below and fails the part, as does a blank or > right after the opening bracket.
                if (c == '/' && !m_closing) {
                    m_closing = true;
                    continue;
                }
                if (c != '?' && c != '!') {
                    if (nameEnd[c])
                        return m_ok = false;
                    hash = (kOffset ^ c) * kPrime;
                    state = Name;
                    continue;
                }
                break;
            default:
                break;
            }
            // Comments, CDATA, declarations and instructions: rare, byte by byte.
            m_state = state;
            // special reads and changes m_state, so the local copy is stored before the call and
            // fetched again after it.
            special(char(c));
            state = m_state;
        }
        m_state = state;
        m_hash = hash;
        m_quote = quote;
        m_last = last;
        return m_ok;
    }
    // A part cut off inside a tag, a comment or an open element ends in another state or with
    // names left on the stack. A part without an element fails on m_sawRoot.
    bool complete() const { return m_ok && m_state == Text && m_sawRoot && m_open.empty(); }

private:
    // Open is the byte after an opening bracket, Bang gathers what follows an exclamation mark,
    // and Skip runs to the end mark in m_end.
    enum State { Text, Open, Bang, Name, Tag, Skip };
    static constexpr uint64_t kOffset = 14695981039346656037ull;   // FNV-1a
    static constexpr uint64_t kPrime = 1099511628211ull;

    bool endOfTag(uint64_t hash, bool selfClosing)
    {
        if (m_closing) {
            m_ok = !m_open.empty() && m_open.back() == hash;
            if (m_ok)
                m_open.pop_back();
        } else if (m_open.empty() && m_sawRoot) {
            m_ok = false;   // a second root
        } else {
            m_sawRoot = true;
            if (!selfClosing)
                m_open.push_back(hash);
        }
        // Reset after each tag, so the next one starts out as a start tag.
        m_closing = false;
        return m_ok;
    }

    void special(char c)
    {
        switch (m_state) {
        case Open:
            if (c == '?') {
                skipTo("?>");
            } else {
                m_bang.clear();
                m_state = Bang;
            }
            break;
        case Bang:
            // Collects bytes until they spell a known opener. A single dash and the beginnings of
            // [CDATA[ wait for more; anything else is a declaration that runs to the next >. That
            // byte is passed on to skipTo because it may itself be the >.
            m_bang += c;
            if (m_bang == "--")
                skipTo("-->");
            else if (m_bang == "[CDATA[")
                skipTo("]]>");
            else if (std::strncmp("[CDATA[", m_bang.c_str(), m_bang.size()) != 0 && m_bang != "-")
                skipTo(">", c);   // a declaration; our parts carry no internal subset
            break;
        case Skip:
            skip(c);
            break;
        default:
            break;
        }
    }

    void skip(char c)
    {
        // m_matched counts how much of the end mark has been seen. In the text ---> the third dash
        // arrives with two matched, the count stays at two, and the > completes the mark; ]]]>
        // works alike.
        if (c == m_end[m_matched]) {
            if (m_end[++m_matched] == '\0')
                m_state = Text;
        } else if (!(m_matched == 2 && m_end[0] == m_end[1] && c == m_end[0])) {
            m_matched = c == m_end[0] ? 1 : 0;   // "--->" still ends a comment
        }
    }

    void skipTo(const char *end, char first = 0)
    {
        m_end = end;
        m_matched = 0;
        m_state = Skip;
        if (first)
            skip(first);
    }

    bool m_nameEnd[256] = {};
    State m_state = Text;
    bool m_ok = true;
    bool m_sawRoot = false;
    bool m_closing = false;
    unsigned char m_quote = 0;
    unsigned char m_last = 0;
    uint64_t m_hash = 0;
    // Only the pointer is kept, so skipTo has to be given text that outlives the scan, as the
    // string literals here do.
    const char *m_end = "";
    size_t m_matched = 0;
    std::string m_bang;
    std::vector<uint64_t> m_open;   // hashes of the open element names
};

bool endsWith(const std::string &text, const char *end)
{
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

} // namespace

bool PackageCheck::isComplete(const std::string &path, int sheets, std::string *reason)
{
    int zipError = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_RDONLY, &zipError);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, zipError);
        *reason = std::string("the package does not open (") + zip_error_strerror(&error) + ")";
        zip_error_fini(&error);
        return false;
    }
    bool ok = true;
    int worksheets = 0;
    std::vector<char> buffer(size_t(1) << 16);
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; ok && i < entries; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE)) {
            *reason = "a part has no readable entry";
            ok = false;
            break;
        }
        const std::string name = stat.name;
        const bool xml = endsWith(name, ".xml") || endsWith(name, ".rels");
        // rfind from position 0 tests the beginning of the name. xl/worksheets/sheet3.xml counts,
        // while its relationships part under xl/worksheets/_rels does not.
        if (name.rfind("xl/worksheets/sheet", 0) == 0 && endsWith(name, ".xml"))
            ++worksheets;
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file) {
            *reason = "the part " + name + " does not open (" + zip_strerror(archive) + ")";
            ok = false;
            break;
        }
        XmlBalance balance;
        zip_uint64_t total = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
            if (got < 0) {
                // Includes a checksum mismatch at the end of the part.
                *reason = "the part " + name + " is damaged (" + zip_file_strerror(file) + ")";
                ok = false;
                break;
            }
            if (got == 0)
                break;
            total += zip_uint64_t(got);
            if (xml && !balance.feed(buffer.data(), size_t(got))) {
                *reason = "the part " + name + " is not well-formed XML";
                ok = false;
                break;
            }
        }
        zip_fclose(file);
        // Size and balance are judged only when the whole part was read, so a read error keeps its
        // own reason.
        if (ok && total != stat.size) {
            *reason = "the part " + name + " is cut short";
            ok = false;
        } else if (ok && xml && !balance.complete()) {
            *reason = "the part " + name + " is cut short";
            ok = false;
        }
    }
    // The archive was opened for reading, so it is closed without writing anything.
    zip_discard(archive);
    if (ok && sheets >= 0 && worksheets != sheets) {
        *reason = "it holds " + std::to_string(worksheets) + " of " + std::to_string(sheets) + " sheets";
        ok = false;
    }
    return ok;
}

} // namespace sheetengine
