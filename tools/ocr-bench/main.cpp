// Times a one-table conversion of a picture as the user waits for it, against the
// plain tesseract command-line tool (--psm 11) on the same picture. Both are whole
// processes (start, model loading, recognition, output), pinned to the same cores,
// run in pairs one after the other (ours, theirs, ours, theirs), and reported as
// medians with the peak memory of each side. Every conversion files into a fresh
// save folder, as a first conversion of the picture does; the area is the whole picture,
// as a user draws it over the table. The conversion's stages
// come from its own stage marks (GRIDLIFT_STAGE_TRACE), so they add up to its wall time.
//
//   gridlift-ocr-bench [--runs N] [--cores 12-15] [--one-core 15] [--languages English] PICTURE...
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <vector>

namespace {

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

struct Run {
    double ms = -1;      // wall time; -1 when the process failed
    double startMs = 0;  // monotonic clock at the start
    long peakKiB = 0;    // largest resident size of the process and its children
};

// The peak memory of a whole process comes from /usr/bin/time, whose child starts small:
// a child forked from this program would count this program's pages as its own.
const char kTimeTool[] = "/usr/bin/time";

long readPeak(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split('\n').last().toLong() : 0;
}

// Runs program with args on the given cores, stdout and stderr discarded; with a
// trace file, the program's stage marks go there.
Run runPinned(const QString &program, const QStringList &args, const std::vector<int> &cores,
              const QString &peakFile, const QString &traceFile = QString())
{
    const bool timed = access(kTimeTool, X_OK) == 0;
    std::vector<QByteArray> storage;
    if (timed)
        storage = {kTimeTool, "-f", "%M", "-o", QFile::encodeName(peakFile)};
    storage.push_back(QFile::encodeName(program));
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const QByteArray trace = QFile::encodeName(traceFile);

    Run run;
    run.startMs = monotonicMs();
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c : cores)
            CPU_SET(c, &set);
        sched_setaffinity(0, sizeof(set), &set);
        if (!trace.isEmpty())
            setenv("GRIDLIFT_STAGE_TRACE", trace.constData(), 1);
        else
            unsetenv("GRIDLIFT_STAGE_TRACE");
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    const double ms = monotonicMs() - run.startMs;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.ms = ms;
    run.peakKiB = timed ? readPeak(peakFile) : usage.ru_maxrss;
    return run;
}

std::vector<int> parseCores(const QString &text)
{
    std::vector<int> cores;
    for (const QString &part : text.split(',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split('-');
        const int a = range.front().toInt();
        const int b = range.back().toInt();
        for (int c = a; c <= b; ++c)
            cores.push_back(c);
    }
    return cores;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The stages of one conversion, each ended by a mark, in the order they happen.
struct Stage {
    const char *label;
    const char *mark; // nullptr: the end of the process
};
const Stage kStages[] = {
    {"process start, libraries", "convert-main"},
    {"application, settings", "settings-read"},
    {"picture open", "document-open"},
    {"table detection", "tables-found"},
    {"area cut", "area-rendered"},
    {"JPEG write", "picture-written"},
    {"helper start", "recognizer-main"},
    {"job to the helper", "job-received"},
    {"decode to grey", "picture-decoded"},
    {"working picture", "picture-prepared"},
    {"layout", "layout-done"},
    {"wait for OCR models", "engine-ready"},
    {"OCR", "ocr-done"},
    {"workbook write", "workbook-written"},
    {"helper exit", "recognizer-ended"},
    {"normaliser, filing", "filed"},
    {"exit", nullptr},
};

// One traced conversion: first time of each mark (ms, monotonic) and the processes' peaks.
struct Trace {
    QMap<QString, double> marks;
    QMap<QString, long> peakKiB;
    double firstModelMs = -1;
};

Trace readTrace(const QString &path)
{
    Trace t;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return t;
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
        if (parts.size() < 3)
            continue;
        const double ms = parts[1].toLongLong() / 1000.0;
        const QString name = QString::fromLatin1(parts[2]);
        if (name.endsWith(QLatin1String("-peak-kib")) && parts.size() > 3)
            t.peakKiB[name.left(name.size() - 9)] = parts[3].toLong();
        else if (name == QLatin1String("ocr-model-loaded") && t.firstModelMs < 0)
            t.firstModelMs = ms;
        else if (!t.marks.contains(name))
            t.marks[name] = ms;
    }
    return t;
}

struct Side {
    std::vector<double> ms;
    long peakKiB = 0;
};

struct Figures {
    Side tesseract, ours;
    long convertPeak = 0, helperPeak = 0;
    std::vector<std::vector<double>> stages{std::size(kStages)};
    std::vector<double> modelLoading; // helper start to the first model loaded, alongside the work
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("pictures", "Pictures of tables.");
    QCommandLineOption runsOpt("runs", "Pairs of runs per figure (median).", "n", "5");
    QCommandLineOption coresOpt("cores", "The cores of the main comparison.", "list", "12-15");
    QCommandLineOption oneOpt("one-core", "The core of the one-core comparison.", "n", "15");
    QCommandLineOption langOpt("languages", "Languages of the conversion (tesseract: eng).", "list", "English");
    QCommandLineOption tessLangOpt("tesseract-languages", "Languages for tesseract.", "list", "eng");
    QCommandLineOption dirOpt("program-dir", "The program folder whose gridlift-convert is timed (default: this one's).",
                              "dir");
    parser.addOptions({runsOpt, coresOpt, oneOpt, langOpt, tessLangOpt, dirOpt});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOpt).toInt());
    const QString convert = (parser.isSet(dirOpt) ? QFileInfo(parser.value(dirOpt)).absoluteFilePath()
                                                  : QCoreApplication::applicationDirPath())
                            + "/gridlift-convert";
    QTemporaryDir temp;
    const QString peakFile = temp.filePath("peak");
    const QString tesseract = QStandardPaths::findExecutable("tesseract");
    QTextStream out(stdout);
    if (tesseract.isEmpty()) {
        out << "tesseract is not installed\n";
        return 1;
    }

    const std::vector<int> many = parseCores(parser.value(coresOpt));
    const std::vector<int> one{parser.value(oneOpt).toInt()};
    out << "whole processes, " << runs << " pairs per figure (ours, tesseract, ...; median); ms; peak in MiB\n";

    int serial = 0;
    // The table is the whole picture, as a user draws the area over it.
    auto measure = [&](const QString &picture, const QString &area, const std::vector<int> &cores) {
        Figures f;
        for (int i = 0; i < runs; ++i) {
            const QString save = temp.filePath(QString("books-%1").arg(++serial));
            const QString trace = temp.filePath(QString("trace-%1").arg(serial));
            const Run o = runPinned(convert,
                                    {"--languages", parser.value(langOpt), "--area", area, "--save-dir", save, picture},
                                    cores, peakFile, trace);
            const Run t = runPinned(tesseract, {picture, "stdout", "--psm", "11", "-l", parser.value(tessLangOpt)},
                                    cores, peakFile);
            if (o.ms >= 0) {
                f.ours.ms.push_back(o.ms);
                const Trace tr = readTrace(trace);
                double previous = o.startMs;
                for (size_t s = 0; s < std::size(kStages); ++s) {
                    const QString mark = QString::fromLatin1(kStages[s].mark ? kStages[s].mark : "");
                    // A stage without its mark, or whose mark came earlier (a helper started
                    // ahead of its job), counts with the next.
                    if (kStages[s].mark && (!tr.marks.contains(mark) || tr.marks.value(mark) < previous))
                        continue;
                    const double end = kStages[s].mark ? tr.marks.value(mark) : o.startMs + o.ms;
                    f.stages[s].push_back(end - previous);
                    previous = end;
                }
                if (tr.firstModelMs >= 0 && tr.marks.contains("recognizer-main"))
                    f.modelLoading.push_back(tr.firstModelMs - tr.marks.value("recognizer-main"));
                f.convertPeak = std::max(f.convertPeak, tr.peakKiB.value("convert"));
                f.helperPeak = std::max(f.helperPeak, tr.peakKiB.value("recognizer"));
            }
            f.ours.peakKiB = std::max(f.ours.peakKiB, o.peakKiB);
            if (t.ms >= 0)
                f.tesseract.ms.push_back(t.ms);
            f.tesseract.peakKiB = std::max(f.tesseract.peakKiB, t.peakKiB);
            QDir(save).removeRecursively();
            QFile::remove(trace);
        }
        return f;
    };
    auto mib = [](long kib) { return QString::number(kib / 1024.0, 'f', 0); };

    double sum[2][2] = {};
    for (const QString &picture : parser.positionalArguments()) {
        const QSize size = QImageReader(picture).size();
        out << "\n" << QFileInfo(picture).completeBaseName() << " (" << size.width() << "x" << size.height() << ")\n";
        out.flush();
        const QString area = QString("0,0,%1,%2").arg(size.width()).arg(size.height());
        const Figures figures[2] = {measure(picture, area, many), measure(picture, area, one)};
        for (int k = 0; k < 2; ++k) {
            const Figures &f = figures[k];
            const double ours = median(f.ours.ms), tess = median(f.tesseract.ms);
            sum[k][0] += ours;
            sum[k][1] += tess;
            out << QString("  %1: conversion %2 ms (peak %3 MiB: converter %4, helper %5), tesseract %6 ms "
                           "(peak %7 MiB), ratio %8\n")
                       .arg(k == 0 ? QString("%1 cores").arg(many.size()) : QString("1 core"))
                       .arg(ours, 0, 'f', 0)
                       .arg(mib(f.ours.peakKiB), mib(f.convertPeak), mib(f.helperPeak))
                       .arg(tess, 0, 'f', 0)
                       .arg(mib(f.tesseract.peakKiB))
                       .arg(tess > 0 ? ours / tess : 0.0, 0, 'f', 2);
            for (size_t s = 0; s < std::size(kStages); ++s) {
                if (!f.stages[s].empty())
                    out << QString("      %1 %2 ms\n").arg(kStages[s].label, -26).arg(median(f.stages[s]), 7, 'f', 1);
            }
            if (!f.modelLoading.empty())
                out << QString("      (first OCR model loaded %1 ms after the helper started, alongside the work)\n")
                           .arg(median(f.modelLoading), 0, 'f', 1);
        }
        out.flush();
    }
    out << QString("\ntotal: %1 cores ratio %2 (conversion %3 ms, tesseract %4 ms); 1 core ratio %5 (%6 ms, %7 ms)\n")
               .arg(many.size())
               .arg(sum[0][0] / sum[0][1], 0, 'f', 2)
               .arg(sum[0][0], 0, 'f', 0)
               .arg(sum[0][1], 0, 'f', 0)
               .arg(sum[1][0] / sum[1][1], 0, 'f', 2)
               .arg(sum[1][0], 0, 'f', 0)
               .arg(sum[1][1], 0, 'f', 0);
    return 0;
}
