/*
 * Holds one cell format: a number format id, alignment, borders, fill, protection flags and a
 * pointer to a font. Most setters write straight into the fields, and a few drop values out of
 * range without telling the caller. A change reaches the cells that use the format, because they
 * refer to it by index and hold no copy of its look. To carry a look over, assignLook() copies the
 * values and the font is set separately, after which key() describes the result.
 */
#pragma once

#include <SheetEngine.h>

#include <cstdint>
#include <string>

namespace sheetengine {

class BookImpl;
class FontImpl;

// A cell format owned by one book. Number formats are ids in the owning
// book's table (built-in ids below 164).
class FormatImpl final : public libxl::IFormatT<wchar_t>
{
public:
    FormatImpl(BookImpl *book, FontImpl *font) : m_book(book), m_font(font) {}

    libxl::IFontT<wchar_t> *font() const override;
    bool setFont(libxl::IFontT<wchar_t> *font) override;
    int numFormat() const override { return m_numFormat; }
    // A negative id is ignored. Whether the id exists in the book's table is not checked here.
    void setNumFormat(int numFormat) override { if (numFormat >= 0) m_numFormat = numFormat; }

    libxl::AlignH alignH() const override { return libxl::AlignH(m_alignH); }
    void setAlignH(libxl::AlignH align) override { m_alignH = uint8_t(align); }
    libxl::AlignV alignV() const override { return libxl::AlignV(m_alignV); }
    void setAlignV(libxl::AlignV align) override { m_alignV = uint8_t(align); }
    bool wrap() const override { return m_wrap; }
    void setWrap(bool wrap) override { m_wrap = wrap; }
    int rotation() const override { return m_rotation; }
    bool setRotation(int rotation) override;
    int indent() const override { return m_indent; }
    // The limit keeps the value inside the uint8_t field; 251 or -1 leaves the old indent in
    // place.
    void setIndent(int indent) override { if (indent >= 0 && indent <= 250) m_indent = uint8_t(indent); }
    bool shrinkToFit() const override { return m_shrink; }
    void setShrinkToFit(bool shrink) override { m_shrink = shrink; }

    void setBorder(libxl::BorderStyle style) override;
    void setBorderColor(libxl::Color color) override;
    libxl::BorderStyle borderLeft() const override { return libxl::BorderStyle(m_border[Left]); }
    void setBorderLeft(libxl::BorderStyle style) override { m_border[Left] = uint8_t(style); }
    libxl::BorderStyle borderRight() const override { return libxl::BorderStyle(m_border[Right]); }
    void setBorderRight(libxl::BorderStyle style) override { m_border[Right] = uint8_t(style); }
    libxl::BorderStyle borderTop() const override { return libxl::BorderStyle(m_border[Top]); }
    void setBorderTop(libxl::BorderStyle style) override { m_border[Top] = uint8_t(style); }
    libxl::BorderStyle borderBottom() const override { return libxl::BorderStyle(m_border[Bottom]); }
    void setBorderBottom(libxl::BorderStyle style) override { m_border[Bottom] = uint8_t(style); }
    libxl::Color borderLeftColor() const override { return m_borderColor[Left]; }
    void setBorderLeftColor(libxl::Color color) override { m_borderColor[Left] = color; }
    libxl::Color borderRightColor() const override { return m_borderColor[Right]; }
    void setBorderRightColor(libxl::Color color) override { m_borderColor[Right] = color; }
    libxl::Color borderTopColor() const override { return m_borderColor[Top]; }
    void setBorderTopColor(libxl::Color color) override { m_borderColor[Top] = color; }
    libxl::Color borderBottomColor() const override { return m_borderColor[Bottom]; }
    void setBorderBottomColor(libxl::Color color) override { m_borderColor[Bottom] = color; }

    libxl::FillPattern fillPattern() const override { return libxl::FillPattern(m_pattern); }
    void setFillPattern(libxl::FillPattern pattern) override { m_pattern = uint8_t(pattern); }
    libxl::Color patternForegroundColor() const override { return m_fg; }
    void setPatternForegroundColor(libxl::Color color) override { m_fg = color; }
    libxl::Color patternBackgroundColor() const override { return m_bg; }
    void setPatternBackgroundColor(libxl::Color color) override { m_bg = color; }

    bool locked() const override { return m_locked; }
    void setLocked(bool locked) override { m_locked = locked; }
    bool hidden() const override { return m_hidden; }
    void setHidden(bool hidden) override { m_hidden = hidden; }

    BookImpl *book() const { return m_book; }
    // Position in the owning book's format list; cells store it instead of the pointer.
    uint32_t index() const { return m_index; }
    // Must match the format's place in the book's list, since cells find it by this number. It
    // reads 0 until set.
    void setIndex(uint32_t index) { m_index = index; }
    FontImpl *fontImpl() const { return m_font; }
    // Stores the pointer as given, without the lookup through the book that setFont() makes, so
    // the caller must pass a font of the same book.
    void setFontImpl(FontImpl *font) { m_font = font; }
    // Copies every property except the font and the owner.
    void assignLook(const FormatImpl &other);
    // Equal for formats that look the same (font and number format text included).
    std::string key() const;

    // These values, 0 to 3, index both m_border and m_borderColor. assignLook() and key() count
    // the four sides by hand, so a change here must be followed there.
    enum Side { Left, Right, Top, Bottom };

private:
    BookImpl *m_book;
    // Not owned here: the book holds its fonts, and this pointer must not outlive them. key()
    // copes with null by leaving the font out.
    FontImpl *m_font;
    uint32_t m_index = 0;
    int m_numFormat = 0;
    libxl::Color m_borderColor[4] = {libxl::ColorAuto, libxl::ColorAuto, libxl::ColorAuto, libxl::ColorAuto};
    libxl::Color m_fg = libxl::ColorAuto;
    libxl::Color m_bg = libxl::ColorAuto;
    uint8_t m_border[4] = {0, 0, 0, 0};
    // Enum values are kept in one byte and cast back by the getters, so each enumerator must lie
    // within 0 to 255.
    uint8_t m_alignH = libxl::AlignHGeneral;
    uint8_t m_alignV = libxl::AlignVBottom;
    uint8_t m_pattern = libxl::FillNone;
    uint8_t m_indent = 0;
    int16_t m_rotation = 0;
    bool m_wrap = false;
    bool m_shrink = false;
    // The one flag that starts true, so a new format's flags read 0010 in key(), in the order
    // wrap, shrink, locked, hidden.
    bool m_locked = true;
    bool m_hidden = false;
};

} // namespace sheetengine
