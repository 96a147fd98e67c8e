// libFuzzer target: any bytes handed to load must give a clean true/false.
#include <SheetEngine.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new book for each input, so no workbook state passes from one input to the next.
    libxl::IBookT<wchar_t> *book = libxl::newBook(false);
    if (book->loadRaw(reinterpret_cast<const char *>(data), unsigned(size))) {
        for (int s = 0; s < book->sheetCount(); ++s) {
            libxl::ISheetT<wchar_t> *sheet = book->getSheet(s);
            // At most 64 rows and 64 columns are read per sheet, so a tiny input that claims a
            // huge range cannot stall the run.
            for (int r = sheet->firstRow(); r < sheet->lastRow() && r < sheet->firstRow() + 64; ++r)
                for (int c = sheet->firstCol(); c < sheet->lastCol() && c < sheet->firstCol() + 64; ++c) {
                    sheet->readStr(r, c);
                    sheet->readFormula(r, c);
                    sheet->cellFormat(r, c);
                }
        }
    }
    // Reached after a refused load too.
    book->release();
    return 0;
}
