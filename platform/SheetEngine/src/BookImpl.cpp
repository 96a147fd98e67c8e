/*
 * Holds one workbook in memory, with its sheets, formats, fonts, strings and number formats, and
 * moves it between that form and files. A load empties the book, picks a reader by the leading
 * bytes of the data and empties the book again on failure. A save has either PackageEditor produce
 * bytes for commit or XlsxWriter fill a temporary file; both ways check the result before renaming
 * it over the target. Which way is taken depends on m_package, then on m_source. After reset the
 * book has one font and one format, which the default lookups read without a check.
 */
#include "BookImpl.h"

#include "FontImpl.h"
#include "FormatImpl.h"
#include "LegacyLoader.h"
#include "PackageCheck.h"
#include "PackageEditor.h"
#include "SheetImpl.h"
#include "WideText.h"
#include "XlsReader.h"
#include "XlsxReader.h"
#include "XlsxWriter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace sheetengine {

namespace {

// The 56-colour legacy palette (indices 8..63 of a workbook's colour table).
const uint32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Built-in number formats that have a fixed text.
const char *builtinNumFormat(int id)
{
    // Null means that the id has no fixed text here, and callers test for it. Ids 27 to 36 and 50
    // to 58 are such cases, although isDateFormat still counts them as dates.
    switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?" "?/?" "?";
    case 14: return "mm-dd-yy";
    // Spelled in pieces because two question marks followed by a slash form a trigraph, which
    // could turn into a backslash. The joined text is the two-digit fraction format.
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return nullptr;
    }
}

// Walks through the format code and stops at the first date or time letter outside quotes, escapes
// and brackets. The code d-mmm gives true at its first character; 0 "days" gives false because the
// quoted letters are skipped.
bool textLooksLikeDate(const std::string &fmt)
{
    bool inQuote = false;
    for (size_t i = 0; i < fmt.size(); ++i) {
        const char c = fmt[i];
        if (inQuote) {
            if (c == '"')
                inQuote = false;
            continue;
        }
        switch (c) {
        case '"': inQuote = true; break;
        // These three characters take the next one as a literal, a width or a fill character, so
        // it must not be read as a date letter.
        case '\\': case '_': case '*': ++i; break;
        case '[': {
            // A bracket holds either an elapsed time such as [h], which settles the answer, or
            // something like [Red], which is jumped over because its d would otherwise match.
            // Without a closing bracket the answer is false.
            const size_t end = fmt.find(']', i);
            if (end == std::string::npos)
                return false;
            const char first = char(std::tolower(static_cast<unsigned char>(fmt[i + 1])));
            if (first == 'h' || first == 'm' || first == 's')
                return true; // elapsed time
            i = end;
            break;
        }
        default: {
            const char l = char(std::tolower(static_cast<unsigned char>(c)));
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's')
                return true;
            if (l == 'g' && fmt.compare(i, 7, "General") == 0)
                i += 6;
            if (l == 'e' && i + 1 < fmt.size() && (fmt[i + 1] == '+' || fmt[i + 1] == '-'))
                ++i;
        }
        }
    }
    return false;
}

// Counts the days from 1970-01-01, negative before it; m runs from 1 to 12. The year is taken to
// start in March, which puts the leap day at its end. For 1970-01-01 y becomes 1969, era 4, yoe
// 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    // Integer division truncates toward zero, so a negative year is first lowered by 399 to round
    // down. That keeps yoe within 0 to 399: y = -1 gives era -1 and yoe 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

// Reverses daysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is
// January 1. January and February belong to the next calendar year, so 1969 becomes 1970 in the
// last step.
void civilFromDays(long long z, int *y, int *m, int *d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March here: 0 to 9 stand for March to December, 10 and 11 for
    // January and February.
    const unsigned mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yy + (*m <= 2));
}

bool startsWith(const std::string &data, const char *magic, size_t n)
{
    // The length is passed in and compared first, so data shorter than the magic is a plain
    // mismatch and is not read past its end.
    return data.size() >= n && std::memcmp(data.data(), magic, n) == 0;
}

std::string folderOf(const std::string &path)
{
    // A bare name gives ".", and a file directly under the root keeps the slash: "/a.xlsx" gives
    // "/", not an empty string.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Follows symbolic links from path to the name they finally point at (which
// need not exist yet). False on a loop.
bool resolveLinks(const std::string &path, std::string *resolved)
{
    std::string name = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A name that cannot be examined, such as one that does not exist yet, ends the walk just
        // as an ordinary file does.
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *resolved = name;
            return true;
        }
        // Some file systems report a size of 0 for links, hence the PATH_MAX fallback. The extra
        // byte lets a completely filled buffer reveal that the link text may have been cut off.
        std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(name.c_str(), link.data(), link.size());
        if (n <= 0 || size_t(n) >= link.size()) {
            *resolved = name;
            return true;
        }
        // readlink adds no terminator, so the length is given. A relative link counts from the
        // folder of the link itself: "/x/a" pointing to "b" leads to "/x/b".
        const std::string next(link.data(), size_t(n));
        name = next[0] == '/' ? next : folderOf(name) + "/" + next;
    }
    return false;
}

// The probable cause of a write the writer did not report as failed. The
// writer also spills sheets to the temp folder, so both places count.
std::string likelyWriteFailure(const std::string &written)
{
    for (const std::string &folder : {folderOf(written), std::string(P_tmpdir)}) {
        struct statvfs fs;
        // f_bavail counts the blocks open to ordinary users, so space reserved for root does not
        // hide a full disk. Less than 1 MiB left is taken as full.
        if (::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail * fs.f_frsize < (1u << 20))
            return "the disk is full (" + folder + ")";
    }
    struct rlimit limit;
    // A file size limit stops writes even when the disk has room, so it is looked at once both
    // folders have passed.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return "files are limited to " + std::to_string(limit.rlim_cur) + " bytes here (file size limit)";
    return "a write to the disk failed";
}

// Shared by the code that creates temporary names and the code that cleans them up. If the two
// disagreed, leftovers would never be found.
const char *const kTempPrefix = ".~sheetengine-";

// Temporary files of our own name that an interrupted save left behind. A
// save in progress holds a lock on its file, and young files are left alone.
void removeStaleTemps(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (dirent *e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, kTempPrefix, std::strlen(kTempPrefix)) != 0)
            continue;
        const std::string name = folder + "/" + e->d_name;
        // O_NOFOLLOW refuses a link placed under our prefix, and O_NONBLOCK keeps the open from
        // hanging on a pipe with no writer.
        const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        // The file goes only if it is a regular file of this user, unmodified for more than 60
        // seconds, and its lock can be had at once. LOCK_NB makes a file held by a running save
        // fail the test instead of stalling this one.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > 60
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(name.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

std::string randomTempName(const std::string &folder)
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rd;
    std::string name = folder + "/" + kTempPrefix;
    // sizeof counts the terminating zero, so one is subtracted to keep it out of the name. A clash
    // with an existing name is left to the caller, which tries again on EEXIST.
    for (int i = 0; i < 12; ++i)
        name += chars[rd() % (sizeof chars - 1)];
    return name;
}

// Keeps writing until all bytes are out, since write may accept fewer than it was offered. Each
// call is given at most 1 MiB. On false, part of the data may already be in the file.
bool writeAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, std::min<size_t>(data.size() - done, 1 << 20));
        // A signal that arrived before anything was written is no failure, so the same piece is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

BookImpl::BookImpl(bool binary) : m_binary(binary)
{
    // Gives a new book its default font and format through the same path that a load uses.
    reset();
}

BookImpl::~BookImpl() = default;

void BookImpl::release()
{
    // The object must come from new, as newBook makes it. Sheets, formats and fonts are owned by
    // the book, so pointers to them end here as well.
    delete this;
}

// Returns the book to the state of a new one and invalidates every sheet, format and font pointer
// handed out so far. The binary and RGB modes and the last error text are left alone, so callers
// set their error after this call.
void BookImpl::reset()
{
    m_sheets.clear();
    m_formats.clear();
    m_fonts.clear();
    m_customFormats.clear();
    m_strings.clear();
    // clear alone keeps the capacity, which can be large after a big workbook.
    m_strings.shrink_to_fit();
    m_active = 0;
    m_date1904 = false;
    m_source = Source::New;
    m_repairWide.clear();
    m_package.reset();
    // formatAt, defaultFormat, defaultFont and addFormat call front() without a check, so neither
    // list may stay empty.
    newFormat(newFont());
}

void BookImpl::setPackage(std::unique_ptr<PackageInfo> package)
{
    m_package = std::move(package);
}

void BookImpl::setRepairMessage(const std::string &message)
{
    m_repairWide = fromUtf8(message);
}

bool BookImpl::isLosslessEditable() const
{
    // Demands an OOXML source, no repair message and a stored package, all together. reset clears
    // all three, so a new book is not lossless editable.
    return m_source == Source::Ooxml && m_repairWide.empty() && m_package != nullptr;
}

void BookImpl::setError(const std::string &message)
{
    m_error = message;
    // Both forms are stored together so that the narrow and the wide text cannot drift apart.
    m_errorWide = fromUtf8(message);
}

libxl::ISheetT<wchar_t> *BookImpl::getSheet(int index) const
{
    return index >= 0 && index < sheetCount() ? m_sheets[size_t(index)].get() : nullptr;
}

// Ignores case by lowering each character of both names. The except sheet is passed over, so a
// sheet can be kept from matching itself. The name must not be null, which insertSheet checks
// before calling.
SheetImpl *BookImpl::sheetByName(const wchar_t *name, const SheetImpl *except) const
{
    const std::wstring wanted = name;
    auto lower = [](std::wstring s) {
        for (auto &c : s)
            c = wchar_t(std::towlower(wint_t(c)));
        return s;
    };
    const std::wstring key = lower(wanted);
    for (const auto &s : m_sheets) {
        if (s.get() != except && lower(s->name()) == key)
            return s.get();
    }
    return nullptr;
}

libxl::ISheetT<wchar_t> *BookImpl::addSheet(const wchar_t *name, libxl::ISheetT<wchar_t> *initSheet)
{
    // The current count is a valid insert position and means the end.
    return insertSheet(sheetCount(), name, initSheet);
}

libxl::ISheetT<wchar_t> *BookImpl::insertSheet(int index, const wchar_t *name, libxl::ISheetT<wchar_t> *initSheet)
{
    if (!name || !SheetImpl::validName(name)) {
        setError("invalid sheet name");
        return nullptr;
    }
    // Names must be unique without regard to case, so "Data" and "DATA" cannot stand side by side.
    if (sheetByName(name)) {
        setError("a sheet of that name already exists");
        return nullptr;
    }
    if (index < 0 || index > sheetCount()) {
        setError("sheet index out of range");
        return nullptr;
    }
    auto sheet = std::make_unique<SheetImpl>(this, name);
    SheetImpl *raw = sheet.get();
    m_sheets.insert(m_sheets.begin() + index, std::move(sheet));
    // Inserting at or before the active sheet pushes that sheet one place to the right, so the
    // index follows it: with sheet 1 active, an insert at 0 makes it 2. The very first sheet is
    // exempt because no active sheet existed before it.
    if (index <= m_active && sheetCount() > 1)
        ++m_active;
    if (initSheet)
        copySheetContent(raw, initSheet);
    return raw;
}

// Skips the name checks and the active index handling of insertSheet. The returned pointer stays
// valid while more sheets are added, since the vector moves only the owning pointers.
SheetImpl *BookImpl::appendLoadedSheet(std::wstring name)
{
    m_sheets.push_back(std::make_unique<SheetImpl>(this, std::move(name)));
    return m_sheets.back().get();
}

void BookImpl::copySheetContent(SheetImpl *dst, libxl::ISheetT<wchar_t> *src)
{
    // Remembers which copy stands for which foreign format. Without it each formatted cell would
    // add another format and font to this book.
    std::map<libxl::IFormatT<wchar_t> *, libxl::IFormatT<wchar_t> *> formats;
    // No format stays none, a format of this book is used as it is, and a foreign one is copied by
    // addFormat on first sight and then reused.
    auto mapFormat = [&](libxl::IFormatT<wchar_t> *f) -> libxl::IFormatT<wchar_t> * {
        if (!f)
            return nullptr;
        if (ownFormat(f))
            return f;
        auto it = formats.find(f);
        if (it != formats.end())
            return it->second;
        return formats[f] = addFormat(f);
    };
    // The upper bounds are exclusive, for columns here and for rows below.
    for (int c = src->firstCol(); c < src->lastCol(); ++c) {
        dst->setCol(c, c, src->colWidth(c), mapFormat(src->colFormat(c)), src->colHidden(c));
    }
    for (int r = src->firstRow(); r < src->lastRow(); ++r) {
        dst->setRow(r, src->rowHeight(r), mapFormat(src->rowFormat(r)), src->rowHidden(r));
        for (int c = src->firstCol(); c < src->lastCol(); ++c) {
            libxl::IFormatT<wchar_t> *f = mapFormat(src->cellFormat(r, c));
            // A formula is asked for apart from the cell type, because the type describes the
            // result. Formula cells are written with both the expression and the value last
            // computed.
            const bool formula = src->isFormula(r, c);
            std::wstring expr = formula ? src->readFormula(r, c) : std::wstring();
            switch (src->cellType(r, c)) {
            case libxl::CellNumber:
                formula ? dst->writeFormulaNum(r, c, expr.c_str(), src->readNum(r, c), f)
                        : dst->writeNum(r, c, src->readNum(r, c), f);
                break;
            case libxl::CellText: {
                const std::wstring text = src->readStr(r, c);
                formula ? dst->writeFormulaStr(r, c, expr.c_str(), text.c_str(), f)
                        : dst->writeStr(r, c, text.c_str(), f, libxl::CellText);
                break;
            }
            case libxl::CellBoolean:
                formula ? dst->writeFormulaBool(r, c, expr.c_str(), src->readBool(r, c), f)
                        : dst->writeBool(r, c, src->readBool(r, c), f);
                break;
            case libxl::CellBlank: dst->writeBlank(r, c, f); break;
            case libxl::CellError: dst->writeError(r, c, src->readError(r, c), f); break;
            // An empty cell may still carry a formula that has no stored result; it is written
            // without a value. Other empty cells are not written.
            case libxl::CellEmpty:
                if (formula)
                    dst->writeFormula(r, c, expr.c_str(), f);
                break;
            }
        }
    }
    int r1, r2, c1, c2;
    // merge returns false once the index is past the last range, which ends the loop.
    for (int i = 0; src->merge(i, &r1, &r2, &c1, &c2); ++i)
        dst->setMerge(r1, r2, c1, c2);
    int sr, sc;
    if (src->splitInfo(&sr, &sc))
        dst->split(sr, sc);
    dst->setPrintGridlines(src->printGridlines());
    dst->setDisplayGridlines(src->displayGridlines());
}

bool BookImpl::delSheet(int index)
{
    if (index < 0 || index >= sheetCount())
        return false;
    m_sheets.erase(m_sheets.begin() + index);
    // Keeps the index on the same sheet when an earlier one goes: with sheet 2 active, deleting 0
    // gives 1. If the active sheet itself goes, the next one takes its index, or the previous one
    // if it was last. An emptied book ends at 0.
    if (m_active > index || m_active >= sheetCount())
        m_active = std::max(0, m_active - 1);
    return true;
}

bool BookImpl::moveSheet(int srcIndex, int dstIndex)
{
    if (srcIndex < 0 || srcIndex >= sheetCount() || dstIndex < 0 || dstIndex >= sheetCount())
        return false;
    // The active sheet is remembered by address, as its index may shift either way. It is looked
    // up again after the move.
    SheetImpl *active = m_sheets.empty() ? nullptr : m_sheets[size_t(m_active)].get();
    auto sheet = std::move(m_sheets[size_t(srcIndex)]);
    m_sheets.erase(m_sheets.begin() + srcIndex);
    // dstIndex is the final position, counted after the sheet has been taken out. Moving 0 to 2
    // among three sheets puts it last.
    m_sheets.insert(m_sheets.begin() + dstIndex, std::move(sheet));
    for (int i = 0; i < sheetCount(); ++i)
        if (m_sheets[size_t(i)].get() == active)
            m_active = i;
    return true;
}

void BookImpl::setActiveSheet(int index)
{
    if (index >= 0 && index < sheetCount())
        m_active = index;
}

int BookImpl::visibleSheetCount() const
{
    return int(std::count_if(m_sheets.begin(), m_sheets.end(),
                             [](const auto &s) { return s->hidden() == libxl::SheetVisible; }));
}

FormatImpl *BookImpl::ownFormat(libxl::IFormatT<wchar_t> *format) const
{
    // The cast relies on every format passed in being a FormatImpl, from whatever book. The
    // pointer is used only after the null test.
    auto *impl = static_cast<FormatImpl *>(format);
    if (!format || impl->book() != this)
        return nullptr;
    return impl;
}

FontImpl *BookImpl::ownFont(libxl::IFontT<wchar_t> *font) const
{
    auto *impl = static_cast<FontImpl *>(font);
    if (!font || impl->book() != this)
        return nullptr;
    return impl;
}

FormatImpl *BookImpl::formatAt(uint32_t index) const
{
    // An index outside the table falls back to the default format, so this never returns null.
    return index < m_formats.size() ? m_formats[index].get() : m_formats.front().get();
}

FormatImpl *BookImpl::newFormat(FontImpl *font)
{
    m_formats.push_back(std::make_unique<FormatImpl>(this, font));
    // The stored index equals the position in m_formats. That holds because formats are only
    // appended, and removed only all at once by reset.
    m_formats.back()->setIndex(uint32_t(m_formats.size() - 1));
    return m_formats.back().get();
}

FontImpl *BookImpl::newFont()
{
    m_fonts.push_back(std::make_unique<FontImpl>(this));
    return m_fonts.back().get();
}

libxl::IFormatT<wchar_t> *BookImpl::addFormat(libxl::IFormatT<wchar_t> *initFormat)
{
    // Without a template the new format shares the default font; with one it gets a font of its
    // own, copied from the template's.
    if (!initFormat)
        return newFormat(m_fonts.front().get());
    // The template may come from any book: only its own accessors are safe to use.
    auto *src = static_cast<FormatImpl *>(initFormat);
    FontImpl *font = static_cast<FontImpl *>(addFont(src->font()));
    FormatImpl *f = newFormat(font);
    f->assignLook(*src);
    // A custom number format id has meaning only in the book that defined it. For a foreign
    // template the text is fetched there and registered here, which may give another id; an empty
    // text falls back to 0, General. Lower ids are kept as they are.
    if (src->book() != this) {
        const int id = src->numFormat();
        if (id >= libxl::NumFormatFirstCustom) {
            const std::string text = src->book()->numFormatText(id);
            f->setNumFormat(text.empty() ? 0 : addCustomNumFormat(fromUtf8(text).c_str()));
        }
    }
    return f;
}

libxl::IFontT<wchar_t> *BookImpl::addFont(libxl::IFontT<wchar_t> *initFont)
{
    FontImpl *font = newFont();
    if (initFont)
        font->assign(*static_cast<FontImpl *>(initFont));
    return font;
}

libxl::IFormatT<wchar_t> *BookImpl::format(int index) const
{
    return index >= 0 && index < formatCount() ? m_formats[size_t(index)].get() : nullptr;
}

libxl::IFontT<wchar_t> *BookImpl::font(int index) const
{
    return index >= 0 && index < fontCount() ? m_fonts[size_t(index)].get() : nullptr;
}

libxl::IFormatT<wchar_t> *BookImpl::defaultFormat() const
{
    return m_formats.front().get();
}

libxl::IFontT<wchar_t> *BookImpl::defaultFont() const
{
    return m_fonts.front().get();
}

uint32_t BookImpl::addString(std::string utf8)
{
    // Equal strings are not merged; each call gives a new index, which is the position in the
    // table.
    m_strings.push_back(std::move(utf8));
    return uint32_t(m_strings.size() - 1);
}

const std::string &BookImpl::string(uint32_t index) const
{
    // The function returns a reference, so the answer to a bad index must outlive the call.
    static const std::string empty;
    return index < m_strings.size() ? m_strings[index] : empty;
}

// Gives back an existing id for a known text, looking at the book's own formats first, then at the
// built-in ones. Only a new text gets a new id. In a new book "0.00" yields 2.
int BookImpl::addCustomNumFormat(const wchar_t *customNumFormat)
{
    if (!customNumFormat || !*customNumFormat)
        return 0;
    const std::string text = toUtf8(customNumFormat);
    for (const auto &[id, fmt] : m_customFormats)
        if (fmt == text)
            return id;
    for (int id = 0; id < libxl::NumFormatFirstCustom; ++id) {
        const char *builtin = builtinNumFormat(id);
        // A built-in id that setCustomFormat has given another text no longer stands for the
        // built-in one and is passed over.
        if (builtin && text == builtin && !m_customFormats.count(id))
            return id;
    }
    int id = libxl::NumFormatFirstCustom;
    // The map is ordered by id, so the last entry holds the highest. The next free id follows it
    // but never falls below the first custom one.
    if (!m_customFormats.empty())
        id = std::max(id, m_customFormats.rbegin()->first + 1);
    m_customFormats[id] = text;
    return id;
}

void BookImpl::setCustomFormat(int id, std::string utf8)
{
    if (id >= 0 && id < 0x10000)
        m_customFormats[id] = std::move(utf8);
}

// The book's own entry wins over the built-in text of the same id. An id known to neither gives an
// empty string.
std::string BookImpl::numFormatText(int id) const
{
    auto it = m_customFormats.find(id);
    if (it != m_customFormats.end())
        return it->second;
    const char *builtin = builtinNumFormat(id);
    return builtin ? builtin : std::string();
}

const wchar_t *BookImpl::customNumFormat(int id)
{
    // The result points into a buffer of the book, so the next call overwrites it; callers must
    // copy the text to keep it.
    m_textBuf = fromUtf8(numFormatText(id));
    return m_textBuf.c_str();
}

bool BookImpl::isDateFormat(int id) const
{
    auto it = m_customFormats.find(id);
    if (it != m_customFormats.end())
        return textLooksLikeDate(it->second);
    // Only ids without a text of the book's own are judged by number. For the others the text
    // decides, even within these ranges.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

libxl::Color BookImpl::colorPack(int red, int green, int blue) const
{
    red = std::clamp(red, 0, 255);
    green = std::clamp(green, 0, 255);
    blue = std::clamp(blue, 0, 255);
    uint32_t rgb = (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
    if (!m_rgbMode) {
        // Outside RGB mode the colour snaps to the palette entry with the smallest squared
        // distance; on a tie the earlier one stays. For 250, 10, 10 pure red is at 25 + 100 + 100
        // = 225 and wins.
        long best = LONG_MAX;
        for (uint32_t p : kPalette) {
            const long dr = long(p >> 16) - red, dg = long((p >> 8) & 0xFF) - green, db = long(p & 0xFF) - blue;
            const long dist = dr * dr + dg * dg + db * db;
            if (dist < best) {
                best = dist;
                rgb = p;
            }
        }
    }
    // The alpha byte is set to full; colorUnpack ignores it.
    return libxl::Color(0xFF000000u | rgb);
}

void BookImpl::colorUnpack(libxl::Color color, int *red, int *green, int *blue) const
{
    const uint32_t c = uint32_t(color);
    if (red) *red = int((c >> 16) & 0xFF);
    if (green) *green = int((c >> 8) & 0xFF);
    if (blue) *blue = int(c & 0xFF);
}

double BookImpl::datePack(int year, int month, int day, int hour, int min, int sec, int msec) const
{
    // With 1899-12-30 as day 0, serials from 61 on need no correction: 1900-03-01 gives 61.
    // 1900-01-01 lies 2 days after the base and is lowered to 1. In the 1904 system 1904-01-01 is
    // 0.
    const long long base = m_date1904 ? daysFromCivil(1904, 1, 1) : daysFromCivil(1899, 12, 30);
    long long days = daysFromCivil(year, unsigned(month), unsigned(day)) - base;
    // Serials before 1900-03-01 count the non-existent 1900-02-29 (serial 60);
    // serial 0 is the day before 1900-01-01.
    if (!m_date1904 && year == 1900 && month == 2 && day == 29)
        days = 60;
    else if (!m_date1904 && days < 61 && days > 0)
        days -= 1;
    // The time of day is the fraction of a day: 12:00 adds 43200 / 86400 = 0.5.
    return double(days) + (hour * 3600.0 + min * 60.0 + sec + msec / 1000.0) / 86400.0;
}

bool BookImpl::dateUnpack(double value, int *year, int *month, int *day, int *hour, int *min, int *sec,
                          int *msec) const
{
    // isfinite also rejects NaN, which would slip through both comparisons; converting it to an
    // integer below would be undefined.
    if (!std::isfinite(value) || value < 0 || value > 2958466)
        return false;
    long long days = (long long)std::floor(value);
    long long ms = std::llround((value - double(days)) * 86400000.0);
    // Rounding to whole milliseconds can reach a full day, as for 1.9999999999. The day then moves
    // on to 2, and the time is 0 rather than 24:00.
    if (ms >= 86400000) {
        ++days;
        ms -= 86400000;
    }
    int y, m, d;
    // Undoes the shift made by datePack. Serial 60 is answered directly because that day has no
    // place in the real calendar; 59 becomes 60 days after the base, which is 1900-02-28.
    if (!m_date1904 && days == 60) {
        y = 1900, m = 2, d = 29;
    } else {
        if (!m_date1904 && days < 61)
            days += 1;
        civilFromDays(days + (m_date1904 ? daysFromCivil(1904, 1, 1) : daysFromCivil(1899, 12, 30)), &y, &m, &d);
    }
    if (year) *year = y;
    if (month) *month = m;
    if (day) *day = d;
    if (hour) *hour = int(ms / 3600000);
    if (min) *min = int(ms / 60000 % 60);
    if (sec) *sec = int(ms / 1000 % 60);
    if (msec) *msec = int(ms % 1000);
    return true;
}

bool BookImpl::load(const wchar_t *path)
{
    if (!path || !*path) {
        // A load without a name empties the book too, so no failed load leaves earlier content
        // behind.
        reset();
        setError("no file name given");
        return false;
    }
    return loadFile(toUtf8(path));
}

bool BookImpl::loadFile(const std::string &path)
{
    // The old content goes before the file is opened, so even a missing file leaves an empty book.
    // Pointers from before the call are then invalid.
    reset();
    clearError();
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        setError("cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    char magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    // The kind is decided by the leading bytes, not by the file extension. A file shorter than the
    // magic matches neither kind.
    const std::string head(magic, got);
    bool ok = false;
    std::string error;
    Source source = Source::New;
    try {
        if (startsWith(head, "PK\x03\x04", 4)) {
            ok = XlsxReader(*this).readFile(path, &error);
            source = Source::Ooxml;
        } else if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
            ok = LegacyLoader(*this).load(path, &error);
            // The package the helper wrote is not the user's file: nothing of it is kept.
            m_package.reset();
            source = Source::Legacy;
        } else {
            error = got == 0 ? "the file is empty" : "the file is not a workbook";
        }
    } catch (const std::bad_alloc &) {
        ok = false;
        error = "the workbook needs more memory than is available here";
    }
    if (!ok) {
        // A reader may have filled part of the book before failing. That part is dropped first,
        // then the error is set.
        reset();
        setError(error.empty() ? "the workbook cannot be read" : error);
    } else {
        // Set only after success, since save chooses its way by it.
        m_source = source;
    }
    return ok;
}

bool BookImpl::loadRaw(const char *data, unsigned size)
{
    reset();
    clearError();
    if (!data || size == 0) {
        setError("no data");
        return false;
    }
    const std::string head(data, std::min<unsigned>(size, 8));
    std::string error;
    bool ok = false;
    try {
        if (startsWith(head, "PK\x03\x04", 4)) {
            if ((ok = XlsxReader(*this).readBuffer(data, size, &error)))
                m_source = Source::Ooxml;
        } else if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
            // The legacy reader runs in its own process, on a file.
            std::error_code ec;
            std::string name = (std::filesystem::temp_directory_path(ec) / "sheetengine-raw-XXXXXX").string();
            // mkstemp fills in the X characters within the string itself, so name holds the real
            // path from here on.
            const int fd = ::mkstemp(name.data());
            if (fd < 0) {
                error = std::string("cannot make a temporary file: ") + std::strerror(errno);
            } else {
                const bool written = writeAll(fd, std::string(data, size));
                ::close(fd);
                if (written && (ok = LegacyLoader(*this).load(name, &error))) {
                    m_package.reset();
                    m_source = Source::Legacy;
                } else if (!written) {
                    error = "cannot write a temporary file";
                }
                ::unlink(name.c_str());
            }
        } else {
            error = "the data is not a workbook";
        }
    } catch (const std::bad_alloc &) {
        ok = false;
        error = "the workbook needs more memory than is available here";
    }
    if (!ok) {
        reset();
        setError(error.empty() ? "the workbook cannot be read" : error);
    }
    return ok;
}

// Checks everything that can be refused before a file is made, then takes one of two ways: a book
// with a package goes through PackageEditor and commit, any other through XlsxWriter and a
// temporary file. Each false leaves an error text.
bool BookImpl::save(const wchar_t *path)
{
    clearError();
    if (!path || !*path) {
        setError("no file name given");
        return false;
    }
    if (m_binary) {
        setError("saving in the legacy .xls format is not supported; save as .xlsx instead");
        return false;
    }
    if (m_sheets.empty()) {
        setError("a workbook needs at least one sheet to be saved");
        return false;
    }
    const std::string requested = toUtf8(path);
    // A link stays a link: the file it points to is the one replaced.
    std::string target;
    if (!resolveLinks(requested, &target)) {
        setError("cannot save " + requested + ": " + std::strerror(ELOOP));
        return false;
    }
    struct stat old;
    // The old file's data is kept for its owner and mode, which the new file takes over. A folder
    // or device under that name is refused.
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        setError("cannot replace " + requested + ": it is not a file");
        return false;
    }
    removeStaleTemps(folderOf(target));
    if (m_package) {
        std::string bytes, error;
        try {
            if (!PackageEditor(*this).write(&bytes, &error)) {
                setError("cannot save " + requested + ": " + error);
                return false;
            }
        } catch (const std::bad_alloc &) {
            setError("cannot save " + requested + ": not enough memory to write the workbook");
            return false;
        }
        return commit(bytes, requested, target, replacing ? &old : nullptr);
    }
    if (m_source == Source::Legacy) {
        setError("cannot save " + requested
                 + ": the workbook was read from a legacy .xls file, of which only the values are known; "
                   "saving it would lose the rest");
        return false;
    }
    // Write beside the target, prove the file complete, then rename over the
    // target: the old file survives any failure, including write errors the
    // writer does not notice.
    std::string temp = folderOf(target) + "/" + kTempPrefix + "XXXXXX";
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        setError("cannot write in the folder of " + requested + ": " + std::strerror(errno));
        return false;
    }
    // Held until the save ends, so another save does not take the file for stale.
    ::flock(fd, LOCK_EX);
    temp = pattern.data();
    // Removes the temporary file while its lock is still held, then closes it. It returns false so
    // that each failing step can leave with a single return.
    auto failWith = [&](const std::string &message) {
        std::remove(temp.c_str());
        ::close(fd);
        setError(message);
        return false;
    };
    std::string error;
    bool writtenOk = false;
    try {
        writtenOk = XlsxWriter(*this).write(temp, &error);
    } catch (const std::bad_alloc &) {
        error = "not enough memory to write the workbook";
    }
    if (!writtenOk)
        return failWith("cannot save " + requested + ": "
                        + (error.empty() ? std::string("the workbook could not be written") : error));
    std::string reason;
    // A writer that reports success is not enough; the file is checked again, against the number
    // of sheets, before it may replace the old one.
    if (!PackageCheck::isComplete(temp, sheetCount(), &reason))
        return failWith("cannot save " + requested + ": the written file is incomplete, " + reason + "; "
                        + likelyWriteFailure(temp));

    // The writer may have replaced the temp file (a patched package), so its
    // mode is set here, on the final file: the old file's, or the usual one
    // for a new file (mkstemp makes 0600).
    const int written = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (written < 0)
        return failWith("cannot save " + requested + ": " + std::strerror(errno));
    // Ownership comes before the mode because a change of owner can clear the setuid and setgid
    // bits.
    if (replacing) {
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(written, old.st_uid, old.st_gid);   // best effort: only root may give a file away
        ::fchmod(written, old.st_mode & 07777);
    } else {
        // The umask can only be read by setting it, so the value is put back at once. With a mask
        // of 022 a new file gets 0644.
        const mode_t mask = umask(0);
        umask(mask);
        ::fchmod(written, 0666 & ~mask);
    }
    // Data on disk before the name points at it, so a crash leaves the old or the new file.
    if (::fsync(written) != 0) {
        // Kept aside because the close that follows may change errno before the message is built.
        const int err = errno;
        ::close(written);
        return failWith("cannot save " + requested + ": " + std::strerror(err));
    }
    ::close(written);
    // Replaces the old file in a single step; readers see either the old content or the new.
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        return failWith("cannot replace " + requested + ": " + std::strerror(err));
    }
    ::close(fd);
    // The file's own fsync does not cover the folder entry that the rename changed.
    syncFolder(folderOf(target));
    return true;
}

void BookImpl::syncFolder(const std::string &path)
{
    // Makes a rename durable where the file system lets a folder be synced.
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
}

// Puts finished bytes in place of the target: write, check, set owner and mode, sync, name,
// rename. A null old means that the target is new. allowUnnamed is false only for the second try,
// when an unnamed file could not be given a name.
bool BookImpl::commit(const std::string &bytes, const std::string &requested, const std::string &target,
                      const struct stat *old, bool allowUnnamed)
{
    const std::string folder = folderOf(target);
    // An unnamed file in the target's folder gets a name only when complete;
    // where the file system has no unnamed files, a locked temporary one.
    // The unnamed file is reached through /proc to check and name it.
    int fd = allowUnnamed && ::access("/proc/self/fd", X_OK) == 0
        ? ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)
        : -1;
    // While the file is unnamed, temp stays empty. failWith reads this as nothing to unlink, since
    // such a file vanishes when it is closed.
    const bool unnamed = fd >= 0;
    std::string temp;
    if (!unnamed) {
        temp = folder + "/" + kTempPrefix + "XXXXXX";
        std::vector<char> pattern(temp.begin(), temp.end());
        pattern.push_back('\0');
        fd = mkstemp(pattern.data());
        if (fd < 0) {
            setError("cannot write in the folder of " + requested + ": " + std::strerror(errno));
            return false;
        }
        temp = pattern.data();
        ::flock(fd, LOCK_EX);
    }
    auto failWith = [&](const std::string &message) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        ::close(fd);
        setError(message);
        return false;
    };
    if (!writeAll(fd, bytes)) {
        // A write that returns 0 sets no errno, so EIO stands in where there is no code to report.
        const int err = errno;
        return failWith("cannot save " + requested + ": " + std::strerror(err ? err : EIO));
    }
    const std::string written = "/proc/self/fd/" + std::to_string(fd);
    std::string reason;
    // An unnamed file has no path of its own, so the check opens it through its descriptor's entry
    // in /proc.
    if (!PackageCheck::isComplete(unnamed ? written : temp, -1, &reason))
        return failWith("cannot save " + requested + ": the written file is incomplete, " + reason + "; "
                        + likelyWriteFailure(target));
    if (old) {
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid())
            (void)::fchown(fd, old->st_uid, old->st_gid);   // best effort: only root may give a file away
        ::fchmod(fd, old->st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        return failWith("cannot save " + requested + ": " + std::strerror(err));
    }
    if (unnamed) {
        // linkat cannot replace a file: the complete file gets a temporary name
        // for the moment before the rename.
        for (int attempt = 0; temp.empty() && attempt < 8; ++attempt) {
            // A fresh name is drawn only if the last one was already taken; any other error ends
            // the attempts, as a new name would not help.
            const std::string name = randomTempName(folder);
            // AT_SYMLINK_FOLLOW makes linkat follow the /proc entry to the open file instead of
            // linking the entry itself.
            if (::linkat(AT_FDCWD, written.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                temp = name;
            else if (errno != EEXIST)
                break;
        }
        if (temp.empty()) {
            // The file system made the file but cannot name it: a named one then.
            ::close(fd);
            // Happens at most once: with false passed, the second call starts from a named file
            // and never reaches this branch.
            return commit(bytes, requested, target, old, false);
        }
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        return failWith("cannot replace " + requested + ": " + std::strerror(err));
    }
    ::close(fd);
    syncFolder(folder);
    return true;
}

} // namespace sheetengine

// The caller owns the book and gives it back through release.
libxl::IBookT<wchar_t> *libxl::newBook(bool binary)
{
    return new sheetengine::BookImpl(binary);
}
