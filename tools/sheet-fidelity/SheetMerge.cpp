// sheet-merge EXISTING RESULT OUT: appends the sheets of RESULT to EXISTING
// (under the next free "Sheet<n>" names), makes the last one active and saves
// OUT; prints the name of the last new sheet. Refuses (exit 3) a workbook that
// cannot be edited without loss, saying why; exit 1 on other failures.
#include <SheetEngine.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::wstring wide(const char *s)
{
    return std::wstring(s, s + std::strlen(s));
}

struct Book {
    libxl::IBookT<wchar_t> *b = libxl::newBook(false);
    ~Book() { b->release(); }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: sheet-merge EXISTING RESULT OUT\n");
        return 2;
    }
    Book existing, result;
    if (!existing.b->load(wide(argv[1]).c_str())) {
        std::fprintf(stderr, "cannot load %s: %ls\n", argv[1], existing.b->errorMessage());
        return 3;
    }
    if (!existing.b->isLosslessEditable()) {
        const wchar_t *repair = existing.b->repairMessage();
        std::fprintf(stderr, "not merged into %s: %ls\n", argv[1],
                     *repair ? repair : L"the workbook cannot be edited without loss");
        return 3;
    }
    if (!result.b->load(wide(argv[2]).c_str())) {
        std::fprintf(stderr, "cannot load %s: %ls\n", argv[2], result.b->errorMessage());
        return 1;
    }
    std::wstring name;
    for (int i = 0; i < result.b->sheetCount(); ++i) {
        int n = existing.b->sheetCount() + 1;
        libxl::ISheetT<wchar_t> *added = nullptr;
        while (!added && n < 10000) {
            name = L"Sheet" + std::to_wstring(n++);
            added = existing.b->addSheet(name.c_str(), result.b->getSheet(i));
        }
        if (!added) {
            std::fprintf(stderr, "no free sheet name\n");
            return 1;
        }
    }
    existing.b->setActiveSheet(existing.b->sheetCount() - 1);
    if (!existing.b->save(wide(argv[3]).c_str())) {
        std::fprintf(stderr, "cannot save %s: %ls\n", argv[3], existing.b->errorMessage());
        return 1;
    }
    std::printf("%ls\n", name.c_str());
    return 0;
}
