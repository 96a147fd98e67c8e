#pragma once

#include "OrbSystemExport.h"

#include <QString>

// The process's log file. initLog binds the facade to a file and a threshold
// once; until then every message is dropped. Lines carry the facade's own
// location, not the caller's. Messages are written to the file as UTF-8.
//
// initLog is meant to be called once from the start-up thread before other
// threads log; after that the log operations may be called from any thread.
class ORBSYSTEM_EXPORT OrbLog
{
public:
    // Level values of the logging library; 0 lets everything through, 60000 nothing.
    enum Level {
        AllLevel = 0,
        DebugLevel = 10000,
        InfoLevel = 20000,
        WarnLevel = 30000,
        ErrorLevel = 40000,
        FatalLevel = 50000,
        OffLevel = 60000
    };

    OrbLog() = delete;
    OrbLog &operator=(const OrbLog &) = default;

    // Truncates the file at path (UTF-8) and logs to it from now on at level
    // and above. Only the first call has an effect; answers inited() (true).
    static bool initLog(const char *path, int level);
    static bool inited();

    static void logDebug(QString message);
    static void logInfo(QString message);
    static void logWarn(QString message);
    static void logError(QString message);
    static void logFatal(QString message);

    // The log file the application uses: "Gridlift/Gridlift.log" in the
    // per-user data location (~/.local/share on Linux).
    static QString defaultLogPath();
    // The log file of another program of the application ("Gridlift/<program>.log"
    // beside the application's), so that tools started alongside it do not
    // truncate its log.
    static QString logPathFor(const QString &program);
    // The threshold the application uses: InfoLevel.
    static int defaultLogLevel();
};
