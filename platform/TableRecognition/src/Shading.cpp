#include "LayoutStages.h"

#include <algorithm>

namespace gridlift {

namespace {

// The solid area in box with the gaps closed that a line of light text cuts through it:
// gaps up to a text line high with the shading above and below them (a recess of a shaped
// block is open on one side and stays).
PixPtr closedAcrossText(Pix *solid, BOX *box, double g, const LayoutTuning &t)
{
    PixPtr part(pixClipRectangle(solid, box, nullptr));
    if (!part)
        return nullptr;
    const int bh = int(t.shadeTextGap * g) | 1;
    PixPtr padded(pixAddBorder(part.get(), bh, 0));
    PixPtr closed(padded ? pixCloseBrick(nullptr, padded.get(), 1, bh) : nullptr);
    return PixPtr(closed ? pixRemoveBorder(closed.get(), bh) : nullptr);
}

} // namespace

void invertShading(Pix *gray, double g, int threshold, int paper, const LayoutTuning &t)
{
    // Dark shaded cells with light text: invert them so their text reads like the rest.
    // Their outline separates cells the way a drawn line does; the line search below finds it.
    // A second pass at a level just under the paper finds mid-tone shading (white on
    // orange), whose text is lighter than the shading but not lighter than the threshold.
    std::vector<int> shadeLevels{threshold};
    if (paper - t.midToneBelowPaper > threshold + t.midToneAboveThreshold)
        shadeLevels.push_back(paper - t.midToneBelowPaper);
    for (const int level : shadeLevels) {
        const bool mid = level != threshold;
        PixPtr dark(pixThresholdToBinary(gray, level));
        // Opening with a brick larger than any stroke keeps only solid areas, even
        // where they touch lines or each other.
        PixPtr solid(pixOpenBrick(nullptr, dark.get(), int(t.shadeBrickWidth * g), int(t.shadeBrickHeight * g)));
        dark.reset();
        // Largest first: pieces of a fill that its light letters cut off lie inside it and
        // are turned with it.
        std::vector<LayoutBox> boxes = componentBoxes(solid.get());
        std::sort(boxes.begin(), boxes.end(), [](const LayoutBox &l, const LayoutBox &r) {
            return double(l.width()) * l.height() > double(r.width()) * r.height();
        });
        std::vector<LayoutBox> turned;
        for (const LayoutBox &b : boxes) {
            if (b.width() < t.minShadeWidth * g || b.height() < t.minShadeHeight * g)
                continue;
            const bool inside = std::any_of(turned.begin(), turned.end(), [&](const LayoutBox &o) {
                return b.x0 >= o.x0 && b.y0 >= o.y0 && b.x1 <= o.x1 && b.y1 <= o.y1;
            });
            if (inside)
                continue;
            BOX *box = boxCreate(b.x0, b.y0, b.width(), b.height());
            l_int32 count = 0;
            pixCountPixelsInRect(solid.get(), box, &count, nullptr);
            if (count > t.minShadeFill * b.width() * b.height()) {
                PixPtr clip(pixClipRectangle(gray, box, nullptr));
                // Shading that is far from rectangular (a header block of spanning and
                // stacked cells) is taken as its own area with the text inside it, not as its
                // bounding box: a white cell beside or under it must keep its polarity.
                PixPtr area;
                // Judged with the notches that light text cuts into the opened area closed.
                l_int32 closedCount = 0;
                if (count < t.rectangularShadeFill * b.width() * b.height()) {
                    PixPtr closed(closedAcrossText(solid.get(), box, g, t));
                    if (closed)
                        pixCountPixels(closed.get(), &closedCount, nullptr);
                }
                const bool shaped = count < t.rectangularShadeFill * b.width() * b.height()
                    && closedCount < t.rectangularShadeFill * b.width() * b.height();
                if (shaped) {
                    // The opening left notches around the text; growing it by the same brick
                    // takes the text back in.
                    PixPtr opened(pixClipRectangle(solid.get(), box, nullptr));
                    PixPtr part(opened ? pixDilateBrick(nullptr, opened.get(), int(t.shadeBrickWidth * g) + 1, int(t.shadeBrickHeight * g) + 1)
                                       : nullptr);
                    PixPtr holes(part ? pixHolesByFilling(part.get(), 4) : nullptr);
                    if (holes)
                        area.reset(pixOr(nullptr, part.get(), holes.get()));
                    if (!area) {
                        boxDestroy(&box);
                        continue;
                    }
                }
                NUMA *hist = area ? pixGetGrayHistogramMasked(clip.get(), area.get(), 0, 0, 1)
                                  : pixGetGrayHistogram(clip.get(), 1);
                double counts[256];
                const double total = histogramCounts(hist, counts);
                double acc = 0;
                int med = 0;
                for (; med < 255 && acc + counts[med] < total / 2; ++med)
                    acc += counts[med];
                double lighter = 0;
                double darker = 0;
                for (int i = 0; i < 256; ++i) {
                    if (i > med + t.shadeTextContrast)
                        lighter += counts[i];
                    if (i < med - t.shadeTextContrast)
                        darker += counts[i];
                }
                const bool light = mid ? lighter > 2 * darker && lighter > t.minMidToneTextShare * total
                                       : lighter > darker && lighter > t.minDarkShadeTextShare * total;
                if (light) {
                    if (!area) {
                        area.reset(pixCreate(b.width(), b.height(), 1));
                        pixSetAll(area.get());
                    }
                    // The shading becomes paper and its light text dark, rather than a dark
                    // area that reads as one solid block of ink.
                    PixPtr inverted(pixInvert(nullptr, clip.get()));
                    const int span = std::max(1, 255 - med);
                    const l_int32 wpl = pixGetWpl(inverted.get());
                    l_uint32 *data = pixGetData(inverted.get());
                    const l_int32 cw = pixGetWidth(inverted.get());
                    const l_int32 ch = pixGetHeight(inverted.get());
                    for (l_int32 y = 0; y < ch; ++y) {
                        l_uint32 *line = data + y * wpl;
                        for (l_int32 x = 0; x < cw; ++x) {
                            const int v = 255 - int(GET_DATA_BYTE(line, x));
                            const int out = 255 - std::clamp((v - med) * 255 / span, 0, 255);
                            SET_DATA_BYTE(line, x, out);
                        }
                    }
                    // Its outline separates cells as a drawn line does (shaded cells are often
                    // set apart by thin gaps of paper only).
                    PixPtr padded(pixAddBorder(area.get(), 2, 0));
                    PixPtr inner(pixErodeBrick(nullptr, padded.get(), 5, 5));
                    PixPtr edge(pixSubtract(nullptr, padded.get(), inner.get()));
                    PixPtr outline(pixRemoveBorder(edge.get(), 2));
                    pixSetMasked(inverted.get(), outline.get(), 0);
                    pixCombineMasked(clip.get(), inverted.get(), area.get());
                    pixRasterop(gray, b.x0, b.y0, b.width(), b.height(), PIX_SRC, clip.get(), 0, 0);
                    if (!shaped)
                        turned.push_back(b);
                }
            }
            boxDestroy(&box);
        }
    }
}

double remeasureGlyphHeight(Pix *gray, double g, int threshold, const LayoutTuning &t)
{
    PixPtr ink(pixThresholdToBinary(gray, threshold));
    const double again = estimateGlyphHeight(ink.get());
    return again > t.remeasuredGlyphGrowth * g ? again : g;
}

} // namespace gridlift
