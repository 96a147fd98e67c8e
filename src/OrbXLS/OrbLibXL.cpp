/*
 * Forwards both conversions to IOrbExcelStrUnit, so null and encoding handling stay in one place.
 */
#include "OrbLibXL.h"

#include "IOrbExcelStrUnit.h"

std::wstring OrbLibXL::qString2WChar_t(const QString &text)
{
    return IOrbExcelStrUnit::qstring2wchar_t(text);
}

QString OrbLibXL::wChar_t2QString(const wchar_t *text)
{
    return IOrbExcelStrUnit::wchar_t2QString(text);
}
