// Times the table recognition against the plain tesseract command-line tool on
// the same pictures, side by side in one run. Both are timed as whole processes
// (start, model loading, recognition, output), the way a conversion runs them.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

// Median wall time of runs of one command, in ms; -1 when it fails.
double timeCommand(const QString &program, const QStringList &args, const QProcessEnvironment &env, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return -1;
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("pictures", "Pictures of tables.");
    QCommandLineOption runsOpt("runs", "Runs per measurement (median).", "n", "3");
    QCommandLineOption langOpt("languages", "Languages for both tools.", "list", "English");
    QCommandLineOption recognizerOpt("recognizer", "The recognition helper.", "path",
                                     QCoreApplication::applicationDirPath() + "/gridlift-recognizer");
    QCommandLineOption ompOpt("with-openmp", "Also time the helper with the OCR library's OpenMP threads on.");
    parser.addOptions({runsOpt, langOpt, recognizerOpt, ompOpt});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOpt).toInt());
    const QString languages = parser.value(langOpt);
    const QString tessLang = languages == "English" ? "eng" : languages;
    QTextStream out(stdout);
    QTemporaryDir temp;

    QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    plain.remove("OMP_THREAD_LIMIT");
    QProcessEnvironment limited = plain;
    limited.insert("OMP_THREAD_LIMIT", "1");
    QProcessEnvironment openmp = plain;
    openmp.insert("GRIDLIFT_KEEP_OPENMP", "1");

    out << "cores: " << QThread::idealThreadCount() << ", runs per figure: " << runs << " (median), times in ms\n";
    out << QString("%1 %2 %3 %4 %5 %6%7\n")
               .arg("picture", -40)
               .arg("tesseract", 10)
               .arg("ours x4", 9)
               .arg("ratio", 6)
               .arg("ours x1", 9)
               .arg("ratio", 6)
               .arg(parser.isSet(ompOpt) ? "  ours x4 +OpenMP" : "");
    double sumTess = 0, sum4 = 0, sum1 = 0;
    for (const QString &picture : parser.positionalArguments()) {
        const QString book = temp.filePath("bench.xlsx");
        const double tess = timeCommand("tesseract", {picture, "stdout", "-l", tessLang}, plain, runs);
        const QStringList args4{"--languages", languages, "--threads", "4", "--output", book, picture};
        const QStringList args1{"--languages", languages, "--threads", "1", "--output", book, picture};
        const double ours4 = timeCommand(parser.value(recognizerOpt), args4, limited, runs);
        const double ours1 = timeCommand(parser.value(recognizerOpt), args1, limited, runs);
        QString omp;
        if (parser.isSet(ompOpt))
            omp = QString("  %1").arg(timeCommand(parser.value(recognizerOpt), args4, openmp, runs), 10, 'f', 0);
        out << QString("%1 %2 %3 %4 %5 %6%7\n")
                   .arg(QDir(picture).dirName().left(40), -40)
                   .arg(tess, 10, 'f', 0)
                   .arg(ours4, 9, 'f', 0)
                   .arg(ours4 / tess, 6, 'f', 2)
                   .arg(ours1, 9, 'f', 0)
                   .arg(ours1 / tess, 6, 'f', 2)
                   .arg(omp);
        out.flush();
        sumTess += tess;
        sum4 += ours4;
        sum1 += ours1;
    }
    out << QString("%1 %2 %3 %4 %5 %6\n")
               .arg("total", -40)
               .arg(sumTess, 10, 'f', 0)
               .arg(sum4, 9, 'f', 0)
               .arg(sum4 / sumTess, 6, 'f', 2)
               .arg(sum1, 9, 'f', 0)
               .arg(sum1 / sumTess, 6, 'f', 2);
    return 0;
}
