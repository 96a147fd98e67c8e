#pragma once

#include "OrbXLSExport.h"

#include <SheetEngine.h>

// A format handle of the read/write family; null for no format.
class ORBXLS_EXPORT OrbXLSFormat
{
public:
    OrbXLSFormat(libxl::IFormatT<wchar_t> *format = nullptr);

    bool isNull() const;
    libxl::IFormatT<wchar_t> *libFormat() const;

private:
    libxl::IFormatT<wchar_t> *m_format;
};
