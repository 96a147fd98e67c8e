/*
 * Finds the settings file and the data folder and reads settings with built-in fallbacks. Both
 * locations are chosen the same way: an override set in the program wins, then an environment
 * variable, then the platform's standard location. The choice is made anew with each call, and
 * value() and setValue() open a store of their own for a single access. One mutex guards both
 * overrides; the table of defaults needs none, as it does not change once built.
 */
#include "OrbSettings.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace {

QMutex g_storeMutex;
QString g_storeOverride;
QString g_dataOverride;

// Built on the first call. A key not listed here has no default, and defaultValue() answers an
// invalid QVariant for it.
const QHash<QString, QVariant> &defaults()
{
    // Addresses under the reserved .example domain: a deployment sets real ones.
    static const QHash<QString, QVariant> table = {
        {OrbSettings::RecognitionEndpoint, QString()},
        {OrbSettings::RecognitionCaFile, QString()},
        {OrbSettings::ServiceAccount, QStringLiteral("service@gridlift.example")},
        {OrbSettings::ServiceEmail, QStringLiteral("service@gridlift.example")},
        {OrbSettings::FeedbackAddress, QStringLiteral("support@gridlift.example")},
        {OrbSettings::HighlightLowConfidence, true},
        {OrbSettings::UsageEventsEnabled, true},
        {OrbSettings::CollectorEndpoint, QString()},
        {OrbSettings::TrackingId, QStringLiteral("GL-DESKTOP-1")},
        {OrbSettings::UtmSource, QStringLiteral("desktop")},
        {OrbSettings::DeviceId, QString()},
        {OrbSettings::FirstRunDone, false},
        {OrbSettings::ProductWebSite, QStringLiteral("https://gridlift.example")},
        {OrbSettings::RightsNotice, QStringLiteral("Copyright (C) 2026 Navim. Licence: GNU GPL 3.")},
        {OrbSettings::HotLine, QString()},
        {OrbSettings::LogFile, QString()},
        {OrbSettings::LogThreshold, 20000},
        {OrbSettings::AccountName, QString()},
        {OrbSettings::AccountEmail, QString()},
    };
    return table;
}

} // namespace

QVariant OrbSettings::defaultValue(const QString &key)
{
    return defaults().value(key);
}

QVariant OrbSettings::value(const QString &key)
{
    // The default counts only while the key is absent from the store; a stored empty text is
    // returned as it is.
    return open()->value(key, defaultValue(key));
}

void OrbSettings::setValue(const QString &key, const QVariant &value)
{
    // The temporary store writes the change out when it is destroyed at the end of this statement.
    open()->setValue(key, value);
}

QString OrbSettings::storeFile()
{
    {
        // The override is copied under the lock, since setStoreFile() may run in another thread.
        QMutexLocker lock(&g_storeMutex);
        if (!g_storeOverride.isEmpty())
            return g_storeOverride;
    }
    const QString fromEnv = qEnvironmentVariable("GRIDLIFT_SETTINGS_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Gridlift/Gridlift.ini");
}

void OrbSettings::setStoreFile(const QString &file)
{
    QMutexLocker lock(&g_storeMutex);
    // An empty file lifts the override. Stores already open keep the file they were opened with.
    g_storeOverride = file;
}

std::unique_ptr<QSettings> OrbSettings::open()
{
    // The caller owns the store. QSettings objects on the same file share their values within the
    // process, so a change made through one is seen by the others at once.
    return std::make_unique<QSettings>(storeFile(), QSettings::IniFormat);
}

QString OrbSettings::dataDir()
{
    QString folder;
    {
        QMutexLocker lock(&g_storeMutex);
        folder = g_dataOverride;
    }
    if (folder.isEmpty())
        folder = qEnvironmentVariable("GRIDLIFT_DATA_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Gridlift");
    // Callers append file names directly: "/tmp/x" becomes "/tmp/x/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void OrbSettings::setDataDir(const QString &folder)
{
    QMutexLocker lock(&g_storeMutex);
    // Affects later dataDir() calls; a path already handed out does not change.
    g_dataOverride = folder;
}
