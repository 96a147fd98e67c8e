/*
 * Puts a thin layer between a caller and an engine sheet. Each override passes its arguments to
 * the wrapped sheet and returns that sheet's answer, so reads and writes act on the real sheet and
 * the wrapper keeps no cell data of its own. The one exception is the format lookup, which first
 * checks a set of cell positions that the caller fills in and answers null for those. Code under
 * test takes the wrapper through the engine's sheet interface, and the wrapped sheet has to stay
 * alive for as long as the wrapper is used.
 */
#pragma once

#include <SheetEngine.h>

#include <set>
#include <utility>

// A sheet that forwards to a real engine sheet but reports no format for the
// chosen cells, to show what a copy does with cells the source reports
// without a format.
class ForwardingSheet : public libxl::ISheetT<wchar_t>
{
public:
    // Keeps the pointer without checking or owning it. The first forwarded call dereferences it,
    // so inner must not be null, and the book it belongs to must outlive this object.
    explicit ForwardingSheet(libxl::ISheetT<wchar_t> *inner) : m(inner) {}
    // Zero-based (row, column) pairs, row first. The set is read on each cellFormat() call, so it
    // can be filled or changed after construction. With {{0, 1}, {1, 1}} the second cell of the
    // first two rows reports no format.
    std::set<std::pair<int, int>> noFormat;

    const wchar_t *name() const override { return m->name(); }
    bool setName(const wchar_t *n) override { return m->setName(n); }
    // The type is forwarded even for cells in noFormat. A caller therefore sees a cell that has a
    // type and a value but a null format, which is the combination this class exists to produce.
    libxl::CellType cellType(int r, int c) const override { return m->cellType(r, c); }
    bool isFormula(int r, int c) const override { return m->isFormula(r, c); }
    bool isDate(int r, int c) const override { return m->isDate(r, c); }
    libxl::IFormatT<wchar_t> *cellFormat(int r, int c) const override
    {
        // The lookup comes first, so the wrapped sheet is not asked about a listed cell. The null
        // says nothing about the real cell, whose format stays as it was.
        return noFormat.count({r, c}) ? nullptr : m->cellFormat(r, c);
    }
    // Setting a format on a listed cell reaches the wrapped sheet, yet cellFormat() goes on
    // returning null for it until the pair is taken out of noFormat.
    bool setCellFormat(int r, int c, libxl::IFormatT<wchar_t> *f) override { return m->setCellFormat(r, c, f); }
    // None of the overrides repeats a default argument. Calls that leave arguments out work only
    // through the interface type, because C++ takes defaults from the static type of the object.
    // The read methods also pass f on unfiltered, so noFormat has no effect on a format returned
    // that way.
    const wchar_t *readStr(int r, int c, libxl::IFormatT<wchar_t> **f) override { return m->readStr(r, c, f); }
    bool writeStr(int r, int c, const wchar_t *v, libxl::IFormatT<wchar_t> *f, libxl::CellType t) override
    {
        return m->writeStr(r, c, v, f, t);
    }
    double readNum(int r, int c, libxl::IFormatT<wchar_t> **f) const override { return m->readNum(r, c, f); }
    bool writeNum(int r, int c, double v, libxl::IFormatT<wchar_t> *f) override { return m->writeNum(r, c, v, f); }
    bool readBool(int r, int c, libxl::IFormatT<wchar_t> **f) const override { return m->readBool(r, c, f); }
    bool writeBool(int r, int c, bool v, libxl::IFormatT<wchar_t> *f) override { return m->writeBool(r, c, v, f); }
    bool readBlank(int r, int c, libxl::IFormatT<wchar_t> **f) const override { return m->readBlank(r, c, f); }
    bool writeBlank(int r, int c, libxl::IFormatT<wchar_t> *f) override { return m->writeBlank(r, c, f); }
    libxl::ErrorType readError(int r, int c, libxl::IFormatT<wchar_t> **f) const override
    {
        return m->readError(r, c, f);
    }
    bool writeError(int r, int c, libxl::ErrorType e, libxl::IFormatT<wchar_t> *f) override
    {
        return m->writeError(r, c, e, f);
    }
    const wchar_t *readFormula(int r, int c, libxl::IFormatT<wchar_t> **f) override
    {
        return m->readFormula(r, c, f);
    }
    bool writeFormula(int r, int c, const wchar_t *e, libxl::IFormatT<wchar_t> *f) override
    {
        return m->writeFormula(r, c, e, f);
    }
    bool writeFormulaNum(int r, int c, const wchar_t *e, double v, libxl::IFormatT<wchar_t> *f) override
    {
        return m->writeFormulaNum(r, c, e, v, f);
    }
    bool writeFormulaStr(int r, int c, const wchar_t *e, const wchar_t *v, libxl::IFormatT<wchar_t> *f) override
    {
        return m->writeFormulaStr(r, c, e, v, f);
    }
    bool writeFormulaBool(int r, int c, const wchar_t *e, bool v, libxl::IFormatT<wchar_t> *f) override
    {
        return m->writeFormulaBool(r, c, e, v, f);
    }
    void clear(int rf, int rl, int cf, int cl) override { m->clear(rf, rl, cf, cl); }
    // The used range is that of the wrapped sheet, so listed cells still lie inside it and a loop
    // over the range visits them.
    int firstRow() const override { return m->firstRow(); }
    int lastRow() const override { return m->lastRow(); }
    int firstCol() const override { return m->firstCol(); }
    int lastCol() const override { return m->lastCol(); }
    bool setRow(int r, double h, libxl::IFormatT<wchar_t> *f, bool hidden) override { return m->setRow(r, h, f, hidden); }
    bool setCol(int cf, int cl, double w, libxl::IFormatT<wchar_t> *f, bool hidden) override
    {
        return m->setCol(cf, cl, w, f, hidden);
    }
    double rowHeight(int r) const override { return m->rowHeight(r); }
    double colWidth(int c) const override { return m->colWidth(c); }
    bool rowHidden(int r) const override { return m->rowHidden(r); }
    bool colHidden(int c) const override { return m->colHidden(c); }
    bool setRowHidden(int r, bool h) override { return m->setRowHidden(r, h); }
    bool setColHidden(int c, bool h) override { return m->setColHidden(c, h); }
    libxl::IFormatT<wchar_t> *rowFormat(int r) const override { return m->rowFormat(r); }
    libxl::IFormatT<wchar_t> *colFormat(int c) const override { return m->colFormat(c); }
    double defaultRowHeight() const override { return m->defaultRowHeight(); }
    double defaultColWidth() const override { return m->defaultColWidth(); }
    bool groupRows(int f, int l, bool c) override { return m->groupRows(f, l, c); }
    bool groupCols(int f, int l, bool c) override { return m->groupCols(f, l, c); }
    int rowOutlineLevel(int r, bool *c) const override { return m->rowOutlineLevel(r, c); }
    int colOutlineLevel(int c, bool *col) const override { return m->colOutlineLevel(c, col); }
    bool setMerge(int rf, int rl, int cf, int cl) override { return m->setMerge(rf, rl, cf, cl); }
    bool getMerge(int r, int c, int *rf, int *rl, int *cf, int *cl) const override
    {
        return m->getMerge(r, c, rf, rl, cf, cl);
    }
    bool delMerge(int r, int c) override { return m->delMerge(r, c); }
    int mergeSize() const override { return m->mergeSize(); }
    bool merge(int i, int *rf, int *rl, int *cf, int *cl) const override { return m->merge(i, rf, rl, cf, cl); }
    bool printGridlines() const override { return m->printGridlines(); }
    void setPrintGridlines(bool p) override { m->setPrintGridlines(p); }
    bool displayGridlines() const override { return m->displayGridlines(); }
    void setDisplayGridlines(bool s) override { m->setDisplayGridlines(s); }
    bool protect() const override { return m->protect(); }
    void setProtect(bool p, const wchar_t *pw, int allow) override { m->setProtect(p, pw, allow); }
    int protectAllow() const override { return m->protectAllow(); }
    void split(int r, int c) override { m->split(r, c); }
    bool splitInfo(int *r, int *c) const override { return m->splitInfo(r, c); }
    libxl::SheetState hidden() const override { return m->hidden(); }
    bool setHidden(libxl::SheetState s) override { return m->setHidden(s); }
    int zoom() const override { return m->zoom(); }
    void setZoom(int p) override { m->setZoom(p); }

private:
    // Borrowed, never deleted here. Being a plain pointer, it lets const methods forward without a
    // cast.
    libxl::ISheetT<wchar_t> *m;
};
