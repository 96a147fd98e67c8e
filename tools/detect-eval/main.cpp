// Finds the tables of every page of the ICDAR-2013 documents and compares them with
// the true regions of each document's -reg.xml: per document the tables found, missed
// and merged, and precision and recall at an intersection over union of at least 0.8.
// The documents are split in two halves by their order (even and odd), so a rule made
// while looking at one half is checked on the other.
//
// --manifest-out writes the table cases of the shared manifest as they are and with
// each drawn area replaced by the detected area that overlaps it most, for
// gridlift-table-eval and the shared scorer.

#include "PageTables.h"

#include <ZebPdfViewer.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// A true table region, already turned to the page's top-left origin so that it can be compared
// directly with the detector's rectangles.
struct Truth {
    int page;
    QRectF box; // page units from the top-left
};

// One page as a unit of parallel work. The main thread fills in document, page and pdfPage; a
// worker then writes found, areas and error of its own job and nothing else, so no lock is needed.
struct PageJob {
    // Index into names and heights, not into the list of PDF files, which may hold skipped
    // documents.
    int document;
    int page; // 1-based
    ZebPdfPage pdfPage;
    QVector<QRectF> found; // the tables' text
    QVector<QRectF> areas; // the areas the converter takes
    QString error;
};

// Tallies that add up over pages, documents and halves. A true table is either matched or missed,
// so matched + missed equals truths, and false finds are detections - matched. merged and split
// are counted separately and can overlap with matches.
struct Counts {
    int truths = 0;
    int detections = 0;
    int matched = 0;
    int missed = 0;
    int merged = 0;
    int split = 0;
    void add(const Counts &o)
    {
        truths += o.truths;
        detections += o.detections;
        matched += o.matched;
        missed += o.missed;
        merged += o.merged;
        split += o.split;
    }
    // With no finds there are no false ones, so precision is 1 and the division by zero is
    // avoided; recall does likewise with no true tables. A page with tables but no finds thus has
    // precision 1 and recall 0.
    double precision() const { return detections ? double(matched) / detections : 1.0; }
    double recall() const { return truths ? double(matched) / truths : 1.0; }
};

// Disjoint rectangles intersect in an empty one, which has to count as zero area.
double areaOf(const QRectF &r) { return r.isEmpty() ? 0.0 : r.width() * r.height(); }

// Shared area over combined area, from 0 to 1. Two 10 by 10 squares shifted by 1 share 90 of 110,
// or 0.82, and pass the 0.8 limit; shifted by 2 they share 80 of 120, or 0.67, and fail. Two empty
// rectangles give 0.
double iou(const QRectF &a, const QRectF &b)
{
    const double inter = areaOf(a.intersected(b));
    const double uni = areaOf(a) + areaOf(b) - inter;
    return uni > 0 ? inter / uni : 0.0;
}

// The regions of a -reg.xml (attributes in either quotes): PDF points with y up, turned
// to the top-left origin.
QVector<Truth> readRegions(const QString &path, const std::map<int, double> &pageHeights)
{
    // An unreadable file yields an empty list, the same as a document without tables.
    QVector<Truth> truths;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return truths;
    const QString xml = QString::fromUtf8(file.readAll());
    // The bounding box may stand on a later line than its region tag, so the dot must match line
    // breaks too. The lazy .*? stops at the first box after the tag.
    static const QRegularExpression region(
        QStringLiteral("<region[^>]*page=['\"](\\d+)['\"][^>]*>.*?<bounding-box([^>]*)>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression attribute(QStringLiteral("(x1|y1|x2|y2)\\s*=\\s*['\"]([\\d.]+)['\"]"));
    for (auto it = region.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        const int page = m.captured(1).toInt();
        const auto h = pageHeights.find(page);
        // Without the page's height the y axis cannot be turned, so regions on unknown pages are
        // dropped.
        if (h == pageHeights.end())
            continue;
        std::map<QString, double> v;
        for (auto a = attribute.globalMatch(m.captured(2)); a.hasNext();) {
            const auto am = a.next();
            v[am.captured(1)] = am.captured(2).toDouble();
        }
        // A box needs all four corners. The map holds one value per name, so a repeated attribute
        // does not make up for an absent one.
        if (v.size() != 4)
            continue;
        const double x1 = v["x1"], y1 = v["y1"], x2 = v["x2"], y2 = v["y2"];
        // y2 is the upper edge in PDF coordinates, so it becomes the top. On a page 792 high, y1 =
        // 100 and y2 = 300 give a top of 492 and a height of 200.
        truths.append({page, QRectF(x1, h->second - y2, x2 - x1, y2 - y1)});
    }
    return truths;
}

// Compares the finds of one page with its true regions.
Counts score(const QVector<QRectF> &truths, const QVector<QRectF> &found, QStringList *notes)
{
    Counts c;
    c.truths = truths.size();
    c.detections = found.size();
    QVector<bool> used(found.size(), false);
    // Greedy matching in the order of the true regions: each takes the best find still free, and a
    // match uses it up. One find therefore cannot count for two tables.
    for (const QRectF &t : truths) {
        int best = -1;
        double bestIou = 0;
        for (int d = 0; d < found.size(); ++d) {
            const double v = iou(t, found[d]);
            if (!used[d] && v > bestIou) {
                bestIou = v;
                best = d;
            }
        }
        // A best find below the limit stays free for a later region, and the table counts as
        // missed.
        if (best >= 0 && bestIou >= 0.8) {
            used[best] = true;
            ++c.matched;
        } else {
            ++c.missed;
            notes->append(QStringLiteral("missed %1 (best IoU %2)").arg(PageTables::areaText(t)).arg(bestIou, 0, 'f', 2));
        }
        // Counts the finds that cover at least a fifth of this table, including used ones. For a
        // table of area 1000, finds covering 600 and 250 of it make a split, while 900 and 100 do
        // not.
        int covering = 0;
        for (const QRectF &d : found)
            covering += areaOf(t.intersected(d)) >= 0.2 * areaOf(t);
        c.split += covering >= 2;
    }
    for (int d = 0; d < found.size(); ++d) {
        // The opposite question: a find that holds at least half of two or more true tables has
        // merged them. It may still match one of them.
        int inside = 0;
        for (const QRectF &t : truths)
            inside += areaOf(t.intersected(found[d])) >= 0.5 * areaOf(t);
        c.merged += inside >= 2;
        if (!used[d])
            notes->append(QStringLiteral("unmatched find %1").arg(PageTables::areaText(found[d])));
    }
    return c;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must happen before QApplication is built, since that is when the platform plugin is chosen.
    // A value already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Table detection against the ICDAR-2013 table regions."));
    parser.addHelpOption();
    const QString shared = qEnvironmentVariable("GRIDLIFT_SHARED_TESTDATA", QStringLiteral("/work/shared/testdata"));
    QCommandLineOption dirOpt("dir", "Folder of the ICDAR documents and their -reg.xml files.", "dir",
                              shared + "/tables/icdar2013");
    QCommandLineOption halfOpt("half", "even, odd or all (by document order).", "half", "all");
    QCommandLineOption verboseOpt("verbose", "Print what each page's finds missed or added.");
    QCommandLineOption manifestOpt("manifest", "Manifest of table cases for --manifest-out.", "path",
                                   shared + "/tables/MANIFEST.tsv");
    QCommandLineOption manifestOutOpt("manifest-out",
                                      "Write the ICDAR cases of the manifest into DIR/drawn/MANIFEST.tsv as they are and "
                                      "into DIR/detected/MANIFEST.tsv with detected areas (for the table scorers).",
                                      "dir");
    QCommandLineOption documentOpt("document", "Only documents whose name contains this text.", "text");
    QCommandLineOption drawOpt("draw", "Draw each page whose finds differ from the truth into this folder "
                                       "(true regions green, finds red).", "dir");
    QCommandLineOption areasOpt("score-areas", "Score the areas handed to the converter (the tables' text with "
                                               "its margin) rather than the tables' text.");
    parser.addOptions({dirOpt, halfOpt, verboseOpt, manifestOpt, manifestOutOpt, documentOpt, drawOpt, areasOpt});
    parser.process(app);

    const QDir dir(parser.value(dirOpt));
    // Sorted by name, because a document's place in this list decides which half it belongs to.
    // Adding or removing a PDF can move the later ones to the other half.
    const QStringList pdfs = dir.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    if (pdfs.isEmpty()) {
        fprintf(stderr, "no documents in %s\n", qPrintable(dir.path()));
        return 2;
    }
    const QString half = parser.value(halfOpt);

    // Documents open here (the viewer belongs to this thread); their pages are searched in parallel.
    QVector<QString> names;
    QVector<std::map<int, double>> heights;
    QVector<PageJob> jobs;
    // Keeps the viewers alive until main returns, because the page objects in jobs are still
    // searched and drawn after this loop.
    std::vector<std::unique_ptr<ZebPdfViewer>> viewers;
    for (int i = 0; i < pdfs.size(); ++i) {
        const QString name = QFileInfo(pdfs[i]).completeBaseName();
        if (parser.isSet(documentOpt) && !name.contains(parser.value(documentOpt)))
            continue;
        if (!QFileInfo::exists(dir.filePath(name + "-reg.xml")))
            continue;
        auto viewer = std::make_unique<ZebPdfViewer>();
        // A document that does not open is reported and left out of the totals; the run goes on.
        if (!viewer->open(dir.filePath(pdfs[i]))) {
            fprintf(stderr, "cannot open %s\n", qPrintable(pdfs[i]));
            continue;
        }
        const int index = names.size();
        names.append(name);
        heights.append(std::map<int, double>());
        for (int p = 1; p <= viewer->pageCount(); ++p) {
            // currentPageObj follows the page shown, so showPage has to come first. The height is
            // kept for turning the true regions later.
            viewer->showPage(p);
            const ZebPdfPage page = viewer->currentPageObj();
            heights.last()[p] = page.rect().height();
            PageJob job;
            job.document = index;
            job.page = p;
            job.pdfPage = page;
            jobs.append(job);
        }
        viewers.push_back(std::move(viewer));
    }
    if (qEnvironmentVariableIsSet("GRIDLIFT_DETECT_DEBUG"))
        QThreadPool::globalInstance()->setMaxThreadCount(1); // the detector's notes in page order
    // Blocks until the last page is done, so the code below can read jobs without locking. The
    // list must not grow or shrink meanwhile, as the workers hold references into it.
    QtConcurrent::blockingMap(jobs, [](PageJob &job) {
        for (const PageTables::Found &f : PageTables::find(job.pdfPage, QString(), &job.error)) {
            job.found.append(f.table);
            job.areas.append(f.area);
        }
    });

    QTextStream out(stdout);
    out << "document\thalf\tpages\ttables\tfound\tmissed\tmerged\tsplit\tfalse\n";
    Counts halves[2];
    std::map<QString, QVector<QRectF>> foundByPage; // "<name>:<page>"
    for (int d = 0; d < names.size(); ++d) {
        // The index comes from the full list of PDFs, not from names, so --document or a skipped
        // file does not change a document's half. Index 3 is odd whatever was filtered out.
        const int h = pdfs.indexOf(names[d] + ".pdf") % 2;
        if ((half == "even" && h != 0) || (half == "odd" && h != 1))
            continue;
        const QVector<Truth> truths = readRegions(dir.filePath(names[d] + "-reg.xml"), heights[d]);
        Counts doc;
        QStringList notes;
        int pages = 0;
        for (const PageJob &job : qAsConst(jobs)) {
            if (job.document != d)
                continue;
            ++pages;
            // Stores the converter areas whichever rectangles are scored. Documents of a half left
            // out by --half do not get here, so --manifest-out leaves out their cases too.
            foundByPage[names[d] + ":" + QString::number(job.page)] = job.areas;
            if (!job.error.isEmpty())
                notes << QStringLiteral("page %1: %2").arg(job.page).arg(job.error);
            QVector<QRectF> pageTruths;
            for (const Truth &t : truths) {
                if (t.page == job.page)
                    pageTruths.append(t.box);
            }
            QStringList pageNotes;
            // Changes the scoring alone; the drawing below shows the found text rectangles in both
            // modes.
            const QVector<QRectF> &scored = parser.isSet(areasOpt) ? job.areas : job.found;
            doc.add(score(pageTruths, scored, &pageNotes));
            for (const QString &n : qAsConst(pageNotes))
                notes << QStringLiteral("page %1: %2").arg(job.page).arg(n);
            // The notes are empty when each table was matched and no find was left over, so
            // perfect pages are not drawn. A detector error goes to notes instead and does not
            // cause a drawing by itself.
            if (parser.isSet(drawOpt) && !pageNotes.isEmpty()) {
                const double scale = 1.5;
                const QRectF rect = job.pdfPage.rect();
                // The image and the painter use the same scale, so the rectangles can be drawn in
                // page units. At 1.5 a page of 612 by 792 becomes 918 by 1188 pixels.
                QImage image = job.pdfPage.renderToImage(rect.width() * scale, rect.height() * scale,
                                                         ZebPdfPage::RenderForRecognition);
                QPainter painter(&image);
                painter.scale(scale, scale);
                painter.setPen(QPen(Qt::green, 1.5));
                for (const QRectF &t : qAsConst(pageTruths))
                    painter.drawRect(t);
                painter.setPen(QPen(Qt::red, 1.0, Qt::DashLine));
                for (const QRectF &f : job.found)
                    painter.drawRect(f);
                // Painting has to end before the image is saved.
                painter.end();
                QDir().mkpath(parser.value(drawOpt));
                image.save(QDir(parser.value(drawOpt)).filePath(QStringLiteral("%1-p%2.png").arg(names[d]).arg(job.page)));
            }
        }
        halves[h].add(doc);
        out << names[d] << '\t' << (h == 0 ? "even" : "odd") << '\t' << pages << '\t' << doc.truths << '\t'
            << doc.matched << '\t' << doc.missed << '\t' << doc.merged << '\t' << doc.split << '\t'
            << (doc.detections - doc.matched) << '\n';
        if (parser.isSet(verboseOpt)) {
            for (const QString &n : qAsConst(notes))
                out << "  " << n << '\n';
        }
    }
    Counts all;
    const char *labels[2] = {"even", "odd"};
    for (int h = 0; h < 2; ++h) {
        // Leaves out a half with nothing in it, such as the one excluded by --half, which would
        // otherwise print as a perfect score.
        if (!halves[h].truths && !halves[h].detections)
            continue;
        all.add(halves[h]);
        out << QStringLiteral("%1 half: %2 tables, %3 finds, %4 matched, %5 missed, %6 merged, %7 split; "
                              "precision %8 recall %9\n")
                   .arg(labels[h])
                   .arg(halves[h].truths)
                   .arg(halves[h].detections)
                   .arg(halves[h].matched)
                   .arg(halves[h].missed)
                   .arg(halves[h].merged)
                   .arg(halves[h].split)
                   .arg(halves[h].precision(), 0, 'f', 3)
                   .arg(halves[h].recall(), 0, 'f', 3);
    }
    // Computed from the summed counts, not as the mean of the halves: 8 of 10 and 1 of 2 matched
    // give 9 of 12, or 0.75, not 0.65.
    out << QStringLiteral("all: precision %1 recall %2\n").arg(all.precision(), 0, 'f', 3).arg(all.recall(), 0, 'f', 3);

    if (parser.isSet(manifestOutOpt)) {
        // The cases of the manifest with detected areas, in a folder that links to the shared one.
        QFile manifest(parser.value(manifestOpt));
        if (!manifest.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "cannot open %s\n", qPrintable(manifest.fileName()));
            return 2;
        }
        const QString root = QFileInfo(manifest.fileName()).absolutePath();
        const QDir outDir(parser.value(manifestOutOpt));
        for (const char *name : {"drawn", "detected"}) {
            QDir().mkpath(outDir.filePath(name));
            // The cases name their documents by the relative path icdar2013/..., and the link
            // makes that path work from both output folders. The target is absolute, so it does
            // not depend on the working directory. A link left from an earlier run makes the call
            // fail harmlessly.
            QFile::link(root + "/icdar2013", outDir.filePath(QStringLiteral("%1/icdar2013").arg(name)));
        }
        QFile drawn(outDir.filePath("drawn/MANIFEST.tsv"));
        QFile detected(outDir.filePath("detected/MANIFEST.tsv"));
        if (!drawn.open(QIODevice::WriteOnly) || !detected.open(QIODevice::WriteOnly)) {
            fprintf(stderr, "cannot write into %s\n", qPrintable(outDir.path()));
            return 2;
        }
        const QStringList lines = QString::fromUtf8(manifest.readAll()).split('\n', Qt::SkipEmptyParts);
        // The first line is the column header and goes into both files unchanged.
        drawn.write((lines.value(0) + '\n').toUtf8());
        detected.write((lines.value(0) + '\n').toUtf8());
        for (int i = 1; i < lines.size(); ++i) {
            QStringList f = lines[i].split('\t');
            // Fields used here: 1 is the document path, 2 the page, 3 to 6 the area as x, y, width
            // and height. Shorter lines and other collections are skipped.
            if (f.size() < 9 || !f[1].startsWith("icdar2013/"))
                continue;
            // Built to match the keys of foundByPage: icdar2013/a.pdf with page 3 becomes "a:3".
            const QString key = QFileInfo(f[1]).completeBaseName() + ":" + f[2];
            const auto hit = foundByPage.find(key);
            // Pages that were not scored are left out of both files, so drawn and detected hold
            // the same cases in the same order.
            if (hit == foundByPage.end())
                continue;
            const QRectF area(f[3].toDouble(), f[4].toDouble(), f[5].toDouble(), f[6].toDouble());
            QRectF best;
            double bestIou = 0;
            for (const QRectF &d : hit->second) {
                // There is no lower limit as in score: even a slight overlap picks a find, and on
                // a tie the earlier one stays.
                if (iou(area, d) > bestIou) {
                    bestIou = iou(area, d);
                    best = d;
                }
            }
            // Writes the original line, while the changes below go into the split copy f.
            drawn.write((lines[i] + '\n').toUtf8());
            if (best.isEmpty())
                best = QRectF(0, 0, 1, 1); // nothing found there: the case scores nothing
            f[3] = QString::number(best.x(), 'f', 1);
            f[4] = QString::number(best.y(), 'f', 1);
            f[5] = QString::number(best.width(), 'f', 1);
            f[6] = QString::number(best.height(), 'f', 1);
            detected.write((f.join('\t') + '\n').toUtf8());
        }
    }
    return 0;
}
