#include "TableRecognizer.h"

#include "CellValue.h"
#include "OcrEnginePool.h"
#include "TableLanguages.h"
#include "TableLayout.h"
#include "TextLayerMatch.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <map>
#include <set>
#include <thread>

namespace gridlift {

namespace {

// Glyph height (median connected component, mostly lower case and digits) the OCR
// reads best at; about 10 pt text at 300 dpi.
constexpr double kTargetGlyphHeight = 24.0;
// Blank margin around every text line handed to the OCR.
constexpr int kLinePadding = 10;
constexpr int kMaxWorkingPixels = 40 * 1000 * 1000;
// Lines read with less confidence than this are read again, larger by kRereadScale.
constexpr float kRereadBelowConfidence = 0.90f;
constexpr double kRereadScale = 1.33;
// Text layer trust: at most this share of unusable characters, a line's characters
// must span this share of its width, and a few sampled lines must read this alike.
constexpr double kMaxUnusableLayerShare = 0.05;
constexpr double kMinLayerCoverage = 0.5;
constexpr size_t kLayerSampleLines = 6;
constexpr double kMinLayerAgreement = 0.6;

struct PixDeleter {
    void operator()(Pix *p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

double msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

char32_t firstCodePoint(const std::string &s)
{
    if (s.empty())
        return 0;
    const unsigned char c = s[0];
    if (c < 0x80)
        return c;
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    char32_t cp = c & (0x3F >> (len - 1));
    for (int i = 1; i < len && i < int(s.size()); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// "80.000" where the decimal separator is "," ("80,000" where it is "."): digits in
// groups of three behind the separator that is not the thousands one, and nothing else.
bool looksLikeGroupedWithOtherSeparator(const std::string &text, bool decimalComma)
{
    const char sep = decimalComma ? ',' : '.';
    size_t i = 0;
    while (i < text.size() && (text[i] == '-' || text[i] == '('))
        ++i;
    size_t lead = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++lead;
    }
    if (lead == 0 || lead > 3)
        return false;
    int groups = 0;
    while (i < text.size() && text[i] == sep) {
        ++i;
        size_t n = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++n;
        }
        if (n != 3)
            return false;
        ++groups;
    }
    if (i < text.size() && text[i] == ')')
        ++i;
    return groups >= 1 && i == text.size();
}

// Lower-case start of a continuation line ("education" after "Total spent on").
bool startsLowerCase(const std::string &s)
{
    const char32_t c = firstCodePoint(s);
    if (c >= 'a' && c <= 'z')
        return true;
    if (c >= 0xDF && c <= 0xFF && c != 0xF7)
        return true;
    if (c >= 0x100 && c <= 0x17F)
        return c % 2 == 1;
    if (c >= 0x1EA0 && c <= 0x1EF9)
        return c % 2 == 1;
    return false;
}

// Makes cell b (right of or below cell a) part of cell a: line lb of b joins line la
// of a, b's other lines move over, and a grows over b's grid positions.
void joinCells(TableLayoutResult &grid, size_t a, size_t la, size_t b, size_t lb, bool sideBySide)
{
    LayoutCell &first = grid.cells[a];
    const LayoutCell &second = grid.cells[b];
    LayoutBox &line = first.lines[la];
    const LayoutBox &other = second.lines[lb];
    line = {std::min(line.x0, other.x0), std::min(line.y0, other.y0), std::max(line.x1, other.x1),
            std::max(line.y1, other.y1)};
    for (size_t k = 0; k < second.lines.size(); ++k) {
        if (k != lb)
            first.lines.push_back(second.lines[k]);
    }
    std::sort(first.lines.begin(), first.lines.end(),
              [](const LayoutBox &p, const LayoutBox &q) { return p.y0 < q.y0; });
    if (sideBySide) {
        first.colSpan += second.colSpan;
        first.box.x1 = std::max(first.box.x1, second.box.x1);
        first.ruledRight = second.ruledRight;
    } else {
        first.rowSpan += second.rowSpan;
        first.box.y1 = std::max(first.box.y1, second.box.y1);
        first.ruledBottom = second.ruledBottom;
    }
    grid.cells.erase(grid.cells.begin() + b);
}

// A line that starts with a bullet: its first glyph is a small filled round blob,
// set apart from the text after it. The OCR reads bullets as "@", "e" or "®".
bool startsWithBullet(Pix *line, double glyph)
{
    const int t = darkThreshold(line);
    PixPtr binary(pixThresholdToBinary(line, t < 0 ? 128 : t));
    if (!binary)
        return false;
    BOXA *boxes = pixConnComp(binary.get(), nullptr, 8);
    if (!boxes)
        return false;
    const int n = boxaGetCount(boxes);
    int first = -1, fx = 0, fy = 0, fw = 0, fh = 0;
    for (int i = 0; i < n; ++i) {
        l_int32 x, y, w, h;
        boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h);
        if (std::max(w, h) < 0.15 * glyph)
            continue; // a speck
        if (first < 0 || x < fx) {
            first = i;
            fx = x, fy = y, fw = w, fh = h;
        }
    }
    int next = 1 << 30;
    for (int i = 0; i < n && first >= 0; ++i) {
        l_int32 x, y, w, h;
        boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h);
        if (i != first && std::max(w, h) >= 0.15 * glyph && x >= fx + fw)
            next = std::min(next, x);
    }
    boxaDestroy(&boxes);
    if (first < 0 || fh < 0.25 * glyph || fh > 1.5 * glyph || fw < 0.7 * fh || fw > 1.4 * fh
        || next - (fx + fw) < 0.25 * glyph)
        return false;
    BOX *box = boxCreate(fx, fy, fw, fh);
    PixPtr blob(pixClipRectangle(binary.get(), box, nullptr));
    boxDestroy(&box);
    l_int32 ink = 0;
    if (!blob || pixCountPixels(blob.get(), &ink, nullptr) != 0)
        return false;
    return ink >= 0.7 * fw * fh; // a disc fills 0.79 of its box, a letter "o" or "e" about half
}

// A word of the text layer never runs over a cell boundary: where the layout split one
// between two neighbouring cells of a row without a drawn line between them, the text
// is a heading over both, and the two cells become one.
void joinCellsSplittingWords(TableLayoutResult &grid, const TextLayerMatch &match)
{
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<LayoutBox> boxes;
        std::vector<std::pair<size_t, size_t>> where;
        for (size_t c = 0; c < grid.cells.size(); ++c) {
            for (size_t l = 0; l < grid.cells[c].lines.size(); ++l) {
                boxes.push_back(grid.cells[c].lines[l]);
                where.push_back({c, l});
            }
        }
        const std::vector<TextLayerMatch::LineText> texts = match.assign(boxes);
        std::map<int, size_t> lineOfWord;
        for (size_t i = 0; i < texts.size() && !changed; ++i) {
            for (int word : texts[i].words) {
                auto [it, fresh] = lineOfWord.insert({word, i});
                if (fresh)
                    continue;
                size_t a = where[it->second].first, b = where[i].first;
                size_t la = where[it->second].second, lb = where[i].second;
                if (std::make_pair(grid.cells[a].row, grid.cells[a].col) > std::make_pair(grid.cells[b].row, grid.cells[b].col)) {
                    std::swap(a, b);
                    std::swap(la, lb);
                }
                LayoutCell &first = grid.cells[a];
                const LayoutCell &second = grid.cells[b];
                // Side by side in a row, or (a word cut by a row boundary) one above the other.
                const bool sideBySide = first.row == second.row && first.rowSpan == second.rowSpan
                    && first.col + first.colSpan == second.col && !first.ruledRight && !second.ruledLeft;
                const bool stacked = first.col == second.col && first.colSpan == second.colSpan
                    && first.row + first.rowSpan == second.row && !first.ruledBottom && !second.ruledTop;
                if (a == b || !(sideBySide || stacked))
                    continue;
                joinCells(grid, a, la, b, lb, sideBySide);
                changed = true;
                break;
            }
        }
    }
}

// A heading with a short line drawn under it (a spanner) heads the columns the line
// spans: where the heading is the only text of its row over those columns, its cell
// is widened to all of them.
void spanHeadingsOverRules(TableLayoutResult &grid)
{
    if (grid.rowsRuled || grid.ruleSpansBelowRow.size() + 1 != size_t(grid.rows)
        || grid.colEdges.size() != size_t(grid.cols) + 1)
        return;
    for (int r = 0; r + 1 < grid.rows && r < 6; ++r) {
        for (const auto &[a, b] : grid.ruleSpansBelowRow[r]) {
            int first = -1, last = -1;
            for (int c = 0; c < grid.cols; ++c) {
                const int x0 = grid.colEdges[c], x1 = grid.colEdges[c + 1];
                const int inside = std::min(b, x1) - std::max(a, x0);
                if (inside >= 0.6 * (x1 - x0)) {
                    if (first < 0)
                        first = c;
                    last = c;
                }
            }
            // Part of the columns only, with sub-headings of its own under it.
            if (first < 0 || last <= first || (first == 0 && last == grid.cols - 1))
                continue;
            int below = 0;
            for (const LayoutCell &cell : grid.cells)
                below += cell.row == r + 1 && cell.col >= first && cell.col + cell.colSpan - 1 <= last && !cell.lines.empty();
            if (below < 2)
                continue;
            int heading = -1;
            bool alone = true;
            for (size_t i = 0; i < grid.cells.size(); ++i) {
                const LayoutCell &cell = grid.cells[i];
                if (cell.row != r || cell.rowSpan != 1 || cell.col + cell.colSpan - 1 < first || cell.col > last)
                    continue;
                if (cell.col < first || cell.col + cell.colSpan - 1 > last) {
                    alone = false; // a cell reaching out of the span
                } else if (!cell.lines.empty()) {
                    alone = alone && heading < 0;
                    heading = int(i);
                }
            }
            if (!alone || heading < 0)
                continue;
            LayoutCell widened = grid.cells[heading];
            widened.col = first;
            widened.colSpan = last - first + 1;
            widened.box.x0 = grid.colEdges[first];
            widened.box.x1 = grid.colEdges[last + 1];
            grid.cells.erase(std::remove_if(grid.cells.begin(), grid.cells.end(),
                                            [&](const LayoutCell &cell) {
                                                return cell.row == r && cell.col >= first && cell.col <= last;
                                            }),
                             grid.cells.end());
            grid.cells.push_back(widened);
        }
    }
    std::sort(grid.cells.begin(), grid.cells.end(), [](const LayoutCell &p, const LayoutCell &q) {
        return p.row != q.row ? p.row < q.row : p.col < q.col;
    });
}

// A heading over several columns (centred over them, no line drawn under it) is cut
// by their boundaries at its word gaps. Above the first row of numbers, two
// neighbouring cells whose texts continue one phrase of the text layer (consecutive
// words, an ordinary word gap apart) over columns that both have text below are one.
void joinHeadingPhrases(TableLayoutResult &grid, const TextLayerMatch &match, bool decimalComma)
{
    auto lineTexts = [&](std::vector<std::pair<size_t, size_t>> *where) {
        std::vector<LayoutBox> boxes;
        for (size_t c = 0; c < grid.cells.size(); ++c) {
            for (size_t l = 0; l < grid.cells[c].lines.size(); ++l) {
                boxes.push_back(grid.cells[c].lines[l]);
                where->push_back({c, l});
            }
        }
        return match.assign(boxes);
    };
    std::vector<std::pair<size_t, size_t>> where;
    std::vector<TextLayerMatch::LineText> texts = lineTexts(&where);
    auto numeric = [&](const std::string &text) {
        return parseCellValue(text, decimalComma).type == CellValueType::Number;
    };
    // The first row of data: a label in the first column and a number beside it.
    std::set<int> labelled;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (grid.cells[where[i].first].col == 0 && !texts[i].text.empty())
            labelled.insert(grid.cells[where[i].first].row);
    }
    int dataRow = grid.rows;
    for (size_t i = 0; i < texts.size(); ++i) {
        const LayoutCell &cell = grid.cells[where[i].first];
        if (cell.col > 0 && labelled.count(cell.row) && numeric(texts[i].text))
            dataRow = std::min(dataRow, cell.row);
    }
    if (dataRow >= grid.rows || dataRow < 1)
        return;
    auto filled = [&](int row, int col) {
        for (const LayoutCell &cell : grid.cells) {
            if (cell.row <= row && cell.row + cell.rowSpan > row && cell.col <= col && cell.col + cell.colSpan > col)
                return !cell.lines.empty();
        }
        return false;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < texts.size() && !changed; ++i) {
            for (size_t j = 0; j < texts.size() && !changed; ++j) {
                if (texts[i].words.empty() || texts[j].words.empty())
                    continue;
                const size_t a = where[i].first, b = where[j].first;
                LayoutCell &left = grid.cells[a];
                const LayoutCell &right = grid.cells[b];
                if (a == b || left.row != right.row || left.row + 1 >= dataRow || left.rowSpan != 1
                    || right.rowSpan != 1 || left.col + left.colSpan != right.col || left.ruledRight || right.ruledLeft)
                    continue;
                const LayoutBox &lb = left.lines[where[i].second];
                const LayoutBox &rb = right.lines[where[j].second];
                if (std::min(lb.y1, rb.y1) - std::max(lb.y0, rb.y0) < 0.5 * std::min(lb.height(), rb.height()))
                    continue;
                const double gap = texts[j].wordSpans.front().first - texts[i].wordSpans.back().second;
                if (texts[i].words.back() + 1 != texts[j].words.front() || gap > 0.8 * grid.glyphHeight
                    || numeric(texts[i].text) || numeric(texts[j].text))
                    continue;
                bool under = false;
                for (int c = left.col; c < left.col + left.colSpan; ++c)
                    under = under || filled(left.row + 1, c);
                bool underRight = false;
                for (int c = right.col; c < right.col + right.colSpan; ++c)
                    underRight = underRight || filled(left.row + 1, c);
                if (!under || !underRight)
                    continue;
                joinCells(grid, a, where[i].second, b, where[j].second, true);
                changed = true;
            }
        }
        if (changed) {
            where.clear();
            texts = lineTexts(&where);
        }
    }
}

} // namespace

struct TableRecognizer::Private {
    RecognitionOptions options;
    std::unique_ptr<OcrEnginePool> pool;
    std::string poolModels;
    std::atomic<bool> cancelled{false};
    Timings timings;

    RecognitionError run(const std::string &path, TableModel &model);
    bool ensurePool(const std::string &models);
};

bool TableRecognizer::Private::ensurePool(const std::string &models)
{
    if (pool && poolModels == models)
        return true;
    int threads = options.threads;
    if (threads <= 0)
        threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    pool.reset(new OcrEnginePool(options.dataPath, models, threads));
    poolModels = models;
    if (!pool->init()) {
        pool.reset();
        poolModels.clear();
        return false;
    }
    return true;
}

RecognitionError TableRecognizer::Private::run(const std::string &path, TableModel &model)
{
    const auto start = std::chrono::steady_clock::now();
    timings = Timings();
    model = TableModel();

    // Size first, so a huge picture is refused before it is decoded.
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, iscmap = 0;
    if (pixReadHeader(path.c_str(), &format, &w, &h, &bps, &spp, &iscmap) != 0 || w <= 0 || h <= 0)
        return RecognitionError::UnreadablePicture;
    if (static_cast<long long>(w) * h > options.maxPixels)
        return RecognitionError::PictureTooLarge;
    const std::vector<TextLayerWord> layerWords = readPictureTextLayer(path);
    PixPtr pix(pixRead(path.c_str()));
    if (!pix)
        return RecognitionError::UnreadablePicture;
    if (pixGetSpp(pix.get()) == 4)
        pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    PixPtr gray(pix ? pixConvertTo8(pix.get(), 0) : nullptr);
    pix.reset();
    if (!gray)
        return RecognitionError::UnreadablePicture;
    model.pictureWidth = w;
    model.pictureHeight = h;
    timings.loadMs = msSince(start);
    if (options.pictureRead)
        options.pictureRead();
    if (cancelled)
        return RecognitionError::Cancelled;
    if (w < 8 || h < 8)
        return RecognitionError::NoTable;

    // Glyph size on a reduced copy, then one resampling to the size the OCR likes.
    const auto prepStart = std::chrono::steady_clock::now();
    const double reduce = std::min(1.0, 2500.0 / std::max(w, h));
    double glyph = 0;
    {
        PixPtr small(reduce < 1.0 ? pixScale(gray.get(), float(reduce), float(reduce)) : pixClone(gray.get()));
        const int t = darkThreshold(small.get());
        if (t < 0)
            return RecognitionError::NoTable;
        PixPtr bin(pixThresholdToBinary(small.get(), t));
        glyph = estimateGlyphHeight(bin.get()) / reduce;
    }
    if (glyph <= 0)
        return RecognitionError::NoTable;
    double scale = std::clamp(kTargetGlyphHeight / glyph, 0.2, 4.0);
    if (std::abs(scale - 1.0) < 0.08)
        scale = 1.0;
    if (double(w) * h * scale * scale > kMaxWorkingPixels)
        scale = std::sqrt(double(kMaxWorkingPixels) / (double(w) * h));
    PixPtr work(scale == 1.0 ? pixCopy(nullptr, gray.get()) : pixScale(gray.get(), float(scale), float(scale)));
    gray.reset();
    if (!work)
        return RecognitionError::PictureTooLarge;
    {
        const int t = darkThreshold(work.get());
        if (t < 0)
            return RecognitionError::NoTable;
        PixPtr bin(pixThresholdToBinary(work.get(), t));
        l_float32 angle = 0, conf = 0;
        if (pixFindSkew(bin.get(), &angle, &conf) == 0 && conf >= 3.0f && std::abs(angle) >= 0.1f
            && std::abs(angle) <= 5.0f) {
            PixPtr rotated(pixRotate(work.get(), float(angle * M_PI / 180.0), L_ROTATE_AREA_MAP,
                                     L_BRING_IN_WHITE, 0, 0));
            if (rotated) {
                work = std::move(rotated);
                model.skewDegrees = angle;
            }
        }
    }
    timings.prepareMs = msSince(prepStart);
    if (cancelled)
        return RecognitionError::Cancelled;

    const auto layoutStart = std::chrono::steady_clock::now();
    TableLayout layout;
    TableLayoutResult grid = layout.analyse(work.get(), glyph * scale);
    timings.layoutMs = msSince(layoutStart);
    if (const char *debugDir = getenv("GRIDLIFT_TABLE_DEBUG_DIR")) {
        // Developer aid: the working picture with the found grid and text lines.
        PixPtr view(pixConvertTo32(work.get()));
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
        pixWrite((std::string(debugDir) + "/layout.png").c_str(), view.get(), IFF_PNG);
    }
    if (grid.rows == 0 || grid.cols == 0 || grid.cells.empty())
        return RecognitionError::NoTable;
    spanHeadingsOverRules(grid);
    std::unique_ptr<TextLayerMatch> match;
    if (!layerWords.empty()) {
        match.reset(new TextLayerMatch(layerWords, scale, model.skewDegrees, pixGetWidth(work.get()),
                                       pixGetHeight(work.get())));
        if (match->unusableShare() <= kMaxUnusableLayerShare) {
            joinCellsSplittingWords(grid, *match);
            joinHeadingPhrases(grid, *match, modelsUseDecimalComma(ocrModelsForLanguages(options.languages)));
        }
    }
    if (cancelled)
        return RecognitionError::Cancelled;

    const std::vector<std::string> models = ocrModelsForLanguages(options.languages);
    const auto initStart = std::chrono::steady_clock::now();
    if (!ensurePool(joinedModels(models)))
        return RecognitionError::LanguageMissing;
    timings.engineInitMs = msSince(initStart);
    if (cancelled)
        return RecognitionError::Cancelled;

    // Every text line of every cell becomes one OCR job.
    const auto ocrStart = std::chrono::steady_clock::now();
    std::vector<PixPtr> crops;
    std::vector<OcrEnginePool::Line> jobs;
    std::vector<std::pair<int, int>> owner; // cell, line
    std::vector<std::vector<int>> inkColumns; // per job: x of the columns with ink
    std::vector<bool> bullets;                // per job: the line starts with a bullet
    const int W = pixGetWidth(work.get());
    const int H = pixGetHeight(work.get());
    for (size_t c = 0; c < grid.cells.size(); ++c) {
        const LayoutCell &cell = grid.cells[c];
        for (size_t l = 0; l < cell.lines.size(); ++l) {
            LayoutBox b = cell.lines[l];
            // A line of one short glyph ("-", ".") needs the height of a text line
            // around it, or the OCR cannot tell a dash from an equals sign.
            const int minHeight = int(1.6 * grid.glyphHeight);
            if (b.height() < minHeight) {
                const int lo = l > 0 ? cell.lines[l - 1].y1 : cell.box.y0;
                const int hi = l + 1 < cell.lines.size() ? cell.lines[l + 1].y0 : cell.box.y1;
                const int grow = (minHeight - b.height()) / 2;
                b.y0 = std::max(lo, b.y0 - grow);
                b.y1 = std::min(hi, b.y1 + grow);
            }
            const int x0 = std::max(0, b.x0 - 1);
            const int y0 = std::max(0, b.y0 - 1);
            const int x1 = std::min(W, b.x1 + 1);
            const int y1 = std::min(H, b.y1 + 1);
            BOX *box = boxCreate(x0, y0, x1 - x0, y1 - y0);
            PixPtr clip(pixClipRectangle(work.get(), box, nullptr));
            boxDestroy(&box);
            if (!clip)
                continue;
            l_float32 mean = 255;
            pixGetAverageMasked(clip.get(), nullptr, 0, 0, 1, L_MEAN_ABSVAL, &mean);
            if (mean < 110)
                pixInvert(clip.get(), clip.get());
            // Where the line has ink, for judging how much of it a text layer covers.
            {
                const int t = darkThreshold(clip.get());
                PixPtr binary(pixThresholdToBinary(clip.get(), t < 0 ? 128 : std::min(t, 200)));
                const std::vector<bool> hasInk = columnsWithInk(binary.get());
                std::vector<int> ink;
                for (size_t i = 0; i < hasInk.size(); ++i) {
                    if (hasInk[i])
                        ink.push_back(x0 + int(i));
                }
                inkColumns.push_back(std::move(ink));
            }
            bullets.push_back(startsWithBullet(clip.get(), grid.glyphHeight));
            PixPtr padded(pixAddBorder(clip.get(), kLinePadding, 255));
            OcrEnginePool::Line job;
            job.image = padded.get();
            job.pageSegMode = 7;
            jobs.push_back(job);
            owner.push_back({int(c), int(l)});
            crops.push_back(std::move(padded));
        }
    }
    // OCR of a subset of the jobs: a first reading, a single-word reading of short
    // lines that came back empty (a lone digit or sign), and a second reading at a
    // larger size of lines read with low confidence, keeping the more confident one.
    std::vector<OcrEnginePool::Text> texts(jobs.size());
    auto readLines = [&](const std::vector<size_t> &which) {
        std::vector<OcrEnginePool::Line> batch;
        for (size_t i : which)
            batch.push_back(jobs[i]);
        std::vector<OcrEnginePool::Text> first = pool->recognise(batch, &cancelled);
        for (size_t k = 0; k < which.size() && k < first.size(); ++k)
            texts[which[k]] = first[k];
        if (cancelled)
            return;
        std::vector<OcrEnginePool::Line> retry;
        std::vector<size_t> retryIndex;
        for (size_t i : which) {
            if (texts[i].text.empty()) {
                OcrEnginePool::Line job = jobs[i];
                job.pageSegMode = pixGetWidth(job.image) < 2.5 * kTargetGlyphHeight + 2 * kLinePadding ? 10 : 8;
                retry.push_back(job);
                retryIndex.push_back(i);
            }
        }
        if (!retry.empty()) {
            std::vector<OcrEnginePool::Text> second = pool->recognise(retry, &cancelled);
            for (size_t k = 0; k < retry.size() && k < second.size(); ++k)
                texts[retryIndex[k]] = second[k];
        }
        if (cancelled)
            return;
        std::vector<PixPtr> larger;
        retry.clear();
        retryIndex.clear();
        for (size_t i : which) {
            if (texts[i].text.empty() || texts[i].confidence >= kRereadBelowConfidence)
                continue;
            PixPtr big(pixScale(jobs[i].image, float(kRereadScale), float(kRereadScale)));
            if (!big)
                continue;
            OcrEnginePool::Line job = jobs[i];
            job.image = big.get();
            retry.push_back(job);
            retryIndex.push_back(i);
            larger.push_back(std::move(big));
        }
        if (!retry.empty()) {
            std::vector<OcrEnginePool::Text> second = pool->recognise(retry, &cancelled);
            for (size_t k = 0; k < retry.size() && k < second.size(); ++k) {
                if (!second[k].text.empty() && second[k].confidence > texts[retryIndex[k]].confidence)
                    texts[retryIndex[k]] = second[k];
            }
        }
    };

    // Lines the picture's text layer covers take its text; the rest are read. A layer
    // is trusted only when it covers most lines with usable characters and agrees
    // with a reading of a few of them (a font without a proper character map gives
    // text that looks nothing like the print).
    std::vector<TextLayerMatch::LineText> layerText;
    bool layerReadable = true;
    if (match) {
        layerReadable = match->readableShare() >= 0.5;
        if (match->unusableShare() <= kMaxUnusableLayerShare) {
            std::vector<LayoutBox> boxes;
            for (const auto &[c, l] : owner)
                boxes.push_back(grid.cells[c].lines[l]);
            layerText = match->assign(boxes);
        }
    }
    // The share of a line's ink (by column) that lies under the layer's characters: specks
    // and rule remnants beside the text do not count against the layer.
    auto inkCovered = [&](size_t i) {
        const std::vector<int> &ink = inkColumns[i];
        if (ink.empty())
            return layerText[i].coverage;
        const double slack = 0.15 * grid.glyphHeight;
        const auto &spans = layerText[i].charSpans;
        size_t hit = 0, k = 0;
        for (int x : ink) {
            while (k < spans.size() && spans[k].second + slack < x)
                ++k;
            bool inside = false;
            for (size_t j = k; j < spans.size() && spans[j].first - slack <= x && !inside; ++j)
                inside = x <= spans[j].second + slack;
            hit += inside;
        }
        return double(hit) / double(ink.size());
    };
    auto layerCovers = [&](size_t i) {
        return i < layerText.size() && layerText[i].chars > 0 && inkCovered(i) >= kMinLayerCoverage;
    };
    std::vector<size_t> toRead, covered;
    for (size_t i = 0; i < jobs.size(); ++i)
        (layerCovers(i) ? covered : toRead).push_back(i);
    bool useLayer = !covered.empty() && 2 * covered.size() >= jobs.size();
    if (!useLayer) {
        toRead.insert(toRead.end(), covered.begin(), covered.end());
        covered.clear();
    }
    std::vector<size_t> samples;
    if (useLayer && layerReadable) {
        std::vector<size_t> candidates;
        for (size_t i : covered) {
            if (utf8Length(layerText[i].text) >= 3)
                candidates.push_back(i);
        }
        if (candidates.empty())
            candidates = covered;
        const size_t n = std::min(candidates.size(), kLayerSampleLines);
        for (size_t k = 0; k < n; ++k)
            samples.push_back(candidates[k * candidates.size() / n]);
        toRead.insert(toRead.end(), samples.begin(), samples.end());
    }
    readLines(toRead);
    if (cancelled)
        return RecognitionError::Cancelled;
    if (useLayer) {
        double agreement = 0.0;
        for (size_t i : samples)
            agreement += textSimilarity(layerText[i].text, texts[i].text);
        useLayer = samples.empty() || agreement >= kMinLayerAgreement * double(samples.size());
        if (useLayer) {
            for (size_t i : covered)
                texts[i] = {layerText[i].text, 1.0f};
        } else {
            std::vector<size_t> rest;
            for (size_t i : covered) {
                if (std::find(samples.begin(), samples.end(), i) == samples.end())
                    rest.push_back(i);
            }
            readLines(rest);
        }
    }
    if (cancelled)
        return RecognitionError::Cancelled;
    // What the OCR made of a bullet ("@", "e", "®") becomes the bullet.
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!bullets[i] || (useLayer && layerCovers(i)) || texts[i].text.empty())
            continue;
        std::string &text = texts[i].text;
        const size_t space = text.find(' ');
        const std::string head = text.substr(0, space);
        if (space != std::string::npos && utf8Length(head) <= 2)
            text = "\u2022" + text.substr(space);
    }
    timings.layerLines = useLayer ? int(covered.size()) : 0;
    timings.ocrMs = msSince(ocrStart);
    timings.lines = int(jobs.size());

    // Cell texts and a grid of cell indices.
    struct Work {
        LayoutCell layout;
        std::vector<std::string> lines;
        double confSum = 0;
        double confWeight = 0;
    };
    std::vector<Work> cells(grid.cells.size());
    for (size_t c = 0; c < grid.cells.size(); ++c) {
        cells[c].layout = grid.cells[c];
        cells[c].lines.resize(grid.cells[c].lines.size());
    }
    for (size_t i = 0; i < owner.size(); ++i) {
        Work &cell = cells[owner[i].first];
        cell.lines[owner[i].second] = texts[i].text;
        const double weight = std::max<size_t>(1, texts[i].text.size());
        cell.confSum += texts[i].confidence * weight;
        cell.confWeight += weight;
    }
    for (Work &cell : cells) {
        cell.lines.erase(std::remove(cell.lines.begin(), cell.lines.end(), std::string()), cell.lines.end());
    }
    auto joined = [](const std::vector<std::string> &lines) {
        std::string s;
        for (const std::string &l : lines) {
            if (!s.empty())
                s += '\n';
            s += l;
        }
        return s;
    };
    const bool decimalComma = modelsUseDecimalComma(models);

    int rows = grid.rows;
    std::vector<int> rowEdges = grid.rowEdges;
    std::vector<bool> ruleBelow = grid.ruleBelowRow;
    // A header of several text lines above the first row of numbers: its cells are
    // the columns' stacked header lines, one cell each; a header spanning several
    // columns makes a second header row under it.
    if (!grid.rowsRuled && rows > 2) {
        int dataRow = -1;
        for (int r = 0; r < std::min(rows, 8) && dataRow < 0; ++r) {
            int filled = 0;
            int numeric = 0;
            for (const Work &w : cells) {
                if (w.layout.row != r || w.lines.empty())
                    continue;
                ++filled;
                if (w.layout.col > 0 && parseCellValue(joined(w.lines), decimalComma).type == CellValueType::Number)
                    ++numeric;
            }
            if (filled >= 2 && numeric * 2 >= filled - 1 && numeric >= 1)
                dataRow = r;
        }
        // A line across the table under the first lines ends the header, whatever
        // the header holds (sub-headings are often numbers: "$10,000", "2007").
        std::vector<bool> fullBelow = grid.fullRuleBelowRow;
        // A line that leaves the first column out is a spanner under group headings,
        // inside the header rather than under it.
        for (size_t r = 0; r < fullBelow.size() && r < grid.ruleSpansBelowRow.size(); ++r) {
            if (!fullBelow[r] || grid.colEdges.size() < 2)
                continue;
            const int x0 = grid.colEdges[0], x1 = grid.colEdges[1];
            int covered = 0;
            for (const auto &[a, b] : grid.ruleSpansBelowRow[r])
                covered += std::max(0, std::min(b, x1) - std::max(a, x0));
            fullBelow[r] = covered >= 0.5 * (x1 - x0);
        }
        for (int r = 0; r < std::min(rows - 1, 6); ++r) {
            if (fullBelow[r]) {
                if (r >= 1)
                    dataRow = r + 1;
                break;
            }
        }
        std::set<int> spanRows;
        for (const Work &w : cells) {
            if (w.layout.row < dataRow && w.layout.colSpan > 1 && !w.lines.empty())
                spanRows.insert(w.layout.row);
        }
        bool ruledInside = false;
        for (int r = 0; r + 1 < dataRow; ++r)
            ruledInside = ruledInside || fullBelow[r];
        // Without a spanning cell, an upper line with far fewer cells than the last
        // header line holds group headings over columns: those stay a row of their own.
        bool groupHeadings = false;
        if (spanRows.empty() && dataRow >= 2) {
            std::vector<int> filled(dataRow, 0);
            for (const Work &w : cells) {
                if (w.layout.row < dataRow && !w.lines.empty())
                    ++filled[w.layout.row];
            }
            for (int r = 0; r + 1 < dataRow; ++r)
                groupHeadings = groupHeadings || (filled[r] >= 2 && 3 * filled[r] <= filled[dataRow - 1]);
        }
        // Without such a line the header's extent is a guess: its lines stay rows.
        bool headerClosed = false;
        for (int r = 0; r < std::min(rows - 1, 6); ++r)
            headerClosed = headerClosed || fullBelow[r];
        if (!headerClosed)
            dataRow = -1;
        if (dataRow >= 2 && spanRows.size() <= 1 && !ruledInside && !groupHeadings) {
            const int spanRow = spanRows.empty() ? -1 : *spanRows.begin();
            const int headerRows = spanRow < 0 ? 1 : 2;
            std::vector<Work> header;
            std::vector<Work> rest;
            for (Work &w : cells)
                (w.layout.row < dataRow ? header : rest).push_back(w);
            std::sort(header.begin(), header.end(),
                      [](const Work &a, const Work &b) { return a.layout.row < b.layout.row; });
            std::vector<Work> merged;
            auto add = [&](int row, int col, int rowSpan, int colSpan, const Work &piece) {
                for (Work &m : merged) {
                    if (m.layout.row == row && m.layout.col == col) {
                        m.lines.insert(m.lines.end(), piece.lines.begin(), piece.lines.end());
                        m.confSum += piece.confSum;
                        m.confWeight += piece.confWeight;
                        m.layout.box.x0 = std::min(m.layout.box.x0, piece.layout.box.x0);
                        m.layout.box.y0 = std::min(m.layout.box.y0, piece.layout.box.y0);
                        m.layout.box.x1 = std::max(m.layout.box.x1, piece.layout.box.x1);
                        m.layout.box.y1 = std::max(m.layout.box.y1, piece.layout.box.y1);
                        return;
                    }
                }
                Work w = piece;
                w.layout.row = row;
                w.layout.col = col;
                w.layout.rowSpan = rowSpan;
                w.layout.colSpan = colSpan;
                merged.push_back(w);
            };
            std::vector<int> spannedBy(grid.cols, -1); // anchor column of the span above a column
            for (const Work &w : header) {
                if (w.layout.row == spanRow && w.layout.colSpan > 1 && !w.lines.empty()) {
                    for (int c = w.layout.col; c < w.layout.col + w.layout.colSpan; ++c)
                        spannedBy[c] = w.layout.col;
                }
            }
            for (const Work &w : header) {
                if (w.layout.row == spanRow && w.layout.colSpan > 1 && !w.lines.empty()) {
                    add(0, w.layout.col, 1, w.layout.colSpan, w);
                    continue;
                }
                const int c = w.layout.col;
                if (spannedBy[c] < 0)
                    add(0, c, headerRows, w.layout.colSpan, w);
                else if (w.layout.row > spanRow)
                    add(1, c, 1, w.layout.colSpan, w);
                else if (!w.lines.empty())
                    add(0, spannedBy[c], 1, 1, w); // above the span: part of its text
            }
            for (Work &w : rest)
                w.layout.row = w.layout.row - dataRow + headerRows;
            cells = merged;
            cells.insert(cells.end(), rest.begin(), rest.end());
            std::vector<int> edges{rowEdges[0]};
            if (headerRows == 2)
                edges.push_back(rowEdges[spanRow + 1]);
            edges.insert(edges.end(), rowEdges.begin() + dataRow, rowEdges.end());
            rowEdges = edges;
            std::vector<bool> below(headerRows - 1, false);
            below.insert(below.end(), ruleBelow.begin() + (dataRow - 1), ruleBelow.end());
            ruleBelow = below;
            rows = rows - dataRow + headerRows;
        }
    }

    // Without drawn row lines every text line started as a row: join the lines that
    // continue the cell text of the line above (wrapped labels, multi-line headers).
    if (!grid.rowsRuled) {
        auto rowCells = [&](int r) {
            std::vector<Work *> out;
            for (Work &w : cells) {
                if (w.layout.row == r)
                    out.push_back(&w);
            }
            return out;
        };
        auto plainRow = [&](int r) {
            for (Work &w : cells) {
                if (w.layout.row <= r && w.layout.row + w.layout.rowSpan > r && w.layout.rowSpan > 1)
                    return false;
            }
            return true;
        };
        // In a table without a drawn line, a line with blanks under filled cells is a row
        // of its own (items listed under one another) unless all of it starts in lower case.
        bool anyRule = false;
        for (bool b : grid.ruleBelowRow)
            anyRule = anyRule || b;
        for (int r = 1; r < rows;) {
            bool join = false;
            if (!ruleBelow[r - 1] && plainRow(r - 1) && plainRow(r)) {
                std::set<int> filledP, filledL;
                bool lText = true;
                bool lLower = true;
                std::string lFirst;
                bool spansDiffer = false;
                for (Work *w : rowCells(r - 1)) {
                    if (!w->lines.empty())
                        filledP.insert(w->layout.col);
                }
                for (Work *w : rowCells(r)) {
                    if (w->lines.empty())
                        continue;
                    filledL.insert(w->layout.col);
                    const CellValue v = parseCellValue(joined(w->lines), decimalComma);
                    if (v.type == CellValueType::Number)
                        lText = false;
                    if (w->layout.col == 0)
                        lFirst = w->lines.front();
                    lLower = lLower && startsLowerCase(w->lines.front());
                    // Both rows must agree on where their cells start.
                    bool found = false;
                    for (Work *p : rowCells(r - 1))
                        found = found || (p->layout.col == w->layout.col && p->layout.colSpan == w->layout.colSpan);
                    spansDiffer = spansDiffer || !found;
                }
                const bool subset = std::includes(filledP.begin(), filledP.end(), filledL.begin(), filledL.end());
                if (!filledL.empty() && !spansDiffer) {
                    if (lText && subset) {
                        if (!filledL.count(0))
                            join = filledL.size() < filledP.size() && (anyRule || lLower);
                        else
                            join = startsLowerCase(lFirst);
                    }
                    // A label wrapped over two lines whose values sit on the last one.
                    if (!join && filledP.size() == 1 && filledP.count(0) && filledL.count(0) && startsLowerCase(lFirst)) {
                        join = true;
                    }
                }
            }
            if (!join) {
                ++r;
                continue;
            }
            for (Work *l : rowCells(r)) {
                Work *target = nullptr;
                for (Work *p : rowCells(r - 1))
                    if (p->layout.col == l->layout.col)
                        target = p;
                if (!target)
                    continue;
                target->lines.insert(target->lines.end(), l->lines.begin(), l->lines.end());
                target->confSum += l->confSum;
                target->confWeight += l->confWeight;
                target->layout.box.y1 = std::max(target->layout.box.y1, l->layout.box.y1);
                target->layout.ruledBottom = l->layout.ruledBottom;
                target->layout.lines.insert(target->layout.lines.end(), l->layout.lines.begin(), l->layout.lines.end());
                l->layout.row = -1;
            }
            cells.erase(std::remove_if(cells.begin(), cells.end(), [](const Work &w) { return w.layout.row < 0; }),
                        cells.end());
            for (Work &w : cells) {
                if (w.layout.row > r)
                    --w.layout.row;
            }
            rowEdges.erase(rowEdges.begin() + r);
            ruleBelow.erase(ruleBelow.begin() + (r - 1));
            --rows;
        }
    }

    // Two numbers on one line of a cell, beside an empty cell of a column of numbers:
    // the column boundary fell on the wrong side of the second (or the first) number.
    {
        auto numberCount = [&](int col) {
            int n = 0;
            for (const Work &w : cells)
                n += w.layout.col == col && w.layout.colSpan == 1 && w.lines.size() == 1
                    && parseCellValue(w.lines.front(), decimalComma).type == CellValueType::Number;
            return n;
        };
        auto cellAt = [&](int row, int col) -> Work * {
            for (Work &w : cells) {
                if (w.layout.row <= row && w.layout.row + w.layout.rowSpan > row && w.layout.col <= col
                    && w.layout.col + w.layout.colSpan > col)
                    return &w;
            }
            return nullptr;
        };
        const size_t count = cells.size();
        for (size_t i = 0; i < count; ++i) {
            Work &w = cells[i];
            if (w.lines.size() != 1 || w.layout.colSpan > 2 || w.layout.rowSpan != 1)
                continue;
            const std::string &line = w.lines.front();
            const size_t space = line.find(' ');
            if (space == std::string::npos || line.find(' ', space + 1) != std::string::npos)
                continue;
            const std::string first = line.substr(0, space), second = line.substr(space + 1);
            // Footnote marks ("10,000 (1)") are not a second number.
            auto digits = [](const std::string &t) {
                return std::count_if(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
            };
            if (parseCellValue(first, decimalComma).type != CellValueType::Number
                || parseCellValue(second, decimalComma).type != CellValueType::Number || digits(first) < 2
                || digits(second) < 2)
                continue;
            if (w.layout.colSpan == 2) {
                // Run together over two columns of numbers: one number each.
                if (2 * numberCount(w.layout.col) < rows - 1 || 2 * numberCount(w.layout.col + 1) < rows - 1)
                    continue;
                Work right = w;
                right.layout.col = w.layout.col + 1;
                right.layout.colSpan = 1;
                right.layout.box.x0 = grid.colEdges[right.layout.col];
                right.lines = {second};
                w.layout.colSpan = 1;
                w.layout.box.x1 = grid.colEdges[right.layout.col];
                w.lines = {first};
                cells.push_back(right);
                continue;
            }
            for (int side : {1, -1}) {
                Work *other = cellAt(w.layout.row, w.layout.col + side);
                if (!other || !other->lines.empty() || other->layout.colSpan != 1 || other->layout.rowSpan != 1
                    || 2 * numberCount(w.layout.col + side) < rows - 1)
                    continue;
                other->lines = {side > 0 ? second : first};
                w.lines = {side > 0 ? first : second};
                other->confSum = w.confSum / 2;
                other->confWeight = w.confWeight / 2;
                w.confSum /= 2;
                w.confWeight /= 2;
                break;
            }
        }
    }

    // The model, in picture coordinates.
    model.rows = rows;
    model.cols = grid.cols;
    model.ruled = grid.columnsRuled && grid.rowsRuled;
    model.textHeight = glyph;
    for (int x : grid.colEdges)
        model.colEdges.push_back(int(std::lround(x / scale)));
    for (int y : rowEdges)
        model.rowEdges.push_back(int(std::lround(y / scale)));
    for (Work &w : cells) {
        TableCell cell;
        cell.row = w.layout.row;
        cell.col = w.layout.col;
        cell.rowSpan = w.layout.rowSpan;
        cell.colSpan = w.layout.colSpan;
        cell.text = joined(w.lines);
        cell.lineCount = int(w.lines.size());
        cell.ruledTop = w.layout.ruledTop;
        cell.ruledBottom = w.layout.ruledBottom;
        cell.ruledLeft = w.layout.ruledLeft;
        cell.ruledRight = w.layout.ruledRight;
        cell.box = {int(w.layout.box.x0 / scale), int(w.layout.box.y0 / scale),
                    int(w.layout.box.width() / scale), int(w.layout.box.height() / scale)};
        if (!cell.text.empty()) {
            cell.confidence = w.confWeight > 0 ? float(w.confSum / w.confWeight) : 0.0f;
            const CellValue value = parseCellValue(cell.text, decimalComma);
            cell.type = value.type;
            cell.number = value.number;
            cell.numberFormat = value.numberFormat;
        }
        model.cells.push_back(cell);
    }
    // A column of whole numbers with thousands separators: "80.000" there is 80,000 with
    // the separator misread, not a number with three decimals.
    for (int col = 0; col < model.cols; ++col) {
        int grouped = 0;
        std::vector<TableCell *> doubtful;
        for (TableCell &cell : model.cells) {
            if (cell.col != col || cell.colSpan != 1 || cell.type != CellValueType::Number)
                continue;
            if (cell.numberFormat.find("#,##0") != std::string::npos && cell.numberFormat.find('.') == std::string::npos)
                ++grouped;
            else if (looksLikeGroupedWithOtherSeparator(cell.text, decimalComma))
                doubtful.push_back(&cell);
        }
        if (grouped < 2 || doubtful.empty() || grouped <= int(doubtful.size()))
            continue;
        for (TableCell *cell : doubtful) {
            const CellValue value = parseCellValue(cell->text, !decimalComma);
            if (value.type == CellValueType::Number) {
                cell->number = value.number;
                cell->numberFormat = value.numberFormat;
            }
        }
    }
    std::sort(model.cells.begin(), model.cells.end(), [](const TableCell &a, const TableCell &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    timings.totalMs = msSince(start);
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
    setMsgSeverity(L_SEVERITY_NONE);
}

TableRecognizer::~TableRecognizer() = default;

RecognitionError TableRecognizer::recognizeFile(const std::string &path, TableModel &model)
{
    d->cancelled = false;
    const RecognitionError error = d->run(path, model);
    if (error != RecognitionError::None)
        model = TableModel();
    return error;
}

void TableRecognizer::cancel()
{
    d->cancelled = true;
}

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
    return {};
}

} // namespace gridlift
