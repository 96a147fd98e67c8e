/*
 * Holds the look of one font as plain values, starting as Calibri at 11 points with automatic
 * colour and no styling. Setters act at once on the object, so whoever holds the same pointer, a
 * format included, sees the change. key() reads the values as they stand at the call, so a key
 * taken earlier does not follow later setters.
 */
#pragma once

#include <SheetEngine.h>

#include <string>

namespace sheetengine {

class BookImpl;

// A font owned by one book; the book hands out its pointer as the font's identity.
class FontImpl final : public libxl::IFontT<wchar_t>
{
public:
    explicit FontImpl(BookImpl *book) : m_book(book) {}

    double size() const override { return m_size; }
    // Both bounds are exclusive: 409.5 is stored, while 0 and 410 are ignored without a report and
    // the earlier size stays.
    void setSize(double points) override { if (points > 0 && points < 410) m_size = points; }
    bool bold() const override { return m_bold; }
    void setBold(bool bold) override { m_bold = bold; }
    bool italic() const override { return m_italic; }
    void setItalic(bool italic) override { m_italic = italic; }
    bool strikeOut() const override { return m_strikeOut; }
    void setStrikeOut(bool strikeOut) override { m_strikeOut = strikeOut; }
    libxl::Underline underline() const override { return m_underline; }
    void setUnderline(libxl::Underline underline) override { m_underline = underline; }
    libxl::Script script() const override { return m_script; }
    void setScript(libxl::Script script) override { m_script = script; }
    libxl::Color color() const override { return m_color; }
    void setColor(libxl::Color color) override { m_color = color; }
    // The pointer leads into m_name, so a later setName() or assign() may invalidate it.
    const wchar_t *name() const override { return m_name.c_str(); }
    bool setName(const wchar_t *name) override;

    BookImpl *book() const { return m_book; }
    // Copies every property, not the owner.
    void assign(const FontImpl &other);
    // A text identifying the look, equal for equal fonts.
    std::string key() const;

private:
    BookImpl *m_book;
    std::wstring m_name = L"Calibri";
    double m_size = 11;
    libxl::Color m_color = libxl::ColorAuto;
    libxl::Underline m_underline = libxl::UnderlineNone;
    libxl::Script m_script = libxl::ScriptNormal;
    bool m_bold = false;
    bool m_italic = false;
    bool m_strikeOut = false;
};

} // namespace sheetengine
