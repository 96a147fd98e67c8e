#pragma once

// Revisions of the grid the layout found, as functions on one working grid: those
// before reading use the structure and the text layer, those after reading use the
// cells' texts as well. Each keeps the grid consistent (rows, edges and rule flags
// in step, anchor cells without overlap).

#include "OcrEnginePool.h"
#include "TableLayout.h"
#include "TableModel.h"
#include "TableTuning.h"

#include <string>
#include <utility>
#include <vector>

namespace gridlift {

class TextLayerMatch;

// A cell of the working grid: its layout (box, span, text-line boxes) and, once read,
// the texts of its lines with their confidence.
struct WorkCell : LayoutCell {
    std::vector<std::string> texts; // read lines, parallel to lines until revisions join cells
    std::vector<int> letterGaps;    // per line: its commonest gap between marks, pixels (0: none)
    double confSum = 0;
    double confWeight = 0;
};

struct WorkGrid {
    int rows = 0;
    int cols = 0;
    std::vector<int> colEdges;
    std::vector<int> rowEdges;
    std::vector<WorkCell> cells;
    std::vector<bool> ruleBelowRow; // rows - 1 entries, kept in step with the rows
    // As the layout found them, for the rows it found:
    std::vector<bool> fullRuleBelowRow;
    std::vector<std::vector<std::pair<int, int>>> ruleSpansBelowRow;
    bool anyRuleBetweenRows = false;
    std::vector<TypedLeader> leaders; // as the layout found them
    bool columnsRuled = false;
    bool rowsRuled = false;
    double glyphHeight = 0.0;
};

WorkGrid workGridFromLayout(const TableLayoutResult &layout);

// The dot leader a line of a cell runs on into: one that starts where the line ends and
// ends inside the cell; null if there is none.
const TypedLeader *leaderAfter(const WorkGrid &grid, size_t cell, const LayoutBox &line,
                               const ReadingTuning &t = kReadingTuning);

// The cell texts: texts[i] is the reading of line owner[i] (cell, line); empty
// readings are dropped.
void fillTexts(WorkGrid &grid, const std::vector<std::pair<int, int>> &owner,
               const std::vector<OcrEnginePool::Text> &texts);

// Each line's gap between its letters, from the x of the columns with ink of line owner[i].
void noteLetterGaps(WorkGrid &grid, const std::vector<std::pair<int, int>> &owner,
                    const std::vector<std::vector<int>> &inkColumns);

// Before reading.
void spanHeadingsOverRules(WorkGrid &grid, const ReadingTuning &t = kReadingTuning);
void joinCellsSplittingWords(WorkGrid &grid, const TextLayerMatch &match);
void joinHeadingPhrases(WorkGrid &grid, const TextLayerMatch &match, bool decimalComma,
                        const ReadingTuning &t = kReadingTuning);

// After reading.
void mergeStackedHeader(WorkGrid &grid, bool decimalComma, const ReadingTuning &t = kReadingTuning);
// Heading lines stacked over headings of the next line, as close as lines of one cell
// and closer than the body's rows, are the upper lines of those headings.
void joinStackedHeadingLines(WorkGrid &grid, bool decimalComma, const ReadingTuning &t = kReadingTuning);
void joinContinuationLines(WorkGrid &grid, bool decimalComma);
void splitRunTogetherNumbers(WorkGrid &grid, bool decimalComma, const ReadingTuning &t = kReadingTuning);

// The model in picture coordinates (working-picture positions divided by scale).
TableModel modelFromGrid(const WorkGrid &grid, double scale, bool decimalComma);
// The decimal mark of numbers that read both ways ("37,269") follows the numbers of
// their column that show it ("42,183.91"), else those of the table, else the language.
void chooseDecimalMarks(TableModel &model, bool decimalComma);
// A column of whole numbers with thousands separators: a number there that reads as
// three decimals behind the other separator is read with the separators swapped.
void regroupThousands(TableModel &model, bool decimalComma);

// Lower-case start of a continuation line ("education" after "Total spent on").
bool startsLowerCase(const std::string &s);
std::string joinedLines(const std::vector<std::string> &lines);

} // namespace gridlift
