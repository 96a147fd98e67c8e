#pragma once

#include "OrbXLSExport.h"

#include <SheetEngine.h>

#include <QString>

// Saves a book so that the file at the target path is either the old file or
// a complete new workbook, never a damaged one: the book is written beside
// the target under a temporary name, read back to prove it complete, given
// the old file's permissions, and only then renamed over the target in one
// step. A write error the engine does not notice (a full disk, a size limit)
// therefore still fails the save and leaves the old file as it was.
class ORBXLS_EXPORT OrbSafeSave
{
public:
    // error (optional) receives the reason of a failure.
    static bool save(libxl::IBookT<wchar_t> *book, const QString &path, QString *error = nullptr);
};
