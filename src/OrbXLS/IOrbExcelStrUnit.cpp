/*
 * Converts in both directions by value, so neither result points into its argument.
 */
#include "IOrbExcelStrUnit.h"

std::wstring IOrbExcelStrUnit::qstring2wchar_t(const QString &text)
{
    return text.toStdWString();
}

QString IOrbExcelStrUnit::wchar_t2QString(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}
