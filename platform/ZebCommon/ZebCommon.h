#pragma once

#include "ZebCommonExport.h"

#include <QString>
#include <QStringList>

// Small helpers of the frame framework. Folder paths they answer end in a
// path separator, so file names are appended directly.

// The program folder (the folder of the running executable), ending in a separator.
// GRIDLIFT_PROGRAM_DIR in the environment overrides it, so tests and tools built
// outside the program folder find the plug-in, tools and images.
ZEBCOMMON_EXPORT QString exePath();

// True when path names an existing regular file (not a folder).
ZEBCOMMON_EXPORT bool fileExists(const QString &path);

// Name equality for menu paths and command names: case-insensitive, ignoring
// surrounding blanks.
ZEBCOMMON_EXPORT bool sameStr(const QString &a, const QString &b);

// Splits text at every separator; empty parts are dropped.
ZEBCOMMON_EXPORT QStringList split(const QString &text, const QString &separator);
