#include "LayoutStages.h"
#include "PixelOps.h"

#include <algorithm>

namespace gridlift {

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
        PixPtr dark(thresholdToBinary(gray, level));
        // Opening with a brick larger than any stroke keeps only solid areas, even
        // where they touch lines or each other.
        PixPtr solid(openBrick(nullptr, dark.get(), int(t.shadeBrickWidth * g), int(t.shadeBrickHeight * g)));
        dark.reset();
        for (const LayoutBox &b : componentBoxes(solid.get())) {
            if (b.width() < t.minShadeWidth * g || b.height() < t.minShadeHeight * g)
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
                const bool shaped = count < t.rectangularShadeFill * b.width() * b.height();
                if (shaped) {
                    // The opening left notches around the text; growing it by the same brick
                    // takes the text back in.
                    PixPtr opened(pixClipRectangle(solid.get(), box, nullptr));
                    PixPtr part(opened ? dilateBrick(nullptr, opened.get(), int(t.shadeBrickWidth * g) + 1, int(t.shadeBrickHeight * g) + 1)
                                       : nullptr);
                    PixPtr holes(part ? pixHolesByFilling(part.get(), 4) : nullptr);
                    if (holes)
                        area.reset(pixOr(nullptr, part.get(), holes.get()));
                    if (!area) {
                        boxDestroy(&box);
                        continue;
                    }
                }
                double counts[256];
                const double total = area ? histogramCounts(pixGetGrayHistogramMasked(clip.get(), area.get(), 0, 0, 1), counts)
                                          : greyHistogram(clip.get(), counts);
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
                if (light && (area || 255 - med < t.midToneDepth)) {
                    if (!area) {
                        area.reset(pixCreate(b.width(), b.height(), 1));
                        pixSetAll(area.get());
                    }
                    PixPtr inverted(pixInvert(nullptr, clip.get()));
                    if (255 - med < t.midToneDepth) {
                        // Mid-tone shading becomes paper and its light text dark, rather
                        // than a dark area that reads as one solid block of ink.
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
                        // A shaped block keeps its outline as a cell separator; a rectangular one
                        // is left to the rules drawn round it.
                        if (shaped) {
                            PixPtr padded(pixAddBorder(area.get(), 2, 0));
                            PixPtr inner(erodeBrick(nullptr, padded.get(), 5, 5));
                            PixPtr edge(pixSubtract(nullptr, padded.get(), inner.get()));
                            PixPtr outline(pixRemoveBorder(edge.get(), 2));
                            pixSetMasked(inverted.get(), outline.get(), 0);
                        }
                    }
                    pixCombineMasked(clip.get(), inverted.get(), area.get());
                    pixRasterop(gray, b.x0, b.y0, b.width(), b.height(), PIX_SRC, clip.get(), 0, 0);
                } else if (light) {
                    pixInvert(clip.get(), clip.get());
                    pixRasterop(gray, b.x0, b.y0, b.width(), b.height(), PIX_SRC, clip.get(), 0, 0);
                }
            }
            boxDestroy(&box);
        }
    }
}

double remeasureGlyphHeight(Pix *gray, double g, int threshold, const LayoutTuning &t)
{
    PixPtr ink(thresholdToBinary(gray, threshold));
    const double again = estimateGlyphHeight(ink.get());
    return again > t.remeasuredGlyphGrowth * g ? again : g;
}

} // namespace gridlift
