/*
 * Turns raw picture measurements into the figures a table layout rests on. Line segments are
 * sorted and gathered into rules whose spans are then merged, so that length and coverage can be
 * read from them. A grey picture is reduced to a 256-level histogram, from which both the ink
 * threshold and the paper level are taken. A binary picture gives component boxes, whose median
 * height is the glyph height that positionTolerance scales. The functions keep no state between
 * calls.
 */
#include "LayoutStages.h"
#include "PixelOps.h"

#include <algorithm>
#include <cmath>

namespace gridlift {

std::vector<LayoutBox> componentBoxes(Pix *binary)
{
    return connectedBoxes(binary);
}

// Takes a copy because nth_element reorders it. An even count gives the upper middle value, not a
// mean: 3, 5, 8, 9 gives 8.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

int Rule::length() const
{
    int s = 0;
    for (const auto &p : spans)
        s += p.second - p.first;
    return s;
}

int Rule::longestSpan() const
{
    int best = 0;
    for (const auto &p : spans)
        best = std::max(best, p.second - p.first);
    return best;
}

// Share of a..b that the spans cover, from 0 to 1 as long as the spans do not overlap; overlapping
// ones would be counted twice, which mergeSpans prevents.
double Rule::coverage(int a, int b) const
{
    if (b <= a)
        return 0.0;
    int covered = 0;
    for (const auto &p : spans)
        covered += std::max(0, std::min(b, p.second) - std::max(a, p.first));
    return double(covered) / (b - a);
}

void mergeSpans(std::vector<std::pair<int, int>> &spans, int joinGap)
{
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> out;
    for (const auto &s : spans) {
        // With joinGap 3, 0-10 and 13-20 become 0-20, while 14-20 would stay apart. The max keeps
        // the longer end when a span lies inside the one before.
        if (!out.empty() && s.first <= out.back().second + joinGap)
            out.back().second = std::max(out.back().second, s.second);
        else
            out.push_back(s);
    }
    spans = out;
}

// The segments are sorted by position, so each need only be compared with the last rule.
std::vector<Rule> clusterSegments(std::vector<Segment> segs, double tol, int joinGap)
{
    std::sort(segs.begin(), segs.end(), [](const Segment &l, const Segment &r) { return l.pos < r.pos; });
    std::vector<Rule> rules;
    std::vector<double> weights;
    // A line drawn in pieces that continue one another (a cell edge beside a shaded
    // block's edge) is one rule a little farther apart.
    auto continues = [](const Rule &r, const Segment &s) {
        for (const auto &span : r.spans) {
            // An overlap of more than a tenth of the segment's length means it runs beside the
            // rule, as a second line would, and does not continue it.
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
            // The position is a mean weighted by length, so short pieces hardly move it: 100
            // pixels at 10 and 300 at 12 give 11.5.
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

// Takes ownership of hist and destroys it; the caller must not use it afterwards.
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


// One flag per pixel column; a null picture gives an empty vector.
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

// Picks the level that best separates dark from light (Otsu's method), or -1 when the histogram is
// empty or its contrast is under 48 levels.
int darkThreshold(const double counts[256], double total)
{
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
        // On a tie the lowest level stays: with only 0 and 255 present, levels 0 to 254 score
        // alike, 0 is kept and 1 is returned.
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    // Anti-aliased glyph edges belong to the glyph; keep pale shading out.
    return std::min(threshold + 1, 200);
}

// total < 0: no histogram.
int paperLevel(const double counts[256], double total)
{
    if (total < 0)
        return 255;
    int best = 255;
    double bestCount = -1;
    // The commonest level counts as paper, but levels below 100 are passed over so that large dark
    // areas are not taken for it.
    for (int i = 100; i < 256; ++i) {
        if (counts[i] > bestCount) {
            bestCount = counts[i];
            best = i;
        }
    }
    return best;
}

int darkThreshold(Pix *gray)
{
    double counts[256];
    const double total = greyHistogram(gray, counts);
    return darkThreshold(counts, total);
}

int paperLevel(Pix *gray)
{
    double counts[256];
    const double total = greyHistogram(gray, counts);
    return paperLevel(counts, total);
}

GreyLevels greyLevels(Pix *gray)
{
    double counts[256];
    const double total = greyHistogram(gray, counts);
    return {darkThreshold(counts, total), paperLevel(counts, total)};
}

double estimateGlyphHeight(Pix *binary, int *letters)
{
    const std::vector<LayoutBox> boxes = componentBoxes(binary);
    const int H = pixGetHeight(binary);
    std::vector<double> heights;
    for (const LayoutBox &b : boxes) {
        // Drops specks and long flat shapes such as rules: a box 200 wide and 3 high goes, one 40
        // by 10 stays.
        if (b.height() >= 4 && b.width() <= 4 * b.height() && b.height() <= H / 2 && b.width() >= 2)
            heights.push_back(b.height());
    }
    // The count is set before the early return, so the caller gets it even when the height is 0.
    if (letters)
        *letters = int(heights.size());
    if (heights.size() < 2)
        return 0.0;
    return median(heights);
}

double positionTolerance(double g, const LayoutTuning &t)
{
    // The minimum takes over when g is small or 0, as when no glyph height was found.
    return std::max(t.minPositionTolerancePx, t.positionTolerance * g);
}

} // namespace gridlift
