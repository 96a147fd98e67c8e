// Load + save of a generated 200,000-cell workbook as the user waits for it: a whole
// process of the engine against a whole process of openpyxl doing the same, pinned to
// the same cores, in pairs (ours, theirs, ours, theirs), with medians, the peak resident
// memory of each process (and per cell), and a check that both saved the same values.
// Usage: xls-bench [--runs N] [--cores LIST] [cells] [folder]
//        xls-bench --load-save IN OUT     (the engine's side, one whole process)
#include <SheetEngine.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

// Widens byte by byte, each char becoming one wchar_t, so paths have to be plain ASCII.
std::wstring wide(const std::string &s)
{
    return std::wstring(s.begin(), s.end());
}

// Only the difference of two results means anything; the monotonic clock does not jump when the
// wall clock is set.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The result becomes the exit status of the child process, and runPinned counts a run only when
// that status is 0.
int loadSave(const std::string &in, const std::string &out)
{
    libxl::IBookT<wchar_t> *book = libxl::newBook(false);
    if (!book->load(wide(in).c_str())) {
        std::fprintf(stderr, "load failed: %ls\n", book->errorMessage());
        return 1;
    }
    if (!book->save(wide(out).c_str())) {
        std::fprintf(stderr, "save failed: %ls\n", book->errorMessage());
        return 1;
    }
    book->release();
    return 0;
}

// Content depends only on rows and cols, so repeated benchmarks load the same values.
bool writeInput(const std::string &path, int rows, int cols)
{
    libxl::IBookT<wchar_t> *book = libxl::newBook(false);
    libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"Data", nullptr);
    libxl::IFormatT<wchar_t> *formats[20];
    // The formats differ by index: i = 7 gives bold, size 11, border style 2 and number format 3.
    // Where i % 4 is 0, the custom format's id is used instead.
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
            // With 20 columns each row uses all 20 formats, shifted by one from the row above.
            libxl::IFormatT<wchar_t> *f = formats[(r + c) % 20];
            // Odd columns hold text, even ones numbers: row 3 has "t22" in column 1 and 3.5 in
            // column 2. The modulo limits the texts to 5000 different ones, so large inputs repeat
            // strings.
            if (c % 2)
                sheet->writeStr(r, c, (L"t" + std::to_wstring((r * 7 + c) % 5000)).c_str(), f, libxl::CellText);
            else
                sheet->writeNum(r, c, r * 0.5 + c, f);
        }
    // The condition keeps the second merged row inside the data: 10,000 rows give merges at 0,
    // 500, up to 9500, 20 in all.
    for (int r = 0; r + 1 < rows; r += 500)
        sheet->setMerge(r, r + 1, 0, 1);
    const bool ok = book->save(wide(path).c_str());
    if (!ok)
        std::fprintf(stderr, "cannot write the input: %ls\n", book->errorMessage());
    // Released only after the error message has been read from the book.
    book->release();
    return ok;
}

struct Run {
    double seconds = -1; // -1: the process failed
    long peakKiB = 0;
};

// The peak memory of a whole process comes from /usr/bin/time, whose child starts small:
// a child forked from this program would count this program's pages as its own.
const char kTimeTool[] = "/usr/bin/time";

// Runs one command to its end and measures it. args[0] must be a path, since execv does not search
// PATH; args is a copy because the timing prefix goes in front.
Run runPinned(std::vector<std::string> args, const std::vector<int> &cores, const std::string &peakFile)
{
    const bool timed = access(kTimeTool, X_OK) == 0;
    if (timed)
        args.insert(args.begin(), {kTimeTool, "-f", "%M", "-o", peakFile});
    // These pointers lead into the strings of args, so args must not change from here until the
    // exec.
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    Run run;
    // Taken before the fork, so process start and exit count as part of the wait.
    const double start = monotonicSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        // Affinity survives exec and is inherited, so the time tool and the command it starts stay
        // on the same cores. An empty list leaves the affinity as it was.
        if (!cores.empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int c : cores)
                CPU_SET(c, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        // Only standard output is dropped; error messages of the child still reach the terminal.
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, and 127 marks the run as failed.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    // A signal or a non-zero status leaves seconds at -1.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.seconds = monotonicSeconds() - start;
    // Linux gives this in KiB. It stands when the time tool is absent and is replaced below when
    // its file can be read.
    run.peakKiB = usage.ru_maxrss;
    if (FILE *f = timed ? std::fopen(peakFile.c_str(), "r") : nullptr) {
        long kib = 0;
        char line[128];
        while (std::fgets(line, sizeof line, f))
            kib = std::atol(line); // the last line; a failed run adds a line before it
        std::fclose(f);
        run.peakKiB = kib;
    }
    return run;
}

// Accepts numbers and ranges separated by commas: "0-2,5" gives 0, 1, 2, 5. A range that runs
// backwards adds nothing.
std::vector<int> parseCores(const char *text)
{
    std::vector<int> cores;
    std::string s(text);
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find(',', start);
        if (end == std::string::npos)
            end = s.size();
        const std::string part = s.substr(start, end - start);
        const size_t dash = part.find('-');
        const int a = std::atoi(part.c_str());
        const int b = dash == std::string::npos ? a : std::atoi(part.c_str() + dash + 1);
        for (int c = a; c <= b; ++c)
            cores.push_back(c);
        start = end + 1;
    }
    return cores;
}

// Sorts its own copy. An even count takes the upper middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string selfPath()
{
    char buffer[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

} // namespace

int main(int argc, char **argv)
{
    // Checked before the options, because runPinned starts this same program in this mode.
    if (argc == 4 && std::strcmp(argv[1], "--load-save") == 0)
        return loadSave(argv[2], argv[3]);
    int runs = 5;
    std::vector<int> cores;
    std::vector<const char *> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cores") == 0 && i + 1 < argc)
            cores = parseCores(argv[++i]);
        else
            positional.push_back(argv[i]);
    }
    const int cells = positional.size() > 0 ? std::atoi(positional[0]) : 200000;
    const std::string dir = positional.size() > 1 ? positional[1] : "/tmp";
    const std::string input = dir + "/xls-bench-input.xlsx";
    const std::string ours = dir + "/xls-bench-ours.xlsx";
    const std::string theirs = dir + "/xls-bench-openpyxl.xlsx";
    const std::string peakFile = dir + "/xls-bench-peak.txt";
    const int cols = 20;
    // Rounds down to whole rows: 210 cells become 10 rows, and 200 cells are reported.
    const int rows = cells / cols;
    if (!writeInput(input, rows, cols))
        return 1;

    const std::string self = selfPath();
    std::vector<double> oursS, theirsS;
    long oursPeak = 0, theirsPeak = 0;
    for (int i = 0; i < runs; ++i) {
        // Alternating the two sides spreads slow changes in machine load over both.
        const Run o = runPinned({self, "--load-save", input, ours}, cores, peakFile);
        const Run t = runPinned({XLS_BENCH_PYTHON, XLS_BENCH_SCRIPT, input, theirs}, cores, peakFile);
        // Failed runs stay out of the median, while their peak memory still counts below.
        if (o.seconds >= 0)
            oursS.push_back(o.seconds);
        if (t.seconds >= 0)
            theirsS.push_back(t.seconds);
        oursPeak = std::max(oursPeak, o.peakKiB);
        theirsPeak = std::max(theirsPeak, t.peakKiB);
    }
    const int n = rows * cols;
    std::printf("cells: %d (%d rows x %d columns, 20 formats, %d merges); whole processes, %d pairs, median\n", n, rows,
                cols, (rows + 499) / 500, runs);
    if (oursS.empty()) {
        std::printf("the engine's load+save failed\n");
        return 1;
    }
    const double o = median(oursS), t = median(theirsS);
    // 102,400 KiB over 200,000 cells prints as 100.0 MiB and 524 bytes per cell.
    std::printf("engine load+save: %.3f s, peak %.1f MiB (%.0f bytes/cell)\n", o, oursPeak / 1024.0,
                oursPeak * 1024.0 / n);
    if (!theirsS.empty())
        std::printf("openpyxl load+save: %.3f s, peak %.1f MiB (%.0f bytes/cell); openpyxl takes %.1fx as long\n", t,
                    theirsPeak / 1024.0, theirsPeak * 1024.0 / n, t / o);
    else
        std::printf("openpyxl run failed\n");
    // Each run overwrites its output, so this compares the files left after the last pair. The
    // exit status is the answer.
    const Run same = runPinned({XLS_BENCH_PYTHON, XLS_BENCH_SAME_CONTENT, ours, theirs}, cores, peakFile);
    std::printf("same values in both results: %s\n", same.seconds >= 0 ? "yes" : "no");
    return 0;
}
