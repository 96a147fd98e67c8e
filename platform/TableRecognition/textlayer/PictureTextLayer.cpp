/*
 * Stores positioned words inside a JPEG and reads them back. On writing, the words become lines of
 * text, the text is cut into tagged segments, and these go in right after the JPEG's two-byte
 * start marker. On reading, the segments ahead of the scan are walked, tagged payloads are joined
 * in file order, and only the joined text is decoded. Encoder and decoder share one line format
 * and the same check of coordinates against code points, so a change to either needs its
 * counterpart.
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
// A segment's 16-bit length counts its own two bytes, leaving 65533 for content. With the 13-byte
// tag a payload chunk is at most 65520 bytes, and 2 + 13 + 65520 = 65535 just fits.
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

// Plain char may be signed, in which case a stored 0xFF would compare as -1 and never equal 0xFF.
unsigned byteAt(const std::string &s, size_t i)
{
    return static_cast<unsigned char>(s[i]);
}

} // namespace

int utf8Length(const std::string &text)
{
    int n = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted, so "é" (C3 A9) gives 1.
    // Malformed text is not detected.
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string encodeTextLayer(const std::vector<TextLayerWord> &words)
{
    std::string out;
    char number[32];
    for (const TextLayerWord &w : words) {
        // Blanks, tabs and line ends inside a word would break the line format. Such words, empty
        // ones and those without two x values per code point are left out silently.
        if (w.text.empty() || w.text.find_first_of(" \t\r\n") != std::string::npos
            || int(w.charX.size()) != 2 * utf8Length(w.text))
            continue;
        // A word "ab" might become "10.0 22.0 5.0 9.0 9.0 13.0", a tab, then "ab". One decimal is
        // kept, so 12.34 comes back as 12.3.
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
            // Only the exact flag "joined" clears spaceAfter; an unknown flag leaves it true.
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
            // strtof skips white space, the tab included, and could go on into a word such as
            // "2024". A number ending beyond the tab is therefore refused.
            if (next == p || next > end)
                break;
            numbers.push_back(v);
            p = next;
        }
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

std::vector<std::string> pictureNoteSegments(const PictureNotes &notes)
{
    std::vector<std::string> segments;
    const std::string payload = encodeTextLayer(notes.words);
    // Cuts fall at byte counts, possibly inside a word or a code point, so a single segment cannot
    // be decoded by itself. An empty payload yields no segments.
    for (size_t at = 0; at < payload.size(); at += kMaxSegmentPayload)
        segments.push_back(std::string(kTag, kTagSize) + payload.substr(at, kMaxSegmentPayload));
    return segments;
}

bool writePictureNotes(const std::string &jpegPath, const PictureNotes &notes)
{
    std::string bytes;
    if (!readFile(jpegPath, &bytes) || bytes.size() < 4 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        return false;
    // The reader drops a layer above this same limit, so an oversized one is refused before the
    // file is touched.
    if (encodeTextLayer(notes.words).size() > kMaxLayerBytes)
        return false;
    const std::vector<std::string> contents = pictureNoteSegments(notes);
    if (contents.empty())
        return true;
    std::string segments;
    for (const std::string &content : contents) {
        // The length covers itself and the content but not the two marker bytes, high byte first:
        // 113 bytes of content give 115, stored as 00 73.
        const size_t length = 2 + content.size();
        segments += char(0xFF);
        segments += char(PictureNoteMarker);
        segments += char(length >> 8);
        segments += char(length & 0xFF);
        segments += content;
    }
    bytes.insert(2, segments);
    const std::string temporary = jpegPath + ".text-part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Flushing first brings errors of buffered writes into the stream state tested next. The
        // enclosing block then closes the file before the rename.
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

bool writePictureTextLayer(const std::string &jpegPath, const std::vector<TextLayerWord> &words)
{
    PictureNotes notes;
    notes.words = words;
    return writePictureNotes(jpegPath, notes);
}

std::vector<TextLayerWord> readPictureTextLayer(const std::string &path)
{
    return readPictureNotes(path).words;
}

PictureNotes readPictureNotes(const std::string &path)
{
    PictureNotes notes;
    std::ifstream in(path, std::ios::binary);
    unsigned char head[4] = {};
    // Most pictures are not JPEGs with notes: look at the start before reading on.
    if (!in.read(reinterpret_cast<char *>(head), 2) || head[0] != 0xFF || head[1] != 0xD8)
        return notes;
    in.seekg(0, std::ios::end);
    const std::streamoff fileSize = in.tellg();
    in.seekg(2);
    std::string payload;
    // Marker segments up to the start of the scan.
    for (;;) {
        if (!in.read(reinterpret_cast<char *>(head), 2) || head[0] != 0xFF)
            break;
        const unsigned marker = head[1];
        // These markers stand alone; reading a length after them would swallow the next marker.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (marker == 0xFF) {
            // For FF FF EF, stepping back one byte makes the next read see FF EF.
            in.seekg(-1, std::ios::cur); // a fill byte: the marker code follows
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        if (!in.read(reinterpret_cast<char *>(head + 2), 2))
            return PictureNotes();
        const size_t length = (size_t(head[2]) << 8) | head[3];
        if (length < 2)
            return PictureNotes();
        const size_t size = length - 2;
        // A segment running past the end: the file was cut, and with it possibly the
        // layer, part way through a word.
        if (in.tellg() + std::streamoff(size) > fileSize)
            return PictureNotes();
        if (marker != unsigned(PictureNoteMarker)) {
            in.seekg(std::streamoff(size), std::ios::cur);
            continue;
        }
        std::string content(size, '\0');
        if (!in.read(&content[0], std::streamsize(size)))
            return PictureNotes();
        // The comparison includes the tag's NUL. Content shorter than the tag compares unequal, so
        // the append never starts past its end.
        if (content.compare(0, kTagSize, kTag, kTagSize) == 0) {
            payload.append(content, kTagSize, std::string::npos);
            if (payload.size() > kMaxLayerBytes)
                return PictureNotes();
        }
    }
    notes.words = decodeTextLayer(payload);
    return notes;
}

} // namespace gridlift
