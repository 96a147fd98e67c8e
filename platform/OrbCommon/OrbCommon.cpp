/*
 * Makes a folder path ready for appending a file name: "C:/a" becomes "C:\a\" on Windows.
 */
#include "OrbCommon.h"

#include <QDir>

QString slash(const QString &folder)
{
    if (folder.isEmpty())
        return folder;
    QString result = QDir::toNativeSeparators(folder);
    if (!result.endsWith(QDir::separator()))
        result += QDir::separator();
    return result;
}
