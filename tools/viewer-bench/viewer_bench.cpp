// Times the document viewer on a generated 100-page PDF: opening to the first painted page,
// turning pages, and rendering a whole page to a PNG file next to pdftoppm at the same size,
// both as whole processes pinned to the same cores, run in pairs (ours, pdftoppm, ...),
// with the peak memory of each process and a check that both files have the same size.
//
//   viewer-bench [--pages N] [--runs N] [--cores 12-15] [--pdf FILE]
//
// --pdf adds the render comparison for a given document's first page. Runs offscreen unless a
// platform is set.

#include <OrbPdfViewer.h>
#include <ZebPdfPage.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QTextStream out(stdout);

bool writePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    if (!p.isActive())
        return false;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
        p.drawText(QPointF(60, 80), QStringLiteral("Quarterly figures, page %1").arg(page));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        p.setPen(QPen(Qt::black, 0.5));
        // A dense table: 40 rows x 7 columns of numbers with rules.
        for (int row = 0; row <= 40; ++row)
            p.drawLine(QPointF(50, 110 + row * 17), QPointF(545, 110 + row * 17));
        for (int col = 0; col <= 7; ++col)
            p.drawLine(QPointF(50 + col * 70.7, 110), QPointF(50 + col * 70.7, 790));
        for (int row = 0; row < 40; ++row)
            for (int col = 0; col < 7; ++col)
                p.drawText(QPointF(54 + col * 70.7, 123 + row * 17),
                           QString::number((page * 7919 + row * 104729 + col * 1299709) % 1000000 / 100.0, 'f', 2));
    }
    return p.end();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds until the viewer reports the shown page painted at full resolution.
double untilPainted(OrbPdfViewer &viewer, const std::function<void()> &action)
{
    QElapsedTimer timer;
    bool done = false;
    const auto connection = QObject::connect(&viewer, &ZebPdfViewer::pageRendered, [&done]() { done = true; });
    timer.start();
    action();
    while (!done && timer.elapsed() < 30000) {
        viewer.viewport()->repaint();
        if (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(connection);
    return done ? ms : -1;
}

struct RenderFigures {
    double ours = 0, oursWarm = 0, poppler = 0;
    long oursPeakKiB = 0, popplerPeakKiB = 0;
    QSize size;
    bool sameSize = false; // both files hold a picture of this size
};

std::vector<int> g_cores; // empty: wherever the system runs them

// Renders the first page of pdf with its long side at longSide pixels into a PNG file:
// what one whole process of ours does, as pdftoppm does for its own.
int renderPageToFile(const QString &pdf, int longSide, const QString &output)
{
    OrbPdfViewer viewer;
    if (!viewer.open(pdf))
        return 1;
    const ZebPdfPage page = viewer.currentPageObj();
    const QSizeF ps = page.rect().size();
    const double s = longSide / qMax(ps.width(), ps.height());
    const QImage image = page.renderToImage(ps.width() * s, ps.height() * s, ZebPdfPage::RenderForRecognition);
    return !image.isNull() && image.save(output, "PNG") ? 0 : 1;
}

// Milliseconds of a whole process on g_cores (-1 when it failed); *peakKiB its largest resident size.
// The peak memory comes from /usr/bin/time, whose child starts small: a child forked from
// this program would count this program's pages (hundreds of megabytes) as its own.
double timeProcess(const QString &program, const QStringList &args, long *peakKiB)
{
    static const QByteArray timeTool("/usr/bin/time");
    const bool timed = access(timeTool.constData(), X_OK) == 0;
    const QString peakFile = QDir::temp().filePath(QStringLiteral("viewer-bench-peak-%1").arg(getpid()));
    std::vector<QByteArray> storage;
    if (timed)
        storage = {timeTool, "-f", "%M", "-o", QFile::encodeName(peakFile)};
    storage.push_back(QFile::encodeName(program));
    for (const QString &a : args)
        storage.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!g_cores.empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int c : g_cores)
                CPU_SET(c, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return -1;
    const double ms = t.nsecsElapsed() / 1e6;
    long peak = usage.ru_maxrss;
    QFile file(peakFile);
    if (timed && file.open(QIODevice::ReadOnly))
        peak = file.readAll().trimmed().split('\n').last().toLong();
    file.remove();
    *peakKiB = std::max(*peakKiB, peak);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// Both sides as whole processes, one after the other in pairs, each writing the page
// as a PNG file of the same size.
RenderFigures compareRender(const QString &pdf, int longSide, int runs)
{
    RenderFigures f;
    std::vector<double> ours, warm, pop;
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    QTemporaryDir dir;
    {
        OrbPdfViewer viewer;
        viewer.open(pdf);
        const ZebPdfPage page = viewer.currentPageObj();
        const QSizeF ps = page.rect().size();
        const double s = longSide / qMax(ps.width(), ps.height());
        for (int run = 0; run < runs; ++run) {
            // For reference: the render alone, with the document already open.
            QElapsedTimer t;
            t.start();
            const QImage image = page.renderToImage(ps.width() * s, ps.height() * s, ZebPdfPage::RenderForRecognition);
            warm.push_back(t.nsecsElapsed() / 1e6);
            f.size = image.size();
        }
    }
    for (int run = 0; run < runs; ++run) {
        const double o = timeProcess(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--render-page"), pdf, QStringLiteral("--long-side"),
                                      QString::number(longSide), QStringLiteral("--output"), dir.filePath("ours.png")},
                                     &f.oursPeakKiB);
        if (o >= 0)
            ours.push_back(o);
        if (!pdftoppm.isEmpty()) {
            const double p = timeProcess(pdftoppm, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                    QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-scale-to-x"),
                                                    QString::number(f.size.width()), QStringLiteral("-scale-to-y"),
                                                    QString::number(f.size.height()), pdf, dir.filePath("poppler")},
                                         &f.popplerPeakKiB);
            if (p >= 0)
                pop.push_back(p);
        }
    }
    f.sameSize = QImageReader(dir.filePath("ours.png")).size() == f.size
                 && QImageReader(dir.filePath("poppler.png")).size() == f.size;
    f.ours = median(ours);
    f.oursWarm = median(warm);
    f.poppler = median(pop);
    return f;
}

void printRender(const QString &label, const RenderFigures &f)
{
    out << QStringLiteral("%1  %2x%3 px PNG%4, whole processes: ours %5 ms (peak %6 MiB), pdftoppm %7 ms (peak %8 MiB), "
                          "ratio %9 (for reference, our render alone with the document open: %10 ms)\n")
               .arg(label, -22)
               .arg(f.size.width())
               .arg(f.size.height())
               .arg(f.sameSize ? QString() : QStringLiteral(" (the files differ in size!)"))
               .arg(f.ours, 0, 'f', 1)
               .arg(f.oursPeakKiB / 1024.0, 0, 'f', 0)
               .arg(f.poppler, 0, 'f', 1)
               .arg(f.popplerPeakKiB / 1024.0, 0, 'f', 0)
               .arg(f.poppler > 0 ? f.ours / f.poppler : 0.0, 0, 'f', 2)
               .arg(f.oursWarm, 0, 'f', 1);
}

double peakMb()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return self.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("pages"), QStringLiteral("Pages of the generated PDF."), QStringLiteral("n"), QStringLiteral("100")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Repetitions of each render."), QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("pdf"), QStringLiteral("Also compare rendering of this PDF."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("cores"), QStringLiteral("Cores the render processes run on, e.g. 12-15."), QStringLiteral("list")});
    parser.addOption({QStringLiteral("render-page"), QStringLiteral("Only render this PDF's first page to --output."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("long-side"), QStringLiteral("Long side of --render-page, pixels."), QStringLiteral("n"), QStringLiteral("4000")});
    parser.addOption({QStringLiteral("output"), QStringLiteral("PNG file of --render-page."), QStringLiteral("file")});
    parser.process(app);
    if (parser.isSet(QStringLiteral("render-page")))
        return renderPageToFile(parser.value(QStringLiteral("render-page")), parser.value(QStringLiteral("long-side")).toInt(),
                                parser.value(QStringLiteral("output")));
    const int pages = qMax(2, parser.value(QStringLiteral("pages")).toInt());
    const int runs = qMax(1, parser.value(QStringLiteral("runs")).toInt());
    for (const QString &part : parser.value(QStringLiteral("cores")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.split(QLatin1Char('-'));
        for (int c = range.front().toInt(); c <= range.back().toInt(); ++c)
            g_cores.push_back(c);
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
    if (!writePdf(pdf, pages)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(pdf));
        return 1;
    }
    out << QStringLiteral("document: %1 pages, %2 KB\n").arg(pages).arg(QFileInfo(pdf).size() / 1024);

    OrbPdfViewer viewer;
    viewer.resize(1000, 1200);
    viewer.show();
    QCoreApplication::processEvents();
    const double first = untilPainted(viewer, [&]() { viewer.open(pdf); });
    out << QStringLiteral("open to first painted page: %1 ms (viewport %2x%3, zoom %4 %)\n")
               .arg(first, 0, 'f', 1).arg(viewer.viewport()->width()).arg(viewer.viewport()->height())
               .arg(viewer.zoomFactor() * 100, 0, 'f', 0);

    std::vector<double> next, jump;
    for (int i = 0; i < 20; ++i) {
        // Give the background a moment to prepare the neighbour, as a reader's pause would.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        next.push_back(untilPainted(viewer, [&]() { viewer.showNextPage(); }));
    }
    for (int i = 0; i < 10; ++i)
        jump.push_back(untilPainted(viewer, [&]() { viewer.showPage(1 + (i * 37 + 50) % pages); }));
    out << QStringLiteral("peak memory after browsing: %1 MB\n").arg(peakMb(), 0, 'f', 1);
    out << QStringLiteral("page flip to painted page: next page median %1 ms, max %2 ms; jump to a far page median %3 ms, max %4 ms\n")
               .arg(median(next), 0, 'f', 1).arg(*std::max_element(next.begin(), next.end()), 0, 'f', 1)
               .arg(median(jump), 0, 'f', 1).arg(*std::max_element(jump.begin(), jump.end()), 0, 'f', 1);

    printRender(QStringLiteral("A4 at 4000 px"), compareRender(pdf, 4000, runs));
    out << QStringLiteral("peak memory so far: %1 MB\n").arg(peakMb(), 0, 'f', 1);
    printRender(QStringLiteral("A4 at 9434 px"), compareRender(pdf, 9434, qMax(1, runs / 2)));
    if (parser.isSet(QStringLiteral("pdf")))
        printRender(QFileInfo(parser.value(QStringLiteral("pdf"))).fileName() + QStringLiteral(" at 4000 px"),
                    compareRender(parser.value(QStringLiteral("pdf")), 4000, runs));

    out << QStringLiteral("peak memory of viewer-bench itself: %1 MB\n").arg(peakMb(), 0, 'f', 1);
    return 0;
}
