/*
 * Places the characters of a document's text layer over the text lines found in the working
 * picture and builds each line's text from them. The constructor scales and turns the word boxes
 * into picture coordinates once. After that the character list is only read: by the two shares,
 * which describe the layer as a whole, and by the assignment, which gives each character to at
 * most one line, orders the words, sets the spaces and measures how much of the line's width is
 * covered. The similarity function stands apart and compares two readings of a text by their
 * letters and figures.
 */
#include "TextLayerMatch.h"

#include <algorithm>
#include <cmath>
#include <cctype>

namespace gridlift {

namespace {

std::vector<char32_t> codePoints(const std::string &s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or
        // four bytes. So C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
        for (int k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Cuts out the character starting at i and moves i to the next one. With a sequence cut short at
// the end of the string i lands past the end, so callers must test i against the size before each
// call.
std::string utf8At(const std::string &s, size_t &i)
{
    const unsigned char c = s[i];
    const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    std::string out = s.substr(i, len);
    i += len;
    return out;
}

bool rightToLeft(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool combiningMark(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED)
        || (c >= 0x0591 && c <= 0x05C7);
}

bool punctuation(const std::string &s)
{
    return !s.empty() && s.find_first_not_of(".,;:") == std::string::npos;
}

bool unusable(char32_t c)
{
    // Control codes, the replacement character and the private use area: codes that carry no
    // agreed text, whatever the font draws for them.
    return c < 0x20 || c == 0x7F || c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF) || (c >= 0x80 && c < 0xA0);
}

} // namespace

TextLayerMatch::TextLayerMatch(const std::vector<TextLayerWord> &words, double scale, double skewDegrees,
                               int workWidth, int workHeight)
{
    const double a = skewDegrees * M_PI / 180.0;
    const double cosA = std::cos(a), sinA = std::sin(a);
    const double cx = workWidth / 2.0, cy = workHeight / 2.0;
    // The deskew turns the picture about its centre, clockwise for a positive angle.
    auto turn = [&](double x, double y, double *tx, double *ty) {
        const double dx = x - cx, dy = y - cy;
        *tx = cx + dx * cosA - dy * sinA;
        *ty = cy + dx * sinA + dy * cosA;
    };
    // A symbol font's box can be far taller than what it draws (a bullet with the
    // ascent of a whole paragraph); the glyph sits on the baseline, near the bottom.
    std::vector<double> heights;
    for (const TextLayerWord &w : words)
        heights.push_back(w.y1 - w.y0);
    // The median word height; the middle element is all that is needed, so no full sort. An empty
    // list is passed over by the test below.
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const double typical = heights.empty() ? 0.0 : heights[heights.size() / 2];
    int wordIndex = 0;
    for (TextLayerWord w : words) {
        // With a typical height of 10, a box 40 tall is cut to the 12 above its bottom edge. Left
        // tall, it would overlap lines above its own in the assignment.
        if (typical > 0 && w.y1 - w.y0 > 1.6 * typical)
            w.y0 = float(w.y1 - 1.2 * typical);
        size_t at = 0;
        // charX holds a left and a right edge for each character, so k steps by two while the text
        // advances by whole UTF-8 characters. The shorter of the two ends the loop.
        for (size_t k = 0; k + 1 < w.charX.size() && at < w.text.size(); k += 2) {
            Char c;
            c.text = utf8At(w.text, at);
            const std::vector<char32_t> cp = codePoints(c.text);
            c.code = cp.empty() ? 0 : cp.front();
            double mx, my;
            // Only the centre is turned and the box stays upright around it. Scaling comes first
            // because the turning centre is given in working pixels.
            turn((w.charX[k] + w.charX[k + 1]) / 2.0 * scale, (w.y0 + w.y1) / 2.0 * scale, &mx, &my);
            const double hw = (w.charX[k + 1] - w.charX[k]) / 2.0 * scale;
            const double hh = (w.y1 - w.y0) / 2.0 * scale;
            c.x0 = mx - hw;
            c.x1 = mx + hw;
            c.y0 = my - hh;
            c.y1 = my + hh;
            c.word = wordIndex;
            c.spaceAfter = w.spaceAfter;
            c.loneMark = w.text.size() == 1 && punctuation(w.text);
            // The first character sets the word's left edge and the later ones copy it from the
            // character before, which is of the same word.
            c.wordX0 = k == 0 ? c.x0 : m_chars.back().wordX0;
            m_chars.push_back(std::move(c));
        }
        ++wordIndex;
    }
}

double TextLayerMatch::readableShare() const
{
    size_t letters = 0, readable = 0;
    for (const Char &c : m_chars) {
        // Counts letters and ASCII figures; other ASCII, Latin-1 signs and the symbol blocks
        // belong to no script and are skipped.
        if (c.code < 0x80 ? !std::isalnum(int(c.code)) : (c.code < 0xC0 || (c.code >= 0x2000 && c.code <= 0x2BFF)))
            continue;
        ++letters;
        // Latin, Chinese and Japanese ranges and the full-width forms. Letters elsewhere, such as
        // Cyrillic or Arabic, count only in the total: 30 Latin and 10 Cyrillic letters give 0.75.
        readable += c.code < 0x250 || (c.code >= 0x1E00 && c.code <= 0x1EFF) || (c.code >= 0x2E80 && c.code <= 0x9FFF)
            || (c.code >= 0xF900 && c.code <= 0xFAFF) || (c.code >= 0xFF00 && c.code <= 0xFFEF);
    }
    return letters ? double(readable) / double(letters) : 1.0;
}

double TextLayerMatch::unusableShare() const
{
    if (m_chars.empty())
        return 0.0;
    size_t bad = 0;
    for (const Char &c : m_chars)
        bad += unusable(c.code);
    return double(bad) / double(m_chars.size());
}

std::vector<TextLayerMatch::LineText> TextLayerMatch::assign(const std::vector<LayoutBox> &lines,
                                                             const std::vector<int> &leaderFrom,
                                                             const ReadingTuning &t) const
{
    std::vector<std::vector<const Char *>> owned(lines.size());
    // Lines by their top, so each character looks only at the lines level with it.
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lines[a].y0 < lines[b].y0; });
    int tallest = 0;
    for (const LayoutBox &b : lines)
        tallest = std::max(tallest, b.height());
    for (const Char &c : m_chars) {
        const double mx = (c.x0 + c.x1) / 2.0;
        const double h = c.y1 - c.y0;
        int best = -1;
        double bestOverlap = 0.0;
        // A line starting more than the tallest line's height above the character ends before
        // reaching it, so the search can begin here and stop at the first line starting below the
        // character.
        auto k = std::lower_bound(order.begin(), order.end(), c.y0 - tallest,
                                  [&](size_t i, double y) { return lines[i].y0 < y; });
        for (; k != order.end() && lines[*k].y0 < c.y1; ++k) {
            const size_t i = *k;
            const LayoutBox &b = lines[i];
            // Both the sideways reach and the required vertical overlap are 30% of the smaller
            // height: 6 px for a character 20 px tall in a line of 30.
            const double slack = 0.3 * std::min<double>(h, b.height());
            if (mx < b.x0 - slack || mx > b.x1 + slack)
                continue;
            const double overlap = std::min<double>(c.y1, b.y1) - std::max<double>(c.y0, b.y0);
            if (overlap < 0.3 * std::min<double>(h, b.height()))
                continue;
            // On equal overlap the lower line index wins, so the result does not depend on how the
            // sort arranged lines with the same top.
            if (overlap > bestOverlap || (overlap == bestOverlap && best >= 0 && int(i) < best)) {
                bestOverlap = overlap;
                best = int(i);
            }
        }
        // Text starting at or beyond the line's leader position is dropped. The test uses the
        // word's start, so a label with periods attached stays whole; single punctuation marks are
        // exempt.
        if (best >= 0 && (size_t(best) >= leaderFrom.size() || c.wordX0 < leaderFrom[best] || c.loneMark))
            owned[best].push_back(&c);
    }
    std::vector<LineText> out(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (owned[i].empty())
            continue;
        // Words left to right (right to left for a line in a right-to-left script);
        // characters keep the order the text layer gives them.
        std::vector<std::vector<const Char *>> words;
        // Characters are stored word by word, so comparing with the last group is enough. A word
        // whose characters fell to different lines appears in each with its own part.
        for (const Char *c : owned[i]) {
            if (words.empty() || words.back().front()->word != c->word)
                words.emplace_back();
            words.back().push_back(c);
        }
        auto left = [](const std::vector<const Char *> &w) {
            double x = w.front()->x0;
            // The minimum is taken because the first character of a right-to-left word may be its
            // rightmost.
            for (const Char *c : w)
                x = std::min(x, c->x0);
            return x;
        };
        std::stable_sort(words.begin(), words.end(),
                         [&](const auto &a, const auto &b) { return left(a) < left(b); });
        size_t rtl = 0;
        for (const Char *c : owned[i])
            rtl += rightToLeft(c->code);
        if (2 * rtl > owned[i].size())
            std::reverse(words.begin(), words.end());
        LineText &line = out[i];
        std::vector<std::pair<double, double>> spans;
        const Char *previous = nullptr;
        // A word of marks alone (an Arabic vowel sign placed apart) goes to the end of
        // the word nearest to it.
        for (size_t k = 0; k < words.size() && words.size() > 1;) {
            bool marksOnly = true;
            for (const Char *c : words[k])
                marksOnly = marksOnly && combiningMark(c->code);
            if (!marksOnly) {
                ++k;
                continue;
            }
            const double mx = (words[k].front()->x0 + words[k].front()->x1) / 2;
            size_t nearest = k == 0 ? 1 : 0;
            double best = 1e18;
            for (size_t j = 0; j < words.size(); ++j) {
                if (j == k)
                    continue;
                for (const Char *c : words[j]) {
                    const double d = mx < c->x0 ? c->x0 - mx : mx > c->x1 ? mx - c->x1 : 0.0;
                    if (d < best) {
                        best = d;
                        nearest = j;
                    }
                }
            }
            words[nearest].insert(words[nearest].end(), words[k].begin(), words[k].end());
            // k stays put, as the next word has moved into its place. Each merge removes a word,
            // and the loop stops when one is left, so a line of marks alone also ends.
            words.erase(words.begin() + k);
        }
        for (const auto &word : words) {
            // A punctuation mark set closer to the word before it than a word space is
            // that word's, whatever blank the layer puts between them.
            bool attached = false;
            if (previous && word.front()->loneMark) {
                // For boxes 24 px tall the default limit is 6 px; an overlapping mark has a
                // negative gap and is attached too.
                const double em = std::max(word.front()->y1 - word.front()->y0, previous->y1 - previous->y0);
                attached = word.front()->x0 - previous->x1 < t.attachedMarkGap * em;
            }
            // No space goes between neighbours in the layer when the first says none follows:
            // words 4 and 5 join, 4 and 6 do not.
            if (previous && !attached && !(previous->word + 1 == word.front()->word && !previous->spaceAfter))
                line.text += ' ';
            // Cleared so that the doubled-text test below compares only within one word; after the
            // loop it holds the word's last kept character for the spacing of the next.
            previous = nullptr;
            for (const Char *c : word) {
                // Text drawn twice, a little apart, for a bold look.
                if (previous && c->text == previous->text && std::abs(c->x0 - previous->x0) < 0.3 * (c->x1 - c->x0 + 1))
                    continue;
                line.text += c->text;
                ++line.chars;
                // Characters of a merged mark word keep their own index, so they open an entry of
                // their own here.
                if (line.words.empty() || line.words.back() != c->word) {
                    line.words.push_back(c->word);
                    line.wordSpans.push_back({c->x0, c->x1});
                }
                line.wordSpans.back().first = std::min(line.wordSpans.back().first, c->x0);
                line.wordSpans.back().second = std::max(line.wordSpans.back().second, c->x1);
                spans.push_back({c->x0, c->x1});
                previous = c;
            }
        }
        std::sort(spans.begin(), spans.end());
        double covered = 0.0, reach = -1e18;
        for (const auto &span : spans) {
            const double x0 = std::max(span.first, reach);
            if (span.second > x0)
                covered += span.second - x0;
            reach = std::max(reach, span.second);
        }
        const double width = std::max(1, lines[i].width());
        // Capped because characters may stick out past the line's ends.
        line.coverage = std::min(1.0, covered / width);
        line.charSpans = spans;
    }
    return out;
}

double textSimilarity(const std::string &a, const std::string &b)
{
    auto fold = [](const std::string &s) {
        std::vector<char32_t> out;
        for (char32_t c : codePoints(s)) {
            if (c < 0x80) {
                // Spaces and punctuation are dropped and only ASCII is lower-cased, so "Total
                // 12.5" equals "total: 125", but accented capitals differ from their small
                // letters.
                if (!std::isalnum(int(c)))
                    continue;
                out.push_back(char32_t(std::tolower(int(c))));
            } else if (c >= 0xC0 && !(c >= 0x2000 && c <= 0x2BFF) && c != 0xD7 && c != 0xF7) {
                out.push_back(c); // letters of other scripts; punctuation and symbols left out
            }
        }
        return out;
    };
    const std::vector<char32_t> x = fold(a), y = fold(b);
    if (x.empty() && y.empty())
        return 1.0;
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        // Edit distance in a single row: the old value up and to the left is saved here before it
        // is overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    // One wrong character of three, "1O5" against "105", gives about 0.67. The divisor is not
    // zero, as two empty texts returned earlier; one empty text gives 0.
    return 1.0 - double(row[y.size()]) / double(std::max(x.size(), y.size()));
}

} // namespace gridlift
