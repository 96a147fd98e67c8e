#pragma once

#include "TableRecognitionExport.h"

#include <PictureTextLayer.h>

#include <vector>

namespace gridlift {

// Finds the tables of a whole page: ruled frames and grids, shaded blocks, and
// blocks of text aligned in columns by whitespace (at least two columns and three
// rows). Works on the rendered page and, where the document has one, its own text.
class TABLERECOGNITION_EXPORT TableDetector
{
public:
    enum class Kind { Ruled, Aligned };

    // Picture pixels, top-left origin; x1 and y1 exclusive.
    struct Box {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
    };

    struct Table {
        Box box;  // the table's text
        Box area; // the area to convert: the text with a margin that takes in the table's
                  // frame and stops short of any text around it
        Kind kind = Kind::Aligned;
    };

    // gray: 8 bits a pixel, bytesPerLine apart; words: the page's text in the same
    // pixels (empty for a scan: the words are then taken from the picture's ink).
    // The tables come in reading order: top to bottom, side by side left to right.
    std::vector<Table> detect(const unsigned char *gray, int width, int height, int bytesPerLine,
                              const std::vector<TextLayerWord> &words) const;
};

} // namespace gridlift
