#pragma once

namespace gridlift {

// Constants of finding tables on a page. Lengths are in ems (the median height of
// the page's words, about the type size); shares are fractions.
struct DetectionTuning {
    // Text
    double sameLineOverlap = 0.5;      // words overlapping this much of the lower one share a line
    double minColumnGap = 1.0;         // whitespace this wide inside a line parts columns; word spaces are narrower
    double markWidth = 1.6;            // a leading piece this narrow with few characters is a list mark
    int markChars = 3;
    double proseWidth = 14.0;          // a piece this wide holding many words is running text,
    int proseWords = 5;                // ... not a cell
    double maxGutter = 3.0;            // page columns of running text are this close at most
    int minGutterLines = 5;            // ... their gutter parts at least this many lines of running text
    int labelWords = 3;                // a caption's label ("Table 2.") has few words
    double labelWidth = 8.0;           // ... is narrow,
    double labelGap = 4.0;             // ... stands close to its text
    int labelTextWords = 4;            // ... which runs on for some words
    double proseLineShare = 0.7;       // a line over this share of the text's width in one piece is running text

    int minTypedRule = 5;              // this many dashes or underscores in a row are a rule

    // Aligned blocks
    double maxRowGap = 2.2;            // rows of a table lie at most this far apart (blank between lines)
    int maxInterruptingLines = 2;      // lines of one piece across the block a block may hold in a row
    double stubLineShare = 0.5;        // narrower lines of one piece are stub lines (wrapped labels,
    int maxStubLines = 6;              // group headings): a block holds this many in a row
    int minRows = 3;                   // a table has at least three rows
    double maxGapCrossing = 0.15;      // share of rows that may run over a column gap (spanning cells)
    double minGapWidth = 0.5;          // a column gap shared by the rows is at least this wide
    double blankLine = 0.9;            // a gap this tall between rows is a blank line
    double proseColumnShare = 0.5;     // a block's column with running text in this share of its rows is
                                       // a page column beside it, not the table's,
    double proseIndent = 2.0;          // ... when its lines start at one margin or this far in
    double flushLeftShare = 0.7;       // ... this often

    // Heads
    double maxHeadGap = 0.5;           // a head line stands at most this far above the table (closer than a caption)
    double maxColumnHeadGap = 1.5;     // ... a head row parted at a frame's column rules, this far
    double headSlack = 0.5;            // ... within its width give or take this
    int maxHeadLines = 4;

    // Rules around a block
    double ruleCoverage = 0.7;         // a rule across this share of the block's width belongs to it
    double headerReach = 5.0;          // a rule above the block closes a header at most this tall
    double footReach = 1.5;            // a rule under the block lies this close to its last row

    // Ruled grids
    double minRuleLength = 2.0;        // shorter segments are not table rules
    double ruleMeetSlack = 0.4;        // rules meet when they come this close
    double minFilledCellShare = 0.25;  // a grid's cells hold text at least this often (charts do not)
    int minFilledCells = 3;
    double maxFigureInk = 0.3;         // more of a find's ink outside its words and rules: a chart
    double maxFigureDensity = 0.008;   // ... or drawing over more of its area than this
    double blockInFrame = 0.6;         // a block with this share inside a frame is that frame's table
    double areaMargin = 0.7;           // the area to convert reaches this far beyond the table's text,
    double areaClearance = 0.12;       // ... and stops this short of the text around it
    double sameTableOverlap = 0.5;     // two finds overlapping this much of the smaller are one table
    double headOnBodyGap = 1.0;        // finds this close above one another,
    double headOnBodyWidth = 0.85;     // ... about as wide, are a table's head and body
    double maxHeadHeight = 5.0;        // ... when the upper one is no taller than a head
    double maxGroupGap = 6.0;          // groups of rows with their columns at the same places, this far
    double sameColumnShare = 0.67;     // ... apart, sharing this share of their column gaps, are one table
};

inline constexpr DetectionTuning kDetectionTuning{};

} // namespace gridlift
