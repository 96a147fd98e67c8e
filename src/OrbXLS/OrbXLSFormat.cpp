/*
 * Wraps an engine format pointer without owning it; copies share the same format.
 */
#include "OrbXLSFormat.h"

OrbXLSFormat::OrbXLSFormat(libxl::IFormatT<wchar_t> *format)
    : m_format(format)
{
}

bool OrbXLSFormat::isNull() const
{
    return !m_format;
}

libxl::IFormatT<wchar_t> *OrbXLSFormat::libFormat() const
{
    return m_format;
}
