// Timed load + save of a generated 200,000-cell workbook, against openpyxl
// doing the same in the same run, with the peak memory per cell.
// Usage: xls-bench [cells] [folder]
#include <SheetEngine.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long statusKb(const char *key)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0)
            kb = std::atol(line + n);
    std::fclose(f);
    return kb;
}

// Resets the peak-RSS mark so the measurement starts from the current size.
void resetPeak()
{
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (f) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char **argv)
{
    const int cells = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    const std::string input = dir + "/xls-bench-input.xlsx";
    const std::wstring winput(input.begin(), input.end());
    const std::string ours = dir + "/xls-bench-ours.xlsx";
    const std::wstring wours(ours.begin(), ours.end());
    const std::string theirs = dir + "/xls-bench-openpyxl.xlsx";
    const int cols = 20;
    const int rows = cells / cols;

    {
        libxl::IBookT<wchar_t> *book = libxl::newBook(false);
        libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"Data", nullptr);
        libxl::IFormatT<wchar_t> *formats[20];
        for (int i = 0; i < 20; ++i) {
            formats[i] = book->addFormat(nullptr);
            libxl::IFontT<wchar_t> *font = book->addFont(nullptr);
            font->setBold(i % 2);
            font->setSize(9 + i % 5);
            formats[i]->setFont(font);
            formats[i]->setBorder(libxl::BorderStyle(1 + i % 3));
            formats[i]->setNumFormat(i % 4 == 0 ? book->addCustomNumFormat(L"0.000") : i % 4);
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                libxl::IFormatT<wchar_t> *f = formats[(r + c) % 20];
                if (c % 2)
                    sheet->writeStr(r, c, (L"t" + std::to_wstring((r * 7 + c) % 5000)).c_str(), f, libxl::CellText);
                else
                    sheet->writeNum(r, c, r * 0.5 + c, f);
            }
        for (int r = 0; r + 1 < rows; r += 500)
            sheet->setMerge(r, r + 1, 0, 1);
        if (!book->save(winput.c_str())) {
            std::fprintf(stderr, "cannot write the input: %ls\n", book->errorMessage());
            return 1;
        }
        book->release();
    }

    resetPeak();
    const long baseKb = statusKb("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    libxl::IBookT<wchar_t> *book = libxl::newBook(false);
    if (!book->load(winput.c_str())) {
        std::fprintf(stderr, "load failed: %ls\n", book->errorMessage());
        return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (!book->save(wours.c_str())) {
        std::fprintf(stderr, "save failed: %ls\n", book->errorMessage());
        return 1;
    }
    const auto t2 = std::chrono::steady_clock::now();
    const long peakKb = statusKb("VmHWM:");
    book->release();

    const std::string script = std::string(XLS_BENCH_SCRIPT);
    const std::string cmd = std::string(XLS_BENCH_PYTHON) + " '" + script + "' '" + input + "' '" + theirs + "'";
    const auto p0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const auto p1 = std::chrono::steady_clock::now();

    const double oursS = seconds(t0, t2), pyS = seconds(p0, p1);
    std::printf("cells: %d (%d rows x %d columns, 20 formats, %d merges)\n", rows * cols, rows, cols, (rows + 499) / 500);
    std::printf("engine load: %.3f s, save: %.3f s, load+save: %.3f s\n", seconds(t0, t1), seconds(t1, t2), oursS);
    if (rc == 0)
        std::printf("openpyxl load+save: %.3f s, ratio: %.1fx\n", pyS, pyS / oursS);
    else
        std::printf("openpyxl run failed (exit %d)\n", rc);
    std::printf("peak memory above baseline: %.1f MiB, %.1f bytes/cell\n", (peakKb - baseKb) / 1024.0,
                (peakKb - baseKb) * 1024.0 / (rows * cols));
    return 0;
}
