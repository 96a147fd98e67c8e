/*
 * Writes a workbook to a temporary file, checks that file and renames it over the target. save()
 * first turns away requests it cannot serve, before any file is made; from the write onwards each
 * failing exit removes the temporary file and reports through fail(). The check opens the result
 * as a zip package with libzip, reads every part to its end and passes the XML parts to a small
 * tag scanner. The helpers share no state, so the order of steps in save() is what protects the
 * old file.
 */
#include "OrbSafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Uses wide text on Windows and Qt's file name encoding elsewhere, so that the rename addresses
// the same files as the Qt calls, including names with non-ASCII characters.
std::filesystem::path fsPath(const QString &path)
{
#if defined(Q_OS_WIN)
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString engineText(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// The result is false in all cases, so a caller can report and leave in one return statement.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A name beside target that no file has yet.
QString temporaryName(const QFileInfo &target)
{
    // The same folder keeps both names on one file system, which a rename in one step needs.
    const QDir folder = target.absoluteDir();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For book.xlsx and a random value of 0x1a2b the name is .book.xlsx.00001a2b.tmp.xlsx.
        const QString name = QStringLiteral(".%1.%2.tmp.xlsx")
                                 .arg(target.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(folder.filePath(name)))
            return folder.filePath(name);
    }
    // A hundred taken names in a row give a null string, which save() reports as a failure.
    return QString();
}

// A fast well-formedness check of one XML part: markup closes, quoted
// attribute values close, and end tags match start tags down to one root.
// A part cut short or missing a stretch in the middle fails it.
bool isBalancedXml(const char *data, size_t size)
{
    const std::string_view text(data, size);
    // Holds the names of elements still open, as views into data, so the buffer must stay
    // unchanged during the scan.
    std::vector<std::string_view> open;
    bool sawRoot = false;
    size_t i = 0;
    auto skipTo = [&](std::string_view end, size_t from) {
        const size_t at = text.find(end, from);
        // A missing terminator yields npos, which the test at the end of the loop turns into a
        // failure.
        return at == std::string_view::npos ? at : at + end.size();
    };
    while (i < size) {
        const size_t lt = text.find('<', i);
        if (lt == std::string_view::npos)
            break;
        // Comments and CDATA must be matched before the general "<!" case: they may contain a ">"
        // that does not end them.
        if (text.compare(lt, 4, "<!--") == 0) {
            i = skipTo("-->", lt + 4);
        } else if (text.compare(lt, 9, "<![CDATA[") == 0) {
            i = skipTo("]]>", lt + 9);
        } else if (text.compare(lt, 2, "<?") == 0) {
            i = skipTo("?>", lt + 2);
        } else if (text.compare(lt, 2, "<!") == 0) {
            i = skipTo(">", lt + 2);
        } else {
            const bool closing = lt + 1 < size && text[lt + 1] == '/';
            const size_t nameStart = lt + (closing ? 2 : 1);
            size_t j = nameStart;
            // strchr also matches its own terminator, so a zero byte ends the name as well.
            while (j < size && !std::strchr(" \t\r\n/>", text[j]))
                ++j;
            const std::string_view name = text.substr(nameStart, j - nameStart);
            if (name.empty())
                return false;
            // Find the end of the tag, stepping over quoted attribute values.
            char quote = 0;
            // A ">" inside quotes does not close the tag: in <a b="x>y"> the scan stops at the
            // second one.
            while (j < size && (quote || text[j] != '>')) {
                if (quote) {
                    if (text[j] == quote)
                        quote = 0;
                } else if (text[j] == '"' || text[j] == '\'') {
                    quote = text[j];
                } else if (text[j] == '<') {
                    // An unquoted "<" here means the tag began but never closed, as when a stretch
                    // of the part is lost.
                    return false;
                }
                ++j;
            }
            if (j >= size)
                return false;
            // End tags must match the innermost open name. <a><b/></a> pushes a, skips b and pops
            // a, so it passes; <a><b></a> fails because b is on top when the end tag for a
            // arrives.
            if (closing) {
                if (open.empty() || open.back() != name)
                    return false;
                open.pop_back();
            } else if (text[j - 1] != '/') {
                if (open.empty() && sawRoot)
                    return false;   // a second root
                open.push_back(name);
                sawRoot = true;
            } else if (open.empty()) {
                sawRoot = true;
            }
            i = j + 1;
        }
        if (i == std::string_view::npos)
            return false;
    }
    // Text with no element at all fails too, since no root was seen.
    return sawRoot && open.empty();
}

// Proves a written workbook complete without loading it into a book: every
// part of the package reads back with its checksum, every XML part is well formed,
// and there is one worksheet part per sheet. A part cut short by a write
// error the writer did not notice fails here.
bool isCompleteWorkbook(const QString &path, int sheets)
{
    int zipError = 0;
#if defined(Q_OS_WIN)
    const QByteArray name8 = path.toUtf8();   // libzip takes UTF-8 names there
#else
    const QByteArray name8 = QFile::encodeName(path);
#endif
    zip_t *archive = zip_open(name8.constData(), ZIP_RDONLY, &zipError);
    if (!archive)
        return false;
    bool ok = true;
    int worksheets = 0;
    std::vector<char> data;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; ok && i < entries; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The declared size is required, because the bytes read are compared with it below.
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            ok = false;
            break;
        }
        const QString name = QString::fromUtf8(stat.name);
        // Relationship parts sit in a _rels folder and do not have this prefix, so only the sheets
        // themselves are counted.
        if (name.startsWith(QLatin1String("xl/worksheets/sheet")) && name.endsWith(QLatin1String(".xml")))
            ++worksheets;
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file) {
            ok = false;
            break;
        }
        // One byte more than declared, so that the loop can reach the end of the part. With a size
        // of 100, a read of 100 bytes leaves room for one more request, which returns 0 at the end
        // or an error if the checksum is wrong.
        data.resize(size_t(stat.size) + 1);
        zip_int64_t total = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(file, data.data() + total, zip_uint64_t(data.size()) - zip_uint64_t(total));
            if (got < 0) {
                ok = false;   // includes a checksum mismatch at the end of the part
                break;
            }
            if (got == 0)
                break;
            total += got;
            // A full buffer means the part is longer than declared. Growing it lets the read
            // finish, and the size comparison then rejects the part.
            if (zip_uint64_t(total) == data.size())
                data.resize(data.size() * 2);
        }
        zip_fclose(file);
        if (!ok || zip_uint64_t(total) != stat.size) {
            ok = false;
            break;
        }
        if (name.endsWith(QLatin1String(".xml")) || name.endsWith(QLatin1String(".rels"))) {
            ok = isBalancedXml(data.data(), size_t(total));
        }
    }
    // Closes the archive without writing to it. The loop leaves by break rather than return so
    // that this call is reached on failure too.
    zip_discard(archive);
    return ok && worksheets == sheets;
}

} // namespace

bool OrbSafeSave::save(libxl::IBookT<wchar_t> *book, const QString &path, QString *error)
{
    if (!book)
        return fail(error, QStringLiteral("No workbook"));
    if (path.isEmpty())
        return fail(error, QStringLiteral("No file name"));
    // Refused up front, before a temporary file exists.
    if (book->isBinary())
        return fail(error, QStringLiteral("The legacy binary workbook format can be read but not written: %1").arg(path));

    // Replace what a link points to, not the link itself.
    QFileInfo target(path);
    if (target.isSymLink())
        target = QFileInfo(target.symLinkTarget());
    // A target that does not exist yet is fine; a folder or other non-file is refused.
    if (target.exists() && !target.isFile())
        return fail(error, QStringLiteral("Not a file: %1").arg(path));
    const QString temporary = temporaryName(target);
    if (temporary.isEmpty())
        return fail(error, QStringLiteral("No temporary name beside %1").arg(path));

    if (!book->save(temporary.toStdWString().c_str())) {
        QFile::remove(temporary);
        return fail(error, QStringLiteral("Cannot save %1: %2").arg(path, engineText(book->errorMessage())));
    }

    // Must follow the write and precede the rename: once the rename is done, the old file cannot
    // be brought back.
    const bool complete = isCompleteWorkbook(temporary, book->sheetCount());
    if (!complete) {
        QFile::remove(temporary);
        return fail(error, QStringLiteral("Cannot save %1: the written file is incomplete").arg(path));
    }

    // Set before the rename, so the file never appears under the target name with other
    // permissions. A new target keeps those the temporary file was created with.
    if (target.exists())
        QFile::setPermissions(temporary, QFile::permissions(target.absoluteFilePath()));
    std::error_code code;
    // The error_code overload reports failure through code instead of throwing, so the temporary
    // file can still be removed.
    std::filesystem::rename(fsPath(temporary), fsPath(target.absoluteFilePath()), code);
    if (code) {
        QFile::remove(temporary);
        return fail(error, QStringLiteral("Cannot replace %1: %2").arg(path, QString::fromStdString(code.message())));
    }
    return true;
}
