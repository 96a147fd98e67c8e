#pragma once

#include <cstddef>

namespace gridlift {

// Constants of the table layout. Lengths without a unit suffix are in glyph heights
// (g, the median letter-sized component of the working picture, about 24 px there);
// "Px" lengths are pixels of the working picture; shares are fractions; levels are
// grey values 0-255.
struct LayoutTuning {
    // Scale
    double minGlyphHeightPx = 6.0;       // below this the text is too small to measure anything by it
    double positionTolerance = 0.4;      // two lines or edges this close are at one position
    double minPositionTolerancePx = 3.0; // ... at least a stroke's width plus antialiasing

    // Shading
    int midToneBelowPaper = 45;          // second shading pass: just darker than the paper (white on orange)
    int midToneAboveThreshold = 10;      // ... only when that level is clearly apart from the ink threshold
    double shadeBrickWidth = 1.5;        // opening brick: wider and taller than any stroke,
    double shadeBrickHeight = 1.0;       // so only solid areas survive
    double minShadeWidth = 2.0;          // a shaded cell holds at least a short word
    double minShadeHeight = 1.0;         // ... and a line of text
    double minShadeFill = 0.6;           // share of its box the solid area fills
    double rectangularShadeFill = 0.75;  // below this the area is shaped (spanning header blocks), not a box
    int shadeTextContrast = 60;          // text is this much lighter or darker than the shading's median
    double minDarkShadeTextShare = 0.01; // light pixels needed to call dark shading "light text on dark"
    double minMidToneTextShare = 0.03;   // ... on mid-tone shading, where noise is lighter too
    int midToneDepth = 110;              // shading less than this far below white is mid-tone
    double remeasuredGlyphGrowth = 1.15; // text revealed by inversion changes g only when clearly larger

    // Rule finding
    double minHorizontalRule = 3.5;      // a horizontal rule is longer than a short word
    int minHorizontalRulePx = 20;
    double minVerticalRule = 1.9;        // an upright rule spans at least about two text lines
    int minVerticalRulePx = 12;
    double maxRuleThickness = 0.45;      // thicker runs are shading or bold letters
    int maxRuleThicknessPx = 4;
    int paleRuleBelowPaper = 28;         // pale (grey) rules are found this far below the paper level
    double letterBandAroundRun = 0.12;   // the strips above and below a run checked for letter ink
    double letterInkBesideRun = 0.35;    // ink share on both sides that makes a run a line of bold letters
    float minRuleContrast = 20;          // a rule is this much darker than the lighter of its two sides
    double shadeEdgeProbe = 0.1;         // the strip beside a shaded block's side, checked for what ends it:
    int shadeEdgeContrast = 20;          // ... greys this far from the block's median are not its shading,
    double paperBesideShadeShare = 0.8;  // ... lighter ones over this share of the strip are paper (or other shading),
    double ruleBesideShadeShare = 0.8;   // ... darker ones over this share a rule or darker shading; less of
                                         // either is the shading going on among letters
    double minShadedBlockHeight = 0.8;   // thinner thick runs are heavy rules, thicker ones shading
    double minMixedShare = 0.15;         // dark strokes and shading grey both over this share of a run: letters
    double stemMeetsRuleReach = 0.15;    // how near an upright stroke's end must come to a horizontal rule
    double maxLetterStem = 3.0;          // shorter uprights that meet no rule are letter stems
    double maxHeavyRuleWidth = 0.8;      // an upright wider than a rule still counts when it is slender
    double minHeavyRuleAspect = 4.0;     // ... height at least this many times its width
    int backgroundTileWidth = 10;        // background flattening tiles, pixels: smaller than a
    int backgroundTileHeight = 15;       // shaded cell, larger than a stroke
    int maxGlyphThreshold = 165;         // glyph ink is darker than this, so pale shading stays paper
    double ruleJoinGap = 0.3;            // pieces of a rule closer than this (plus 2 px) are one piece

    // Glyphs and the table's extent
    double minGlyphSize = 0.12;          // smaller components are specks
    double maxSpeck = 0.3;               // a dot smaller than this (a period's size) ...
    double speckIsolation = 0.8;         // ... with no letter this near is noise, not punctuation,
    double dotRowGap = 1.0;              // ... unless it is one of dots typed in a row ("..") this close
    double dotRowLevel = 0.08;           // ... on one level
    double typedDotGap = 0.4;            // dots typed in a row ("..") are at most this far apart,
    double typedDotSizeSpread = 1.5;     // ... alike in size within this factor,
    double typedDotBaselineReach = 0.12; // ... and end this close to the baseline of their line
    double minLetterHeight = 0.6;        // marks this tall are letters and figures (they set the baseline)
    double minRemnantLength = 5.0;       // long and thin components are left-over rule pieces,
    double maxRemnantThickness = 0.3;    // not glyphs
    double maxRuleStubThickness = 0.2;   // a stroke this thin over a drawn line, along it (this many times
    double minRuleStubAspect = 2.0;      // ... longer than thick) is a piece of it the scan broke off,
    double ruleStubReach = 1.0;          // ... when the line runs within this distance of it
    double frameSlack = 2.5;             // a rule this close around the text frames the table

    // Text lines
    double maxLineGlyphHeight = 2.5;     // taller components (rule bits, brackets) do not shape lines
    double markHeight = 0.45;            // bands and lines lower than this are accents or dots
    double markGap = 0.6;                // ... and join a line at most this far away
    double markReach = 0.4;              // a mark joins a line it overlaps or nearly touches
    double minTouchingLinesBand = 1.9;   // a band this many typical heights tall is two lines touching
    double touchingLinesMargin = 0.6;    // the split is this far inside the band
    double touchingLinesNeck = 0.25;     // ... where the ink is this thin compared with the band's mean
    double maxLeaderDot = 0.4;           // a leader dot is smaller than this both ways
    double maxLeaderGap = 1.5;           // dots of a leader are at most this far apart
    int minLeaderDots = 4;               // fewer dots are punctuation
    double leaderLevelSpread = 0.2;      // dots of a typed leader sit this close to one level,
    double leaderPitchSpread = 0.5;      // ... their steps within this share of their mean step (specks are irregular),
    double leaderLabelGap = 2.0;         // ... and the label it leads from ends at most this many steps before it
    double maxDashHeight = 0.3;          // a typed dash is flat,
    double minDashAspect = 1.5;          // ... wider than tall,
    int minDashes = 3;                   // a dashed line has several,
    double minDashLineShare = 0.3;       // ... over a good part of the table's width
    double typedDashJoinGap = 1.0;       // typed dashes of one rule are at most a character apart
    double minWordGap = 0.2;             // gaps between glyphs wider than this are word gaps
    double minPhraseGap = 1.0;           // a column gap is wider than a word gap:
    double maxPhraseGap = 2.0;           // between these,
    double phraseGapPerWordGap = 2.2;    // ... this many median word gaps

    // Columns
    double minRuledColumnPiece = 1.5;    // in a ruled grid, shorter upright pieces are not column rules
    double strokeWordGap = 0.8;          // ... nor is a piece a letter tall with letters this close on both sides
                                         // in its line (a blurred stem; cells keep more padding by a line)
    double lineShareOverGap = 0.12;      // share of lines (spanning titles) that may run over a column gap
    double minColumnGap = 0.15;          // narrower whitespace is not a column gap
    double firstColumnIndent = 2.0;      // phrases starting farther right than this are in later columns
    double gapSlack = 0.3;               // a word gap used to cut a phrase lies this close to the column gap
    int linesForTwoPerColumn = 6;        // in tables of this many lines a column holds text in two lines

    // Rows
    int maxLinesPerRuledRow = 4;         // ruled rows hold at most this many text lines
    double minSingleLineRows = 0.6;      // without drawn columns, this share of rows holds one line
    int minUndrawnRows = 4;              // this many lines of entries between two drawn lines are rows
    double rowLineClearance = 0.2;       // a text line reaching this far over and under a drawn piece lies across it,
    double maxBackdropEdgeShare = 0.3;   // ... a piece no longer than this share of the table's width

    // Grid
    double maxRuleBitWidth = 0.5;        // tall and narrow components are bits of a rule, not text
    double sameLineOverlap = 0.3;        // glyphs overlapping this much of the smaller height share a line
    double maxPunctuationGap = 0.4;      // a dot farther than this beyond a line's letters is a speck: the
                                         // line (and its OCR crop) ends at the letters
    double maxLineGapInCell = 0.8;       // lines of one cell are at most this far apart (ruled rows keep
                                         // more space between their text and the line)
    double maxCellLineGapShare = 0.5;    // ... and closer than this share of the space across a drawn row line
    double fullRuleShare = 0.7;          // a line over this share of the table's width runs across it
};

inline constexpr LayoutTuning kLayoutTuning{};

// Constants of reading the lines and revising the grid. Lengths in glyph heights of
// the working picture unless marked "Px".
struct ReadingTuning {
    // Working picture
    double targetGlyphHeightPx = 24.0;   // glyph height the OCR reads best at (10 pt text at 300 dpi)
    double enlargedGlyphHeightPx = 27.0; // ... where the picture must be enlarged to get there: its strokes,
                                         // interpolated, are soft, and the OCR reads them best a little larger
    double glyphMeasureLongSidePx = 2500; // the glyph size is measured on a copy this large
    double minScale = 0.2;               // resampling range: beyond it text is lost or blown up
    double maxScale = 4.0;
    double keepScaleWithin = 0.08;       // a resampling this close to 1 is not worth its blur
    long long maxWorkingPixels = 40LL * 1000 * 1000; // memory bound of the working picture
    float minSkewConfidence = 3.0f;      // skew correction only on a clear measurement,
    float minSkewDegrees = 0.1f;         // ... of a visible angle,
    float maxSkewDegrees = 5.0f;         // ... within what a scan or photo shows
    double minPaperShare = 0.02;         // the paper: the lightest tone over this share of the picture
    int paperToneSpread = 30;            // ... whose commonest level within this many greys below is its tone
    int minPaperLevel = 150;             // a lighter commonest grey is paper, made white; darker
                                         // is a dark picture, left as it is
    // Scan noise: a blob no larger than a small period is a speck when it lies farther than
    // the reach beside or above and below every larger mark (a period or a comma sits beside
    // its letter, an accent just above it); a blob of about one pixel of the scan (blur and
    // resampling make it up to 2 of its pixels wide) is one unless it nearly touches a mark.
    // Dots typed in a row (".." or a leader) stay: they have like dots beside them.
    double maxSpeck = 0.2;
    double speckReachAlong = 0.5;
    double speckReachAcross = 0.2;
    double maxPixelSpeck = 2.0;          // scan pixels
    double pixelSpeckReach = 0.1;
    int minRowDotNeighbours = 1;

    // Line reading
    int linePaddingPx = 10;              // blank margin around every text line handed to the OCR
    double minLineCropHeight = 1.6;      // a line of one short glyph gets a text line's height
    float darkLineMean = 110;            // a crop this dark on average, and its frame too, is light text on dark: inverted
    int cropPaperMargin = 24;            // greys this close to a crop's commonest (its paper) turn white,
    int minCropPaperLevel = 128;         // ... when that is light at all, and grey or on a noisy scan
    double noisySpecksPerLetter = 0.1;   // a scan with this many specks removed per letter is noisy: faint
                                         // marks of them stay on its paper (a clean print shows a few strays)
    float rereadBelowConfidence = 0.90f; // lines read with less confidence are read again, larger
    double rereadScale = 1.33;           // ... and, still unsure, smaller by as much,
    float smallerRereadMargin = 0.10f;   // ... that reading kept only when this much more confident (0..1):
                                         // the OCR is sure of some wrong readings of shrunk strokes
    double smallerRereadWidth = 6.0;     // ... and made only of lines this wide at most (target glyphs):
                                         // a cell's number or word, where one mark is the whole cell
    double unreadInkWidth = 0.4;         // target glyphs: ink this wide beyond the characters read is a
                                         // letter the reading dropped (a figure is 0.5-0.6 wide)
    double singleCharacterWidth = 2.5;   // empty lines narrower than this many target glyphs: one character
    size_t minCropsPerThread = 8;        // line crops worth a thread of their own (each a fraction of a ms)
    int linesPerEngine = 12;             // an engine loads in about the time another reads this many lines
    double typicalLineWidth = 10.0;      // ... of this width (the text of a cell); a wider line counts as
                                         // that many more, its reading time grows with its width
    int lettersPerLine = 6;              // letter-sized components per text line, to guess the lines ahead

    // Dashes of the lines the OCR reads (it reads an en dash as a hyphen)
    double minLetterHeight = 0.6;        // marks this tall (to this) are letters and figures,
    double maxLetterHeight = 1.5;        // ... whose widths measure a line's dashes
    double maxDashThickness = 0.3;       // a dash is a flat mark: no thicker than this,
    double minDashAspect = 2.0;          // ... at least this many times as long,
    double dashLevelLow = 0.25;          // ... its middle this share of the line's height
    double dashLevelHigh = 0.8;          // ... down from its top (not an underscore or a bar)
    double minRangeDashShare = 0.75;     // an en dash is about as long as a figure is wide (a blurred
                                         // scan: 0.8-1.2), a hyphen about half as long (0.5-0.65)
    double minEmDashShare = 1.33;        // an em dash about twice as long (1.4-2.4)
    double minDashShare = 0.3;           // shorter flat marks are specks, not dashes
    double minMarkSize = 0.15;           // smaller marks of a line are specks
    int minCapitalCells = 4;             // cells of a column beginning with a capital that set its case
    double maxPointSize = 0.3;           // a point (period, decimal point) is no larger than this,
    double pointBaselineReach = 0.15;    // ... and ends this close to the baseline
    double minPointSize = 0.1;           // ... and no smaller than this (a scan's noise)
    double maxStemShape = 0.5;           // an upright stroke (I, l; serifs widen it) is no wider than
                                         // this share of its height,
    double maxBracketShape = 0.45;       // ... a bracket no wider than this (a D's bowl: about 0.75)
    double maxPointAspect = 1.6;         // ... and round: no more than this much longer one way
    double minDecimalColumnShare = 0.5;  // a column's numbers mostly share their decimals: this share
    double minFixedPitchPointSteps = 1.75; // figures around a point lie this many figure steps apart
                                           // in a fixed-pitch face (2), 1.5 in a proportional one

    // Text layer policy
    double maxUnusableLayerShare = 0.05; // at most this share of characters no font maps to text
    double minLayerCoverage = 0.5;       // a line is covered when characters lie over this share of its ink
    size_t layerSampleLines = 6;         // lines read as well, to check the layer against the print
    double minLayerAgreement = 0.6;      // mean similarity of the sample that trusts the layer
    double minReadableLayerShare = 0.5;  // a layer mostly in scripts the OCR cannot read is not sampled
    double coverageSlack = 0.15;         // ink columns this close to a character count as covered
    double maxLayerWordGap = 0.8;        // consecutive layer words closer than this are one phrase
    double attachedLeaderGap = 0.42;     // glyph heights, ink to ink: a leader's first period this close
                                         // after its label is the label's (a word space and the period's
                                         // side bearing are about 0.45 or more)
    double leaderStartReach = 0.5;       // a dot leader starting this close after a line's end runs on from it
    double attachedMarkGap = 0.25;       // ems: a mark this close after a word is its punctuation (a word
                                         // space is about a quarter em or more)
    double loneHeadingCentring = 0.5;    // a lone heading's middle lies this share of a value column from theirs

    // Grid revisions
    int headerSearchRows = 8;            // the first row of data is among the first rows
    int headerRuleRows = 6;              // a line that closes the header lies under one of the first rows
    int spannerRows = 6;                 // spanner lines under group headings lie in the first rows
    double spannerColumnShare = 0.6;     // a spanner covers this share of a column it heads
    double firstColumnRuleShare = 0.5;   // a line under the header covers this share of the first column
    double stackedHeadingGap = 1.0;      // heading lines at most the body's row gap apart are one heading,
    double cutPhraseGap = 1.2;           // ... and not pieces of one phrase this close side by side
    double cutWordLetterGaps = 1.5;      // pieces of a phrase this many of their gaps between letters
                                         // apart (or closer) are pieces of one word: no space between
    int minRunTogetherDigits = 2;        // two numbers in one cell each have at least this many digits
};

inline constexpr ReadingTuning kReadingTuning{};

} // namespace gridlift
