#pragma once

#include "OrbXLSExport.h"

#include <QString>

#include <string>

// String conversion for the read/write family; same rules as IOrbExcelStrUnit.
class ORBXLS_EXPORT OrbLibXL
{
public:
    static std::wstring qString2WChar_t(const QString &text);
    static QString wChar_t2QString(const wchar_t *text);
};
