/*
 * Loads a zipped XML workbook into a BookImpl. readFile and readBuffer both end in readBytes,
 * which opens the archive over bytes held in m_pkg; readPackage then checks sizes, finds the
 * workbook part and reads theme, styles, shared strings and sheets in that order. The order
 * matters because styles resolve colours through the theme, and cells name formats and strings by
 * position. m_budget is shared by these steps and shrinks as parts are inflated. Damage that can
 * be bypassed is counted by noteRepair and summed up in one message; methods that return false
 * leave the reason in *error.
 */
#include "XlsxReader.h"

#include "BookImpl.h"
#include "FontImpl.h"
#include "FormatImpl.h"
#include "FormulaShift.h"
#include "PackageEditor.h"
#include "PartNames.h"
#include "SheetImpl.h"
#include "WideText.h"
#include "XmlStream.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <sys/resource.h>
#include <unistd.h>

namespace sheetengine {

namespace {

// Gives part names one spelling, so that "\XL\Workbook.xml" and "xl/workbook.xml" meet in
// m_entries. Both the keys and the names looked up must pass through here, or lookups miss.
std::string normalise(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    while (!name.empty() && name.front() == '/')
        name.erase(0, 1);
    for (auto &c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool endsWith(const std::string &s, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Accepts the two spellings of a true XML boolean. Null, empty and anything else are false, so a
// caller whose default is true has to test for a missing attribute first, as the font flags in
// readStyles do.
bool truthy(const char *v)
{
    return v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
}

bool truthy(const std::string *v)
{
    return v && (*v == "1" || *v == "true");
}

// Parses with from_chars, which does not depend on the locale: the decimal separator is a point
// whatever the user's settings. *ok is set on every call, and the result counts only when it is
// true.
double toNumber(const std::string &s, bool *ok)
{
    double v = 0;
    const char *b = s.data(), *e = s.data() + s.size();
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by hand.
    while (b < e && *b == ' ')
        ++b;
    if (b < e && *b == '+')
        ++b;
    auto r = std::from_chars(b, e, v);
    *ok = r.ec == std::errc() && std::isfinite(v);
    return v;
}

// Returns the fallback for null, empty, non-numeric and overflowing text alike, because from_chars
// leaves v untouched when it fails. Digits followed by other characters still count: "12px" gives
// 12.
int toInt(const char *s, int fallback = 0)
{
    if (!s || !*s)
        return fallback;
    int v = fallback;
    std::from_chars(s, s + std::strlen(s), v);
    return v;
}

int toInt(const std::string *s, int fallback = 0)
{
    return s ? toInt(s->c_str(), fallback) : fallback;
}

// _xHHHH_ escapes stand for characters XML cannot carry.
std::string unescapeX(const std::string &s)
{
    if (s.find("_x") == std::string::npos)
        return s;
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        // The escape is seven characters long, and i + 6 has to be a valid index before s[i + 6]
        // is read. An underscore that starts no complete escape is copied as it is.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            unsigned v = 0;
            auto r = std::from_chars(s.data() + i + 2, s.data() + i + 6, v, 16);
            // All four characters must be hex digits; otherwise the text is literal.
            if (r.ec == std::errc() && r.ptr == s.data() + i + 6) {
                appendUtf8(out, char32_t(v));
                // Decoding goes on behind the closing underscore, so an escaped underscore
                // protects what follows: "_x005F_x000D_" becomes the literal text "_x000D_" and
                // not a carriage return.
                i += 7;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// Maps the stored text of an error cell to its code. Unknown text reads as #N/A, so the cell still
// shows as an error.
libxl::ErrorType errorFromText(const std::string &t)
{
    if (t == "#NULL!") return libxl::ErrorNull;
    if (t == "#DIV/0!") return libxl::ErrorDiv0;
    if (t == "#VALUE!") return libxl::ErrorValue;
    if (t == "#REF!") return libxl::ErrorRef;
    if (t == "#NAME?") return libxl::ErrorName;
    if (t == "#NUM!") return libxl::ErrorNum;
    if (t == "#N/A") return libxl::ErrorNA;
    return libxl::ErrorNA;
}

// Stored column widths include the cell padding; the model keeps the width
// users type (characters of the default font), as a 7-pixel digit font gives.
double storedToUserWidth(double stored)
{
    // Rounds to whole pixels first: a stored 9.140625 is 63.98, thus 64 pixels.
    const double pixels = std::floor(stored * 7 + 0.5);
    // From 12 pixels up, 5 pixels of padding come off and the rest is counted in 7-pixel digits:
    // 64 pixels give 59 / 7 = 8.43. Below that the width is a plain share of 12 pixels. Both
    // branches give 1 at 12 pixels, so there is no jump between them.
    const double user = pixels < 12 ? pixels / 12 : (pixels - 5) / 7;
    // Widths are kept in steps of 1/256 of a character, so 8.42857 becomes 2158 / 256 = 8.4296875.
    return std::round(user * 256) / 256;
}

// The position of a name in the table is cast straight to the enum value, so the table must keep
// the order of libxl::BorderStyle and the loop bound must match its length. Unknown names mean no
// border.
libxl::BorderStyle borderFromText(const char *s)
{
    static const char *names[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair",
                                  "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot",
                                  "slantDashDot"};
    for (int i = 0; i < 14; ++i)
        if (std::strcmp(s, names[i]) == 0)
            return libxl::BorderStyle(i);
    return libxl::BorderNone;
}

// Works like borderFromText: the index is the enum value, so "mediumGray" at position 2 becomes
// FillPattern(2). An unknown name gives no fill.
libxl::FillPattern patternFromText(const char *s)
{
    static const char *names[] = {"none", "solid", "mediumGray", "darkGray", "lightGray", "darkHorizontal",
                                  "darkVertical", "darkDown", "darkUp", "darkGrid", "darkTrellis", "lightHorizontal",
                                  "lightVertical", "lightDown", "lightUp", "lightGrid", "lightTrellis", "gray125",
                                  "gray0625"};
    for (int i = 0; i < 19; ++i)
        if (std::strcmp(s, names[i]) == 0)
            return libxl::FillPattern(i);
    return libxl::FillNone;
}

// Again the table index is the enum value. Unknown text falls back to general alignment.
libxl::AlignH alignHFromText(const char *s)
{
    static const char *names[] = {"general", "left", "center", "right", "fill", "justify", "centerContinuous",
                                  "distributed"};
    for (int i = 0; i < 8; ++i)
        if (std::strcmp(s, names[i]) == 0)
            return libxl::AlignH(i);
    return libxl::AlignHGeneral;
}

// Same scheme as alignHFromText, but the fallback is bottom, which is not the first entry of the
// table.
libxl::AlignV alignVFromText(const char *s)
{
    static const char *names[] = {"top", "center", "bottom", "justify", "distributed"};
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(s, names[i]) == 0)
            return libxl::AlignV(i);
    return libxl::AlignVBottom;
}

// Lightens or darkens an RGB colour by moving only its lightness in the HLS model; tint runs from
// -1 (black) to 1 (white). White with -0.25 gets lightness 0.75 and becomes 0xBFBFBF, black with
// 0.5 becomes 0x808080.
uint32_t applyTint(uint32_t rgb, double tint)
{
    if (tint == 0)
        return rgb;
    double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double h = 0, s = 0, l = (mx + mn) / 2;
    // Greys skip this block and keep s at 0; the divisions by d would otherwise divide by zero.
    if (mx != mn) {
        const double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        // The hue is found in sixths of the colour circle, depending on which channel is largest.
        // The added 6 keeps it from going negative between red and magenta.
        if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h /= 6;
    }
    // A negative tint scales the lightness toward 0, a positive one shrinks its distance from 1.
    l = tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint;
    // Turns a position on the colour circle back into one channel. The callers pass h shifted by a
    // third either way, hence the wrap into 0..1 first.
    auto hue = [](double p, double q, double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    if (s == 0) {
        r = g = b = l;
    } else {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
        r = hue(p, q, h + 1.0 / 3);
        g = hue(p, q, h);
        b = hue(p, q, h - 1.0 / 3);
    }
    // Rounds and clamps, since the way through HLS can end slightly outside 0..1.
    auto to8 = [](double v) { return uint32_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return (to8(r) << 16) | (to8(g) << 8) | to8(b);
}

// Used until readTheme replaces single entries, and for good when the package has no readable
// theme. The order is that of the workbook's theme indices, which is also the order of the table
// in readTheme.
const uint32_t kDefaultTheme[12] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
                                    0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};

// Standard palette for colours given by index. The constructor copies it to m_indexed, where
// readStyles may overwrite entries with the workbook's own palette.
const uint32_t kIndexed[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF,
    0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
    0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080,
    0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC,
    0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300,
    0x993300, 0x993366, 0x333399, 0x333333};

// ISO 8601 date-time ("2021-03-04T05:06:07.5") as a serial number.
bool isoToSerial(const BookImpl &book, const std::string &s, double *out)
{
    int y = 0, mo = 1, d = 1, h = 0, mi = 0;
    double sec = 0;
    const char *p = s.c_str();
    char tail[64] = {};
    // sscanf stops where the text stops matching, and the fields behind keep their defaults:
    // "2021-03-04" fills three of them and leaves the time at midnight. The tail takes up a suffix
    // such as a zone mark, which is not evaluated.
    int n = std::sscanf(p, "%d-%d-%dT%d:%d:%lf%63s", &y, &mo, &d, &h, &mi, &sec, tail);
    // Fewer than three fields means that there is no full date, so the text is tried as a time of
    // day. "06:00" has two fields and gives 21600 / 86400 = 0.25.
    if (n < 3) {
        n = std::sscanf(p, "%d:%d:%lf", &h, &mi, &sec);
        if (n < 2)
            return false;
        *out = (h * 3600 + mi * 60 + sec) / 86400.0;
        return true;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1899 || y > 9999)
        return false;
    // Stored dates count plain days from the epoch: spreadsheet programs give
    // the days before 1900-03-01 (which skip their fictitious 1900-02-29) the
    // serials of the day after, so 1899-12-31 is 1 and 1900-02-28 is 59.
    auto civil = [](long long yy, unsigned m, unsigned dd) {
        // Counts the year from March, so a leap day falls at the end of the year and the month
        // formula needs no special case. January and February therefore belong to the year before.
        yy -= m <= 2;
        const long long era = (yy >= 0 ? yy : yy - 399) / 400;
        const unsigned yoe = unsigned(yy - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        // The result has an arbitrary origin; it means something only as the difference of two
        // such counts, as below.
        return era * 146097 + (long long)(yoe * 365 + yoe / 4 - yoe / 100 + doy);
    };
    // With the 1900 date system 2021-03-04 is 44259 days after 1899-12-30. Workbooks in the 1904
    // system count from 1904-01-01 instead, so the date mode of the book must be set before cells
    // are read.
    const long long days = civil(y, unsigned(mo), unsigned(d))
        - (book.isDate1904() ? civil(1904, 1, 1) : civil(1899, 12, 30));
    *out = double(days) + (h * 3600 + mi * 60 + sec) / 86400.0;
    return true;
}

// Reads a zip entry for a stream parser, counting the bytes inflated.
XmlStream::Source countingSource(zip_file_t *f, uint64_t *consumed)
{
    // The lambda keeps the bare pointers, so the open entry and the counter must outlive the
    // parser that reads through it. End of data and read errors are passed on as they come, and
    // neither changes the count.
    return [f, consumed](char *buf, size_t size) {
        const long got = long(zip_fread(f, buf, size));
        if (got > 0)
            *consumed += uint64_t(got);
        return got;
    };
}

} // namespace

// Works out how many bytes a load may use. A limit that cannot be queried, or is unlimited, is
// left out, so the result is the smallest of those known.
uint64_t XlsxReader::memoryBudget()
{
    // A quarter of the memory this process may have, at most MaxTotalBytes.
    uint64_t budget = MaxTotalBytes;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        budget = std::min(budget, uint64_t(pages) * uint64_t(pageSize) / 4);
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            budget = std::min(budget, uint64_t(limit.rlim_cur) / 4);
    }
    // The floor of 16 MiB wins even over tighter limits, so that small workbooks can load. With
    // the constructor's division by 16 it allows 1048576 cells.
    return std::max<uint64_t>(budget, 16u << 20);
}

// m_maxCells is computed from m_budget, which requires m_budget to be declared before it in the
// class, as members are initialised in order of declaration. The cell limit is fixed here and does
// not shrink along with the budget.
XlsxReader::XlsxReader(BookImpl &book) : m_book(book), m_budget(memoryBudget()), m_maxCells(m_budget / 16)
{
    m_theme.assign(std::begin(kDefaultTheme), std::end(kDefaultTheme));
    m_indexed.assign(std::begin(kIndexed), std::end(kIndexed));
}

// Discards the archive, which was opened for reading only. This body runs before the members are
// destroyed, so a package still held in m_pkg outlives the archive that reads from its bytes.
XlsxReader::~XlsxReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool XlsxReader::readFile(const std::string &path, std::string *error)
{
    // The package is kept as stored, so a save can copy what it does not change.
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot open " + path;
        return false;
    }
    std::string bytes;
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, file)) > 0) {
        // Checked before appending, so the buffer does not outgrow the budget. The size is
        // compared but not deducted: m_budget itself shrinks by inflated data.
        if (bytes.size() + got > m_budget) {
            std::fclose(file);
            *error = "the file is larger than a workbook this program can load here";
            return false;
        }
        bytes.append(buf, got);
    }
    // fread returns 0 at the end of the file and on an error alike. The error flag has to be
    // fetched before fclose ends the stream.
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed) {
        *error = "cannot read " + path;
        return false;
    }
    return readBytes(std::move(bytes), error);
}

bool XlsxReader::readBuffer(const char *data, size_t size, std::string *error)
{
    // Copies the caller's data, which therefore need not outlive the call.
    return readBytes(std::string(data, size), error);
}

bool XlsxReader::readBytes(std::string bytes, std::string *error)
{
    // The package info takes over the bytes before anything points into them. The archive reads
    // from this string for as long as it is open, so the string must not be changed or moved from
    // then on.
    m_pkg = std::make_unique<PackageInfo>();
    m_pkg->bytes = std::move(bytes);
    const char *data = m_pkg->bytes.data();
    const size_t size = m_pkg->bytes.size();
    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 tells libzip not to free the buffer, as it belongs to m_pkg.
    zip_source_t *src = zip_source_buffer_create(data, size, 0, &zerr);
    if (!src) {
        *error = "out of memory";
        return false;
    }
    m_zip = zip_open_from_source(src, ZIP_RDONLY, &zerr);
    zip_error_fini(&zerr);
    if (!m_zip) {
        // On success the archive owns the source and frees it later; after a failed open it still
        // belongs to the caller and has to be freed here.
        zip_source_free(src);
        *error = "the data is not a valid workbook package (damaged or truncated)";
        return false;
    }
    return readPackage(error);
}

// Returns the archive index of a part, or -1 if there is none. The name may come in any case, with
// backslashes or with a leading slash.
long XlsxReader::findEntry(const std::string &partName) const
{
    auto it = m_entries.find(normalise(partName));
    return it == m_entries.end() ? -1 : long(it->second);
}

// Inflates a whole part into *out, for the small parts that are parsed as a tree. Shared strings
// and sheets can be far larger and are streamed instead. The cap bounds this one part and m_budget
// the load as a whole; when the result is false, *out may hold the beginning of the part.
bool XlsxReader::readWhole(const std::string &partName, uint64_t cap, std::string *out, std::string *error)
{
    const long index = findEntry(partName);
    if (index < 0) {
        *error = "the workbook package lacks the part " + partName;
        return false;
    }
    zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f) {
        *error = std::string("cannot read ") + partName + ": " + zip_strerror(m_zip)
            + " (the workbook may be encrypted or damaged)";
        return false;
    }
    out->clear();
    char buf[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(f, buf, sizeof buf);
        if (got < 0) {
            zip_fclose(f);
            *error = "the compressed data of " + partName + " is damaged";
            return false;
        }
        if (got == 0)
            break;
        // Tested for every block before it is stored, so a part that inflates to more than it
        // declares is stopped within 64 KiB of the limit.
        if (out->size() + size_t(got) > cap || uint64_t(got) > m_budget) {
            zip_fclose(f);
            *error = "the part " + partName + " is larger than the allowed size";
            return false;
        }
        // The deduction is permanent, also after the caller has dropped the text, so many parts of
        // moderate size add up too.
        m_budget -= uint64_t(got);
        out->append(buf, size_t(got));
    }
    zip_fclose(f);
    return true;
}

// Returns the relationships of a part by Id. A missing or damaged list gives an empty map without
// an error, and the callers decide what they cannot do without.
std::map<std::string, XlsxReader::Rel> XlsxReader::readRels(const std::string &partName)
{
    std::map<std::string, Rel> rels;
    const size_t slash = partName.find_last_of('/');
    // The list sits in a _rels folder beside the part: "xl/workbook.xml" leads to
    // "xl/_rels/workbook.xml.rels", and the empty name of the package itself to "_rels/.rels".
    const std::string folder = slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? partName : partName.substr(slash + 1);
    const std::string relsName = folder + "_rels/" + file + ".rels";
    std::string xml, err;
    if (findEntry(relsName) < 0 || !readWhole(relsName, MaxDomPartBytes, &xml, &err))
        return rels;
    pugi::xml_document doc;
    // These flags leave the XML declaration, a document type and comments out of the tree, so
    // first_child() is the root element. The other tree parsers here rely on the same.
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype))
        return rels;
    for (pugi::xml_node r : doc.first_child().children()) {
        if (std::strcmp(r.name(), "Relationship") != 0 && !endsWith(r.name(), ":Relationship"))
            continue;
        // External targets lie outside the package and have no entry that could be read.
        if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
            continue;
        // Targets are resolved against the folder of the part that names them. If an Id occurs
        // twice, the later one replaces the earlier.
        rels[r.attribute("Id").value()] = Rel{r.attribute("Type").value(), resolvePartName(partName, r.attribute("Target").value())};
    }
    return rels;
}

// Resolves any colour element to opaque 0xFFRRGGBB, or to ColorAuto if it is missing, automatic or
// malformed. nodePtr must point to a pugi::xml_node, which may be an empty node. Indexed and theme
// colours are looked up at once, so m_indexed and m_theme must be filled before the styles are
// read.
uint32_t XlsxReader::colorFrom(const void *nodePtr) const
{
    const pugi::xml_node node = *static_cast<const pugi::xml_node *>(nodePtr);
    if (!node)
        return libxl::ColorAuto;
    if (truthy(node.attribute("auto").value()))
        return libxl::ColorAuto;
    if (auto rgb = node.attribute("rgb")) {
        std::string v = rgb.value();
        unsigned value = 0;
        // Eight digits carry alpha in front, which is dropped: "FF1F497D" is read as 1F497D and
        // returned as 0xFF1F497D.
        if (v.size() == 8)
            v = v.substr(2);
        auto r = std::from_chars(v.data(), v.data() + v.size(), value, 16);
        if (r.ec != std::errc() || v.size() != 6)
            return libxl::ColorAuto;
        return 0xFF000000u | value;
    }
    if (auto idx = node.attribute("indexed")) {
        const int i = idx.as_int(-1);
        if (i >= 0 && i < 64)
            return 0xFF000000u | m_indexed[size_t(i)];
        return libxl::ColorAuto; // system foreground / background
    }
    if (auto theme = node.attribute("theme")) {
        const int i = theme.as_int(-1);
        if (i < 0 || i >= int(m_theme.size()))
            return libxl::ColorAuto;
        // The tint applies to the theme entry; without the attribute it is 0 and applyTint returns
        // the colour unchanged.
        return 0xFF000000u | applyTint(m_theme[size_t(i)], node.attribute("tint").as_double(0));
    }
    return libxl::ColorAuto;
}

// Overwrites the default theme colours with those of the workbook. Nothing here can fail the load:
// whatever cannot be read keeps its default.
void XlsxReader::readTheme(const std::string &partName)
{
    std::string xml, err;
    if (!readWhole(partName, MaxDomPartBytes, &xml, &err))
        return;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype))
        return;
    // Matches by local name, because the prefix of the drawing namespace is up to the program that
    // wrote the file.
    pugi::xml_node scheme = doc.select_node("//*[local-name()='clrScheme']").node();
    if (!scheme)
        return;
    // Workbook theme indices swap the first two pairs (light before dark).
    static const char *order[12] = {"lt1", "dk1", "lt2", "dk2", "accent1", "accent2",
                                    "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
    for (int i = 0; i < 12; ++i) {
        for (pugi::xml_node c : scheme.children()) {
            const char *n = std::strchr(c.name(), ':');
            if (std::strcmp(n ? n + 1 : c.name(), order[i]) != 0)
                continue;
            pugi::xml_node v = c.first_child();
            // A system colour names itself in val and carries its last known RGB value in lastClr,
            // which is why lastClr goes first.
            const char *val = v.attribute("lastClr") ? v.attribute("lastClr").value() : v.attribute("val").value();
            unsigned value = 0;
            auto r = std::from_chars(val, val + std::strlen(val), value, 16);
            // Only six-digit values are taken; for anything else the slot keeps the default from
            // kDefaultTheme.
            if (r.ec == std::errc() && std::strlen(val) == 6)
                m_theme[size_t(i)] = value;
        }
    }
}

namespace {
// Element by local name, ignoring namespace prefixes.
pugi::xml_node child(pugi::xml_node node, const char *name)
{
    for (pugi::xml_node c : node.children()) {
        const char *n = std::strchr(c.name(), ':');
        if (std::strcmp(n ? n + 1 : c.name(), name) == 0)
            return c;
    }
    // An empty node instead of an error: pugixml answers queries on it with empty results, so
    // calls such as child(child(root, "fonts"), ...) can be chained without checks.
    return {};
}

bool isNamed(pugi::xml_node node, const char *name)
{
    const char *n = std::strchr(node.name(), ':');
    return std::strcmp(n ? n + 1 : node.name(), name) == 0;
}

// Finds an attribute whatever its prefix, as needed for the relationship id of a sheet, whose
// prefix differs between files. Without a match the result is an empty attribute, whose value is
// the empty string.
pugi::xml_attribute attrLocal(pugi::xml_node node, const char *name)
{
    for (pugi::xml_attribute a : node.attributes()) {
        const char *n = std::strchr(a.name(), ':');
        if (std::strcmp(n ? n + 1 : a.name(), name) == 0)
            return a;
    }
    return {};
}
} // namespace

// Turns the style tables into book formats. Fonts, fills and borders are collected in file order
// first, since each cell format names them by position. Colours are resolved on the way, so the
// workbook's own palette is read before anything else.
bool XlsxReader::readStyles(const std::string &partName, std::string *error)
{
    std::string xml;
    if (!readWhole(partName, MaxDomPartBytes, &xml, error))
        return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype)) {
        *error = "the styles of the workbook are damaged";
        return false;
    }
    pugi::xml_node root = doc.first_child();
    if (pugi::xml_node colors = child(child(root, "colors"), "indexedColors")) {
        size_t i = 0;
        for (pugi::xml_node c : colors.children()) {
            // Entries beyond the 64 of the palette are ignored.
            if (i >= m_indexed.size())
                break;
            pugi::xml_node copy = c;
            const uint32_t v = colorFrom(&copy);
            if (v != libxl::ColorAuto)
                m_indexed[i] = v & 0xFFFFFF;
            // Counts unusable entries too, so the ones after them keep their index.
            ++i;
        }
    }
    for (pugi::xml_node nf : child(root, "numFmts").children()) {
        if (isNamed(nf, "numFmt"))
            m_book.setCustomFormat(nf.attribute("numFmtId").as_int(-1), nf.attribute("formatCode").value());
    }
    std::vector<FontImpl *> fonts;
    for (pugi::xml_node fn : child(root, "fonts").children()) {
        if (!isNamed(fn, "font"))
            continue;
        // The first font of the file changes the book's default font in place, so the default font
        // object becomes font 0 and no extra font is made for it.
        FontImpl *font = fonts.empty() ? static_cast<FontImpl *>(m_book.defaultFont()) : m_book.newFont();
        for (pugi::xml_node p : fn.children()) {
            const char *n = std::strchr(p.name(), ':');
            const std::string name = n ? n + 1 : p.name();
            const pugi::xml_attribute val = p.attribute("val");
            // An element without val switches the property on; only an explicit false value
            // switches it off. The same goes for italic and strike-out.
            if (name == "b") font->setBold(!val || truthy(val.value()));
            else if (name == "i") font->setItalic(!val || truthy(val.value()));
            else if (name == "strike") font->setStrikeOut(!val || truthy(val.value()));
            else if (name == "sz") font->setSize(val.as_double(11));
            else if (name == "name" || name == "rFont") font->setName(fromUtf8(val.value()).c_str());
            else if (name == "color") font->setColor(libxl::Color(colorFrom(&p)));
            else if (name == "u") {
                // A bare underline element means a single underline, as does any value not listed
                // below.
                const std::string u = val ? val.value() : "single";
                font->setUnderline(u == "double" ? libxl::UnderlineDouble
                                   : u == "singleAccounting" ? libxl::UnderlineSingleAccounting
                                   : u == "doubleAccounting" ? libxl::UnderlineDoubleAccounting
                                   : u == "none" ? libxl::UnderlineNone
                                                 : libxl::UnderlineSingle);
            } else if (name == "vertAlign") {
                const std::string v = val.value();
                font->setScript(v == "superscript" ? libxl::ScriptSuper
                                : v == "subscript" ? libxl::ScriptSub
                                                   : libxl::ScriptNormal);
            }
        }
        // The position in this vector is the fontId, so one entry is added for each font element,
        // even if none of its properties were understood.
        fonts.push_back(font);
    }
    struct Fill {
        libxl::FillPattern pattern = libxl::FillNone;
        uint32_t fg = 0, bg = 0;
    };
    // Indexed by fillId like the fonts by fontId. A fill without a known child still takes its
    // slot.
    std::vector<Fill> fills;
    for (pugi::xml_node fl : child(root, "fills").children()) {
        Fill fill;
        if (pugi::xml_node pf = child(fl, "patternFill")) {
            fill.pattern = pf.attribute("patternType") ? patternFromText(pf.attribute("patternType").value())
                                                        : libxl::FillNone;
            pugi::xml_node fg = child(pf, "fgColor"), bg = child(pf, "bgColor");
            fill.fg = colorFrom(&fg);
            fill.bg = colorFrom(&bg);
        } else if (pugi::xml_node gf = child(fl, "gradientFill")) {
            // Gradients have no counterpart: keep the first stop as a solid fill.
            pugi::xml_node stop = child(gf, "stop");
            pugi::xml_node color = child(stop, "color");
            fill.pattern = libxl::FillSolid;
            fill.fg = colorFrom(&color);
        }
        fills.push_back(fill);
    }
    struct Border {
        libxl::BorderStyle style[4] = {libxl::BorderNone, libxl::BorderNone, libxl::BorderNone, libxl::BorderNone};
        uint32_t color[4] = {0, 0, 0, 0};
    };
    std::vector<Border> borders;
    for (pugi::xml_node bn : child(root, "borders").children()) {
        Border b;
        // Borders may be named by side or by reading direction; left and right are tried first,
        // then start and end. Top and bottom have one name, so it is listed twice.
        static const char *sides[4][2] = {{"left", "start"}, {"right", "end"}, {"top", "top"}, {"bottom", "bottom"}};
        for (int s = 0; s < 4; ++s) {
            pugi::xml_node side = child(bn, sides[s][0]);
            if (!side)
                side = child(bn, sides[s][1]);
            // A side without a style has no line, and its colour is then of no interest.
            if (side && side.attribute("style")) {
                b.style[s] = borderFromText(side.attribute("style").value());
                pugi::xml_node color = child(side, "color");
                b.color[s] = colorFrom(&color);
            }
        }
        borders.push_back(b);
    }
    bool first = true;
    for (pugi::xml_node xf : child(root, "cellXfs").children()) {
        if (!isNamed(xf, "xf"))
            continue;
        const size_t fontId = xf.attribute("fontId").as_uint(0);
        FontImpl *font = fontId < fonts.size() ? fonts[fontId] : static_cast<FontImpl *>(m_book.defaultFont());
        // The first cell format goes into the book's default format and the others are added in
        // file order. readSheet uses the style number of a cell directly as a format index, so
        // this order must not change and no other format may be added in between.
        FormatImpl *f = first ? static_cast<FormatImpl *>(m_book.defaultFormat()) : m_book.newFormat(font);
        ++m_xfCount;
        // newFormat received the font as an argument; the default format existed before and needs
        // it set.
        if (first)
            f->setFontImpl(font);
        first = false;
        f->setNumFormat(xf.attribute("numFmtId").as_int(0));
        const size_t fillId = xf.attribute("fillId").as_uint(0);
        // A reference past the end of the table is passed over and the format keeps the fill it
        // has. Borders are treated alike.
        if (fillId < fills.size()) {
            f->setFillPattern(fills[fillId].pattern);
            f->setPatternForegroundColor(libxl::Color(fills[fillId].fg));
            f->setPatternBackgroundColor(libxl::Color(fills[fillId].bg));
        }
        const size_t borderId = xf.attribute("borderId").as_uint(0);
        if (borderId < borders.size()) {
            const Border &b = borders[borderId];
            f->setBorderLeft(b.style[0]);
            f->setBorderRight(b.style[1]);
            f->setBorderTop(b.style[2]);
            f->setBorderBottom(b.style[3]);
            f->setBorderLeftColor(libxl::Color(b.color[0]));
            f->setBorderRightColor(libxl::Color(b.color[1]));
            f->setBorderTopColor(libxl::Color(b.color[2]));
            f->setBorderBottomColor(libxl::Color(b.color[3]));
        }
        if (pugi::xml_node al = child(xf, "alignment")) {
            if (al.attribute("horizontal")) f->setAlignH(alignHFromText(al.attribute("horizontal").value()));
            if (al.attribute("vertical")) f->setAlignV(alignVFromText(al.attribute("vertical").value()));
            f->setWrap(truthy(al.attribute("wrapText").value()));
            f->setShrinkToFit(truthy(al.attribute("shrinkToFit").value()));
            f->setIndent(al.attribute("indent").as_int(0));
            f->setRotation(al.attribute("textRotation").as_int(0));
        }
        if (pugi::xml_node pr = child(xf, "protection")) {
            // Set only where the attribute is present: truthy() reads a missing one as false,
            // which would unlock cells that say nothing about it.
            if (pr.attribute("locked")) f->setLocked(truthy(pr.attribute("locked").value()));
            if (pr.attribute("hidden")) f->setHidden(truthy(pr.attribute("hidden").value()));
        }
    }
    return true;
}

// Streams the string table into m_sst, where cells look strings up by position. Exactly one entry
// is added for each si element, empty ones included, since a gap would shift the strings of all
// later cells.
bool XlsxReader::readSharedStrings(const std::string &partName, std::string *error)
{
    const long index = findEntry(partName);
    // A workbook without text cells need not have this part.
    if (index < 0)
        return true;
    zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f) {
        *error = "cannot read the shared strings (the workbook may be encrypted or damaged)";
        return false;
    }
    uint64_t consumed = 0;
    XmlStream xml(
        countingSource(f, &consumed),
        m_budget);
    // Each string costs its text and its slots besides the bytes it came from.
    constexpr uint64_t StringCost = 48;
    uint64_t strings = 0;
    std::string current;
    bool inSi = false, inT = false;
    int skipDepth = 0; // inside phonetic runs, whose text is not part of the value
    XmlStream::Token t;
    while ((t = xml.next()) != XmlStream::Eof && t != XmlStream::Error) {
        if (t == XmlStream::Start) {
            if (skipDepth) {
                // Elements nested in a phonetic run only raise the depth, so that the end tag of
                // the run itself brings it back to 0.
                ++skipDepth;
            } else if (xml.name() == "si") {
                inSi = true;
                current.clear();
            } else if (xml.name() == "rPh") {
                skipDepth = 1;
            } else if (xml.name() == "t" && inSi) {
                inT = true;
            } else if (xml.name() == "sst") {
                const int count = toInt(xml.attr("uniqueCount"), 0);
                // The count is merely a hint for reserving memory. Values that are not positive or
                // reach ten million are ignored and the vector grows as it fills.
                if (count > 0 && count < 10000000)
                    m_sst.reserve(size_t(count));
            }
        } else if (t == XmlStream::End) {
            if (skipDepth) {
                --skipDepth;
            } else if (xml.name() == "t") {
                inT = false;
            } else if (xml.name() == "si") {
                inSi = false;
                // Checked for each string, since short strings take more memory than file bytes:
                // 1000 of them from 10000 bytes are charged 10000 + 1000 * 48 = 58000.
                if (consumed + ++strings * StringCost > m_budget) {
                    zip_fclose(f);
                    *error = "the shared strings need more memory than this program may use here";
                    return false;
                }
                m_sst.push_back(m_book.addString(unescapeX(current)));
            }
        } else if (t == XmlStream::Text && inT && !skipDepth) {
            // Appends, because a formatted string is split into several runs: "Ab" and "c" in one
            // si make "Abc". The formatting of the runs is not kept.
            current += xml.text();
        }
    }
    zip_fclose(f);
    const uint64_t used = consumed + strings * StringCost;
    // Stops at 0 instead of wrapping, as the subtraction is unsigned.
    m_budget = used > m_budget ? 0 : m_budget - used;
    if (t == XmlStream::Error) {
        *error = "the shared strings are damaged: " + xml.error();
        return false;
    }
    return true;
}

// Streams one sheet into the model. Start tags set up the current row and cell, text collects in
// the buffers, and the end tag of a cell hands everything to finishCell. The shared strings, the
// formats and the date mode must be in place before.
bool XlsxReader::readSheet(SheetImpl *sheet, const std::string &partName, std::string *error)
{
    const long index = findEntry(partName);
    if (index < 0) {
        *error = "the workbook package lacks the sheet part " + partName;
        return false;
    }
    zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!f) {
        *error = "cannot read a sheet (the workbook may be encrypted or damaged)";
        return false;
    }
    uint64_t consumed = 0;
    uint64_t *budget = &m_budget;
    XmlStream xml(
        countingSource(f, &consumed),
        *budget);

    // Master of a shared formula: its text and the cell it was written for, from which the offset
    // of the other members is taken.
    struct Shared {
        std::string text;
        int row, col;
    };
    std::unordered_map<int, Shared> shared;
    const int formatCount = m_book.formatCount();

    // Zero-based position of the last row and cell seen; -1 means none yet. Rows and cells without
    // a reference are placed relative to it.
    int row = -1, col = -1;
    // Current cell.
    int cellRow = 0, cellCol = 0;
    std::string cellType, value, formula, inlineText;
    uint32_t cellStyle = 0;
    bool hasValue = false, hasFormula = false, inV = false, inF = false, inIs = false, inT = false;
    int skipDepth = 0;
    std::string fType;
    int fSi = -1;
    bool fRef = false;
    bool inSheetData = false;
    bool ok = true;

    // Stores the collected cell. The formula comes first, because whether one remains decides
    // between a blank cell and a formula without a result; then the style, then the value by its
    // type.
    auto finishCell = [&]() {
        if (hasFormula) {
            std::string text = formula;
            if (fType == "shared" && fSi >= 0) {
                // The member that has a range and a text is the master. It has to come before the
                // members that rely on it, since the lookup is made while streaming.
                if (fRef && !text.empty()) {
                    shared[fSi] = Shared{text, cellRow, cellCol};
                } else {
                    // A member gets the master's text shifted by its distance: with the master in
                    // B1 and the member in B3, that is 2 rows and 0 columns. Without a master its
                    // own text is used, if it has any.
                    auto it = shared.find(fSi);
                    if (it != shared.end())
                        text = shiftFormula(it->second.text, cellRow - it->second.row, cellCol - it->second.col);
                    else
                        noteRepair(RepairOrphanFormula);
                }
            }
            if (!text.empty())
                sheet->setFormulaText(cellRow, cellCol, std::move(text));
            else
                hasFormula = false;
        }
        SheetImpl::Cell &cell = sheet->placeCell(cellRow, cellCol);
        // Style numbers index the formats made in readStyles; one past the end gets format 0 and
        // is counted.
        cell.format = cellStyle < uint32_t(formatCount) ? cellStyle : 0;
        if (cellStyle >= uint32_t(formatCount))
            noteRepair(RepairStyle);
        // Starts as a blank cell, so that the branches below which merely note a repair leave an
        // empty value and still keep the format.
        cell.type = libxl::CellBlank;
        cell.v.num = 0;
        // Inline text is also taken for a "str" cell that has inline text but no value element.
        if (cellType == "inlineStr" || (cellType == "str" && !hasValue && !inlineText.empty())) {
            cell.type = libxl::CellText;
            cell.v.str = m_book.addString(unescapeX(inlineText));
            return;
        }
        if (!hasValue) {
            if (hasFormula)
                cell.type = libxl::CellEmpty; // formula without a cached result
            return;
        }
        if (cellType == "s") {
            bool good;
            const double idx = toNumber(value, &good);
            // The index is parsed as a double and its range checked before the cast, so negative
            // and huge numbers do not reach m_sst.
            if (good && idx >= 0 && idx < double(m_sst.size())) {
                cell.type = libxl::CellText;
                cell.v.str = m_sst[size_t(idx)];
            } else {
                noteRepair(RepairSharedString);
            }
        } else if (cellType == "str") {
            cell.type = libxl::CellText;
            cell.v.str = m_book.addString(unescapeX(value));
        } else if (cellType == "b") {
            cell.type = libxl::CellBoolean;
            cell.v.ival = value == "1" || value == "true";
        } else if (cellType == "e") {
            cell.type = libxl::CellError;
            cell.v.ival = errorFromText(value);
        } else if (cellType == "d") {
            double serial;
            if (isoToSerial(m_book, value, &serial)) {
                cell.type = libxl::CellNumber;
                cell.v.num = serial;
                // A date stored as a date shows as one even where its style has no date format.
                const bool timeOnly = value.find('-') == std::string::npos;
                // A value without a colon has no time and gets the date format; one without a dash
                // is a time of day and gets 21. With both, it gets the combined format.
                const bool dateOnly = value.find(':') == std::string::npos;
                cell.format = dateFormatFor(cell.format, dateOnly ? libxl::NumFormatDate
                                                        : timeOnly ? 21 : libxl::NumFormatDateTime);
            } else {
                noteRepair(RepairValue);
            }
        } else {
            bool good;
            const double v = toNumber(value, &good);
            if (good) {
                cell.type = libxl::CellNumber;
                cell.v.num = v;
            } else {
                noteRepair(RepairValue);
            }
        }
    };

    XmlStream::Token t;
    // ok is tested before the next token is fetched, so after a break out of the loop or a failure
    // the parser is not asked again.
    while (ok && (t = xml.next()) != XmlStream::Eof && t != XmlStream::Error) {
        if (t == XmlStream::Start) {
            if (skipDepth) {
                ++skipDepth;
                continue;
            }
            const std::string_view n = xml.name();
            // Cells count only inside sheetData.
            if (n == "c" && inSheetData) {
                const std::string *r = xml.attr("r");
                int rr = -1, cc = -1;
                if (r && parseCellRef(r->data(), r->size(), &rr, &cc)) {
                    cellRow = rr;
                    cellCol = cc;
                    // Compares with the last cell of the same row: the same column is a duplicate,
                    // a smaller one is out of order. Both are still stored, and only counted for
                    // the message.
                    if (rr == row && cc <= col)
                        noteRepair(cc == col ? RepairDuplicateCell : RepairCellOrder);
                } else {
                    // No reference means the next column; a damaged one is repaired that way.
                    if (r)
                        noteRepair(RepairCellRef);
                    // In the first cell of a row col is -1, so the column becomes 0; without any
                    // row before it the cell goes to row 0.
                    cellRow = row < 0 ? 0 : row;
                    cellCol = col + 1;
                }
                // Zero-based limits of the format: 16384 columns and 1048576 rows. Unlike a
                // damaged reference, a position outside them ends the load.
                if (cellCol > 16383 || cellRow > 1048575 || cellRow < 0) {
                    *error = "a cell lies outside the sheet";
                    ok = false;
                    break;
                }
                row = cellRow;
                col = cellCol;
                // m_cells is a member and runs on over the sheets, so the limit holds for the
                // whole workbook.
                if (++m_cells > m_maxCells) {
                    *error = "the workbook holds more cells than this program can load here";
                    ok = false;
                    break;
                }
                const std::string *tt = xml.attr("t");
                cellType = tt ? *tt : std::string();
                cellStyle = uint32_t(std::max(0, toInt(xml.attr("s"), 0)));
                // Everything collected for the cell before has to be reset here, since a cell
                // without a formula or value does not touch these fields.
                hasValue = hasFormula = false;
                value.clear();
                formula.clear();
                inlineText.clear();
                fType.clear();
                fSi = -1;
                fRef = false;
            } else if (n == "v") {
                inV = true;
                // Remembered apart from the text, so that an empty value element differs from a
                // missing one.
                hasValue = true;
            } else if (n == "f") {
                inF = true;
                hasFormula = true;
                const std::string *ft = xml.attr("t");
                fType = ft ? *ft : std::string();
                fSi = toInt(xml.attr("si"), -1);
                fRef = xml.attr("ref") != nullptr;
            } else if (n == "is") {
                inIs = true;
            } else if (n == "rPh" && inIs) {
                skipDepth = 1;
            } else if (n == "t" && inIs) {
                inT = true;
            } else if (n == "row") {
                // Row numbers in the file start at 1. If the number is missing, the fallback row +
                // 2 minus 1 gives the row after the last one: after row 4 that is 6 - 1 = 5.
                const int r = toInt(xml.attr("r"), row + 2) - 1;
                if (r < 0 || r > 1048575) {
                    *error = "a row lies outside the sheet";
                    ok = false;
                    break;
                }
                row = r;
                // A new row starts before its first column, so that a cell without a reference
                // lands in column 0.
                col = -1;
                const std::string *ht = xml.attr("ht");
                const std::string *hidden = xml.attr("hidden");
                const std::string *level = xml.attr("outlineLevel");
                const std::string *s = xml.attr("s");
                // A row gets data of its own only if it says something special; rows()[r] creates
                // an entry, and plain rows would fill the table for nothing.
                if (ht || truthy(hidden) || level || truthy(xml.attr("collapsed")) || (s && truthy(xml.attr("customFormat")))) {
                    SheetImpl::RowData &data = sheet->rows()[r];
                    bool good = false;
                    const double h = ht ? toNumber(*ht, &good) : -1;
                    // Taller than allowed reads as the tallest, as spreadsheet programs show it.
                    data.height = good && h >= 0 ? float(std::min(h, 409.5)) : -1.0f;
                    if (ht && data.height < 0)
                        noteRepair(RepairRowHeight);
                    data.hidden = truthy(hidden);
                    data.level = uint8_t(std::clamp(toInt(level, 0), 0, 7));
                    data.collapsed = truthy(xml.attr("collapsed"));
                    if (s && truthy(xml.attr("customFormat"))) {
                        // The style of a row counts only together with customFormat. A number out
                        // of range becomes format 0.
                        const int style = toInt(s, 0);
                        data.format = style >= 0 && style < formatCount ? uint32_t(style) : 0;
                        data.customFormat = 1;
                    }
                }
            } else if (n == "sheetData") {
                inSheetData = true;
            } else if (n == "col") {
                // The file counts columns from 1 and includes both ends: min 2 and max 4 become 1
                // to 3. A missing bound gives -1 and the element is ignored.
                const int mn = toInt(xml.attr("min"), 0) - 1, mx = toInt(xml.attr("max"), 0) - 1;
                if (mn >= 0 && mx >= mn && mn <= 16383) {
                    SheetImpl::ColInfo info;
                    bool good = false;
                    const std::string *w = xml.attr("width");
                    const double width = w ? toNumber(*w, &good) : -1;
                    if (good && width >= 0 && width <= 255)
                        info.width = storedToUserWidth(width);
                    info.hidden = truthy(xml.attr("hidden"));
                    info.level = uint8_t(std::clamp(toInt(xml.attr("outlineLevel"), 0), 0, 7));
                    info.collapsed = truthy(xml.attr("collapsed"));
                    const int style = toInt(xml.attr("style"), 0);
                    info.format = style > 0 && style < formatCount ? uint32_t(style) : 0;
                    // Ranges may run past the last column and are cut there, but they must start
                    // inside the sheet.
                    sheet->setColInfo(mn, std::min(mx, 16383), info);
                }
            } else if (n == "mergeCell") {
                const std::string *ref = xml.attr("ref");
                if (ref) {
                    const size_t colon = ref->find(':');
                    int r1, c1, r2, c2;
                    if (colon != std::string::npos && parseCellRef(ref->data(), colon, &r1, &c1)
                        && parseCellRef(ref->data() + colon + 1, ref->size() - colon - 1, &r2, &c2)) {
                        // The corners may come in any order: C3:A1 gives rows 0 to 2 and columns 0
                        // to 2. A reference without a colon, or with a damaged corner, is dropped.
                        sheet->setMerge(std::min(r1, r2), std::max(r1, r2), std::min(c1, c2), std::max(c1, c2));
                    }
                }
            } else if (n == "sheetFormatPr") {
                bool good = false;
                if (const std::string *h = xml.attr("defaultRowHeight")) {
                    const double v = toNumber(*h, &good);
                    // Defaults outside the allowed range are ignored here, while the height of a
                    // single row is cut to the maximum.
                    if (good && v > 0 && v <= 409.5)
                        sheet->setDefaultRowHeight(v);
                }
                if (const std::string *w = xml.attr("defaultColWidth")) {
                    const double v = toNumber(*w, &good);
                    if (good && v > 0 && v <= 255)
                        sheet->setDefaultColWidth(storedToUserWidth(v));
                }
            } else if (n == "sheetView") {
                if (const std::string *g = xml.attr("showGridLines"))
                    sheet->setDisplayGridlines(truthy(g));
                if (const std::string *z = xml.attr("zoomScale"))
                    sheet->setZoom(toInt(z, 100));
            } else if (n == "pane") {
                const std::string *state = xml.attr("state");
                // Panes that are merely split are not taken over; for frozen ones the two numbers
                // count rows and columns.
                if (state && (*state == "frozen" || *state == "frozenSplit")) {
                    bool g1 = false, g2 = false;
                    const double x = xml.attr("xSplit") ? toNumber(*xml.attr("xSplit"), &g1) : 0;
                    const double y = xml.attr("ySplit") ? toNumber(*xml.attr("ySplit"), &g2) : 0;
                    // Rows come first: ySplit is the number of frozen rows, xSplit that of frozen
                    // columns. A part that is missing or unreadable counts as 0.
                    sheet->split(g2 ? int(y) : 0, g1 ? int(x) : 0);
                }
            } else if (n == "sheetProtection") {
                if (truthy(xml.attr("sheet"))) {
                    // Attributes name what is protected; the model keeps what stays allowed.
                    struct Flag {
                        const char *attr;
                        int bit;
                        bool protectedByDefault;
                    };
                    // The last field says what a missing attribute means. With nothing but
                    // sheet="1", objects, scenarios and both kinds of selection stay allowed and
                    // the rest is protected.
                    static const Flag flags[] = {
                        {"objects", libxl::AllowObjects, false},
                        {"scenarios", libxl::AllowScenarios, false},
                        {"formatCells", libxl::AllowFormatCells, true},
                        {"formatColumns", libxl::AllowFormatColumns, true},
                        {"formatRows", libxl::AllowFormatRows, true},
                        {"insertColumns", libxl::AllowInsertColumns, true},
                        {"insertRows", libxl::AllowInsertRows, true},
                        {"insertHyperlinks", libxl::AllowInsertHyperlinks, true},
                        {"deleteColumns", libxl::AllowDeleteColumns, true},
                        {"deleteRows", libxl::AllowDeleteRows, true},
                        {"selectLockedCells", libxl::AllowSelectLockedCells, false},
                        {"sort", libxl::AllowSort, true},
                        {"autoFilter", libxl::AllowAutoFilter, true},
                        {"pivotTables", libxl::AllowPivotTables, true},
                        {"selectUnlockedCells", libxl::AllowSelectUnlockedCells, false},
                    };
                    // Collects the bits of what is not protected: formatCells="0" adds
                    // AllowFormatCells, while formatCells="1" or no attribute leaves it out.
                    int allow = 0;
                    for (const Flag &fl : flags) {
                        const std::string *v = xml.attr(fl.attr);
                        const bool prot = v ? truthy(v) : fl.protectedByDefault;
                        if (!prot)
                            allow |= fl.bit;
                    }
                    const std::string *pw = xml.attr("password");
                    // Only a password value of four characters is kept; with any other length the
                    // sheet is protected with an empty one.
                    sheet->setProtection(true, pw && pw->size() == 4 ? *pw : std::string(), allow);
                }
            } else if (n == "printOptions") {
                sheet->setPrintGridlines(truthy(xml.attr("gridLines")));
            }
        } else if (t == XmlStream::End) {
            if (skipDepth) {
                // The end tags of skipped elements must not reach the checks below, or the text of
                // a phonetic run would switch inT off too early.
                --skipDepth;
                continue;
            }
            const std::string_view n = xml.name();
            if (n == "c" && inSheetData)
                finishCell();
            else if (n == "v")
                inV = false;
            else if (n == "f")
                inF = false;
            else if (n == "is")
                inIs = false;
            else if (n == "t")
                inT = false;
            else if (n == "sheetData")
                inSheetData = false;
        } else if (t == XmlStream::Text) {
            // Text can arrive in several pieces, hence the appending. Text outside these elements,
            // such as line breaks between tags, is dropped.
            if (inV)
                value += xml.text();
            else if (inF)
                formula += xml.text();
            else if (inIs && inT)
                inlineText += xml.text();
        }
    }
    zip_fclose(f);
    m_budget = consumed > m_budget ? 0 : m_budget - consumed;
    // After a break ok is false and *error is set already, so the last token is looked at only
    // when the loop ran to its end.
    if (ok && t == XmlStream::Error) {
        *error = "a sheet of the workbook is damaged: " + xml.error();
        ok = false;
    }
    // Done for a failed sheet as well, so that the cells placed so far are left in an orderly
    // state.
    sheet->compact();
    sheet->setUsedDirty();
    return ok;
}

// Runs the load after the archive is open. The first part only looks at the directory of the
// archive, so unsuitable files are turned down before much is inflated. At the end the state as
// loaded is recorded in m_pkg, which then goes to the book.
bool XlsxReader::readPackage(std::string *error)
{
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count <= 0 || count > 100000) {
        *error = "the file is not a workbook package";
        return false;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (name)
            m_entries.emplace(normalise(name), zip_uint64_t(i));
    }
    if (findEntry("EncryptedPackage") >= 0) {
        *error = "the workbook is protected by a password";
        return false;
    }
    // Declared sizes are checked before anything is inflated; the bytes
    // actually inflated count against the same budget as they come.
    uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            continue;
        // An unknown compressed size counts as 0 and is raised to 1 in the division, so a large
        // entry without it is turned down by its ratio.
        const uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? uint64_t(st.comp_size) : 0;
        declared += uint64_t(st.size);
        // Each size is tested by itself besides the sum, so that a single huge value which makes
        // the unsigned sum wrap is still refused. The ratio matters only above MaxRatioFreeBytes,
        // as small repetitive parts compress very well.
        if (uint64_t(st.size) > m_budget || declared > m_budget
            || (uint64_t(st.size) > MaxRatioFreeBytes && uint64_t(st.size) / std::max<uint64_t>(compressed, 1) > MaxRatio)) {
            *error = "the workbook unpacks to more data than this program may use here (" + std::to_string(declared >> 20)
                + " MB or more; a damaged file or a decompression bomb)";
            return false;
        }
    }
    // The package relationships name the workbook part; fall back to the usual place.
    std::string workbookPart;
    for (const auto &[id, rel] : readRels("")) {
        // Only the end of the type is compared, because the part before it differs between the two
        // variants of the standard.
        if (endsWith(rel.type, "/officeDocument")) {
            workbookPart = rel.target;
            break;
        }
    }
    if (workbookPart.empty() || findEntry(workbookPart) < 0) {
        // A broken package relationship: the content types still name the main part.
        noteRepair(RepairPackage);
        // The usual name stands unless the content types below name another part.
        workbookPart = "xl/workbook.xml";
        std::string types, ignored;
        pugi::xml_document doc;
        if (findEntry("[Content_Types].xml") >= 0 && readWhole("[Content_Types].xml", MaxDomPartBytes, &types, &ignored)
            && doc.load_buffer(types.data(), types.size(), pugi::parse_default & ~pugi::parse_doctype)) {
            for (pugi::xml_node o : doc.first_child().children()) {
                const std::string type = o.attribute("ContentType").value();
                // Workbooks, templates and files with macros each have their own content type, and
                // any of them can be the main part.
                if (isNamed(o, "Override")
                    && (type.find("sheet.main") != std::string::npos || type.find("template.main") != std::string::npos
                        || type.find("macroEnabled.main") != std::string::npos)) {
                    workbookPart = resolvePartName("", o.attribute("PartName").value());
                    break;
                }
            }
        }
    }
    if (findEntry(workbookPart) < 0) {
        // Last resort: a workbook part under another name beside the usual one.
        for (const auto &[name, index] : m_entries) {
            // The keys are normalised, thus lower case. "xl/workbook2.xml" fits, while
            // "xl/workbooks/a.xml" has a slash after position 3 and does not.
            if (name.rfind("xl/workbook", 0) == 0 && endsWith(name, ".xml") && name.find('/', 3) == std::string::npos) {
                workbookPart = name;
                break;
            }
        }
    }
    std::string xml;
    if (findEntry(workbookPart) < 0) {
        *error = "the file is not a workbook (no workbook part)";
        return false;
    }
    if (!readWhole(workbookPart, MaxDomPartBytes, &xml, error))
        return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype)) {
        *error = "the workbook part is damaged";
        return false;
    }
    const pugi::xml_node root = doc.first_child();
    auto rels = readRels(workbookPart);
    // The theme goes before the styles whatever the order of the relationships, because readStyles
    // turns theme colours into plain RGB right away. That is why these are separate loops.
    for (const auto &[id, rel] : rels) {
        if (endsWith(rel.type, "/theme"))
            readTheme(rel.target);
    }
    for (const auto &[id, rel] : rels) {
        if (endsWith(rel.type, "/styles") && !readStyles(rel.target, error))
            return false;
    }
    // Notes how many strings the book had before the shared ones were added; sstCount below gives
    // the number of table entries read.
    m_pkg->sstFirst = uint32_t(m_book.stringCount());
    for (const auto &[id, rel] : rels) {
        if (endsWith(rel.type, "/sharedStrings") && !readSharedStrings(rel.target, error))
            return false;
    }
    m_pkg->sstCount = uint32_t(m_sst.size());
    m_pkg->workbookPart = normalise(workbookPart);
    for (pugi::xml_attribute a : root.attributes()) {
        // The strict variant of the format is told by the namespace declared on the root, under
        // whichever prefix.
        const std::string name = a.name();
        if ((name == "xmlns" || name.rfind("xmlns:", 0) == 0)
            && std::strcmp(a.value(), "http://purl.oclc.org/ooxml/spreadsheetml/main") == 0)
            m_pkg->strict = true;
    }
    // Must be set before any sheet is read, since isoToSerial chooses its epoch by it.
    m_book.setDate1904(truthy(child(root, "workbookPr").attribute("date1904").value()));
    const int activeTab = child(child(root, "bookViews"), "workbookView").attribute("activeTab").as_int(0);
    int sheetIndex = 0;
    int active = 0;
    for (pugi::xml_node s : child(root, "sheets").children()) {
        if (!isNamed(s, "sheet"))
            continue;
        // Counts every sheet element, also those left out below, because activeTab and the
        // positions in the package count them too.
        const int thisIndex = sheetIndex++;
        auto it = rels.find(attrLocal(s, "id").value());
        if (it == rels.end()) {
            noteRepair(RepairMissingSheet);
            continue;
        }
        if (!endsWith(it->second.type, "/worksheet"))
            continue; // chart and dialog sheets have no cells to keep
        std::wstring name = fromUtf8(s.attribute("name").value());
        // The name is compared with the sheets loaded so far, so the first of two equal names
        // keeps it.
        if (!SheetImpl::validName(name) || m_book.sheetByName(name.c_str())) {
            noteRepair(RepairSheetName);
            name = L"Sheet" + std::to_wstring(m_book.sheetCount() + 1);
        }
        // Translates the position in the file to that in the book. With a worksheet, a chart sheet
        // and a worksheet, activeTab 2 becomes sheet 1. If the active tab is not loaded, the first
        // sheet becomes active.
        if (thisIndex == activeTab)
            active = m_book.sheetCount();
        SheetImpl *sheet = m_book.appendLoadedSheet(name);
        // Index of the entry pushed next; rememberLoaded ties the sheet to it once its cells are
        // in.
        const int loadedIndex = int(m_pkg->sheets.size());
        m_pkg->sheets.push_back(PackageInfo::Sheet{normalise(it->second.target), thisIndex});
        const std::string state = s.attribute("state").value();
        sheet->setState(state == "veryHidden" ? libxl::SheetVeryHidden
                        : state == "hidden"   ? libxl::SheetHidden
                                              : libxl::SheetVisible);
        // One unreadable sheet fails the whole load, and sheets read before it stay in the book.
        if (!readSheet(sheet, it->second.target, error))
            return false;
        sheet->rememberLoaded(loadedIndex);
    }
    if (m_book.sheetCount() == 0) {
        *error = "the workbook has no worksheets";
        return false;
    }
    m_book.setActiveSheet(active);
    m_book.setRepairMessage(repairText());
    // Counts the cell formats from the file. formatKeys below can be longer, as it also covers the
    // formats dateFormatFor has added.
    m_pkg->xfCount = m_xfCount;
    // Has to come after the last sheet, since reading date cells can still add formats.
    for (int i = 0; i < m_book.formatCount(); ++i)
        m_pkg->formatKeys.push_back(static_cast<FormatImpl *>(m_book.format(i))->key());
    m_pkg->customFormats = m_book.customFormats();
    m_pkg->active = m_book.activeSheet();
    m_pkg->date1904 = m_book.isDate1904();
    // Has to be the last step: m_pkg is given away here and must not be used after it.
    m_book.setPackage(std::move(m_pkg));
    return true;
}

// Returns a format like the given one that shows dates. A format that already does so, or does not
// exist, is returned as it is. Otherwise a variant is made once and shared by all cells asking for
// the same pair, so a column of dates adds one format and not one for each cell.
uint32_t XlsxReader::dateFormatFor(uint32_t format, int numFormat)
{
    auto *f = static_cast<FormatImpl *>(m_book.format(int(format)));
    if (!f || m_book.isDateFormat(f->numFormat()))
        return format;
    // Packs both numbers into one key: format 3 with number format 21 gives 3 * 65536 + 21 =
    // 196629. The number format must stay below 65536 to keep the pairs apart.
    const uint64_t key = (uint64_t(format) << 16) | uint32_t(numFormat);
    auto it = m_dateFormats.find(key);
    if (it != m_dateFormats.end())
        return it->second;
    auto *made = static_cast<FormatImpl *>(m_book.addFormat(f));
    made->setNumFormat(numFormat);
    return m_dateFormats[key] = made->index();
}

void XlsxReader::noteRepair(Repair kind)
{
    ++m_repairs[kind];
}

// Builds the message for the user from the counters, one clause for each kind that occurred,
// joined by semicolons. Without repairs it is empty.
std::string XlsxReader::repairText() const
{
    // Indexed by the Repair value, so a new kind needs its text at the same position as in the
    // enum.
    static const char *const what[RepairKinds] = {
        "cell(s) referring to a missing shared string were left empty",
        "cell(s) with a damaged reference were placed in the next column",
        "duplicate cell(s) were dropped (the last one kept)",
        "cell(s) out of column order were sorted",
        "value(s) that are not numbers were left empty",
        "formula(s) sharing a missing master formula were dropped",
        "cell(s) referring to a missing style got the default style",
        "row height(s) that are not numbers were reset",
        "sheet(s) with an invalid or duplicate name were renamed",
        "sheet(s) without a sheet part were left out",
        "package relationship(s) naming no workbook part were bypassed",
    };
    std::string text;
    for (int k = 0; k < RepairKinds; ++k) {
        if (!m_repairs[k])
            continue;
        if (!text.empty())
            text += "; ";
        // Two bad row heights, for instance, read "2 row height(s) that are not numbers were
        // reset".
        text += std::to_string(m_repairs[k]) + " " + what[k];
    }
    return text;
}

} // namespace sheetengine
