#include "GridRevisions.h"

#include "CellValue.h"
#include "TextLayerMatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

namespace gridlift {

namespace {

char32_t firstCodePoint(const std::string &s)
{
    if (s.empty())
        return 0;
    const unsigned char c = s[0];
    if (c < 0x80)
        return c;
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    char32_t cp = c & (0x3F >> (len - 1));
    for (int i = 1; i < len && i < int(s.size()); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// "80.000" where the decimal separator is "," ("80,000" where it is "."): digits in
// groups of three behind the separator that is not the thousands one, and nothing else.
bool looksLikeGroupedWithOtherSeparator(const std::string &text, bool decimalComma)
{
    const char sep = decimalComma ? ',' : '.';
    size_t i = 0;
    while (i < text.size() && (text[i] == '-' || text[i] == '('))
        ++i;
    size_t lead = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        ++lead;
    }
    if (lead == 0 || lead > 3)
        return false;
    int groups = 0;
    while (i < text.size() && text[i] == sep) {
        ++i;
        size_t n = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++n;
        }
        if (n != 3)
            return false;
        ++groups;
    }
    if (i < text.size() && text[i] == ')')
        ++i;
    return groups >= 1 && i == text.size();
}

// The first row of data: most of its cells beside the first column hold numbers.
int firstDataRow(const WorkGrid &grid, bool decimalComma, const ReadingTuning &t)
{
    for (int r = 0; r < std::min(grid.rows, t.headerSearchRows); ++r) {
        int filled = 0;
        int numeric = 0;
        for (const WorkCell &w : grid.cells) {
            if (w.row != r || w.texts.empty())
                continue;
            ++filled;
            if (w.col > 0 && parseCellValue(joinedLines(w.texts), decimalComma).type == CellValueType::Number)
                ++numeric;
        }
        if (filled >= 2 && numeric * 2 >= filled - 1 && numeric >= 1)
            return r;
    }
    return -1;
}

} // namespace

// Lower-case start of a continuation line ("education" after "Total spent on").
bool startsLowerCase(const std::string &s)
{
    const char32_t c = firstCodePoint(s);
    if (c >= 'a' && c <= 'z')
        return true;
    if (c >= 0xDF && c <= 0xFF && c != 0xF7)
        return true;
    if (c >= 0x100 && c <= 0x17F)
        return c % 2 == 1;
    if (c >= 0x1EA0 && c <= 0x1EF9)
        return c % 2 == 1;
    return false;
}

namespace {

// Makes cell b (right of or below cell a) part of cell a: line lb of b joins line la
// of a, b's other lines move over, and a grows over b's grid positions.
void joinCells(WorkGrid &grid, size_t a, size_t la, size_t b, size_t lb, bool sideBySide)
{
    LayoutCell &first = grid.cells[a];
    const LayoutCell &second = grid.cells[b];
    LayoutBox &line = first.lines[la];
    const LayoutBox &other = second.lines[lb];
    line = {std::min(line.x0, other.x0), std::min(line.y0, other.y0), std::max(line.x1, other.x1),
            std::max(line.y1, other.y1)};
    for (size_t k = 0; k < second.lines.size(); ++k) {
        if (k != lb)
            first.lines.push_back(second.lines[k]);
    }
    std::sort(first.lines.begin(), first.lines.end(),
              [](const LayoutBox &p, const LayoutBox &q) { return p.y0 < q.y0; });
    if (sideBySide) {
        first.colSpan += second.colSpan;
        first.box.x1 = std::max(first.box.x1, second.box.x1);
        first.ruledRight = second.ruledRight;
    } else {
        first.rowSpan += second.rowSpan;
        first.box.y1 = std::max(first.box.y1, second.box.y1);
        first.ruledBottom = second.ruledBottom;
    }
    grid.cells.erase(grid.cells.begin() + b);
}

} // namespace

// A word of the text layer never runs over a cell boundary: where the layout split one
// between two neighbouring cells of a row without a drawn line between them, the text
// is a heading over both, and the two cells become one.
void joinCellsSplittingWords(WorkGrid &grid, const TextLayerMatch &match)
{
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<LayoutBox> boxes;
        std::vector<std::pair<size_t, size_t>> where;
        for (size_t c = 0; c < grid.cells.size(); ++c) {
            for (size_t l = 0; l < grid.cells[c].lines.size(); ++l) {
                boxes.push_back(grid.cells[c].lines[l]);
                where.push_back({c, l});
            }
        }
        const std::vector<TextLayerMatch::LineText> texts = match.assign(boxes);
        std::map<int, size_t> lineOfWord;
        for (size_t i = 0; i < texts.size() && !changed; ++i) {
            for (int word : texts[i].words) {
                auto [it, fresh] = lineOfWord.insert({word, i});
                if (fresh)
                    continue;
                size_t a = where[it->second].first, b = where[i].first;
                size_t la = where[it->second].second, lb = where[i].second;
                if (std::make_pair(grid.cells[a].row, grid.cells[a].col) > std::make_pair(grid.cells[b].row, grid.cells[b].col)) {
                    std::swap(a, b);
                    std::swap(la, lb);
                }
                LayoutCell &first = grid.cells[a];
                const LayoutCell &second = grid.cells[b];
                // Side by side in a row, or (a word cut by a row boundary) one above the other.
                const bool sideBySide = first.row == second.row && first.rowSpan == second.rowSpan
                    && first.col + first.colSpan == second.col && !first.ruledRight && !second.ruledLeft;
                const bool stacked = first.col == second.col && first.colSpan == second.colSpan
                    && first.row + first.rowSpan == second.row && !first.ruledBottom && !second.ruledTop;
                if (a == b || !(sideBySide || stacked))
                    continue;
                joinCells(grid, a, la, b, lb, sideBySide);
                changed = true;
                break;
            }
        }
    }
}

// A heading with a short line drawn under it (a spanner) heads the columns the line
// spans: where the heading is the only text of its row over those columns, its cell
// is widened to all of them.
void spanHeadingsOverRules(WorkGrid &grid, const ReadingTuning &t)
{
    if (grid.rowsRuled || grid.ruleSpansBelowRow.size() + 1 != size_t(grid.rows)
        || grid.colEdges.size() != size_t(grid.cols) + 1)
        return;
    for (int r = 0; r + 1 < grid.rows && r < t.spannerRows; ++r) {
        for (const auto &[a, b] : grid.ruleSpansBelowRow[r]) {
            int first = -1, last = -1;
            for (int c = 0; c < grid.cols; ++c) {
                const int x0 = grid.colEdges[c], x1 = grid.colEdges[c + 1];
                const int inside = std::min(b, x1) - std::max(a, x0);
                if (inside >= t.spannerColumnShare * (x1 - x0)) {
                    if (first < 0)
                        first = c;
                    last = c;
                }
            }
            // Part of the columns only, with sub-headings of its own under it.
            if (first < 0 || last <= first || (first == 0 && last == grid.cols - 1))
                continue;
            // Sub-headings of two columns or more under it, in the heading lines down to
            // the next drawn line (a sub-heading may be stacked over several lines).
            std::set<int> below;
            for (int rr = r + 1; rr < grid.rows; ++rr) {
                for (const LayoutCell &cell : grid.cells) {
                    if (cell.row == rr && cell.col >= first && cell.col + cell.colSpan - 1 <= last && !cell.lines.empty())
                        below.insert(cell.col);
                }
                if (rr + 1 < grid.rows && grid.ruleBelowRow[rr])
                    break;
            }
            if (below.size() < 2)
                continue;
            // The heading: the text of this row over the span, on one line (a heading cut
            // into pieces by the column boundaries is one heading).
            int heading = -1;
            bool alone = true;
            std::vector<LayoutBox> pieces;
            for (size_t i = 0; i < grid.cells.size(); ++i) {
                const LayoutCell &cell = grid.cells[i];
                if (cell.row != r || cell.rowSpan != 1 || cell.col + cell.colSpan - 1 < first || cell.col > last)
                    continue;
                if (cell.col < first || cell.col + cell.colSpan - 1 > last) {
                    alone = false; // a cell reaching out of the span
                } else if (!cell.lines.empty()) {
                    alone = alone && cell.lines.size() == 1;
                    if (heading < 0)
                        heading = int(i);
                    pieces.push_back(cell.lines.front());
                }
            }
            for (const LayoutBox &p : pieces) {
                const LayoutBox &q = pieces.front();
                alone = alone && std::min(p.y1, q.y1) - std::max(p.y0, q.y0) > std::min(p.height(), q.height()) / 2;
            }
            if (!alone || heading < 0)
                continue;
            WorkCell widened = grid.cells[heading];
            for (const LayoutBox &p : pieces) {
                LayoutBox &line = widened.lines.front();
                line = {std::min(line.x0, p.x0), std::min(line.y0, p.y0), std::max(line.x1, p.x1), std::max(line.y1, p.y1)};
            }
            widened.col = first;
            widened.colSpan = last - first + 1;
            widened.box.x0 = grid.colEdges[first];
            widened.box.x1 = grid.colEdges[last + 1];
            grid.cells.erase(std::remove_if(grid.cells.begin(), grid.cells.end(),
                                            [&](const LayoutCell &cell) {
                                                return cell.row == r && cell.col >= first && cell.col <= last;
                                            }),
                             grid.cells.end());
            grid.cells.push_back(widened);
        }
    }
    std::sort(grid.cells.begin(), grid.cells.end(), [](const LayoutCell &p, const LayoutCell &q) {
        return p.row != q.row ? p.row < q.row : p.col < q.col;
    });
}

// A heading over several columns (centred over them, no line drawn under it) is cut
// by their boundaries at its word gaps. Above the first row of numbers, two
// neighbouring cells whose texts continue one phrase of the text layer (consecutive
// words, an ordinary word gap apart) over columns that both have text below are one.
void joinHeadingPhrases(WorkGrid &grid, const TextLayerMatch &match, bool decimalComma, const ReadingTuning &t)
{
    auto lineTexts = [&](std::vector<std::pair<size_t, size_t>> *where) {
        std::vector<LayoutBox> boxes;
        for (size_t c = 0; c < grid.cells.size(); ++c) {
            for (size_t l = 0; l < grid.cells[c].lines.size(); ++l) {
                boxes.push_back(grid.cells[c].lines[l]);
                where->push_back({c, l});
            }
        }
        return match.assign(boxes);
    };
    std::vector<std::pair<size_t, size_t>> where;
    std::vector<TextLayerMatch::LineText> texts = lineTexts(&where);
    auto numeric = [&](const std::string &text) {
        return parseCellValue(text, decimalComma).type == CellValueType::Number;
    };
    // The first row of data: a label in the first column and a number beside it.
    std::set<int> labelled;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (grid.cells[where[i].first].col == 0 && !texts[i].text.empty())
            labelled.insert(grid.cells[where[i].first].row);
    }
    int dataRow = grid.rows;
    for (size_t i = 0; i < texts.size(); ++i) {
        const LayoutCell &cell = grid.cells[where[i].first];
        if (cell.col > 0 && labelled.count(cell.row) && numeric(texts[i].text))
            dataRow = std::min(dataRow, cell.row);
    }
    if (dataRow >= grid.rows || dataRow < 1)
        return;
    auto filled = [&](int row, int col) {
        for (const LayoutCell &cell : grid.cells) {
            if (cell.row <= row && cell.row + cell.rowSpan > row && cell.col <= col && cell.col + cell.colSpan > col)
                return !cell.lines.empty();
        }
        return false;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < texts.size() && !changed; ++i) {
            for (size_t j = 0; j < texts.size() && !changed; ++j) {
                if (texts[i].words.empty() || texts[j].words.empty())
                    continue;
                const size_t a = where[i].first, b = where[j].first;
                LayoutCell &left = grid.cells[a];
                const LayoutCell &right = grid.cells[b];
                if (a == b || left.row != right.row || left.row + 1 >= dataRow || left.rowSpan != 1
                    || right.rowSpan != 1 || left.col + left.colSpan != right.col || left.ruledRight || right.ruledLeft)
                    continue;
                const LayoutBox &lb = left.lines[where[i].second];
                const LayoutBox &rb = right.lines[where[j].second];
                if (std::min(lb.y1, rb.y1) - std::max(lb.y0, rb.y0) < 0.5 * std::min(lb.height(), rb.height()))
                    continue;
                const double gap = texts[j].wordSpans.front().first - texts[i].wordSpans.back().second;
                if (texts[i].words.back() + 1 != texts[j].words.front() || gap > t.maxLayerWordGap * grid.glyphHeight
                    || numeric(texts[i].text) || numeric(texts[j].text))
                    continue;
                bool under = false;
                for (int c = left.col; c < left.col + left.colSpan; ++c)
                    under = under || filled(left.row + 1, c);
                bool underRight = false;
                for (int c = right.col; c < right.col + right.colSpan; ++c)
                    underRight = underRight || filled(left.row + 1, c);
                if (!under || !underRight)
                    continue;
                joinCells(grid, a, where[i].second, b, where[j].second, true);
                changed = true;
            }
        }
        if (changed) {
            where.clear();
            texts = lineTexts(&where);
        }
    }
}

WorkGrid workGridFromLayout(const TableLayoutResult &layout)
{
    WorkGrid grid;
    grid.rows = layout.rows;
    grid.cols = layout.cols;
    grid.colEdges = layout.colEdges;
    grid.rowEdges = layout.rowEdges;
    for (const LayoutCell &cell : layout.cells) {
        WorkCell w;
        static_cast<LayoutCell &>(w) = cell;
        grid.cells.push_back(w);
    }
    grid.ruleBelowRow = layout.ruleBelowRow;
    grid.fullRuleBelowRow = layout.fullRuleBelowRow;
    grid.ruleSpansBelowRow = layout.ruleSpansBelowRow;
    for (bool b : layout.ruleBelowRow)
        grid.anyRuleBetweenRows = grid.anyRuleBetweenRows || b;
    grid.leaders = layout.leaders;
    grid.columnsRuled = layout.columnsRuled;
    grid.rowsRuled = layout.rowsRuled;
    grid.glyphHeight = layout.glyphHeight;
    return grid;
}

const TypedLeader *leaderAfter(const WorkGrid &grid, size_t cell, const LayoutBox &line, const ReadingTuning &t)
{
    const double reach = t.leaderStartReach * grid.glyphHeight;
    for (const TypedLeader &leader : grid.leaders) {
        const LayoutBox &b = leader.box;
        if (line.cy() >= b.y0 && line.cy() < b.y1 && b.x0 >= line.x0 && b.x0 <= line.x1 + reach && b.x1 > line.x1
            && b.x1 <= grid.cells[cell].box.x1)
            return &leader;
    }
    return nullptr;
}

std::string joinedLines(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines) {
        if (!s.empty())
            s += '\n';
        s += l;
    }
    return s;
}

void fillTexts(WorkGrid &grid, const std::vector<std::pair<int, int>> &owner,
               const std::vector<OcrEnginePool::Text> &texts)
{
    for (WorkCell &cell : grid.cells)
        cell.texts.resize(cell.lines.size());
    for (size_t i = 0; i < owner.size(); ++i) {
        WorkCell &cell = grid.cells[owner[i].first];
        cell.texts[owner[i].second] = texts[i].text;
        const double weight = std::max<size_t>(1, texts[i].text.size());
        cell.confSum += texts[i].confidence * weight;
        cell.confWeight += weight;
    }
    for (WorkCell &cell : grid.cells)
        cell.texts.erase(std::remove(cell.texts.begin(), cell.texts.end(), std::string()), cell.texts.end());
}

void noteLetterGaps(WorkGrid &grid, const std::vector<std::pair<int, int>> &owner,
                    const std::vector<std::vector<int>> &inkColumns)
{
    for (WorkCell &cell : grid.cells)
        cell.letterGaps.assign(cell.lines.size(), 0);
    for (size_t i = 0; i < owner.size() && i < inkColumns.size(); ++i) {
        std::vector<int> gaps;
        const std::vector<int> &x = inkColumns[i];
        for (size_t k = 1; k < x.size(); ++k) {
            if (x[k] > x[k - 1] + 1)
                gaps.push_back(x[k] - x[k - 1] - 1);
        }
        if (gaps.empty())
            continue;
        // Letters outnumber words: the middle gap is one between letters.
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        WorkCell &cell = grid.cells[owner[i].first];
        if (size_t(owner[i].second) < cell.letterGaps.size())
            cell.letterGaps[owner[i].second] = gaps[gaps.size() / 2];
    }
}

namespace {

// The header rows above dataRow regrouped: each heading spanning columns (a group
// heading; one stacked over another of the same columns is its second line) is a row
// under the group headings over its own columns, and the heading lines of each column
// are one cell under the group headings over it, reaching down to the header's end.
void regroupHeader(WorkGrid &grid, int dataRow, const ReadingTuning &t)
{
    std::vector<WorkCell> header;
    std::vector<WorkCell> rest;
    for (WorkCell &w : grid.cells)
        (w.row < dataRow ? header : rest).push_back(w);
    std::sort(header.begin(), header.end(), [](const WorkCell &a, const WorkCell &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    // A lone heading over a line of headings in every column beside the first, centred
    // over them and with no line drawn under it, heads them all; pieces of it on one
    // text line that the column boundaries cut apart are one heading.
    for (int r = 0; r + 1 < dataRow && grid.cols >= 3; ++r) {
        if (grid.ruleBelowRow[r])
            continue;
        std::vector<size_t> inRow;
        int under = 0, x0 = 1 << 30, x1 = -1;
        bool plain = true;
        for (size_t i = 0; i < header.size(); ++i) {
            const WorkCell &w = header[i];
            if (w.row == r && !w.texts.empty())
                inRow.push_back(i);
            plain = plain && !(w.row < r && w.row + w.rowSpan > r);
            if (w.row == r + 1 && w.col >= 1 && w.colSpan == 1 && !w.texts.empty()) {
                ++under;
                for (const LayoutBox &l : w.lines)
                    x0 = std::min(x0, l.x0), x1 = std::max(x1, l.x1);
            }
        }
        if (!plain || inRow.empty() || under != grid.cols - 1 || x1 < x0)
            continue;
        int h0 = 1 << 30, h1 = -1;
        bool oneLine = true;
        for (size_t i : inRow) {
            const WorkCell &w = header[i];
            oneLine = oneLine && w.col >= 1 && w.rowSpan == 1 && w.lines.size() == 1 && w.texts.size() == 1
                && 2 * (std::min(w.lines.front().y1, header[inRow.front()].lines.front().y1)
                        - std::max(w.lines.front().y0, header[inRow.front()].lines.front().y0))
                    > std::min(w.lines.front().height(), header[inRow.front()].lines.front().height());
            // Pieces of one phrase lie a word gap apart, not a column gap.
            if (oneLine && h1 >= 0 && w.lines.front().x0 - h1 > t.cutPhraseGap * grid.glyphHeight)
                oneLine = false;
            h0 = std::min(h0, w.lines.empty() ? h0 : w.lines.front().x0);
            h1 = std::max(h1, w.lines.empty() ? h1 : w.lines.front().x1);
        }
        if (!oneLine || h1 < h0 || std::abs((h0 + h1) / 2.0 - (x0 + x1) / 2.0) > t.loneHeadingCentring * (x1 - x0) / (grid.cols - 1))
            continue;
        WorkCell &lone = header[inRow.front()];
        for (size_t k = 1; k < inRow.size(); ++k) {
            const WorkCell &piece = header[inRow[k]];
            // A cut no wider than the gaps between the letters beside it falls inside a word.
            const int gap = piece.lines.front().x0 - lone.lines.front().x1;
            int letterGap = 0;
            for (const WorkCell *w : {static_cast<const WorkCell *>(&lone), &piece})
                letterGap = std::max(letterGap, w->letterGaps.empty() ? 0 : w->letterGaps.front());
            const bool inWord = letterGap > 0 && gap <= t.cutWordLetterGaps * letterGap;
            lone.texts.front() += (inWord ? "" : " ") + piece.texts.front();
            LayoutBox &line = lone.lines.front();
            const LayoutBox &p = piece.lines.front();
            line = {std::min(line.x0, p.x0), std::min(line.y0, p.y0), std::max(line.x1, p.x1), std::max(line.y1, p.y1)};
            lone.confSum += piece.confSum;
            lone.confWeight += piece.confWeight;
        }
        lone.col = 1;
        lone.colSpan = grid.cols - 1;
        lone.box.x0 = grid.colEdges[1];
        lone.box.x1 = grid.colEdges[grid.cols];
        const WorkCell kept = lone;
        header.erase(std::remove_if(header.begin(), header.end(), [&](const WorkCell &w) { return w.row == r && w.col >= 1; }),
                     header.end());
        header.push_back(kept);
        std::sort(header.begin(), header.end(), [](const WorkCell &a, const WorkCell &b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
    }
    auto isGroup = [](const WorkCell &w) { return w.colSpan > 1 && !w.texts.empty(); };
    auto overlap = [](const WorkCell &a, const WorkCell &b) {
        return a.col < b.col + b.colSpan && b.col < a.col + a.colSpan;
    };
    std::vector<WorkCell> groups;
    std::vector<int> bottom; // grid row under each group heading's last line
    for (const WorkCell &w : header) {
        if (!isGroup(w))
            continue;
        bool continued = false;
        for (size_t g = groups.size(); g-- > 0 && !continued;) {
            if (!overlap(groups[g], w))
                continue;
            if (groups[g].col == w.col && groups[g].colSpan == w.colSpan && bottom[g] == w.row) {
                groups[g].texts.insert(groups[g].texts.end(), w.texts.begin(), w.texts.end());
                groups[g].confSum += w.confSum;
                groups[g].confWeight += w.confWeight;
                groups[g].box.y1 = std::max(groups[g].box.y1, w.box.y1);
                bottom[g] = w.row + w.rowSpan;
                continued = true;
            }
            break; // the nearest group above decides
        }
        if (!continued) {
            groups.push_back(w);
            bottom.push_back(w.row + w.rowSpan);
        }
    }
    // Levels: how many group headings lie over a group heading's columns.
    std::vector<int> level(groups.size(), 0);
    int levels = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        for (size_t h = 0; h < g; ++h)
            level[g] = std::max(level[g], overlap(groups[h], groups[g]) && groups[h].row < groups[g].row ? level[h] + 1 : 0);
        levels = std::max(levels, level[g] + 1);
    }
    const int headerRows = levels + 1;
    // Row edges: each level ends under the lowest of its group headings.
    std::vector<int> edges{grid.rowEdges[0]};
    for (int l = 0; l < levels; ++l) {
        int end = -1;
        for (size_t g = 0; g < groups.size(); ++g) {
            if (level[g] == l)
                end = std::max(end, bottom[g]);
        }
        if (end <= 0 || end >= dataRow || grid.rowEdges[end] <= edges.back())
            return; // levels that do not lie one under another: not a header of groups
        edges.push_back(grid.rowEdges[end]);
    }
    std::vector<WorkCell> merged;
    auto add = [&](int row, int col, int rowSpan, int colSpan, const WorkCell &piece) {
        for (WorkCell &m : merged) {
            if (m.row == row && m.col == col) {
                m.texts.insert(m.texts.end(), piece.texts.begin(), piece.texts.end());
                m.confSum += piece.confSum;
                m.confWeight += piece.confWeight;
                m.box.x0 = std::min(m.box.x0, piece.box.x0);
                m.box.y0 = std::min(m.box.y0, piece.box.y0);
                m.box.x1 = std::max(m.box.x1, piece.box.x1);
                m.box.y1 = std::max(m.box.y1, piece.box.y1);
                return;
            }
        }
        WorkCell w = piece;
        w.row = row;
        w.col = col;
        w.rowSpan = rowSpan;
        w.colSpan = colSpan;
        merged.push_back(w);
    };
    for (size_t g = 0; g < groups.size(); ++g)
        add(level[g], groups[g].col, 1, groups[g].colSpan, groups[g]);
    for (const WorkCell &w : header) {
        if (isGroup(w))
            continue;
        int over = 0;
        int top = -1; // the highest group heading over the column
        for (size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].col <= w.col && groups[g].col + groups[g].colSpan > w.col) {
                ++over;
                if (top < 0 || groups[g].row < groups[top].row)
                    top = int(g);
            }
        }
        if (top >= 0 && w.row < groups[top].row) {
            if (!w.texts.empty())
                add(level[top], groups[top].col, 1, groups[top].colSpan, w); // above the group: part of its text
            continue;
        }
        add(over, w.col, headerRows - over, w.colSpan, w);
    }
    for (WorkCell &w : rest)
        w.row = w.row - dataRow + headerRows;
    grid.cells = merged;
    grid.cells.insert(grid.cells.end(), rest.begin(), rest.end());
    edges.insert(edges.end(), grid.rowEdges.begin() + dataRow, grid.rowEdges.end());
    grid.rowEdges = edges;
    std::vector<bool> below(headerRows - 1, false);
    below.insert(below.end(), grid.ruleBelowRow.begin() + (dataRow - 1), grid.ruleBelowRow.end());
    grid.ruleBelowRow = below;
    grid.rows = grid.rows - dataRow + headerRows;
}

} // namespace

void mergeStackedHeader(WorkGrid &grid, bool decimalComma, const ReadingTuning &t)
{
    // A header of several text lines above the first row of numbers: its cells are
    // the columns' stacked header lines, one cell each; a header spanning several
    // columns makes a second header row under it.
    if (!grid.rowsRuled && grid.rows > 2) {
        int dataRow = firstDataRow(grid, decimalComma, t);
        // A line across the table under the first lines ends the header, whatever
        // the header holds (sub-headings are often numbers: "$10,000", "2007").
        std::vector<bool> fullBelow = grid.fullRuleBelowRow;
        // A line that leaves the first column out is a spanner under group headings,
        // inside the header rather than under it.
        for (size_t r = 0; r < fullBelow.size() && r < grid.ruleSpansBelowRow.size(); ++r) {
            if (!fullBelow[r] || grid.colEdges.size() < 2)
                continue;
            const int x0 = grid.colEdges[0], x1 = grid.colEdges[1];
            int covered = 0;
            for (const auto &[a, b] : grid.ruleSpansBelowRow[r])
                covered += std::max(0, std::min(b, x1) - std::max(a, x0));
            fullBelow[r] = covered >= t.firstColumnRuleShare * (x1 - x0);
        }
        for (int r = 0; r < std::min(grid.rows - 1, t.headerRuleRows); ++r) {
            if (fullBelow[r]) {
                if (r >= 1)
                    dataRow = r + 1;
                break;
            }
        }
        std::set<int> spanRows;
        for (const WorkCell &w : grid.cells) {
            if (w.row < dataRow && w.colSpan > 1 && !w.texts.empty())
                spanRows.insert(w.row);
        }
        bool ruledInside = false;
        for (int r = 0; r + 1 < dataRow; ++r)
            ruledInside = ruledInside || fullBelow[r];
        // Without a spanning cell, an upper line with far fewer cells than the last
        // header line holds group headings over columns: those stay a row of their own.
        bool groupHeadings = false;
        if (spanRows.empty() && dataRow >= 2) {
            std::vector<int> filled(dataRow, 0);
            for (const WorkCell &w : grid.cells) {
                if (w.row < dataRow && !w.texts.empty())
                    ++filled[w.row];
            }
            for (int r = 0; r + 1 < dataRow; ++r)
                groupHeadings = groupHeadings || (filled[r] >= 2 && 3 * filled[r] <= filled[dataRow - 1]);
        }
        // Without such a line the header's extent is a guess: its lines stay rows.
        bool headerClosed = false;
        for (int r = 0; r < std::min(grid.rows - 1, t.headerRuleRows); ++r)
            headerClosed = headerClosed || fullBelow[r];
        if (!headerClosed)
            dataRow = -1;
        if (dataRow >= 2 && !ruledInside && !groupHeadings)
            regroupHeader(grid, dataRow, t);
    }
}

void joinStackedHeadingLines(WorkGrid &grid, bool decimalComma, const ReadingTuning &t)
{
    if (grid.rowsRuled)
        return;
    const int dataRow = firstDataRow(grid, decimalComma, t);
    if (dataRow < 2)
        return;
    auto cellsOf = [&](int r) {
        std::vector<WorkCell *> out;
        for (WorkCell &w : grid.cells) {
            if (w.row == r)
                out.push_back(&w);
        }
        return out;
    };
    auto spanned = [&](int r) {
        for (const WorkCell &w : grid.cells) {
            if (w.row <= r && w.row + w.rowSpan > r && (w.rowSpan > 1 || (w.row == r && w.colSpan > 1 && !w.texts.empty())))
                return true;
        }
        return false;
    };
    // Text-line extents of a row, for the spacing between rows.
    auto extent = [&](int r, int *top, int *bottom) {
        *top = 1 << 30;
        *bottom = -1;
        for (WorkCell *w : cellsOf(r)) {
            for (const LayoutBox &l : w->lines) {
                *top = std::min(*top, l.y0);
                *bottom = std::max(*bottom, l.y1);
            }
        }
        return *bottom >= 0;
    };
    // The body's spacing between rows: lines closer than that belong to one heading.
    std::vector<double> gaps;
    for (int r = dataRow; r + 1 < grid.rows; ++r) {
        int t0, b0, t1, b1;
        if (extent(r, &t0, &b0) && extent(r + 1, &t1, &b1))
            gaps.push_back(t1 - b0);
    }
    if (gaps.size() < 2)
        return;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double bodyGap = gaps[gaps.size() / 2];
    for (int r = dataRow - 2; r >= 0; --r) {
        if (grid.ruleBelowRow[r] || spanned(r) || spanned(r + 1))
            continue;
        int t0, b0, t1, b1;
        if (!extent(r, &t0, &b0) || !extent(r + 1, &t1, &b1) || t1 - b0 > t.stackedHeadingGap * bodyGap)
            continue;
        // Every heading line of the upper row sits over a heading of the lower one, and
        // the lower row has headings of its own beside them.
        std::vector<WorkCell *> upper = cellsOf(r), lower = cellsOf(r + 1);
        int filledUpper = 0, filledLower = 0;
        bool over = true;
        for (WorkCell *u : upper) {
            if (u->texts.empty())
                continue;
            ++filledUpper;
            bool found = false;
            for (WorkCell *l : lower)
                found = found || (l->col == u->col && l->colSpan == u->colSpan && !l->texts.empty());
            over = over && found;
        }
        // Marks without a letter or digit (a bit of a rule read as "|") are no heading.
        auto worded = [](const WorkCell *w) {
            for (const std::string &line : w->texts) {
                for (unsigned char c : line) {
                    if (std::isalnum(c) || c >= 0x80)
                        return true;
                }
            }
            return false;
        };
        for (WorkCell *l : lower)
            filledLower += worded(l);
        // Neighbouring pieces a word gap apart are one heading over several columns, cut
        // by their boundaries, not headings of their own.
        auto span = [](const WorkCell *w) {
            std::pair<int, int> x{1 << 30, -1};
            for (const LayoutBox &b : w->lines)
                x = {std::min(x.first, b.x0), std::max(x.second, b.x1)};
            return x;
        };
        for (WorkCell *a : upper) {
            for (WorkCell *b : upper) {
                if (!a->texts.empty() && !b->texts.empty() && a->col + a->colSpan == b->col
                    && span(b).first - span(a).second < t.cutPhraseGap * grid.glyphHeight)
                    over = false;
            }
        }
        if (!filledUpper || !over || filledUpper >= filledLower)
            continue;
        for (WorkCell *l : lower) {
            for (WorkCell *u : upper) {
                if (u->col != l->col)
                    continue;
                l->texts.insert(l->texts.begin(), u->texts.begin(), u->texts.end());
                l->lines.insert(l->lines.begin(), u->lines.begin(), u->lines.end());
                l->confSum += u->confSum;
                l->confWeight += u->confWeight;
                l->box.y0 = std::min(l->box.y0, u->box.y0);
                l->ruledTop = u->ruledTop;
            }
        }
        grid.cells.erase(std::remove_if(grid.cells.begin(), grid.cells.end(), [&](const WorkCell &w) { return w.row == r; }),
                         grid.cells.end());
        for (WorkCell &w : grid.cells) {
            if (w.row > r)
                --w.row;
        }
        grid.rowEdges.erase(grid.rowEdges.begin() + r + 1);
        grid.ruleBelowRow.erase(grid.ruleBelowRow.begin() + r);
        --grid.rows;
    }
}

void joinContinuationLines(WorkGrid &grid, bool decimalComma)
{
    // Without drawn row lines every text line started as a row: join the lines that
    // continue the cell text of the line above (wrapped labels, multi-line headers).
    if (!grid.rowsRuled) {
        auto rowCells = [&](int r) {
            std::vector<WorkCell *> out;
            for (WorkCell &w : grid.cells) {
                if (w.row == r)
                    out.push_back(&w);
            }
            return out;
        };
        auto plainRow = [&](int r) {
            for (WorkCell &w : grid.cells) {
                if (w.row <= r && w.row + w.rowSpan > r && w.rowSpan > 1)
                    return false;
            }
            return true;
        };
        // In a table without a drawn line, a line with blanks under filled cells is a row
        // of its own (items listed under one another) unless all of it starts in lower case.
        const bool anyRule = grid.anyRuleBetweenRows;
        for (int r = 1; r < grid.rows;) {
            bool join = false;
            if (!grid.ruleBelowRow[r - 1] && plainRow(r - 1) && plainRow(r)) {
                std::set<int> filledP, filledL;
                bool lText = true;
                bool lLower = true;
                std::string lFirst;
                bool spansDiffer = false;
                for (WorkCell *w : rowCells(r - 1)) {
                    if (!w->texts.empty())
                        filledP.insert(w->col);
                }
                for (WorkCell *w : rowCells(r)) {
                    if (w->texts.empty())
                        continue;
                    filledL.insert(w->col);
                    const CellValue v = parseCellValue(joinedLines(w->texts), decimalComma);
                    if (v.type == CellValueType::Number)
                        lText = false;
                    if (w->col == 0)
                        lFirst = w->texts.front();
                    lLower = lLower && startsLowerCase(w->texts.front());
                    // Both rows must agree on where their cells start.
                    bool found = false;
                    for (WorkCell *p : rowCells(r - 1))
                        found = found || (p->col == w->col && p->colSpan == w->colSpan);
                    spansDiffer = spansDiffer || !found;
                }
                const bool subset = std::includes(filledP.begin(), filledP.end(), filledL.begin(), filledL.end());
                if (!filledL.empty() && !spansDiffer) {
                    if (lText && subset) {
                        if (!filledL.count(0))
                            join = filledL.size() < filledP.size() && (anyRule || lLower);
                        else
                            join = startsLowerCase(lFirst);
                    }
                    // A label wrapped over two lines whose values sit on the last one.
                    if (!join && filledP.size() == 1 && filledP.count(0) && filledL.count(0) && startsLowerCase(lFirst)) {
                        join = true;
                    }
                }
            }
            if (!join) {
                ++r;
                continue;
            }
            for (WorkCell *l : rowCells(r)) {
                WorkCell *target = nullptr;
                for (WorkCell *p : rowCells(r - 1))
                    if (p->col == l->col)
                        target = p;
                if (!target)
                    continue;
                target->texts.insert(target->texts.end(), l->texts.begin(), l->texts.end());
                target->confSum += l->confSum;
                target->confWeight += l->confWeight;
                target->box.y1 = std::max(target->box.y1, l->box.y1);
                target->ruledBottom = l->ruledBottom;
                target->lines.insert(target->lines.end(), l->lines.begin(), l->lines.end());
                l->row = -1;
            }
            grid.cells.erase(std::remove_if(grid.cells.begin(), grid.cells.end(), [](const WorkCell &w) { return w.row < 0; }),
                        grid.cells.end());
            for (WorkCell &w : grid.cells) {
                if (w.row > r)
                    --w.row;
            }
            grid.rowEdges.erase(grid.rowEdges.begin() + r);
            grid.ruleBelowRow.erase(grid.ruleBelowRow.begin() + (r - 1));
            --grid.rows;
        }
    }
}

void splitRunTogetherNumbers(WorkGrid &grid, bool decimalComma, const ReadingTuning &t)
{
    // Two numbers on one line of a cell, beside an empty cell of a column of numbers:
    // the column boundary fell on the wrong side of the second (or the first) number.
    {
        auto numberCount = [&](int col) {
            int n = 0;
            for (const WorkCell &w : grid.cells)
                n += w.col == col && w.colSpan == 1 && w.texts.size() == 1
                    && parseCellValue(w.texts.front(), decimalComma).type == CellValueType::Number;
            return n;
        };
        auto cellAt = [&](int row, int col) -> WorkCell * {
            for (WorkCell &w : grid.cells) {
                if (w.row <= row && w.row + w.rowSpan > row && w.col <= col
                    && w.col + w.colSpan > col)
                    return &w;
            }
            return nullptr;
        };
        const size_t count = grid.cells.size();
        for (size_t i = 0; i < count; ++i) {
            WorkCell &w = grid.cells[i];
            if (w.texts.size() != 1 || w.colSpan > 2 || w.rowSpan != 1)
                continue;
            const std::string &line = w.texts.front();
            const size_t space = line.find(' ');
            if (space == std::string::npos || line.find(' ', space + 1) != std::string::npos)
                continue;
            const std::string first = line.substr(0, space), second = line.substr(space + 1);
            // Footnote marks ("10,000 (1)") are not a second number.
            auto digits = [](const std::string &t) {
                return std::count_if(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
            };
            if (parseCellValue(first, decimalComma).type != CellValueType::Number
                || parseCellValue(second, decimalComma).type != CellValueType::Number || digits(first) < t.minRunTogetherDigits
                || digits(second) < t.minRunTogetherDigits)
                continue;
            if (w.colSpan == 2) {
                // Run together over two columns of numbers: one number each.
                if (2 * numberCount(w.col) < grid.rows - 1 || 2 * numberCount(w.col + 1) < grid.rows - 1)
                    continue;
                WorkCell right = w;
                right.col = w.col + 1;
                right.colSpan = 1;
                right.box.x0 = grid.colEdges[right.col];
                right.texts = {second};
                w.colSpan = 1;
                w.box.x1 = grid.colEdges[right.col];
                w.texts = {first};
                grid.cells.push_back(right);
                continue;
            }
            for (int side : {1, -1}) {
                WorkCell *other = cellAt(w.row, w.col + side);
                if (!other || !other->texts.empty() || other->colSpan != 1 || other->rowSpan != 1
                    || 2 * numberCount(w.col + side) < grid.rows - 1)
                    continue;
                other->texts = {side > 0 ? second : first};
                w.texts = {side > 0 ? first : second};
                other->confSum = w.confSum / 2;
                other->confWeight = w.confWeight / 2;
                w.confSum /= 2;
                w.confWeight /= 2;
                break;
            }
        }
    }
}

namespace {

// Parentheses mark negatives (accounting) among plain numbers. A column whose numbers
// are all in parentheses uses them as a notation (shares, errors beside counts): its
// numbers stay text as printed rather than turn negative.
void keepParenthesisedNotations(TableModel &model)
{
    auto parenthesised = [](const std::string &text) {
        return text.size() > 2 && text.front() == '(' && text.back() == ')';
    };
    std::vector<int> inParentheses(model.cols, 0), plain(model.cols, 0);
    for (const TableCell &cell : model.cells) {
        if (cell.type != CellValueType::Number || cell.colSpan != 1 || cell.col < 0 || cell.col >= model.cols)
            continue;
        ++(parenthesised(cell.text) ? inParentheses : plain)[cell.col];
    }
    for (TableCell &cell : model.cells) {
        if (cell.type != CellValueType::Number || cell.colSpan != 1 || cell.col < 0 || cell.col >= model.cols)
            continue;
        if (inParentheses[cell.col] >= 2 && plain[cell.col] == 0) {
            cell.type = CellValueType::Text;
            cell.number = 0.0;
            cell.numberFormat.clear();
        }
    }
}

} // namespace

TableModel modelFromGrid(const WorkGrid &grid, double scale, bool decimalComma)
{
    TableModel model;
    // The model, in picture coordinates.
    model.rows = grid.rows;
    model.cols = grid.cols;
    model.ruled = grid.columnsRuled && grid.rowsRuled;
    for (int x : grid.colEdges)
        model.colEdges.push_back(int(std::lround(x / scale)));
    for (int y : grid.rowEdges)
        model.rowEdges.push_back(int(std::lround(y / scale)));
    for (const WorkCell &w : grid.cells) {
        TableCell cell;
        cell.row = w.row;
        cell.col = w.col;
        cell.rowSpan = w.rowSpan;
        cell.colSpan = w.colSpan;
        cell.text = joinedLines(w.texts);
        cell.lineCount = int(w.texts.size());
        cell.ruledTop = w.ruledTop;
        cell.ruledBottom = w.ruledBottom;
        cell.ruledLeft = w.ruledLeft;
        cell.ruledRight = w.ruledRight;
        cell.box = {int(w.box.x0 / scale), int(w.box.y0 / scale),
                    int(w.box.width() / scale), int(w.box.height() / scale)};
        if (!cell.text.empty()) {
            cell.confidence = w.confWeight > 0 ? float(w.confSum / w.confWeight) : 0.0f;
            const CellValue value = parseCellValue(cell.text, decimalComma);
            cell.type = value.type;
            cell.number = value.number;
            cell.numberFormat = value.numberFormat;
        }
        model.cells.push_back(cell);
    }
    keepParenthesisedNotations(model);
    return model;
}

namespace {

// What a number's separators say about its decimal mark: 1 a comma, -1 a point, 0 nothing
// ("1,234" reads both ways).
int decimalEvidence(const std::string &text)
{
    std::vector<std::pair<char, int>> seps; // separator, digits after it up to the next
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ',' && text[i] != '.')
            continue;
        int digits = 0;
        while (i + 1 + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1 + digits])))
            ++digits;
        seps.push_back({text[i], digits});
    }
    if (seps.empty())
        return 0;
    const char last = seps.back().first;
    for (const auto &s : seps) {
        if (s.first != last)
            return last == ',' ? 1 : -1; // both kinds: the last one is the decimal mark
    }
    if (seps.size() >= 2)
        return last == ',' ? -1 : 1; // one kind, repeated: thousands
    if (seps.back().second != 3)
        return last == ',' ? 1 : -1; // not a group of three: the decimal mark
    // Digits before it that cannot start a number grouped in thousands ("1234,567", "0,125").
    const size_t at = text.find(last);
    size_t lead = 0;
    while (lead < at && std::isdigit(static_cast<unsigned char>(text[at - 1 - lead])))
        ++lead;
    if (lead > 3 || (lead == 1 && text[at - 1] == '0'))
        return last == ',' ? 1 : -1;
    return 0;
}

} // namespace

void chooseDecimalMarks(TableModel &model, bool decimalComma)
{
    std::vector<int> columnVote(model.cols, 0);
    int tableVote = 0;
    for (const TableCell &cell : model.cells) {
        if (cell.type != CellValueType::Number || cell.col < 0 || cell.col >= model.cols)
            continue;
        const int e = decimalEvidence(cell.text);
        columnVote[cell.col] += e;
        tableVote += e;
    }
    for (TableCell &cell : model.cells) {
        if (cell.text.empty() || cell.col < 0 || cell.col >= model.cols || decimalEvidence(cell.text) != 0)
            continue;
        const int vote = columnVote[cell.col] != 0 ? columnVote[cell.col] : tableVote;
        const bool comma = vote > 0 ? true : vote < 0 ? false : decimalComma;
        if (comma == decimalComma)
            continue;
        const CellValue value = parseCellValue(cell.text, comma);
        if (value.type == CellValueType::Number && cell.type == CellValueType::Number) {
            cell.number = value.number;
            cell.numberFormat = value.numberFormat;
        }
    }
}

void regroupThousands(TableModel &model, bool decimalComma)
{
    for (int col = 0; col < model.cols; ++col) {
        int grouped = 0;
        std::vector<TableCell *> doubtful;
        for (TableCell &cell : model.cells) {
            if (cell.col != col || cell.colSpan != 1 || cell.type != CellValueType::Number)
                continue;
            if (cell.numberFormat.find("#,##0") != std::string::npos && cell.numberFormat.find('.') == std::string::npos)
                ++grouped;
            else if (looksLikeGroupedWithOtherSeparator(cell.text, decimalComma))
                doubtful.push_back(&cell);
        }
        if (grouped < 2 || doubtful.empty() || grouped <= int(doubtful.size()))
            continue;
        for (TableCell *cell : doubtful) {
            const CellValue value = parseCellValue(cell->text, !decimalComma);
            if (value.type == CellValueType::Number) {
                cell->number = value.number;
                cell->numberFormat = value.numberFormat;
            }
        }
    }
}

} // namespace gridlift
