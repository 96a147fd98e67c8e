#include "LayoutStages.h"
#include "PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <string>

namespace gridlift {

RuleSet findRules(Pix *gray, double g, int threshold, int paper, const LayoutTuning &t)
{
    std::vector<Segment> hSegs;
    std::vector<Segment> vSegs;
    // Ruling lines: long thin runs of any ink, pale rules included, found by opening
    // with line-shaped bricks. A shaded area survives the opening as a thick block;
    // its edges separate cells too.
    const int hLen = std::max(t.minHorizontalRulePx, int(t.minHorizontalRule * g));
    const int vLen = std::max(t.minVerticalRulePx, int(t.minVerticalRule * g));
    const int maxThick = std::max(t.maxRuleThicknessPx, int(t.maxRuleThickness * g));
    PixPtr ink(thresholdToBinary(gray, std::max(threshold, paper - t.paleRuleBelowPaper)));
    // The upright runs on a thread of their own meanwhile.
    std::future<PixPtr> vTask = std::async(std::launch::async, [&ink, vLen] {
        PixPtr mask(openBrick(nullptr, ink.get(), 1, vLen));
        closeBrick(mask.get(), mask.get(), 1, 5);
        return mask;
    });
    PixPtr hMask(openBrick(nullptr, ink.get(), hLen, 1));
    closeBrick(hMask.get(), hMask.get(), 5, 1);
    // A run along a line of bold letters (their tops or a serif line) has letter ink
    // just above and below it over much of its length; a rule has clear paper on at
    // least one side.
    PixPtr dark(thresholdToBinary(gray, threshold));
    PixPtr vMask = vTask.get();
    auto throughText = [&](Pix *binary, const LayoutBox &b) {
        const int band = std::max(2, int(t.letterBandAroundRun * g));
        auto share = [&](int y0, int y1) {
            y0 = std::max(0, y0);
            y1 = std::min(int(pixGetHeight(binary)), y1);
            if (y1 <= y0 || b.width() <= 0)
                return 0.0;
            BOX *box = boxCreate(b.x0, y0, b.width(), y1 - y0);
            PixPtr strip(pixClipRectangle(binary, box, nullptr));
            boxDestroy(&box);
            if (!strip)
                return 0.0;
            const std::vector<bool> ink = columnsWithInk(strip.get());
            return ink.empty() ? 0.0 : double(std::count(ink.begin(), ink.end(), true)) / ink.size();
        };
        return share(b.y0 - 1 - band, b.y0 - 1) > t.letterInkBesideRun && share(b.y1 + 1, b.y1 + 1 + band) > t.letterInkBesideRun;
    };
    // A rule is darker than the paper or shading on at least one side of it; a run of
    // the shading's own grey between the letters of a shaded cell (light shading on a
    // noisy scan breaks up into such runs) is not a rule.
    auto meanIn = [&](int x0, int y0, int x1, int y1) {
        x0 = std::max(0, x0);
        y0 = std::max(0, y0);
        x1 = std::min(int(pixGetWidth(gray)), x1);
        y1 = std::min(int(pixGetHeight(gray)), y1);
        if (x1 <= x0 || y1 <= y0)
            return 255.0f;
        BOX *box = boxCreate(x0, y0, x1 - x0, y1 - y0);
        PixPtr clip(pixClipRectangle(gray, box, nullptr));
        boxDestroy(&box);
        l_float32 mean = 255;
        if (clip)
            pixGetAverageMasked(clip.get(), nullptr, 0, 0, 1, L_MEAN_ABSVAL, &mean);
        return mean;
    };
    auto standsOut = [&](const LayoutBox &b, bool horizontal) {
        const int band = std::max(2, int(t.letterBandAroundRun * g));
        const float inside = meanIn(b.x0, b.y0, b.x1, b.y1);
        const float before = horizontal ? meanIn(b.x0, b.y0 - 1 - band, b.x1, b.y0 - 1)
                                        : meanIn(b.x0 - 1 - band, b.y0, b.x0 - 1, b.y1);
        const float after = horizontal ? meanIn(b.x0, b.y1 + 1, b.x1, b.y1 + 1 + band)
                                       : meanIn(b.x1 + 1, b.y0, b.x1 + 1 + band, b.y1);
        return inside <= std::max(before, after) - t.minRuleContrast;
    };
    // Along a line of letters over shading, dark strokes alternate with the shading's
    // grey; a rule is one or the other over its length (dark, or pale all along, or dark
    // with paper gaps where it is dashed).
    auto lettersOnShading = [&](const LayoutBox &b, bool horizontal) {
        BOX *box = boxCreate(b.x0, b.y0, b.width(), b.height());
        PixPtr darkPart(pixClipRectangle(dark.get(), box, nullptr));
        PixPtr anyPart(pixClipRectangle(ink.get(), box, nullptr));
        boxDestroy(&box);
        if (!darkPart || !anyPart)
            return false;
        if (!horizontal) {
            darkPart.reset(pixRotate90(darkPart.get(), 1));
            anyPart.reset(pixRotate90(anyPart.get(), 1));
        }
        const std::vector<bool> darkCols = columnsWithInk(darkPart.get());
        const std::vector<bool> anyCols = columnsWithInk(anyPart.get());
        int darkCount = 0, paleCount = 0;
        for (size_t i = 0; i < darkCols.size() && i < anyCols.size(); ++i) {
            darkCount += darkCols[i];
            paleCount += anyCols[i] && !darkCols[i];
        }
        const double n = std::max<size_t>(1, darkCols.size());
        return darkCount / n >= t.minMixedShare && darkCount / n <= 1 - t.minMixedShare && paleCount / n >= t.minMixedShare;
    };
    // Shaded areas are what stays after opening with a brick thicker than a line;
    // taking them out keeps a line that touches shading a line of its own.
    PixPtr blocks(openBrick(nullptr, hMask.get(), hLen, maxThick + 1));
    // A block's side is an edge where paper, other shading or a rule lies beside it; where
    // its grey goes on among letters, the block ends only because the letters (with a
    // light halo of blur or compression) broke the solid ink, inside the shaded cell.
    const int probe = std::max(2, int(t.shadeEdgeProbe * g));
    // The block's median grey, or -1 when it cannot be taken.
    auto blockShade = [&](const LayoutBox &b) {
        BOX *inner = boxCreate(b.x0, b.y0, b.width(), b.height());
        PixPtr block(pixClipRectangle(gray, inner, nullptr));
        boxDestroy(&inner);
        l_uint32 shade = 0;
        return block && rankGrey(block.get(), 0.5f, &shade) ? int(shade) : -1;
    };
    auto shadeGoesOn = [&](const LayoutBox &b, int shade, int x0, int x1) {
        x0 = std::max(0, x0);
        x1 = std::min(int(pixGetWidth(gray)), x1);
        if (x1 <= x0 || shade < 0)
            return false;
        BOX *outer = boxCreate(x0, b.y0, x1 - x0, b.height());
        PixPtr beyond(pixClipRectangle(gray, outer, nullptr));
        boxDestroy(&outer);
        if (!beyond)
            return false;
        double counts[256];
        const double total = greyHistogram(beyond.get(), counts);
        double lighter = 0, darker = 0;
        for (int v = 0; v < 256; ++v) {
            if (v > int(shade) + t.shadeEdgeContrast)
                lighter += counts[v];
            else if (v < int(shade) - t.shadeEdgeContrast)
                darker += counts[v];
        }
        return total > 0 && lighter < t.paperBesideShadeShare * total && darker < t.ruleBesideShadeShare * total;
    };
    std::vector<LayoutBox> thinLines;
    if (blocks) {
        for (const LayoutBox &b : componentBoxes(blocks.get())) {
            if (b.width() >= hLen && b.height() < t.minShadedBlockHeight * g) {
                if (!standsOut(b, true))
                    continue;
                // A heavy rule rather than shading.
                hSegs.push_back({(b.y0 + b.y1) / 2.0, b.x0, b.x1});
                thinLines.push_back(b);
                continue;
            }
            if (b.width() < t.minShadeWidth * g || b.height() < t.minShadedBlockHeight * g)
                continue;
            hSegs.push_back({double(b.y0), b.x0, b.x1});
            hSegs.push_back({double(b.y1 - 1), b.x0, b.x1});
            const int shade = blockShade(b);
            if (!shadeGoesOn(b, shade, b.x0 - probe, b.x0))
                vSegs.push_back({double(b.x0), b.y0, b.y1});
            if (!shadeGoesOn(b, shade, b.x1, b.x1 + probe))
                vSegs.push_back({double(b.x1 - 1), b.y0, b.y1});
        }
        PixPtr grown(dilateBrick(nullptr, blocks.get(), 3, 3));
        // What the blocks leave of the masks beside them (scraps of shading along their
        // broken sides) is shorter than a line: opened away, it cannot join a rule that
        // passes it into one component too wide for a rule. The upright mask on a thread
        // of its own meanwhile.
        std::future<void> vOpened = std::async(std::launch::async, [&vMask, &grown, vLen] {
            pixSubtract(vMask.get(), vMask.get(), grown.get());
            openBrick(vMask.get(), vMask.get(), 1, vLen);
        });
        pixSubtract(hMask.get(), hMask.get(), grown.get());
        openBrick(hMask.get(), hMask.get(), hLen, 1);
        vOpened.get();
        blocks.reset();
    }
    for (const LayoutBox &b : componentBoxes(hMask.get())) {
        if (b.width() < hLen)
            continue;
        if (b.height() <= maxThick && !throughText(dark.get(), b) && standsOut(b, true)
            && !lettersOnShading(b, true)) {
            hSegs.push_back({(b.y0 + b.y1) / 2.0, b.x0, b.x1});
            thinLines.push_back(b);
        }
    }
    // A short upright stroke is a rule only where it meets a horizontal one; otherwise
    // it is the stem of a large or bold letter.
    auto meetsHorizontal = [&](const LayoutBox &b) {
        const int reach = std::max(3, int(t.stemMeetsRuleReach * g));
        for (const Segment &h : hSegs) {
            if (b.x1 < h.a - reach || b.x0 > h.b + reach)
                continue;
            if (std::abs(h.pos - b.y0) <= reach || std::abs(h.pos - b.y1) <= reach)
                return true;
        }
        return false;
    };
    for (const LayoutBox &b : componentBoxes(vMask.get())) {
        if (b.height() < vLen)
            continue;
        if (b.height() < t.maxLetterStem * g && !meetsHorizontal(b))
            continue;
        if ((b.width() <= maxThick || (b.width() < t.maxHeavyRuleWidth * g && b.height() >= t.minHeavyRuleAspect * b.width()))
            && standsOut(b, false) && !lettersOnShading(b, false)) {
            vSegs.push_back({(b.x0 + b.x1) / 2.0, b.y0, b.y1});
            thinLines.push_back(b);
        }
    }
    hMask.reset();
    vMask.reset();
    ink.reset();
    // Take the thin lines out of the picture: glyphs must not merge with them.
    for (const LayoutBox &b : thinLines) {
        BOX *box = boxCreate(b.x0 - 2, b.y0 - 2, b.width() + 4, b.height() + 4);
        pixSetInRectArbitrary(gray, box, 255);
        boxDestroy(&box);
    }

    // Glyph ink: background flattened first, so text on shading reads as on paper.
    PixPtr bin;
    {
        PixPtr norm(backgroundNorm(gray, t.backgroundTileWidth, t.backgroundTileHeight, 100, 50, 200, 2, 1));
        if (!norm)
            norm.reset(pixClone(gray));
        const int level = darkThreshold(norm.get());
        bin.reset(thresholdToBinary(norm.get(), level < 0 ? 128 : std::min(level, t.maxGlyphThreshold)));
        if (const char *dir = getenv("GRIDLIFT_TABLE_DEBUG_DIR")) {
            pixWrite((std::string(dir) + "/norm.png").c_str(), norm.get(), IFF_PNG);
            pixWrite((std::string(dir) + "/bin.png").c_str(), bin.get(), IFF_PNG);
        }
    }
    // Lines that border shading are still in the glyph ink: find them there as well.
    {
        std::future<PixPtr> vbTask =
            std::async(std::launch::async, [&bin, vLen] { return PixPtr(openBrick(nullptr, bin.get(), 1, vLen)); });
        PixPtr hb(openBrick(nullptr, bin.get(), hLen, 1));
        PixPtr vb = vbTask.get();
        for (const LayoutBox &b : componentBoxes(hb.get())) {
            if (b.height() <= maxThick && !throughText(bin.get(), b)) {
                hSegs.push_back({(b.y0 + b.y1) / 2.0, b.x0, b.x1});
            } else {
                BOX *box = boxCreate(b.x0, b.y0, b.width(), b.height());
                pixClearInRect(hb.get(), box);
                boxDestroy(&box);
            }
        }
        for (const LayoutBox &b : componentBoxes(vb.get())) {
            if (b.width() <= maxThick && (b.height() >= t.maxLetterStem * g || meetsHorizontal(b))) {
                vSegs.push_back({(b.x0 + b.x1) / 2.0, b.y0, b.y1});
            } else {
                BOX *box = boxCreate(b.x0, b.y0, b.width(), b.height());
                pixClearInRect(vb.get(), box);
                boxDestroy(&box);
            }
        }
        PixPtr lines(pixOr(nullptr, hb.get(), vb.get()));
        PixPtr grown(dilateBrick(nullptr, lines.get(), 3, 3));
        pixSubtract(bin.get(), bin.get(), grown.get());
        setMasked(gray, grown.get(), 255);
    }

    const double tol = positionTolerance(g, t);
    RuleSet rules;
    rules.horizontal = clusterSegments(hSegs, tol, int(t.ruleJoinGap * g) + 2);
    rules.vertical = clusterSegments(vSegs, tol, int(t.ruleJoinGap * g) + 2);
    rules.ink = std::move(bin);
    return rules;
}

void joinRuleStubs(std::vector<LayoutBox> &glyphs, RuleSet &rules, double g, const LayoutTuning &t)
{
    const double thin = t.maxRuleStubThickness * g;
    const double reach = t.ruleStubReach * g;
    // along: the stroke's extent along the rule; across: its extent across, which holds the rule.
    auto join = [&](std::vector<Rule> &set, int along0, int along1, int across0, int across1) {
        if (across1 - across0 > thin || along1 - along0 < t.minRuleStubAspect * (across1 - across0))
            return false;
        for (Rule &r : set) {
            if (r.pos < across0 - 1 || r.pos > across1 + 1)
                continue;
            for (const auto &[a, b] : r.spans) {
                if (a <= along1 + reach && b >= along0 - reach) {
                    r.spans.push_back({along0, along1});
                    mergeSpans(r.spans, 0);
                    return true;
                }
            }
        }
        return false;
    };
    glyphs.erase(std::remove_if(glyphs.begin(), glyphs.end(),
                                [&](const LayoutBox &b) {
                                    return join(rules.vertical, b.y0, b.y1, b.x0, b.x1)
                                        || join(rules.horizontal, b.x0, b.x1, b.y0, b.y1);
                                }),
                 glyphs.end());
}

} // namespace gridlift
