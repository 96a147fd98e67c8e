// Runs the table recognition engine over a manifest of table cases and prints
// per-kind cell accuracy, exact-table rate and adjacency-relation F1. With
// --page/--area it acts as a converter: one area of a document to a workbook.
#include "TableScore.h"

#include "TableRecognizer.h"
#ifdef GRIDLIFT_HAVE_TABLE_WRITER
#include "TableWorkbookWriter.h"
#endif

#include <OrbPdfViewer.h>
#include <PictureTextLayer.h>
#include <QuillAreaSnapshot.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The area rendered the way the conversion does it: the page scaled so the
// area's longer side is 4000 px (lowered by 100 while the renderer fails),
// cropped, saved as a JPEG at 200 dpi.
// With withText, a PDF's own words in the area go into the picture as the conversion
// adds them (the viewer's page and the area's snapshot pixels).
QString renderArea(const QString &document, int page, const QRectF &area, const QString &folder, bool withText,
                   QString *error)
{
    // For a PDF the area is in page units and is scaled up below; for a picture file it is in that
    // picture's own pixels and the page number is ignored.
    QImage crop;
    if (QFileInfo(document).suffix().toLower() == "pdf") {
        QPdfDocument pdf;
        pdf.load(document);
        // Callers count pages from 1 and QPdfDocument from 0, hence the range check here and the
        // page - 1 below.
        if (pdf.status() != QPdfDocument::Ready || page < 1 || page > pdf.pageCount()) {
            *error = "cannot open " + document;
            return {};
        }
        const QSizeF pageSize = pdf.pageSize(page - 1);
        QImage image;
        double W = 0, H = 0;
        // The whole page is rendered, not just the area, so a small area asks for a very large
        // image. A 400x200 area on a 600x800 page gives s = 10 and a 6000x8000 image. Each failure
        // lowers the target by 100, and W and H keep the size that finally worked.
        for (double C = 4000.0; C >= 0; C -= 100.0) {
            const double s = area.width() > area.height() ? C / area.width() : C / area.height();
            W = pageSize.width() * s;
            H = pageSize.height() * s;
            image = pdf.render(page - 1, QSize(int(W), int(H)));
            if (!image.isNull())
                break;
        }
        if (image.isNull()) {
            *error = "render failed";
            return {};
        }
        // W / pageSize.width() is the scale that succeeded, so the crop stays right after a
        // lowered attempt. In the 600x800 example, x = 50 becomes 500 and a width of 400 becomes
        // 4000.
        const QRect rect(int(area.x() * W / pageSize.width()), int(area.y() * H / pageSize.height()),
                         int(area.width() * W / pageSize.width()), int(area.height() * H / pageSize.height()));
        // The renderer leaves the paper transparent; a JPEG would turn it black.
        crop = QImage(rect.size(), QImage::Format_RGB32);
        crop.fill(Qt::white);
        // The painter ends with this branch, before the crop gets its resolution and is saved.
        QPainter painter(&crop);
        painter.drawImage(QPoint(0, 0), image, rect);
    } else {
        QImage image(document);
        if (image.isNull()) {
            *error = "cannot read " + document;
            return {};
        }
        crop = image.copy(area.toRect());
    }
    // JPEG resolution is set here in dots per metre: 200 / 0.0254 is about 7874.
    crop.setDotsPerMeterX(7874);
    crop.setDotsPerMeterY(7874);
    // A fresh name per call keeps the cases of one run, and of several runs sharing a
    // --keep-pictures folder, from overwriting each other. The suffix also selects the JPEG format
    // in save().
    const QString path = folder + "/" + QUuid::createUuid().toString() + ".jpeg";
    if (!crop.save(path)) {
        *error = "cannot save " + path;
        return {};
    }
    // This has to follow the save, since the text layer is added to the file on disk. A viewer
    // that cannot open the document, or a layer that cannot be written, does not fail the call:
    // the picture is still returned, without the words.
    if (withText && QFileInfo(document).suffix().toLower() == "pdf") {
        OrbPdfViewer viewer;
        if (viewer.open(document)) {
            viewer.showPage(page);
            // areaText() is not given the rectangle, only the viewer, so the area must be added to
            // the viewer first. The crop size is passed along for placing the words in the
            // picture's pixels.
            viewer.addItem(area);
            const std::vector<gridlift::TextLayerWord> words =
                QuillAreaSnapshot::areaText(&viewer, document, crop.size());
            if (!words.empty() && !gridlift::writePictureTextLayer(QFile::encodeName(path).toStdString(), words))
                fprintf(stderr, "cannot add the text layer to %s\n", qPrintable(path));
        }
    }
    return path;
}

// Expands the model's cell list into a full rows x cols grid that can be scored against the
// expected one. Positions without a cell stay empty strings, and numbers stay numeric instead of
// becoming text.
Grid modelGrid(const gridlift::TableModel &model)
{
    Grid grid(model.rows, QVector<QVariant>(model.cols, QString()));
    for (const gridlift::TableCell &cell : model.cells) {
        // Cells outside the declared size are dropped, as indexing the grid with them would be out
        // of bounds. If two cells share a position, the later one wins.
        if (cell.row < 0 || cell.row >= model.rows || cell.col < 0 || cell.col >= model.cols)
            continue;
        if (cell.type == gridlift::CellValueType::Number)
            grid[cell.row][cell.col] = cell.number;
        else
            grid[cell.row][cell.col] = QString::fromStdString(cell.text);
    }
    return grid;
}

// Cells are printed through normalisedText(), so the dump can look different from the raw text in
// the CSV file or the model.
void printGrid(QTextStream &out, const Grid &grid)
{
    for (const auto &row : grid) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << normalisedText(v);
        out << "    | " << cells.join(" | ") << "\n";
    }
}

// Splits the --languages value, dropping empty parts and surrounding spaces: "English, German,"
// gives two entries.
std::vector<std::string> languageList(const QString &joined)
{
    std::vector<std::string> out;
    for (const QString &l : joined.split(',', Qt::SkipEmptyParts))
        out.push_back(l.trimmed().toStdString());
    return out;
}

// Running sums for one kind of table, or for all cases together. Nothing is averaged until the
// summary, which divides by cases, so a new figure needs a sum here and a division there.
struct KindTotals {
    int cases = 0;
    double cellSum = 0;
    int exact = 0;
    double f1Sum = 0;
    int cellsHit = 0;
    int cellsAll = 0;
    double ms = 0;
};

} // namespace

// Exit codes: 2 for wrong converter arguments or a manifest that cannot be opened, 1 for a failed
// conversion, 0 otherwise. An evaluation returns 0 however poor the scores are.
int main(int argc, char *argv[])
{
    // The OCR library's OpenMP threads fight our own pool; they only stay off
    // when the limit is in the environment before the process starts.
    if (!getenv("OMP_THREAD_LIMIT")) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        // On success this does not return: the program starts again with the same arguments, finds
        // the variable set and skips this block, so it cannot loop. A limit set by the user is
        // kept. If execv fails, the run simply goes on in this process.
        execv("/proc/self/exe", argv);
    }
    // The platform is chosen when QApplication is constructed, so the default has to be in place
    // before that. A platform set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("document", "Converter mode: the document to convert.");
    // The environment variable replaces only the test data root; the manifest's place below it is
    // fixed.
    QCommandLineOption manifestOpt("manifest", "Manifest of table cases.", "path",
                                   qEnvironmentVariable("GRIDLIFT_SHARED_TESTDATA", "/work/shared/testdata")
                                       + "/tables/MANIFEST.tsv");
    QCommandLineOption caseOpt("case", "Only cases whose id contains this text.", "id");
    QCommandLineOption kindOpt("kind", "Only cases of this kind.", "kind");
    QCommandLineOption dumpOpt("dump", "Print expected and recognised grids of imperfect cases.");
    QCommandLineOption threadsOpt("threads", "OCR threads (0 = per core, at most 4).", "n", "0");
    QCommandLineOption pageOpt("page", "Converter mode: 1-based page.", "page", "1");
    QCommandLineOption areaOpt("area", "Converter mode: X,Y,W,H in page units.", "area");
    QCommandLineOption langOpt("languages", "Languages, joined with ','.", "list", "English");
    QCommandLineOption saveOpt("save-dir", "Converter mode: folder for the workbook.", "dir");
    QCommandLineOption keepOpt("keep-pictures", "Keep rendered pictures in this folder.", "dir");
    QCommandLineOption ocrOnlyOpt("ocr-only", "Leave a PDF's own text out of the picture: OCR reads everything.");
    parser.addOptions(
        {manifestOpt, caseOpt, kindOpt, dumpOpt, threadsOpt, pageOpt, areaOpt, langOpt, saveOpt, keepOpt, ocrOnlyOpt});
    // Ends the program by itself for --help and for unknown options.
    parser.process(app);

    gridlift::RecognitionOptions options;
    // Text that is not a number becomes 0, which is the automatic setting.
    options.threads = parser.value(threadsOpt).toInt();
    options.languages = languageList(parser.value(langOpt));

    // Owns the pictures when --keep-pictures is absent. It must live until main returns, because
    // its destructor deletes the folder.
    QTemporaryDir temp;
    const QString pictureDir = parser.isSet(keepOpt) ? parser.value(keepOpt) : temp.path();
    QDir().mkpath(pictureDir);

    // Only --area switches to converter mode; --page alone has no effect on an evaluation.
    if (parser.isSet(areaOpt)) {
        const QStringList a = parser.value(areaOpt).split(',');
        const QStringList docs = parser.positionalArguments();
        if (a.size() != 4 || docs.size() != 1) {
            fprintf(stderr, "usage: --page P --area X,Y,W,H --languages L --save-dir D DOCUMENT\n");
            return 2;
        }
        QString error;
        const QString picture = renderArea(docs[0], parser.value(pageOpt).toInt(),
                                           QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()),
                                           pictureDir, !parser.isSet(ocrOnlyOpt), &error);
        if (picture.isEmpty()) {
            fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        gridlift::TableRecognizer recognizer(options);
        gridlift::TableModel model;
        const gridlift::RecognitionError e = recognizer.recognizeFile(picture.toStdString(), model);
        if (e != gridlift::RecognitionError::None) {
            fprintf(stderr, "%s\n", gridlift::TableRecognizer::errorMessage(e).c_str());
            return 1;
        }
#ifdef GRIDLIFT_HAVE_TABLE_WRITER
        const QString saveDir = parser.isSet(saveOpt) ? parser.value(saveOpt) : QDir::currentPath();
        QDir().mkpath(saveDir);
        // completeBaseName() strips just the last suffix, so scan.v2.pdf becomes scan.v2.xlsx.
        const QString book = QDir(saveDir).absoluteFilePath(QFileInfo(docs[0]).completeBaseName() + ".xlsx");
        gridlift::TableWorkbookWriter writer;
        if (!writer.write(model, book.toStdString())) {
            fprintf(stderr, "cannot write %s\n", qPrintable(book));
            return 1;
        }
        out << book << "\n";
        return 0;
#else
        // Without the writer the recognised grid goes to the output, but the exit code still says
        // that no workbook was made.
        printGrid(out, modelGrid(model));
        fprintf(stderr, "built without the workbook writer\n");
        return 1;
#endif
    }

    QFile manifest(parser.value(manifestOpt));
    if (!manifest.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "cannot open manifest %s\n", qPrintable(manifest.fileName()));
        return 2;
    }
    // Document and CSV paths in the manifest are relative to the manifest's own folder, not to the
    // working directory.
    const QString root = QFileInfo(manifest.fileName()).absolutePath();
    const QStringList lines = QString::fromUtf8(manifest.readAll()).split('\n', Qt::SkipEmptyParts);
    QMap<QString, KindTotals> kinds;
    KindTotals all;
    // One recognizer serves all cases, and its timings() are read right after each run.
    gridlift::TableRecognizer recognizer(options);
    struct Worst {
        double acc;
        QString id;
    };
    QVector<Worst> worst;
    // Starts at 1 because the first line is not treated as a case. The fields are id, document,
    // page, x, y, width, height, expected CSV and kind.
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split('\t');
        if (f.size() < 9)
            continue;
        const QString id = f[0];
        const QString kind = f[8];
        if (parser.isSet(caseOpt) && !id.contains(parser.value(caseOpt)))
            continue;
        if (parser.isSet(kindOpt) && kind != parser.value(kindOpt))
            continue;
        QString error;
        const QString picture = renderArea(root + "/" + f[1], f[2].toInt(),
                                           QRectF(f[3].toDouble(), f[4].toDouble(), f[5].toDouble(), f[6].toDouble()),
                                           pictureDir, !parser.isSet(ocrOnlyOpt), &error);
        bool ok = false;
        const Grid expected = readCsvGrid(root + "/" + f[7], &ok);
        gridlift::TableModel model;
        QElapsedTimer timer;
        // Started after rendering and CSV reading, so the reported time covers recognition alone.
        timer.start();
        // Stands when no picture could be made. Such a case is not skipped: its untouched model is
        // scored and counts in the averages, and the rendering error is added to the line.
        gridlift::RecognitionError e = gridlift::RecognitionError::UnreadablePicture;
        if (!picture.isEmpty())
            e = recognizer.recognizeFile(picture.toStdString(), model);
        const double ms = timer.elapsed();
        const Grid got = modelGrid(model);
        const TableScore s = scoreTables(expected, got);
        const auto &t = recognizer.timings();
        // QString::arg() fills the lowest-numbered marker left, so the calls must stay in the
        // order of the numbers.
        out << QString("%1 %2 cells=%3 (%4/%5) exact=%6 f1=%7 shape=%8x%9 got=%10x%11 %12 ms (ocr %13, lines %14)%15\n")
                   .arg(id, -34)
                   .arg(kind, -7)
                   .arg(s.cellAccuracy(), 0, 'f', 3)
                   .arg(s.matchedCells)
                   .arg(s.expectedCells)
                   .arg(s.exact ? 1 : 0)
                   .arg(s.adjacencyF1, 0, 'f', 3)
                   .arg(expected.size())
                   .arg(expected.isEmpty() ? 0 : expected[0].size())
                   .arg(model.rows)
                   .arg(model.cols)
                   .arg(ms, 0, 'f', 0)
                   .arg(t.ocrMs, 0, 'f', 0)
                   .arg(t.lines)
                   .arg(e == gridlift::RecognitionError::None
                            ? QString()
                            : " ERROR " + QString::fromStdString(gridlift::TableRecognizer::errorMessage(e)) + error);
        // Shows each result as soon as it is ready during a long run.
        out.flush();
        if (parser.isSet(dumpOpt) && !s.exact) {
            out << "  expected:\n";
            printGrid(out, expected);
            out << "  got:\n";
            printGrid(out, got);
        }
        // Each case is added twice, to its kind and to the overall totals. kinds[kind] creates a
        // zeroed entry the first time a kind appears.
        for (KindTotals *k : {&kinds[kind], &all}) {
            ++k->cases;
            k->cellSum += s.cellAccuracy();
            k->exact += s.exact;
            k->f1Sum += s.adjacencyF1;
            k->cellsHit += s.matchedCells;
            k->cellsAll += s.expectedCells;
            k->ms += ms;
        }
        worst.append({s.cellAccuracy(), id});
    }
    out << "\nkind     cases  cell-acc(mean)  cell-acc(pooled)  exact  adjacency-F1  mean-ms\n";
    auto line = [&](const QString &name, const KindTotals &k) {
        // Avoids dividing by zero when the filters leave no case at all.
        if (!k.cases)
            return;
        // The mean weighs every case alike, the pooled figure weighs every cell alike. With 4 of 4
        // cells matched in one case (accuracy 1.0) and 48 of 96 in another (0.5), the mean is 0.75
        // but the pooled value is 52 / 100 = 0.52.
        out << QString("%1 %2  %3           %4             %5  %6        %7\n")
                   .arg(name, -8)
                   .arg(k.cases, 5)
                   .arg(k.cellSum / k.cases, 0, 'f', 3)
                   .arg(k.cellsAll ? double(k.cellsHit) / k.cellsAll : 1.0, 0, 'f', 3)
                   .arg(double(k.exact) / k.cases, 0, 'f', 2)
                   .arg(k.f1Sum / k.cases, 0, 'f', 3)
                   .arg(k.ms / k.cases, 0, 'f', 0);
    };
    // QMap iterates in key order, so kinds are listed sorted by name, not in manifest order.
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        line(it.key(), it.value());
    line("all", all);
    // Lowest accuracy first; the order among equal scores is not fixed.
    std::sort(worst.begin(), worst.end(), [](const Worst &a, const Worst &b) { return a.acc < b.acc; });
    out << "worst:";
    for (int i = 0; i < std::min(5, int(worst.size())); ++i)
        out << " " << worst[i].id << " (" << QString::number(worst[i].acc, 'f', 3) << ")";
    out << "\n";
    return 0;
}
