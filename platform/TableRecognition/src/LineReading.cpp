#include "LineReading.h"

#include "PictureTextLayer.h"
#include "PixelOps.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <map>
#include <thread>

namespace gridlift {

namespace {

// A line crop's ink and the boxes of its marks (8-connected components).
struct LineInk {
    PixPtr binary;
    std::vector<LayoutBox> marks;
    int height = 0;
};

LineInk lineInk(Pix *line)
{
    LineInk ink;
    const int t = darkThreshold(line);
    ink.binary.reset(pixThresholdToBinary(line, t < 0 ? 128 : t));
    if (ink.binary)
        ink.marks = componentBoxes(ink.binary.get());
    ink.height = pixGetHeight(line);
    return ink;
}

bool startsWithBullet(const LineInk &ink, double glyph)
{
    if (!ink.binary)
        return false;
    const LayoutBox *first = nullptr;
    for (const LayoutBox &b : ink.marks) {
        if (std::max(b.width(), b.height()) < 0.15 * glyph)
            continue; // a speck
        if (!first || b.x0 < first->x0)
            first = &b;
    }
    if (!first)
        return false;
    int next = 1 << 30;
    for (const LayoutBox &b : ink.marks) {
        if (&b != first && std::max(b.width(), b.height()) >= 0.15 * glyph && b.x0 >= first->x1)
            next = std::min(next, b.x0);
    }
    const int fw = first->width(), fh = first->height();
    if (fh < 0.25 * glyph || fh > 1.5 * glyph || fw < 0.7 * fh || fw > 1.4 * fh || next - first->x1 < 0.25 * glyph)
        return false;
    BOX *box = boxCreate(first->x0, first->y0, fw, fh);
    PixPtr blob(pixClipRectangle(ink.binary.get(), box, nullptr));
    boxDestroy(&box);
    l_int32 count = 0;
    if (!blob || pixCountPixels(blob.get(), &count, nullptr) != 0)
        return false;
    return count >= 0.7 * fw * fh; // a disc fills 0.79 of its box, a letter "o" or "e" about half
}

std::vector<double> dashLengths(const LineInk &ink, double glyph, const ReadingTuning &t, FigurePitch *pitch)
{
    std::vector<double> out;
    std::vector<std::pair<int, int>> dashes; // x, width
    std::vector<int> letters;                // widths of the letter-sized marks
    std::vector<LayoutBox> letterBoxes, small;
    for (const LayoutBox &b : ink.marks) {
        const int w = b.width(), h = b.height();
        const double middle = (b.y0 + h / 2.0) / ink.height;
        if (h >= t.minLetterHeight * glyph && h <= t.maxLetterHeight * glyph) {
            letters.push_back(w);
            letterBoxes.push_back(b);
        } else if (h <= t.maxDashThickness * glyph && w >= t.minDashAspect * h && middle > t.dashLevelLow
                   && middle < t.dashLevelHigh) {
            dashes.push_back({b.x0, w});
        } else if (h <= t.maxPointSize * glyph && w <= t.maxPointSize * glyph) {
            small.push_back(b);
        }
    }
    if (pitch && !letterBoxes.empty()) {
        // Points sit on the baseline, in a gap between two letters or figures.
        std::vector<int> bottoms;
        for (const LayoutBox &b : letterBoxes)
            bottoms.push_back(b.y1);
        std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
        const int baseline = bottoms[bottoms.size() / 2];
        std::vector<std::pair<double, bool>> marks; // middles of letters (false) and points (true)
        for (const LayoutBox &b : letterBoxes)
            marks.push_back({(b.x0 + b.x1) / 2.0, false});
        for (const LayoutBox &p : small) {
            bool inside = false;
            for (const LayoutBox &b : letterBoxes)
                inside = inside || (p.x1 > b.x0 && p.x0 < b.x1);
            if (!inside && std::abs(p.y1 - baseline) <= t.pointBaselineReach * glyph)
                marks.push_back({(p.x0 + p.x1) / 2.0, true});
        }
        std::sort(marks.begin(), marks.end());
        for (size_t k = 1; k < marks.size(); ++k) {
            if (!marks[k - 1].second && !marks[k].second)
                pitch->letterSteps.push_back(marks[k].first - marks[k - 1].first);
            if (k + 1 < marks.size() && marks[k].second && !marks[k - 1].second && !marks[k + 1].second)
                pitch->stepsOverPoints.push_back(marks[k + 1].first - marks[k - 1].first);
        }
    }
    if (letters.empty())
        return out;
    std::nth_element(letters.begin(), letters.begin() + letters.size() / 2, letters.end());
    const double letter = letters[letters.size() / 2];
    std::sort(dashes.begin(), dashes.end());
    for (const auto &d : dashes)
        out.push_back(d.second / letter);
    return out;
}

} // namespace

// A line that starts with a bullet: its first glyph is a small filled round blob,
// set apart from the text after it. The OCR reads bullets as "@", "e" or "®".
bool startsWithBullet(Pix *line, double glyph)
{
    return startsWithBullet(lineInk(line), glyph);
}

std::vector<double> dashLengths(Pix *line, double glyph, const ReadingTuning &t, FigurePitch *pitch)
{
    return dashLengths(lineInk(line), glyph, t, pitch);
}

bool FigurePitch::fixed(const ReadingTuning &t) const
{
    if (letterSteps.empty() || stepsOverPoints.empty())
        return false;
    auto mid = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return mid(stepsOverPoints) >= t.minFixedPitchPointSteps * mid(letterSteps);
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void restoreRangeDashes(std::string &text, const std::vector<double> &dashes, const ReadingTuning &t)
{
    if (dashes.empty())
        return;
    // Runs of dashes (or a tilde, the OCR's reading of a thin one) between two figures.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-' && text[i] != '~')
            continue;
        size_t end = i;
        while (end < text.size() && (text[end] == '-' || text[end] == '~'))
            ++end;
        size_t before = i, after = end;
        while (before > 0 && text[before - 1] == ' ')
            --before;
        while (after < text.size() && text[after] == ' ')
            ++after;
        if (before > 0 && isDigit(text[before - 1]) && after < text.size() && isDigit(text[after]))
            runs.push_back({before, after});
        i = end;
    }
    if (runs.empty())
        return;
    // Paired with the line's dashes left to right when they match in number; else only
    // when every dash of the line is long.
    bool allLong = true;
    for (double d : dashes)
        allLong = allLong && d >= t.minRangeDashShare;
    std::vector<bool> range(runs.size(), false);
    for (size_t k = 0; k < runs.size(); ++k)
        range[k] = runs.size() == dashes.size() ? dashes[k] >= t.minRangeDashShare : allLong;
    for (size_t k = runs.size(); k-- > 0;) {
        if (range[k])
            text.replace(runs[k].first, runs[k].second - runs[k].first, "\u2013");
    }
}

void restoreRangeDashes(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                        std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t)
{
    if (lines.pitch.fixed(t))
        return;
    // A column sets its ranges one way: where blur joins a line's dash to a figure and
    // it cannot be measured, the dashes measured in the column's other lines decide.
    std::map<int, std::pair<int, int>> kinds; // column: long dashes, short ones
    for (size_t i = 0; i < lines.size() && i < read.size(); ++i) {
        if (!read[i])
            continue;
        std::pair<int, int> &k = kinds[grid.cells[lines.owner[i].first].col];
        for (double d : lines.dashes[i])
            (d >= t.minRangeDashShare ? k.first : k.second) += 1;
    }
    for (size_t i = 0; i < lines.size() && i < read.size(); ++i) {
        if (!read[i])
            continue;
        const std::pair<int, int> &k = kinds[grid.cells[lines.owner[i].first].col];
        if (!lines.dashes[i].empty())
            restoreRangeDashes(texts[i].text, lines.dashes[i], t);
        else if (k.first > k.second)
            restoreRangeDashes(texts[i].text, {1.0}, t);
    }
}

LineJobs cropLines(Pix *work, const WorkGrid &grid, bool noisy, const ReadingTuning &t)
{
    // One crop of a cell's line and what is measured on it.
    struct Crop {
        bool taken = false;
        PixPtr padded;
        std::vector<int> inkColumns;
        bool bullet = false;
        std::vector<double> dashes;
        FigurePitch pitch;
    };
    std::vector<std::pair<int, int>> wanted; // cell, line
    for (size_t c = 0; c < grid.cells.size(); ++c) {
        for (size_t l = 0; l < grid.cells[c].lines.size(); ++l)
            wanted.push_back({int(c), int(l)});
    }
    const int W = pixGetWidth(work);
    const int H = pixGetHeight(work);
    auto cropOne = [&](const std::pair<int, int> &at, Crop &out) {
        const LayoutCell &cell = grid.cells[size_t(at.first)];
        const size_t l = size_t(at.second);
        LayoutBox b = cell.lines[l];
        // A line of one short glyph ("-", ".") needs the height of a text line
        // around it, or the OCR cannot tell a dash from an equals sign.
        const int minHeight = int(t.minLineCropHeight * grid.glyphHeight);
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
        PixPtr clip(pixClipRectangle(work, box, nullptr));
        boxDestroy(&box);
        if (!clip)
            return;
        out.taken = true;
        l_float32 mean = 255;
        pixGetAverageMasked(clip.get(), nullptr, 0, 0, 1, L_MEAN_ABSVAL, &mean);
        if (mean < t.darkLineMean)
            pixInvert(clip.get(), clip.get());
        // The crop's own paper (the commonest grey) made white, greys near it too, where
        // it is shading or grey paper behind the line, or on a noisy scan, where speck
        // removal leaves faint marks: the OCR's threshold of a line with little ink
        // takes them for ink.
        if (double counts[256]; greyHistogram(clip.get(), counts) >= 0) {
            int paper = 255;
            for (int v = 255; v >= 0; --v) {
                if (counts[v] > counts[paper])
                    paper = v;
            }
            const bool grey = paper < 255 - t.cropPaperMargin;
            if ((grey || noisy) && paper >= t.minCropPaperLevel)
                pixGammaTRC(clip.get(), clip.get(), 1.0f, 0, paper - t.cropPaperMargin);
        }
        // Where the line has ink, for judging how much of it a text layer covers.
        {
            const int level = darkThreshold(clip.get());
            PixPtr binary(pixThresholdToBinary(clip.get(), level < 0 ? 128 : std::min(level, 200)));
            const std::vector<bool> hasInk = columnsWithInk(binary.get());
            for (size_t i = 0; i < hasInk.size(); ++i) {
                if (hasInk[i])
                    out.inkColumns.push_back(x0 + int(i));
            }
        }
        const LineInk ink = lineInk(clip.get());
        out.bullet = startsWithBullet(ink, grid.glyphHeight);
        out.dashes = dashLengths(ink, grid.glyphHeight, t, &out.pitch);
        out.padded.reset(pixAddBorder(clip.get(), t.linePaddingPx, 255));
    };
    // The crops are taken on every usable processor; the engines wait for them.
    std::vector<Crop> crops(wanted.size());
    std::atomic<size_t> next{0};
    auto cropSome = [&] {
        for (size_t k = next.fetch_add(1); k < wanted.size(); k = next.fetch_add(1))
            cropOne(wanted[k], crops[k]);
    };
    const size_t helpers =
        std::min(size_t(std::max(0, usableProcessors() - 1)), wanted.size() / t.minCropsPerThread);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back(cropSome);
    cropSome();
    for (std::thread &thread : threads)
        thread.join();

    LineJobs out;
    for (size_t k = 0; k < crops.size(); ++k) {
        Crop &crop = crops[k];
        if (!crop.taken)
            continue;
        out.inkColumns.push_back(std::move(crop.inkColumns));
        out.bullets.push_back(crop.bullet);
        out.dashes.push_back(std::move(crop.dashes));
        out.pitch.letterSteps.insert(out.pitch.letterSteps.end(), crop.pitch.letterSteps.begin(),
                                     crop.pitch.letterSteps.end());
        out.pitch.stepsOverPoints.insert(out.pitch.stepsOverPoints.end(), crop.pitch.stepsOverPoints.begin(),
                                         crop.pitch.stepsOverPoints.end());
        OcrEnginePool::Line job;
        job.image = crop.padded.get();
        job.pageSegMode = 7;
        out.jobs.push_back(job);
        out.owner.push_back(wanted[k]);
        out.crops.push_back(std::move(crop.padded));
    }
    return out;
}

double readingWork(const LineJobs &lines, const ReadingTuning &t)
{
    const double typical = t.typicalLineWidth * t.targetGlyphHeightPx;
    double work = 0;
    for (const OcrEnginePool::Line &job : lines.jobs) {
        const int width = job.image ? pixGetWidth(job.image) - 2 * t.linePaddingPx : 0;
        work += std::max(1.0, width / typical);
    }
    return work;
}

void readLines(OcrEnginePool &pool, const LineJobs &lines, const std::vector<size_t> &which,
               std::vector<OcrEnginePool::Text> &texts, const std::atomic<bool> *cancel, const ReadingTuning &t)
{
    const std::vector<OcrEnginePool::Line> &jobs = lines.jobs;
    // Every line's readings follow one another on one engine, so no engine waits for the
    // others between the passes; the widest lines, which take longest, start first.
    std::vector<size_t> order = which;
    auto width = [&](size_t i) { return jobs[i].image ? pixGetWidth(jobs[i].image) : 0; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return width(a) > width(b); });
    pool.forEach(
        order.size(),
        [&](size_t k, const OcrEnginePool::Reader &read) {
            const size_t i = order[k];
            OcrEnginePool::Text text = read(jobs[i]);
            if (cancel && *cancel)
                return;
            // An empty line read again as one word, or one character when it is that narrow.
            if (text.text.empty()) {
                OcrEnginePool::Line job = jobs[i];
                job.pageSegMode = width(i) < t.singleCharacterWidth * t.targetGlyphHeightPx + 2 * t.linePaddingPx ? 10 : 8;
                text = read(job);
                if (cancel && *cancel)
                    return;
            }
            // A line read with low confidence is read again larger; the more confident reading stays.
            if (!text.text.empty() && text.confidence < t.rereadBelowConfidence) {
                PixPtr big(pixScale(jobs[i].image, float(t.rereadScale), float(t.rereadScale)));
                if (big) {
                    OcrEnginePool::Line job = jobs[i];
                    job.image = big.get();
                    const OcrEnginePool::Text larger = read(job);
                    if (!larger.text.empty() && larger.confidence > text.confidence)
                        text = larger;
                }
            }
            texts[i] = text;
        },
        cancel);
}

void restoreBullet(std::string &text)
{
    const size_t space = text.find(' ');
    const std::string head = text.substr(0, space);
    if (space != std::string::npos && utf8Length(head) <= 2)
        text = "\u2022" + text.substr(space);
}

} // namespace gridlift
