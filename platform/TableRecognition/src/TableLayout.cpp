/*
 * Turns a grey picture into a cell grid by running the layout stages in a fixed order, each
 * working on what the earlier ones found, and returns a grid of zero rows as soon as a stage
 * leaves nothing to go on.
 */
#include "TableLayout.h"

#include "LayoutStages.h"

namespace gridlift {

TableLayoutResult TableLayout::analyse(Pix *gray, double glyphHeight)
{
    const LayoutTuning &t = kLayoutTuning;
    TableLayoutResult empty;
    double g = std::max(t.minGlyphHeightPx, glyphHeight);
    empty.glyphHeight = g;
    const GreyLevels levels = greyLevels(gray);
    const int threshold = levels.threshold;
    if (threshold < 0)
        return empty;
    const int paper = levels.paper;

    invertShading(gray, g, threshold, paper, t);
    // Only the shading step uses the caller's height; the stages below work with the height
    // measured again here.
    g = remeasureGlyphHeight(gray, g, threshold, t);
    empty.glyphHeight = g;

    RuleSet rules = findRules(gray, g, threshold, paper, t);
    std::vector<LayoutBox> glyphs = findGlyphs(rules.ink.get(), g, t);
    if (glyphs.empty())
        return empty;
    const LayoutBox extent = tableExtent(glyphs, rules, g, t);
    joinRuleStubs(glyphs, rules, g, t);
    TextLines lines = findTextLines(glyphs, rules.ink.get(), extent, g, t);
    if (lines.bands.empty())
        return empty;

    const Columns columns = findColumns(rules, lines, glyphs, extent, pixGetWidth(gray), g, t);
    const Rows rows = findRows(rules, lines, extent, columns.ruled, g, t);
    return buildGrid(rules, lines, glyphs, extent, columns, rows, g, t);
}

} // namespace gridlift
