#pragma once

// The stages of the table layout, in the order TableLayout::analyse runs them:
// shading, rule finding, glyphs and the table's extent, text lines, columns, rows,
// and the grid of cells. Each works on the working picture at the glyph height g
// (pixels of the working picture) and takes its constants from LayoutTuning.

#include "TableLayout.h"
#include "TableTuning.h"

#include <leptonica/allheaders.h>

#include <memory>
#include <utility>
#include <vector>

namespace gridlift {

struct PixDeleter {
    void operator()(Pix *p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Bounding boxes of the 8-connected components of a 1 bpp picture.
std::vector<LayoutBox> componentBoxes(Pix *binary);
double median(std::vector<double> v);
// The 256 bins of a grey histogram (taken over), and their sum.
double histogramCounts(NUMA *hist, double counts[256]);

// A ruling line: a run of segments at one position.
struct Rule {
    double pos = 0;                          // y of a horizontal, x of a vertical rule
    std::vector<std::pair<int, int>> spans;  // covered intervals along the rule, merged
    int length() const;
    int longestSpan() const;
    // Fraction of [a, b) that the rule covers.
    double coverage(int a, int b) const;
};

struct Segment {
    double pos;
    int a;
    int b;
};

void mergeSpans(std::vector<std::pair<int, int>> &spans, int joinGap);
// Segments at about one position (within tol) become one rule.
std::vector<Rule> clusterSegments(std::vector<Segment> segs, double tol, int joinGap);

// A text piece on one line: glyphs closer than a column gap.
struct Phrase {
    LayoutBox box;
    std::vector<int> glyphs; // indices into the glyph list, sorted by x
};

// One text line across the table.
struct Band {
    int y0;
    int y1;
    std::vector<int> glyphs;
    std::vector<Phrase> phrases;
    std::vector<TypedLeader> leaders; // the dot leaders taken out of the line
};

// A column or row boundary: where it lies and, if drawn, which rule draws it.
struct Separator {
    int pos;
    const Rule *rule = nullptr;
    int lo = 0; // the whitespace the boundary was found in
    int hi = 0;
};

// Tolerance for "at the same position", in pixels, at glyph height g.
double positionTolerance(double g, const LayoutTuning &t = kLayoutTuning);

// Shading: dark or mid-tone shaded areas with light text are turned into dark text on
// paper, in place. threshold: the picture's ink threshold; paper: its paper level.
void invertShading(Pix *gray, double g, int threshold, int paper, const LayoutTuning &t = kLayoutTuning);

// The glyph height measured again after shading was turned: g, or the larger new one.
double remeasureGlyphHeight(Pix *gray, double g, int threshold, const LayoutTuning &t = kLayoutTuning);

// Rule finding: the drawn horizontal and vertical lines (and the edges of shaded
// blocks), and the glyph ink left once they are taken out. The rules are also painted
// out of the grey picture.
struct RuleSet {
    std::vector<Rule> horizontal;
    std::vector<Rule> vertical;
    PixPtr ink; // 1 bpp glyph ink without the rules
};
RuleSet findRules(Pix *gray, double g, int threshold, int paper, const LayoutTuning &t = kLayoutTuning);

// Glyphs: the ink's components without specks and rule remnants.
std::vector<LayoutBox> findGlyphs(Pix *ink, double g, const LayoutTuning &t = kLayoutTuning);
// Glyphs without the dots that lie apart from every letter-sized glyph.
std::vector<LayoutBox> dropIsolatedSpecks(std::vector<LayoutBox> glyphs, double g,
                                          const LayoutTuning &t = kLayoutTuning);

// The table's extent: the glyphs' box grown to the rules that frame it. Rules far
// outside it are removed from the set.
LayoutBox tableExtent(const std::vector<LayoutBox> &glyphs, RuleSet &rules, double g,
                      const LayoutTuning &t = kLayoutTuning);

// Strokes no thicker than a rule that lie along a drawn line, near where it breaks off,
// are pieces of it the scan broke apart: they join the rule and leave the glyphs.
void joinRuleStubs(std::vector<LayoutBox> &glyphs, RuleSet &rules, double g, const LayoutTuning &t = kLayoutTuning);

// Text lines: bands of glyphs across the table, each cut into phrases at column-wide
// gaps; dot leaders and lines of typed dashes are dropped.
struct TextLines {
    std::vector<Band> bands;
    std::vector<bool> dropped; // per glyph: not text
    std::vector<Rule> typedRules; // lines of typed dashes, which rule the table as drawn lines do
};
TextLines findTextLines(const std::vector<LayoutBox> &glyphs, Pix *ink, const LayoutBox &extent, double g,
                        const LayoutTuning &t = kLayoutTuning);

// Columns: drawn ones when vertical rules cross the table, else the whitespace shared
// by the lines (phrases over a boundary are cut at a word gap there).
struct Columns {
    std::vector<Separator> seps;
    bool ruled = false;
};
Columns findColumns(const RuleSet &rules, TextLines &lines, const std::vector<LayoutBox> &glyphs,
                    const LayoutBox &extent, int width, double g, const LayoutTuning &t = kLayoutTuning);

// Rows: drawn ones when lines separate most text lines, else one per text line.
struct Rows {
    std::vector<Separator> seps;
    bool ruled = false;
};
Rows findRows(const RuleSet &rules, const TextLines &lines, const LayoutBox &extent, bool columnsRuled, double g,
              const LayoutTuning &t = kLayoutTuning);

// The grid: positions nothing separates merge into cells, glyphs go to their cells and
// form each cell's text lines, empty rows and columns are dropped.
TableLayoutResult buildGrid(const RuleSet &rules, const TextLines &lines, const std::vector<LayoutBox> &glyphs,
                            const LayoutBox &extent, const Columns &columns, const Rows &rows, double g,
                            const LayoutTuning &t = kLayoutTuning);

} // namespace gridlift
