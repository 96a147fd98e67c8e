/*
 * Reads and writes optional layout values kept in two INI files of the same name. A lookup goes
 * through value(), which asks the user's file, then the program's, then falls back on the default;
 * boolValue and intValue convert its answer. Each read opens the files afresh, so nothing is
 * cached here.
 */
#include "ZebLirkSettings.h"

#include <ZebCommon.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QVariant readKey(const QString &file, const QString &key)
{
    if (!QFileInfo(file).isFile())
        return QVariant();
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return QVariant();
    // The key doubles as the section name: "Width" is read from "Width/Width". A missing entry
    // gives an invalid QVariant, which sends value() on to its next source.
    return ini.value(key + QLatin1Char('/') + key);
}

} // namespace

QString ZebLirkSettings::programFile()
{
    return exePath() + fileName();
}

QString ZebLirkSettings::userFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Gridlift/") + fileName();
}

QVariant ZebLirkSettings::value(const QString &key, const QVariant &defaultValue)
{
    QVariant v = readKey(userFile(), key);
    if (!v.isValid())
        v = readKey(programFile(), key);
    return v.isValid() ? v : defaultValue;
}

bool ZebLirkSettings::boolValue(const QString &key, bool defaultValue)
{
    const QVariant v = value(key, defaultValue);
    // INI entries come back as strings, and QVariant::toBool would take "no" for true, so the
    // words are compared here. An unknown word gives the default.
    if (v.type() == QVariant::String) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("no"))
            return false;
        return defaultValue;
    }
    return v.toBool();
}

int ZebLirkSettings::intValue(const QString &key, int defaultValue)
{
    bool ok = false;
    const int i = value(key, defaultValue).toInt(&ok);
    // Text such as "12px" fails the conversion and yields the default rather than 0.
    return ok ? i : defaultValue;
}

bool ZebLirkSettings::setUserValue(const QString &key, const QVariant &value)
{
    const QString file = userFile();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(key + QLatin1Char('/') + key, value);
    // Writes at once, so that status() can report a failed write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}
