#include "TableLayout.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>
#include <memory>
#include <numeric>

namespace gridlift {

namespace {

struct PixDeleter {
    void operator()(Pix *p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

std::vector<LayoutBox> componentBoxes(Pix *binary)
{
    std::vector<LayoutBox> boxes;
    BOXA *boxa = pixConnCompBB(binary, 8);
    if (!boxa)
        return boxes;
    const int n = boxaGetCount(boxa);
    boxes.reserve(n);
    for (int i = 0; i < n; ++i) {
        l_int32 x, y, w, h;
        boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
        boxes.push_back({x, y, x + w, y + h});
    }
    boxaDestroy(&boxa);
    return boxes;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A ruling line: a run of segments at one position.
struct Rule {
    double pos = 0;                          // y of a horizontal, x of a vertical rule
    std::vector<std::pair<int, int>> spans;  // covered intervals along the rule, merged
    int length() const
    {
        int s = 0;
        for (const auto &p : spans)
            s += p.second - p.first;
        return s;
    }
    int longestSpan() const
    {
        int best = 0;
        for (const auto &p : spans)
            best = std::max(best, p.second - p.first);
        return best;
    }
    // Fraction of [a, b) that the rule covers.
    double coverage(int a, int b) const
    {
        if (b <= a)
            return 0.0;
        int covered = 0;
        for (const auto &p : spans)
            covered += std::max(0, std::min(b, p.second) - std::max(a, p.first));
        return double(covered) / (b - a);
    }
};

struct Segment {
    double pos;
    int a;
    int b;
};

void mergeSpans(std::vector<std::pair<int, int>> &spans, int joinGap)
{
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> out;
    for (const auto &s : spans) {
        if (!out.empty() && s.first <= out.back().second + joinGap)
            out.back().second = std::max(out.back().second, s.second);
        else
            out.push_back(s);
    }
    spans = out;
}

std::vector<Rule> clusterSegments(std::vector<Segment> segs, double tol, int joinGap)
{
    std::sort(segs.begin(), segs.end(), [](const Segment &l, const Segment &r) { return l.pos < r.pos; });
    std::vector<Rule> rules;
    std::vector<double> weights;
    // A line drawn in pieces that continue one another (a cell edge beside a shaded
    // block's edge) is one rule a little farther apart.
    auto continues = [](const Rule &r, const Segment &s) {
        for (const auto &span : r.spans) {
            if (std::min(span.second, s.b) - std::max(span.first, s.a) > 0.1 * (s.b - s.a))
                return false;
        }
        return true;
    };
    for (const Segment &s : segs) {
        const double d = rules.empty() ? 1e18 : std::abs(s.pos - rules.back().pos);
        if (d <= tol || (d <= 1.5 * tol && continues(rules.back(), s))) {
            Rule &r = rules.back();
            const double w = s.b - s.a;
            r.pos = (r.pos * weights.back() + s.pos * w) / (weights.back() + w);
            weights.back() += w;
            r.spans.push_back({s.a, s.b});
        } else {
            Rule r;
            r.pos = s.pos;
            r.spans.push_back({s.a, s.b});
            rules.push_back(r);
            weights.push_back(s.b - s.a);
        }
    }
    for (Rule &r : rules)
        mergeSpans(r.spans, joinGap);
    return rules;
}

// A text piece on one line: glyphs closer than a column gap.
struct Phrase {
    LayoutBox box;
    std::vector<int> glyphs; // indices into the glyph list, sorted by x
};

struct Band {
    int y0;
    int y1;
    std::vector<int> glyphs;
    std::vector<Phrase> phrases;
};

// A column or row boundary: where it lies and, if drawn, which rule draws it.
struct Separator {
    int pos;
    const Rule *rule = nullptr;
    int lo = 0; // the whitespace the boundary was found in
    int hi = 0;
};

int findRoot(std::vector<int> &parent, int i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace

namespace {

// The 256 bins of a grey histogram (taken over), and their sum.
double histogramCounts(NUMA *hist, double counts[256])
{
    double total = 0;
    for (int i = 0; i < 256; ++i) {
        l_float32 v = 0;
        numaGetFValue(hist, i, &v);
        counts[i] = v;
        total += v;
    }
    numaDestroy(&hist);
    return total;
}

} // namespace

std::vector<bool> columnsWithInk(Pix *binary)
{
    std::vector<bool> ink;
    NUMA *columns = binary ? pixCountPixelsByColumn(binary) : nullptr;
    for (int i = 0; columns && i < numaGetCount(columns); ++i) {
        l_float32 v = 0;
        numaGetFValue(columns, i, &v);
        ink.push_back(v > 0);
    }
    numaDestroy(&columns);
    return ink;
}

int darkThreshold(Pix *gray)
{
    NUMA *hist = pixGetGrayHistogram(gray, 1);
    if (!hist)
        return -1;
    double counts[256];
    const double total = histogramCounts(hist, counts);
    int lo = 255;
    int hi = 0;
    // Ignore the darkest and brightest thousandth so a few noisy pixels do not count as contrast.
    double acc = 0;
    for (int i = 0; i < 256; ++i) {
        acc += counts[i];
        if (acc > total * 0.001) {
            lo = i;
            break;
        }
    }
    acc = 0;
    for (int i = 255; i >= 0; --i) {
        acc += counts[i];
        if (acc > total * 0.001) {
            hi = i;
            break;
        }
    }
    if (total <= 0 || hi - lo < 48)
        return -1;
    double sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += i * counts[i];
    double sumB = 0;
    double wB = 0;
    double best = -1;
    int threshold = 128;
    for (int t = 0; t < 256; ++t) {
        wB += counts[t];
        if (wB == 0)
            continue;
        const double wF = total - wB;
        if (wF == 0)
            break;
        sumB += t * counts[t];
        const double mB = sumB / wB;
        const double mF = (sum - sumB) / wF;
        const double between = wB * wF * (mB - mF) * (mB - mF);
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    // Anti-aliased glyph edges belong to the glyph; keep pale shading out.
    return std::min(threshold + 1, 200);
}

int paperLevel(Pix *gray)
{
    NUMA *hist = pixGetGrayHistogram(gray, 1);
    if (!hist)
        return 255;
    int best = 255;
    l_float32 bestCount = -1;
    for (int i = 100; i < 256; ++i) {
        l_float32 v = 0;
        numaGetFValue(hist, i, &v);
        if (v > bestCount) {
            bestCount = v;
            best = i;
        }
    }
    numaDestroy(&hist);
    return best;
}

double estimateGlyphHeight(Pix *binary)
{
    const std::vector<LayoutBox> boxes = componentBoxes(binary);
    const int H = pixGetHeight(binary);
    std::vector<double> heights;
    for (const LayoutBox &b : boxes) {
        if (b.height() >= 4 && b.width() <= 4 * b.height() && b.height() <= H / 2 && b.width() >= 2)
            heights.push_back(b.height());
    }
    if (heights.size() < 2)
        return 0.0;
    return median(heights);
}

TableLayoutResult TableLayout::analyse(Pix *gray, double glyphHeight)
{
    TableLayoutResult result;
    const int W = pixGetWidth(gray);
    const int H = pixGetHeight(gray);
    double g = std::max(6.0, glyphHeight);
    result.glyphHeight = g;

    const int threshold = darkThreshold(gray);
    if (threshold < 0)
        return result;
    const int paper = paperLevel(gray);
    std::vector<Segment> hSegs;
    std::vector<Segment> vSegs;

    // Dark shaded cells with light text: invert them so their text reads like the rest.
    // Their outline separates cells the way a drawn line does; the line search below finds it.
    // A second pass at a level just under the paper finds mid-tone shading (white on
    // orange), whose text is lighter than the shading but not lighter than the threshold.
    std::vector<int> shadeLevels{threshold};
    if (paper - 45 > threshold + 10)
        shadeLevels.push_back(paper - 45);
    for (const int level : shadeLevels) {
        const bool mid = level != threshold;
        PixPtr dark(pixThresholdToBinary(gray, level));
        // Opening with a brick larger than any stroke keeps only solid areas, even
        // where they touch lines or each other.
        PixPtr solid(pixOpenBrick(nullptr, dark.get(), int(1.5 * g), int(1.0 * g)));
        dark.reset();
        for (const LayoutBox &b : componentBoxes(solid.get())) {
            if (b.width() < 2 * g || b.height() < 1.0 * g)
                continue;
            BOX *box = boxCreate(b.x0, b.y0, b.width(), b.height());
            l_int32 count = 0;
            pixCountPixelsInRect(solid.get(), box, &count, nullptr);
            if (count > 0.6 * b.width() * b.height()) {
                PixPtr clip(pixClipRectangle(gray, box, nullptr));
                // Shading that is far from rectangular (a header block of spanning and
                // stacked cells) is taken as its own area with the text inside it, not as its
                // bounding box: a white cell beside or under it must keep its polarity.
                PixPtr area;
                const bool shaped = count < 0.75 * b.width() * b.height();
                if (shaped) {
                    // The opening left notches around the text; growing it by the same brick
                    // takes the text back in.
                    PixPtr opened(pixClipRectangle(solid.get(), box, nullptr));
                    PixPtr part(opened ? pixDilateBrick(nullptr, opened.get(), int(1.5 * g) + 1, int(1.0 * g) + 1)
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
                    if (i > med + 60)
                        lighter += counts[i];
                    if (i < med - 60)
                        darker += counts[i];
                }
                const bool light = mid ? lighter > 2 * darker && lighter > 0.03 * total
                                       : lighter > darker && lighter > 0.01 * total;
                if (light && (area || 255 - med < 110)) {
                    if (!area) {
                        area.reset(pixCreate(b.width(), b.height(), 1));
                        pixSetAll(area.get());
                    }
                    PixPtr inverted(pixInvert(nullptr, clip.get()));
                    if (255 - med < 110) {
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
                            PixPtr inner(pixErodeBrick(nullptr, padded.get(), 5, 5));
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

    // Light text on dark shading was invisible to the first glyph measurement.
    {
        PixPtr ink(pixThresholdToBinary(gray, threshold));
        const double again = estimateGlyphHeight(ink.get());
        if (again > 1.15 * g) {
            g = again;
            result.glyphHeight = g;
        }
    }

    // Ruling lines: long thin runs of any ink, pale rules included, found by opening
    // with line-shaped bricks. A shaded area survives the opening as a thick block;
    // its edges separate cells too.
    const int hLen = std::max(20, int(3.5 * g));
    const int vLen = std::max(12, int(1.9 * g));
    const int maxThick = std::max(4, int(0.45 * g));
    PixPtr ink(pixThresholdToBinary(gray, std::max(threshold, paper - 28)));
    PixPtr hMask(pixOpenBrick(nullptr, ink.get(), hLen, 1));
    PixPtr vMask(pixOpenBrick(nullptr, ink.get(), 1, vLen));
    pixCloseBrick(hMask.get(), hMask.get(), 5, 1);
    pixCloseBrick(vMask.get(), vMask.get(), 1, 5);
    ink.reset();
    // A run along a line of bold letters (their tops or a serif line) has letter ink
    // just above and below it over much of its length; a rule has clear paper on at
    // least one side.
    PixPtr dark(pixThresholdToBinary(gray, threshold));
    auto throughText = [&](Pix *binary, const LayoutBox &b) {
        const int band = std::max(2, int(0.12 * g));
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
        return share(b.y0 - 1 - band, b.y0 - 1) > 0.35 && share(b.y1 + 1, b.y1 + 1 + band) > 0.35;
    };
    // Shaded areas are what stays after opening with a brick thicker than a line;
    // taking them out keeps a line that touches shading a line of its own.
    PixPtr blocks(pixOpenBrick(nullptr, hMask.get(), hLen, maxThick + 1));
    std::vector<LayoutBox> thinLines;
    if (blocks) {
        for (const LayoutBox &b : componentBoxes(blocks.get())) {
            if (b.width() >= hLen && b.height() < 0.8 * g) {
                // A heavy rule rather than shading.
                hSegs.push_back({(b.y0 + b.y1) / 2.0, b.x0, b.x1});
                thinLines.push_back(b);
                continue;
            }
            if (b.width() < 2 * g || b.height() < 0.8 * g)
                continue;
            hSegs.push_back({double(b.y0), b.x0, b.x1});
            hSegs.push_back({double(b.y1 - 1), b.x0, b.x1});
            vSegs.push_back({double(b.x0), b.y0, b.y1});
            vSegs.push_back({double(b.x1 - 1), b.y0, b.y1});
        }
        PixPtr grown(pixDilateBrick(nullptr, blocks.get(), 3, 3));
        pixSubtract(hMask.get(), hMask.get(), grown.get());
        pixSubtract(vMask.get(), vMask.get(), grown.get());
        blocks.reset();
    }
    for (const LayoutBox &b : componentBoxes(hMask.get())) {
        if (b.width() < hLen)
            continue;
        if (b.height() <= maxThick && !throughText(dark.get(), b)) {
            hSegs.push_back({(b.y0 + b.y1) / 2.0, b.x0, b.x1});
            thinLines.push_back(b);
        }
    }
    // A short upright stroke is a rule only where it meets a horizontal one; otherwise
    // it is the stem of a large or bold letter.
    auto meetsHorizontal = [&](const LayoutBox &b) {
        const int reach = std::max(3, int(0.15 * g));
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
        if (b.height() < 3 * g && !meetsHorizontal(b))
            continue;
        if (b.width() <= maxThick || (b.width() < 0.8 * g && b.height() >= 4 * b.width())) {
            vSegs.push_back({(b.x0 + b.x1) / 2.0, b.y0, b.y1});
            thinLines.push_back(b);
        }
    }
    hMask.reset();
    vMask.reset();
    // Take the thin lines out of the picture: glyphs must not merge with them.
    for (const LayoutBox &b : thinLines) {
        BOX *box = boxCreate(b.x0 - 2, b.y0 - 2, b.width() + 4, b.height() + 4);
        pixSetInRectArbitrary(gray, box, 255);
        boxDestroy(&box);
    }

    // Glyph ink: background flattened first, so text on shading reads as on paper.
    PixPtr bin;
    {
        PixPtr norm(pixBackgroundNorm(gray, nullptr, nullptr, 10, 15, 100, 50, 200, 2, 1));
        if (!norm)
            norm.reset(pixClone(gray));
        const int t = darkThreshold(norm.get());
        bin.reset(pixThresholdToBinary(norm.get(), t < 0 ? 128 : std::min(t, 165)));
        if (const char *dir = getenv("GRIDLIFT_TABLE_DEBUG_DIR")) {
            pixWrite((std::string(dir) + "/norm.png").c_str(), norm.get(), IFF_PNG);
            pixWrite((std::string(dir) + "/bin.png").c_str(), bin.get(), IFF_PNG);
        }
    }
    // Lines that border shading are still in the glyph ink: find them there as well.
    {
        PixPtr hb(pixOpenBrick(nullptr, bin.get(), hLen, 1));
        PixPtr vb(pixOpenBrick(nullptr, bin.get(), 1, vLen));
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
            if (b.width() <= maxThick && (b.height() >= 3 * g || meetsHorizontal(b))) {
                vSegs.push_back({(b.x0 + b.x1) / 2.0, b.y0, b.y1});
            } else {
                BOX *box = boxCreate(b.x0, b.y0, b.width(), b.height());
                pixClearInRect(vb.get(), box);
                boxDestroy(&box);
            }
        }
        PixPtr lines(pixOr(nullptr, hb.get(), vb.get()));
        PixPtr grown(pixDilateBrick(nullptr, lines.get(), 3, 3));
        pixSubtract(bin.get(), bin.get(), grown.get());
        pixSetMasked(gray, grown.get(), 255);
    }

    const double tol = std::max(3.0, 0.4 * g);
    std::vector<Rule> hRules = clusterSegments(hSegs, tol, int(0.3 * g) + 2);
    std::vector<Rule> vRules = clusterSegments(vSegs, tol, int(0.3 * g) + 2);

    // Glyphs: connected components of what is left, without specks.
    std::vector<LayoutBox> glyphs;
    {
        const int minSize = std::max(2, int(0.12 * g));
        for (const LayoutBox &b : componentBoxes(bin.get())) {
            const bool ruleRemnant = (b.width() > 5 * g && b.height() < 0.3 * g) || (b.height() > 5 * g && b.width() < 0.3 * g);
            if (std::max(b.width(), b.height()) >= minSize && !ruleRemnant)
                glyphs.push_back(b);
        }
    }
    if (glyphs.empty())
        return result;

    LayoutBox extent = glyphs.front();
    for (const LayoutBox &b : glyphs) {
        extent.x0 = std::min(extent.x0, b.x0);
        extent.y0 = std::min(extent.y0, b.y0);
        extent.x1 = std::max(extent.x1, b.x1);
        extent.y1 = std::max(extent.y1, b.y1);
    }
    // Rules that frame the text belong to the table.
    const int frameSlack = int(2.5 * g);
    for (const Rule &r : hRules) {
        if (r.pos < extent.y0 && r.pos >= extent.y0 - frameSlack && r.coverage(extent.x0, extent.x1) > 0.5)
            extent.y0 = int(r.pos);
        if (r.pos > extent.y1 && r.pos <= extent.y1 + frameSlack && r.coverage(extent.x0, extent.x1) > 0.5)
            extent.y1 = int(r.pos) + 1;
    }
    // Farther out, an upright line is the frame when the table's horizontal lines run out to it.
    auto linesReach = [&](double x) {
        for (const Rule &h : hRules) {
            if (h.coverage(extent.x0, extent.x1) < 0.5)
                continue;
            for (const auto &span : h.spans) {
                if (std::abs(span.first - x) <= tol || std::abs(span.second - x) <= tol)
                    return true;
            }
        }
        return false;
    };
    for (const Rule &r : vRules) {
        const bool tall = r.coverage(extent.y0, extent.y1) > 0.5;
        if (r.pos < extent.x0 && tall && (r.pos >= extent.x0 - frameSlack || linesReach(r.pos)))
            extent.x0 = int(r.pos);
        if (r.pos > extent.x1 && tall && (r.pos <= extent.x1 + frameSlack || linesReach(r.pos)))
            extent.x1 = int(r.pos) + 1;
    }
    // Rules far outside the text are not part of the table.
    auto outside = [&](const Rule &r, bool horizontal) {
        if (horizontal)
            return r.pos < extent.y0 - tol || r.pos > extent.y1 + tol || r.coverage(extent.x0, extent.x1) < 0.02;
        return r.pos < extent.x0 - tol || r.pos > extent.x1 + tol || r.coverage(extent.y0, extent.y1) < 0.02;
    };
    hRules.erase(std::remove_if(hRules.begin(), hRules.end(), [&](const Rule &r) { return outside(r, true); }),
                 hRules.end());
    vRules.erase(std::remove_if(vRules.begin(), vRules.end(), [&](const Rule &r) { return outside(r, false); }),
                 vRules.end());

    // Text lines of the whole table from the vertical profile of the glyph boxes.
    std::vector<Band> bands;
    {
        std::vector<int> cover(H + 1, 0);
        for (const LayoutBox &b : glyphs) {
            if (b.height() > 2.5 * g)
                continue;
            for (int y = b.y0; y < b.y1; ++y)
                ++cover[y];
        }
        int y = 0;
        while (y < H) {
            if (!cover[y]) {
                ++y;
                continue;
            }
            const int start = y;
            while (y < H && cover[y])
                ++y;
            bands.push_back({start, y, {}, {}});
        }
        // Marks above or below a line (accents, dots) stand alone in the profile.
        bool merged = true;
        while (merged && bands.size() > 1) {
            merged = false;
            for (size_t i = 0; i < bands.size(); ++i) {
                if (bands[i].y1 - bands[i].y0 >= 0.45 * g)
                    continue;
                const int gapUp = i > 0 ? bands[i].y0 - bands[i - 1].y1 : 1 << 30;
                const int gapDown = i + 1 < bands.size() ? bands[i + 1].y0 - bands[i].y1 : 1 << 30;
                const int gap = std::min(gapUp, gapDown);
                if (gap > 0.6 * g)
                    continue;
                const size_t into = gapDown <= gapUp ? i + 1 : i - 1;
                bands[into].y0 = std::min(bands[into].y0, bands[i].y0);
                bands[into].y1 = std::max(bands[into].y1, bands[i].y1);
                bands.erase(bands.begin() + i);
                merged = true;
                break;
            }
        }
        // Lines whose ascenders and descenders touch form one tall band: split at the thinnest row.
        std::vector<double> heights;
        for (const Band &b : bands)
            heights.push_back(b.y1 - b.y0);
        const double typical = std::max(g, median(heights));
        NUMA *rows = pixCountPixelsByRow(bin.get(), nullptr);
        std::vector<Band> split;
        std::function<void(Band)> splitBand = [&](Band b) {
            if (b.y1 - b.y0 < 1.9 * typical) {
                split.push_back(b);
                return;
            }
            int bestY = -1;
            double bestV = 1e18;
            double mean = 0;
            for (int yy = b.y0; yy < b.y1; ++yy) {
                l_int32 v = 0;
                numaGetIValue(rows, yy, &v);
                mean += v;
            }
            mean /= (b.y1 - b.y0);
            const int margin = int(0.6 * typical);
            for (int yy = b.y0 + margin; yy < b.y1 - margin; ++yy) {
                l_int32 v = 0;
                numaGetIValue(rows, yy, &v);
                if (v < bestV) {
                    bestV = v;
                    bestY = yy;
                }
            }
            if (bestY < 0 || bestV > 0.25 * mean) {
                split.push_back(b);
                return;
            }
            splitBand({b.y0, bestY, {}, {}});
            splitBand({bestY, b.y1, {}, {}});
        };
        for (const Band &b : bands)
            splitBand(b);
        numaDestroy(&rows);
        bands = split;
    }
    auto bandOf = [&](int y) {
        for (size_t i = 0; i < bands.size(); ++i) {
            if (y >= bands[i].y0 && y < bands[i].y1)
                return int(i);
        }
        int best = -1;
        int bestD = 1 << 30;
        for (size_t i = 0; i < bands.size(); ++i) {
            const int d = y < bands[i].y0 ? bands[i].y0 - y : y - bands[i].y1 + 1;
            if (d < bestD) {
                bestD = d;
                best = int(i);
            }
        }
        return best;
    };
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const int b = bandOf(glyphs[i].cy());
        if (b >= 0)
            bands[b].glyphs.push_back(int(i));
    }

    // Dot leaders between a label and its number are not text.
    std::vector<bool> dropped(glyphs.size(), false);
    for (Band &band : bands) {
        std::sort(band.glyphs.begin(), band.glyphs.end(),
                  [&](int a, int b) { return glyphs[a].x0 < glyphs[b].x0; });
        size_t i = 0;
        auto small = [&](int k) { return glyphs[k].width() <= 0.4 * g && glyphs[k].height() <= 0.4 * g; };
        while (i < band.glyphs.size()) {
            if (!small(band.glyphs[i])) {
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < band.glyphs.size() && small(band.glyphs[j])
                   && glyphs[band.glyphs[j]].x0 - glyphs[band.glyphs[j - 1]].x1 < 1.5 * g)
                ++j;
            if (j - i >= 4) {
                for (size_t k = i; k < j; ++k)
                    dropped[band.glyphs[k]] = true;
            }
            i = j;
        }
        band.glyphs.erase(std::remove_if(band.glyphs.begin(), band.glyphs.end(), [&](int k) { return dropped[k]; }),
                          band.glyphs.end());
    }
    // A line of typed dashes is a rule, not text.
    for (Band &band : bands) {
        int flat = 0;
        int covered = 0;
        for (int k : band.glyphs) {
            const LayoutBox &b = glyphs[k];
            if (b.height() <= 0.3 * g && b.width() >= 1.5 * b.height()) {
                ++flat;
                covered += b.width();
            }
        }
        if (flat >= 3 && flat == int(band.glyphs.size()) && covered > 0.3 * (extent.x1 - extent.x0)) {
            for (int k : band.glyphs)
                dropped[k] = true;
            band.glyphs.clear();
        }
    }
    bands.erase(std::remove_if(bands.begin(), bands.end(), [](const Band &b) { return b.glyphs.empty(); }),
                bands.end());
    if (bands.empty())
        return result;

    // Phrases: glyphs of a line closer than a column gap. The gap is set from the word gaps seen.
    double phraseGap;
    {
        std::vector<double> gaps;
        for (const Band &band : bands) {
            int right = -1;
            for (int k : band.glyphs) {
                if (right >= 0 && glyphs[k].x0 - right > 0.2 * g && glyphs[k].x0 - right < 2.0 * g)
                    gaps.push_back(glyphs[k].x0 - right);
                right = std::max(right, glyphs[k].x1);
            }
        }
        phraseGap = std::max(1.0 * g, std::min(2.0 * g, 2.2 * median(gaps)));
    }
    for (Band &band : bands) {
        Phrase current;
        int right = -1;
        for (int k : band.glyphs) {
            const LayoutBox &b = glyphs[k];
            if (!current.glyphs.empty() && b.x0 - right > phraseGap) {
                band.phrases.push_back(current);
                current = Phrase();
            }
            if (current.glyphs.empty()) {
                current.box = b;
            } else {
                current.box.x0 = std::min(current.box.x0, b.x0);
                current.box.y0 = std::min(current.box.y0, b.y0);
                current.box.x1 = std::max(current.box.x1, b.x1);
                current.box.y1 = std::max(current.box.y1, b.y1);
            }
            current.glyphs.push_back(k);
            right = std::max(right, b.x1);
        }
        if (!current.glyphs.empty())
            band.phrases.push_back(current);
    }

    const int tableW = extent.x1 - extent.x0;

    // Columns. Vertical rules across the table make a ruled grid; otherwise the
    // columns are the whitespace gaps shared by the lines, plus any rules there are.
    std::vector<Separator> colSeps;
    {
        int innerLong = 0;
        bool frameLeft = false, frameRight = false;
        for (const Rule &r : vRules) {
            const bool inner = r.pos > extent.x0 + tol && r.pos < extent.x1 - tol;
            const bool longRule = r.coverage(extent.y0, extent.y1) > 0.5;
            if (inner && longRule)
                ++innerLong;
            frameLeft = frameLeft || (!inner && longRule && r.pos <= extent.x0 + tol);
            frameRight = frameRight || (!inner && longRule && r.pos >= extent.x1 - tol);
        }
        // Two inner rules, or one inside a drawn frame (a ruled two-column table).
        result.columnsRuled = innerLong >= 2 || (innerLong == 1 && frameLeft && frameRight);
        for (const Rule &r : vRules) {
            const bool inner = r.pos > extent.x0 + tol && r.pos < extent.x1 - tol;
            if (inner && (result.columnsRuled ? r.length() >= 1.5 * g : r.coverage(extent.y0, extent.y1) > 0.5))
                colSeps.push_back({int(std::lround(r.pos)), &r, int(r.pos - tol), int(r.pos + tol)});
        }
        if (!result.columnsRuled) {
            // How many lines have ink at each x; a gap is where at most a few (spanning titles) do.
            std::vector<int> cover(W + 1, 0);
            for (const Band &band : bands) {
                std::vector<char> hit(W + 1, 0);
                for (const Phrase &p : band.phrases) {
                    for (int x = p.box.x0; x < p.box.x1; ++x)
                        hit[x] = 1;
                }
                for (int x = 0; x < W; ++x)
                    cover[x] += hit[x];
            }
            const int n = int(bands.size());
            const int allowance = n >= 4 ? std::max(1, int(0.12 * n)) : 0;
            int x = extent.x0;
            while (x < extent.x1) {
                if (cover[x] > allowance) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < extent.x1 && cover[x] <= allowance)
                    ++x;
                if (start <= extent.x0 || x >= extent.x1)
                    continue;
                // Prefer the emptiest stretch of the gap for the boundary.
                int minCover = 1 << 30;
                for (int xx = start; xx < x; ++xx)
                    minCover = std::min(minCover, cover[xx]);
                int a = start;
                while (cover[a] != minCover)
                    ++a;
                int b = a;
                while (b < x && cover[b] == minCover)
                    ++b;
                const int pos = (a + b) / 2;
                bool nearRule = false;
                for (const Separator &s : colSeps)
                    nearRule = nearRule || std::abs(s.pos - pos) <= std::max(tol, (x - start) / 2.0);
                if (!nearRule && x - start >= std::max(1.0, 0.15 * g))
                    colSeps.push_back({pos, nullptr, start, x});
            }
            std::sort(colSeps.begin(), colSeps.end(), [](const Separator &l, const Separator &r) { return l.pos < r.pos; });

            // Split phrases that run over a boundary where they have a word gap anyway.
            for (Band &band : bands) {
                // A lone phrase over several columns is a group heading, not cells run together.
                int others = 0;
                for (const Phrase &p : band.phrases)
                    others += p.box.x0 > extent.x0 + 2 * g;
                if (others <= 1)
                    continue;
                std::vector<Phrase> out;
                for (const Phrase &p : band.phrases) {
                    std::vector<Phrase> parts{p};
                    for (Separator &s : colSeps) {
                        Phrase &last = parts.back();
                        if (!(last.box.x0 < s.pos && last.box.x1 > s.pos))
                            continue;
                        int bestK = -1;
                        int bestD = 1 << 30;
                        int right = -1;
                        for (size_t k = 0; k < last.glyphs.size(); ++k) {
                            const LayoutBox &gb = glyphs[last.glyphs[k]];
                            // The widest gap inside the whitespace the boundary was found in.
                            const int gap = gb.x0 - right;
                            if (k > 0 && gap > 0.15 * g && right >= s.lo - 0.3 * g && gb.x0 <= s.hi + 0.3 * g
                                && gap > -bestD) {
                                bestD = -gap;
                                bestK = int(k);
                            }
                            right = std::max(right, gb.x1);
                        }
                        if (bestK < 0)
                            continue;
                        Phrase left;
                        Phrase rightPart;
                        for (size_t k = 0; k < last.glyphs.size(); ++k)
                            (int(k) < bestK ? left : rightPart).glyphs.push_back(last.glyphs[k]);
                        for (Phrase *q : {&left, &rightPart}) {
                            q->box = glyphs[q->glyphs.front()];
                            for (int k : q->glyphs) {
                                q->box.x0 = std::min(q->box.x0, glyphs[k].x0);
                                q->box.y0 = std::min(q->box.y0, glyphs[k].y0);
                                q->box.x1 = std::max(q->box.x1, glyphs[k].x1);
                                q->box.y1 = std::max(q->box.y1, glyphs[k].y1);
                            }
                        }
                        // The boundary moves into the gap used, still inside the shared whitespace.
                        if (!s.rule)
                            s.pos = std::clamp((left.box.x1 + rightPart.box.x0) / 2, s.lo, std::max(s.lo, s.hi - 1));
                        parts.back() = left;
                        parts.push_back(rightPart);
                    }
                    out.insert(out.end(), parts.begin(), parts.end());
                }
                band.phrases = out;
            }

            // A column that no phrase fits into alone is not a column.
            bool changed = true;
            while (changed && !colSeps.empty()) {
                changed = false;
                std::vector<int> edges{extent.x0};
                for (const Separator &s : colSeps)
                    edges.push_back(s.pos);
                edges.push_back(extent.x1);
                std::vector<int> own(edges.size() - 1, 0);
                for (const Band &band : bands) {
                    for (const Phrase &p : band.phrases) {
                        for (size_t c = 0; c + 1 < edges.size(); ++c) {
                            if (p.box.x0 >= edges[c] - tol && p.box.x1 <= edges[c + 1] + tol)
                                ++own[c];
                        }
                    }
                }
                // In a longer table a column holds text in more than one line.
                const int needed = bands.size() >= 6 ? 2 : 1;
                for (size_t c = 0; c < own.size(); ++c) {
                    if (own[c] >= needed)
                        continue;
                    // Drop the boundary on the side whose gap is not drawn.
                    size_t drop;
                    if (c == 0)
                        drop = 0;
                    else if (c == own.size() - 1)
                        drop = c - 1;
                    else
                        drop = colSeps[c - 1].rule && !colSeps[c].rule ? c : c - 1;
                    colSeps.erase(colSeps.begin() + drop);
                    changed = true;
                    break;
                }
            }
        }
        std::sort(colSeps.begin(), colSeps.end(), [](const Separator &l, const Separator &r) { return l.pos < r.pos; });
    }

    // Rows. Lines drawn between most text lines make ruled rows, and a ruled cell
    // may hold several text lines; otherwise every text line starts as a row.
    std::vector<Separator> rowSeps;
    std::vector<LayoutBox> rowRanges;
    {
        std::vector<const Rule *> longRules;
        // Without drawn columns a row line runs across in one piece; spanner lines under
        // group headings lie on one level in pieces and do not make rows.
        for (const Rule &r : hRules) {
            if (r.pos > extent.y0 + tol && r.pos < extent.y1 - tol && r.coverage(extent.x0, extent.x1) > 0.5
                && (result.columnsRuled || r.longestSpan() > 0.5 * (extent.x1 - extent.x0)))
                longRules.push_back(&r);
        }
        std::vector<int> linesPerBand;
        {
            std::vector<int> edges{extent.y0};
            for (const Rule *r : longRules)
                edges.push_back(int(r->pos));
            edges.push_back(extent.y1);
            for (size_t i = 0; i + 1 < edges.size(); ++i) {
                int count = 0;
                for (const Band &b : bands) {
                    const int c = (b.y0 + b.y1) / 2;
                    if (c >= edges[i] && c < edges[i + 1])
                        ++count;
                }
                if (count)
                    linesPerBand.push_back(count);
            }
        }
        int single = 0;
        int most = 0;
        for (int c : linesPerBand) {
            single += c == 1;
            most = std::max(most, c);
        }
        // With drawn columns every band between long rules is a row (cells may hold
        // several lines); without, the rules must separate nearly every line, else
        // they are only header and footer rules.
        result.rowsRuled = linesPerBand.size() >= 2
            && ((result.columnsRuled && (linesPerBand.size() >= 3 || most <= 4))
                || (linesPerBand.size() >= 4 && single >= 0.6 * linesPerBand.size() && most <= 4));
        if (result.rowsRuled) {
            for (const Rule &r : hRules) {
                const bool inner = r.pos > extent.y0 + tol && r.pos < extent.y1 - tol;
                if (inner && r.length() >= std::min(3.5 * g, 0.5 * tableW))
                    rowSeps.push_back({int(std::lround(r.pos)), &r});
            }
        } else {
            for (size_t i = 0; i + 1 < bands.size(); ++i) {
                const int a = bands[i].y1;
                const int b = bands[i + 1].y0;
                const Rule *drawn = nullptr;
                for (const Rule &r : hRules) {
                    if (r.pos >= a - 1 && r.pos <= b + 1 && r.coverage(extent.x0, extent.x1) > 0.3)
                        drawn = &r;
                }
                rowSeps.push_back({drawn ? int(std::lround(drawn->pos)) : (a + b) / 2, drawn});
            }
        }
        std::sort(rowSeps.begin(), rowSeps.end(), [](const Separator &l, const Separator &r) { return l.pos < r.pos; });
    }

    // Grid edges from the separators between lo and hi; separators closer than
    // two pixels to the previous edge (or to hi) fold into it.
    auto buildEdges = [](const std::vector<Separator> &seps, int lo, int hi, std::vector<int> &edges,
                         std::vector<const Rule *> &rules) {
        edges = {lo};
        rules = {nullptr};
        for (const Separator &s : seps) {
            if (s.pos - edges.back() > 1) {
                edges.push_back(s.pos);
                rules.push_back(s.rule);
            }
        }
        if (hi - edges.back() <= 1) {
            edges.pop_back();
            rules.pop_back();
        }
        edges.push_back(hi);
        rules.push_back(nullptr);
    };
    std::vector<int> colEdges, rowEdges;
    std::vector<const Rule *> colRule, rowRule;
    buildEdges(colSeps, extent.x0, extent.x1, colEdges, colRule);
    buildEdges(rowSeps, extent.y0, extent.y1, rowEdges, rowRule);

    // Outer edges: a frame line there is a rule as well.
    auto ruleNear = [&](const std::vector<Rule> &rules, int pos) -> const Rule * {
        const Rule *best = nullptr;
        for (const Rule &r : rules) {
            if (std::abs(r.pos - pos) <= tol + 1 && (!best || std::abs(r.pos - pos) < std::abs(best->pos - pos)))
                best = &r;
        }
        return best;
    };
    colRule.front() = ruleNear(vRules, colEdges.front());
    colRule.back() = ruleNear(vRules, colEdges.back());
    rowRule.front() = ruleNear(hRules, rowEdges.front());
    rowRule.back() = ruleNear(hRules, rowEdges.back());

    int nRows = int(rowEdges.size()) - 1;
    int nCols = int(colEdges.size()) - 1;
    auto colOf = [&](int x) {
        int c = int(std::upper_bound(colEdges.begin(), colEdges.end(), x) - colEdges.begin()) - 1;
        return std::clamp(c, 0, nCols - 1);
    };
    auto rowOf = [&](int y) {
        int r = int(std::upper_bound(rowEdges.begin(), rowEdges.end(), y) - rowEdges.begin()) - 1;
        return std::clamp(r, 0, nRows - 1);
    };

    // Merges: union neighbouring grid positions that nothing separates.
    std::vector<int> parent(nRows * nCols);
    std::iota(parent.begin(), parent.end(), 0);
    auto unite = [&](int r1, int c1, int r2, int c2) {
        const int a = findRoot(parent, r1 * nCols + c1);
        const int b = findRoot(parent, r2 * nCols + c2);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    };
    const int inset = int(tol);
    // Where a drawn line is missing, two neighbours are one cell unless each holds
    // text of its own and no text runs over the boundary (a line left out by the
    // drawing, not a merge).
    std::vector<int> textIn(nRows * nCols, 0);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (!dropped[i] && glyphs[i].height() >= 0.45 * g)
            ++textIn[rowOf(glyphs[i].cy()) * nCols + colOf(glyphs[i].cx())];
    }
    auto straddles = [&](bool horizontalEdge, int edge, int a, int b) {
        for (size_t i = 0; i < glyphs.size(); ++i) {
            const LayoutBox &gb = glyphs[i];
            if (dropped[i])
                continue;
            if (horizontalEdge ? (gb.y0 < edge - 1 && gb.y1 > edge + 1 && gb.cx() >= a && gb.cx() < b)
                               : (gb.x0 < edge - 1 && gb.x1 > edge + 1 && gb.cy() >= a && gb.cy() < b))
                return true;
        }
        return false;
    };
    auto separateTexts = [&](int r1, int c1, int r2, int c2) {
        if (!textIn[r1 * nCols + c1] || !textIn[r2 * nCols + c2])
            return false;
        if (r1 != r2)
            return !straddles(true, rowEdges[r2], colEdges[c1], colEdges[c1 + 1]);
        return !straddles(false, colEdges[c2], rowEdges[r1], rowEdges[r1 + 1]);
    };
    if (result.columnsRuled) {
        for (int r = 0; r < nRows; ++r) {
            for (int c = 1; c < nCols; ++c) {
                const Rule *rule = colRule[c];
                const int a = rowEdges[r] + inset;
                const int b = rowEdges[r + 1] - inset;
                if (rule && b > a && rule->coverage(a, b) < 0.5 && !separateTexts(r, c - 1, r, c))
                    unite(r, c - 1, r, c);
            }
        }
        if (result.rowsRuled) {
            for (int r = 1; r < nRows; ++r) {
                for (int c = 0; c < nCols; ++c) {
                    const Rule *rule = rowRule[r];
                    const int a = colEdges[c] + inset;
                    const int b = colEdges[c + 1] - inset;
                    if (rule && b > a && rule->coverage(a, b) < 0.5 && !separateTexts(r - 1, c, r, c))
                        unite(r - 1, c, r, c);
                }
            }
        }
    }
    // Text running over an undrawn column boundary spans those columns.
    if (!bands.empty()) {
        for (const Band &band : bands) {
            for (const Phrase &p : band.phrases) {
                const int c0 = colOf(p.box.x0 + int(tol));
                const int c1 = colOf(p.box.x1 - 1 - int(tol));
                if (c0 == c1)
                    continue;
                const int r = rowOf((p.box.y0 + p.box.y1) / 2);
                int first = c0;
                int last = c0;
                for (int c = c0 + 1; c <= c1; ++c) {
                    if (colRule[c] && result.columnsRuled && colRule[c]->coverage(p.box.y0, p.box.y1) > 0.5)
                        break; // a drawn boundary stops the text
                    last = c;
                }
                for (int c = first + 1; first >= 0 && c <= last; ++c)
                    unite(r, c - 1, r, c);
            }
        }
    }
    // Make every merged group a rectangle.
    bool grew = true;
    while (grew) {
        grew = false;
        std::vector<int> r0(nRows * nCols, 1 << 30), r1(nRows * nCols, -1), c0(nRows * nCols, 1 << 30),
            c1(nRows * nCols, -1);
        for (int r = 0; r < nRows; ++r) {
            for (int c = 0; c < nCols; ++c) {
                const int root = findRoot(parent, r * nCols + c);
                r0[root] = std::min(r0[root], r);
                r1[root] = std::max(r1[root], r);
                c0[root] = std::min(c0[root], c);
                c1[root] = std::max(c1[root], c);
            }
        }
        for (int r = 0; r < nRows; ++r) {
            for (int c = 0; c < nCols; ++c) {
                const int root = findRoot(parent, r * nCols + c);
                for (int rr = r0[root]; rr <= r1[root]; ++rr) {
                    for (int cc = c0[root]; cc <= c1[root]; ++cc) {
                        if (findRoot(parent, rr * nCols + cc) != root) {
                            unite(r, c, rr, cc);
                            grew = true;
                        }
                    }
                }
            }
        }
    }

    // Glyphs into cells.
    std::vector<std::vector<int>> cellGlyphs(nRows * nCols);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (dropped[i])
            continue;
        const LayoutBox &b = glyphs[i];
        if (b.height() > 2.5 * g && b.width() < 0.5 * g)
            continue; // stray bits of a rule
        const int root = findRoot(parent, rowOf(b.cy()) * nCols + colOf(b.cx()));
        cellGlyphs[root].push_back(int(i));
    }

    // Drop empty rows and columns (double rules, blank separator rows); keep those a span crosses.
    std::vector<bool> rowUsed(nRows, false);
    std::vector<bool> colUsed(nCols, false);
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < nCols; ++c) {
            const int root = r * nCols + c;
            if (findRoot(parent, root) == root && !cellGlyphs[root].empty()) {
                rowUsed[r] = true;
                colUsed[c] = true;
            }
        }
    }
    std::vector<int> rowMap(nRows, -1);
    std::vector<int> colMap(nCols, -1);
    int outRows = 0;
    int outCols = 0;
    for (int r = 0; r < nRows; ++r) {
        if (rowUsed[r])
            rowMap[r] = outRows++;
    }
    for (int c = 0; c < nCols; ++c) {
        if (colUsed[c])
            colMap[c] = outCols++;
    }
    if (!outRows || !outCols)
        return result;

    result.rows = outRows;
    result.cols = outCols;
    // Edges of kept rows and columns: a dropped one goes to its neighbour.
    for (int c = 0; c < nCols; ++c) {
        if (colMap[c] >= 0)
            result.colEdges.push_back(colEdges[c]);
    }
    result.colEdges.push_back(colEdges.back());
    result.colEdges.front() = colEdges.front();
    for (int r = 0; r < nRows; ++r) {
        if (rowMap[r] >= 0)
            result.rowEdges.push_back(rowEdges[r]);
    }
    result.rowEdges.push_back(rowEdges.back());
    result.rowEdges.front() = rowEdges.front();

    auto edgeRuled = [&](bool horizontal, int lo, int hi, int a, int b) {
        for (const Rule &r : horizontal ? hRules : vRules) {
            if (r.pos >= lo - tol && r.pos <= hi + tol && r.coverage(a, b) > 0.5)
                return true;
        }
        return false;
    };

    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < nCols; ++c) {
            const int root = r * nCols + c;
            if (findRoot(parent, root) != root)
                continue;
            int rEnd = r;
            int cEnd = c;
            while (rEnd + 1 < nRows && findRoot(parent, (rEnd + 1) * nCols + c) == root)
                ++rEnd;
            while (cEnd + 1 < nCols && findRoot(parent, r * nCols + cEnd + 1) == root)
                ++cEnd;
            int outR = -1, outREnd = -1, outC = -1, outCEnd = -1;
            for (int rr = r; rr <= rEnd; ++rr) {
                if (rowMap[rr] >= 0) {
                    if (outR < 0)
                        outR = rowMap[rr];
                    outREnd = rowMap[rr];
                }
            }
            for (int cc = c; cc <= cEnd; ++cc) {
                if (colMap[cc] >= 0) {
                    if (outC < 0)
                        outC = colMap[cc];
                    outCEnd = colMap[cc];
                }
            }
            if (outR < 0 || outC < 0)
                continue;
            LayoutCell cell;
            cell.row = outR;
            cell.col = outC;
            cell.rowSpan = outREnd - outR + 1;
            cell.colSpan = outCEnd - outC + 1;
            cell.box = {colEdges[c], rowEdges[r], colEdges[cEnd + 1], rowEdges[rEnd + 1]};

            // Text lines of this cell from its own glyphs' vertical profile.
            std::vector<int> &mine = cellGlyphs[root];
            std::sort(mine.begin(), mine.end(), [&](int a, int b) { return glyphs[a].y0 < glyphs[b].y0; });
            std::vector<LayoutBox> lines;
            for (int k : mine) {
                const LayoutBox &b = glyphs[k];
                bool placed = false;
                for (LayoutBox &l : lines) {
                    const int overlap = std::min(l.y1, b.y1) - std::max(l.y0, b.y0);
                    if (overlap > 0.3 * std::min(b.height(), l.height()) || (b.height() < 0.45 * g && overlap > -0.4 * g)) {
                        l.x0 = std::min(l.x0, b.x0);
                        l.x1 = std::max(l.x1, b.x1);
                        // Marks above a line do not stretch its core.
                        if (b.height() >= 0.45 * g || overlap > 0) {
                            l.y0 = std::min(l.y0, b.y0);
                            l.y1 = std::max(l.y1, b.y1);
                        }
                        placed = true;
                        break;
                    }
                }
                if (!placed)
                    lines.push_back(b);
            }
            // Accents left alone join the nearest line.
            for (size_t i = 0; i < lines.size();) {
                if (lines[i].height() < 0.45 * g && lines.size() > 1) {
                    size_t best = i == 0 ? 1 : 0;
                    for (size_t j = 0; j < lines.size(); ++j) {
                        if (j != i && std::abs(lines[j].cy() - lines[i].cy()) < std::abs(lines[best].cy() - lines[i].cy()))
                            best = j;
                    }
                    lines[best].x0 = std::min(lines[best].x0, lines[i].x0);
                    lines[best].x1 = std::max(lines[best].x1, lines[i].x1);
                    lines[best].y0 = std::min(lines[best].y0, lines[i].y0);
                    lines[best].y1 = std::max(lines[best].y1, lines[i].y1);
                    lines.erase(lines.begin() + i);
                    i = 0;
                    continue;
                }
                ++i;
            }
            std::sort(lines.begin(), lines.end(), [](const LayoutBox &a, const LayoutBox &b) { return a.y0 < b.y0; });
            cell.lines = lines;

            cell.ruledTop = edgeRuled(true, cell.box.y0, cell.box.y0, cell.box.x0, cell.box.x1)
                || (rowRule[r] && rowRule[r]->coverage(cell.box.x0, cell.box.x1) > 0.5);
            cell.ruledBottom = edgeRuled(true, cell.box.y1, cell.box.y1, cell.box.x0, cell.box.x1)
                || (rowRule[rEnd + 1] && rowRule[rEnd + 1]->coverage(cell.box.x0, cell.box.x1) > 0.5);
            cell.ruledLeft = edgeRuled(false, cell.box.x0, cell.box.x0, cell.box.y0, cell.box.y1);
            cell.ruledRight = edgeRuled(false, cell.box.x1, cell.box.x1, cell.box.y0, cell.box.y1);
            result.cells.push_back(cell);
        }
    }
    std::sort(result.cells.begin(), result.cells.end(), [](const LayoutCell &a, const LayoutCell &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    // Drawn separators between kept rows, for joining continuation lines later.
    result.ruleBelowRow.assign(std::max(0, outRows - 1), false);
    result.fullRuleBelowRow.assign(std::max(0, outRows - 1), false);
    result.ruleSpansBelowRow.assign(std::max(0, outRows - 1), {});
    {
        int prevKept = -1;
        for (int r = 0; r < nRows; ++r) {
            if (rowMap[r] < 0)
                continue;
            if (prevKept >= 0) {
                bool drawn = false;
                bool full = false;
                std::vector<std::pair<int, int>> &spans = result.ruleSpansBelowRow[rowMap[r] - 1];
                for (int e = prevKept + 1; e <= r; ++e) {
                    drawn = drawn || rowRule[e] != nullptr;
                    full = full || (rowRule[e] && rowRule[e]->longestSpan() > 0.7 * (extent.x1 - extent.x0));
                    if (rowRule[e])
                        spans.insert(spans.end(), rowRule[e]->spans.begin(), rowRule[e]->spans.end());
                }
                mergeSpans(spans, int(0.3 * g) + 2);
                result.ruleBelowRow[rowMap[r] - 1] = drawn;
                result.fullRuleBelowRow[rowMap[r] - 1] = full;
            }
            prevKept = r;
        }
    }
    return result;
}

} // namespace gridlift
