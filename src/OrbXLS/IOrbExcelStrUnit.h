#pragma once

#include "OrbXLSExport.h"

#include <QString>

#include <string>

// Text conversion between Qt strings and the engine's wide text. wchar_t is
// UTF-16 on Windows and UTF-32 elsewhere, so the wide text is a value of its
// own; keep it alive while the engine reads it (a temporary lasts for the
// whole call it is passed to).
class ORBXLS_EXPORT IOrbExcelStrUnit
{
public:
    static std::wstring qstring2wchar_t(const QString &text);
    // Null text gives an empty string.
    static QString wchar_t2QString(const wchar_t *text);
};
