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

LineJobs cropLines(Pix *work, const WorkGrid &grid, bool noisy, const ReadingTuning &t)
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
            // The crop's own paper (the commonest grey) made white, greys near it too, where
            // it is shading or grey paper behind the line, or on a noisy scan, where speck
            // removal leaves faint marks: the OCR's threshold of a line with little ink
            // takes them for ink.
            if (NUMA *hist = pixGetGrayHistogram(clip.get(), 1)) {
                double counts[256];
                histogramCounts(hist, counts);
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

void readLines(OcrEnginePool &pool, const LineJobs &lines, const std::vector<size_t> &which,
               std::vector<OcrEnginePool::Text> &texts, const std::atomic<bool> *cancel, const ReadingTuning &t)
{
    const std::vector<OcrEnginePool::Line> &jobs = lines.jobs;
    std::vector<OcrEnginePool::Line> batch;
    for (size_t i : which)
        batch.push_back(jobs[i]);
    std::vector<OcrEnginePool::Text> first = pool.recognise(batch, cancel);
    for (size_t k = 0; k < which.size() && k < first.size(); ++k)
        texts[which[k]] = first[k];
    if (cancel && *cancel)
        return;
    std::vector<OcrEnginePool::Line> retry;
    std::vector<size_t> retryIndex;
    for (size_t i : which) {
        if (texts[i].text.empty()) {
            OcrEnginePool::Line job = jobs[i];
            job.pageSegMode = pixGetWidth(job.image) < t.singleCharacterWidth * t.targetGlyphHeightPx + 2 * t.linePaddingPx ? 10 : 8;
            retry.push_back(job);
            retryIndex.push_back(i);
        }
    }
    if (!retry.empty()) {
        std::vector<OcrEnginePool::Text> second = pool.recognise(retry, cancel);
        for (size_t k = 0; k < retry.size() && k < second.size(); ++k)
            texts[retryIndex[k]] = second[k];
    }
    if (cancel && *cancel)
        return;
    std::vector<PixPtr> larger;
    retry.clear();
    retryIndex.clear();
    for (size_t i : which) {
        if (texts[i].text.empty() || texts[i].confidence >= t.rereadBelowConfidence)
            continue;
        PixPtr big(pixScale(jobs[i].image, float(t.rereadScale), float(t.rereadScale)));
        if (!big)
            continue;
        OcrEnginePool::Line job = jobs[i];
        job.image = big.get();
        retry.push_back(job);
        retryIndex.push_back(i);
        larger.push_back(std::move(big));
    }
    if (!retry.empty()) {
        std::vector<OcrEnginePool::Text> second = pool.recognise(retry, cancel);
        for (size_t k = 0; k < retry.size() && k < second.size(); ++k) {
            if (!second[k].text.empty() && second[k].confidence > texts[retryIndex[k]].confidence)
                texts[retryIndex[k]] = second[k];
        }
    }
}

void restoreBullet(std::string &text)
{
    const size_t space = text.find(' ');
    const std::string head = text.substr(0, space);
    if (space != std::string::npos && utf8Length(head) <= 2)
        text = "\u2022" + text.substr(space);
}

} // namespace gridlift
