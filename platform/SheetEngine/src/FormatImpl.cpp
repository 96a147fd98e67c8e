/*
 * Does the parts of a cell format that need more than a plain setter: resolving a font through the
 * book, checking a rotation, setting four borders at once, and copying or describing a whole look.
 */
#include "FormatImpl.h"

#include "BookImpl.h"
#include "FontImpl.h"
#include "WideText.h"

#include <cstdio>

namespace sheetengine {

libxl::IFontT<wchar_t> *FormatImpl::font() const
{
    return m_font;
}

bool FormatImpl::setFont(libxl::IFontT<wchar_t> *font)
{
    // A null result from the book refuses the font, and the format keeps the one it had.
    auto *impl = m_book->ownFont(font);
    if (!impl)
        return false;
    m_font = impl;
    return true;
}

bool FormatImpl::setRotation(int rotation)
{
    // 255 is let through as a value of its own beside 0 to 180, so 181 and -1 both fail.
    if ((rotation < 0 || rotation > 180) && rotation != 255)
        return false;
    m_rotation = int16_t(rotation);
    return true;
}

void FormatImpl::setBorder(libxl::BorderStyle style)
{
    for (auto &b : m_border)
        b = uint8_t(style);
}

void FormatImpl::setBorderColor(libxl::Color color)
{
    for (auto &c : m_borderColor)
        c = color;
}

void FormatImpl::assignLook(const FormatImpl &o)
{
    m_numFormat = o.m_numFormat;
    for (int i = 0; i < 4; ++i) {
        m_borderColor[i] = o.m_borderColor[i];
        m_border[i] = o.m_border[i];
    }
    m_fg = o.m_fg;
    m_bg = o.m_bg;
    m_alignH = o.m_alignH;
    m_alignV = o.m_alignV;
    m_pattern = o.m_pattern;
    m_indent = o.m_indent;
    m_rotation = o.m_rotation;
    m_wrap = o.m_wrap;
    m_shrink = o.m_shrink;
    m_locked = o.m_locked;
    m_hidden = o.m_hidden;
}

std::string FormatImpl::key() const
{
    char buf[200];
    std::snprintf(buf, sizeof buf, "%d|%x,%x,%x,%x|%d,%d,%d,%d|%x,%x|%d,%d,%d,%d,%d|%d%d%d%d|", m_numFormat,
                  unsigned(m_borderColor[0]), unsigned(m_borderColor[1]), unsigned(m_borderColor[2]),
                  unsigned(m_borderColor[3]), m_border[0], m_border[1], m_border[2], m_border[3], unsigned(m_fg),
                  unsigned(m_bg), m_alignH, m_alignV, m_pattern, m_indent, m_rotation, m_wrap, m_shrink, m_locked,
                  m_hidden);
    std::string k = buf;
    // A custom id has meaning only within its book's table, so its text joins the key; for lower
    // ids the number alone is enough.
    if (m_numFormat >= libxl::NumFormatFirstCustom)
        k += toUtf8(m_book->customNumFormat(m_numFormat));
    k += '|';
    if (m_font)
        k += m_font->key();
    return k;
}

} // namespace sheetengine
