// gridlift-recognizer: recognises the table in one picture and writes it as a
// workbook. The recognition client starts it with OMP_THREAD_LIMIT=1 in its
// environment (the OCR library's OpenMP threads would otherwise fight our own
// thread pool) and stops it by killing it. With --job-on-input it is started ahead
// of its job: it loads the OCR model for its languages at once, then reads the
// workbook's path and the picture's path from stdin, a line each; input that ends
// first ends it quietly. It reports on stdout, one line each:
//   accepted            the picture was read
//   done <path>         the workbook was written
//   error <message>     a message for the user; the exit code is then 1
#include <TableRecognizer.h>
#include <TableWorkbookWriter.h>
#include <StageTrace.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Pictures of a page (a 4000-pixel area is 13 MB in grey) and their stages' copies are
// taken from the heap and handed back to it, not mapped and unmapped one by one: each
// unmapping stops every processor the engines load on, and every fresh mapping faults
// its pages in again.
constexpr int kHeapPictureBytes = 32 * 1024 * 1024; // the largest mmap threshold the allocator takes
constexpr int kHeapKeptBytes = 256 * 1024 * 1024;   // freed heap kept this far for the next picture

void report(const std::string &line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int usage()
{
    std::fputs("usage: gridlift-recognizer [--languages English,ChineseTaiwan] [--threads N]\n"
               "       [--no-highlight] [--low-confidence 0.6] (--output BOOK.xlsx PICTURE | --job-on-input)\n",
               stderr);
    return 2;
}

std::vector<std::string> splitList(const std::string &s)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(',', start);
        if (end == std::string::npos)
            end = s.size();
        if (end > start)
            out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// One line of stdin without its line end; false at the end of the input.
bool readInputLine(std::string *line)
{
    line->clear();
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        if (c == '\n')
            return true;
        line->push_back(char(c));
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // GRIDLIFT_KEEP_OPENMP is for measuring what the limit is worth.
    if (!getenv("OMP_THREAD_LIMIT") && !getenv("GRIDLIFT_KEEP_OPENMP")) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
    }
    gridlift::traceStage("recognizer-main");
    mallopt(M_MMAP_THRESHOLD, kHeapPictureBytes);
    mallopt(M_TRIM_THRESHOLD, kHeapKeptBytes);
    gridlift::RecognitionOptions options;
    gridlift::WorkbookOptions bookOptions;
    std::string output;
    std::string picture;
    bool jobOnInput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--languages" && hasValue)
            options.languages = splitList(argv[++i]);
        else if (arg == "--threads" && hasValue)
            options.threads = std::atoi(argv[++i]);
        else if (arg == "--output" && hasValue)
            output = argv[++i];
        else if (arg == "--tessdata" && hasValue)
            options.dataPath = argv[++i];
        else if (arg == "--low-confidence" && hasValue)
            bookOptions.lowConfidence = float(std::atof(argv[++i]));
        else if (arg == "--no-highlight")
            bookOptions.highlightLowConfidence = false;
        else if (arg == "--job-on-input")
            jobOnInput = true;
        else if (!arg.empty() && arg[0] != '-' && picture.empty())
            picture = arg;
        else
            return usage();
    }
    if (jobOnInput ? !output.empty() || !picture.empty() : output.empty() || picture.empty())
        return usage();

    options.pictureRead = [] { report("accepted"); };
    gridlift::TableRecognizer recognizer(options);
    if (jobOnInput) {
        recognizer.prepare();
        // No job: the engine loading meanwhile is not waited for.
        if (!readInputLine(&output) || !readInputLine(&picture) || output.empty() || picture.empty())
            std::_Exit(0);
        gridlift::traceStage("job-received");
    }
    gridlift::TableModel model;
    const gridlift::RecognitionError error = recognizer.recognizeFile(picture, model);
    if (error != gridlift::RecognitionError::None) {
        report("error " + gridlift::TableRecognizer::errorMessage(error));
        return 1;
    }
    // Written beside the target and renamed, so nobody sees half a workbook.
    const std::string part = output + ".part";
    const auto writeStart = std::chrono::steady_clock::now();
    gridlift::TableWorkbookWriter writer(bookOptions);
    std::string writeError;
    if (!writer.write(model, part, &writeError)) {
        std::fprintf(stderr, "%s\n", writeError.c_str());
        std::remove(part.c_str());
        report("error The result workbook could not be written.");
        return 1;
    }
    if (std::rename(part.c_str(), output.c_str()) != 0) {
        std::remove(part.c_str());
        report("error The result workbook could not be written.");
        return 1;
    }
    gridlift::traceStage("workbook-written");
    gridlift::tracePeakMemory("recognizer-peak-kib");
    const double writeMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - writeStart).count();
    const auto &t = recognizer.timings();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // One line of stage times for benchmarks; the client does not read it.
    std::fprintf(stderr,
                 "recognised %dx%d: load %.0f prepare %.0f layout %.0f engine-wait %.0f ocr %.0f write %.0f "
                 "total %.0f ms; %d lines, %d engines, peak %ld KiB\n",
                 model.rows, model.cols, t.loadMs, t.prepareMs, t.layoutMs, t.engineInitMs, t.ocrMs, writeMs,
                 t.totalMs + writeMs, t.lines, t.engines, usage.ru_maxrss);
    report("done " + output);
    // The engines' teardown hands their memory back piece by piece, while the client
    // waits for this process to end; the end of the process does it at once.
    std::_Exit(0);
}
