#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct zip;

namespace sheetengine {

class BookImpl;
class SheetImpl;
class FontImpl;
struct PackageInfo;

// Reads an XLSX package into a book: follows the package relationships,
// streams sheets and shared strings, caps every decompressed part.
class XlsxReader
{
public:
    explicit XlsxReader(BookImpl &book);
    ~XlsxReader();

    bool readFile(const std::string &path, std::string *error);
    bool readBuffer(const char *data, size_t size, std::string *error);

    // Total decompressed bytes one load may read.
    static constexpr uint64_t MaxTotalBytes = uint64_t(2) << 30;
    // Parts parsed as a whole document (workbook, styles, relationships).
    static constexpr uint64_t MaxDomPartBytes = uint64_t(64) << 20;
    // A part larger than this may not inflate more than MaxRatio times its stored size.
    static constexpr uint64_t MaxRatioFreeBytes = uint64_t(32) << 20;
    static constexpr uint64_t MaxRatio = 1000;
    // What one load may inflate: a share of the memory the process may use.
    static uint64_t memoryBudget();

private:
    struct Rel {
        std::string type, target;
    };

    bool readBytes(std::string bytes, std::string *error);
    bool readPackage(std::string *error);
    long findEntry(const std::string &partName) const;
    bool readWhole(const std::string &partName, uint64_t cap, std::string *out, std::string *error);
    std::map<std::string, Rel> readRels(const std::string &partName);
    bool readSharedStrings(const std::string &partName, std::string *error);
    bool readStyles(const std::string &partName, std::string *error);
    void readTheme(const std::string &partName);
    bool readSheet(SheetImpl *sheet, const std::string &partName, std::string *error);
    uint32_t colorFrom(const void *node) const;

    // What the reader had to repair to load the file; counted per kind.
    enum Repair {
        RepairSharedString,
        RepairCellRef,
        RepairDuplicateCell,
        RepairCellOrder,
        RepairValue,
        RepairOrphanFormula,
        RepairStyle,
        RepairRowHeight,
        RepairSheetName,
        RepairMissingSheet,
        RepairPackage,
        RepairKinds
    };
    void noteRepair(Repair kind);
    // The format, or a copy of it that shows dates, for a cell stored as a date.
    uint32_t dateFormatFor(uint32_t format, int numFormat);
    std::map<uint64_t, uint32_t> m_dateFormats;
    std::string repairText() const;
    uint64_t m_repairs[RepairKinds] = {};

    BookImpl &m_book;
    zip *m_zip = nullptr;
    std::map<std::string, uint64_t> m_entries; // normalised name -> index
    uint64_t m_budget;
    uint64_t m_maxCells;
    uint64_t m_cells = 0;
    std::vector<uint32_t> m_sst;               // shared string -> book string index
    std::vector<uint32_t> m_theme;
    std::vector<uint32_t> m_indexed;
    std::unique_ptr<PackageInfo> m_pkg;
    uint32_t m_xfCount = 0;
};

} // namespace sheetengine
