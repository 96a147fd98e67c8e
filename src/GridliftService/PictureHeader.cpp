/*
 * Reads a picture's pixel size from its leading bytes, trying JPEG first and then PNG, and answers
 * false when neither parser accepts them. Both parsers check the length before they touch a byte
 * and accept a size only when both sides are above zero. The outputs may have been written even on
 * false, so use them only on true.
 */
#include "PictureHeader.h"

namespace gridlift {

namespace {

// Goes through unsigned char because plain char may be signed: 0xFF would then widen to 0xFFFFFFFF
// and no marker test would match.
unsigned byteAt(const std::string &b, size_t i)
{
    return static_cast<unsigned char>(b[i]);
}

bool pngSize(const std::string &b, int *w, int *h)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (b.size() < 24 || b.compare(0, 8, kSignature, 8) != 0 || b.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](size_t i) {
        return (byteAt(b, i) << 24) | (byteAt(b, i + 1) << 16) | (byteAt(b, i + 2) << 8) | byteAt(b, i + 3);
    };
    *w = int(be32(16) & 0x7fffffff);
    *h = int(be32(20) & 0x7fffffff);
    return *w > 0 && *h > 0;
}

bool jpegSize(const std::string &b, int *w, int *h)
{
    if (b.size() < 4 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8)
        return false;
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (byteAt(b, i) != 0xFF)
            return false;
        const unsigned marker = byteAt(b, i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // These markers stand alone, with no length field to skip.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const size_t length = (byteAt(b, i + 2) << 8) | byteAt(b, i + 3);
        if (length < 2)
            return false;
        // Start-of-frame markers C0..CF, except DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (i + 9 > b.size())
                return false;
            *h = int((byteAt(b, i + 5) << 8) | byteAt(b, i + 6));
            *w = int((byteAt(b, i + 7) << 8) | byteAt(b, i + 8));
            return *w > 0 && *h > 0;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return false; // image data before any frame header
        // The length counts its own two bytes but not the marker: a segment of length 16 at offset
        // 2 leads to 2 + 2 + 16 = 20.
        i += 2 + length;
    }
    return false;
}

} // namespace

bool pictureSize(const std::string &bytes, int *width, int *height)
{
    return jpegSize(bytes, width, height) || pngSize(bytes, width, height);
}

} // namespace gridlift
