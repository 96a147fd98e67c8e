/*
 * Answers where the user-QA component is installed and under which names its parts are found. The
 * folder is the "Path" value of a settings source, by default the machine-wide one, which
 * setSettingsLocation can replace; that override is shared by the whole process and guarded by a
 * mutex. A caller passes the folder from installFolder to updateClientPath or linkLibraryPath to
 * get a full path. The file names, lock keys and entry points are fixed texts.
 */
#include "OrbQAComponent.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

namespace {

QMutex s_locationMutex;
QString s_settingsLocation;

// A relative folder is refused: outside Windows "qa" gives "qa/Kelvo_CPP" and so an empty result,
// while "/opt/qa/" first gives "/opt/qa//Kelvo_CPP", which cleanPath reduces to
// "/opt/qa/Kelvo_CPP".
QString componentFile(const QString &folder, const QString &fileName)
{
    // The folder as the installer wrote it, with or without a trailing separator.
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(folder) + QLatin1Char('/') + fileName);
    return QDir::isAbsolutePath(path) ? QDir::toNativeSeparators(path) : QString();
}

} // namespace

QString OrbQAComponent::defaultSettingsLocation()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Stellaro\\PymUserQA_CPP");
#else
    return QStringLiteral("/etc/xdg/Stellaro/PymUserQA_CPP.conf");
#endif
}

QString OrbQAComponent::settingsLocation()
{
    QMutexLocker lock(&s_locationMutex);
    return s_settingsLocation.isEmpty() ? defaultSettingsLocation() : s_settingsLocation;
}

void OrbQAComponent::setSettingsLocation(const QString &location)
{
    QMutexLocker lock(&s_locationMutex);
    s_settingsLocation = location;
}

QString OrbQAComponent::installFolder()
{
    QString location;
    {
        // Only the copy is made under the mutex, so reading the settings below does not hold up a
        // thread that sets or asks for the location.
        QMutexLocker lock(&s_locationMutex);
        location = s_settingsLocation;
    }
#if defined(Q_OS_WIN)
    // The default is a registry key and needs NativeFormat; a location that was set is read as an
    // INI file on Windows too.
    if (location.isEmpty()) {
        QSettings registry(defaultSettingsLocation(), QSettings::NativeFormat);
        return registry.value(QStringLiteral("Path"), QString()).toString();
    }
#else
    if (location.isEmpty())
        location = defaultSettingsLocation();
#endif
    QSettings settings(location, QSettings::IniFormat);
    return settings.value(QStringLiteral("Path"), QString()).toString();
}

QString OrbQAComponent::updateClientFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Kelvo_CPP.exe");
#else
    return QStringLiteral("Kelvo_CPP");
#endif
}

QString OrbQAComponent::linkLibraryFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("PymUserQALink.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libPymUserQALink.dylib");
#else
    return QStringLiteral("libPymUserQALink.so");
#endif
}

QString OrbQAComponent::updateClientPath(const QString &folder)
{
    return componentFile(folder, updateClientFileName());
}

QString OrbQAComponent::linkLibraryPath(const QString &folder)
{
    return componentFile(folder, linkLibraryFileName());
}

QStringList OrbQAComponent::updateClientArguments()
{
    return {QStringLiteral("/Tray"), QStringLiteral("/TimerIntro"), QStringLiteral("/TimerFinal")};
}

QString OrbQAComponent::semaphoreKey()
{
    return QStringLiteral("PymUserQA_CPP");
}

QString OrbQAComponent::runMarkerKey()
{
    return QStringLiteral("PymUserQA_CPP_RUN");
}

const char *OrbQAComponent::setLoginAccountEntryPoint()
{
    return "PymUserQALink_SetLoginAccount";
}

const char *OrbQAComponent::initEntryPoint()
{
    return "PymUserQALink_Init";
}

const char *OrbQAComponent::freeEntryPoint()
{
    return "PymUserQALink_Free";
}
