#pragma once

#include "OrbShellExport.h"

#include <QString>
#include <QStringList>

#include <functional>

// The operating-system shell: start a helper program in the background, open a
// file with the desktop's default application, show a file selected in the file
// manager. Programs are always started from a path and an argument list, never
// from a command string, so no argument is ever interpreted by a shell.
// All calls are fire and forget and may be made from any thread.
class ORBSHELL_EXPORT OrbShell
{
public:
    // One request to the shell, as the interceptor sees it.
    struct Request
    {
        enum Kind {
            StartProgram, // program + arguments, hidden, detached
            OpenUrl,      // url with the desktop's default handler
            ShowItems     // freedesktop FileManager1.ShowItems with urls (file manager, file selected)
        };
        Kind kind = StartProgram;
        QString program;
        QStringList arguments;
        QString url;
    };

    OrbShell() = delete;

    // Starts program with arguments without a window and without waiting; its
    // output goes nowhere. Answers whether the process could be started.
    static bool startDetached(const QString &program, const QStringList &arguments);

    // Opens the file with the desktop's default application.
    static bool openFile(const QString &path);

    // Shows the file's folder in the file manager with the file selected.
    // Windows: explorer.exe "/e, /select, <path with backslashes>". Elsewhere the
    // desktop's file manager through the D-Bus interface org.freedesktop.FileManager1;
    // when no file manager answers, the folder is opened with the default handler.
    static bool showInFolder(const QString &path);

    // The parameter text Explorer gets for showInFolder: "/e, /select, " and the
    // path with every forward slash turned into a backslash.
    static QString explorerSelectParameters(const QString &path);

    // Test hook: while set, every request goes to it instead of the system, and
    // its answer is the call's result. Pass an empty function to restore.
    using Interceptor = std::function<bool(const Request &request)>;
    static void setInterceptor(Interceptor interceptor);
};
