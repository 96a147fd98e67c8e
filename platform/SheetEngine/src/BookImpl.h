#pragma once

#include <SheetEngine.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace sheetengine {

class FontImpl;
class FormatImpl;
class SheetImpl;
struct PackageInfo;

// The workbook model: sheets in order, fonts, formats, number formats and the
// string table every text cell points into.
class BookImpl final : public libxl::IBookT<wchar_t>
{
public:
    explicit BookImpl(bool binary);
    ~BookImpl();

    bool load(const wchar_t *path) override;
    bool loadRaw(const char *data, unsigned size) override;
    bool save(const wchar_t *path) override;

    int sheetCount() const override { return int(m_sheets.size()); }
    libxl::ISheetT<wchar_t> *getSheet(int index) const override;
    libxl::ISheetT<wchar_t> *addSheet(const wchar_t *name, libxl::ISheetT<wchar_t> *initSheet) override;
    libxl::ISheetT<wchar_t> *insertSheet(int index, const wchar_t *name, libxl::ISheetT<wchar_t> *initSheet) override;
    bool delSheet(int index) override;
    bool moveSheet(int srcIndex, int dstIndex) override;
    int activeSheet() const override { return m_active; }
    void setActiveSheet(int index) override;

    libxl::IFormatT<wchar_t> *addFormat(libxl::IFormatT<wchar_t> *initFormat) override;
    libxl::IFontT<wchar_t> *addFont(libxl::IFontT<wchar_t> *initFont) override;
    int formatCount() const override { return int(m_formats.size()); }
    libxl::IFormatT<wchar_t> *format(int index) const override;
    int fontCount() const override { return int(m_fonts.size()); }
    libxl::IFontT<wchar_t> *font(int index) const override;
    libxl::IFormatT<wchar_t> *defaultFormat() const override;
    libxl::IFontT<wchar_t> *defaultFont() const override;

    int addCustomNumFormat(const wchar_t *customNumFormat) override;
    const wchar_t *customNumFormat(int id) override;

    bool rgbMode() const override { return m_rgbMode; }
    void setRgbMode(bool rgbMode) override { m_rgbMode = rgbMode; }
    libxl::Color colorPack(int red, int green, int blue) const override;
    void colorUnpack(libxl::Color color, int *red, int *green, int *blue) const override;

    bool isDate1904() const override { return m_date1904; }
    void setDate1904(bool date1904) override { m_date1904 = date1904; }
    double datePack(int year, int month, int day, int hour, int min, int sec, int msec) const override;
    bool dateUnpack(double value, int *year, int *month, int *day, int *hour, int *min, int *sec,
                    int *msec) const override;

    bool isBinary() const override { return m_binary; }
    const wchar_t *errorMessage() const override { return m_errorWide.c_str(); }
    void release() override;
    const wchar_t *repairMessage() const override { return m_repairWide.c_str(); }
    bool isLosslessEditable() const override;

    // Internals shared with the sheets, readers and writer.
    void setError(const std::string &message);
    void setRepairMessage(const std::string &message);
    void clearError() { setError({}); }
    const std::string &errorUtf8() const { return m_error; }
    FormatImpl *ownFormat(libxl::IFormatT<wchar_t> *format) const;
    FontImpl *ownFont(libxl::IFontT<wchar_t> *font) const;
    FormatImpl *formatAt(uint32_t index) const;
    FormatImpl *newFormat(FontImpl *font);
    FontImpl *newFont();
    uint32_t addString(std::string utf8);
    const std::string &string(uint32_t index) const;
    size_t stringCount() const { return m_strings.size(); }
    void reserveStrings(size_t count) { m_strings.reserve(m_strings.size() + count); }
    SheetImpl *sheetByName(const wchar_t *name, const SheetImpl *except = nullptr) const;
    SheetImpl *sheetImpl(int index) const { return m_sheets[size_t(index)].get(); }
    SheetImpl *appendLoadedSheet(std::wstring name);
    int visibleSheetCount() const;
    bool isDateFormat(int numFormatId) const;
    // Number format text by id (custom ones as loaded or added); empty when unknown.
    std::string numFormatText(int id) const;
    const std::map<int, std::string> &customFormats() const { return m_customFormats; }
    // Registers a loaded custom format under the id the file gave it.
    void setCustomFormat(int id, std::string utf8);
    // Back to a new book's state: no sheets, the default font and format only.
    void reset();
    const PackageInfo *package() const { return m_package.get(); }
    void setPackage(std::unique_ptr<PackageInfo> package);

private:
    bool loadFile(const std::string &path);
    // Puts bytes in place of target in one step (see save).
    bool commit(const std::string &bytes, const std::string &requested, const std::string &target,
                const struct stat *old, bool allowUnnamed = true);
    static void syncFolder(const std::string &path);
    void copySheetContent(SheetImpl *dst, libxl::ISheetT<wchar_t> *src);

    bool m_binary;
    bool m_rgbMode = false;
    bool m_date1904 = false;
    int m_active = 0;
    std::vector<std::unique_ptr<SheetImpl>> m_sheets;
    std::vector<std::unique_ptr<FontImpl>> m_fonts;
    std::vector<std::unique_ptr<FormatImpl>> m_formats;
    std::map<int, std::string> m_customFormats;
    std::vector<std::string> m_strings;
    std::string m_error;
    std::wstring m_errorWide;
    std::wstring m_repairWide;
    // How the current content came to be.
    enum class Source { New, Ooxml, Legacy } m_source = Source::New;
    // The loaded package as stored; a save rewrites only the parts that changed.
    std::unique_ptr<PackageInfo> m_package;
    std::wstring m_textBuf;
};

} // namespace sheetengine
