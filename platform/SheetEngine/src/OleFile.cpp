/*
 * Lists the names in a compound file's directory by following its sector chains directly.
 * oleEntryNames checks the signature and sector size, gathers the numbers of the allocation
 * table's sectors, joins those sectors into one table of next-sector links, and walks the
 * directory chain through it. Reader fetches one sector at a time and fails on an index out of
 * range or a short read. Visited sectors are remembered, so a chain that loops back on itself
 * ends.
 */
#include "OleFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

namespace sheetengine {

namespace {

constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t MaxSectors = 1u << 22; // 2 GiB of 512-byte sectors

uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const unsigned char *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

class Reader
{
public:
    explicit Reader(FILE *f) : m_file(f) {}

    bool sector(uint32_t index, std::vector<unsigned char> *out)
    {
        out->resize(m_size);
        // The header takes the first slot, so sector 0 starts one sector into the file; with
        // 512-byte sectors, sector 2 is at byte 1536.
        const long long at = (long long)(index + 1) * m_size;
        return index < MaxSectors && std::fseek(m_file, long(at), SEEK_SET) == 0
            && std::fread(out->data(), 1, m_size, m_file) == m_size;
    }

    uint32_t m_size = 512;

private:
    FILE *m_file;
};

} // namespace

bool oleEntryNames(const std::string &path, std::vector<std::string> *names)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char header[512];
    const bool read = std::fread(header, 1, sizeof header, f) == sizeof header;
    if (!read || std::memcmp(header, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) {
        std::fclose(f);
        return false;
    }
    Reader r(f);
    const uint16_t shift = le16(header + 0x1E);
    if (shift != 9 && shift != 12) {
        std::fclose(f);
        return false;
    }
    // The shift is 9 or 12 here, giving sectors of 512 or 4096 bytes. It must be set before the
    // first call to sector, which sizes its buffer by it.
    r.m_size = 1u << shift;
    const uint32_t perSector = r.m_size / 4;
    // The sectors holding the allocation table: 109 in the header, more in a chain.
    std::vector<uint32_t> fatSectors;
    for (int i = 0; i < 109; ++i) {
        const uint32_t s = le32(header + 0x4C + 4 * i);
        // End marks such as EndOfChain are far above MaxSectors, so this one test drops them
        // together with impossible sector numbers.
        if (s < MaxSectors)
            fatSectors.push_back(s);
    }
    std::vector<unsigned char> buf;
    std::set<uint32_t> seen;
    for (uint32_t difat = le32(header + 0x44); difat < MaxSectors && seen.insert(difat).second;) {
        if (!r.sector(difat, &buf))
            break;
        // The last entry links to the next sector of this chain, so a 512-byte sector names 127
        // table sectors, not 128.
        for (uint32_t i = 0; i + 1 < perSector; ++i) {
            const uint32_t s = le32(buf.data() + 4 * i);
            if (s < MaxSectors)
                fatSectors.push_back(s);
        }
        difat = le32(buf.data() + 4 * (perSector - 1));
    }
    std::vector<uint32_t> fat;
    for (uint32_t s : fatSectors) {
        // An unreadable sector ends the table. Skipping it would move the links of later sectors
        // to wrong indexes.
        if (fat.size() > MaxSectors || !r.sector(s, &buf))
            break;
        for (uint32_t i = 0; i < perSector; ++i)
            fat.push_back(le32(buf.data() + 4 * i));
    }
    // The directory: 128-byte entries along its chain.
    seen.clear();
    bool any = false;
    for (uint32_t dir = le32(header + 0x30); dir != EndOfChain && dir < fat.size() && seen.insert(dir).second;
         dir = fat[dir]) {
        if (!r.sector(dir, &buf))
            break;
        any = true;
        for (uint32_t off = 0; off + 128 <= r.m_size; off += 128) {
            const unsigned char *e = buf.data() + off;
            const uint16_t bytes = le16(e + 0x40);
            // Type 0 marks an unused entry. The length is in bytes and includes the closing zero
            // character, hence the range 2 to 64.
            if (e[0x42] == 0 || bytes < 2 || bytes > 64)
                continue;
            std::string name;
            // Leaves out the closing zero: a length of 10 reads i = 0, 2, 4 and 6, which is four
            // characters.
            for (uint16_t i = 0; i + 1 < bytes - 1; i += 2) {
                const uint16_t ch = le16(e + i);
                name += ch < 0x80 ? char(ch) : '?';
            }
            names->push_back(name);
        }
    }
    std::fclose(f);
    return any;
}

} // namespace sheetengine
