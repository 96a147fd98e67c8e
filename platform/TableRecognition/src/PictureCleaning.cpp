#include "PictureCleaning.h"

#include "LayoutStages.h"
#include "PixelOps.h"

#include <algorithm>
#include <cmath>
#include <future>

namespace gridlift {

int whitenPaper(Pix *gray, const ReadingTuning &t)
{
    // The paper is the lightest tone that covers a good part of the picture: shading is
    // darker than the paper it is printed on, and white specks of noise are few.
    double counts[256];
    const double total = greyHistogram(gray, counts);
    if (total < 0)
        return 255;
    int lightest = 255;
    for (double acc = 0; lightest > 0; --lightest) {
        acc += counts[lightest];
        if (acc >= t.minPaperShare * total)
            break;
    }
    // Its commonest level, within the spread a scan gives a flat tone.
    int paper = lightest;
    for (int v = std::max(0, lightest - t.paperToneSpread); v <= 255; ++v) {
        if (counts[v] > counts[paper])
            paper = v;
    }
    if (paper >= 255 || paper < t.minPaperLevel)
        return paper;
    stretchToWhite(gray, paper);
    return paper;
}

namespace {

// Specks of ink darker than level, painted over with the lightest grey around them.
// shadeBelow > 0: only specks on shading, whose lightest surrounding is darker than it.
int removeSpecksAt(Pix *gray, int level, int shadeBelow, double g, double pixelSize, const ReadingTuning &t)
{
    PixPtr ink(thresholdToBinary(gray, level));
    if (!ink)
        return 0;
    const int size = std::max(1, int(t.maxSpeck * g));
    PixPtr specks(selectSmallComponents(ink.get(), size, size));
    if (!specks)
        return 0;
    PixPtr marks(pixSubtract(nullptr, ink.get(), specks.get()));
    // A speck any part of which lies near a mark stays whole. A blob of about one pixel
    // of the scan is noise unless it touches a mark; a larger one may be a period beside
    // its letter or an accent above it.
    const int pixelSpeck = std::min(size, int(std::ceil(t.maxPixelSpeck * pixelSize)));
    PixPtr tiny(selectSmallComponents(specks.get(), pixelSpeck, pixelSpeck));
    PixPtr kept;
    {
        const int along = 2 * std::max(1, int(t.speckReachAlong * g)) + 1;
        const int across = 2 * std::max(1, int(t.speckReachAcross * g)) + 1;
        const int touch = 2 * std::max(1, int(t.pixelSpeckReach * g)) + 1;
        std::future<PixPtr> touchingTask = std::async(std::launch::async, [&marks, touch] {
            return PixPtr(dilateBrick(nullptr, marks.get(), touch, touch));
        });
        PixPtr near(dilateBrick(nullptr, marks.get(), along, across));
        PixPtr touching = touchingTask.get();
        PixPtr larger(pixSubtract(nullptr, specks.get(), tiny.get()));
        PixPtr seeds(pixAnd(nullptr, larger.get(), near.get()));
        PixPtr tinySeeds(pixAnd(nullptr, tiny.get(), touching.get()));
        pixOr(seeds.get(), seeds.get(), tinySeeds.get());
        kept.reset(pixSeedfillBinary(nullptr, seeds.get(), specks.get(), 8));
    }
    marks.reset();
    if (!kept)
        return 0;
    PixPtr noise(pixSubtract(nullptr, specks.get(), kept.get()));
    std::vector<LayoutBox> candidates = componentBoxes(noise.get());
    if (candidates.empty())
        return 0;
    // The lightest grey around each pixel of the noise and its soft edge (the 3 x 3
    // dilation below), only when there is noise to paint over.
    const int reach = 2 * (size + 2) + 1;
    PixPtr around(dilateGreyWithin(gray, reach, reach, candidates, 1));
    if (!around)
        return 0;
    if (shadeBelow > 0) {
        PixPtr shaded(thresholdToBinary(around.get(), shadeBelow));
        pixAnd(noise.get(), noise.get(), shaded.get());
        candidates = componentBoxes(noise.get());
        if (candidates.empty())
            return 0;
    }
    // Dots typed in a row (a leader) are of one size on one level, however far from
    // letters; noise is not so regular. Their neighbours may be any dot up to a period's size.
    std::vector<LayoutBox> dots;
    {
        const int dotSize = std::max(1, int(kLayoutTuning.maxSpeck * g));
        for (const LayoutBox &b : componentBoxes(ink.get())) {
            if (std::max(b.width(), b.height()) <= dotSize)
                dots.push_back(b);
        }
    }
    std::sort(dots.begin(), dots.end(), [](const LayoutBox &a, const LayoutBox &b) { return a.x0 < b.x0; });
    const double gap = kLayoutTuning.dotRowGap * g;
    const double levelTol = std::max(1.0, kLayoutTuning.dotRowLevel * g);
    // A typed dot is at least a period's size (kLayoutTuning.minGlyphSize).
    const double minDot = kLayoutTuning.minGlyphSize * g;
    auto inRow = [&](const LayoutBox &b) {
        const int size = std::max(b.width(), b.height());
        if (size < minDot)
            return false;
        int neighbours = 0;
        auto it = std::lower_bound(dots.begin(), dots.end(), b.x0 - gap - g,
                                   [](const LayoutBox &d, double x) { return d.x0 < x; });
        for (; it != dots.end() && it->x0 <= b.x1 + gap; ++it) {
            const LayoutBox &d = *it;
            const int other = std::max(d.width(), d.height());
            if (other < minDot)
                continue;
            const bool apart = d.x0 >= b.x1 ? d.x0 - b.x1 <= gap : b.x0 >= d.x1 && b.x0 - d.x1 <= gap;
            if (apart && std::abs(d.cy() - b.cy()) <= levelTol && 2 * std::min(size, other) >= std::max(size, other))
                ++neighbours;
        }
        return neighbours >= t.minRowDotNeighbours;
    };
    int count = 0;
    for (const LayoutBox &d : candidates) {
        if (inRow(d)) {
            BOX *box = boxCreate(d.x0, d.y0, d.width(), d.height());
            pixClearInRect(noise.get(), box);
            boxDestroy(&box);
        } else {
            ++count;
        }
    }
    if (count == 0)
        return 0;
    // The blob's soft edge goes with it; paper or shading around it takes its place.
    dilateBrick(noise.get(), noise.get(), 3, 3);
    combineMasked(gray, around.get(), noise.get());
    return count;
}

} // namespace

int removeSpecks(Pix *gray, double g, double pixelSize, const ReadingTuning &t, int *inkLevel)
{
    // One histogram for the ink's level and the paper's.
    double counts[256];
    const double total = greyHistogram(gray, counts);
    const int threshold = darkThreshold(counts, total);
    if (inkLevel)
        *inkLevel = threshold;
    if (threshold < 0 || g <= 0)
        return 0;
    const int paper = paperLevel(counts, total);
    // Every level a later stage takes for ink (pale rules included) must be free of them;
    // at the ink's own level, specks on shading stand apart from it as well.
    const int pale = std::max(threshold, paper - kLayoutTuning.paleRuleBelowPaper);
    int count = removeSpecksAt(gray, pale, 0, g, pixelSize, t);
    // A print with no specks on its paper has none on its shading either.
    if (count > 0 && threshold < pale)
        count += removeSpecksAt(gray, threshold, pale, g, pixelSize, t);
    // Without specks painted over the picture is as it was measured.
    if (count > 0 && inkLevel)
        *inkLevel = darkThreshold(gray);
    return count;
}

} // namespace gridlift
