// gridlift-convert: converts table areas of documents into workbooks (or CSV, JSON,
// Markdown) without a window, through the same preview frame, recognition worker
// and result filing as the identification command. One page of one document runs
// in this process; a batch (several pages or documents) runs one child process of
// this program per page, several at once, and files the results in reading order.

#include "BatchRunner.h"
#include "PageTables.h"
#include "TableExport.h"

#include <OrbDiagramItem.h>
#include <OrbLog.h>
#include <OrbMessageBox.h>
#include <OrbOCRClient.h>
#include <OrbPDFPreviewFrame.h>
#include <OrbPdfViewer.h>
#include <OrbSettings.h>
#include <QuillEngine.h>
#include <QuillFilePlacement.h>
#include <QuillIdentForRectWorker.h>
#include <QuillResultFiling.h>
#include <ZebPdfPage.h>
#include <ZebPictureLoader.h>
#include <StageTrace.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <GridliftNames.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#if defined(Q_OS_LINUX)
#include <sched.h>
#endif

namespace {

using batch::ExitBadInput;
using batch::ExitNoTable;
using batch::ExitOk;
using batch::ExitRecognitionFailed;

// The smallest side an area may have, in pixels of the rendered picture (200 dpi).
constexpr double MinAreaSidePixels = 8.0;
// With 72 points to the inch this makes about 2.78 pixels per point, so the smallest side of 8
// pixels equals 2.88 points on a PDF page.
constexpr double PictureDpi = 200.0;
constexpr double PointsPerInch = 72.0;

// The command line after checking, filled by parseArguments. Empty text means "not given": main
// then uses the languages and save folder of the settings, and writes no report.
struct Options
{
    QStringList documents;
    QString pages = QStringLiteral("1");
    bool hasArea = false;
    QRectF area;
    bool detectOnly = false;
    QStringList languages;
    QString saveDir;
    TableExport::Format format = TableExport::Format::Xlsx;
    QString output; // empty: the save folder; "-": standard output; otherwise a folder
    int jobs = 0;
    QString report;
    QString jobDir; // a child of a batch: file into this private folder
};

// Tabs and line breaks count as control characters. Result paths are printed one to a line, so a
// folder name holding a line break would split a path in two.
bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Qt's own diagnostics would break the one-line error contract; keep only the serious ones.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << "gridlift-convert: " << message << '\n';
}

// Answers the code it was given, so that a caller can print the message and leave in one return
// statement.
int fail(int code, const QString &message)
{
    QTextStream(stderr) << "gridlift-convert: " << message << '\n';
    return code;
}

// The processors this process may run on (its affinity), not the machine's count.
int usableCores()
{
#if defined(Q_OS_LINUX)
    // A process confined to 2 of 16 processors gets 2 here. When the call fails, Qt's count is
    // used instead; that may be -1 when unknown, hence the lower bound of 1.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, QThread::idealThreadCount());
}

// Looks at the name alone, without regard to case, so Scan.PDF counts. It filters what a folder
// holds; a file named directly on the command line is not tested by it.
bool isDocumentName(const QString &name)
{
    static const QStringList suffixes{"pdf", "png", "bmp", "jpg", "jpeg", "gif"};
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

// Documents named on the command line; a folder gives its documents, sorted by name.
QString expandDocuments(const QStringList &arguments, QStringList *documents)
{
    for (const QString &argument : arguments) {
        const QFileInfo info(argument);
        // Whatever is not a folder is passed on as it is, even if it does not exist. A missing
        // file is therefore reported later, when its pages are asked for.
        if (!info.isDir()) {
            documents->append(info.absoluteFilePath());
            continue;
        }
        QStringList found;
        // Subfolders are searched as well, at any depth.
        QDirIterator it(info.absoluteFilePath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isDocumentName(path))
                found << path;
        }
        if (found.isEmpty())
            return QStringLiteral("the folder %1 holds no document (PDF, PNG, BMP, JPEG or GIF)").arg(argument);
        // The iterator promises no order, so the paths are sorted to make the order of results
        // repeatable. The sort is by character: scan10.pdf comes before scan2.pdf. It covers one
        // folder's documents; the arguments themselves keep the order they were given in.
        std::sort(found.begin(), found.end());
        documents->append(found);
    }
    return QString();
}

// Parses the command line; answers an empty text or the error message.
QString parseArguments(const QStringList &arguments, QCommandLineParser &parser, Options *options)
{
    parser.setApplicationDescription(QStringLiteral(
        "Converts tables of documents (PDF, PNG, BMP, JPEG or GIF) into Excel workbooks, filed in the save folder\n"
        "under each document's name: appended as new sheets to <name>.xlsx when that workbook exists and is not\n"
        "open elsewhere, otherwise written as the first free <name>-N.xlsx. The last line printed is the path\n"
        "of that workbook (in a batch, one line per filed result).\n"
        "Without --area every table found on the page is converted, each to its own sheet (or file), in reading\n"
        "order; --detect-only prints the areas found instead, one X,Y,W,H a line, as --area takes them.\n"
        "Exit codes: 0 converted; 2 bad arguments or unreadable document; 3 recognition or filing failed;\n"
        "4 no table found (a batch exits with the worst code of its failed pages, 4 only when no page\n"
        "held a table; pages without a table are named on standard error and in the report).\n"
        "The user's settings are read (languages, save folder, service) but never written.\n"
        "Set GRIDLIFT_CONVERT_DEBUG in the environment to see the toolkit's own diagnostics."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("page"), QStringLiteral("Page to convert, 1-based (default 1)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("pages"),
                      QStringLiteral("Pages to convert: a list such as 1,3-5, or all."), QStringLiteral("LIST")});
    parser.addOption({QStringLiteral("area"),
                      QStringLiteral("The table's rectangle in document units: PDF points (1/72 inch) from the "
                                     "page's top-left corner as displayed, pixels for pictures (default: every "
                                     "table found on the page)."),
                      QStringLiteral("X,Y,W,H")});
    parser.addOption({QStringLiteral("detect-only"),
                      QStringLiteral("Print the tables' areas found on each page (X,Y,W,H in --area's units), "
                                     "convert nothing.")});
    parser.addOption({QStringLiteral("languages"),
                      QStringLiteral("Source languages as the options dialog names them, e.g. English,Vietnamese "
                                     "(default: the languages of the settings)."),
                      QStringLiteral("NAME[,NAME...]")});
    parser.addOption({QStringLiteral("save-dir"),
                      QStringLiteral("Folder the workbook is filed in, made when missing (default: the save folder "
                                     "of the settings)."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("format"),
                      QStringLiteral("xlsx (default), csv (RFC 4180, UTF-8), json or md (Markdown). Other formats "
                                     "than xlsx give one file per table."),
                      QStringLiteral("FORMAT")});
    parser.addOption({QStringLiteral("output"),
                      QStringLiteral("Write one file per table into DIR instead of filing workbooks; - writes the "
                                     "one table to standard output (csv, json or md)."),
                      QStringLiteral("DIR|-")});
    parser.addOption({QStringLiteral("jobs"),
                      QStringLiteral("Pages converted at once in a batch (default: the usable cores)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("report"),
                      QStringLiteral("Write a JSON record per document and page (results, errors) to FILE."),
                      QStringLiteral("FILE")});
    // Kept in a variable because the option is looked up again below. A run with it set takes the
    // child's path in main.
    QCommandLineOption jobDir(QStringLiteral("job-dir"), QStringLiteral("(internal) file into DIR."),
                              QStringLiteral("DIR"));
    jobDir.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(jobDir);
    parser.addPositionalArgument(QStringLiteral("DOCUMENT"),
                                 QStringLiteral("The documents to convert, or folders holding them."),
                                 QStringLiteral("DOCUMENT..."));

    // parse() only reports an error, where process() would print it and end the program itself.
    // This way main adds the usual prefix and exits with ExitBadInput.
    if (!parser.parse(arguments))
        return parser.errorText();
    // Checked before the documents, so that --help works alone. The options keep their defaults,
    // and main must look at the help flag before it uses them.
    if (parser.isSet(QStringLiteral("help")))
        return QString();
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return QStringLiteral("no document given (see --help)");
    const QString expandError = expandDocuments(positional, &options->documents);
    if (!expandError.isEmpty())
        return expandError;

    if (parser.isSet(QStringLiteral("page")) && parser.isSet(QStringLiteral("pages")))
        return QStringLiteral("give either --page or --pages");
    // The number is written back as text, so "007" becomes "7" and both page options end in the
    // same field.
    if (parser.isSet(QStringLiteral("page"))) {
        bool ok = false;
        const int page = parser.value(QStringLiteral("page")).toInt(&ok);
        if (!ok || page < 1)
            return QStringLiteral("--page wants a page number from 1 up, not \"%1\"").arg(parser.value("page"));
        options->pages = QString::number(page);
    }
    // No document is open yet, so the limit of 1000000 only lets the list be checked for its form.
    // pagesOf later compares it with the real number of pages.
    if (parser.isSet(QStringLiteral("pages"))) {
        options->pages = parser.value(QStringLiteral("pages")).trimmed();
        QString error;
        if (options->pages.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0
            && batch::parsePages(options->pages, 1000000, &error).isEmpty())
            return QStringLiteral("--pages: %1").arg(error);
    }
    if (parser.isSet(QStringLiteral("area"))) {
        const QStringList parts = parser.value(QStringLiteral("area")).split(QLatin1Char(','));
        double v[4] = {};
        bool ok = parts.size() == 4;
        for (int i = 0; ok && i < 4; ++i) {
            v[i] = parts[i].trimmed().toDouble(&ok);
            ok = ok && std::isfinite(v[i]);
        }
        // X and Y may be negative here; convertPage later cuts the area to the page.
        if (!ok || v[2] <= 0.0 || v[3] <= 0.0)
            return QStringLiteral("--area wants X,Y,W,H with a positive width and height, not \"%1\"")
                .arg(parser.value(QStringLiteral("area")));
        options->hasArea = true;
        options->area = QRectF(v[0], v[1], v[2], v[3]);
    }
    options->detectOnly = parser.isSet(QStringLiteral("detect-only"));
    if (options->detectOnly && options->hasArea)
        return QStringLiteral("give either --area or --detect-only");
    if (parser.isSet(QStringLiteral("languages"))) {
        const QStringList known = QuillEngine::knownLanguages();
        for (const QString &raw : parser.value(QStringLiteral("languages")).split(QLatin1Char(','))) {
            const QString name = raw.trimmed();
            if (name.isEmpty())
                continue;
            // Names match without regard to case but are stored in the engine's own spelling, each
            // once. Assuming English and French are known, "english, ENGLISH,French" gives English
            // and French.
            auto match = std::find_if(known.begin(), known.end(), [&name](const QString &code) {
                return code.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (match == known.end())
                return QStringLiteral("unknown language \"%1\" (known: %2)").arg(name, known.join(QStringLiteral(", ")));
            if (!options->languages.contains(*match))
                options->languages << *match;
        }
        // Reached with nothing but commas and blanks, since empty parts are skipped above.
        if (options->languages.isEmpty())
            return QStringLiteral("--languages wants at least one language name");
    }
    // Answers an error text or an empty one, and stores the absolute path in *target. A folder
    // that does not exist yet is accepted; only an existing file of that name is refused.
    auto folderOption = [&](const char *name, QString *target) -> QString {
        const QString dir = parser.value(QLatin1String(name));
        if (dir.isEmpty())
            return QStringLiteral("--%1 wants a folder").arg(QLatin1String(name));
        if (hasControlCharacter(dir))
            return QStringLiteral("--%1 must not hold control characters").arg(QLatin1String(name));
        *target = QFileInfo(dir).absoluteFilePath();
        const QFileInfo info(*target);
        if (info.exists() && !info.isDir())
            return QStringLiteral("--%1 %2 is a file, not a folder").arg(QLatin1String(name), QDir::toNativeSeparators(*target));
        return QString();
    };
    if (parser.isSet(QStringLiteral("save-dir"))) {
        const QString error = folderOption("save-dir", &options->saveDir);
        if (!error.isEmpty())
            return error;
    }
    // Has to come before --output, whose check for standard output depends on the format chosen
    // here.
    if (parser.isSet(QStringLiteral("format"))
        && !TableExport::parseFormat(parser.value(QStringLiteral("format")), &options->format))
        return QStringLiteral("--format wants xlsx, csv, json or md, not \"%1\"").arg(parser.value("format"));
    if (parser.isSet(QStringLiteral("output"))) {
        if (parser.value(QStringLiteral("output")) == QLatin1String("-")) {
            options->output = QStringLiteral("-");
            if (options->format == TableExport::Format::Xlsx)
                return QStringLiteral("--output - writes text: give --format csv, json or md");
            // The count is taken after folders were expanded, so a folder holding a single
            // document is accepted. The pages are judged by their text: "3" passes, while "1,3",
            // "all" and even "3-3" are refused.
            if (options->documents.size() != 1 || options->pages.contains(QLatin1Char(','))
                || options->pages.contains(QLatin1Char('-')) || options->pages.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("--output - writes one table: give one document and one page");
        } else {
            const QString error = folderOption("output", &options->output);
            if (!error.isEmpty())
                return error;
        }
    }
    if (parser.isSet(QStringLiteral("jobs"))) {
        bool ok = false;
        // An explicit 0 is refused, which leaves 0 free to mean "not given" in the test below.
        options->jobs = parser.value(QStringLiteral("jobs")).toInt(&ok);
        if (!ok || options->jobs < 1 || options->jobs > 256)
            return QStringLiteral("--jobs wants a number from 1 to 256, not \"%1\"").arg(parser.value("jobs"));
    }
    if (options->jobs == 0)
        options->jobs = usableCores();
    if (parser.isSet(QStringLiteral("report")))
        options->report = QFileInfo(parser.value(QStringLiteral("report"))).absoluteFilePath();
    if (parser.isSet(jobDir))
        options->jobDir = parser.value(jobDir);
    return QString();
}

// The folder of the settings copy. The copy is saved whenever the conversion changes a
// setting (languages, save folder), each save syncing a lock file and the file to the
// disk, and it is thrown away at the end: in a memory-backed folder those saves wait
// for no disk.
std::unique_ptr<QTemporaryDir> settingsCopyFolder()
{
    const QFileInfo shared(QString::fromLatin1(GRIDLIFT_MEMORY_FOLDER));
    if (!shared.filePath().isEmpty() && shared.isDir() && shared.isWritable()) {
        auto dir = std::make_unique<QTemporaryDir>(shared.absoluteFilePath() + QStringLiteral("/gridlift-convert-XXXXXX"));
        if (dir->isValid())
            return dir;
    }
    return std::make_unique<QTemporaryDir>();
}

// Points the settings store at a private copy of the user's, so that what this run
// sets (languages, save folder) and whatever the framework records never reach
// the user's own settings.
bool useSettingsCopy(const QTemporaryDir &dir)
{
    // The path of the user's store has to be asked for before setStoreFile points elsewhere.
    // Without such a file there is nothing to copy, and the run goes on with a store that does not
    // exist yet. If the copy fails, the store is left as it was.
    const QString userStore = OrbSettings::storeFile();
    const QString copy = dir.filePath(QStringLiteral("Gridlift.ini"));
    if (QFileInfo::exists(userStore) && !QFile::copy(userStore, copy))
        return false;
    OrbSettings::setStoreFile(copy);
    return true;
}

// Runs the recognition worker on the one area the frame's viewer holds, wired as
// the identification command wires it; the result is filed in the engine's save folder.
int recogniseArea(OrbPDFPreviewFrame &frame, const QString &document, QString *result, QString *error)
{
    // The worker runs in a thread of its own while the event loop here keeps this thread serving
    // events, the frame's included. The handlers use the loop as their context object, so they run
    // in this thread, and these three variables are never touched from the worker's.
    QString resultFile;
    QString errorText;
    bool failed = false;
    QEventLoop loop;
    auto *thread = new QThread;
    auto *worker = new QuillIdentForRectWorker(&frame, document);
    worker->setFiledPause(0); // no progress dialog to show the last step
    worker->moveToThread(thread);
    QObject::connect(thread, SIGNAL(started()), worker, SLOT(doWork()));
    // The worker belongs to the thread it was moved to, so it is deleted there when that thread
    // finishes and must not be deleted here.
    QObject::connect(thread, SIGNAL(finished()), worker, SLOT(deleteLater()));
    QObject::connect(worker, &QuillIdentForRectWorker::sigIdentityDone, &loop, [&](const QString &file) {
        resultFile = file;
        loop.quit();
    });
    QObject::connect(worker, &QuillIdentForRectWorker::sigIdentityError, &loop, [&](const QString &message) {
        failed = true;
        errorText = message;
        loop.quit();
    });
    // A job that the client ends without a recognised page reports neither of the
    // two; the marker queued behind the worker's own handling of the end notices that.
    QObject::connect(worker->client(), SIGNAL(finished(QString)), &loop, SLOT(quit()), Qt::QueuedConnection);
    thread->start();
    loop.exec();
    // Neither handler has run yet, so the end of the client woke the loop. The blocking call
    // returns once the worker has dealt with what was queued before it, and processEvents then
    // runs the handlers for signals it sent meanwhile. Without both steps a late result would be
    // taken for none.
    if (resultFile.isEmpty() && !failed) {
        // Let the worker finish its handling of the client's end, then collect what it reported.
        QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }
    // The order matters: quit ends the thread's event loop, wait blocks until the thread has
    // really stopped, and only then may the object be deleted, as destroying a running QThread
    // aborts the program.
    thread->quit();
    thread->wait();
    delete thread;
    QCoreApplication::processEvents(); // deferred deletions of the recognition client

    // A reported error wins over a result file, should both have arrived.
    if (failed) {
        *error = QStringLiteral("conversion failed: %1")
                     .arg(errorText.isEmpty() ? QStringLiteral("unknown error") : errorText);
        return ExitRecognitionFailed;
    }
    if (resultFile.isEmpty()) {
        *error = QStringLiteral("recognition failed: the service returned no table");
        return ExitRecognitionFailed;
    }
    *result = resultFile;
    return ExitOk;
}

// What convertPage found and made. The areas are stored before recognition starts, so they can
// still be reported when a later step fails.
struct PageOutcome
{
    QVector<QRectF> areas; // the tables converted (or found, with --detect-only)
    QStringList results;   // the filed workbooks, each once
};

// Converts one page of one document in this process and files the result in
// saveFolder: the --area, or every table found on the page, each appended as a
// sheet of its own. Answers an exit code.
int convertPage(QuillEngine &engine, const QString &document, int page, const Options &options,
                const QString &saveFolder, PageOutcome *outcome, QString *error)
{
    QString notice;
    OrbMessageBox::setInterceptor([&notice](const QString &text, OrbInformationIconType, const QString &, QWidget *) {
        notice = text.simplified();
        return OrbOkButton;
    });
    // A folder fails this test as well as a missing file.
    if (!QFileInfo(document).isFile()) {
        *error = QStringLiteral("no such document: %1").arg(document);
        return ExitBadInput;
    }
    // recogniseArea files into the engine's save folder, so this must be set before the first area
    // is converted. For a page whose result is still to be rewritten or delivered, the folder is a
    // temporary one.
    engine.setSavePath(saveFolder);

    // The document goes through the same preview frame the window shows; it is never shown.
    OrbPDFPreviewFrame frame(nullptr);
    frame.openDocument(document);
    OrbPdfViewer *viewer = frame.pdfViewer();
    if (viewer->pageCount() < 1) {
        // The viewer's own error text is preferred; the text of the last message box fills in when
        // the viewer has none. simplified() folds line breaks into blanks to keep the error on one
        // line.
        const QString reason = !viewer->errorString().isEmpty() ? viewer->errorString() : notice;
        *error = QStringLiteral("cannot open %1: %2").arg(document, reason.simplified());
        return ExitBadInput;
    }
    if (page > viewer->pageCount()) {
        *error = QStringLiteral("page %1 asked, the document has %2").arg(page).arg(viewer->pageCount());
        return ExitBadInput;
    }
    // The page object used below is that of the page shown, so this has to come first.
    viewer->showPage(page);
    gridlift::traceStage("document-open");

    const QRectF pageRect = viewer->currentPageObj().rect();
    QVector<QRectF> areas;
    if (options.hasArea) {
        // An area reaching past the edge is cut to the page: on a 612 x 792 page, 500,700,200,200
        // becomes 112 wide and 92 high. One wholly outside gives an empty rectangle and is
        // refused.
        const QRectF area = options.area.intersected(pageRect);
        if (area.width() <= 0.0 || area.height() <= 0.0) {
            *error = QStringLiteral("the area lies outside the page (%1 x %2)").arg(pageRect.width()).arg(pageRect.height());
            return ExitBadInput;
        }
        // A few pixels hold no table; the picture would not be worth reading.
        const double pixelsPerUnit = viewer->isPicture() ? 1.0 : PictureDpi / PointsPerInch;
        // The check uses the cut area, so a large rectangle that only grazes the page also fails.
        // The message converts the limit back: 8 pixels for a picture, 2.88 points for a PDF.
        if (std::min(area.width(), area.height()) * pixelsPerUnit < MinAreaSidePixels) {
            *error = QStringLiteral("the area %1 x %2 is too small to hold a table (each side at least %3 %4)")
                         .arg(area.width())
                         .arg(area.height())
                         .arg(MinAreaSidePixels / pixelsPerUnit, 0, 'g', 3)
                         .arg(viewer->isPicture() ? QStringLiteral("pixels") : QStringLiteral("points"));
            return ExitBadInput;
        }
        areas << area;
    } else {
        QString detectError;
        // The document's path is passed only for a picture; an empty path makes the detector
        // render the PDF page instead.
        areas = PageTables::detect(viewer->currentPageObj(), viewer->isPicture() ? document : QString(), &detectError);
        // Tested before the empty list, because a page that could not be searched gives an empty
        // list too. The two cases end in different exit codes: 3 for the failure, 4 for a page
        // without a table.
        if (!detectError.isEmpty()) {
            *error = QStringLiteral("cannot search page %1 for tables: %2").arg(page).arg(detectError);
            return ExitRecognitionFailed;
        }
        if (areas.isEmpty()) {
            *error = QStringLiteral("no table found on page %1 of %2").arg(page).arg(QDir::toNativeSeparators(document));
            return ExitNoTable;
        }
    }
    if (!options.hasArea)
        gridlift::traceStage("tables-found");
    outcome->areas = areas;
    // The areas are already in the outcome, which is all that detection alone has to deliver;
    // results stays empty.
    if (options.detectOnly)
        return ExitOk;

    // The worker converts what the viewer holds, so the viewer is emptied and given one area each
    // time. Without clearing, the areas of earlier rounds would still be there.
    for (const QRectF &area : qAsConst(areas)) {
        viewer->clearItems();
        viewer->addItem(area);
        QString result;
        // The first area that fails ends the page. Results of earlier areas are already filed and
        // stay in the outcome.
        const int code = recogniseArea(frame, document, &result, error);
        if (code != ExitOk)
            return code;
        // Tables appended to one workbook report the same path each time: three tables in one file
        // give one entry here but three in areas.
        if (!outcome->results.contains(result))
            outcome->results << result;
    }
    return ExitOk;
}

// Writes the recognised workbook of one page where the options want it: filed
// in the save folder (xlsx), or as one file per table (other formats, --output).
int deliver(const batch::Job &job, const QString &workbook, const Options &options, const QString &saveFolder,
            QStringList *written, QString *error)
{
    // main makes the same test for a single page and lets the worker file straight into the save
    // folder; the two must agree. A single page therefore comes here only when it is not filed,
    // and a batch comes here for either case.
    const bool filing = options.format == TableExport::Format::Xlsx && options.output.isEmpty();
    if (filing) {
        QuillResultFiling filer(job.document, saveFolder, QString());
        filer.setRunNormaliser(false); // the page's own conversion ran it
        const QuillResultFiling::Outcome outcome = filer.file(workbook);
        if (!outcome.ok) {
            *error = outcome.error;
            return ExitRecognitionFailed;
        }
        written->append(outcome.resultPath);
        return ExitOk;
    }
    // For "-" this folder is not used, because the loop below writes to standard output and goes
    // on before it needs one.
    const QString folder = options.output.isEmpty() || options.output == QLatin1String("-") ? saveFolder : options.output;
    // The pieces to write: the workbook whole, or one text per table.
    QVector<QByteArray> pieces;
    // Reached for xlsx with an output folder. The bytes are copied whole, so a workbook with
    // several sheets stays one file, while the text formats give one piece per sheet.
    if (options.format == TableExport::Format::Xlsx) {
        QFile file(workbook);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return ExitRecognitionFailed;
        }
        // One piece means the file name below gets no table index.
        pieces.append(file.readAll());
    } else {
        QVector<TableExport::Table> tables;
        if (!TableExport::readSheets(workbook, &tables, error)) {
            *error = QStringLiteral("the recognised workbook %1 cannot be read: %2").arg(workbook, *error);
            return ExitRecognitionFailed;
        }
        for (const TableExport::Table &table : qAsConst(tables))
            pieces.append(TableExport::render(table, options.format));
    }
    for (int i = 0; i < pieces.size(); ++i) {
        if (options.output == QLatin1String("-")) {
            // The size is passed on its own, so the bytes go out as they are, with no newline
            // added.
            fwrite(pieces[i].constData(), 1, size_t(pieces[i].size()), stdout);
            fflush(stdout);
            continue;
        }
        // Two tables on page 2 of invoice.pdf are named invoice-p2-t1 and invoice-p2-t2, counted
        // from the 0-based index. A single piece passes -1 instead of an index.
        const QString result = batch::writeNewFile(folder, batch::tableFileStem(job, pieces.size() > 1 ? i : -1),
                                                   TableExport::suffix(options.format), pieces[i], error);
        // Pieces written before the failure stay on disk and in *written, so the caller can still
        // name them.
        if (result.isEmpty())
            return ExitRecognitionFailed;
        written->append(result);
    }
    // Reached only once every piece is out. After a failure the workbook is left in its folder.
    QFile::remove(workbook);
    return ExitOk;
}

} // namespace

int main(int argc, char *argv[])
{
    gridlift::traceStage("convert-main");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("GRIDLIFT_CONVERT_DEBUG"))
        qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gridlift-convert"));
    gridlift::traceStage("application-ready");

    QCommandLineParser parser;
    Options options;
    const QString argumentError = parseArguments(QCoreApplication::arguments(), parser, &options);
    if (!argumentError.isEmpty())
        return fail(ExitBadInput, argumentError);
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return ExitOk;
    }
    // One picture to convert: it decodes while the settings are read and the preview is built.
    if (options.documents.size() == 1 && QFileInfo(options.documents.first()).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        ZebPictureLoader::loadAhead(options.documents.first());
    // Children of a batch log into the parent's file; only the parent starts it afresh.
    if (options.jobDir.isEmpty())
        OrbLog::initLog(QFile::encodeName(OrbLog::logPathFor(QStringLiteral("gridlift-convert"))).constData(),
                        OrbLog::defaultLogLevel());

    const std::unique_ptr<QTemporaryDir> settingsDir = settingsCopyFolder();
    if (!settingsDir->isValid() || !useSettingsCopy(*settingsDir))
        return fail(ExitBadInput, QStringLiteral("cannot read the settings"));
    QuillEngine engine;
    if (!options.languages.isEmpty())
        engine.setLanguage(options.languages);
    const QString saveFolder = !options.saveDir.isEmpty() ? options.saveDir : engine.getSavePath();
    gridlift::traceStage("settings-read");
    // One page to convert: the recognition helper starts, and loads its model, while
    // the document opens and the area is cut.
    bool onePage = false;
    options.pages.toInt(&onePage);
    if (onePage && !options.detectOnly && options.documents.size() == 1)
        QuillIdentForRectWorker::prepareRecognition();

    // A child of a batch: one page, filed into its private folder; the areas and the path printed.
    if (!options.jobDir.isEmpty()) {
        PageOutcome outcome;
        QString error;
        const int code = convertPage(engine, options.documents.value(0), options.pages.toInt(), options, options.jobDir,
                                     &outcome, &error);
        if (code != ExitOk)
            return fail(code, error);
        QTextStream out(stdout);
        for (const QRectF &area : qAsConst(outcome.areas))
            out << batch::AreaLinePrefix << PageTables::areaText(area) << '\n';
        for (const QString &result : qAsConst(outcome.results))
            out << result << '\n';
        return ExitOk;
    }

    QVector<batch::Job> jobs;
    QVector<batch::Record> records;
    int worst = ExitOk;
    for (const QString &document : qAsConst(options.documents)) {
        QString error;
        const QVector<int> pages = batch::pagesOf(document, options.pages, &error);
        if (pages.isEmpty()) {
            batch::Record record;
            record.document = document;
            record.code = ExitBadInput;
            record.error = error;
            records.append(record);
            worst = std::max(worst, int(ExitBadInput));
            if (options.documents.size() == 1)
                return fail(ExitBadInput, error);
            continue;
        }
        for (int page : pages)
            jobs.append(batch::Job{document, page});
    }

    // One page: converted here, filed or written as the options say.
    if (jobs.size() == 1 && records.isEmpty()) {
        const batch::Job &job = jobs.first();
        const bool filing = options.format == TableExport::Format::Xlsx && options.output.isEmpty();
        QTemporaryDir scratch;
        PageOutcome outcome;
        QString error;
        int code = convertPage(engine, job.document, job.page, options, filing ? saveFolder : scratch.path(), &outcome,
                               &error);
        QStringList written;
        if (code == ExitOk && !filing && !options.detectOnly)
            code = deliver(job, outcome.results.value(0), options, saveFolder, &written, &error);
        else if (code == ExitOk)
            written = outcome.results;
        if (!options.report.isEmpty()) {
            batch::Record record{job.document, job.page, code, written, error, 0.0, {}};
            for (const QRectF &area : qAsConst(outcome.areas))
                record.areas << PageTables::areaText(area);
            batch::writeReport(options.report, {record});
        }
        gridlift::tracePeakMemory("convert-peak-kib");
        if (code != ExitOk)
            return fail(code, error);
        QTextStream out(stdout);
        if (options.detectOnly) {
            for (const QRectF &area : qAsConst(outcome.areas))
                out << PageTables::areaText(area) << '\n';
        } else if (options.output != QLatin1String("-")) {
            for (const QString &path : qAsConst(written))
                out << QDir::toNativeSeparators(path) << '\n';
        }
        return ExitOk;
    }

    // A batch: one child per page, results delivered in reading order.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(ExitRecognitionFailed, QStringLiteral("no room for temporary files"));
    batch::Runner runner(QCoreApplication::applicationFilePath(), options.jobs, scratch.path());
    QStringList childArguments;
    if (options.hasArea)
        childArguments << QStringLiteral("--area")
                       << QStringLiteral("%1,%2,%3,%4")
                              .arg(options.area.x(), 0, 'g', 17)
                              .arg(options.area.y(), 0, 'g', 17)
                              .arg(options.area.width(), 0, 'g', 17)
                              .arg(options.area.height(), 0, 'g', 17);
    if (!options.languages.isEmpty())
        childArguments << QStringLiteral("--languages") << options.languages.join(QLatin1Char(','));
    if (options.detectOnly)
        childArguments << QStringLiteral("--detect-only");
    const QVector<batch::Record> done = runner.run(jobs, childArguments, [&](const batch::Job &job, batch::Record *record) {
        if (record->code != ExitOk)
            return;
        if (options.detectOnly) {
            // document, page and area, a tab apart
            for (const QString &area : qAsConst(record->areas))
                QTextStream(stdout) << QDir::toNativeSeparators(job.document) << '\t' << job.page << '\t' << area << '\n';
            return;
        }
        const QString workbook = record->results.value(0);
        record->results.clear();
        record->code = deliver(job, workbook, options, saveFolder, &record->results, &record->error);
        for (const QString &path : qAsConst(record->results))
            QTextStream(stdout) << QDir::toNativeSeparators(path) << '\n';
    });
    records += done;
    // A page without a table fails nothing; a batch that found no table at all says so.
    int tables = 0;
    bool tableless = false;
    for (const batch::Record &record : qAsConst(records)) {
        tables += record.code == ExitOk ? record.tableCount() : 0;
        tableless = tableless || record.code == ExitNoTable;
        if (record.code != ExitNoTable)
            worst = std::max(worst, record.code);
        if (record.code != ExitOk)
            OrbLog::logError(QStringLiteral("%1 page %2: %3").arg(record.document).arg(record.page).arg(record.error));
    }
    if (worst == ExitOk && tables == 0 && tableless)
        worst = ExitNoTable;
    if (!options.report.isEmpty())
        batch::writeReport(options.report, records);
    runner.printSummary(records);
    return worst;
}
