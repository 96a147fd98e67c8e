#pragma once

#include "PictureTextLayer.h"
#include "TableLayout.h"
#include "TableTuning.h"

#include <string>
#include <vector>

namespace gridlift {

// The characters of a picture's text layer, moved into the working picture (scaled,
// then deskewed about its centre), and handed out to the text lines the layout found.
class TextLayerMatch
{
public:
    struct LineText {
        std::string text;      // the line's characters left to right, words apart
        double coverage = 0.0; // share of the line's width the characters cover
        int chars = 0;
        std::vector<int> words; // layer words with characters on the line, left to right
        std::vector<std::pair<double, double>> wordSpans; // their x extents, parallel to words
        std::vector<std::pair<double, double>> charSpans; // x extents of the characters, sorted
    };

    TextLayerMatch(const std::vector<TextLayerWord> &words, double scale, double skewDegrees, int workWidth,
                   int workHeight);

    bool empty() const { return m_chars.empty(); }
    // Share of characters no font maps to real text (replacement, private use, controls).
    double unusableShare() const;
    // Share of letters and digits in scripts the OCR models read (Latin, Vietnamese,
    // Chinese); a reading cannot judge a layer in another script.
    double readableShare() const;
    // Every character goes to the line it overlaps most (and not at all when it lies
    // in none); the result is parallel to lines. leaderFrom, when given, is parallel to
    // lines: where a line runs on into a dot leader, the x from which only words that
    // start before it and periods the layer spells as words of their own are kept (a leader set as a run of dots is a
    // drawn line, not text); INT_MAX where it does not.
    std::vector<LineText> assign(const std::vector<LayoutBox> &lines, const std::vector<int> &leaderFrom = {},
                                 const ReadingTuning &t = kReadingTuning) const;

private:
    struct Char {
        double x0, x1, y0, y1;
        std::string text;
        char32_t code;
        int word;
        bool spaceAfter; // of its word
        bool loneMark;   // its word is one punctuation mark
        double wordX0;   // where its word starts
    };
    std::vector<Char> m_chars;
};

// Similarity of two texts from 0 to 1, over their letters and digits, case folded
// (1 - edit distance / longer length); 1 when neither has any.
double textSimilarity(const std::string &a, const std::string &b);

} // namespace gridlift
