/*
 * Creates workbooks through the engine, reads files back as raw bytes or names, and runs Python
 * scripts. Script runs depend on a one-time search for an interpreter that can import openpyxl.
 */
#include "WorkbookFixtures.h"

#include <ZebTableView.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace fixtures {

bool writeBook(const QString &path, const std::function<void(libxl::IBookT<wchar_t> *)> &fill)
{
    libxl::IBookT<wchar_t> *book = createXLSBook(false);
    if (!book)
        return false;
    fill(book);
    // The temporary wide string lives until save() returns, so the pointer stays valid for the
    // call.
    const bool ok = book->save(w(path).c_str());
    book->release();
    return ok;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file gives the same empty result as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString openpyxlPython()
{
    // The search runs once per process, on first use, and a failed search is remembered too.
    static const QString found = [] {
        for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            // A candidate that cannot start also fails here, and the next one is tried.
            if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

bool runPython(const QString &script, const QStringList &arguments, QString *output)
{
    const QString python = openpyxlPython();
    if (python.isEmpty()) {
        *output = QStringLiteral("no python3 with openpyxl");
        return false;
    }
    QProcess process;
    process.start(python, QStringList{QStringLiteral("-c"), script} + arguments);
    const bool finished = process.waitForFinished(60000);
    *output = QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace fixtures
