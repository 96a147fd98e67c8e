#include "OrbSafeSave.h"

#include <ZebTableView.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace {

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

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A name beside target that no file has yet.
QString temporaryName(const QFileInfo &target)
{
    const QDir folder = target.absoluteDir();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.tmp.xlsx")
                                 .arg(target.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(folder.filePath(name)))
            return folder.filePath(name);
    }
    return QString();
}

} // namespace

bool OrbSafeSave::save(libxl::IBookT<wchar_t> *book, const QString &path, QString *error)
{
    if (!book)
        return fail(error, QStringLiteral("No workbook"));
    if (path.isEmpty())
        return fail(error, QStringLiteral("No file name"));
    if (book->isBinary())
        return fail(error, QStringLiteral("The legacy binary workbook format can be read but not written: %1").arg(path));

    // Replace what a link points to, not the link itself.
    QFileInfo target(path);
    if (target.isSymLink())
        target = QFileInfo(target.symLinkTarget());
    if (target.exists() && !target.isFile())
        return fail(error, QStringLiteral("Not a file: %1").arg(path));
    const QString temporary = temporaryName(target);
    if (temporary.isEmpty())
        return fail(error, QStringLiteral("No temporary name beside %1").arg(path));

    if (!book->save(temporary.toStdWString().c_str())) {
        QFile::remove(temporary);
        return fail(error, QStringLiteral("Cannot save %1: %2").arg(path, engineText(book->errorMessage())));
    }

    libxl::IBookT<wchar_t> *check = createXLSBook(false);
    const bool complete = check && check->load(temporary.toStdWString().c_str())
        && check->sheetCount() == book->sheetCount();
    if (check)
        check->release();
    if (!complete) {
        QFile::remove(temporary);
        return fail(error, QStringLiteral("Cannot save %1: the written file is incomplete").arg(path));
    }

    if (target.exists())
        QFile::setPermissions(temporary, QFile::permissions(target.absoluteFilePath()));
    std::error_code code;
    std::filesystem::rename(fsPath(temporary), fsPath(target.absoluteFilePath()), code);
    if (code) {
        QFile::remove(temporary);
        return fail(error, QStringLiteral("Cannot replace %1: %2").arg(path, QString::fromStdString(code.message())));
    }
    return true;
}
