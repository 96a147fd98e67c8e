#pragma once

#include "OrbQAServiceExport.h"
#include "OrbWindowHandle.h"

#include <QString>
#include <QStringList>

// Where the separately installed user-QA component lives and what it is made
// of: the machine-wide installation setting, the native names of its update
// client and link library, the machine-wide lock names, and the link library's
// entry points. The installation setting is system-wide and not writable by
// the user, because the link library named there is loaded into the process.
class ORBQASERVICE_EXPORT OrbQAComponent
{
public:
    // Link library entry points (C calling convention, zero-terminated UTF-16 texts).
    using SetLoginAccountFunction = void (*)(const char16_t *userName, const char16_t *account);
    using InitFunction = void (*)(OrbWindowHandle window, int left, int right, int top,
                                  const char16_t *firstText, const char16_t *secondText);
    using FreeFunction = void (*)();

    OrbQAComponent() = delete;

    // The registry key on Windows; an INI file under /etc/xdg elsewhere.
    static QString defaultSettingsLocation();
    static QString settingsLocation();
    // Reads the installation setting from the INI file at location instead
    // (tests); an empty location restores the default.
    static void setSettingsLocation(const QString &location);

    // The installation folder ("Path"), empty when not installed.
    static QString installFolder();

    static QString updateClientFileName();
    static QString linkLibraryFileName();
    // Folder and file name joined; empty unless that gives an absolute path,
    // so nothing is ever looked up relative to the current directory.
    static QString updateClientPath(const QString &folder);
    static QString linkLibraryPath(const QString &folder);
    static QStringList updateClientArguments();

    static QString semaphoreKey();
    static QString runMarkerKey();

    static const char *setLoginAccountEntryPoint();
    static const char *initEntryPoint();
    static const char *freeEntryPoint();
};
