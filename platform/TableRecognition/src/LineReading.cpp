#include "LineReading.h"

#include "PictureTextLayer.h"

#include <algorithm>

namespace gridlift {

// A line that starts with a bullet: its first glyph is a small filled round blob,
// set apart from the text after it. The OCR reads bullets as "@", "e" or "®".
bool startsWithBullet(Pix *line, double glyph)
{
    const int t = darkThreshold(line);
    PixPtr binary(pixThresholdToBinary(line, t < 0 ? 128 : t));
    if (!binary)
        return false;
    const std::vector<LayoutBox> boxes = componentBoxes(binary.get());
    const int n = int(boxes.size());
    int first = -1, fx = 0, fy = 0, fw = 0, fh = 0;
    for (int i = 0; i < n; ++i) {
        const int x = boxes[i].x0, y = boxes[i].y0, w = boxes[i].width(), h = boxes[i].height();
        if (std::max(w, h) < 0.15 * glyph)
            continue; // a speck
        if (first < 0 || x < fx) {
            first = i;
            fx = x, fy = y, fw = w, fh = h;
        }
    }
    int next = 1 << 30;
    for (int i = 0; i < n && first >= 0; ++i) {
        const int x = boxes[i].x0, w = boxes[i].width(), h = boxes[i].height();
        if (i != first && std::max(w, h) >= 0.15 * glyph && x >= fx + fw)
            next = std::min(next, x);
    }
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

LineJobs cropLines(Pix *work, const WorkGrid &grid, const ReadingTuning &t)
{
    LineJobs out;
    std::vector<PixPtr> &crops = out.crops;
    std::vector<OcrEnginePool::Line> &jobs = out.jobs;
    std::vector<std::pair<int, int>> &owner = out.owner;
    std::vector<std::vector<int>> &inkColumns = out.inkColumns;
    std::vector<bool> &bullets = out.bullets;
    const int W = pixGetWidth(work);
    const int H = pixGetHeight(work);
    for (size_t c = 0; c < grid.cells.size(); ++c) {
        const LayoutCell &cell = grid.cells[c];
        for (size_t l = 0; l < cell.lines.size(); ++l) {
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
                continue;
            l_float32 mean = 255;
            pixGetAverageMasked(clip.get(), nullptr, 0, 0, 1, L_MEAN_ABSVAL, &mean);
            if (mean < t.darkLineMean)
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
            PixPtr padded(pixAddBorder(clip.get(), t.linePaddingPx, 255));
            OcrEnginePool::Line job;
            job.image = padded.get();
            job.pageSegMode = 7;
            jobs.push_back(job);
            owner.push_back({int(c), int(l)});
            crops.push_back(std::move(padded));
        }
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
