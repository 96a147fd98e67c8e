#pragma once

// Helpers shared by the spreadsheet tests: workbooks made with the engine,
// openpyxl as an independent reader and writer, and file comparison.

#include <SheetEngine.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace fixtures {

inline std::wstring w(const QString &text)
{
    return text.toStdWString();
}

inline QString q(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// Builds a book with the engine, lets fill() populate it and saves it at path.
bool writeBook(const QString &path, const std::function<void(libxl::IBookT<wchar_t> *)> &fill);

QByteArray fileBytes(const QString &path);

// Names of the files in folder (no subfolders).
QStringList folderEntries(const QString &folder);

// A python3 that can import openpyxl, or an empty string.
QString openpyxlPython();

// Runs a Python script with arguments; false (and the output in *output) on failure.
bool runPython(const QString &script, const QStringList &arguments, QString *output);

} // namespace fixtures
