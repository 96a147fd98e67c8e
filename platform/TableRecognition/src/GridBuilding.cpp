#include "LayoutStages.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace gridlift {

namespace {

int findRoot(std::vector<int> &parent, int i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// Whether a boundary moved from `from` to `to` would cut a phrase of a line other
// than `own` that the boundary did not cut before.
bool cutsOtherLine(const std::vector<Band> &bands, const Band *own, int from, int to)
{
    for (const Band &band : bands) {
        if (&band == own)
            continue;
        for (const Phrase &p : band.phrases) {
            if (p.box.x0 < to && p.box.x1 > to && !(p.box.x0 < from && p.box.x1 > from))
                return true;
        }
    }
    return false;
}

// How many phrases of a line lie along a rule's spans, all of them above it (above)
// or all below it; -1 if one of them is on the other side.
int textAlong(const Band &band, const Rule &rule, bool above)
{
    int along = 0;
    for (const Phrase &p : band.phrases) {
        bool under = false;
        for (const auto &[a, b] : rule.spans)
            under = under || (p.box.x0 < b && p.box.x1 > a);
        if (!under)
            continue;
        if (above ? p.box.y1 > rule.pos + 1 : p.box.y0 < rule.pos - 1)
            return -1;
        ++along;
    }
    return along;
}

// Whether every piece of an upright rule is no taller than a letter and lies inside a
// word of a text line: the line's letters come up this close to it on both sides (stems
// of a blurred scan that nearly meet the row lines), where a drawn column line keeps a
// cell's padding.
bool strokeInWord(const Rule &r, const std::vector<Band> &bands, const std::vector<LayoutBox> &glyphs, double g,
                  const LayoutTuning &t)
{
    const double tol = positionTolerance(g, t);
    const double reach = t.strokeWordGap * g;
    auto inWord = [&](int y0, int y1) {
        if (y1 - y0 >= t.maxLetterStem * g)
            return false;
        for (const Band &band : bands) {
            if (y0 < band.y0 - tol || y1 > band.y1 + tol)
                continue;
            for (const Phrase &p : band.phrases) {
                if (p.box.x0 >= r.pos || p.box.x1 <= r.pos)
                    continue;
                bool left = false, right = false;
                for (int k : p.glyphs) {
                    const LayoutBox &gb = glyphs[k];
                    // A letter the piece runs through is on both sides of it.
                    left = left || (gb.x0 < r.pos && r.pos - gb.x1 <= reach);
                    right = right || (gb.x1 > r.pos && gb.x0 - r.pos <= reach);
                }
                if (left && right)
                    return true;
            }
        }
        return false;
    };
    for (const auto &[y0, y1] : r.spans) {
        if (!inWord(y0, y1))
            return false;
    }
    return !r.spans.empty();
}

// Words of the lines: glyphs of a phrase a letter gap apart that overlap in height (the
// lines of a heading stacked in one phrase stay apart); a word no taller than a line
// places its glyphs at its middle.
void placeWords(const std::vector<Band> &bands, const std::vector<LayoutBox> &glyphs, double g,
                const LayoutTuning &t, std::vector<int> &rowY)
{
    for (const Band &band : bands) {
        for (const Phrase &p : band.phrases) {
            const size_t n = p.glyphs.size();
            std::vector<int> parent(n);
            std::iota(parent.begin(), parent.end(), 0);
            for (size_t a = 0; a < n; ++a) {
                const LayoutBox &ga = glyphs[size_t(p.glyphs[a])];
                // The phrase's glyphs run left to right: later ones lie farther off.
                for (size_t b = a + 1; b < n && glyphs[size_t(p.glyphs[b])].x0 - ga.x1 <= t.minWordGap * g; ++b) {
                    const LayoutBox &gb = glyphs[size_t(p.glyphs[b])];
                    const int gapX = std::max(ga.x0, gb.x0) - std::min(ga.x1, gb.x1);
                    const int overlapY = std::min(ga.y1, gb.y1) - std::max(ga.y0, gb.y0);
                    if (gapX <= t.minWordGap * g && overlapY > 0) {
                        const int ra = findRoot(parent, int(a)), rb = findRoot(parent, int(b));
                        parent[std::max(ra, rb)] = std::min(ra, rb);
                    }
                }
            }
            std::vector<LayoutBox> words(n);
            std::vector<bool> seen(n, false);
            for (size_t a = 0; a < n; ++a) {
                const size_t r = size_t(findRoot(parent, int(a)));
                const LayoutBox &ga = glyphs[size_t(p.glyphs[a])];
                LayoutBox &w = words[r];
                w = seen[r] ? LayoutBox{std::min(w.x0, ga.x0), std::min(w.y0, ga.y0), std::max(w.x1, ga.x1),
                                        std::max(w.y1, ga.y1)}
                            : ga;
                seen[r] = true;
            }
            for (size_t a = 0; a < n; ++a) {
                const LayoutBox &w = words[size_t(findRoot(parent, int(a)))];
                if (w.height() <= t.maxLineGlyphHeight * g)
                    rowY[size_t(p.glyphs[a])] = w.cy();
            }
        }
    }
}

} // namespace

Columns findColumns(const RuleSet &rules, TextLines &lines, const std::vector<LayoutBox> &glyphs,
                    const LayoutBox &extent, int W, double g, const LayoutTuning &t)
{
    const double tol = positionTolerance(g, t);
    const std::vector<Rule> &vRules = rules.vertical;
    std::vector<Band> &bands = lines.bands;
    Columns result;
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
        result.ruled = innerLong >= 2 || (innerLong == 1 && frameLeft && frameRight);
        for (const Rule &r : vRules) {
            const bool inner = r.pos > extent.x0 + tol && r.pos < extent.x1 - tol;
            if (inner
                && (result.ruled ? r.length() >= t.minRuledColumnPiece * g && !strokeInWord(r, bands, glyphs, g, t)
                                 : r.coverage(extent.y0, extent.y1) > 0.5))
                colSeps.push_back({int(std::lround(r.pos)), &r, int(r.pos - tol), int(r.pos + tol)});
        }
        if (!result.ruled) {
            // How many lines have ink at each x; a gap is where at most a few (spanning titles) do.
            std::vector<int> cover(W + 1, 0);
            for (const Band &band : bands) {
                std::vector<char> hit(W + 1, 0);
                for (const Phrase &p : band.phrases) {
                    for (int x = p.box.x0; x < p.box.x1; ++x)
                        hit[x] = 1;
                }
                // A leader leads from a label to its value: no column starts inside it.
                for (const TypedLeader &leader : band.leaders) {
                    for (int x = std::max(0, leader.box.x0); x < std::min(W, leader.box.x1); ++x)
                        hit[x] = 1;
                }
                for (int x = 0; x < W; ++x)
                    cover[x] += hit[x];
            }
            const int n = int(bands.size());
            const int allowance = n >= 4 ? std::max(1, int(t.lineShareOverGap * n)) : 0;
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
                    nearRule = nearRule || (s.rule && std::abs(s.pos - pos) <= std::max(tol, (x - start) / 2.0));
                if (!nearRule && x - start >= std::max(1.0, t.minColumnGap * g))
                    colSeps.push_back({pos, nullptr, start, x});
            }
            std::sort(colSeps.begin(), colSeps.end(), [](const Separator &l, const Separator &r) { return l.pos < r.pos; });

            // Split phrases that run over a boundary where they have a word gap anyway.
            for (Band &band : bands) {
                // A lone phrase over several columns is a group heading, not cells run together.
                int others = 0;
                for (const Phrase &p : band.phrases)
                    others += p.box.x0 > extent.x0 + t.firstColumnIndent * g;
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
                            if (k > 0 && gap > t.minColumnGap * g && right >= s.lo - t.gapSlack * g && gb.x0 <= s.hi + t.gapSlack * g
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
                        // The boundary moves into the gap used, still inside the shared whitespace,
                        // unless it would cut text of another line there: then the other lines
                        // have the say, and this phrase runs over the boundary (a heading).
                        if (!s.rule) {
                            const int moved = std::clamp((left.box.x1 + rightPart.box.x0) / 2, s.lo, std::max(s.lo, s.hi - 1));
                            if (cutsOtherLine(bands, &band, s.pos, moved))
                                continue;
                            s.pos = moved;
                        }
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
                const int needed = bands.size() >= size_t(t.linesForTwoPerColumn) ? 2 : 1;
                for (size_t c = 0; c < own.size(); ++c) {
                    if (own[c] >= needed)
                        continue;
                    // Drop the boundary on the side whose gap is not drawn, or else the
                    // narrower whitespace (a sliver between heading words).
                    size_t drop;
                    if (c == 0)
                        drop = 0;
                    else if (c == own.size() - 1)
                        drop = c - 1;
                    else if (!colSeps[c - 1].rule != !colSeps[c].rule)
                        drop = colSeps[c - 1].rule ? c : c - 1;
                    else
                        drop = colSeps[c].hi - colSeps[c].lo < colSeps[c - 1].hi - colSeps[c - 1].lo ? c : c - 1;
                    colSeps.erase(colSeps.begin() + drop);
                    changed = true;
                    break;
                }
            }
        }
        std::sort(colSeps.begin(), colSeps.end(), [](const Separator &l, const Separator &r) { return l.pos < r.pos; });
    }
    result.seps = std::move(colSeps);
    return result;
}

Rows findRows(const RuleSet &rules, const TextLines &lines, const LayoutBox &extent, bool columnsRuled, double g,
              const LayoutTuning &t)
{
    const double tol = positionTolerance(g, t);
    const std::vector<Rule> &hRules = rules.horizontal;
    const std::vector<Band> &bands = lines.bands;
    const int tableW = extent.x1 - extent.x0;
    Rows result;
    std::vector<Separator> rowSeps;
    {
        std::vector<const Rule *> longRules;
        // Without drawn columns a row line runs across in one piece; spanner lines under
        // group headings lie on one level in pieces and do not make rows.
        for (const Rule &r : hRules) {
            if (r.pos > extent.y0 + tol && r.pos < extent.y1 - tol && r.coverage(extent.x0, extent.x1) > 0.5
                && (columnsRuled || r.longestSpan() > 0.5 * (extent.x1 - extent.x0)))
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
        result.ruled = linesPerBand.size() >= 2
            && ((columnsRuled && (linesPerBand.size() >= 3 || most <= t.maxLinesPerRuledRow))
                || (linesPerBand.size() >= 4 && single >= t.minSingleLineRows * linesPerBand.size()
                    && most <= t.maxLinesPerRuledRow));
        if (result.ruled) {
            // A row line does not cut through text: a short piece drawn through a phrase
            // (the edge of a fill behind one value, a patterned backdrop) separates no rows.
            auto throughText = [&](const Rule &r) {
                if (r.length() > t.maxBackdropEdgeShare * tableW)
                    return false;
                for (const Band &b : bands) {
                    for (const Phrase &p : b.phrases) {
                        if (p.box.y0 < r.pos - t.rowLineClearance * g && p.box.y1 > r.pos + t.rowLineClearance * g
                            && r.coverage(p.box.x0, p.box.x1) > 0.5)
                            return true;
                    }
                }
                return false;
            };
            for (const Rule &r : hRules) {
                const bool inner = r.pos > extent.y0 + tol && r.pos < extent.y1 - tol;
                if (inner && r.length() >= std::min(t.minHorizontalRule * g, 0.5 * tableW) && !throughText(r))
                    rowSeps.push_back({int(std::lround(r.pos)), &r});
            }
            // Between two drawn lines, several text lines that each hold entries of
            // several columns are rows whose lines were not drawn; the lines of one cell's
            // paragraph hold one entry each.
            std::sort(rowSeps.begin(), rowSeps.end(), [](const Separator &l, const Separator &r) { return l.pos < r.pos; });
            std::vector<int> edges{extent.y0};
            for (const Separator &s : rowSeps)
                edges.push_back(s.pos);
            edges.push_back(extent.y1);
            for (size_t e = 0; e + 1 < edges.size(); ++e) {
                std::vector<const Band *> inside;
                bool rowLike = true;
                for (const Band &b : bands) {
                    const int c = (b.y0 + b.y1) / 2;
                    if (c < edges[e] || c >= edges[e + 1])
                        continue;
                    // As many entries on every line: a block of data rows, not wrapped headings.
                    rowLike = rowLike && b.phrases.size() >= 2
                        && (inside.empty() || b.phrases.size() == inside.front()->phrases.size());
                    inside.push_back(&b);
                }
                if (!rowLike || int(inside.size()) < t.minUndrawnRows)
                    continue;
                for (size_t i = 0; i + 1 < inside.size(); ++i)
                    rowSeps.push_back({(inside[i]->y1 + inside[i + 1]->y0) / 2, nullptr});
            }
        } else {
            for (size_t i = 0; i + 1 < bands.size(); ++i) {
                const int a = bands[i].y1;
                const int b = bands[i + 1].y0;
                const Rule *drawn = nullptr;
                std::vector<const Rule *> candidates;
                for (const Rule &r : hRules)
                    candidates.push_back(&r);
                for (const Rule &r : lines.typedRules)
                    candidates.push_back(&r);
                for (const Rule *rule : candidates) {
                    const Rule &r = *rule;
                    if (r.coverage(extent.x0, extent.x1) <= 0.3)
                        continue;
                    // A line under the headings it spans separates them from the next line even
                    // where text beside it reaches past the line (stacked headings set on one
                    // baseline, the lines of a first column's heading): the text along it lies
                    // above it in this line, and below it or nowhere along it in the next.
                    if ((r.pos >= a - 1 && r.pos <= b + 1)
                        || (r.pos > bands[i].y0 && r.pos < bands[i + 1].y1 && textAlong(bands[i], r, true) > 0
                            && textAlong(bands[i + 1], r, false) >= 0))
                        drawn = &r;
                }
                rowSeps.push_back({drawn ? int(std::lround(drawn->pos)) : (a + b) / 2, drawn});
            }
        }
        std::sort(rowSeps.begin(), rowSeps.end(), [](const Separator &l, const Separator &r) { return l.pos < r.pos; });
    }
    result.seps = std::move(rowSeps);
    return result;
}

TableLayoutResult buildGrid(const RuleSet &rules, const TextLines &textLines, const std::vector<LayoutBox> &glyphs,
                            const LayoutBox &extent, const Columns &columns, const Rows &rows, double g,
                            const LayoutTuning &t)
{
    const double tol = positionTolerance(g, t);
    const std::vector<Rule> &hRules = rules.horizontal;
    const std::vector<Rule> &vRules = rules.vertical;
    const std::vector<Band> &bands = textLines.bands;
    const std::vector<bool> &dropped = textLines.dropped;
    const std::vector<Separator> &colSeps = columns.seps;
    const std::vector<Separator> &rowSeps = rows.seps;
    TableLayoutResult result;
    result.glyphHeight = g;
    result.columnsRuled = columns.ruled;
    result.rowsRuled = rows.ruled;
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
    // The height a glyph is placed in a row by: its own middle, or, without drawn rows, the
    // middle of its word, so that a row boundary under headings beside a line (a group
    // heading's line) does not cut a word of it in two.
    std::vector<int> rowY(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i)
        rowY[i] = glyphs[i].cy();
    if (!result.rowsRuled)
        placeWords(bands, glyphs, g, t, rowY);
    std::vector<int> textIn(nRows * nCols, 0);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (!dropped[i] && glyphs[i].height() >= t.markHeight * g)
            ++textIn[rowOf(rowY[i]) * nCols + colOf(glyphs[i].cx())];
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
    // Where a drawn row line stops short of a column, text lines there as close as the
    // lines of one cell, and much closer than the texts the line separates elsewhere, are
    // one cell (a heading of two lines beside a group heading's line).
    if (result.rowsRuled) {
        std::vector<int> top(nRows * nCols, 1 << 30), bottom(nRows * nCols, -1);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            if (dropped[i] || glyphs[i].height() < t.markHeight * g)
                continue;
            const int k = rowOf(rowY[i]) * nCols + colOf(glyphs[i].cx());
            top[k] = std::min(top[k], glyphs[i].y0);
            bottom[k] = std::max(bottom[k], glyphs[i].y1);
        }
        for (int r = 1; r < nRows; ++r) {
            const Rule *rule = rowRule[r];
            if (!rule)
                continue;
            // The space between the rows' texts where the line is drawn.
            std::vector<double> drawnGaps;
            for (int c = 0; c < nCols; ++c) {
                const int up = (r - 1) * nCols + c, down = r * nCols + c;
                if (rule->coverage(colEdges[c] + inset, colEdges[c + 1] - inset) >= 0.5 && bottom[up] >= 0 && bottom[down] >= 0)
                    drawnGaps.push_back(top[down] - bottom[up]);
            }
            if (drawnGaps.empty())
                continue;
            const double drawnGap = median(drawnGaps);
            for (int c = 0; c < nCols; ++c) {
                const int a = colEdges[c] + inset;
                const int b = colEdges[c + 1] - inset;
                const int up = (r - 1) * nCols + c, down = r * nCols + c;
                if (b > a && rule->coverage(a, b) < 0.5 && bottom[up] >= 0 && bottom[down] >= 0
                    && top[down] - bottom[up] < std::min(t.maxLineGapInCell * g, t.maxCellLineGapShare * drawnGap))
                    unite(r - 1, c, r, c);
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
        if (b.height() > t.maxLineGlyphHeight * g && b.width() < t.maxRuleBitWidth * g)
            continue; // stray bits of a rule
        const int root = findRoot(parent, rowOf(rowY[i]) * nCols + colOf(b.cx()));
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
            std::vector<std::vector<int>> members;
            for (int k : mine) {
                const LayoutBox &b = glyphs[k];
                bool placed = false;
                for (size_t li = 0; li < lines.size() && !placed; ++li) {
                    LayoutBox &l = lines[li];
                    const int overlap = std::min(l.y1, b.y1) - std::max(l.y0, b.y0);
                    if (overlap > t.sameLineOverlap * std::min(b.height(), l.height())
                        || (b.height() < t.markHeight * g && overlap > -t.markReach * g)) {
                        l.x0 = std::min(l.x0, b.x0);
                        l.x1 = std::max(l.x1, b.x1);
                        // Marks above a line do not stretch its core.
                        if (b.height() >= t.markHeight * g || overlap > 0) {
                            l.y0 = std::min(l.y0, b.y0);
                            l.y1 = std::max(l.y1, b.y1);
                        }
                        members[li].push_back(k);
                        placed = true;
                    }
                }
                if (!placed) {
                    lines.push_back(b);
                    members.push_back({k});
                }
            }
            // A dot farther along the line than punctuation lies from its letters is a speck
            // of the scan: the line ends at its letters, and the OCR gets no paper beyond.
            for (size_t li = 0; li < lines.size(); ++li) {
                const double speck = t.maxSpeck * g;
                auto isSpeck = [&](int k) { return std::max(glyphs[k].width(), glyphs[k].height()) < speck; };
                int x0 = 1 << 30, x1 = -1;
                for (int k : members[li]) {
                    if (!isSpeck(k)) {
                        x0 = std::min(x0, glyphs[k].x0);
                        x1 = std::max(x1, glyphs[k].x1);
                    }
                }
                if (x1 < 0)
                    continue;
                const int reach = int(t.maxPunctuationGap * g);
                for (int k : members[li]) {
                    if (isSpeck(k) && glyphs[k].x1 >= x0 - reach && glyphs[k].x0 <= x1 + reach) {
                        x0 = std::min(x0, glyphs[k].x0);
                        x1 = std::max(x1, glyphs[k].x1);
                    }
                }
                lines[li].x0 = x0;
                lines[li].x1 = x1;
            }
            // Accents left alone join the nearest line.
            for (size_t i = 0; i < lines.size();) {
                if (lines[i].height() < t.markHeight * g && lines.size() > 1) {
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
                    full = full || (rowRule[e] && rowRule[e]->longestSpan() > t.fullRuleShare * (extent.x1 - extent.x0));
                    if (rowRule[e])
                        spans.insert(spans.end(), rowRule[e]->spans.begin(), rowRule[e]->spans.end());
                }
                mergeSpans(spans, int(t.ruleJoinGap * g) + 2);
                result.ruleBelowRow[rowMap[r] - 1] = drawn;
                result.fullRuleBelowRow[rowMap[r] - 1] = full;
            }
            prevKept = r;
        }
    }
    for (const Band &band : bands)
        result.leaders.insert(result.leaders.end(), band.leaders.begin(), band.leaders.end());
    return result;
}

} // namespace gridlift
