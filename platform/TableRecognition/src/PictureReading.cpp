#include "PictureReading.h"

#include "OcrEnginePool.h"

#include <leptonica/allheaders.h>

#include <csetjmp>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif
#include <cstdio>
#include <jpeglib.h>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace gridlift {

namespace {

// The weights pixConvertTo8 turns colour into grey with (leptonica's luminance weights).
constexpr l_float32 RedWeight = 0.3f;
constexpr l_float32 GreenWeight = 0.5f;
constexpr l_float32 BlueWeight = 0.2f;

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void leaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

void keepQuiet(j_common_ptr, int) {}

// The decoder's errors jump back to the caller's setjmp (which has to stay in the
// caller's frame), and its warnings stay quiet.
void routeErrors(jpeg_decompress_struct &info, JpegError &error)
{
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = leaveOnError;
    error.manager.emit_message = keepQuiet;
}

// Rows of blocks per band below which decoding in bands does not pay.
constexpr int MinBandBlockRows = 8;

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

// Everything the decoder touches lives here, so nothing local changes between the
// jump point and a jump back to it.
struct JpegReading {
    jpeg_decompress_struct info{};
    JpegError error{};
    std::unique_ptr<FILE, FileCloser> file;
    std::vector<unsigned char> row;
    PixPtr grey;
    bool created = false;
};

// The decoder's pixels: red, green, blue and a filler byte.
constexpr J_COLOR_SPACE DecodedSpace = JCS_EXT_RGBX;
constexpr int DecodedBytes = 4;

// One row of decoded pixels in grey, pixConvertRGBToGray's formula term for term: the
// weighted sum in float, rounded by adding 0.5 in double and truncating. With SSE2, 16
// pixels at a time by the same operations in the same order, so the same values.
void greyRow(const unsigned char *rgbx, int width, l_uint32 *line)
{
    int x = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 red = _mm_set1_ps(RedWeight), green = _mm_set1_ps(GreenWeight), blue = _mm_set1_ps(BlueWeight);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi32(0xFF);
    auto grey4 = [&](const unsigned char *p) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i lo = _mm_unpacklo_epi8(bytes, zero), hi = _mm_unpackhi_epi8(bytes, zero);
        __m128 p0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), p1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero));
        __m128 p2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), p3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero));
        _MM_TRANSPOSE4_PS(p0, p1, p2, p3); // p0: the four reds, p1: greens, p2: blues
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(red, p0), _mm_mul_ps(green, p1)), _mm_mul_ps(blue, p2));
        const __m128i first = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(sum), half));
        const __m128i second = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(sum, sum)), half));
        return _mm_unpacklo_epi64(first, second); // four values, 0 to 255
    };
    for (; x + 16 <= width; x += 16, rgbx += 16 * DecodedBytes) {
        const __m128i a = grey4(rgbx), b = grey4(rgbx + 16), c = grey4(rgbx + 32), d = grey4(rgbx + 48);
        // Pixel n of a word is its byte 3 - n (leptonica's order): a word is v0 << 24 | v1 << 16 | v2 << 8 | v3.
        auto word = [&](__m128i v) {
            return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 24), _mm_slli_epi32(_mm_and_si128(_mm_srli_si128(v, 4), low), 16)),
                                _mm_or_si128(_mm_slli_epi32(_mm_and_si128(_mm_srli_si128(v, 8), low), 8), _mm_and_si128(_mm_srli_si128(v, 12), low)));
        };
        // word() puts the four values of one vector into its lowest lane.
        const __m128i wa = word(a), wb = word(b), wc = word(c), wd = word(d);
        const __m128i ab = _mm_unpacklo_epi32(wa, wb), cd = _mm_unpacklo_epi32(wc, wd);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(line + x / 4), _mm_unpacklo_epi64(ab, cd));
    }
#endif
    for (; x < width; ++x, rgbx += DecodedBytes) {
        const l_int32 value = l_int32(RedWeight * rgbx[0] + GreenWeight * rgbx[1] + BlueWeight * rgbx[2] + 0.5);
        SET_DATA_BYTE(line, x, value);
    }
}

// Null when the file is not a baseline colour (YCbCr) JPEG or cannot be decoded; the
// general road then reads it (and fails the same way on a damaged file).
PixPtr readColourJpegAsGrey(const std::string &path)
{
    auto r = std::make_unique<JpegReading>();
    r->file.reset(std::fopen(path.c_str(), "rb"));
    if (!r->file)
        return nullptr;
    unsigned char magic[2] = {};
    if (std::fread(magic, 1, 2, r->file.get()) != 2 || magic[0] != 0xFF || magic[1] != 0xD8)
        return nullptr;
    std::rewind(r->file.get());
    routeErrors(r->info, r->error);
    if (setjmp(r->error.jump)) {
        if (r->created)
            jpeg_destroy_decompress(&r->info);
        return nullptr;
    }
    jpeg_create_decompress(&r->info);
    r->created = true;
    jpeg_stdio_src(&r->info, r->file.get());
    jpeg_read_header(&r->info, TRUE);
    if (r->info.num_components != 3 || r->info.jpeg_color_space != JCS_YCbCr) {
        jpeg_destroy_decompress(&r->info);
        return nullptr;
    }
    r->info.out_color_space = DecodedSpace;
    jpeg_start_decompress(&r->info);
    const int w = int(r->info.output_width);
    const int h = int(r->info.output_height);
    r->grey.reset(pixCreateNoInit(w, h, 8));
    if (!r->grey) {
        jpeg_destroy_decompress(&r->info);
        return nullptr;
    }
    l_uint32 *data = pixGetData(r->grey.get());
    const int wpl = pixGetWpl(r->grey.get());
    r->row.resize(size_t(w) * DecodedBytes);
    while (r->info.output_scanline < r->info.output_height) {
        l_uint32 *line = data + size_t(r->info.output_scanline) * size_t(wpl);
        JSAMPROW samples = r->row.data();
        jpeg_read_scanlines(&r->info, &samples, 1);
        greyRow(r->row.data(), w, line);
    }
    jpeg_finish_decompress(&r->info);
    jpeg_destroy_decompress(&r->info);
    // pixRead records the resolution the file states.
    if (r->info.density_unit == 1)
        pixSetResolution(r->grey.get(), r->info.X_density, r->info.Y_density);
    else if (r->info.density_unit == 2)
        pixSetResolution(r->grey.get(), l_int32(r->info.X_density * 2.54 + 0.5), l_int32(r->info.Y_density * 2.54 + 0.5));
    return std::move(r->grey);
}

// Where the rows of blocks of a baseline colour or grey JPEG lie in the file, for decoding
// it in bands: only when a restart marker follows every row of blocks.
struct BlockRows {
    size_t heightAt = 0;  // the frame header's height
    size_t dataStart = 0; // the compressed data, after the scan header
    size_t dataEnd = 0;   // the end-of-picture marker
    int height = 0;
    int rowHeight = 0;    // pixels per row of blocks
    int count = 0;
    std::vector<size_t> restarts; // the marker after each row of blocks but the last
};

bool findBlockRows(const std::string &bytes, BlockRows *out)
{
    const auto at = [&bytes](size_t i) { return unsigned(static_cast<unsigned char>(bytes[i])); };
    size_t i = 2;
    int width = 0, interval = 0, maxH = 0, maxV = 0;
    bool baseline = false;
    while (i + 4 <= bytes.size() && at(i) == 0xFF) {
        const unsigned marker = at(i + 1);
        const size_t length = (at(i + 2) << 8) | at(i + 3);
        if (length < 2 || i + 2 + length > bytes.size())
            return false;
        if (marker == 0xC0 && length >= 8) {
            const int components = int(at(i + 9));
            if ((components != 3 && components != 1) || length < size_t(8 + 3 * components))
                return false;
            // A grey picture's blocks are 8 pixels square.
            if (components == 1 && at(i + 11) != 0x11)
                return false;
            baseline = true;
            out->heightAt = i + 5;
            out->height = int((at(i + 5) << 8) | at(i + 6));
            width = int((at(i + 7) << 8) | at(i + 8));
            for (int c = 0; c < components; ++c) {
                const unsigned factors = at(i + 11 + 3 * size_t(c));
                maxH = std::max(maxH, int(factors >> 4));
                maxV = std::max(maxV, int(factors & 15));
            }
        } else if ((marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
            return false; // not baseline
        } else if (marker == 0xDD && length == 4) {
            interval = int((at(i + 4) << 8) | at(i + 5));
        } else if (marker == 0xDA) {
            out->dataStart = i + 2 + length;
            break;
        }
        i += 2 + length;
    }
    if (!baseline || out->dataStart == 0 || width <= 0 || out->height <= 0 || maxH <= 0 || maxV <= 0)
        return false;
    const int blockWidth = 8 * maxH;
    out->rowHeight = 8 * maxV;
    out->count = (out->height + out->rowHeight - 1) / out->rowHeight;
    if (interval != (width + blockWidth - 1) / blockWidth)
        return false;
    // The markers in the compressed data: stuffed zeros and fill bytes aside, only restarts
    // in their order, then the end.
    out->restarts.reserve(size_t(out->count));
    const char *data = bytes.data();
    for (size_t p = out->dataStart; p + 1 < bytes.size();) {
        const void *found = std::memchr(data + p, 0xFF, bytes.size() - p - 1);
        if (!found)
            return false;
        p = size_t(static_cast<const char *>(found) - data);
        const unsigned next = at(p + 1);
        if (next == 0x00 || next == 0xFF) {
            p += next == 0x00 ? 2 : 1;
        } else if (next >= 0xD0 && next <= 0xD7) {
            if (next - 0xD0 != out->restarts.size() % 8)
                return false;
            out->restarts.push_back(p);
            p += 2;
        } else if (next == 0xD9) {
            out->dataEnd = p;
            break;
        } else {
            return false;
        }
    }
    return out->dataEnd != 0 && int(out->restarts.size()) == out->count - 1;
}

struct BandReading {
    jpeg_decompress_struct info{};
    JpegError error{};
    std::string bytes;
    std::vector<unsigned char> row;
    bool created = false;
    bool ok = false;

    ~BandReading()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// Rows of blocks [first, last) into their rows of grey. The band is decoded as a picture
// of its own with one row of blocks more on either side, so that the colour, which is
// stored at half the resolution, is interpolated from the same neighbours as in the
// whole picture; those extra rows are dropped. A grey picture comes out with its grey
// in all three channels, which greyRow gives back unchanged.
void decodeBand(const std::string *file, const BlockRows *rows, int first, int last, Pix *grey, bool *ok)
{
    auto band = std::make_unique<BandReading>();
    BandReading *r = band.get();
    const int from = std::max(0, first - 1);
    const int to = std::min(rows->count, last + 1);
    const int top = from * rows->rowHeight;
    const int bandHeight = std::min(rows->height, to * rows->rowHeight) - top;
    r->bytes.reserve(rows->dataStart + (to < rows->count ? rows->restarts[size_t(to) - 1] : rows->dataEnd)
                     - (from > 0 ? rows->restarts[size_t(from) - 1] : rows->dataStart) + 2);
    r->bytes.assign(*file, 0, rows->dataStart);
    r->bytes[rows->heightAt] = char(bandHeight >> 8);
    r->bytes[rows->heightAt + 1] = char(bandHeight & 0xFF);
    for (int k = from; k < to; ++k) {
        const size_t start = k == 0 ? rows->dataStart : rows->restarts[size_t(k) - 1] + 2;
        const size_t end = k == rows->count - 1 ? rows->dataEnd : rows->restarts[size_t(k)];
        r->bytes.append(*file, start, end - start);
        r->bytes += char(0xFF);
        r->bytes += char(k + 1 < to ? 0xD0 + (k - from) % 8 : 0xD9);
    }
    routeErrors(r->info, r->error);
    if (setjmp(r->error.jump)) {
        *ok = false;
        return;
    }
    jpeg_create_decompress(&r->info);
    r->created = true;
    jpeg_mem_src(&r->info, reinterpret_cast<const unsigned char *>(r->bytes.data()), static_cast<unsigned long>(r->bytes.size()));
    jpeg_read_header(&r->info, TRUE);
    r->info.out_color_space = DecodedSpace;
    jpeg_start_decompress(&r->info);
    const int w = int(r->info.output_width);
    if (w != pixGetWidth(grey) || int(r->info.output_height) != bandHeight) {
        *ok = false;
        return;
    }
    r->row.resize(size_t(w) * DecodedBytes);
    l_uint32 *data = pixGetData(grey);
    const int wpl = pixGetWpl(grey);
    const int keepFrom = first * rows->rowHeight;
    const int keepTo = std::min(rows->height, last * rows->rowHeight);
    while (int(r->info.output_scanline) < bandHeight) {
        const int y = top + int(r->info.output_scanline);
        JSAMPROW samples = r->row.data();
        jpeg_read_scanlines(&r->info, &samples, 1);
        if (y >= keepFrom && y < keepTo)
            greyRow(r->row.data(), w, data + size_t(y) * size_t(wpl));
        if (y + 1 >= keepTo)
            break;
    }
    jpeg_abort_decompress(&r->info);
    r->ok = true;
    *ok = true;
}

// Reads the file that findBlockRows describes in bands at once; null when a band fails.
PixPtr readInBands(const std::string &bytes, const BlockRows &rows, int width, int bands)
{
    PixPtr grey(pixCreateNoInit(width, rows.height, 8));
    if (!grey)
        return nullptr;
    const int perBand = (rows.count + bands - 1) / bands;
    std::vector<std::thread> helpers;
    std::unique_ptr<bool[]> ok(new bool[size_t(bands)]());
    for (int b = 1; b < bands && b * perBand < rows.count; ++b)
        helpers.emplace_back(decodeBand, &bytes, &rows, b * perBand, std::min(rows.count, (b + 1) * perBand),
                             grey.get(), &ok[size_t(b)]);
    decodeBand(&bytes, &rows, 0, std::min(rows.count, perBand), grey.get(), &ok[0]);
    for (std::thread &helper : helpers)
        helper.join();
    for (size_t b = 0; b <= helpers.size(); ++b) {
        if (!ok[b])
            return nullptr;
    }
    return grey;
}

// What the whole-file road takes from the header: whether the picture is colour, its
// width and its resolution. False when the header cannot be read.
struct JpegHeader {
    bool colour = false;
    bool grey = false;
    int width = 0;
    int densityUnit = 0;
    int xDensity = 0;
    int yDensity = 0;
};

bool readJpegHeader(const std::string &bytes, JpegHeader *header)
{
    auto r = std::make_unique<JpegReading>();
    routeErrors(r->info, r->error);
    if (setjmp(r->error.jump)) {
        if (r->created)
            jpeg_destroy_decompress(&r->info);
        return false;
    }
    jpeg_create_decompress(&r->info);
    r->created = true;
    jpeg_mem_src(&r->info, reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&r->info, TRUE);
    header->colour = r->info.num_components == 3 && r->info.jpeg_color_space == JCS_YCbCr;
    header->grey = r->info.num_components == 1 && r->info.jpeg_color_space == JCS_GRAYSCALE;
    header->width = int(r->info.image_width);
    header->densityUnit = r->info.density_unit;
    header->xDensity = r->info.X_density;
    header->yDensity = r->info.Y_density;
    jpeg_destroy_decompress(&r->info);
    return true;
}

// A colour or grey JPEG with a restart marker after every row of blocks (what the
// converter writes for a large area), decoded in bands on the usable processors: the
// pixels of readColourJpegAsGrey, or of the general road for grey. Null when the file is
// not such a JPEG or holds too few rows.
PixPtr readJpegInBands(const std::string &path, int bands)
{
    if (bands < 2)
        return nullptr;
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
        if (size < 0)
            return nullptr;
        bytes.resize(size_t(size));
        in.seekg(0);
        if (!in.read(&bytes[0], std::streamsize(size)))
            return nullptr;
    }
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return nullptr;
    JpegHeader header;
    BlockRows rows;
    if (!readJpegHeader(bytes, &header) || !(header.colour || header.grey) || !findBlockRows(bytes, &rows))
        return nullptr;
    bands = std::min(bands, rows.count / MinBandBlockRows);
    if (bands < 2)
        return nullptr;
    PixPtr grey = readInBands(bytes, rows, header.width, bands);
    if (!grey)
        return nullptr;
    // pixRead records the resolution the file states.
    if (header.densityUnit == 1)
        pixSetResolution(grey.get(), header.xDensity, header.yDensity);
    else if (header.densityUnit == 2)
        pixSetResolution(grey.get(), l_int32(header.xDensity * 2.54 + 0.5), l_int32(header.yDensity * 2.54 + 0.5));
    return grey;
}

} // namespace

PixPtr readGreyPictureGenerally(const std::string &path)
{
    PixPtr pix(pixRead(path.c_str()));
    if (!pix)
        return nullptr;
    if (pixGetSpp(pix.get()) == 4)
        pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    return PixPtr(pix ? pixConvertTo8(pix.get(), 0) : nullptr);
}

PixPtr readGreyPicture(const std::string &path, int bands)
{
    if (PixPtr grey = readJpegInBands(path, bands > 0 ? bands : usableProcessors()))
        return grey;
    if (PixPtr grey = readColourJpegAsGrey(path))
        return grey;
    return readGreyPictureGenerally(path);
}

} // namespace gridlift
