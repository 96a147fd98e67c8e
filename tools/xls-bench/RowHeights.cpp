// The engine's half of the row-height benchmark, as a whole process:
//   xls-rowheights make OUT [cells]   writes the input workbook
//   xls-rowheights fit IN OUT HEIGHT  loads IN, gives every row HEIGHT points, saves OUT
#include <SheetEngine.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each byte becomes one wide character without any decoding, which suits plain ASCII paths.
std::wstring wide(const char *s)
{
    return std::wstring(s, s + std::strlen(s));
}

int make(const char *out, int cells)
{
    // Only full rows are written: 200000 cells give 10000 rows, while 50 give 2 rows and 40 cells.
    const int cols = 20, rows = cells / cols;
    libxl::IBookT<wchar_t> *book = libxl::newBook(false);
    libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"Data", nullptr);
    libxl::IFormatT<wchar_t> *formats[8];
    for (int i = 0; i < 8; ++i) {
        // Formats i and i + 4 get equal settings but are added separately, so the workbook is
        // given eight.
        formats[i] = book->addFormat(nullptr);
        libxl::IFontT<wchar_t> *font = book->addFont(nullptr);
        font->setBold(i % 2);
        formats[i]->setFont(font);
        formats[i]->setNumFormat(i % 4);
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Odd columns hold text, even ones numbers: row 1, column 3 is "t10" and row 3, column
            // 2 is 3.5. The modulo limits the texts to 5000 values, so large sheets repeat them.
            if (c % 2)
                sheet->writeStr(r, c, (L"t" + std::to_wstring((r * 7 + c) % 5000)).c_str(), formats[(r + c) % 8],
                                libxl::CellText);
            else
                sheet->writeNum(r, c, r * 0.5 + c, formats[(r + c) % 8]);
        }
    const bool ok = book->save(wide(out).c_str());
    if (!ok)
        std::fprintf(stderr, "cannot write %s: %ls\n", out, book->errorMessage());
    // Released only after errorMessage() has been read, since the message comes from the book.
    book->release();
    return ok ? 0 : 1;
}

int fit(const char *in, const char *out, double height)
{
    libxl::IBookT<wchar_t> *book = libxl::newBook(false);
    if (!book->load(wide(in).c_str())) {
        std::fprintf(stderr, "cannot load %s: %ls\n", in, book->errorMessage());
        return 1;
    }
    for (int s = 0; s < book->sheetCount(); ++s) {
        libxl::ISheetT<wchar_t> *sheet = book->getSheet(s);
        // Visits stored rows only; a negative result ends the walk. Each row's format and hidden
        // state are passed back in, so that setRow() changes just the height.
        for (int r = sheet->nextStoredRow(0); r >= 0; r = sheet->nextStoredRow(r + 1))
            sheet->setRow(r, height, sheet->rowFormat(r), sheet->rowHidden(r));
    }
    const bool ok = book->save(wide(out).c_str());
    if (!ok)
        std::fprintf(stderr, "cannot save %s: %ls\n", out, book->errorMessage());
    book->release();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The cell count is optional here, whereas fit needs exactly its three arguments; anything
    // else prints the usage and returns 2.
    if (argc >= 3 && std::strcmp(argv[1], "make") == 0)
        return make(argv[2], argc > 3 ? std::atoi(argv[3]) : 200000);
    if (argc == 5 && std::strcmp(argv[1], "fit") == 0)
        return fit(argv[2], argv[3], std::atof(argv[4]));
    std::fprintf(stderr, "usage: xls-rowheights make OUT [cells] | fit IN OUT HEIGHT\n");
    return 2;
}
