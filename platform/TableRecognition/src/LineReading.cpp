#include "LineReading.h"

#include "PictureTextLayer.h"
#include "PixelOps.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

namespace gridlift {

namespace {

// A line crop's ink and the boxes of its marks (8-connected components).
struct LineInk {
    PixPtr binary;
    std::vector<LayoutBox> marks;
    int height = 0;
};

LineInk lineInk(Pix *line)
{
    LineInk ink;
    const int t = darkThreshold(line);
    ink.binary.reset(pixThresholdToBinary(line, t < 0 ? 128 : t));
    if (ink.binary)
        ink.marks = componentBoxes(ink.binary.get());
    ink.height = pixGetHeight(line);
    return ink;
}

bool startsWithBullet(const LineInk &ink, double glyph)
{
    if (!ink.binary)
        return false;
    const LayoutBox *first = nullptr;
    for (const LayoutBox &b : ink.marks) {
        if (std::max(b.width(), b.height()) < 0.15 * glyph)
            continue; // a speck
        if (!first || b.x0 < first->x0)
            first = &b;
    }
    if (!first)
        return false;
    int next = 1 << 30;
    for (const LayoutBox &b : ink.marks) {
        if (&b != first && std::max(b.width(), b.height()) >= 0.15 * glyph && b.x0 >= first->x1)
            next = std::min(next, b.x0);
    }
    const int fw = first->width(), fh = first->height();
    if (fh < 0.25 * glyph || fh > 1.5 * glyph || fw < 0.7 * fh || fw > 1.4 * fh || next - first->x1 < 0.25 * glyph)
        return false;
    BOX *box = boxCreate(first->x0, first->y0, fw, fh);
    PixPtr blob(pixClipRectangle(ink.binary.get(), box, nullptr));
    boxDestroy(&box);
    l_int32 count = 0;
    if (!blob || pixCountPixels(blob.get(), &count, nullptr) != 0)
        return false;
    return count >= 0.7 * fw * fh; // a disc fills 0.79 of its box, a letter "o" or "e" about half
}

std::vector<double> dashLengths(const LineInk &ink, double glyph, const ReadingTuning &t, FigurePitch *pitch)
{
    std::vector<double> out;
    std::vector<std::pair<int, int>> dashes; // x, width
    std::vector<int> letters;                // widths of the letter-sized marks
    std::vector<LayoutBox> letterBoxes, small;
    for (const LayoutBox &b : ink.marks) {
        const int w = b.width(), h = b.height();
        const double middle = (b.y0 + h / 2.0) / ink.height;
        if (h >= t.minLetterHeight * glyph && h <= t.maxLetterHeight * glyph) {
            letters.push_back(w);
            letterBoxes.push_back(b);
        } else if (h <= t.maxDashThickness * glyph && w >= t.minDashAspect * h && middle > t.dashLevelLow
                   && middle < t.dashLevelHigh) {
            dashes.push_back({b.x0, w});
        } else if (h <= t.maxPointSize * glyph && w <= t.maxPointSize * glyph) {
            small.push_back(b);
        }
    }
    if (pitch && !letterBoxes.empty()) {
        // Points sit on the baseline, in a gap between two letters or figures.
        std::vector<int> bottoms;
        for (const LayoutBox &b : letterBoxes)
            bottoms.push_back(b.y1);
        std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
        const int baseline = bottoms[bottoms.size() / 2];
        std::vector<std::pair<double, bool>> marks; // middles of letters (false) and points (true)
        for (const LayoutBox &b : letterBoxes)
            marks.push_back({(b.x0 + b.x1) / 2.0, false});
        for (const LayoutBox &p : small) {
            bool inside = false;
            for (const LayoutBox &b : letterBoxes)
                inside = inside || (p.x1 > b.x0 && p.x0 < b.x1);
            if (!inside && std::abs(p.y1 - baseline) <= t.pointBaselineReach * glyph)
                marks.push_back({(p.x0 + p.x1) / 2.0, true});
        }
        std::sort(marks.begin(), marks.end());
        for (size_t k = 1; k < marks.size(); ++k) {
            if (!marks[k - 1].second && !marks[k].second)
                pitch->letterSteps.push_back(marks[k].first - marks[k - 1].first);
            if (k + 1 < marks.size() && marks[k].second && !marks[k - 1].second && !marks[k + 1].second)
                pitch->stepsOverPoints.push_back(marks[k + 1].first - marks[k - 1].first);
        }
    }
    if (pitch)
        pitch->letterWidths.insert(pitch->letterWidths.end(), letters.begin(), letters.end());
    if (letters.empty())
        return out;
    std::nth_element(letters.begin(), letters.begin() + letters.size() / 2, letters.end());
    const double letter = letters[letters.size() / 2];
    std::sort(dashes.begin(), dashes.end());
    for (const auto &d : dashes) {
        if (d.second >= t.minDashShare * letter)
            out.push_back(d.second / letter);
    }
    return out;
}

// The points of a line on its baseline in a gap between its letters and figures or before
// its first one (decimal points, ".5"): for each, how many letters lie left of it.
// letters: the count of its letter-sized marks.
std::vector<int> baselinePoints(const LineInk &ink, double glyph, const ReadingTuning &t, int &letters)
{
    std::vector<LayoutBox> letterBoxes, small;
    for (const LayoutBox &b : ink.marks) {
        const int w = b.width(), h = b.height();
        if (h >= t.minLetterHeight * glyph && h <= t.maxLetterHeight * glyph)
            letterBoxes.push_back(b);
        else if (h <= t.maxPointSize * glyph && w <= t.maxPointSize * glyph
                 && std::max(w, h) >= t.minPointSize * glyph)
            small.push_back(b);
    }
    letters = int(letterBoxes.size());
    std::vector<int> out;
    if (letterBoxes.empty())
        return out;
    std::vector<int> bottoms;
    for (const LayoutBox &b : letterBoxes)
        bottoms.push_back(b.y1);
    std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
    const int baseline = bottoms[bottoms.size() / 2];
    for (const LayoutBox &p : small) {
        int left = 0, right = 0;
        bool inside = false;
        for (const LayoutBox &b : letterBoxes) {
            inside = inside || (p.x1 > b.x0 && p.x0 < b.x1);
            left += b.x1 <= p.x0;
            right += b.x0 >= p.x1;
        }
        if (!inside && right > 0 && std::abs(p.y1 - baseline) <= t.pointBaselineReach * glyph)
            out.push_back(left);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The count of a line's marks when they are all points on one level (dots typed in a
// row, "..", for a figure not available), else 0.
int dotCount(const LineInk &ink, double glyph, const ReadingTuning &t)
{
    int count = 0;
    int top = 1 << 30, bottom = -1;
    for (const LayoutBox &b : ink.marks) {
        const int w = b.width(), h = b.height();
        if (std::max(w, h) < t.minPointSize * glyph)
            continue; // a speck
        if (w > t.maxPointSize * glyph || h > t.maxPointSize * glyph || w > t.maxPointAspect * h
            || h > t.maxPointAspect * w)
            return 0;
        top = std::min(top, b.y0);
        bottom = std::max(bottom, b.y1);
        ++count;
    }
    return count > 0 && bottom - top <= (t.maxPointSize + t.pointBaselineReach) * glyph ? count : 0;
}

// The widths over heights of a line's last two letter-sized marks, the last first.
std::vector<double> lastMarkShapes(const LineInk &ink, double glyph, const ReadingTuning &t)
{
    std::vector<LayoutBox> letters;
    for (const LayoutBox &b : ink.marks) {
        if (b.height() >= t.minLetterHeight * glyph && b.height() <= t.maxLetterHeight * glyph)
            letters.push_back(b);
    }
    std::sort(letters.begin(), letters.end(), [](const LayoutBox &a, const LayoutBox &b) { return a.x1 > b.x1; });
    std::vector<double> out;
    for (size_t k = 0; k < letters.size() && k < 2; ++k)
        out.push_back(double(letters[k].width()) / std::max(1, letters[k].height()));
    return out;
}

// The width of a line's only mark when that is flat (a dash standing alone), else 0.
int loneDashWidth(const LineInk &ink, double glyph, const ReadingTuning &t)
{
    const LayoutBox *only = nullptr;
    for (const LayoutBox &b : ink.marks) {
        if (std::max(b.width(), b.height()) < t.minMarkSize * glyph)
            continue; // a speck
        if (only)
            return 0;
        only = &b;
    }
    if (!only || only->height() > t.maxDashThickness * glyph || only->width() < t.minDashAspect * only->height())
        return 0;
    return only->width();
}

} // namespace

// A line that starts with a bullet: its first glyph is a small filled round blob,
// set apart from the text after it. The OCR reads bullets as "@", "e" or "®".
bool startsWithBullet(Pix *line, double glyph)
{
    return startsWithBullet(lineInk(line), glyph);
}

std::vector<double> dashLengths(Pix *line, double glyph, const ReadingTuning &t, FigurePitch *pitch)
{
    return dashLengths(lineInk(line), glyph, t, pitch);
}

std::vector<int> baselinePoints(Pix *line, double glyph, int &letters, const ReadingTuning &t)
{
    return baselinePoints(lineInk(line), glyph, t, letters);
}

int dotCount(Pix *line, double glyph, const ReadingTuning &t)
{
    return dotCount(lineInk(line), glyph, t);
}

bool FigurePitch::fixed(const ReadingTuning &t) const
{
    if (letterSteps.empty() || stepsOverPoints.empty())
        return false;
    auto mid = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return mid(stepsOverPoints) >= t.minFixedPitchPointSteps * mid(letterSteps);
}

namespace {

bool numberText(const std::string &text);

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char kEnDash[] = "\u2013";
const char kEmDash[] = "\u2014";

// The length in bytes of the dash sign at i (a hyphen, a tilde, an en or em dash), or 0.
size_t dashSignAt(const std::string &text, size_t i)
{
    if (text[i] == '-' || text[i] == '~')
        return 1;
    if (text.compare(i, 3, kEnDash) == 0 || text.compare(i, 3, kEmDash) == 0)
        return 3;
    return 0;
}

// The dash a measured length (in figure widths) stands for; nullptr for a hyphen.
const char *dashOfLength(double share, const ReadingTuning &t)
{
    if (share < t.minRangeDashShare)
        return nullptr;
    return share < t.minEmDashShare ? kEnDash : kEmDash;
}

} // namespace

void restoreRangeDashes(std::string &text, const std::vector<double> &dashes, const ReadingTuning &t)
{
    if (dashes.empty())
        return;
    // Every run of dash signs, left to right, to pair with the line's measured dashes;
    // only the runs beside a figure change: between two figures (a range, whose spaces
    // go), before one (a sign) or after one ("2006 - Q1", "PK-12").
    struct Run {
        size_t from, to; // the bytes replaced
        bool figure;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < text.size();) {
        size_t end = i;
        while (end < text.size() && dashSignAt(text, end))
            end += dashSignAt(text, end);
        if (end == i) {
            ++i;
            continue;
        }
        size_t before = i, after = end;
        while (before > 0 && text[before - 1] == ' ')
            --before;
        while (after < text.size() && text[after] == ' ')
            ++after;
        const bool figureBefore = before > 0 && isDigit(text[before - 1]);
        const bool figureAfter = after < text.size() && isDigit(text[after]);
        const bool tilde = text.find('~', i) < end;
        if (figureBefore && figureAfter)
            runs.push_back({before, after, true});
        else
            runs.push_back({i, end, (figureBefore || figureAfter) && !tilde});
        i = end;
    }
    if (runs.empty())
        return;
    // Paired with the line's dashes left to right when they match in number; else only
    // when every dash of the line is long. A long one beside a figure is an en dash.
    bool allLong = true;
    for (double d : dashes)
        allLong = allLong && d >= t.minRangeDashShare;
    for (size_t k = runs.size(); k-- > 0;) {
        if (!runs[k].figure)
            continue;
        const bool en = runs.size() == dashes.size() ? dashes[k] >= t.minRangeDashShare : allLong;
        if (en)
            text.replace(runs[k].from, runs[k].to - runs[k].from, kEnDash);
    }
}

void restoreRangeDashes(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                        std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t)
{
    if (lines.pitch.fixed(t))
        return;
    // A line whose only mark is a dash is that dash, whatever the OCR made of it ("_",
    // "=", "." or nothing), by its length against the table's figures.
    double letter = 0;
    if (!lines.pitch.letterWidths.empty()) {
        std::vector<int> widths = lines.pitch.letterWidths;
        std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
        letter = widths[widths.size() / 2];
    }
    // A column sets its ranges one way: where blur joins a line's dash to a figure and
    // it cannot be measured, the dashes measured in the column's other lines decide.
    std::map<int, std::pair<int, int>> kinds; // column: long dashes, short ones
    std::pair<int, int> table{0, 0};
    for (size_t i = 0; i < lines.size() && i < read.size(); ++i) {
        if (!read[i])
            continue;
        std::pair<int, int> &k = kinds[grid.cells[lines.owner[i].first].col];
        for (double d : lines.dashes[i]) {
            (d >= t.minRangeDashShare ? k.first : k.second) += 1;
            (d >= t.minRangeDashShare ? table.first : table.second) += 1;
        }
    }
    for (size_t i = 0; i < lines.size() && i < read.size(); ++i) {
        if (!read[i])
            continue;
        if (i < lines.loneDashes.size() && lines.loneDashes[i] > 0 && letter > 0) {
            const char *dash = dashOfLength(lines.loneDashes[i] / letter, t);
            texts[i].text = dash ? dash : "-";
            continue;
        }
        std::pair<int, int> k = kinds[grid.cells[lines.owner[i].first].col];
        if (k.first + k.second == 0)
            k = table; // a column with no dash measured (a heading's) takes the table's kind
        if (!lines.dashes[i].empty())
            restoreRangeDashes(texts[i].text, lines.dashes[i], t);
        else if (k.first > k.second)
            restoreRangeDashes(texts[i].text, {1.0}, t);
    }
}

void restoreColumnCapitals(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                           std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t)
{
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    // Per column: cells whose first line begins with a capital, and with any other letter.
    std::map<int, std::pair<int, int>> starts;
    std::vector<size_t> candidates;
    for (size_t i = 0; i < lines.size() && i < texts.size() && i < read.size(); ++i) {
        if (lines.owner[i].second != 0 || texts[i].text.empty())
            continue;
        const std::string &s = texts[i].text;
        std::pair<int, int> &k = starts[grid.cells[lines.owner[i].first].col];
        if (read[i] && s.size() >= 2 && s[0] == 'l' && lower(s[1]))
            candidates.push_back(i);
        else if (upper(s[0]))
            ++k.first;
        else if (lower(s[0]))
            ++k.second;
    }
    for (size_t i : candidates) {
        const std::pair<int, int> &k = starts[grid.cells[lines.owner[i].first].col];
        if (k.second == 0 && k.first >= t.minCapitalCells)
            texts[i].text[0] = 'I';
    }
}

void restoreCapitalI(std::string &text)
{
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    bool capital = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'a' && c <= 'z' && (c != 'l' || (i + 1 < text.size() && text[i + 1] == 'l')))
            return;
        capital = capital || upper(c);
    }
    if (!capital)
        return;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 'l' && ((i > 0 && upper(text[i - 1])) || (i + 1 < text.size() && upper(text[i + 1]))))
            text[i] = 'I';
    }
}

void restoreColumnFigures(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                          std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t)
{
    // Letters drawn like figures, read for them.
    auto asFigures = [](std::string s) {
        for (char &c : s) {
            if (c == 'O' || c == 'o')
                c = '0';
            else if (c == 'I' || c == 'l' || c == 'i' || c == '|' || c == '!')
                c = '1';
            else if (c == 'S')
                c = '5';
        }
        return s;
    };
    std::map<int, std::pair<int, int>> kinds; // column: lines read as numbers, others; numbers outnumber
                                              // the others in a column of figures
    for (size_t i = 0; i < lines.size() && i < texts.size() && i < read.size(); ++i) {
        if (texts[i].text.empty())
            continue;
        // A lone dash (a figure not available) is neither, nor is a line this would change.
        const std::string &s = texts[i].text;
        if (s.find_first_not_of("-\xE2\x80\x93\x94") == std::string::npos || (!numberText(s) && numberText(asFigures(s))))
            continue;
        std::pair<int, int> &k = kinds[grid.cells[lines.owner[i].first].col];
        (numberText(s) ? k.first : k.second) += 1;
    }
    for (size_t i = 0; i < lines.size() && i < texts.size() && i < read.size(); ++i) {
        std::string &s = texts[i].text;
        if (!read[i] || s.empty() || numberText(s))
            continue;
        const std::pair<int, int> &k = kinds[grid.cells[lines.owner[i].first].col];
        if (k.first < t.minCapitalCells || k.first <= k.second)
            continue;
        const std::string figures = asFigures(s);
        if (numberText(figures))
            s = figures;
    }
}

void restoreLeaders(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                    std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t)
{
    // In a fixed-pitch face the periods fill the character steps: a run of dots, a drawn line.
    if (lines.pitch.fixed(t))
        return;
    for (size_t i = 0; i < lines.size() && i < read.size() && i < texts.size(); ++i) {
        if (!read[i] || texts[i].text.empty())
            continue;
        const size_t c = size_t(lines.owner[i].first);
        const LayoutBox &box = grid.cells[c].lines[size_t(lines.owner[i].second)];
        const TypedLeader *leader = leaderAfter(grid, c, box, t);
        if (!leader)
            continue;
        std::string &text = texts[i].text;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        const bool attached = leader->firstDot - box.x1 < t.attachedLeaderGap * grid.glyphHeight;
        for (int k = 0; k < leader->dots; ++k)
            text += k == 0 && attached ? "." : " .";
    }
}

namespace {

// One line's crop, ready for the OCR, and what is measured on it.
struct CroppedLine {
    PixPtr padded;
    std::vector<int> inkColumns;
    std::pair<int, int> inkSpan{-1, -1};
    bool bullet = false;
    std::vector<double> dashes;
    FigurePitch pitch; // this line's part
    int loneDash = 0;
    int dots = 0;
    std::vector<double> lastShapes;
    std::vector<int> points;
    int letterMarks = 0;
};

// The mean grey of a picture's outermost pixels.
double frameMean(Pix *pix)
{
    const int w = int(pixGetWidth(pix)), h = int(pixGetHeight(pix));
    double sum = 0;
    int count = 0;
    auto add = [&](int x, int y) {
        l_uint32 v = 0;
        pixGetPixel(pix, x, y, &v);
        sum += v;
        ++count;
    };
    for (int x = 0; x < w; ++x) {
        add(x, 0);
        if (h > 1)
            add(x, h - 1);
    }
    for (int y = 1; y + 1 < h; ++y) {
        add(0, y);
        if (w > 1)
            add(w - 1, y);
    }
    return count ? sum / count : 255;
}

// Null padded picture when the line cannot be cut out.
CroppedLine cropLine(Pix *work, const WorkGrid &grid, size_t c, size_t l, bool noisy, const ReadingTuning &t)
{
    CroppedLine out;
    const int W = pixGetWidth(work);
    const int H = pixGetHeight(work);
    const LayoutCell &cell = grid.cells[c];
    LayoutBox b = cell.lines[l];
    // A line of one short glyph ("-", ".") needs the height of a text line
    // around it, or the OCR cannot tell a dash from an equals sign.
    const int minHeight = int(t.minLineCropHeight * grid.glyphHeight);
    if (b.height() < minHeight) {
        // Grown up to the lines beside it or the cell's edge, never into the line itself
        // (its letters may reach over the cell's edge).
        const int lo = std::min(b.y0, l > 0 ? cell.lines[l - 1].y1 : cell.box.y0);
        const int hi = std::max(b.y1, l + 1 < cell.lines.size() ? cell.lines[l + 1].y0 : cell.box.y1);
        const int grow = (minHeight - b.height()) / 2;
        b.y0 = std::max(lo, b.y0 - grow);
        b.y1 = std::min(hi, b.y1 + grow);
    }
    const int x0 = std::max(0, b.x0 - 1);
    const int y0 = std::max(0, b.y0 - 1);
    const int x1 = std::min(W, b.x1 + 1);
    const int y1 = std::min(H, b.y1 + 1);
    BOX *box = boxCreate(x0, y0, x1 - x0, y1 - y0);
    PixPtr clip(pixClipRectangle(work, box, nullptr));
    boxDestroy(&box);
    if (!clip)
        return out;
    l_float32 mean = 255;
    pixGetAverageMasked(clip.get(), nullptr, 0, 0, 1, L_MEAN_ABSVAL, &mean);
    // Bold dark figures on a grey fill may darken a crop as much: the crop's frame, the
    // fill or paper around the text, is dark too where the text is light.
    if (mean < t.darkLineMean && frameMean(clip.get()) < t.darkLineMean)
        pixInvert(clip.get(), clip.get());
    // The crop's own paper (the commonest grey) made white, greys near it too, where
    // it is shading or grey paper behind the line, or on a noisy scan, where speck
    // removal leaves faint marks: the OCR's threshold of a line with little ink
    // takes them for ink.
    if (double counts[256]; greyHistogram(clip.get(), counts) >= 0) {
        int paper = 255;
        for (int v = 255; v >= 0; --v) {
            if (counts[v] > counts[paper])
                paper = v;
        }
        const bool grey = paper < 255 - t.cropPaperMargin;
        if ((grey || noisy) && paper >= t.minCropPaperLevel)
            pixGammaTRC(clip.get(), clip.get(), 1.0f, 0, paper - t.cropPaperMargin);
    }
    // Where the line has ink, for judging how much of it a text layer covers.
    {
        const int level = darkThreshold(clip.get());
        PixPtr binary(pixThresholdToBinary(clip.get(), level < 0 ? 128 : std::min(level, 200)));
        const std::vector<bool> hasInk = columnsWithInk(binary.get());
        for (size_t i = 0; i < hasInk.size(); ++i) {
            if (!hasInk[i])
                continue;
            out.inkColumns.push_back(x0 + int(i));
        }
    }
    const LineInk ink = lineInk(clip.get());
    for (const LayoutBox &m : ink.marks) {
        if (m.height() < t.minLetterHeight * grid.glyphHeight || m.height() > t.maxLetterHeight * grid.glyphHeight)
            continue;
        out.inkSpan.first = out.inkSpan.first < 0 ? m.x0 + t.linePaddingPx : std::min(out.inkSpan.first, m.x0 + t.linePaddingPx);
        out.inkSpan.second = std::max(out.inkSpan.second, m.x1 + t.linePaddingPx);
    }
    out.bullet = startsWithBullet(ink, grid.glyphHeight);
    out.dashes = dashLengths(ink, grid.glyphHeight, t, &out.pitch);
    out.loneDash = loneDashWidth(ink, grid.glyphHeight, t);
    out.dots = dotCount(ink, grid.glyphHeight, t);
    out.lastShapes = lastMarkShapes(ink, grid.glyphHeight, t);
    out.points = baselinePoints(ink, grid.glyphHeight, t, out.letterMarks);
    out.padded.reset(pixAddBorder(clip.get(), t.linePaddingPx, 255));
    return out;
}

} // namespace

LineJobs cropLines(Pix *workPicture, const WorkGrid &grid, bool noisy, const ReadingTuning &t)
{
    std::vector<std::pair<size_t, size_t>> wanted; // cell, line
    for (size_t c = 0; c < grid.cells.size(); ++c) {
        for (size_t l = 0; l < grid.cells[c].lines.size(); ++l)
            wanted.push_back({c, l});
    }
    // The lines are cut out and measured on the usable processors at once, then kept in
    // cell order, line by line.
    std::vector<CroppedLine> cropped(wanted.size());
    {
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t k = next++; k < wanted.size(); k = next++)
                cropped[k] = cropLine(workPicture, grid, wanted[k].first, wanted[k].second, noisy, t);
        };
        std::vector<std::thread> helpers;
        const size_t threads = std::min(wanted.size(), size_t(usableProcessors()));
        for (size_t h = 1; h < threads; ++h)
            helpers.emplace_back(work);
        work();
        for (std::thread &helper : helpers)
            helper.join();
    }
    LineJobs out;
    for (size_t k = 0; k < wanted.size(); ++k) {
        CroppedLine &line = cropped[k];
        if (!line.padded)
            continue;
        OcrEnginePool::Line job;
        job.image = line.padded.get();
        job.pageSegMode = 7;
        out.jobs.push_back(job);
        out.owner.push_back({int(wanted[k].first), int(wanted[k].second)});
        out.inkColumns.push_back(std::move(line.inkColumns));
        out.inkSpans.push_back(line.inkSpan);
        out.bullets.push_back(line.bullet);
        out.dashes.push_back(std::move(line.dashes));
        out.loneDashes.push_back(line.loneDash);
        out.dots.push_back(line.dots);
        out.lastShapes.push_back(std::move(line.lastShapes));
        out.points.push_back(std::move(line.points));
        out.letterMarks.push_back(line.letterMarks);
        FigurePitch &pitch = out.pitch;
        pitch.letterSteps.insert(pitch.letterSteps.end(), line.pitch.letterSteps.begin(), line.pitch.letterSteps.end());
        pitch.stepsOverPoints.insert(pitch.stepsOverPoints.end(), line.pitch.stepsOverPoints.begin(),
                                     line.pitch.stepsOverPoints.end());
        pitch.letterWidths.insert(pitch.letterWidths.end(), line.pitch.letterWidths.begin(),
                                  line.pitch.letterWidths.end());
        out.crops.push_back(std::move(line.padded));
    }
    return out;
}

double readingWork(const LineJobs &lines, const ReadingTuning &t)
{
    const double typical = t.typicalLineWidth * t.targetGlyphHeightPx;
    double work = 0;
    for (const OcrEnginePool::Line &job : lines.jobs) {
        const int width = job.image ? pixGetWidth(job.image) - 2 * t.linePaddingPx : 0;
        work += std::max(1.0, width / typical);
    }
    return work;
}

namespace {

// The digits of a whole number as the OCR reads one: an optional sign, figures, an
// optional percent sign.
bool wholeNumber(const std::string &text, size_t &first, size_t &digits, bool &percent)
{
    size_t i = 0;
    if (text.compare(0, 1, "-") == 0)
        i = 1;
    else if (text.compare(0, 3, kEnDash) == 0)
        i = 3;
    first = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    digits = i - first;
    percent = i < text.size() && text[i] == '%';
    return digits > 0 && i + (percent ? 1 : 0) == text.size();
}

// A decimal number's mark and the count of figures after it; 0 for none: one point or
// comma followed by other than three figures (then it may group thousands).
std::pair<char, int> decimals(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && !isDigit(text[i]) && text[i] != '.' && text[i] != ',')
        ++i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i >= text.size() || (text[i] != '.' && text[i] != ','))
        return {0, 0};
    const char mark = text[i];
    size_t j = i + 1;
    while (j < text.size() && isDigit(text[j]))
        ++j;
    const int after = int(j - i - 1);
    const bool tail = j == text.size() || (text[j] == '%' && j + 1 == text.size());
    if (!tail || after == 0 || after == 3)
        return {0, 0};
    return {mark, after};
}

} // namespace

void readLines(OcrEnginePool &pool, const LineJobs &lines, const std::vector<size_t> &which,
               std::vector<OcrEnginePool::Text> &texts, const std::atomic<bool> *cancel, const ReadingTuning &t,
               ReadingCheck *check)
{
    const std::vector<OcrEnginePool::Line> &jobs = lines.jobs;
    // Every line's readings follow one another on one engine, so no engine waits for the
    // others between the passes; the widest lines, which take longest, start first. The
    // checking lines come last, narrowest first: the check may settle before the widest.
    std::vector<size_t> order = which;
    auto width = [&](size_t i) { return jobs[i].image ? pixGetWidth(jobs[i].image) : 0; };
    auto checking = [&](size_t i) { return check && check->checks(i); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (checking(a) != checking(b))
            return checking(b);
        return checking(a) ? width(a) < width(b) : width(a) > width(b);
    });
    // One line's readings; false when cancelled on the way.
    auto readLine = [&](size_t i, const OcrEnginePool::Reader &read, OcrEnginePool::Text &text) {
        text = read(jobs[i]);
        if (cancel && *cancel)
            return false;
        // An empty line read again as one word, or one character when it is that narrow.
        if (text.text.empty()) {
            OcrEnginePool::Line job = jobs[i];
            job.pageSegMode = width(i) < t.singleCharacterWidth * t.targetGlyphHeightPx + 2 * t.linePaddingPx ? 10 : 8;
            text = read(job);
            if (cancel && *cancel)
                return false;
        }
        // A whole number read where the ink shows a point between its figures: read again
        // as one word, the point is read where the line reading took it for a figure.
        size_t first = 0, digits = 0;
        bool percent = false;
        if (i < lines.points.size() && lines.points[i].size() == 1 && wholeNumber(text.text, first, digits, percent)) {
            OcrEnginePool::Line job = jobs[i];
            job.pageSegMode = 8;
            const OcrEnginePool::Text word = read(job);
            if (cancel && *cancel)
                return false;
            if (decimals(word.text).first)
                text = word;
        }
        // Ink left of the first character read or right of the last, in the line's pixels:
        // letters the reading dropped (a blurred first or last figure).
        auto unreadInk = [&](const OcrEnginePool::Text &r, double scale) {
            const std::pair<int, int> span = i < lines.inkSpans.size() ? lines.inkSpans[i] : std::make_pair(-1, -1);
            if (r.left < 0 || span.first < 0)
                return 0.0;
            return std::max(0.0, r.left / scale - span.first) + std::max(0.0, span.second - r.right / scale);
        };
        const double unread = text.text.empty() ? 0.0 : unreadInk(text, 1.0);
        const bool dropped = unread > t.unreadInkWidth * t.targetGlyphHeightPx;
        // A line read with low confidence is read again larger; the more confident reading
        // stays. So is one that left a letter's width of its letters' ink unread; the larger
        // reading stays when it reads at least half of that, in more characters.
        if (!text.text.empty() && (text.confidence < t.rereadBelowConfidence || dropped)) {
            PixPtr big(pixScale(jobs[i].image, float(t.rereadScale), float(t.rereadScale)));
            if (big) {
                OcrEnginePool::Line job = jobs[i];
                job.image = big.get();
                const OcrEnginePool::Text larger = read(job);
                if (!larger.text.empty()
                    && ((text.confidence < t.rereadBelowConfidence && larger.confidence > text.confidence)
                        || (dropped && unreadInk(larger, t.rereadScale) <= unread / 2
                            && utf8Length(larger.text) > utf8Length(text.text))))
                    text = larger;
            }
        }
        // Still unsure: a short line (a number, a word) is read smaller too (text the working
        // size made larger than the OCR reads well); that reading stays only when clearly more
        // confident.
        if (!text.text.empty() && text.confidence < t.rereadBelowConfidence
            && width(i) <= t.smallerRereadWidth * t.targetGlyphHeightPx + 2 * t.linePaddingPx) {
            PixPtr small(pixScale(jobs[i].image, float(1.0 / t.rereadScale), float(1.0 / t.rereadScale)));
            if (small) {
                OcrEnginePool::Line job = jobs[i];
                job.image = small.get();
                const OcrEnginePool::Text smaller = read(job);
                if (!smaller.text.empty() && smaller.confidence > text.confidence + t.smallerRereadMargin)
                    text = smaller;
            }
        }
        return true;
    };
    pool.forEach(
        order.size(),
        [&](size_t k, const OcrEnginePool::Reader &read) {
            const size_t i = order[k];
            const bool checked = checking(i);
            if (checked && !check->start(i))
                return;
            OcrEnginePool::Text text;
            const bool whole = readLine(i, read, text);
            if (whole)
                texts[i] = text;
            if (checked)
                check->finish(i, whole ? &text.text : nullptr);
        },
        cancel);
}


void restoreDecimalPoints(const LineJobs &lines, const WorkGrid &grid, const std::vector<bool> &read,
                          std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t)
{
    // The decimals the numbers of each column take, apart for percentages (a column may
    // give counts and shares in turn): their commonest mark and count.
    using Kind = std::pair<int, bool>; // column, percent
    std::map<Kind, std::map<std::pair<char, int>, int>> kinds;
    std::map<Kind, int> numbers;
    auto percentage = [](const std::string &s) { return !s.empty() && s.back() == '%'; };
    for (size_t i = 0; i < lines.size() && i < read.size(); ++i) {
        if (!read[i])
            continue;
        const Kind kind{grid.cells[lines.owner[i].first].col, percentage(texts[i].text)};
        size_t first = 0, digits = 0;
        bool percent = false;
        const std::pair<char, int> mark = decimals(texts[i].text);
        if (mark.first)
            ++kinds[kind][mark];
        if (mark.first || wholeNumber(texts[i].text, first, digits, percent))
            ++numbers[kind];
    }
    for (size_t i = 0; i < lines.size() && i < read.size() && i < lines.points.size(); ++i) {
        size_t first = 0, digits = 0;
        bool percent = false;
        if (!read[i] || lines.points[i].size() != 1 || !wholeNumber(texts[i].text, first, digits, percent))
            continue;
        // Every figure is a mark of its own, so the point's place among the marks is its
        // place among the figures; a percent sign comes after them, in one to three marks.
        const int marks = lines.letterMarks[i];
        if (percent ? marks < int(digits) + 1 || marks > int(digits) + 3 : marks != int(digits))
            continue;
        const int before = lines.points[i].front();
        if (before >= int(digits))
            continue;
        const Kind kind{grid.cells[lines.owner[i].first].col, percent};
        std::pair<char, int> common{0, 0};
        int most = 0;
        for (const auto &k : kinds[kind]) {
            if (k.second > most) {
                most = k.second;
                common = k.first;
            }
        }
        if (!common.first || most < t.minDecimalColumnShare * numbers[kind] || int(digits) - before != common.second)
            continue;
        texts[i].text.insert(first + before, 1, common.first);
    }
}

namespace {

// The length in bytes of the quote mark at i, or 0.
size_t quoteAt(const std::string &text, size_t i)
{
    if (text[i] == '"' || text[i] == '\'' || text[i] == '`')
        return 1;
    for (const char *q : {"\u201C", "\u201D", "\u2018", "\u2019", "\u201E"}) {
        if (text.compare(i, 3, q) == 0)
            return 3;
    }
    return 0;
}

bool numberText(const std::string &text)
{
    if (text.empty())
        return false;
    bool digit = false;
    for (char c : text) {
        digit = digit || isDigit(c);
        if (!isDigit(c) && !std::strchr(".,%()$-+ ", c))
            return false;
    }
    return digit && (isDigit(text.back()) || text.back() == '%' || text.back() == ')');
}

} // namespace

void dropStrayMarks(std::string &text)
{
    auto hasText = [](const std::string &t) {
        for (unsigned char c : t) {
            if (std::isalnum(c) || c >= 0x80)
                return true;
        }
        return false;
    };
    auto trimFront = [](std::string &t) {
        size_t b = 0;
        while (b < t.size() && t[b] == ' ')
            ++b;
        t.erase(0, b);
    };
    // A bar or an underscore before the text: a bit of the rule beside or under it.
    while (!text.empty() && (text[0] == '|' || text[0] == '_') && hasText(text.substr(1))) {
        text.erase(0, 1);
        trimFront(text);
    }
    // A quote mark opening a number with no other quote mark: a rule's corner.
    if (const size_t q = text.empty() ? 0 : quoteAt(text, 0)) {
        std::string rest = text.substr(q);
        trimFront(rest);
        bool otherQuote = false;
        for (size_t i = 0; i < rest.size(); ++i)
            otherQuote = otherQuote || quoteAt(rest, i);
        if (!otherQuote && numberText(rest))
            text = rest;
    }
    // A bracket or bar closing a number it does not open, or points after its last
    // figure: a rule's remnant or specks beside it. A point after one or two figures
    // stays: it numbers an entry ("12.").
    size_t end = text.size();
    while (end > 0 && std::strchr(".,:;]|", text[end - 1]))
        --end;
    const bool ordinal = text.size() == end + 1 && text.back() == '.' && end <= 2
                         && std::all_of(text.begin(), text.begin() + end, isDigit);
    if (end < text.size() && !ordinal && numberText(text.substr(0, end)) && text.find('[') == std::string::npos)
        text.resize(end);
}

void restoreDots(const LineJobs &lines, const std::vector<bool> &read, std::vector<OcrEnginePool::Text> &texts)
{
    for (size_t i = 0; i < lines.size() && i < read.size() && i < lines.dots.size(); ++i) {
        if (read[i] && lines.dots[i] > 0)
            texts[i].text = std::string(size_t(lines.dots[i]), '.');
    }
}

void restoreClosingBracket(std::string &text, const std::vector<double> &lastShapes, const ReadingTuning &t)
{
    // The OCR reads a stem and the bracket after it ("I)") as a "D", whose bowl is wide.
    if (lastShapes.size() < 2 || lastShapes[1] > t.maxStemShape)
        return;
    const bool closed = text.size() >= 2 && text.compare(text.size() - 2, 2, "D)") == 0;
    const bool open = std::count(text.begin(), text.end(), '(') > std::count(text.begin(), text.end(), ')');
    if (closed && lastShapes[0] <= t.maxBracketShape)
        text.replace(text.size() - 2, 1, "I");
    else if (open && !text.empty() && text.back() == 'D' && lastShapes[0] <= t.maxBracketShape)
        text.replace(text.size() - 1, 1, "I)");
}

// Replaces a first word of at most two characters and keeps the space after it: "e First item"
// becomes "• First item". Text without a space stays unchanged, so a lone short word is not lost.
// The text alone cannot tell a bullet from a real short word; the caller must know that the line
// has one.
void restoreBullet(std::string &text)
{
    const size_t space = text.find(' ');
    const std::string head = text.substr(0, space);
    if (space != std::string::npos && utf8Length(head) <= 2)
        text = "\u2022" + text.substr(space);
}

} // namespace gridlift
