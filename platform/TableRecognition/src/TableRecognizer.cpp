/*
 * Turns a picture file into a table model. One pipeline decodes the picture, measures its glyphs,
 * resamples and straightens it, finds the grid, crops the text lines, fills them from OCR or from
 * the picture's own text layer, repairs the texts and builds the model. OCR engines load in the
 * background meanwhile, and more are asked for as the amount of text becomes clearer. Options,
 * engine pool, cancel flag and timings live in Private; the flag is polled between stages, and a
 * failing stage ends the run with its error code.
 */
#include "TableRecognizer.h"

#include "CellValue.h"
#include "GridRevisions.h"
#include "LineReading.h"
#include "OcrEnginePool.h"
#include "PictureCleaning.h"
#include "PictureReading.h"
#include "PixelOps.h"
#include "TableLanguages.h"
#include "TableLayout.h"
#include "TextLayerMatch.h"
#include "TextLayerPolicy.h"

#include <StageTrace.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace gridlift {

namespace {

double msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The decoded picture in grey, with its text layer.
struct LoadedPicture {
    PixPtr gray;
    std::vector<TextLayerWord> layerWords;
    int width = 0;
    int height = 0;
};

RecognitionError loadPicture(const std::string &path, long long maxPixels, LoadedPicture &out)
{
    // Size first, so a huge picture is refused before it is decoded.
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, iscmap = 0;
    if (pixReadHeader(path.c_str(), &format, &w, &h, &bps, &spp, &iscmap) != 0 || w <= 0 || h <= 0)
        return RecognitionError::UnreadablePicture;
    // Widened before multiplying: 50000 x 50000 would overflow a 32-bit int.
    if (static_cast<long long>(w) * h > maxPixels)
        return RecognitionError::PictureTooLarge;
    PictureNotes notes = readPictureNotes(path);
    out.layerWords = std::move(notes.words);
    // The first OCR engine loads while the picture is decoded: the bands leave it a processor.
    out.gray = readGreyPicture(path, std::max(1, usableProcessors() - 1));
    if (!out.gray)
        return RecognitionError::UnreadablePicture;
    out.width = w;
    out.height = h;
    return RecognitionError::None;
}

// The working picture: resampled so that glyphs have the height the OCR reads best,
// and a small skew turned away.
struct WorkingPicture {
    PixPtr pix;
    double glyph = 0;   // glyph height in the input picture's pixels
    double scale = 1.0; // working pixels per input pixel
    double skewDegrees = 0.0;
    int specks = 0;     // specks of scan noise removed
};

// The glyph height of the input picture, measured on a reduced copy.
struct GlyphMeasure {
    double glyph = 0; // in the input picture's pixels
    int letters = 0;  // letter-sized components, for guessing the work ahead
};

// Reports NoTable when the picture has no contrast or holds nothing the size of a letter, so a
// caller that gets None can divide by the glyph height.
RecognitionError measureGlyphs(Pix *gray, GlyphMeasure &out, const ReadingTuning &t = kReadingTuning)
{
    const int w = pixGetWidth(gray);
    const int h = pixGetHeight(gray);
    // Only ever shrinks. With a limit of 1000 px, a 4000 x 3000 picture gives 0.25, and a glyph 6
    // px high in the copy is reported as 24 px.
    const double reduce = std::min(1.0, t.glyphMeasureLongSidePx / std::max(w, h));
    // The clone only adds a reference, so PixPtr can release it in either case without freeing the
    // caller's picture.
    PixPtr small(reduce < 1.0 ? scaleGrey(gray, float(reduce), usableProcessors()) : pixClone(gray));
    const int level = darkThreshold(small.get());
    if (level < 0)
        return RecognitionError::NoTable;
    PixPtr bin(thresholdToBinary(small.get(), level));
    out.glyph = estimateGlyphHeight(bin.get(), &out.letters) / reduce;
    if (out.glyph <= 0)
        return RecognitionError::NoTable;
    return RecognitionError::None;
}

// One resampling to the size the OCR likes, then the paper cleaned and the skew turned away,
// whatever the picture's origin: a scan inside a PDF often carries a text layer of its own
// (a searchable scan), and is as noisy and turned as any scan.
RecognitionError prepareWorkingPicture(PixPtr gray, const GlyphMeasure &measure, WorkingPicture &out,
                                       const ReadingTuning &t = kReadingTuning)
{
    const int w = pixGetWidth(gray.get());
    const int h = pixGetHeight(gray.get());
    const double glyph = measure.glyph;
    const double target = glyph < t.targetGlyphHeightPx ? t.enlargedGlyphHeightPx : t.targetGlyphHeightPx;
    // A target of 30 px and glyphs of 20 px give a scale of 1.5, held within the tuning limits.
    double scale = std::clamp(target / glyph, t.minScale, t.maxScale);
    // Close to 1 the picture keeps its size, as resampling would cost sharpness for little gain.
    if (std::abs(scale - 1.0) < t.keepScaleWithin)
        scale = 1.0;
    // Applied last, so the pixel cap may push the scale below minScale. A 4000 x 3000 picture at
    // scale 2 needs 48 million pixels; under a cap of 27 million the scale becomes sqrt(27 / 12) =
    // 1.5.
    if (double(w) * h * scale * scale > double(t.maxWorkingPixels))
        scale = std::sqrt(double(t.maxWorkingPixels) / (double(w) * h));
    // A real copy even at scale 1, because the steps below change the picture in place.
    PixPtr work(scale == 1.0 ? pixCopy(nullptr, gray.get()) : scaleGrey(gray.get(), float(scale), usableProcessors()));
    gray.reset();
    if (!work)
        return RecognitionError::PictureTooLarge;
    traceStage("picture-scaled");
    whitenPaper(work.get(), t);
    traceStage("paper-whitened");
    // Stays negative unless the speck removal finds a dark threshold, which is then used again for
    // the binary picture.
    int level = -1;
    out.specks = removeSpecks(work.get(), glyph * scale, scale, t, &level);
    traceStage("specks-removed");
    if (level < 0)
        return RecognitionError::NoTable;
    PixPtr bin(thresholdToBinary(work.get(), level));
    l_float32 angle = 0, conf = 0;
    // Tiny angles are not worth another resampling, and large or doubtful ones are more likely a
    // wrong measurement than a skewed scan.
    if (pixFindSkew(bin.get(), &angle, &conf) == 0 && conf >= t.minSkewConfidence
        && std::abs(angle) >= t.minSkewDegrees && std::abs(angle) <= t.maxSkewDegrees) {
        // The skew comes in degrees and the rotation takes radians: 1.5 degrees become about
        // 0.026. The zero width and height keep the picture's size, so the corners that turn in
        // are filled with white.
        PixPtr rotated(pixRotate(work.get(), float(angle * M_PI / 180.0), L_ROTATE_AREA_MAP,
                                 L_BRING_IN_WHITE, 0, 0));
        // If the rotation fails, the unturned picture is kept and skewDegrees stays 0, so the two
        // still agree.
        if (rotated) {
            work = std::move(rotated);
            out.skewDegrees = angle;
        }
    }
    out.pix = std::move(work);
    // Kept in input pixels; multiply by scale to get the height in the working picture.
    out.glyph = glyph;
    out.scale = scale;
    return RecognitionError::None;
}

// Developer aid: the working picture with the found grid and text lines.
void writeLayoutPicture(Pix *work, const TableLayoutResult &grid, const std::string &dir)
{
    // Drawn on a 32 bpp copy, which can show colour and leaves the working picture as it is: cells
    // in red, text lines in blue.
    PixPtr view(pixConvertTo32(work));
    for (const LayoutCell &cell : grid.cells) {
        BOX *b = boxCreate(cell.box.x0, cell.box.y0, cell.box.width(), cell.box.height());
        pixRenderBoxArb(view.get(), b, 2, 255, 0, 0);
        boxDestroy(&b);
        for (const LayoutBox &l : cell.lines) {
            BOX *lb = boxCreate(l.x0, l.y0, l.width(), l.height());
            pixRenderBoxArb(view.get(), lb, 1, 0, 0, 255);
            boxDestroy(&lb);
        }
    }
    pixWrite((dir + "/layout.png").c_str(), view.get(), IFF_PNG);
}

} // namespace

struct TableRecognizer::Private {
    RecognitionOptions options;
    std::unique_ptr<OcrEnginePool> pool;
    // The joined models the pool was built for; compared only while pool is set.
    std::string poolModels;
    // Atomic, so that another thread may raise it while run() is polling it.
    std::atomic<bool> cancelled{false};
    Timings timings;

    RecognitionError run(const std::string &path, TableModel &model);
    // Starts loading the OCR engines for models, unless they are loaded already.
    void startPool(const std::string &models);
};

void TableRecognizer::Private::startPool(const std::string &models)
{
    // The same models keep the loaded engines from one picture to the next.
    if (pool && poolModels == models)
        return;
    // An explicit thread count is taken as given; otherwise there is one engine per processor, at
    // most 4.
    const int engines = options.threads > 0 ? options.threads : std::clamp(usableProcessors(), 1, 4);
    pool.reset(new OcrEnginePool(options.dataPath, models, engines));
    poolModels = models;
    // One engine is enough to begin with; run() asks for more once it knows how much text there
    // is.
    pool->prepare(1);
}

RecognitionError TableRecognizer::Private::run(const std::string &path, TableModel &model)
{
    const auto start = std::chrono::steady_clock::now();
    // Both are cleared before anything can fail, so an early return leaves no results of the
    // previous run.
    timings = Timings();
    model = TableModel();
    // The first engine loads while the picture is decoded and analysed.
    const std::vector<std::string> models = ocrModelsForLanguages(options.languages);
    startPool(joinedModels(models));

    LoadedPicture picture;
    if (const RecognitionError e = loadPicture(path, options.maxPixels, picture); e != RecognitionError::None)
        return e;
    model.pictureWidth = picture.width;
    model.pictureHeight = picture.height;
    timings.loadMs = msSince(start);
    traceStage("picture-decoded");
    // The cancel check comes right after the callback, so a cancel() made inside it takes effect
    // before any analysis starts.
    if (options.pictureRead)
        options.pictureRead();
    if (cancelled)
        return RecognitionError::Cancelled;
    if (picture.width < 8 || picture.height < 8)
        return RecognitionError::NoTable;

    const auto prepStart = std::chrono::steady_clock::now();
    GlyphMeasure measure;
    if (const RecognitionError e = measureGlyphs(picture.gray.get(), measure); e != RecognitionError::None)
        return e;
    traceStage("glyphs-measured");
    // More engines, loading alongside the working picture and the layout, where the
    // text will keep them busy for longer than they take to load; one processor stays
    // free for the picture's own work meanwhile.
    const ReadingTuning &t = kReadingTuning;
    // Both the lines per engine and the letters per line come from the tuning, and the result is
    // rounded up. With 30 letters a line and 8 lines an engine, 900 letters make 30 lines and (30
    // + 7) / 8 = 4 engines.
    const int lettersEngines = (measure.letters / t.lettersPerLine + t.linesPerEngine - 1) / t.linesPerEngine;
    pool->prepare(std::min(lettersEngines, std::max(1, usableProcessors() - 1)));
    WorkingPicture work;
    // The grey picture is handed over and picture.gray is empty from here on; only the size and
    // the layer words are used later.
    if (const RecognitionError e = prepareWorkingPicture(std::move(picture.gray), measure, work);
        e != RecognitionError::None)
        return e;
    model.skewDegrees = work.skewDegrees;
    const double scale = work.scale;
    timings.prepareMs = msSince(prepStart);
    traceStage("picture-prepared");
    if (cancelled)
        return RecognitionError::Cancelled;

    const auto layoutStart = std::chrono::steady_clock::now();
    TableLayout layout;
    // The glyph height is converted to working pixels. The call also changes the working picture,
    // painting out ruling lines and inverting dark cells, so the lines must be cropped after it.
    const TableLayoutResult found = layout.analyse(work.pix.get(), work.glyph * work.scale);
    timings.layoutMs = msSince(layoutStart);
    traceStage("layout-done");
    if (const char *debugDir = getenv("GRIDLIFT_TABLE_DEBUG_DIR"))
        writeLayoutPicture(work.pix.get(), found, debugDir);
    if (found.rows == 0 || found.cols == 0 || found.cells.empty())
        return RecognitionError::NoTable;

    const bool decimalComma = modelsUseDecimalComma(models);
    WorkGrid grid = workGridFromLayout(found);
    spanHeadingsOverRules(grid);
    // Stays null when the picture has no text layer. With too large an unusable share the match is
    // still passed to planLayer(), but it may not join cells.
    std::unique_ptr<TextLayerMatch> match;
    if (!picture.layerWords.empty()) {
        match.reset(new TextLayerMatch(picture.layerWords, scale, model.skewDegrees, pixGetWidth(work.pix.get()),
                                       pixGetHeight(work.pix.get())));
        if (match->unusableShare() <= kReadingTuning.maxUnusableLayerShare) {
            joinCellsSplittingWords(grid, *match);
            joinHeadingPhrases(grid, *match, decimalComma);
        }
    }
    if (cancelled)
        return RecognitionError::Cancelled;

    const auto ocrStart = std::chrono::steady_clock::now();
    // A noisy scan: specks not a few strays, but many for the text there is.
    const bool noisy = work.specks > 0 && work.specks >= t.noisySpecksPerLetter * measure.letters;
    const LineJobs lines = cropLines(work.pix.get(), grid, noisy);
    // The cropped lines tell the amount of work better than the letter count did; work for 17
    // lines at 8 an engine asks for 3 engines.
    pool->prepare(int(std::ceil(readingWork(lines) / t.linesPerEngine)));
    const auto initStart = std::chrono::steady_clock::now();
    if (!pool->waitFirst()) {
        // Dropping the pool makes the next startPool() build a new one instead of reusing one
        // whose first engine did not load.
        pool.reset();
        return RecognitionError::LanguageMissing;
    }
    // Only the time spent waiting here; the loading that ran alongside the earlier stages is not
    // in it.
    timings.engineInitMs = msSince(initStart);
    traceStage("engine-ready");
    timings.engines = pool->preparedCount();
    if (cancelled)
        return RecognitionError::Cancelled;
    // Indexed like lines, as are read and the plan's per-line entries, so i means the same text
    // line in all of them.
    std::vector<OcrEnginePool::Text> texts(lines.size());
    // Lines in toRead go through OCR first, and their texts then decide whether the layer may
    // supply the covered lines.
    LayerPlan plan = planLayer(match.get(), grid, lines);
    LayerSampleCheck check(plan);
    readLines(*pool, lines, plan.toRead, texts, &cancelled, kReadingTuning, &check);
    if (cancelled)
        return RecognitionError::Cancelled;
    if (plan.useLayer) {
        // Samples left unread once the check settled count for nothing against it.
        plan.useLayer = check.settled() || layerAgrees(plan, texts);
        if (plan.useLayer) {
            // Replaces whatever OCR text a covered line already has.
            for (size_t i : plan.covered)
                texts[i] = {plan.layerText[i].text, 1.0f};
        } else {
            // The layer is turned down, so the covered lines not read yet go through OCR too, this
            // time without the check that could end the reading early.
            readLines(*pool, lines, unreadCovered(plan), texts, &cancelled);
        }
    }
    if (cancelled)
        return RecognitionError::Cancelled;
    std::vector<bool> read(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // True where the text comes from OCR. Layer text skips the repairs below, which are meant
        // for misread characters.
        read[i] = !(plan.useLayer && plan.coveredLine[i]);
        if (read[i]) {
            dropStrayMarks(texts[i].text);
            restoreClosingBracket(texts[i].text, lines.lastShapes[i]);
            restoreCapitalI(texts[i].text);
        }
        // Tested after the stray marks are dropped, as that may have emptied the text.
        if (lines.bullets[i] && read[i] && !texts[i].text.empty())
            restoreBullet(texts[i].text);
    }
    // These passes take the texts of all lines together, so they wait until the loop has finished,
    // and each works on what the one before it left.
    restoreRangeDashes(lines, grid, read, texts);
    restoreColumnFigures(lines, grid, read, texts);
    restoreDecimalPoints(lines, grid, read, texts);
    restoreDots(lines, read, texts);
    restoreColumnCapitals(lines, grid, read, texts);
    restoreLeaders(lines, grid, read, texts);
    timings.layerLines = plan.useLayer ? int(plan.covered.size()) : 0;
    timings.ocrMs = msSince(ocrStart);
    traceStage("ocr-done", int(lines.size()));
    timings.lines = int(lines.size());

    // The owners were set when the lines were cropped, so both calls that use them come before the
    // steps that join cells.
    fillTexts(grid, lines.owner, texts);
    noteLetterGaps(grid, lines.owner, lines.inkColumns);
    mergeStackedHeader(grid, decimalComma);
    joinStackedHeadingLines(grid, decimalComma);
    joinContinuationLines(grid, decimalComma);
    splitRunTogetherNumbers(grid, decimalComma);

    // The assignment below replaces the whole model, so the size and skew set earlier are carried
    // across it.
    const int pictureWidth = model.pictureWidth, pictureHeight = model.pictureHeight;
    const double skew = model.skewDegrees;
    model = modelFromGrid(grid, scale, decimalComma);
    model.pictureWidth = pictureWidth;
    model.pictureHeight = pictureHeight;
    model.skewDegrees = skew;
    model.textHeight = work.glyph;
    chooseDecimalMarks(model, decimalComma);
    regroupThousands(model, decimalComma);
    // Puts the cells in row-major order, by row and then by column.
    std::sort(model.cells.begin(), model.cells.end(), [](const TableCell &a, const TableCell &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    timings.totalMs = msSince(start);
    // A grid in which no cell has text is reported as no table.
    bool anyText = false;
    for (const TableCell &c : model.cells)
        anyText = anyText || !c.text.empty();
    if (!anyText)
        return RecognitionError::NoTable;
    return RecognitionError::None;
}

TableRecognizer::TableRecognizer(const RecognitionOptions &options)
    : d(new Private)
{
    d->options = options;
    // Silences Leptonica's messages for the whole process, not just for this object.
    setMsgSeverity(L_SEVERITY_NONE);
}

// Defined here because Private is a complete type only in this file.
TableRecognizer::~TableRecognizer() = default;

// An optional head start: run() asks for the same models and finds the pool already there.
void TableRecognizer::prepare()
{
    d->startPool(joinedModels(ocrModelsForLanguages(d->options.languages)));
}

// Clears the cancel flag first, so a cancel() made before this call has no effect on it. On
// failure the model is emptied, while the timings keep the stages that were reached.
RecognitionError TableRecognizer::recognizeFile(const std::string &path, TableModel &model)
{
    d->cancelled = false;
    const RecognitionError error = d->run(path, model);
    if (error != RecognitionError::None)
        model = TableModel();
    return error;
}

// Only raises the flag; run() returns at its next check. The line reading is given the flag's
// address as well, so it can notice a cancel while it is under way.
void TableRecognizer::cancel()
{
    d->cancelled = true;
}

// The reference points at the live figures, which the next run resets; copy them to keep them.
const TableRecognizer::Timings &TableRecognizer::timings() const
{
    return d->timings;
}

std::string TableRecognizer::errorMessage(RecognitionError error)
{
    switch (error) {
    case RecognitionError::None:
        return {};
    case RecognitionError::UnreadablePicture:
        return "The picture could not be read.";
    case RecognitionError::PictureTooLarge:
        return "The picture is too large to be recognised.";
    case RecognitionError::NoTable:
        return "No table was found in the selected area.";
    case RecognitionError::LanguageMissing:
        return "The recognition data for the selected languages is not installed.";
    case RecognitionError::Cancelled:
        return "The recognition was cancelled.";
    }
    // Reached only by a value outside the enumeration.
    return {};
}

} // namespace gridlift
