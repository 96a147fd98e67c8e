#pragma once

#include <string>
#include <vector>

namespace gridlift {

// The text a picture was drawn from, carried inside the picture file: a PDF area
// rendered for recognition keeps the document's own characters and where they are,
// so recognition can take the exact text and read only the rest.
// Coordinates are picture pixels, top-left origin.
struct TextLayerWord {
    std::string text;           // UTF-8, no white space
    float y0 = 0, y1 = 0;       // vertical extent of the word
    std::vector<float> charX;   // two per code point of text: left, right
    bool spaceAfter = true;     // false: the next word continues it without a blank
};

// What a picture file carries about itself besides its pixels.
struct PictureNotes {
    std::vector<TextLayerWord> words;
};

// JPEG pictures carry the layer in APP15 segments tagged "GridliftText"; other
// formats carry none. write* rewrites
// the file in place (old bytes untouched on failure: a new file is written and
// renamed over it).
bool writePictureTextLayer(const std::string &jpegPath, const std::vector<TextLayerWord> &words);
bool writePictureNotes(const std::string &jpegPath, const PictureNotes &notes);
// The notes as APP15 segment contents (tag and payload, without marker and length),
// for a JPEG writer to add as it writes the picture; empty when there is nothing to say.
std::vector<std::string> pictureNoteSegments(const PictureNotes &notes);
// The APP15 marker code the segments go in.
constexpr int PictureNoteMarker = 0xEF;
// The words stored in the picture, empty when there are none or the file is not a JPEG.
std::vector<TextLayerWord> readPictureTextLayer(const std::string &path);
// The notes; reads only the segments before the compressed picture.
PictureNotes readPictureNotes(const std::string &path);

// The payload alone (exposed for tests): one word per line.
std::string encodeTextLayer(const std::vector<TextLayerWord> &words);
std::vector<TextLayerWord> decodeTextLayer(const std::string &payload);

// Number of code points in UTF-8 text.
int utf8Length(const std::string &text);

} // namespace gridlift
