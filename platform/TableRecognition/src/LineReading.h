#pragma once

// Line reading: every text line of every cell is cropped from the working picture
// and read by the OCR, in passes.

#include "GridRevisions.h"
#include "LayoutStages.h"
#include "OcrEnginePool.h"
#include "TableTuning.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace gridlift {

// Steps between the middles of neighbouring letters or figures of the lines, and over a
// point between two of them: in a proportional face a point takes half a figure's
// width, in a fixed-pitch face (a typewriter's) a whole one.
struct FigurePitch {
    std::vector<double> letterSteps;
    std::vector<double> stepsOverPoints;
    std::vector<int> letterWidths; // widths of the letters and figures, pixels
    bool fixed(const ReadingTuning &t = kReadingTuning) const;
};

// One OCR job per text line, in cell order, line by line.
struct LineJobs {
    std::vector<PixPtr> crops;                // padded crops the jobs point into
    std::vector<OcrEnginePool::Line> jobs;
    std::vector<std::pair<int, int>> owner;   // cell, line
    std::vector<std::vector<int>> inkColumns; // per job: x of the columns with ink
    std::vector<std::pair<int, int>> inkSpans; // per job: from its first letter-sized mark to past its
                                               // last, in the padded crop's pixels; -1, -1: none
    std::vector<bool> bullets;                // per job: the line starts with a bullet
    std::vector<std::vector<double>> dashes;  // per job: its dashes' lengths in letter widths, left to right
    std::vector<int> loneDashes;              // per job: width of its only mark where that is a dash, else 0
    std::vector<std::vector<int>> points;     // per job: its points on the baseline before a letter or figure,
                                              // as the count of letter-sized marks left of each
    std::vector<int> letterMarks;             // per job: the count of its letter-sized marks
    std::vector<std::vector<double>> lastShapes; // per job: width over height of its last two letters
    std::vector<int> dots;                    // per job: the count of its marks where all are points, else 0
    FigurePitch pitch;                        // over all jobs
    size_t size() const { return jobs.size(); }
};

// noisy: speck removal found the picture a noisy scan.
LineJobs cropLines(Pix *work, const WorkGrid &grid, bool noisy = false, const ReadingTuning &t = kReadingTuning);

// The time the lines take to read, in lines of a typical width (a line's reading time
// grows with its width), for choosing how many engines to load.
double readingWork(const LineJobs &lines, const ReadingTuning &t = kReadingTuning);

// Lines read only to check something else (a text layer): they are read after the
// others, narrowest first, and a line the check no longer needs is left unread (its
// text stays empty). Called from the reading threads at once.
class ReadingCheck
{
public:
    virtual ~ReadingCheck() = default;
    virtual bool checks(size_t job) const = 0;
    // Before a checking line is read (it may wait for the lines being read); false: leave it.
    virtual bool start(size_t job) = 0;
    // After it: its text, or null when the reading was cancelled.
    virtual void finish(size_t job, const std::string *text) = 0;
};

// Reads the jobs listed in which into texts: a first reading, a single-word reading of
// short lines that came back empty (a lone digit or sign), a reading as one word of a
// whole number whose ink shows a point between its figures (kept when it has the point),
// and a second reading at a larger size of lines read with low confidence, keeping the
// more confident one (then, still unsure, a third at a smaller size of short lines, kept
// only when clearly more confident). The
// widest lines start first, then check's lines (if any) as said above.
void readLines(OcrEnginePool &pool, const LineJobs &lines, const std::vector<size_t> &which,
               std::vector<OcrEnginePool::Text> &texts, const std::atomic<bool> *cancel,
               const ReadingTuning &t = kReadingTuning, ReadingCheck *check = nullptr);

// A line that starts with a bullet: its first glyph is a small filled round blob,
// set apart from the text after it. glyph: glyph height in the line's pixels.
bool startsWithBullet(Pix *line, double glyph);
// The dashes of a line (flat marks about halfway up it), left to right: each one's
// length as a share of the median width of the line's letters and figures.
std::vector<double> dashLengths(Pix *line, double glyph, const ReadingTuning &t = kReadingTuning,
                                FigurePitch *pitch = nullptr);
// The points of a line on its baseline before one of its letters or figures: for each,
// how many letter-sized marks lie left of it (letters: their count).
std::vector<int> baselinePoints(Pix *line, double glyph, int &letters, const ReadingTuning &t = kReadingTuning);
// The count of a line's marks when all are points on one level, else 0.
int dotCount(Pix *line, double glyph, const ReadingTuning &t = kReadingTuning);
// A dash beside a figure as long as a figure is wide is an en dash: a range ("45–54",
// its spaces dropped), a sign ("–0.3") or a dash after a figure ("2006 – Q1"); a hyphen
// is about half that. dashes: the line's dash lengths. Not for a fixed-pitch face,
// where every sign is a figure wide.
void restoreRangeDashes(std::string &text, const std::vector<double> &dashes, const ReadingTuning &t = kReadingTuning);
// The same over the lines the OCR read (read[i]); a line whose dash could not be
// measured (joined to a figure) takes the kind its column's measured dashes have (the
// table's where none of its column's was measured), and a
// line whose only mark is a dash becomes the hyphen, en or em dash its length makes it.
void restoreRangeDashes(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                        std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t = kReadingTuning);

// A whole number the OCR read where the line's ink shows one point between its figures
// (or before the first) takes the decimal mark there when that gives it the decimals
// the numbers of its column mostly have ("24" for 2.4 among 18.7, 12.7).
void restoreDecimalPoints(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                          std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t = kReadingTuning);

// Marks the OCR reads from a rule's remnant or specks at either end of a line: a bar or
// underscore before the text, a quote mark opening a number it does not close, a bracket,
// bar or points after a number's last figure.
void dropStrayMarks(std::string &text);

// A line whose marks are all points on one level is that many points (".."), whatever the
// OCR made of them ("ee", nothing).
void restoreDots(const LineJobs &lines, const std::vector<bool> &read, std::vector<OcrEnginePool::Text> &texts);

// A line read to end in "D" (with a bracket left open) or "D)" whose ink ends in a stem
// and a narrow bracket ends in "I)". lastShapes: width over height of the line's last two
// letter-sized marks, the last first.
void restoreClosingBracket(std::string &text, const std::vector<double> &lastShapes,
                           const ReadingTuning &t = kReadingTuning);

// A sans face draws "l" and "I" alike: in a column whose other cells all begin with a
// capital, a cell the OCR read as beginning with "l" and a small letter begins with "I".
void restoreColumnCapitals(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                           std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t = kReadingTuning);

// A line set in capitals: its other letters all capitals, an "l" beside a capital is the
// "I" a sans face draws alike ("95% Cl" is "95% CI"). A doubled "ll" is a word's ("All").
void restoreCapitalI(std::string &text);

// In a column of numbers, a line the OCR read with letters drawn like figures (O, I, l, S)
// that is a number with figures for them takes the figures.
void restoreColumnFigures(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                          std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t = kReadingTuning);

// A label the OCR read that runs on into a dot leader of periods set apart (in a
// proportional face) takes the leader's periods: the periods are text of the label.
void restoreLeaders(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                    std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t = kReadingTuning);

// What the OCR made of a bullet ("@", "e", "®") becomes the bullet.
void restoreBullet(std::string &text);

} // namespace gridlift
