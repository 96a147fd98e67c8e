#include "TableDetector.h"

#include "DetectionTuning.h"
#include "LayoutStages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace gridlift {

namespace {

struct Area {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    double area() const { return std::max(0.0, width()) * std::max(0.0, height()); }
    void unite(const Area &o)
    {
        x0 = std::min(x0, o.x0);
        y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1);
        y1 = std::max(y1, o.y1);
    }
};

double overlapArea(const Area &a, const Area &b)
{
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return w > 0 && h > 0 ? w * h : 0.0;
}

struct Word {
    Area box;
    int chars = 1;
    int grid = -1; // the ruled grid it lies in
    bool lowercase = false; // begins with a small letter
    bool figure = false;    // a number: digits and signs, no letter
};

// A piece of a line: words closer than a column gap.
struct Piece {
    Area box;
    int words = 0;
    int chars = 0;
    bool lowercase = false; // its first word begins with a small letter
    int figures = 0;        // words that are numbers
    bool prose = false;     // running text: wide and of many words, not figures
};

struct Line {
    Area box;
    std::vector<Word> words;
    std::vector<Piece> pieces;
    bool tabular = false; // two or more pieces that are cells, not a list mark and its text
    bool prose = false;   // running text across the text's width
    int grid = -1;        // the ruled grid it lies in
};

// A table found so far: its extent, and where its first column ends.
struct Block {
    Area box;
    double stubRight = 0;
    std::vector<std::pair<double, double>> gaps; // the whitespace between its columns
};

struct Segment {
    bool horizontal;
    double pos;
    double a, b;
};

// Whether the word is a number: digits with signs, separators, brackets, percent or
// currency signs, and no letter (a footnote mark or a unit would be a letter).
bool isNumber(const std::string &text)
{
    bool digit = false;
    for (unsigned char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return false;
    }
    return digit;
}

// Whether the word is made of rule characters only: '-', '_', '=', the dashes
// U+2010..U+2015 and the box-drawing lines U+2500, U+2501.
bool isTypedRule(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '-' || c == '_' || c == '=') {
            ++i;
            continue;
        }
        if (c == 0xE2 && i + 2 < text.size()) {
            const unsigned char b = static_cast<unsigned char>(text[i + 1]);
            const unsigned char d = static_cast<unsigned char>(text[i + 2]);
            if ((b == 0x80 && d >= 0x90 && d <= 0x95) || (b == 0x94 && (d == 0x80 || d == 0x81))) {
                i += 3;
                continue;
            }
        }
        return false;
    }
    return !text.empty();
}

int findRoot(std::vector<int> &parent, int i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

class PageAnalysis
{
public:
    PageAnalysis(Pix *gray, const std::vector<TextLayerWord> &layer, const DetectionTuning &t)
        : m_gray(gray), m_t(t)
    {
        const int threshold = darkThreshold(gray);
        if (threshold < 0)
            return;
        const int paper = paperLevel(gray);
        PixPtr binary(pixThresholdToBinary(gray, threshold));
        m_g = std::max(kLayoutTuning.minGlyphHeightPx, estimateGlyphHeight(binary.get()));
        binary.reset();
        m_rules = findRules(gray, m_g, threshold, paper);
        m_layerWords = !layer.empty();
        if (m_layerWords)
            takeLayerWords(layer);
        else
            takeInkWords();
        std::vector<double> heights;
        for (const Word &w : m_words)
            heights.push_back(w.box.height());
        m_em = std::max(m_g, median(heights));
        m_grids = ruledGrids(&m_frames, &m_gridColumns);
        buildLines();
    }

    std::vector<TableDetector::Table> tables();

private:
    void takeLayerWords(const std::vector<TextLayerWord> &layer);
    void takeInkWords();
    void buildLines();
    void markPageColumns();
    std::vector<Area> ruledGrids(std::vector<Area> *frames, std::vector<std::vector<double>> *columns) const;
    std::vector<Block> alignedBlocks() const;
    std::vector<std::vector<const Line *>> splitAtHeads(const std::vector<const Line *> &run) const;
    Area contentOf(const Area &box) const;
    Area withMargin(const Area &box) const;
    bool sameColumns(const std::vector<std::pair<double, double>> &g1, const std::vector<std::pair<double, double>> &g2,
                     const Area &p, const Area &q) const;
    bool isFigure(const Area &box) const;
    double figureInk(const Area &box, double *density) const;
    std::vector<std::pair<double, double>> columnGaps(const std::vector<const Line *> &rows, double lo = -1e18,
                                                      double hi = 1e18) const;
    bool keepTableColumns(std::vector<const Line *> *part, std::vector<const Line *> *rows,
                          std::vector<std::pair<double, double>> *gaps, Area *box) const;
    Area withHead(const Area &box, double stubRight, const std::vector<double> *columnRules = nullptr) const;
    Area extendToRules(const Area &block) const;

    Pix *m_gray;
    const DetectionTuning &m_t;
    double m_g = 0;
    double m_em = 0;
    RuleSet m_rules;
    bool m_layerWords = false;
    std::vector<Word> m_words;
    std::vector<Area> m_grids;  // ruled tables
    std::vector<std::vector<double>> m_gridColumns; // the x of their column rules
    std::vector<Area> m_frames; // ruled boxes that are no tables themselves
    std::vector<Line> m_lines;
    Area m_textExtent;
};

void PageAnalysis::takeLayerWords(const std::vector<TextLayerWord> &layer)
{
    for (const TextLayerWord &w : layer) {
        if (w.charX.size() < 2 || w.y1 <= w.y0)
            continue;
        const auto [lo, hi] = std::minmax_element(w.charX.begin(), w.charX.end());
        // A run of typed dashes or underscores is a rule drawn with the keyboard.
        if (utf8Length(w.text) >= m_t.minTypedRule && isTypedRule(w.text)) {
            Rule rule;
            rule.pos = (w.y0 + w.y1) / 2.0;
            rule.spans = {{int(*lo), int(std::ceil(*hi))}};
            m_rules.horizontal.push_back(rule);
            continue;
        }
        Word word;
        word.box = {*lo, w.y0, *hi, w.y1};
        word.chars = std::max(1, utf8Length(w.text));
        word.lowercase = !w.text.empty() && w.text[0] >= 'a' && w.text[0] <= 'z';
        word.figure = isNumber(w.text);
        m_words.push_back(word);
    }
}

// A scan: the ink without the rules, letters joined into words.
void PageAnalysis::takeInkWords()
{
    if (!m_rules.ink)
        return;
    const int join = std::max(2, int(0.5 * m_g));
    PixPtr joined(pixCloseBrick(nullptr, m_rules.ink.get(), join, 1));
    const std::vector<LayoutBox> glyphs = findGlyphs(joined.get(), m_g);
    for (const LayoutBox &b : glyphs) {
        if (b.height() < 0.5 * m_g || b.height() > 4 * m_g)
            continue;
        Word word;
        word.box = {double(b.x0), double(b.y0), double(b.x1), double(b.y1)};
        word.chars = std::max(1, int(std::lround(b.width() / (0.6 * m_g))));
        m_words.push_back(word);
    }
}

void PageAnalysis::buildLines()
{
    // Text inside a ruled grid and text beside it (a column wrapped round the table)
    // are lines of their own.
    std::vector<Word> words = m_words;
    for (Word &w : words) {
        const double cx = (w.box.x0 + w.box.x1) / 2, cy = (w.box.y0 + w.box.y1) / 2;
        for (size_t k = 0; k < m_grids.size(); ++k) {
            const Area &g = m_grids[k];
            if (cx >= g.x0 && cx <= g.x1 && cy >= g.y0 && cy <= g.y1)
                w.grid = int(k);
        }
    }
    std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
        return a.box.y0 + a.box.y1 < b.box.y0 + b.box.y1;
    });
    for (const Word &w : words) {
        Line *home = nullptr;
        // Only the last few lines can still take a word this low.
        for (auto it = m_lines.rbegin(); it != m_lines.rend() && it - m_lines.rbegin() < 8; ++it) {
            const double overlap = std::min(it->box.y1, w.box.y1) - std::max(it->box.y0, w.box.y0);
            if (it->grid == w.grid && overlap >= m_t.sameLineOverlap * std::min(it->box.height(), w.box.height())) {
                home = &*it;
                break;
            }
        }
        if (!home) {
            m_lines.push_back(Line{w.box, {}, {}, false, false, w.grid});
            home = &m_lines.back();
        }
        home->words.push_back(w);
        home->box.unite(w.box);
    }
    if (m_lines.empty())
        return;
    m_textExtent = m_lines.front().box;
    for (const Line &l : m_lines)
        m_textExtent.unite(l.box);

    const double gap = m_t.minColumnGap * m_em;
    for (Line &line : m_lines) {
        std::sort(line.words.begin(), line.words.end(), [](const Word &a, const Word &b) { return a.box.x0 < b.box.x0; });
        for (const Word &w : line.words) {
            if (line.pieces.empty() || w.box.x0 - line.pieces.back().box.x1 >= gap)
                line.pieces.push_back(Piece{w.box, 0, 0, w.lowercase});
            Piece &p = line.pieces.back();
            p.box.unite(w.box);
            ++p.words;
            p.figures += w.figure;
            p.chars += w.chars;
        }
        // Running text is words; a run of figures set close (a row of numbers) is not.
        for (Piece &p : line.pieces)
            p.prose = p.box.width() >= m_t.proseWidth * m_em && p.words >= m_t.proseWords && 2 * p.figures < p.words;
        auto isProse = [](const Piece &p) { return p.prose; };
        size_t cells = line.pieces.size();
        if (cells >= 2 && line.pieces.front().box.width() <= m_t.markWidth * m_em
            && line.pieces.front().chars <= m_t.markChars && isProse(line.pieces[1]))
            --cells; // a list mark and its text
        // A caption or a term: a short label ("Table 2.", capitalised or numbered) set
        // apart from running text.
        const bool labelled = line.pieces.size() == 2 && !line.pieces[0].lowercase
            && line.pieces[0].words <= m_t.labelWords
            && line.pieces[0].box.width() <= m_t.labelWidth * m_em
            && line.pieces[1].box.x0 - line.pieces[0].box.x1 <= m_t.labelGap * m_em
            && line.pieces[1].words >= m_t.labelTextWords && 2 * line.pieces[1].figures < line.pieces[1].words;
        // Running text in page columns: every piece is text, the gutters between them narrow.
        bool allProse = std::all_of(line.pieces.begin(), line.pieces.end(), isProse);
        for (size_t k = 1; k < line.pieces.size() && allProse; ++k)
            allProse = line.pieces[k].box.x0 - line.pieces[k - 1].box.x1 <= m_t.maxGutter * m_em;
        line.tabular = cells >= 2 && !allProse && !labelled;
        line.prose = (line.pieces.size() == 1 && line.box.width() >= m_t.proseLineShare * m_textExtent.width())
            || (line.pieces.size() >= 2 && allProse) || labelled;
    }
    std::sort(m_lines.begin(), m_lines.end(), [](const Line &a, const Line &b) { return a.box.y0 < b.box.y0; });
    markPageColumns();
    if (getenv("GRIDLIFT_DETECT_DEBUG")) {
        fprintf(stderr, "em %.1f g %.1f\n", m_em, m_g);
        for (const Line &l : m_lines) {
            fprintf(stderr, "%6.0f-%-6.0f %c%c", l.box.y0, l.box.y1, l.tabular ? 'T' : '.', l.prose ? 'P' : '.');
            for (const Piece &p : l.pieces)
                fprintf(stderr, " [%.0f-%.0f %dw]", p.box.x0, p.box.x1, p.words);
            fprintf(stderr, "\n");
        }
    }
}

// Page columns: a narrow gutter that parts many lines of running text runs down the
// page. A line parted only where such gutters run (a paragraph's short last line
// beside the next column's text or heading) is running text too, not a table row.
void PageAnalysis::markPageColumns()
{
    struct Gap {
        double a, b;
        int proseLines = 0;
    };
    std::vector<Gap> gutters;
    auto gapsOf = [&](const Line &l) {
        std::vector<std::pair<double, double>> gaps;
        for (size_t k = 1; k < l.pieces.size(); ++k)
            gaps.emplace_back(l.pieces[k - 1].box.x1, l.pieces[k].box.x0);
        return gaps;
    };
    for (const Line &l : m_lines) {
        if (!l.prose || l.pieces.size() < 2)
            continue;
        for (const auto &[a, b] : gapsOf(l)) {
            auto same = std::find_if(gutters.begin(), gutters.end(), [&](const Gap &g) { return a < g.b && b > g.a; });
            if (same == gutters.end()) {
                gutters.push_back({a, b, 1});
            } else {
                same->a = std::max(same->a, a); // the channel all of them leave blank
                same->b = std::min(same->b, b);
                if (same->a >= same->b)
                    same->b = same->a + 1;
                ++same->proseLines;
            }
        }
    }
    gutters.erase(std::remove_if(gutters.begin(), gutters.end(),
                                 [&](const Gap &g) { return g.proseLines < m_t.minGutterLines; }),
                  gutters.end());
    if (gutters.empty())
        return;
    for (Line &l : m_lines) {
        if (l.pieces.size() < 2 || l.prose)
            continue;
        bool atGutters = true;
        for (const auto &[a, b] : gapsOf(l)) {
            atGutters = atGutters && std::any_of(gutters.begin(), gutters.end(), [&](const Gap &g) { return a <= g.b && b >= g.a; });
        }
        if (atGutters) {
            l.tabular = false;
            l.prose = true;
        }
    }
}

bool centredIn(const Piece &p, double lo, double hi)
{
    const double c = (p.box.x0 + p.box.x1) / 2;
    return c >= lo && c <= hi;
}

// The whitespace the rows share between their columns, left to right, of the pieces
// within lo..hi; none when they are no columns.
std::vector<std::pair<double, double>> PageAnalysis::columnGaps(const std::vector<const Line *> &rows, double lo,
                                                                double hi) const
{
    Area extent{1e18, 1e18, -1e18, -1e18};
    for (const Line *l : rows) {
        for (const Piece &p : l->pieces) {
            if (centredIn(p, lo, hi))
                extent.unite(p.box);
        }
    }
    if (extent.x0 > extent.x1)
        return {};
    const int x0 = int(std::floor(extent.x0));
    const int width = int(std::ceil(extent.x1)) - x0 + 1;
    std::vector<int> covered(size_t(std::max(1, width)), 0);
    for (const Line *l : rows) {
        for (const Piece &p : l->pieces) {
            if (!centredIn(p, lo, hi))
                continue;
            for (int x = std::max(0, int(p.box.x0) - x0); x < std::min(width, int(std::ceil(p.box.x1)) - x0); ++x)
                ++covered[size_t(x)];
        }
    }
    const int allowed = int(std::floor(m_t.maxGapCrossing * rows.size()));
    const int minWidth = std::max(2, int(m_t.minGapWidth * m_em));
    std::vector<std::pair<double, double>> gaps;
    int run = 0;
    for (int x = 0; x < width; ++x) {
        const bool blank = covered[size_t(x)] <= allowed;
        if (!blank && run >= minWidth && x > run)
            gaps.emplace_back(x0 + x - run, x0 + x);
        run = blank ? run + 1 : 0;
    }
    return gaps;
}

// Runs of lines with columns parted by whitespace. A run does not cross the edge
// of a ruled grid: text aligned across a frame belongs to two tables.
std::vector<Block> PageAnalysis::alignedBlocks() const
{
    auto gridOf = [](const Line &l) { return l.grid; };
    std::vector<Block> blocks;
    size_t i = 0;
    while (i < m_lines.size()) {
        if (!m_lines[i].tabular) {
            ++i;
            continue;
        }
        // Grow a run of lines from this tabular one.
        std::vector<const Line *> run{&m_lines[i]};
        Area extent = m_lines[i].box;
        const int grid = gridOf(m_lines[i]);
        size_t lastTabular = i;
        int interrupting = 0;
        int stubs = 0;
        for (size_t j = i + 1; j < m_lines.size(); ++j) {
            const Line &l = m_lines[j];
            const Line &prev = *run.back();
            if (l.box.y0 - prev.box.y1 > m_t.maxRowGap * m_em || l.prose || gridOf(l) != grid)
                break;
            if (l.tabular) {
                interrupting = 0;
                stubs = 0;
                lastTabular = j;
                extent.unite(l.box);
            } else if (l.box.width() < m_t.stubLineShare * extent.width()) {
                if (++stubs > m_t.maxStubLines)
                    break;
            } else if (++interrupting > m_t.maxInterruptingLines) {
                break;
            }
            run.push_back(&l);
        }
        run.resize(lastTabular - i + 1);
        if (getenv("GRIDLIFT_DETECT_DEBUG"))
            fprintf(stderr, "run %.0f-%.0f: %zu lines\n", run.front()->box.y0, run.back()->box.y1, run.size());
        for (const std::vector<const Line *> &part : splitAtHeads(run)) {
            std::vector<const Line *> rows;
            for (const Line *l : part) {
                if (l->tabular)
                    rows.push_back(l);
            }
            auto gaps = int(rows.size()) >= m_t.minRows ? columnGaps(rows) : std::vector<std::pair<double, double>>();
            std::vector<const Line *> lines = part;
            Area box = part.front()->box;
            for (const Line *l : part)
                box.unite(l->box);
            if (!gaps.empty() && keepTableColumns(&lines, &rows, &gaps, &box))
                blocks.push_back({box, gaps.front().first, gaps});
        }
        i = lastTabular + 1;
    }
    return blocks;
}

// Columns of running text at a block's sides are page columns, not a table's: a
// table's cells are short while running text fills its column's measure line after
// line. Such columns are cut off (a table beside a column of prose); a block left
// with fewer than two columns, or fewer than the rows of a table, is none (page
// columns of prose). The block's lines, rows, gaps and box are narrowed to what is left.
bool PageAnalysis::keepTableColumns(std::vector<const Line *> *part, std::vector<const Line *> *rows,
                                    std::vector<std::pair<double, double>> *gaps, Area *box) const
{
    // Column k lies between gap k-1 and gap k.
    const size_t count = gaps->size() + 1;
    auto left = [&](size_t k) { return k == 0 ? -1e18 : (*gaps)[k - 1].second; };
    auto right = [&](size_t k) { return k + 1 == count ? 1e18 : (*gaps)[k].first; };
    // Running text is set flush left (give or take an indent); cells aligned right or
    // centred under a head start wherever their text makes them.
    auto runningText = [&](size_t k) {
        int cells = 0, prose = 0;
        std::vector<double> starts;
        for (const Line *l : *rows) {
            bool any = false, text = false;
            for (const Piece &p : l->pieces) {
                if (centredIn(p, left(k), right(k))) {
                    if (!any)
                        starts.push_back(p.box.x0);
                    any = true;
                    text = text || p.prose;
                }
            }
            cells += any;
            prose += text;
        }
        if (cells == 0 || prose < m_t.proseColumnShare * cells)
            return false;
        const double margin = *std::min_element(starts.begin(), starts.end());
        const auto flush = std::count_if(starts.begin(), starts.end(),
                                         [&](double x) { return x - margin <= m_t.proseIndent * m_em; });
        return flush >= m_t.flushLeftShare * cells;
    };
    size_t first = 0, last = count - 1;
    while (first < count && runningText(first))
        ++first;
    while (last > first && runningText(last))
        --last;
    if (first >= last)
        return false;
    if (first == 0 && last == count - 1)
        return true;
    const double lo = left(first), hi = right(last);
    auto inRange = [&](const Line *l) {
        return std::count_if(l->pieces.begin(), l->pieces.end(), [&](const Piece &p) { return centredIn(p, lo, hi); });
    };
    // The lines from the first to the last that still has two cells.
    auto begin = std::find_if(part->begin(), part->end(), [&](const Line *l) { return inRange(l) >= 2; });
    auto end = std::find_if(part->rbegin(), part->rend(), [&](const Line *l) { return inRange(l) >= 2; }).base();
    if (begin >= end)
        return false;
    *part = std::vector<const Line *>(begin, end);
    rows->clear();
    *box = Area{1e18, 1e18, -1e18, -1e18};
    for (const Line *l : *part) {
        if (inRange(l) >= 2)
            rows->push_back(l);
        for (const Piece &p : l->pieces) {
            if (centredIn(p, lo, hi))
                box->unite(p.box);
        }
    }
    if (int(rows->size()) < m_t.minRows)
        return false;
    *gaps = columnGaps(*rows, lo, hi);
    return !gaps->empty();
}

// Tables set one after another, each with the rule under its head: the blank line
// before the second head parts them.
std::vector<std::vector<const Line *>> PageAnalysis::splitAtHeads(const std::vector<const Line *> &run) const
{
    Area extent = run.front()->box;
    for (const Line *l : run)
        extent.unite(l->box);
    std::vector<double> heads; // rules across the run with rows below them
    for (const Rule &r : m_rules.horizontal) {
        double covered = 0;
        for (const auto &sp : r.spans)
            covered += std::max(0.0, std::min<double>(sp.second, extent.x1) - std::max<double>(sp.first, extent.x0));
        if (covered >= m_t.ruleCoverage * extent.width() && r.pos > extent.y0 && r.pos < run.back()->box.y0)
            heads.push_back(r.pos);
    }
    std::vector<std::vector<const Line *>> parts{{run.front()}};
    for (size_t k = 1; k < run.size(); ++k) {
        const double gap = run[k]->box.y0 - run[k - 1]->box.y1;
        const double partTop = parts.back().front()->box.y0;
        const bool headBelow = std::any_of(heads.begin(), heads.end(), [&](double y) {
            return y > run[k]->box.y0 && y <= run[k]->box.y0 + m_t.headerReach * m_em;
        });
        const bool headAbove = std::any_of(heads.begin(), heads.end(),
                                           [&](double y) { return y > partTop && y < run[k - 1]->box.y1; });
        if (gap >= m_t.blankLine * m_em && headBelow && headAbove)
            parts.emplace_back();
        parts.back().push_back(run[k]);
    }
    return parts;
}

// A block grows to the rules that open and close it: a rule above closes the header
// lines between it and the block, a rule just under the last row closes the table.
Area PageAnalysis::extendToRules(const Area &block) const
{
    Area out = block;
    const double needed = m_t.ruleCoverage * block.width();
    auto across = [&](const Rule &r) {
        double covered = 0;
        for (const auto &s : r.spans)
            covered += std::max(0.0, std::min<double>(s.second, block.x1) - std::max<double>(s.first, block.x0));
        return covered >= needed;
    };
    auto spanExtent = [&](const Rule &r, Area *a) {
        for (const auto &s : r.spans) {
            if (s.second > block.x0 && s.first < block.x1) {
                a->x0 = std::min<double>(a->x0, s.first);
                a->x1 = std::max<double>(a->x1, s.second);
            }
        }
    };
    const Rule *above = nullptr;
    const Rule *below = nullptr;
    for (const Rule &r : m_rules.horizontal) {
        if (!across(r))
            continue;
        if (r.pos <= block.y0 + 0.5 * m_em && r.pos >= block.y0 - m_t.headerReach * m_em) {
            if (!above || r.pos < above->pos)
                above = &r;
        }
        if (r.pos >= block.y1 - 0.5 * m_em && r.pos <= block.y1 + m_t.footReach * m_em) {
            if (!below || r.pos > below->pos)
                below = &r;
        }
    }
    if (above) {
        // Header lines between the rule and the block belong to the table, prose does not.
        bool clear = true;
        for (const Line &l : m_lines) {
            if (l.box.y0 >= above->pos && l.box.y1 <= block.y0 && l.box.x1 > block.x0 && l.box.x0 < block.x1
                && l.prose)
                clear = false;
        }
        if (clear) {
            out.y0 = std::min(out.y0, above->pos);
            for (const Line &l : m_lines) {
                if (l.box.y0 >= above->pos && l.box.y1 <= block.y0 && l.box.x1 > block.x0 && l.box.x0 < block.x1)
                    out.unite(l.box);
            }
            spanExtent(*above, &out);
        }
    }
    if (below) {
        out.y1 = std::max(out.y1, below->pos);
        spanExtent(*below, &out);
    }
    return out;
}

// Of the ink inside a box that is neither rules nor the page's words (curves, bars
// and marks of a chart), the share of all its ink, and in *density the share of the
// box it covers. Only the document's own words tell text from drawing; for a scan
// every piece of ink is taken as text.
bool PageAnalysis::isFigure(const Area &box) const
{
    double density = 0;
    const double share = figureInk(box, &density);
    if (getenv("GRIDLIFT_DETECT_DEBUG"))
        fprintf(stderr, "figure %.0f,%.0f-%.0f,%.0f share %.3f density %.4f\n", box.x0, box.y0, box.x1, box.y1, share, density);
    return share > m_t.maxFigureInk || density > m_t.maxFigureDensity;
}

double PageAnalysis::figureInk(const Area &box, double *density) const
{
    if (!m_layerWords || !m_rules.ink)
        return 0.0;
    BOX *clip = boxCreate(int(box.x0), int(box.y0), int(box.width()) + 1, int(box.height()) + 1);
    PixPtr part(pixClipRectangle(m_rules.ink.get(), clip, nullptr));
    boxDestroy(&clip);
    if (!part)
        return 0.0;
    l_int32 all = 0;
    pixCountPixels(part.get(), &all, nullptr);
    if (all == 0)
        return 0.0;
    const int pad = std::max(1, int(0.15 * m_em));
    for (const Word &w : m_words) {
        if (w.box.x1 < box.x0 || w.box.x0 > box.x1 || w.box.y1 < box.y0 || w.box.y0 > box.y1)
            continue;
        BOX *b = boxCreate(int(w.box.x0 - box.x0) - pad, int(w.box.y0 - box.y0) - pad,
                           int(w.box.width()) + 2 * pad + 1, int(w.box.height()) + 2 * pad + 1);
        pixClearInRect(part.get(), b);
        boxDestroy(&b);
    }
    l_int32 rest = 0;
    pixCountPixels(part.get(), &rest, nullptr);
    *density = rest / std::max(1.0, box.area());
    return double(rest) / all;
}

// Grids and frames of drawn rules (and the edges of shaded blocks).
std::vector<Area> PageAnalysis::ruledGrids(std::vector<Area> *frames, std::vector<std::vector<double>> *columns) const
{
    std::vector<Segment> segs;
    const double minLength = m_t.minRuleLength * m_em;
    for (const Rule &r : m_rules.horizontal) {
        for (const auto &s : r.spans) {
            if (s.second - s.first >= minLength)
                segs.push_back({true, r.pos, double(s.first), double(s.second)});
        }
    }
    for (const Rule &r : m_rules.vertical) {
        for (const auto &s : r.spans) {
            if (s.second - s.first >= minLength)
                segs.push_back({false, r.pos, double(s.first), double(s.second)});
        }
    }
    std::vector<int> parent(segs.size());
    std::iota(parent.begin(), parent.end(), 0);
    const double slack = std::max(3.0, m_t.ruleMeetSlack * m_em);
    for (size_t i = 0; i < segs.size(); ++i) {
        if (!segs[i].horizontal)
            continue;
        for (size_t j = 0; j < segs.size(); ++j) {
            if (segs[j].horizontal)
                continue;
            const Segment &h = segs[i];
            const Segment &v = segs[j];
            if (v.pos >= h.a - slack && v.pos <= h.b + slack && h.pos >= v.a - slack && h.pos <= v.b + slack)
                parent[findRoot(parent, int(i))] = findRoot(parent, int(j));
        }
    }
    std::vector<Area> grids;
    for (size_t root = 0; root < segs.size(); ++root) {
        if (findRoot(parent, int(root)) != int(root))
            continue;
        std::vector<double> ys, xs;
        Area box{1e18, 1e18, -1e18, -1e18};
        for (size_t k = 0; k < segs.size(); ++k) {
            if (findRoot(parent, int(k)) != int(root))
                continue;
            const Segment &s = segs[k];
            (s.horizontal ? ys : xs).push_back(s.pos);
            box.unite(s.horizontal ? Area{s.a, s.pos, s.b, s.pos} : Area{s.pos, s.a, s.pos, s.b});
        }
        if (ys.size() < 2 || xs.size() < 2)
            continue;
        // Distinct positions: the coarse grid of the frame.
        auto distinct = [&](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            std::vector<double> out;
            for (double p : v) {
                if (out.empty() || p - out.back() > slack)
                    out.push_back(p);
            }
            return out;
        };
        // A table has two columns at least: a frame with no rule inside it holds
        // something else (a box of text, a figure, the page's own frame).
        double top = 1e18, bottom = -1e18;
        for (size_t k = 0; k < segs.size(); ++k) {
            const Segment &s = segs[k];
            if (findRoot(parent, int(k)) != int(root) || s.horizontal)
                continue;
            if (s.pos > box.x0 + slack && s.pos < box.x1 - slack) {
                top = std::min(top, s.a);
                bottom = std::max(bottom, s.b);
            }
        }
        if (top > bottom) {
            if (frames)
                frames->push_back(box);
            continue;
        }
        // The table is where its column rules run; the rest of a frame holds its
        // title and notes.
        box.y0 = std::max(box.y0, top - slack);
        box.y1 = std::min(box.y1, bottom + slack);
        ys.erase(std::remove_if(ys.begin(), ys.end(), [&](double y) { return y < box.y0 || y > box.y1; }), ys.end());
        ys = distinct(ys);
        xs = distinct(xs);
        if (ys.size() < 2 || xs.size() < 3)
            continue;
        std::vector<int> filled((ys.size() - 1) * (xs.size() - 1), 0);
        int wordsInside = 0;
        for (const Word &w : m_words) {
            const double cx = (w.box.x0 + w.box.x1) / 2, cy = (w.box.y0 + w.box.y1) / 2;
            if (cx < box.x0 || cx > box.x1 || cy < box.y0 || cy > box.y1)
                continue;
            ++wordsInside;
            const size_t r = size_t(std::upper_bound(ys.begin(), ys.end(), cy) - ys.begin());
            const size_t c = size_t(std::upper_bound(xs.begin(), xs.end(), cx) - xs.begin());
            if (r >= 1 && r < ys.size() && c >= 1 && c < xs.size())
                filled[(r - 1) * (xs.size() - 1) + (c - 1)] = 1;
        }
        if (wordsInside == 0)
            continue;
        const int cells = int(filled.size());
        const int full = std::accumulate(filled.begin(), filled.end(), 0);
        if (getenv("GRIDLIFT_DETECT_DEBUG"))
            fprintf(stderr, "grid %.0f,%.0f-%.0f,%.0f cells %d filled %d\n", box.x0, box.y0, box.x1, box.y1, cells, full);
        if (cells >= 2 && full >= m_t.minFilledCells && full >= m_t.minFilledCellShare * cells && !isFigure(box))
        {
            grids.push_back(box);
            columns->push_back(xs);
        }
        else if (frames)
            frames->push_back(box);
    }
    return grids;
}

Area PageAnalysis::contentOf(const Area &box) const
{
    Area content{1e18, 1e18, -1e18, -1e18};
    for (const Word &w : m_words) {
        const double cx = (w.box.x0 + w.box.x1) / 2, cy = (w.box.y0 + w.box.y1) / 2;
        if (cx >= box.x0 && cx <= box.x1 && cy >= box.y0 && cy <= box.y1)
            content.unite(w.box);
    }
    return content.x0 <= content.x1 ? content : Area{};
}

// Head lines over a table's columns that its rows do not take in: lines just above
// it, within its width, that are either parted into columns or stand over the
// columns right of the first (spanner heads such as "Amount borrowed"). Above a
// drawn frame a line of one piece is its caption: stubRight < 0 takes none; a head
// row left unshaded may stand farther off when its pieces keep within the frame's
// columns (columnRules).
Area PageAnalysis::withHead(const Area &box, double stubRight, const std::vector<double> *columnRules) const
{
    auto withinColumns = [&](const Line &l) {
        if (!columnRules || !l.tabular)
            return false;
        for (const Piece &p : l.pieces) {
            for (double x : *columnRules) {
                if (x > p.box.x0 && x < p.box.x1)
                    return false;
            }
        }
        return true;
    };
    Area out = box;
    const double slack = m_t.headSlack * m_em;
    for (int taken = 0; taken < m_t.maxHeadLines; ++taken) {
        const Line *above = nullptr;
        for (const Line &l : m_lines) {
            if (l.box.y1 <= out.y0 + slack && l.box.y0 < out.y0 && l.box.x1 > out.x0 && l.box.x0 < out.x1
                && (!above || l.box.y1 > above->box.y1))
                above = &l;
        }
        if (!above || above->prose
            || out.y0 - above->box.y1 > (withinColumns(*above) ? m_t.maxColumnHeadGap : m_t.maxHeadGap) * m_em
            || above->box.x0 < out.x0 - slack || above->box.x1 > out.x1 + slack
            || !(above->tabular || (stubRight >= 0 && above->box.x0 >= stubRight)))
            break;
        out.unite(above->box);
    }
    return out;
}

// The table's text grown by a margin on each side, stopping short of the words
// outside it.
Area PageAnalysis::withMargin(const Area &box) const
{
    const double margin = m_t.areaMargin * m_em;
    const double clearance = m_t.areaClearance * m_em;
    double left = margin, right = margin, top = margin, bottom = margin;
    for (const Word &w : m_words) {
        const double cx = (w.box.x0 + w.box.x1) / 2, cy = (w.box.y0 + w.box.y1) / 2;
        if (cx >= box.x0 && cx <= box.x1 && cy >= box.y0 && cy <= box.y1)
            continue;
        const bool besideRows = w.box.y1 > box.y0 - margin && w.box.y0 < box.y1 + margin;
        const bool besideColumns = w.box.x1 > box.x0 - margin && w.box.x0 < box.x1 + margin;
        if (besideRows && w.box.x1 <= box.x0)
            left = std::min(left, box.x0 - w.box.x1 - clearance);
        if (besideRows && w.box.x0 >= box.x1)
            right = std::min(right, w.box.x0 - box.x1 - clearance);
        if (besideColumns && w.box.y1 <= box.y0)
            top = std::min(top, box.y0 - w.box.y1 - clearance);
        if (besideColumns && w.box.y0 >= box.y1)
            bottom = std::min(bottom, w.box.y0 - box.y1 - clearance);
    }
    return {box.x0 - std::max(0.0, left), box.y0 - std::max(0.0, top), box.x1 + std::max(0.0, right),
            box.y1 + std::max(0.0, bottom)};
}

// Groups of rows set apart by blank lines (a table's "Male" and "Female" parts, its
// head over its body): two aligned blocks one above the other, parted by nothing but
// blank and short lines, whose columns stand at the same places, the lower one
// without a head of its own.
bool PageAnalysis::sameColumns(const std::vector<std::pair<double, double>> &g1,
                               const std::vector<std::pair<double, double>> &g2, const Area &p, const Area &q) const
{
    if (g1.empty() || g2.empty())
        return false;
    const Area &upper = p.y0 < q.y0 ? p : q;
    const Area &lower = p.y0 < q.y0 ? q : p;
    if (lower.y0 - upper.y1 > m_t.maxGroupGap * m_em || lower.y0 < upper.y1)
        return false;
    // A lower block with a head of its own (a rule under its first lines) is a table of its own.
    for (const Rule &r : m_rules.horizontal) {
        double covered = 0;
        for (const auto &sp : r.spans)
            covered += std::max(0.0, std::min<double>(sp.second, lower.x1) - std::max<double>(sp.first, lower.x0));
        if (covered >= m_t.ruleCoverage * lower.width() && r.pos > lower.y0 + 0.5 * m_em
            && r.pos < std::min(lower.y1, lower.y0 + m_t.headerReach * m_em))
            return false;
    }
    for (const Line &l : m_lines) {
        if (l.box.y0 >= upper.y1 && l.box.y1 <= lower.y0 && l.box.x1 > upper.x0 && l.box.x0 < upper.x1
            && (l.prose || l.tabular))
            return false;
    }
    auto shared = [](const std::vector<std::pair<double, double>> &a, const std::vector<std::pair<double, double>> &b) {
        int n = 0;
        for (const auto &x : a)
            n += std::any_of(b.begin(), b.end(), [&](const auto &y) { return x.first < y.second && y.first < x.second; });
        return n;
    };
    const size_t fewer = std::min(g1.size(), g2.size());
    return std::min(shared(g1, g2), shared(g2, g1)) >= std::max<int>(1, int(std::ceil(m_t.sameColumnShare * fewer)));
}

std::vector<TableDetector::Table> PageAnalysis::tables()
{
    struct Found {
        Area box;
        TableDetector::Kind kind;
        std::vector<std::pair<double, double>> gaps; // an aligned block's column gaps
    };
    std::vector<Found> found;
    if (m_lines.empty())
        return {};
    for (size_t k = 0; k < m_grids.size(); ++k)
        found.push_back({withHead(m_grids[k], -1, &m_gridColumns[k]), TableDetector::Kind::Ruled, {}});
    for (const Block &aligned : alignedBlocks()) {
        const Area block = withHead(aligned.box, aligned.stubRight);
        // A frame or a grid around the block bounds the table.
        Area box = block;
        bool framed = false;
        for (const std::vector<Area> *ruled : {&m_frames, &m_grids}) {
            for (const Area &f : *ruled) {
                if (overlapArea(block, f) >= m_t.blockInFrame * block.area()) {
                    box.unite(f);
                    framed = true;
                }
            }
        }
        if (!framed)
            box = extendToRules(block);
        found.push_back({box, framed ? TableDetector::Kind::Ruled : TableDetector::Kind::Aligned,
                         framed ? std::vector<std::pair<double, double>>() : aligned.gaps});
    }
    // Text aligned in a chart (tick labels, legends) is no table.
    found.erase(std::remove_if(found.begin(), found.end(), [&](const Found &f) { return isFigure(f.box); }),
                found.end());
    // A table's area is its text: the rules around it and the blank inside a frame are not.
    for (Found &f : found)
        f.box = contentOf(f.box);
    found.erase(std::remove_if(found.begin(), found.end(), [](const Found &f) { return f.box.area() <= 0; }),
                found.end());
    // One table found twice (a ruled grid whose text is aligned too) is kept once,
    // with the extent of both.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < found.size() && !merged; ++a) {
            for (size_t b = a + 1; b < found.size() && !merged; ++b) {
                const Area &p = found[a].box, &q = found[b].box;
                const double o = overlapArea(p, q);
                // A head found apart from its body sits right on it, as wide as it.
                const double across = std::min(p.x1, q.x1) - std::max(p.x0, q.x0);
                const double apart = std::max(p.y0, q.y0) - std::min(p.y1, q.y1);
                const Area &upper = p.y0 < q.y0 ? p : q;
                const bool stacked = apart <= m_t.headOnBodyGap * m_em && upper.height() <= m_t.maxHeadHeight * m_em
                    && across >= m_t.headOnBodyWidth * std::max(p.width(), q.width());
                if ((o >= m_t.sameTableOverlap * std::min(p.area(), q.area()) && o > 0) || stacked
                    || sameColumns(found[a].gaps, found[b].gaps, p, q)) {
                    found[a].box.unite(found[b].box);
                    if (found[a].gaps.empty())
                        found[a].gaps = found[b].gaps;
                    if (found[b].kind == TableDetector::Kind::Ruled)
                        found[a].kind = TableDetector::Kind::Ruled;
                    found.erase(found.begin() + long(b));
                    merged = true;
                }
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        const bool sideBySide = a.box.y0 < b.box.y1 && b.box.y0 < a.box.y1;
        return sideBySide ? a.box.x0 < b.box.x0 : a.box.y0 < b.box.y0;
    });
    std::vector<TableDetector::Table> out;
    const int W = int(pixGetWidth(m_gray)), H = int(pixGetHeight(m_gray));
    auto pixels = [&](const Area &a) {
        TableDetector::Box b;
        b.x0 = std::clamp(int(std::floor(a.x0)), 0, W);
        b.y0 = std::clamp(int(std::floor(a.y0)), 0, H);
        b.x1 = std::clamp(int(std::ceil(a.x1)) + 1, 0, W);
        b.y1 = std::clamp(int(std::ceil(a.y1)) + 1, 0, H);
        return b;
    };
    for (const Found &f : found) {
        TableDetector::Table t;
        t.box = pixels(f.box);
        t.area = pixels(withMargin(f.box));
        t.kind = f.kind;
        if (t.box.x1 > t.box.x0 && t.box.y1 > t.box.y0)
            out.push_back(t);
    }
    return out;
}

} // namespace

std::vector<TableDetector::Table> TableDetector::detect(const unsigned char *gray, int width, int height,
                                                        int bytesPerLine, const std::vector<TextLayerWord> &words) const
{
    if (!gray || width <= 0 || height <= 0 || bytesPerLine < width)
        return {};
    PixPtr pix(pixCreate(width, height, 8));
    if (!pix)
        return {};
    l_uint32 *data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < height; ++y) {
        const unsigned char *row = gray + size_t(y) * size_t(bytesPerLine);
        l_uint32 *line = data + size_t(y) * size_t(wpl);
        for (int x = 0; x < width; ++x)
            SET_DATA_BYTE(line, x, row[x]);
    }
    PageAnalysis page(pix.get(), words, kDetectionTuning);
    return page.tables();
}

} // namespace gridlift
