#pragma once

#include <vector>

struct Pix;

namespace gridlift {

// Axis-aligned box in working-image pixels; x1 and y1 are exclusive.
struct LayoutBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    int cx() const { return (x0 + x1) / 2; }
    int cy() const { return (y0 + y1) / 2; }
};

// One cell of the grid found in the picture, with the boxes of its text lines.
struct LayoutCell {
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    LayoutBox box;                // grid rectangle
    std::vector<LayoutBox> lines; // text lines, top to bottom
    bool ruledTop = false;
    bool ruledBottom = false;
    bool ruledLeft = false;
    bool ruledRight = false;
};

// A dot leader the layout left out of a line: from the label it leads from (the gap after
// the label included) to its last dot.
struct TypedLeader {
    LayoutBox box;
    int dots = 0;     // how many dots it has
    int firstDot = 0; // x where its first dot starts
};

// The grid structure of a table picture, before any text is read.
struct TableLayoutResult {
    int rows = 0;
    int cols = 0;
    std::vector<int> colEdges;
    std::vector<int> rowEdges;
    std::vector<LayoutCell> cells;     // anchor cells, row-major
    std::vector<bool> ruleBelowRow;    // rows - 1 entries: a drawn line separates row i and i + 1
    std::vector<bool> fullRuleBelowRow; // the same, for lines across nearly the whole table
    std::vector<std::vector<std::pair<int, int>>> ruleSpansBelowRow; // x extents of those lines
    std::vector<TypedLeader> leaders;  // typed dot leaders left out of the lines
    bool columnsRuled = false;
    bool rowsRuled = false;
    double glyphHeight = 0.0;
};

// Finds ruling lines, text lines and whitespace columns in a deskewed grey
// picture and builds the cell grid. The picture handed to analyse() is
// changed in place: ruling lines are painted white and dark shaded cells are
// inverted, so that text crops read as dark text on white.
class TableLayout
{
public:
    // gray: 8 bpp; glyphHeight: typical height of a glyph in its pixels.
    TableLayoutResult analyse(Pix *gray, double glyphHeight);
};

// Typical glyph height of the binary picture: the median height of its
// letter-sized connected components; 0 when it holds no text. letters: how many
// components are letter-sized.
double estimateGlyphHeight(Pix *binary, int *letters = nullptr);

// Grey level of the paper: the commonest light value.
int paperLevel(Pix *gray);
// The same from the picture's histogram (counts and their sum, as greyHistogram gives them).
int paperLevel(const double counts[256], double total);

// For each column of a 1 bpp picture: whether it holds any ink.
std::vector<bool> columnsWithInk(Pix *binary);

// Otsu threshold of an 8 bpp picture, or -1 when it has no contrast at all.
int darkThreshold(Pix *gray);
// The same from the picture's histogram (counts and their sum, as greyHistogram gives them).
int darkThreshold(const double counts[256], double total);
// darkThreshold() and paperLevel() of one picture, from one histogram.
struct GreyLevels {
    int threshold;
    int paper;
};
GreyLevels greyLevels(Pix *gray);

} // namespace gridlift
