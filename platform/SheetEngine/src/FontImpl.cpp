/*
 * Stores a checked font name, copies one font's look onto another and turns that look into text
 * for comparing fonts.
 */
#include "FontImpl.h"

#include "WideText.h"

#include <cstdio>

namespace sheetengine {

bool FontImpl::setName(const wchar_t *name)
{
    if (!name || !*name)
        return false;
    m_name = name;
    return true;
}

void FontImpl::assign(const FontImpl &other)
{
    m_name = other.m_name;
    m_size = other.m_size;
    m_color = other.m_color;
    m_underline = other.m_underline;
    m_script = other.m_script;
    m_bold = other.m_bold;
    m_italic = other.m_italic;
    m_strikeOut = other.m_strikeOut;
}

std::string FontImpl::key() const
{
    char buf[96];
    // The name goes last because it is free text. Bold alone makes the three flags read 100.
    std::snprintf(buf, sizeof buf, "%g|%08x|%d|%d|%d%d%d|", m_size, unsigned(m_color), int(m_underline), int(m_script),
                  m_bold, m_italic, m_strikeOut);
    return buf + toUtf8(m_name);
}

} // namespace sheetengine
