/*
 * Keeps named values in memory as sections of key/value pairs and stores them as one JSON file per
 * desktop, each section an object at the root. Saving tries the given folder before the user's,
 * while loading tries them in the opposite order, so the two methods have to be changed together.
 */
#include "ZebDesktopSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QString &userFolderOverride()
{
    // One value for the whole process, shared by all instances; while it is empty, userFolder()
    // uses the platform's configuration location.
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    // Either separator counts as an ending: "C:/a" becomes "C:/a/" and "C:/a/" stays. An empty
    // folder stays empty instead of turning into the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

ZebDesktopSettings::ZebDesktopSettings() = default;

void ZebDesktopSettings::setValue(const QString &section, const QString &key, const QVariant &v)
{
    sections[section].insert(key, v);
}

QVariant ZebDesktopSettings::value(const QString &section, const QString &key, const QVariant &defaultValue) const
{
    // value() on the outer map yields an empty map for an unknown section, so reading never
    // creates one, unlike the operator[] in setValue().
    return sections.value(section).value(key, defaultValue);
}

bool ZebDesktopSettings::contains(const QString &section, const QString &key) const
{
    return sections.value(section).contains(key);
}

QString ZebDesktopSettings::userFolder()
{
    if (!userFolderOverride().isEmpty())
        return userFolderOverride();
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
           QStringLiteral("Gridlift/");
}

void ZebDesktopSettings::setUserFolder(const QString &folder)
{
    userFolderOverride() = withSlash(folder);
}

QString ZebDesktopSettings::fileName(const QString &desktopName)
{
    return desktopName + QStringLiteral(".desktop.json");
}

bool ZebDesktopSettings::writeFile(const QString &path) const
{
    QJsonObject root;
    for (auto it = sections.begin(); it != sections.end(); ++it)
        root.insert(it.key(), QJsonObject::fromVariantMap(it.value()));
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save keeps the previous file. commit() also reports earlier write errors.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(root).toJson());
    return file.commit();
}

bool ZebDesktopSettings::save(const QString &desktopName, const QString &folder)
{
    const QString name = fileName(desktopName);
    const QString userCopy = userFolder() + name;
    if (!folder.isEmpty() && writeFile(withSlash(folder) + name)) {
        // The user's copy is read first: drop it so the fresh save is the one read.
        QFile::remove(userCopy);
        last = withSlash(folder) + name;
        return true;
    }
    // Only the user's folder is created on demand; a given folder that does not exist makes the
    // first attempt fail and leads here.
    QDir().mkpath(userFolder());
    if (writeFile(userCopy)) {
        last = userCopy;
        return true;
    }
    qWarning("Desktop layout \"%s\" could not be saved", qUtf8Printable(desktopName));
    return false;
}

bool ZebDesktopSettings::readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON with an array at the root is refused as well, since sections need an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning("Desktop layout %s is damaged (%s); ignored", qUtf8Printable(QDir::toNativeSeparators(path)),
                 qUtf8Printable(error.errorString()));
        return false;
    }
    QMap<QString, QVariantMap> read;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.value().isObject())
            read.insert(it.key(), it.value().toObject().toVariantMap());
    // The values are replaced as a whole, not merged: sections missing from the file disappear,
    // and root members that are not objects were skipped above.
    sections = read;
    last = path;
    return true;
}

bool ZebDesktopSettings::load(const QString &desktopName, const QString &folder)
{
    const QString name = fileName(desktopName);
    // A damaged user copy counts as not read, so the given folder still gets its turn.
    if (readFile(userFolder() + name))
        return true;
    return !folder.isEmpty() && readFile(withSlash(folder) + name);
}
