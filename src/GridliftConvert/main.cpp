// gridlift-convert: converts one table area of a document into a workbook
// without a window, through the same preview frame, recognition worker and
// result filing as the identification command.

#include <OrbDiagramItem.h>
#include <OrbLog.h>
#include <OrbMessageBox.h>
#include <OrbOCRClient.h>
#include <OrbPDFPreviewFrame.h>
#include <OrbPdfViewer.h>
#include <OrbSettings.h>
#include <QuillEngine.h>
#include <QuillIdentForRectWorker.h>
#include <ZebPdfPage.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

enum ExitCode { ExitOk = 0, ExitBadInput = 2, ExitRecognitionFailed = 3 };

// The smallest side an area may have, in pixels of the rendered picture (200 dpi).
constexpr double MinAreaSidePixels = 8.0;
constexpr double PictureDpi = 200.0;
constexpr double PointsPerInch = 72.0;

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

struct Options
{
    QString document;
    int page = 1;
    bool hasArea = false;
    QRectF area;
    QStringList languages;
    QString saveDir;
};

// Qt's own diagnostics would break the one-line error contract; keep only the serious ones.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << "gridlift-convert: " << message << '\n';
}

int fail(int code, const QString &message)
{
    QTextStream(stderr) << "gridlift-convert: " << message << '\n';
    return code;
}

// Parses the command line; answers an empty text or the error message.
QString parseArguments(const QStringList &arguments, QCommandLineParser &parser, Options *options)
{
    parser.setApplicationDescription(QStringLiteral(
        "Converts one table of a document (PDF, PNG, BMP, JPEG or GIF) into an Excel workbook, filed in the save\n"
        "folder under the document's name: appended as new sheets to <name>.xlsx when that workbook exists and is\n"
        "not open elsewhere, otherwise written as the first free <name>-N.xlsx. The last line printed is the path\n"
        "of that workbook.\n"
        "Exit codes: 0 converted; 2 bad arguments or unreadable document; 3 recognition failed.\n"
        "The user's settings are read (languages, save folder, service) but never written.\n"
        "Set GRIDLIFT_CONVERT_DEBUG in the environment to see the toolkit's own diagnostics."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("page"), QStringLiteral("Page to convert, 1-based (default 1)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("area"),
                      QStringLiteral("The table's rectangle in document units: PDF points (1/72 inch) from the "
                                     "page's top-left corner as displayed, pixels for pictures (default: the whole "
                                     "page)."),
                      QStringLiteral("X,Y,W,H")});
    parser.addOption({QStringLiteral("languages"),
                      QStringLiteral("Source languages as the options dialog names them, e.g. English,Vietnamese "
                                     "(default: the languages of the settings)."),
                      QStringLiteral("NAME[,NAME...]")});
    parser.addOption({QStringLiteral("save-dir"),
                      QStringLiteral("Folder the workbook is filed in, made when missing (default: the save folder "
                                     "of the settings)."),
                      QStringLiteral("DIR")});
    parser.addPositionalArgument(QStringLiteral("DOCUMENT"), QStringLiteral("The document to convert."));

    if (!parser.parse(arguments))
        return parser.errorText();
    if (parser.isSet(QStringLiteral("help")))
        return QString();
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return positional.isEmpty() ? QStringLiteral("no document given (see --help)")
                                    : QStringLiteral("only one document may be given");
    options->document = QFileInfo(positional.first()).absoluteFilePath();

    if (parser.isSet(QStringLiteral("page"))) {
        bool ok = false;
        options->page = parser.value(QStringLiteral("page")).toInt(&ok);
        if (!ok || options->page < 1)
            return QStringLiteral("--page wants a page number from 1 up, not \"%1\"").arg(parser.value("page"));
    }
    if (parser.isSet(QStringLiteral("area"))) {
        const QStringList parts = parser.value(QStringLiteral("area")).split(QLatin1Char(','));
        double v[4] = {};
        bool ok = parts.size() == 4;
        for (int i = 0; ok && i < 4; ++i) {
            v[i] = parts[i].trimmed().toDouble(&ok);
            ok = ok && std::isfinite(v[i]);
        }
        if (!ok || v[2] <= 0.0 || v[3] <= 0.0)
            return QStringLiteral("--area wants X,Y,W,H with a positive width and height, not \"%1\"")
                .arg(parser.value(QStringLiteral("area")));
        options->hasArea = true;
        options->area = QRectF(v[0], v[1], v[2], v[3]);
    }
    if (parser.isSet(QStringLiteral("languages"))) {
        const QStringList known = QuillEngine::knownLanguages();
        for (const QString &raw : parser.value(QStringLiteral("languages")).split(QLatin1Char(','))) {
            const QString name = raw.trimmed();
            if (name.isEmpty())
                continue;
            auto match = std::find_if(known.begin(), known.end(), [&name](const QString &code) {
                return code.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (match == known.end())
                return QStringLiteral("unknown language \"%1\" (known: %2)").arg(name, known.join(QStringLiteral(", ")));
            if (!options->languages.contains(*match))
                options->languages << *match;
        }
        if (options->languages.isEmpty())
            return QStringLiteral("--languages wants at least one language name");
    }
    if (parser.isSet(QStringLiteral("save-dir"))) {
        const QString dir = parser.value(QStringLiteral("save-dir"));
        if (dir.isEmpty())
            return QStringLiteral("--save-dir wants a folder");
        if (hasControlCharacter(dir))
            return QStringLiteral("--save-dir must not hold control characters");
        options->saveDir = QFileInfo(dir).absoluteFilePath();
        const QFileInfo info(options->saveDir);
        if (info.exists() && !info.isDir())
            return QStringLiteral("--save-dir %1 is a file, not a folder").arg(QDir::toNativeSeparators(options->saveDir));
    }
    return QString();
}

// Points the settings store at a private copy of the user's, so that what this run
// sets (languages, save folder) and whatever the framework records never reach
// the user's own settings.
bool useSettingsCopy(const QTemporaryDir &dir)
{
    const QString userStore = OrbSettings::storeFile();
    const QString copy = dir.filePath(QStringLiteral("Gridlift.ini"));
    if (QFileInfo::exists(userStore) && !QFile::copy(userStore, copy))
        return false;
    OrbSettings::setStoreFile(copy);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("GRIDLIFT_CONVERT_DEBUG"))
        qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gridlift-convert"));
    OrbLog::initLog(QFile::encodeName(OrbLog::logPathFor(QStringLiteral("gridlift-convert"))).constData(),
                    OrbLog::defaultLogLevel());
    // Notices the frames would show (a document that does not open) become the error line.
    QString notice;
    OrbMessageBox::setInterceptor([&notice](const QString &text, OrbInformationIconType, const QString &, QWidget *) {
        notice = text.simplified();
        return OrbOkButton;
    });

    QCommandLineParser parser;
    Options options;
    const QString argumentError = parseArguments(QCoreApplication::arguments(), parser, &options);
    if (!argumentError.isEmpty())
        return fail(ExitBadInput, argumentError);
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return ExitOk;
    }
    if (!QFileInfo(options.document).isFile())
        return fail(ExitBadInput, QStringLiteral("no such document: %1").arg(options.document));

    QTemporaryDir settingsDir;
    if (!settingsDir.isValid() || !useSettingsCopy(settingsDir))
        return fail(ExitBadInput, QStringLiteral("cannot read the settings"));
    QuillEngine engine;
    if (!options.languages.isEmpty())
        engine.setLanguage(options.languages);
    if (!options.saveDir.isEmpty())
        engine.setSavePath(options.saveDir);

    // The document goes through the same preview frame the window shows; it is never shown.
    OrbPDFPreviewFrame frame(nullptr);
    frame.openDocument(options.document);
    OrbPdfViewer *viewer = frame.pdfViewer();
    if (viewer->pageCount() < 1) {
        const QString reason = !viewer->errorString().isEmpty() ? viewer->errorString() : notice;
        return fail(ExitBadInput, QStringLiteral("cannot open %1: %2").arg(options.document, reason.simplified()));
    }
    if (options.page > viewer->pageCount())
        return fail(ExitBadInput,
                    QStringLiteral("page %1 asked, the document has %2").arg(options.page).arg(viewer->pageCount()));
    viewer->showPage(options.page);

    const QRectF pageRect = viewer->currentPageObj().rect();
    const QRectF area = options.hasArea ? options.area.intersected(pageRect) : pageRect;
    if (area.width() <= 0.0 || area.height() <= 0.0)
        return fail(ExitBadInput, QStringLiteral("the area lies outside the page (%1 x %2)")
                                      .arg(pageRect.width())
                                      .arg(pageRect.height()));
    // A few pixels hold no table; the picture would not be worth reading.
    const double pixelsPerUnit = viewer->isPicture() ? 1.0 : PictureDpi / PointsPerInch;
    if (std::min(area.width(), area.height()) * pixelsPerUnit < MinAreaSidePixels)
        return fail(ExitBadInput, QStringLiteral("the area %1 x %2 is too small to hold a table (each side at least %3 %4)")
                                      .arg(area.width())
                                      .arg(area.height())
                                      .arg(MinAreaSidePixels / pixelsPerUnit, 0, 'g', 3)
                                      .arg(viewer->isPicture() ? QStringLiteral("pixels") : QStringLiteral("points")));
    viewer->clearItems();
    viewer->addItem(area);

    // The worker in a thread of its own, wired as the identification command wires it.
    QString resultFile;
    QString errorText;
    bool failed = false;
    QEventLoop loop;
    auto *thread = new QThread;
    auto *worker = new QuillIdentForRectWorker(&frame, options.document);
    worker->setFiledPause(0); // no progress dialog to show the last step
    worker->moveToThread(thread);
    QObject::connect(thread, SIGNAL(started()), worker, SLOT(doWork()));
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
    if (resultFile.isEmpty() && !failed) {
        // Let the worker finish its handling of the client's end, then collect what it reported.
        QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }
    thread->quit();
    thread->wait();
    delete thread;
    QCoreApplication::processEvents(); // deferred deletions of the recognition client

    if (failed)
        return fail(ExitRecognitionFailed,
                    QStringLiteral("conversion failed: %1").arg(errorText.isEmpty() ? QStringLiteral("unknown error") : errorText));
    if (resultFile.isEmpty())
        return fail(ExitRecognitionFailed, QStringLiteral("recognition failed: the service returned no table"));
    QTextStream(stdout) << QDir::toNativeSeparators(resultFile) << '\n';
    return ExitOk;
}
