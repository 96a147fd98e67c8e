/*
 * Hands program starts, file opens and folder views to the operating system. Each public call that
 * does so first describes itself as a Request and offers it to intercepted(); the system is
 * touched only when no interceptor is set. Opening a file goes through openUrl(), which outside
 * Windows is also the fallback of showInFolder(). The interceptor is the only shared state and is
 * read and replaced under one mutex.
 */
#include "OrbShell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QUrl>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#elif !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace {

QMutex g_interceptorMutex;
OrbShell::Interceptor g_interceptor;

// Answers true and sets *result when an interceptor took the request.
bool intercepted(const OrbShell::Request &request, bool *result)
{
    OrbShell::Interceptor interceptor;
    {
        // The function is copied under the lock but called after it is released, so an interceptor
        // may itself use OrbShell or setInterceptor() without deadlocking. One that was just
        // replaced may therefore still be running in another thread.
        QMutexLocker lock(&g_interceptorMutex);
        interceptor = g_interceptor;
    }
    // The return value only says whether the request was taken; the interceptor's own answer
    // travels in *result, so its "false" is not mistaken for "no interceptor".
    if (!interceptor)
        return false;
    *result = interceptor(request);
    return true;
}

bool openUrl(const QUrl &url)
{
    OrbShell::Request request;
    request.kind = OrbShell::Request::OpenUrl;
    request.url = url.toString();
    bool result = false;
    if (intercepted(request, &result))
        return result;
    return QDesktopServices::openUrl(url);
}

} // namespace

bool OrbShell::startDetached(const QString &program, const QStringList &arguments)
{
    Request request;
    request.kind = Request::StartProgram;
    request.program = program;
    request.arguments = arguments;
    bool result = false;
    if (intercepted(request, &result))
        return result;

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // With the null device as input, a program that reads from it gets end of file instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
#if defined(Q_OS_WIN)
    // CREATE_NO_WINDOW keeps a console program from opening a console; the start-up info asks a
    // program with windows to begin hidden.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->flags |= CREATE_NO_WINDOW;
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
#endif
    return process.startDetached();
}

bool OrbShell::openFile(const QString &path)
{
    // A relative path is resolved against the current directory first. fromLocalFile() keeps
    // characters such as # as part of the path instead of reading them as URL syntax.
    return openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

// For example, C:/docs/a.pdf gives "/e, /select, C:\docs\a.pdf".
QString OrbShell::explorerSelectParameters(const QString &path)
{
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("/e, /select, ") + native;
}

bool OrbShell::showInFolder(const QString &path)
{
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
#if defined(Q_OS_WIN)
    Request request;
    request.kind = Request::StartProgram;
    request.program = QStringLiteral("explorer.exe");
    request.arguments = QStringList{explorerSelectParameters(absolute)};
    bool result = false;
    if (intercepted(request, &result))
        return result;
    // Explorer parses its own command line; hand it the parameters verbatim.
    QProcess process;
    process.setProgram(request.program);
    // setArguments() would wrap this text in quotes because it contains spaces, and Explorer would
    // no longer see separate switches.
    process.setNativeArguments(request.arguments.first());
    return process.startDetached();
#else
    const QString fileUrl = QUrl::fromLocalFile(absolute).toString();
    Request request;
    request.kind = Request::ShowItems;
    request.program = QStringLiteral("org.freedesktop.FileManager1");
    request.arguments = QStringList{fileUrl};
    bool shown = false;
    // An interceptor that answers false leaves shown false, so it then receives a second request,
    // OpenUrl for the folder.
    if (!intercepted(request, &shown)) {
#if !defined(Q_OS_MACOS)
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
            call << QStringList{fileUrl} << QString();
            // A short wait: without a file manager the bus answers with an error at once,
            // and a hanging one must not freeze the dialog for the default 25 s.
            const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
            // An error or a timeout arrives as another message type and leads to the fallback
            // below.
            shown = reply.type() == QDBusMessage::ReplyMessage;
        }
#endif
    }
    if (shown)
        return true;
    // absolutePath() drops the file name: for /home/docs/a.pdf the folder /home/docs is opened,
    // without a selection.
    return openUrl(QUrl::fromLocalFile(info.absolutePath()));
#endif
}

void OrbShell::setInterceptor(Interceptor interceptor)
{
    QMutexLocker lock(&g_interceptorMutex);
    g_interceptor = std::move(interceptor);
}
