// Times a one-table conversion of a picture as the user waits for it, against the
// plain tesseract command-line tool (--psm 11) on the same picture. Both are whole
// processes (start, model loading, recognition, output), pinned to the same cores,
// run in pairs one after the other, and reported as medians with peak memory.
// The conversion's stages come from the recognition helper run on the picture the
// conversion hands it (the same JPEG), and the rest of the conversion process.
//
//   gridlift-ocr-bench [--runs N] [--cores 0-3] [--one-core 2] [--languages English] PICTURE...
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <vector>

namespace {

struct Run {
    double ms = -1;      // wall time; -1 when the process failed
    long peakKiB = 0;    // largest resident size of the process and its children
    QString errorOutput; // what it wrote to stderr
};

// Runs program with args on the given cores, its stdout discarded, stderr kept.
Run runPinned(const QString &program, const QStringList &args, const std::vector<int> &cores,
              const QString &stderrFile)
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const QByteArray errPath = QFile::encodeName(stderrFile);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c : cores)
            CPU_SET(c, &set);
        sched_setaffinity(0, sizeof(set), &set);
        const int devNull = open("/dev/null", O_WRONLY);
        const int err = open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devNull, 1);
        dup2(err >= 0 ? err : devNull, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    QFile err(stderrFile);
    if (err.open(QIODevice::ReadOnly))
        run.errorOutput = QString::fromUtf8(err.readAll());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.ms = ms;
    run.peakKiB = usage.ru_maxrss;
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

struct Paired {
    double tesseract = -1, ours = -1;
    long tesseractPeak = 0, oursPeak = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("pictures", "Pictures of tables.");
    QCommandLineOption runsOpt("runs", "Pairs of runs per figure (median).", "n", "5");
    QCommandLineOption coresOpt("cores", "The cores of the main comparison.", "list", "0-3");
    QCommandLineOption oneOpt("one-core", "The core of the one-core comparison.", "n", "0");
    QCommandLineOption langOpt("languages", "Languages of the conversion (tesseract: eng).", "list", "English");
    QCommandLineOption tessLangOpt("tesseract-languages", "Languages for tesseract.", "list", "eng");
    parser.addOptions({runsOpt, coresOpt, oneOpt, langOpt, tessLangOpt});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOpt).toInt());
    const QString bin = QCoreApplication::applicationDirPath();
    const QString convert = bin + "/gridlift-convert";
    const QString helper = bin + "/gridlift-recognizer";
    QTemporaryDir temp;
    const QString errFile = temp.filePath("stderr.txt");
    QTextStream out(stdout);

    const std::vector<int> many = parseCores(parser.value(coresOpt));
    const std::vector<int> one{parser.value(oneOpt).toInt()};
    out << "whole processes, " << runs << " pairs per figure (median); ms; peak in MiB\n";

    auto paired = [&](const QString &picture, const std::vector<int> &cores) {
        std::vector<double> tess, ours;
        Paired p;
        for (int i = 0; i < runs; ++i) {
            const Run t = runPinned("tesseract", {picture, "stdout", "--psm", "11", "-l", parser.value(tessLangOpt)},
                                    cores, errFile);
            const Run o = runPinned(convert,
                                    {"--languages", parser.value(langOpt), "--save-dir", temp.filePath("books"), picture},
                                    cores, errFile);
            if (t.ms >= 0)
                tess.push_back(t.ms);
            if (o.ms >= 0)
                ours.push_back(o.ms);
            p.tesseractPeak = std::max(p.tesseractPeak, t.peakKiB);
            p.oursPeak = std::max(p.oursPeak, o.peakKiB);
        }
        p.tesseract = median(tess);
        p.ours = median(ours);
        return p;
    };

    double sumT4 = 0, sumO4 = 0, sumT1 = 0, sumO1 = 0;
    for (const QString &picture : parser.positionalArguments()) {
        const QString name = QFileInfo(picture).completeBaseName();
        const QImage image(picture);
        out << "\n" << name << " (" << image.width() << "x" << image.height() << ")\n";
        out.flush();
        const Paired four = paired(picture, many);
        const Paired single = paired(picture, one);
        out << QString("  %1 cores: tesseract %2 ms (%3 MiB), conversion %4 ms (%5 MiB), ratio %6\n")
                   .arg(many.size())
                   .arg(four.tesseract, 0, 'f', 0)
                   .arg(four.tesseractPeak / 1024.0, 0, 'f', 0)
                   .arg(four.ours, 0, 'f', 0)
                   .arg(four.oursPeak / 1024.0, 0, 'f', 0)
                   .arg(four.ours / four.tesseract, 0, 'f', 2);
        out << QString("  1 core:  tesseract %1 ms, conversion %2 ms, ratio %3\n")
                   .arg(single.tesseract, 0, 'f', 0)
                   .arg(single.ours, 0, 'f', 0)
                   .arg(single.ours / single.tesseract, 0, 'f', 2);
        sumT4 += four.tesseract;
        sumO4 += four.ours;
        sumT1 += single.tesseract;
        sumO1 += single.ours;

        // Stages: the helper on the JPEG the conversion makes of the picture.
        const QString jpeg = temp.filePath(name + ".jpeg");
        image.save(jpeg);
        std::vector<double> helperMs;
        QString stages;
        long helperPeak = 0;
        for (int i = 0; i < runs; ++i) {
            const Run h = runPinned(helper, {"--languages", parser.value(langOpt), "--output", temp.filePath("h.xlsx"), jpeg},
                                    many, errFile);
            if (h.ms < 0)
                continue;
            helperMs.push_back(h.ms);
            helperPeak = std::max(helperPeak, h.peakKiB);
            const QRegularExpressionMatch m = QRegularExpression("recognised [^:]*: (.*)").match(h.errorOutput);
            if (m.hasMatch() && helperMs.size() == size_t(runs / 2 + 1))
                stages = m.captured(1).trimmed();
        }
        const double helperWall = median(helperMs);
        out << QString("  stages (%1 cores): helper process %2 ms (%3 MiB): %4\n")
                   .arg(many.size())
                   .arg(helperWall, 0, 'f', 0)
                   .arg(helperPeak / 1024.0, 0, 'f', 0)
                   .arg(stages);
        out << QString("  conversion process outside the helper (start, reading, picture, filing): %1 ms\n")
                   .arg(four.ours - helperWall, 0, 'f', 0);
        out.flush();
    }
    out << QString("\ntotal: %1 cores ratio %2 (tesseract %3 ms, conversion %4 ms); 1 core ratio %5 (%6 ms, %7 ms)\n")
               .arg(many.size())
               .arg(sumO4 / sumT4, 0, 'f', 2)
               .arg(sumT4, 0, 'f', 0)
               .arg(sumO4, 0, 'f', 0)
               .arg(sumO1 / sumT1, 0, 'f', 2)
               .arg(sumT1, 0, 'f', 0)
               .arg(sumO1, 0, 'f', 0);
    return 0;
}
