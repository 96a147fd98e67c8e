#pragma once

#include "ZebFrameworkExport.h"

#include <QMap>
#include <QString>
#include <QVariant>

// The main form's named values and saved desktop layout, kept as one JSON file per
// desktop name ("<name>.desktop.json"). Saving goes to the given folder when it is
// writable and to the user's configuration folder otherwise; loading prefers the
// user's copy. A damaged file is ignored with a log line.
class ZEBFRAMEWORK_EXPORT ZebDesktopSettings
{
public:
    ZebDesktopSettings();

    void setValue(const QString &section, const QString &key, const QVariant &value);
    QVariant value(const QString &section, const QString &key, const QVariant &defaultValue = QVariant()) const;
    bool contains(const QString &section, const QString &key) const;

    // Answers false when neither place could be written.
    bool save(const QString &desktopName, const QString &folder);
    // Replaces the values with the saved ones; false (values untouched) when there is
    // no readable file.
    bool load(const QString &desktopName, const QString &folder);

    // The per-user folder (ends in a separator); tests may point it elsewhere.
    static QString userFolder();
    static void setUserFolder(const QString &folder);
    static QString fileName(const QString &desktopName);
    // The file the last save wrote or the last load read.
    QString lastFile() const { return last; }

private:
    bool readFile(const QString &path);
    bool writeFile(const QString &path) const;

    QMap<QString, QVariantMap> sections;
    QString last;
};
