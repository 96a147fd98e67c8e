/*
 * Stores a picture's words inside a JPEG and gets them back. Writing turns the words into one text
 * payload, cuts it into tagged APP15 segments placed right after the two-byte start marker, and
 * swaps the enlarged file in by rename. Reading walks the marker segments, joins the tagged pieces
 * in file order and parses lines afterwards, since a cut may fall inside a word. Both ends require
 * two edges per code point, so encoder and decoder must change together.
 */
#include "PictureTextLayer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace gridlift {

namespace {

const char kTag[] = "GridliftText"; // followed by a NUL
constexpr size_t kTagSize = sizeof(kTag); // with the NUL
// The segment length is a 16-bit field that counts its own two bytes, so 65533 bytes remain for
// tag and text. With the 13-byte tag a full chunk is 65520 bytes, and 2 + 13 + 65520 = 65535 just
// fits.
constexpr size_t kMaxSegmentPayload = 65533 - kTagSize;
constexpr size_t kMaxLayerBytes = 8u << 20;

bool readFile(const std::string &path, std::string *bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

unsigned byteAt(const std::string &s, size_t i)
{
    // Without the cast a byte such as 0xFF would be negative where char is signed, and the marker
    // comparisons would fail.
    return static_cast<unsigned char>(s[i]);
}

} // namespace

int utf8Length(const std::string &text)
{
    int n = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted: "é" is C3 A9 and counts as 1.
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string encodeTextLayer(const std::vector<TextLayerWord> &words)
{
    std::string out;
    char number[32];
    for (const TextLayerWord &w : words) {
        // Blanks, tabs and line ends delimit the format, so a word holding one is left out, as is
        // a word whose edge count does not match its text.
        if (w.text.empty() || w.text.find_first_of(" \t\r\n") != std::string::npos
            || int(w.charX.size()) != 2 * utf8Length(w.text))
            continue;
        // A word "ab" from y 10 to 20 becomes "10.0 20.0 1.0 5.0 6.0 9.0", a tab, then "ab";
        // coordinates keep one decimal.
        std::snprintf(number, sizeof number, "%.1f %.1f", w.y0, w.y1);
        out += number;
        for (float x : w.charX) {
            std::snprintf(number, sizeof number, " %.1f", x);
            out += number;
        }
        out += '\t';
        out += w.text;
        if (!w.spaceAfter)
            out += "\tjoined";
        out += '\n';
    }
    return out;
}

std::vector<TextLayerWord> decodeTextLayer(const std::string &payload)
{
    std::vector<TextLayerWord> words;
    std::istringstream in(payload);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab + 1 >= line.size())
            continue;
        TextLayerWord w;
        w.text = line.substr(tab + 1);
        const size_t flags = w.text.find('\t');
        if (flags != std::string::npos) {
            // A second tab starts the flag. Text other than "joined" there leaves the word
            // followed by a blank.
            w.spaceAfter = w.text.compare(flags + 1, std::string::npos, "joined") != 0;
            w.text.erase(flags);
        }
        if (w.text.empty())
            continue;
        std::vector<float> numbers;
        const char *p = line.c_str();
        const char *end = p + tab;
        while (p < end) {
            char *next = nullptr;
            const float v = std::strtof(p, &next);
            // strtof skips white space, the tab included, so after a trailing blank it could read
            // a word like "2024" as a coordinate. Ending beyond the tab gives that away.
            if (next == p || next > end)
                break;
            numbers.push_back(v);
            p = next;
        }
        // The least is y0, y1 and one left/right pair; an odd count means an edge is missing.
        if (numbers.size() < 4 || numbers.size() % 2 != 0)
            continue;
        w.y0 = numbers[0];
        w.y1 = numbers[1];
        w.charX.assign(numbers.begin() + 2, numbers.end());
        // Written as a negated >= so that a NaN extent is rejected too.
        if (int(w.charX.size()) != 2 * utf8Length(w.text) || !(w.y1 >= w.y0))
            continue;
        words.push_back(std::move(w));
    }
    return words;
}

bool writePictureTextLayer(const std::string &jpegPath, const std::vector<TextLayerWord> &words)
{
    std::string bytes;
    if (!readFile(jpegPath, &bytes) || bytes.size() < 4 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        return false;
    const std::string payload = encodeTextLayer(words);
    // With no word to store the picture stays as it is, and that counts as success.
    if (payload.empty())
        return true;
    if (payload.size() > kMaxLayerBytes)
        return false;
    std::string segments;
    for (size_t at = 0; at < payload.size(); at += kMaxSegmentPayload) {
        const std::string chunk = payload.substr(at, kMaxSegmentPayload);
        const size_t length = 2 + kTagSize + chunk.size();
        segments += char(0xFF);
        segments += char(0xEF);
        // High byte first, as JPEG lengths are stored: a 100-byte chunk gives 115, written as 00
        // 73.
        segments += char(length >> 8);
        segments += char(length & 0xFF);
        segments.append(kTag, kTagSize);
        segments += chunk;
    }
    bytes.insert(2, segments);
    const std::string temporary = jpegPath + ".text-part";
    {
        // The inner scope closes the stream before the rename. The temporary file lies beside the
        // picture, so the rename stays within one folder.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), jpegPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::vector<TextLayerWord> readPictureTextLayer(const std::string &path)
{
    {
        // Most pictures are not JPEGs with a layer: look at the start before reading it all.
        std::ifstream in(path, std::ios::binary);
        char start[2] = {};
        if (!in.read(start, 2) || static_cast<unsigned char>(start[0]) != 0xFF
            || static_cast<unsigned char>(start[1]) != 0xD8)
            return {};
    }
    std::string bytes;
    if (!readFile(path, &bytes) || bytes.size() < 4 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        return {};
    std::string payload;
    size_t i = 2;
    // Marker segments up to the start of the scan.
    while (i + 4 <= bytes.size() && byteAt(bytes, i) == 0xFF) {
        const unsigned marker = byteAt(bytes, i + 1);
        // These markers have no length field. A 0xFF here is a fill byte, so one byte is skipped
        // and the next may be the real marker code.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0xFF) {
            i += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const size_t length = (byteAt(bytes, i + 2) << 8) | byteAt(bytes, i + 3);
        // A segment running past the end: the file was cut, and with it possibly the
        // layer, part way through a word.
        if (length < 2 || i + 2 + length > bytes.size())
            return {};
        if (marker == 0xEF && length >= 2 + kTagSize && bytes.compare(i + 4, kTagSize, kTag, kTagSize) == 0) {
            payload.append(bytes, i + 4 + kTagSize, length - 2 - kTagSize);
            if (payload.size() > kMaxLayerBytes)
                return {};
        }
        // The length counts itself but not the marker: from offset 2 with length 115 the next
        // marker is at 119.
        i += 2 + length;
    }
    return decodeTextLayer(payload);
}

} // namespace gridlift
