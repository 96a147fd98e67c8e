#pragma once

#include "OrbFrameworkExport.h"

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// The application's settings store and the keys whose values are ours to choose
// (service addresses, accounts, usage events, logging). Every key with its
// default is listed here and nowhere else; code reads them through value().
//
// Store: an INI file in the per-user configuration folder,
//   $XDG_CONFIG_HOME/Gridlift/Gridlift.ini   (usually ~/.config/Gridlift/Gridlift.ini)
// The environment variable GRIDLIFT_SETTINGS_FILE, or setStoreFile(), points the
// store at another file (tests, portable installs). The engine's own keys
// ("Option/...", "GUIDE/nextShow") live in the same file.
class ORBFRAMEWORK_EXPORT OrbSettings
{
public:
    // --- Recognition service
    // Web address of the table-recognition service; empty = the embedded engine.
    static constexpr const char *RecognitionEndpoint = "Service/RecognitionEndpoint";
    // Certificates (PEM file) trusted for that service beside the system's; empty = the system's only.
    static constexpr const char *RecognitionCaFile = "Service/RecognitionCaFile";
    // The product's service account (e-mail form), handed to the recognition client.
    static constexpr const char *ServiceAccount = "Service/ServiceAccount";
    // The product's service e-mail address, handed to the login manager at start.
    static constexpr const char *ServiceEmail = "Service/ServiceEmail";
    // Where users send feedback (error page "Email:" link, feedback command "mailto:").
    static constexpr const char *FeedbackAddress = "Service/FeedbackAddress";
    // Mark recognised cells of low confidence in the result (bool).
    static constexpr const char *HighlightLowConfidence = "Recognition/HighlightLowConfidence";

    // --- Usage events
    // Usage events on (bool). Off: nothing is recorded, signalled or sent.
    static constexpr const char *UsageEventsEnabled = "Usage/Enabled";
    // Web address that receives usage events by HTTP POST; empty = sent nowhere.
    static constexpr const char *CollectorEndpoint = "Usage/CollectorEndpoint";
    // Usage-statistics tracking id carried by every event.
    static constexpr const char *TrackingId = "Usage/TrackingId";
    // Campaign source reported on the first run.
    static constexpr const char *UtmSource = "Usage/UtmSource";
    // Random anonymous id of this installation (written on first use).
    static constexpr const char *DeviceId = "Usage/DeviceId";
    // Set once the program has started at least once (bool).
    static constexpr const char *FirstRunDone = "App/FirstRunDone";

    // --- Product texts
    static constexpr const char *ProductWebSite = "Product/WebSite";
    static constexpr const char *RightsNotice = "Product/RightsNotice";
    // Service hotline, shown when not empty.
    static constexpr const char *HotLine = "Product/HotLine";

    // --- Logging
    // Log file; empty = "Gridlift.log" in the per-user data folder (dataDir()).
    static constexpr const char *LogFile = "Log/File";
    // Threshold: 10000 debug, 20000 info, 30000 warn, 40000 error, 50000 fatal.
    static constexpr const char *LogThreshold = "Log/Threshold";

    // --- Signed-in account (written by the login manager; no password or token is kept)
    static constexpr const char *AccountName = "Account/Name";
    static constexpr const char *AccountEmail = "Account/Email";

    // Default of key; an invalid QVariant for keys not listed here.
    static QVariant defaultValue(const QString &key);
    // The stored value of key, or its default when absent.
    static QVariant value(const QString &key);
    static void setValue(const QString &key, const QVariant &value);

    // The INI file behind the store.
    static QString storeFile();
    // Redirects the store (empty = back to the environment/default choice).
    // Stores opened before keep their file.
    static void setStoreFile(const QString &file);
    // A new settings object on the store (INI format).
    static std::unique_ptr<QSettings> open();

    // Per-user data folder for logs and the usage-event record,
    // $XDG_DATA_HOME/Gridlift/ (or GRIDLIFT_DATA_DIR), ending in a separator.
    static QString dataDir();
    // Redirects the data folder (empty = back to the default choice).
    static void setDataDir(const QString &folder);
};
