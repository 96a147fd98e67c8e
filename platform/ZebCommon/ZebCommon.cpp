/*
 * Small path and string helpers on top of Qt. The program folder comes from the environment if
 * set, otherwise from Qt or the /proc link, and ends in one separator either way.
 */
#include "ZebCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString withSeparator(QString folder)
{
    folder = QDir::toNativeSeparators(folder);
    // A root folder already ends in a separator and must not get a second one.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QString executableFolder()
{
    // applicationDirPath() needs an application object.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object, read the executable's own path.
    QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.symLinkTarget()).absolutePath();
    return QDir::currentPath();
}

} // namespace

QString exePath()
{
    const QString overridden = qEnvironmentVariable("GRIDLIFT_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return withSeparator(QDir(overridden).absolutePath());
    return withSeparator(executableFolder());
}

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isFile();
}

bool sameStr(const QString &a, const QString &b)
{
    // " File " and "file" are equal here.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QStringList split(const QString &text, const QString &separator)
{
    return text.split(separator, Qt::SkipEmptyParts);
}
