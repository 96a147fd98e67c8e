#include "LayoutStages.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace gridlift {

std::vector<LayoutBox> findGlyphs(Pix *ink, double g, const LayoutTuning &t)
{
    std::vector<LayoutBox> glyphs;
    {
        // The floor of 2 removes single-pixel components even when g is small.
        const int minSize = std::max(2, int(t.minGlyphSize * g));
        for (const LayoutBox &b : componentBoxes(ink)) {
            // A remnant is both long and thin, lying or upright; length alone would also catch
            // letters that touch.
            const bool ruleRemnant = (b.width() > t.minRemnantLength * g && b.height() < t.maxRemnantThickness * g)
                || (b.height() > t.minRemnantLength * g && b.width() < t.maxRemnantThickness * g);
            if (std::max(b.width(), b.height()) >= minSize && !ruleRemnant)
                glyphs.push_back(b);
        }
    }
    return dropIsolatedSpecks(std::move(glyphs), g, t);
}

std::vector<LayoutBox> dropIsolatedSpecks(std::vector<LayoutBox> glyphs, double g, const LayoutTuning &t)
{
    // Punctuation and accents sit close to the letters they belong to; a dot with no
    // letter-sized glyph near it is noise of the paper or the scan.
    const double small = t.maxSpeck * g;
    const double reach = t.speckIsolation * g;
    auto isSmall = [&](const LayoutBox &b) { return std::max(b.width(), b.height()) < small; };
    std::vector<int> letters;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (!isSmall(glyphs[i]))
            letters.push_back(int(i));
    }
    std::sort(letters.begin(), letters.end(), [&](int a, int b) { return glyphs[a].x0 < glyphs[b].x0; });
    double widest = 0;
    for (int k : letters)
        widest = std::max(widest, double(glyphs[k].width()));
    auto nearLetter = [&](const LayoutBox &b) {
        // Letters whose left edge lies within reach of the speck, allowing for their width.
        auto it = std::lower_bound(letters.begin(), letters.end(), b.x0 - reach - widest,
                                   [&](int k, double x) { return glyphs[k].x0 < x; });
        for (; it != letters.end() && glyphs[*it].x0 <= b.x1 + reach; ++it) {
            const LayoutBox &l = glyphs[*it];
            const double dx = std::max({0.0, double(l.x0 - b.x1), double(b.x0 - l.x1)});
            const double dy = std::max({0.0, double(l.y0 - b.y1), double(b.y0 - l.y1)});
            if (dx <= reach && dy <= reach)
                return true;
        }
        return false;
    };
    // Dots in a row on one level and of one size are typed ("..", "...") however far
    // from letters; noise is not so regular.
    std::vector<int> dots;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (isSmall(glyphs[i]))
            dots.push_back(int(i));
    }
    std::sort(dots.begin(), dots.end(), [&](int a, int b) { return glyphs[a].x0 < glyphs[b].x0; });
    // A typed dot is at least a period's size; a smaller blob is a pixel of noise, which
    // a like one happens to lie beside often enough on a noisy scan.
    const double minDot = t.minGlyphSize * g;
    auto typedDots = [&](size_t at) {
        const LayoutBox &b = glyphs[dots[at]];
        const int size = std::max(b.width(), b.height());
        if (size < minDot)
            return false;
        for (size_t j = at + 1; j < dots.size() && glyphs[dots[j]].x0 <= b.x1 + t.dotRowGap * g; ++j) {
            const LayoutBox &c = glyphs[dots[j]];
            const int other = std::max(c.width(), c.height());
            if (other >= minDot && std::abs(c.cy() - b.cy()) <= t.dotRowLevel * g
                && 2 * std::min(size, other) >= std::max(size, other))
                return true;
        }
        return false;
    };
    std::vector<bool> typed(glyphs.size(), false);
    for (size_t k = 0; k < dots.size(); ++k) {
        if (typedDots(k)) {
            typed[dots[k]] = true;
            // Its partner is the next dot in the row: marked when its own turn comes or here.
            const LayoutBox &b = glyphs[dots[k]];
            for (size_t j = k + 1; j < dots.size() && glyphs[dots[j]].x0 <= b.x1 + t.dotRowGap * g; ++j) {
                const LayoutBox &c = glyphs[dots[j]];
                if (std::abs(c.cy() - b.cy()) <= t.dotRowLevel * g)
                    typed[dots[j]] = true;
            }
        }
    }
    std::vector<LayoutBox> kept;
    kept.reserve(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const LayoutBox &b = glyphs[i];
        if (!isSmall(b) || typed[i] || nearLetter(b))
            kept.push_back(b);
    }
    return kept;
}

// Starts from the box around the glyphs, widens it to the rules that frame it, then erases from
// the rule set whatever lies outside. Horizontal rules go first, because the upright ones are
// judged against the height they leave. With no glyphs the result is an empty box and the rules
// stay untouched.
LayoutBox tableExtent(const std::vector<LayoutBox> &glyphs, RuleSet &rules, double g, const LayoutTuning &t)
{
    if (glyphs.empty())
        return {};
    const double tol = positionTolerance(g, t);
    std::vector<Rule> &hRules = rules.horizontal;
    std::vector<Rule> &vRules = rules.vertical;
    LayoutBox extent = glyphs.front();
    for (const LayoutBox &b : glyphs) {
        extent.x0 = std::min(extent.x0, b.x0);
        extent.y0 = std::min(extent.y0, b.y0);
        extent.x1 = std::max(extent.x1, b.x1);
        extent.y1 = std::max(extent.y1, b.y1);
    }
    // Rules that frame the text belong to the table.
    const int frameSlack = int(t.frameSlack * g);
    // An accepted rule moves the edge at once, so the next rule in the list is measured from the
    // new edge.
    for (const Rule &r : hRules) {
        if (r.pos < extent.y0 && r.pos >= extent.y0 - frameSlack && r.coverage(extent.x0, extent.x1) > 0.5)
            extent.y0 = int(r.pos);
        // The extent's far edges are exclusive, so one is added to take in the rule's own row.
        if (r.pos > extent.y1 && r.pos <= extent.y1 + frameSlack && r.coverage(extent.x0, extent.x1) > 0.5)
            extent.y1 = int(r.pos) + 1;
    }
    // Farther out, an upright line is the frame when the table's horizontal lines run out to it.
    auto linesReach = [&](double x) {
        // A line that covers under half of the width is no evidence. Of the others, an end of any
        // span may meet x, not just the outermost ends.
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
        // The coverage test removes a rule that is level with the table but lies beside it: on a
        // table 1000 wide, a rule covering less than 20 of it goes.
        if (horizontal)
            return r.pos < extent.y0 - tol || r.pos > extent.y1 + tol || r.coverage(extent.x0, extent.x1) < 0.02;
        return r.pos < extent.x0 - tol || r.pos > extent.x1 + tol || r.coverage(extent.y0, extent.y1) < 0.02;
    };
    // Erasing waits until both directions have settled the extent, since the test uses all four
    // edges.
    hRules.erase(std::remove_if(hRules.begin(), hRules.end(), [&](const Rule &r) { return outside(r, true); }),
                 hRules.end());
    vRules.erase(std::remove_if(vRules.begin(), vRules.end(), [&](const Rule &r) { return outside(r, false); }),
                 vRules.end());
    return extent;
}

TextLines findTextLines(const std::vector<LayoutBox> &glyphs, Pix *ink, const LayoutBox &extent, double g,
                        const LayoutTuning &t)
{
    const int H = pixGetHeight(ink);
    // Text lines of the whole table from the vertical profile of the glyph boxes.
    std::vector<Band> bands;
    {
        std::vector<int> cover(H + 1, 0);
        for (const LayoutBox &b : glyphs) {
            if (b.height() > t.maxLineGlyphHeight * g)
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
            bands.push_back({start, y, {}, {}, {}});
        }
        // Marks above or below a line (accents, dots) stand alone in the profile.
        bool merged = true;
        while (merged && bands.size() > 1) {
            merged = false;
            for (size_t i = 0; i < bands.size(); ++i) {
                if (bands[i].y1 - bands[i].y0 >= t.markHeight * g)
                    continue;
                const int gapUp = i > 0 ? bands[i].y0 - bands[i - 1].y1 : 1 << 30;
                const int gapDown = i + 1 < bands.size() ? bands[i + 1].y0 - bands[i].y1 : 1 << 30;
                const int gap = std::min(gapUp, gapDown);
                if (gap > t.markGap * g)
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
        NUMA *rows = pixCountPixelsByRow(ink, nullptr);
        std::vector<Band> split;
        std::function<void(Band)> splitBand = [&](Band b) {
            if (b.y1 - b.y0 < t.minTouchingLinesBand * typical) {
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
            const int margin = int(t.touchingLinesMargin * typical);
            for (int yy = b.y0 + margin; yy < b.y1 - margin; ++yy) {
                l_int32 v = 0;
                numaGetIValue(rows, yy, &v);
                if (v < bestV) {
                    bestV = v;
                    bestY = yy;
                }
            }
            if (bestY < 0 || bestV > t.touchingLinesNeck * mean) {
                split.push_back(b);
                return;
            }
            splitBand({b.y0, bestY, {}, {}, {}});
            splitBand({bestY, b.y1, {}, {}, {}});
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
        auto small = [&](int k) { return glyphs[k].width() <= t.maxLeaderDot * g && glyphs[k].height() <= t.maxLeaderDot * g; };
        while (i < band.glyphs.size()) {
            if (!small(band.glyphs[i])) {
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < band.glyphs.size() && small(band.glyphs[j])
                   && glyphs[band.glyphs[j]].x0 - glyphs[band.glyphs[j - 1]].x1 < t.maxLeaderGap * g)
                ++j;
            if (j - i >= size_t(t.minLeaderDots)) {
                for (size_t k = i; k < j; ++k)
                    dropped[band.glyphs[k]] = true;
                // A typed leader (dots evenly spaced on one level, not specks of a scan) leads
                // from the label before it, the word space between included.
                const int first = glyphs[band.glyphs[i]].x0;
                const double pitch = double(glyphs[band.glyphs[j - 1]].x0 - first) / double(j - i - 1);
                bool typed = true;
                for (size_t k = i + 1; k < j; ++k) {
                    const LayoutBox &a = glyphs[band.glyphs[k - 1]];
                    const LayoutBox &b = glyphs[band.glyphs[k]];
                    typed = typed && std::abs(b.cy() - a.cy()) <= t.leaderLevelSpread * g
                        && std::abs(b.x0 - a.x0 - pitch) <= t.leaderPitchSpread * pitch;
                }
                const int label = i > 0 ? glyphs[band.glyphs[i - 1]].x1 : first;
                const int from = first - label <= t.leaderLabelGap * pitch ? label : first;
                if (typed)
                    band.leaders.push_back({{from, band.y0, glyphs[band.glyphs[j - 1]].x1, band.y1}, int(j - i), first});
            }
            i = j;
        }
        band.glyphs.erase(std::remove_if(band.glyphs.begin(), band.glyphs.end(), [&](int k) { return dropped[k]; }),
                          band.glyphs.end());
    }
    // A line of typed dashes is a rule, not text.
    std::vector<Rule> typedRules;
    for (Band &band : bands) {
        int flat = 0;
        int covered = 0;
        for (int k : band.glyphs) {
            const LayoutBox &b = glyphs[k];
            if (b.height() <= t.maxDashHeight * g && b.width() >= t.minDashAspect * b.height()) {
                ++flat;
                covered += b.width();
            }
        }
        if (flat >= t.minDashes && flat == int(band.glyphs.size()) && covered > t.minDashLineShare * (extent.x1 - extent.x0)) {
            Rule rule;
            rule.pos = (band.y0 + band.y1) / 2.0;
            for (int k : band.glyphs) {
                dropped[k] = true;
                rule.spans.push_back({glyphs[k].x0, glyphs[k].x1});
            }
            mergeSpans(rule.spans, int(t.typedDashJoinGap * g));
            typedRules.push_back(rule);
            band.glyphs.clear();
        }
    }
    // A line of dots alone (none larger than a period) is noise of the scan, not text.
    for (Band &band : bands) {
        bool text = false;
        for (int k : band.glyphs)
            text = text || std::max(glyphs[k].width(), glyphs[k].height()) >= t.maxSpeck * g;
        if (!text) {
            for (int k : band.glyphs)
                dropped[k] = true;
            band.glyphs.clear();
        }
    }
    bands.erase(std::remove_if(bands.begin(), bands.end(), [](const Band &b) { return b.glyphs.empty(); }),
                bands.end());
    if (bands.empty())
        return {{}, std::move(dropped), {}};

    // Phrases: glyphs of a line closer than a column gap. The gap is set from the word gaps seen.
    double phraseGap;
    {
        std::vector<double> gaps;
        for (const Band &band : bands) {
            int right = -1;
            for (int k : band.glyphs) {
                if (right >= 0 && glyphs[k].x0 - right > t.minWordGap * g && glyphs[k].x0 - right < t.maxPhraseGap * g)
                    gaps.push_back(glyphs[k].x0 - right);
                right = std::max(right, glyphs[k].x1);
            }
        }
        phraseGap = std::max(t.minPhraseGap * g, std::min(t.maxPhraseGap * g, t.phraseGapPerWordGap * median(gaps)));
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
        // A phrase of dots alone, a column gap apart from the text beside it, is noise of
        // the scan as well, unless its dots are typed in a row on the line's baseline
        // ("..", a missing figure).
        std::vector<int> bottoms;
        for (int k : band.glyphs) {
            if (glyphs[k].height() >= t.minLetterHeight * g)
                bottoms.push_back(glyphs[k].y1);
        }
        std::sort(bottoms.begin(), bottoms.end());
        const int baseline = bottoms.empty() ? -1 : bottoms[bottoms.size() / 2];
        auto specks = [&](const Phrase &p) {
            bool typed = p.glyphs.size() >= 2 && baseline >= 0;
            for (size_t i = 0; i < p.glyphs.size(); ++i) {
                const LayoutBox &b = glyphs[p.glyphs[i]];
                if (std::max(b.width(), b.height()) >= t.maxSpeck * g)
                    return false;
                // Typed dots sit on the line's baseline.
                typed = typed && std::abs(b.y1 - baseline) <= t.typedDotBaselineReach * g;
                if (i == 0)
                    continue;
                // Typed dots: alike, on one level, a dot's width or so apart.
                const LayoutBox &a = glyphs[p.glyphs[i - 1]];
                const int sa = std::max(a.width(), a.height()), sb = std::max(b.width(), b.height());
                typed = typed && std::abs(b.cy() - a.cy()) <= t.dotRowLevel * g && b.x0 - a.x1 <= t.typedDotGap * g
                    && std::max(sa, sb) <= t.typedDotSizeSpread * std::min(sa, sb);
            }
            return !typed;
        };
        for (const Phrase &p : band.phrases) {
            if (specks(p)) {
                for (int k : p.glyphs)
                    dropped[k] = true;
            }
        }
        band.phrases.erase(std::remove_if(band.phrases.begin(), band.phrases.end(), specks), band.phrases.end());
        band.glyphs.erase(std::remove_if(band.glyphs.begin(), band.glyphs.end(), [&](int k) { return dropped[k]; }),
                          band.glyphs.end());
    }

    TextLines lines;
    lines.bands = std::move(bands);
    lines.dropped = std::move(dropped);
    lines.typedRules = std::move(typedRules);
    return lines;
}

} // namespace gridlift
