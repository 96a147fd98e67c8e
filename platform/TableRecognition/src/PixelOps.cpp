#include "PixelOps.h"

#include "LayoutStages.h"
#include "Processors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

namespace gridlift {

namespace {

// A float bin of pixGetGrayHistogram stops at 2^24: adding 1 no longer changes it.
constexpr double kFloatBinLimit = 16777216.0;
// Fewest picture rows of an enlargement or a background flattening worth a thread of their own.
constexpr int kMinScaleBandRows = 256;
// The picture size from which a background map's tiles are measured on several processors.
constexpr double kThreadedBackgroundPixels = 2e6;

// Pixels per block of a histogram's rows, and the picture size from which the blocks
// are tallied on several processors (below it the threads cost more than they save).
constexpr int kHistogramBlockPixels = 1 << 20;
constexpr double kThreadedHistogramPixels = 2e6;

// work(first, last) over blocks of [0, count) of `block` items, on up to `threads`
// threads at once, each taking the next block as it is free: a thread the system holds
// back (other work runs beside the picture's) does not hold the others up.
template <class Work>
void inBlocks(int count, int block, int threads, const Work &work)
{
    block = std::max(1, block);
    const int blocks = (count + block - 1) / block;
    std::atomic<int> next{0};
    auto run = [&] {
        for (int b = next++; b < blocks; b = next++)
            work(b * block, std::min(count, (b + 1) * block));
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < std::min(threads, blocks); ++t)
        helpers.emplace_back(run);
    run();
    for (std::thread &helper : helpers)
        helper.join();
}

// Rows per block of the reductions' threads.
constexpr int kRowsPerBlock = 64;
// The picture size from which a brick's passes run on several processors, and the
// fewest words of a column stripe of an upright pass: stripes of a few cache lines, so
// that neighbouring stripes seldom write to the same line.
constexpr double kThreadedMorphologyPixels = 2e6;
constexpr int kMinStripeWords = 32;

// The bits of the last word of a 1 bpp row that lie inside the picture.
uint32_t lastWordMask(int w)
{
    const int used = w & 31;
    return used == 0 ? 0xffffffffu : ~(0xffffffffu >> used);
}

// A window of `size` built from windows that double: step(shift) joins each value with
// the one `shift` on; log2(size) + 1 steps, the last one shorter.
template <typename Step>
void coverByDoubling(int size, Step &&step)
{
    int covered = 1;
    while (2 * covered <= size) {
        step(covered);
        covered *= 2;
    }
    if (covered < size)
        step(size - covered);
}

enum class Pass { Erode, Dilate };

inline uint32_t combine(Pass pass, uint32_t a, uint32_t b)
{
    return pass == Pass::Erode ? (a & b) : (a | b);
}

// The run of `size` pixels from every bit on, of one row of bits (most significant bit
// first, as Leptonica packs them): a[x] = a[x] op a[x + 1] op ... op a[x + size - 1],
// bits past the end off. Doubling the run takes log2(size) + 1 passes.
void runAlongRow(Pass pass, uint32_t *a, int words, int size)
{
    auto step = [&](int shift) {
        const int q = shift >> 5;
        const int r = shift & 31;
        for (int i = 0; i < words; ++i) {
            const uint32_t hi = i + q < words ? a[i + q] : 0;
            const uint32_t lo = i + q + 1 < words ? a[i + q + 1] : 0;
            const uint32_t shifted = r == 0 ? hi : (hi << r) | (lo >> (32 - r));
            a[i] = combine(pass, a[i], shifted);
        }
    };
    coverByDoubling(size, step);
}

// One straight pass of a brick sel of `size` pixels with its origin at size / 2:
// erosion out(x) = in(x - c) & ... & in(x - c + size - 1), dilation
// out(x) = in(x + c) | ... | in(x + c - size + 1); pixels outside the picture are off.
// Both read out(x) = run(x - lag) of the run starting at each pixel.
int passLag(Pass pass, int size)
{
    const int origin = size / 2;
    return pass == Pass::Erode ? origin : size - 1 - origin;
}

void horizontalPass(Pass pass, const uint32_t *src, uint32_t *dst, int w, int h, int wpl, int size, int threads)
{
    const int lag = passLag(pass, size);
    const int margin = (size + 31) / 32 + 1; // words of paper on either side
    const int words = wpl + 2 * margin;
    const uint32_t mask = lastWordMask(w);
    const int used = (w + 31) / 32;
    // Rows are independent: blocks of them on the usable processors.
    inBlocks(h, kRowsPerBlock, threads, [&](int firstRow, int lastRow) {
        std::vector<uint32_t> row(size_t(words) + 1);
        for (int y = firstRow; y < lastRow; ++y) {
            std::fill(row.begin(), row.end(), 0u);
            const uint32_t *in = src + size_t(y) * wpl;
            std::memcpy(row.data() + margin, in, size_t(used) * sizeof(uint32_t));
            row[margin + used - 1] &= mask;
            runAlongRow(pass, row.data(), words, size);
            // out bit x = row bit (32 * margin + x - lag)
            const int offset = 32 * margin - lag;
            const int q = offset >> 5;
            const int r = offset & 31;
            uint32_t *out = dst + size_t(y) * wpl;
            for (int i = 0; i < used; ++i) {
                const uint32_t hi = row[i + q];
                const uint32_t lo = row[i + q + 1];
                out[i] = r == 0 ? hi : (hi << r) | (lo >> (32 - r));
            }
            out[used - 1] &= mask;
            for (int i = used; i < wpl; ++i)
                out[i] = 0;
        }
    });
}

void verticalPass(Pass pass, const uint32_t *src, uint32_t *dst, int w, int h, int wpl, int size, int threads)
{
    const int lag = passLag(pass, size);
    const int used = (w + 31) / 32;
    const uint32_t mask = lastWordMask(w);
    // Buffer row r holds the run starting at picture row r - lag; rows past the
    // picture's end are off.
    const int rows = h + lag;
    std::vector<uint32_t> buf(size_t(rows) * wpl, 0u);
    for (int y = 0; y < h; ++y) {
        uint32_t *b = buf.data() + size_t(y + lag) * wpl;
        std::memcpy(b, src + size_t(y) * wpl, size_t(used) * sizeof(uint32_t));
        b[used - 1] &= mask;
    }
    // Columns of words are independent: the doubling steps run on stripes of them on the
    // usable processors, each stripe through all its steps.
    const int stripeWords = std::max(kMinStripeWords, (used + threads - 1) / threads);
    inBlocks(used, stripeWords, threads, [&](int firstWord, int lastWord) {
        auto step = [&](int shift) {
            for (int r = 0; r < rows; ++r) {
                uint32_t *a = buf.data() + size_t(r) * wpl;
                if (r + shift < rows) {
                    const uint32_t *b = a + size_t(shift) * wpl;
                    if (pass == Pass::Erode) {
                        for (int i = firstWord; i < lastWord; ++i)
                            a[i] &= b[i];
                    } else {
                        for (int i = firstWord; i < lastWord; ++i)
                            a[i] |= b[i];
                    }
                } else if (pass == Pass::Erode) {
                    std::fill(a + firstWord, a + lastWord, 0u);
                }
            }
        };
        coverByDoubling(size, step);
    });
    for (int y = 0; y < h; ++y) {
        uint32_t *out = dst + size_t(y) * wpl;
        std::memcpy(out, buf.data() + size_t(y) * wpl, size_t(used) * sizeof(uint32_t));
        for (int i = used; i < wpl; ++i)
            out[i] = 0;
    }
}

// The sequence of straight passes, each (pass, horizontal, size), from src into the
// destination the pixd convention names.
struct StraightPass {
    Pass pass;
    bool horizontal;
    int size;
};

Pix *runPasses(Pix *pixd, Pix *pixs, const StraightPass *passes, int count)
{
    if (!pixs || pixGetDepth(pixs) != 1)
        return pixd;
    if (pixd && pixd != pixs
        && (pixGetWidth(pixd) != pixGetWidth(pixs) || pixGetHeight(pixd) != pixGetHeight(pixs)
            || pixGetDepth(pixd) != 1))
        return pixd;
    const int w = pixGetWidth(pixs);
    const int h = pixGetHeight(pixs);
    const int wpl = pixGetWpl(pixs);
    std::vector<uint32_t> a(size_t(wpl) * h), b(size_t(wpl) * h);
    std::memcpy(a.data(), pixGetData(pixs), a.size() * sizeof(uint32_t));
    const int threads = double(w) * h >= kThreadedMorphologyPixels ? usableProcessors() : 1;
    for (int k = 0; k < count; ++k) {
        const StraightPass &p = passes[k];
        if (p.size <= 1)
            continue;
        if (p.horizontal)
            horizontalPass(p.pass, a.data(), b.data(), w, h, wpl, p.size, threads);
        else
            verticalPass(p.pass, a.data(), b.data(), w, h, wpl, p.size, threads);
        a.swap(b);
    }
    if (!pixd)
        pixd = pixCreateTemplate(pixs);
    if (!pixd)
        return nullptr;
    std::memcpy(pixGetData(pixd), a.data(), a.size() * sizeof(uint32_t));
    return pixd;
}

} // namespace

double greyHistogram(Pix *gray, double counts[256])
{
    std::fill(counts, counts + 256, 0.0);
    if (!gray)
        return -1.0;
    if (pixGetDepth(gray) != 8 || pixGetColormap(gray)) {
        NUMA *hist = pixGetGrayHistogram(gray, 1);
        return hist ? histogramCounts(hist, counts) : -1.0;
    }
    const int w = pixGetWidth(gray);
    const int h = pixGetHeight(gray);
    const int wpl = pixGetWpl(gray);
    const l_uint32 *data = pixGetData(gray);
    // Blocks of rows tallied on the usable processors when the picture is large, each in
    // four tallies side by side, so consecutive equal bytes do not wait on each other;
    // whole counts, added up in any order.
    const int blockRows = std::max(1, kHistogramBlockPixels / std::max(1, w));
    const int blocks = (h + blockRows - 1) / blockRows;
    std::vector<uint64_t> tallies(size_t(blocks) * 4 * 256, 0);
    const int fullWords = w / 4;
    const int threads = double(w) * h >= kThreadedHistogramPixels ? usableProcessors() : 1;
    inBlocks(h, blockRows, threads, [&](int firstRow, int lastRow) {
        uint64_t *tally = tallies.data() + size_t(firstRow / blockRows) * 4 * 256;
        for (int y = firstRow; y < lastRow; ++y) {
            const l_uint32 *line = data + size_t(y) * wpl;
            const uint8_t *bytes = reinterpret_cast<const uint8_t *>(line);
            for (int i = 0; i < fullWords; ++i) {
                ++tally[bytes[4 * i]];
                ++tally[256 + bytes[4 * i + 1]];
                ++tally[512 + bytes[4 * i + 2]];
                ++tally[768 + bytes[4 * i + 3]];
            }
            for (int x = 4 * fullWords; x < w; ++x)
                ++tally[GET_DATA_BYTE(line, x)];
        }
    });
    double total = 0;
    for (int v = 0; v < 256; ++v) {
        uint64_t n = 0;
        for (size_t k = 0; k < size_t(blocks) * 4; ++k)
            n += tallies[k * 256 + size_t(v)];
        counts[v] = std::min(double(n), kFloatBinLimit);
        total += counts[v];
    }
    return total;
}

bool rankGrey(Pix *gray, float rank, l_uint32 *value)
{
    if (!gray || pixGetDepth(gray) != 8 || pixGetColormap(gray))
        return gray && pixGetRankValue(gray, 1, rank, value) == 0;
    double counts[256];
    if (greyHistogram(gray, counts) < 0)
        return false;
    // Leptonica's own rank look-up, on the same bins.
    NUMA *hist = numaCreate(256);
    if (!hist)
        return false;
    for (int v = 0; v < 256; ++v)
        numaAddNumber(hist, l_float32(counts[v]));
    l_float32 at = 0;
    const bool ok = numaHistogramGetValFromRank(hist, rank, &at) == 0;
    numaDestroy(&hist);
    if (ok)
        *value = l_uint32(lept_roundftoi(at));
    return ok;
}

Pix *dilateBrick(Pix *pixd, Pix *pixs, int hsize, int vsize)
{
    if (hsize < 1 || vsize < 1)
        return pixd;
    const StraightPass passes[] = {{Pass::Dilate, true, hsize}, {Pass::Dilate, false, vsize}};
    return runPasses(pixd, pixs, passes, 2);
}

Pix *erodeBrick(Pix *pixd, Pix *pixs, int hsize, int vsize)
{
    if (hsize < 1 || vsize < 1)
        return pixd;
    const StraightPass passes[] = {{Pass::Erode, true, hsize}, {Pass::Erode, false, vsize}};
    return runPasses(pixd, pixs, passes, 2);
}

Pix *openBrick(Pix *pixd, Pix *pixs, int hsize, int vsize)
{
    if (hsize < 1 || vsize < 1)
        return pixd;
    const StraightPass passes[] = {{Pass::Erode, true, hsize},
                                   {Pass::Erode, false, vsize},
                                   {Pass::Dilate, true, hsize},
                                   {Pass::Dilate, false, vsize}};
    return runPasses(pixd, pixs, passes, 4);
}

Pix *closeBrick(Pix *pixd, Pix *pixs, int hsize, int vsize)
{
    if (hsize < 1 || vsize < 1)
        return pixd;
    const StraightPass passes[] = {{Pass::Dilate, true, hsize},
                                   {Pass::Dilate, false, vsize},
                                   {Pass::Erode, true, hsize},
                                   {Pass::Erode, false, vsize}};
    return runPasses(pixd, pixs, passes, 4);
}

namespace {

// Sixteen bytes at a time; the compiler turns the lane-wise maximum into one instruction.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// out[i] = max(a[i], b[i]) for i in [0, n).
void maxBytes(const uint8_t *a, const uint8_t *b, uint8_t *out, int n)
{
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        Bytes16 x, y;
        std::memcpy(&x, a + i, 16);
        std::memcpy(&y, b + i, 16);
        const Bytes16 m = x > y ? x : y;
        std::memcpy(out + i, &m, 16);
    }
    for (; i < n; ++i)
        out[i] = std::max(a[i], b[i]);
}

// The lightest value over [x, x + size) of every x of a row, values past the end 0,
// by doubling the window; scratch has the row's length.
void runMax(std::vector<uint8_t> &values, std::vector<uint8_t> &scratch, int size)
{
    const int n = int(values.size());
    auto step = [&](int shift) {
        const int inside = std::max(0, n - shift);
        maxBytes(values.data(), values.data() + shift, scratch.data(), inside);
        std::memcpy(scratch.data() + inside, values.data() + inside, size_t(n - inside));
        values.swap(scratch);
    };
    coverByDoubling(size, step);
}

// A row of 8 bpp words in picture order and back: Leptonica keeps pixel x at byte
// x ^ 3 of the row on little-endian machines.
void wordsToBytes(const l_uint32 *words, int n, uint8_t *bytes)
{
    for (int i = 0; i < n; ++i) {
        const l_uint32 v = words[i];
        bytes[4 * i] = uint8_t(v >> 24);
        bytes[4 * i + 1] = uint8_t(v >> 16);
        bytes[4 * i + 2] = uint8_t(v >> 8);
        bytes[4 * i + 3] = uint8_t(v);
    }
}

void bytesToWords(const uint8_t *bytes, int n, l_uint32 *words)
{
    for (int i = 0; i < n; ++i)
        words[i] = (l_uint32(bytes[4 * i]) << 24) | (l_uint32(bytes[4 * i + 1]) << 16) | (l_uint32(bytes[4 * i + 2]) << 8)
            | l_uint32(bytes[4 * i + 3]);
}

} // namespace

Pix *dilateGrey(Pix *gray, int hsize, int vsize)
{
    if (!gray || pixGetDepth(gray) != 8 || hsize < 1 || vsize < 1)
        return nullptr;
    hsize |= 1;
    vsize |= 1;
    if (hsize == 1 && vsize == 1)
        return pixCopy(nullptr, gray);
    const int w = pixGetWidth(gray);
    const int h = pixGetHeight(gray);
    const int wpl = pixGetWpl(gray);
    Pix *out = pixCreateTemplate(gray);
    if (!out)
        return nullptr;
    const l_uint32 *src = pixGetData(gray);
    l_uint32 *dst = pixGetData(out);
    // Along the rows: each row in picture order with hh columns of black on either
    // side; line[k] becomes the lightest over picture x in [k - hh, k + hh].
    if (hsize > 1) {
        const int hh = hsize / 2;
        std::vector<uint8_t> line(size_t(4 * wpl + 2 * hh), 0), scratch(line.size(), 0);
        std::vector<uint8_t> packed(size_t(4 * wpl), 0);
        for (int y = 0; y < h; ++y) {
            std::fill(line.begin(), line.end(), 0);
            wordsToBytes(src + size_t(y) * wpl, wpl, line.data() + hh);
            std::fill(line.begin() + hh + w, line.end(), 0); // the padding is no picture
            runMax(line, scratch, hsize);
            std::memcpy(packed.data(), line.data(), size_t(w));
            bytesToWords(packed.data(), wpl, dst + size_t(y) * wpl);
        }
    } else {
        std::memcpy(dst, src, size_t(h) * wpl * sizeof(l_uint32));
    }
    if (vsize == 1)
        return out;
    // Up and down, in bands of columns: a column keeps its bytes' place in the words,
    // so the bands work on the rows' bytes as they lie. Band row k holds picture row
    // k - vh; the run over [k, k + vsize) is the window around picture row k.
    const int vh = vsize / 2;
    const int rowBytes = 4 * wpl;
    const int bandBytes = std::min(rowBytes, 256);
    const int bandRows = h + 2 * vh;
    std::vector<uint8_t> a(size_t(bandRows) * bandBytes), b(a.size());
    uint8_t *data = reinterpret_cast<uint8_t *>(dst);
    for (int x0 = 0; x0 < rowBytes; x0 += bandBytes) {
        const int n = std::min(bandBytes, rowBytes - x0);
        std::fill(a.begin(), a.begin() + size_t(vh) * n, 0);
        std::fill(a.begin() + size_t(h + vh) * n, a.begin() + size_t(bandRows) * n, 0);
        for (int y = 0; y < h; ++y)
            std::memcpy(a.data() + size_t(y + vh) * n, data + size_t(y) * rowBytes + x0, size_t(n));
        auto step = [&](int shift) {
            const int inside = std::max(0, bandRows - shift);
            maxBytes(a.data(), a.data() + size_t(shift) * n, b.data(), inside * n);
            std::memcpy(b.data() + size_t(inside) * n, a.data() + size_t(inside) * n, size_t(bandRows - inside) * n);
            a.swap(b);
        };
        coverByDoubling(vsize, step);
        for (int y = 0; y < h; ++y)
            std::memcpy(data + size_t(y) * rowBytes + x0, a.data() + size_t(y) * n, size_t(n));
    }
    return out;
}

Pix *dilateGreyWithin(Pix *gray, int hsize, int vsize, const std::vector<LayoutBox> &boxes, int grow)
{
    if (!gray || pixGetDepth(gray) != 8 || hsize < 1 || vsize < 1)
        return nullptr;
    hsize |= 1;
    vsize |= 1;
    const int w = pixGetWidth(gray);
    const int h = pixGetHeight(gray);
    const int hh = hsize / 2 + grow;
    const int vh = vsize / 2 + grow;
    double reached = 0;
    for (const LayoutBox &b : boxes)
        reached += double(b.width() + 2 * hh) * (b.height() + 2 * vh);
    if (reached >= double(w) * h)
        return dilateGrey(gray, hsize, vsize);
    PixPtr out(pixCreateTemplate(gray));
    if (!out)
        return nullptr;
    for (const LayoutBox &b : boxes) {
        const int x0 = std::max(0, b.x0 - grow), y0 = std::max(0, b.y0 - grow);
        const int x1 = std::min(w, b.x1 + grow), y1 = std::min(h, b.y1 + grow);
        if (x1 <= x0 || y1 <= y0)
            continue;
        // A window around a pixel of the box lies within the clip or outside the picture,
        // where the dilation takes nothing from either.
        const int sx0 = std::max(0, x0 - hsize / 2), sy0 = std::max(0, y0 - vsize / 2);
        const int sx1 = std::min(w, x1 + hsize / 2), sy1 = std::min(h, y1 + vsize / 2);
        BOX *source = boxCreate(sx0, sy0, sx1 - sx0, sy1 - sy0);
        PixPtr clip(pixClipRectangle(gray, source, nullptr));
        boxDestroy(&source);
        PixPtr dilated(clip ? dilateGrey(clip.get(), hsize, vsize) : nullptr);
        if (!dilated)
            return dilateGrey(gray, hsize, vsize);
        pixRasterop(out.get(), x0, y0, x1 - x0, y1 - y0, PIX_SRC, dilated.get(), x0 - sx0, y0 - sy0);
    }
    return out.release();
}

namespace {

struct Run {
    int x0, x1; // first and last pixel
    int y;
};

int findRoot(std::vector<int> &parent, int i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// The runs of ink of one row of bits, appended to runs.
void rowRuns(const l_uint32 *line, int w, int y, std::vector<Run> &runs)
{
    const int words = (w + 31) / 32;
    const uint32_t mask = lastWordMask(w);
    int x = 0;
    bool inRun = false;
    int start = 0;
    for (int i = 0; i < words; ++i) {
        uint32_t v = line[i];
        if (i == words - 1)
            v &= mask;
        const int base = 32 * i;
        // Walk the word by its changes between ink and paper.
        int bit = 0;
        while (bit < 32) {
            const uint32_t rest = v << bit; // the bits from `bit` on, at the top
            if (!inRun) {
                if (rest == 0)
                    break;
                bit += __builtin_clz(rest);
                start = base + bit;
                inRun = true;
            } else {
                const uint32_t paper = ~rest & (0xffffffffu << bit); // only the bits still to walk
                if (paper == 0)
                    break;
                bit += __builtin_clz(paper);
                runs.push_back({start, base + bit - 1, y});
                inRun = false;
            }
        }
        x = base + 32;
    }
    if (inRun)
        runs.push_back({start, std::min(x, w) - 1, y});
}

} // namespace

namespace {

// The runs of ink of a 1 bpp picture in raster order, each with the first run of its
// 8-connected component (a component's first run in raster order starts with its
// first pixel).
struct Components {
    std::vector<Run> runs;
    std::vector<int> root;
};

Components components(Pix *binary)
{
    Components c;
    const int w = pixGetWidth(binary);
    const int h = pixGetHeight(binary);
    const int wpl = pixGetWpl(binary);
    const l_uint32 *data = pixGetData(binary);
    std::vector<Run> &runs = c.runs;
    std::vector<int> &parent = c.root;
    size_t previousStart = 0, previousEnd = 0;
    for (int y = 0; y < h; ++y) {
        const size_t start = runs.size();
        rowRuns(data + size_t(y) * wpl, w, y, runs);
        const size_t end = runs.size();
        for (size_t r = start; r < end; ++r)
            parent.push_back(int(r));
        // Runs of the row above that touch, diagonally included.
        size_t p = previousStart;
        for (size_t r = start; r < end; ++r) {
            while (p < previousEnd && runs[p].x1 < runs[r].x0 - 1)
                ++p;
            for (size_t q = p; q < previousEnd && runs[q].x0 <= runs[r].x1 + 1; ++q) {
                const int a = findRoot(parent, int(q));
                const int b = findRoot(parent, int(r));
                if (a != b)
                    parent[std::max(a, b)] = std::min(a, b); // a set's root is its first run
            }
        }
        previousStart = start;
        previousEnd = end;
    }
    for (size_t r = 0; r < runs.size(); ++r)
        parent[r] = findRoot(parent, int(r));
    return c;
}

// The components' boxes, indexed by component in the order of their first runs;
// boxOf maps a first run to its component.
std::vector<LayoutBox> boxesOf(const Components &c, std::vector<int> &boxOf)
{
    std::vector<LayoutBox> boxes;
    boxOf.assign(c.runs.size(), -1);
    for (size_t r = 0; r < c.runs.size(); ++r) {
        const int root = c.root[r];
        const Run &run = c.runs[r];
        if (boxOf[root] < 0) {
            boxOf[root] = int(boxes.size());
            boxes.push_back({run.x0, run.y, run.x1 + 1, run.y + 1});
        } else {
            LayoutBox &b = boxes[boxOf[root]];
            b.x0 = std::min(b.x0, run.x0);
            b.x1 = std::max(b.x1, run.x1 + 1);
            b.y1 = std::max(b.y1, run.y + 1);
        }
    }
    return boxes;
}

void setRun(l_uint32 *line, int x0, int x1)
{
    for (int x = x0; x <= x1;) {
        const int i = x >> 5;
        const int from = x & 31;
        const int to = std::min(31, from + (x1 - x));
        const uint32_t bits = (0xffffffffu >> from) & (0xffffffffu << (31 - to));
        line[i] |= bits;
        x += to - from + 1;
    }
}

} // namespace

std::vector<LayoutBox> connectedBoxes(Pix *binary)
{
    if (!binary || pixGetDepth(binary) != 1)
        return {};
    std::vector<int> boxOf;
    return boxesOf(components(binary), boxOf);
}

Pix *selectSmallComponents(Pix *binary, int maxWidth, int maxHeight)
{
    if (!binary || pixGetDepth(binary) != 1)
        return nullptr;
    const Components c = components(binary);
    std::vector<int> boxOf;
    const std::vector<LayoutBox> boxes = boxesOf(c, boxOf);
    Pix *out = pixCreateTemplate(binary);
    if (!out)
        return nullptr;
    l_uint32 *data = pixGetData(out);
    const int wpl = pixGetWpl(out);
    for (size_t r = 0; r < c.runs.size(); ++r) {
        const LayoutBox &b = boxes[boxOf[c.root[r]]];
        if (b.width() <= maxWidth && b.height() <= maxHeight)
            setRun(data + size_t(c.runs[r].y) * wpl, c.runs[r].x0, c.runs[r].x1);
    }
    return out;
}

namespace {

// Four lanes at a time; the compiler keeps each operation lane-wise, so the results are
// those of the same operations one value at a time.
typedef int32_t Ints4 __attribute__((vector_size(16)));
typedef float Floats4 __attribute__((vector_size(16)));

inline Ints4 loadInts4(const int32_t *p)
{
    Ints4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storeInts4(int32_t *p, Ints4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// The source pixels one destination pixel of an area-mapped reduction covers along one
// axis, in sixteenths of a pixel: first and last partly, those between wholly.
struct AreaSpan {
    int first = 0;
    int last = 0;
    int firstWeight = 0; // sixteenths of the first pixel inside
    int lastWeight = 0;  // sixteenths of the last pixel inside (may be none)
    int total = 0;       // sixteenths in all
    bool edge = false;   // too near the picture's end: the first pixel stands for all
};

// The corners in sixteenths as Leptonica's area map computes them: the start in float,
// the end in double.
std::vector<AreaSpan> areaSpans(int source, int dest)
{
    const float sc = 16.f * float(source) / float(dest);
    std::vector<AreaSpan> spans(static_cast<size_t>(dest));
    for (int j = 0; j < dest; ++j) {
        const int u = int(sc * float(j));
        const int l = int(double(sc) * (j + 1.0));
        AreaSpan &s = spans[size_t(j)];
        s.first = u >> 4;
        s.last = l >> 4;
        s.firstWeight = 16 - (u & 15);
        s.lastWeight = l & 15;
        s.total = s.firstWeight + 16 * (s.last - s.first - 1) + s.lastWeight;
        s.edge = s.last > source - 2;
    }
    return spans;
}

// pixScaleAreaMap of an 8 bpp picture (no colormap) into dest, blocks of rows at once.
// The weight of a source pixel is the product of its weights across and down, so the
// source rows of a destination row are mixed down first (bytes in their stored order,
// which mixing does not care about) and the mixture is summed across; integers
// throughout, so the sums equal Leptonica's. Its integer division of a sum n by the area
// d is floor(n * (1/d_across) * (1/d_down) + 2^-32) in double: the product is within
// 2^-43 of n / d (below 256), and a quotient that is not whole lies at least 1/d >= 2^-20
// from the next integer (areas stay below 2^20 for scales from 0.02).
void areaMapRows(Pix *src, Pix *dest, int threads)
{
    const int ws = pixGetWidth(src), hs = pixGetHeight(src);
    const int wd = pixGetWidth(dest), hd = pixGetHeight(dest);
    const int wpls = pixGetWpl(src), wpld = pixGetWpl(dest);
    const l_uint32 *datas = pixGetData(src);
    l_uint32 *datad = pixGetData(dest);
    const std::vector<AreaSpan> across = areaSpans(ws, wd);
    const std::vector<AreaSpan> down = areaSpans(hs, hd);
    // The edge columns are the last ones. Every inner column sums `taps` stored bytes of
    // the mixture (pixel x is byte x ^ 3 of its row), by weights that end in zeros.
    int inner = 0, taps = 1;
    while (inner < wd && !across[size_t(inner)].edge) {
        taps = std::max(taps, across[size_t(inner)].last - across[size_t(inner)].first + 1);
        ++inner;
    }
    std::vector<int32_t> tapAt(static_cast<size_t>(inner) * taps), tapWeight(tapAt.size());
    std::vector<double> perArea(static_cast<size_t>(inner));
    for (int j = 0; j < inner; ++j) {
        const AreaSpan &sp = across[size_t(j)];
        for (int k = 0; k < taps; ++k) {
            const int x = std::min(sp.first + k, sp.last);
            const int weight = k == 0 ? sp.firstWeight : sp.first + k < sp.last ? 16 : sp.first + k == sp.last ? sp.lastWeight : 0;
            tapAt[size_t(j) * taps + k] = x ^ 3;
            tapWeight[size_t(j) * taps + k] = weight;
        }
        perArea[size_t(j)] = 1.0 / sp.total;
    }
    auto sourceByte = [&](int y, int x) { return uint8_t(GET_DATA_BYTE(datas + size_t(y) * wpls, x)); };
    constexpr double kBias = 1.0 / 4294967296.0;
    const int stored = 4 * wpls;
    inBlocks(hd, kRowsPerBlock, threads, [&](int firstRow, int lastRow) {
        std::vector<int32_t> mixed(static_cast<size_t>(stored));
        std::vector<uint8_t> row(static_cast<size_t>(4 * wpld), 0);
        for (int i = firstRow; i < lastRow; ++i) {
            const AreaSpan &v = down[size_t(i)];
            uint8_t *r = row.data();
            if (v.edge) {
                for (int j = 0; j < wd; ++j)
                    r[j] = sourceByte(v.first, across[size_t(j)].first);
                bytesToWords(r, wpld, datad + size_t(i) * wpld);
                continue;
            }
            int32_t *m = mixed.data();
            for (int k = v.first; k <= v.last; ++k) {
                const int weight = k == v.first ? v.firstWeight : k == v.last ? v.lastWeight : 16;
                const uint8_t *b = reinterpret_cast<const uint8_t *>(datas + size_t(k) * wpls);
                const bool first = k == v.first;
                int p = 0;
#if defined(__SSE2__)
                // Sixteen bytes at a time: weighted in 16 bits (at most 16 x 255), added in 32.
                const __m128i zero = _mm_setzero_si128();
                const __m128i w8 = _mm_set1_epi16(short(weight));
                for (; p + 16 <= stored; p += 16) {
                    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + p));
                    const __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(x, zero), w8);
                    const __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(x, zero), w8);
                    __m128i q[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                    _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
                    __m128i *out = reinterpret_cast<__m128i *>(m + p);
                    for (int l = 0; l < 4; ++l) {
                        if (!first)
                            q[l] = _mm_add_epi32(q[l], _mm_loadu_si128(out + l));
                        _mm_storeu_si128(out + l, q[l]);
                    }
                }
#endif
                const Ints4 w4 = {weight, weight, weight, weight};
                for (; p < stored; p += 4) {
                    const Ints4 weighted = w4 * Ints4{b[p], b[p + 1], b[p + 2], b[p + 3]};
                    storeInts4(m + p, first ? weighted : loadInts4(m + p) + weighted);
                }
            }
            const double perRow = 1.0 / v.total;
            auto sumAcross = [&](auto tapCount) {
                constexpr int T = decltype(tapCount)::value;
                const int32_t *at = tapAt.data(), *weight = tapWeight.data();
                for (int j = 0; j < inner; ++j, at += T, weight += T) {
                    int32_t sum = 128;
                    for (int k = 0; k < T; ++k)
                        sum += weight[k] * m[at[k]];
                    r[j] = uint8_t(int(double(sum) * perArea[size_t(j)] * perRow + kBias));
                }
            };
            if (taps == 2)
                sumAcross(std::integral_constant<int, 2>());
            else if (taps == 3)
                sumAcross(std::integral_constant<int, 3>());
            else if (taps == 4)
                sumAcross(std::integral_constant<int, 4>());
            else {
                const int32_t *at = tapAt.data(), *weight = tapWeight.data();
                for (int j = 0; j < inner; ++j, at += taps, weight += taps) {
                    int32_t sum = 128;
                    for (int k = 0; k < taps; ++k)
                        sum += weight[k] * m[at[k]];
                    r[j] = uint8_t(int(double(sum) * perArea[size_t(j)] * perRow + kBias));
                }
            }
            // The edge columns repeat the first source pixel of the top row.
            for (int j = inner; j < wd; ++j)
                r[j] = sourceByte(v.first, across[size_t(j)].first);
            bytesToWords(r, wpld, datad + size_t(i) * wpld);
        }
    });
}

// pixUnsharpMaskingGray2D(pixs, 1, 0.2) into dest (of pixs's size): the border copied,
// every inner pixel sharpened against the mean of its 3 x 3 neighbourhood with the
// float operations of Leptonica in their order; rows by parts at once. Leptonica rounds
// the sharpened float by adding 0.5 in double; adding it in float truncates to the same
// level for every neighbourhood sum and level at fract 0.2 (checked over all of them).
void sharpenRows(Pix *pixs, Pix *dest, int threads)
{
    const float fract = 0.2f;
    const int w = pixGetWidth(pixs), h = pixGetHeight(pixs);
    const int wpl = pixGetWpl(pixs);
    const l_uint32 *datas = pixGetData(pixs);
    l_uint32 *datad = pixGetData(dest);
    const float norm = float(1.0 / 9.0);
    inBlocks(h, kRowsPerBlock, threads, [&](int firstRow, int lastRow) {
        std::vector<uint8_t> above(size_t(4 * wpl)), here(size_t(4 * wpl)), below(size_t(4 * wpl));
        std::vector<int32_t> sumAbove(static_cast<size_t>(w)), sumHere(static_cast<size_t>(w)), sumBelow(static_cast<size_t>(w));
        std::vector<uint8_t> out(size_t(4 * wpl), 0);
        auto load = [&](int y, std::vector<uint8_t> &bytes, std::vector<int32_t> &sum) {
            wordsToBytes(datas + size_t(y) * wpl, wpl, bytes.data());
            for (int j = 1; j < w - 1; ++j)
                sum[size_t(j)] = bytes[size_t(j - 1)] + bytes[size_t(j)] + bytes[size_t(j + 1)];
        };
        int loaded = -2; // the row in `here`
        for (int i = firstRow; i < lastRow; ++i) {
            if (i == 0 || i == h - 1) {
                std::memcpy(datad + size_t(i) * wpl, datas + size_t(i) * wpl, size_t(4 * wpl));
                continue;
            }
            if (loaded == i - 1) {
                above.swap(here);
                sumAbove.swap(sumHere);
                here.swap(below);
                sumHere.swap(sumBelow);
            } else {
                load(i - 1, above, sumAbove);
                load(i, here, sumHere);
            }
            load(i + 1, below, sumBelow);
            loaded = i;
            out[0] = here[0];
            out[size_t(w - 1)] = here[size_t(w - 1)];
            const int32_t *sa = sumAbove.data(), *sh = sumHere.data(), *sb = sumBelow.data();
            const uint8_t *levels = here.data();
            int j = 1;
#if defined(__SSE2__)
            {
                // Sixteen pixels at a time, the same float operations lane by lane; the packs
                // saturate to 0..255, which is the clamp.
                const __m128 norm4 = _mm_set1_ps(norm), fract4 = _mm_set1_ps(fract), half4 = _mm_set1_ps(0.5f);
                const __m128i zero = _mm_setzero_si128();
                for (; j + 16 <= w - 1; j += 16) {
                    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(levels + j));
                    const __m128i words[2] = {_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)};
                    __m128i level[4];
                    for (int q = 0; q < 4; ++q) {
                        const __m128i sum = _mm_add_epi32(
                            _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(sa + j + 4 * q)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(sh + j + 4 * q))),
                            _mm_loadu_si128(reinterpret_cast<const __m128i *>(sb + j + 4 * q)));
                        const __m128 low = _mm_mul_ps(norm4, _mm_cvtepi32_ps(sum));
                        const __m128i v = q % 2 == 0 ? _mm_unpacklo_epi16(words[q / 2], zero)
                                                     : _mm_unpackhi_epi16(words[q / 2], zero);
                        const __m128 sval = _mm_cvtepi32_ps(v);
                        const __m128 sharpened = _mm_add_ps(sval, _mm_mul_ps(fract4, _mm_sub_ps(sval, low)));
                        level[q] = _mm_cvttps_epi32(_mm_add_ps(sharpened, half4));
                    }
                    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(level[0], level[1]), _mm_packs_epi32(level[2], level[3]));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(out.data() + j), packed);
                }
            }
#endif
            {
                const Floats4 norm4 = {norm, norm, norm, norm};
                const Floats4 fract4 = {fract, fract, fract, fract};
                const Floats4 half4 = {0.5f, 0.5f, 0.5f, 0.5f};
                const Ints4 black = {0, 0, 0, 0}, white = {255, 255, 255, 255};
                for (; j + 4 <= w - 1; j += 4) {
                    const Floats4 low = norm4 * __builtin_convertvector(loadInts4(sa + j) + loadInts4(sh + j) + loadInts4(sb + j), Floats4);
                    const Ints4 level = {levels[j], levels[j + 1], levels[j + 2], levels[j + 3]};
                    const Floats4 sval = __builtin_convertvector(level, Floats4);
                    Ints4 v = __builtin_convertvector(sval + fract4 * (sval - low) + half4, Ints4);
                    v = v < black ? black : v;
                    v = v > white ? white : v;
                    for (int l = 0; l < 4; ++l)
                        out[size_t(j + l)] = uint8_t(v[l]);
                }
            }
            for (; j < w - 1; ++j) {
                const float low = norm * float(sa[j] + sh[j] + sb[j]);
                const float sval = float(levels[j]);
                const float sharpened = sval + fract * (sval - low);
                out[size_t(j)] = uint8_t(std::clamp(int(sharpened + 0.5f), 0, 255));
            }
            bytesToWords(out.data(), wpl, datad + size_t(i) * wpl);
        }
    });
}

// pixScale(gray, scale, scale) for a reduction Leptonica area-maps (then sharpens above
// 0.2), rows by parts at once; null where another of its routines applies.
Pix *reduceGrey(Pix *gray, float scale, int threads)
{
    // Leptonica compares its float scale with these bounds in double.
    if (!(double(scale) < 0.7) || double(scale) < 0.02 || scale == 0.5f || scale == 0.25f || scale == 0.125f || scale == 0.0625f)
        return nullptr;
    const int ws = pixGetWidth(gray), hs = pixGetHeight(gray);
    const int wd = int(scale * float(ws) + 0.5f);
    const int hd = int(scale * float(hs) + 0.5f);
    // Tiny pictures: the border rules of the sharpening differ; Leptonica's own then.
    if (wd < 3 || hd < 3 || ws < 3 || hs < 3)
        return nullptr;
    PixPtr mapped(pixCreateNoInit(wd, hd, 8));
    if (!mapped)
        return nullptr;
    pixCopyInputFormat(mapped.get(), gray);
    pixCopyResolution(mapped.get(), gray);
    pixScaleResolution(mapped.get(), scale, scale);
    areaMapRows(gray, mapped.get(), threads);
    Pix *out = nullptr;
    if (double(scale) > 0.2) {
        out = pixCreateTemplateNoInit(mapped.get());
        if (!out)
            return nullptr;
        sharpenRows(mapped.get(), out, threads);
    } else {
        out = mapped.release();
    }
    pixCopyText(out, gray);
    pixCopyInputFormat(out, gray);
    return out;
}

} // namespace

Pix *scaleGrey(Pix *gray, float scale, int threads)
{
    const bool plainGrey = gray && pixGetDepth(gray) == 8 && !pixGetColormap(gray) && pixGetSpp(gray) == 1;
    if (plainGrey && double(scale) < 0.7) {
        if (Pix *reduced = reduceGrey(gray, scale, threads))
            return reduced;
    }
    // Below 1.4 Leptonica sharpens after interpolating; 2 and 4 have their own routines.
    if (!plainGrey || double(scale) < 1.4 || scale == 2.0f || scale == 4.0f)
        return pixScale(gray, scale, scale);
    const int ws = pixGetWidth(gray);
    const int hs = pixGetHeight(gray);
    const int wd = int(scale * float(ws) + 0.5f);
    const int hd = int(scale * float(hs) + 0.5f);
    Pix *out = pixCreate(wd, hd, 8);
    if (!out)
        return nullptr;
    pixCopyText(out, gray);
    pixCopyResolution(out, gray);
    pixScaleResolution(out, scale, scale);
    pixCopyInputFormat(out, gray);
    // Each destination pixel weighs its four source neighbours by sixteenths.
    const float scx = 16.f * float(ws) / float(wd);
    const float scy = 16.f * float(hs) / float(hd);
    const int wm2 = ws - 2;
    const int hm2 = hs - 2;
    std::vector<int> xp(static_cast<size_t>(wd)), xf(static_cast<size_t>(wd));
    for (int j = 0; j < wd; ++j) {
        const int xpm = int(scx * float(j));
        xp[j] = xpm >> 4;
        xf[j] = xpm & 0x0f;
    }
    const int wpls = pixGetWpl(gray);
    const int wpld = pixGetWpl(out);
    const l_uint32 *datas = pixGetData(gray);
    l_uint32 *datad = pixGetData(out);
    // A source row interpolated across once for every destination column: 16 x the
    // value, (16 - xf) x left + xf x right; the last column has no right neighbour and
    // repeats itself. Rows then mix by yf; the last row has no row below and repeats.
    // Destination rows depend on their two source rows only: bands of them go to
    // threads of their own.
    auto band = [&](int first, int end) {
        std::vector<uint8_t> source(static_cast<size_t>(ws));
        auto across = [&](int y, std::vector<int32_t> &h) {
            const l_uint32 *line = datas + size_t(y) * wpls;
            for (int x = 0; x < ws; ++x)
                source[x] = uint8_t(GET_DATA_BYTE(line, x));
            for (int j = 0; j < wd; ++j) {
                const int x = xp[j];
                const int right = x <= wm2 ? source[x + 1] : source[x];
                h[j] = (16 - xf[j]) * source[x] + xf[j] * right;
            }
        };
        std::vector<int32_t> top(static_cast<size_t>(wd)), below(static_cast<size_t>(wd));
        std::vector<uint8_t> row(size_t(4 * wpld), 0);
        int loaded = -1;
        for (int i = first; i < end; ++i) {
            const int ypm = int(scy * float(i));
            const int yp = ypm >> 4;
            const int yf = ypm & 0x0f;
            if (yp != loaded) {
                if (yp == loaded + 1 && loaded >= 0 && loaded <= hm2)
                    top.swap(below); // the row below is the next row's top
                else
                    across(yp, top);
                if (yp <= hm2)
                    across(yp + 1, below);
                else
                    below = top;
                loaded = yp;
            }
            const int32_t *__restrict t = top.data();
            const int32_t *__restrict b = below.data();
            uint8_t *__restrict r = row.data();
            for (int j = 0; j < wd; ++j)
                r[j] = uint8_t(((16 - yf) * t[j] + yf * b[j] + 128) >> 8);
            bytesToWords(row.data(), wpld, datad + size_t(i) * wpld);
        }
    };
    const int bands = std::clamp(hd / kMinScaleBandRows, 1, std::max(1, threads));
    std::vector<std::thread> helpers;
    for (int k = 1; k < bands; ++k)
        helpers.emplace_back(band, int(int64_t(hd) * k / bands), int(int64_t(hd) * (k + 1) / bands));
    band(0, int(int64_t(hd) / bands));
    for (std::thread &helper : helpers)
        helper.join();
    return out;
}

Pix *backgroundGreyMap(Pix *gray, int sx, int sy, int thresh, int mincount)
{
    if (!gray || pixGetDepth(gray) != 8 || pixGetColormap(gray) || sx < 4 || sy < 4 || mincount > sx * sy) {
        Pix *map = nullptr;
        pixGetBackgroundGrayMap(gray, nullptr, sx, sy, thresh, mincount, &map);
        return map;
    }
    // The ink, and what lies within three pixels of it, counts for no tile's paper.
    PixPtr binary(thresholdToBinary(gray, thresh));
    PixPtr ink(binary ? dilateBrick(nullptr, binary.get(), 7, 7) : nullptr);
    if (!ink)
        return nullptr;
    binary.reset();
    const int w = pixGetWidth(gray), h = pixGetHeight(gray);
    PixPtr map(pixCreate((w + sx - 1) / sx, (h + sy - 1) / sy, 8));
    if (!map)
        return nullptr;
    // Only whole tiles are measured; the map's holes are filled after.
    const int nx = w / sx, ny = h / sy;
    const int wpls = pixGetWpl(gray), wplf = pixGetWpl(ink.get()), wpld = pixGetWpl(map.get());
    const l_uint32 *datas = pixGetData(gray);
    const l_uint32 *dataf = pixGetData(ink.get());
    l_uint32 *datad = pixGetData(map.get());
    // A row of tiles a row of pixels at a time: each tile's paper summed and counted
    // (whole numbers, so in any order), then its mean where it has enough paper.
    auto tileRows = [&](int first, int end) {
        std::vector<l_int32> sums(static_cast<size_t>(nx)), counts(static_cast<size_t>(nx));
        for (int i = first; i < end; ++i) {
            std::fill(sums.begin(), sums.end(), 0);
            std::fill(counts.begin(), counts.end(), 0);
            for (int k = 0; k < sy; ++k) {
                const l_uint32 *line = datas + size_t(sy * i + k) * wpls;
                const l_uint32 *linef = dataf + size_t(sy * i + k) * wplf;
                for (int j = 0; j < nx; ++j) {
                    l_int32 sum = 0, count = 0;
                    for (int x = j * sx; x < (j + 1) * sx; ++x) {
                        if (!GET_DATA_BIT(linef, x)) {
                            sum += l_int32(GET_DATA_BYTE(line, x));
                            ++count;
                        }
                    }
                    sums[size_t(j)] += sum;
                    counts[size_t(j)] += count;
                }
            }
            l_uint32 *lined = datad + size_t(i) * wpld;
            for (int j = 0; j < nx; ++j) {
                if (counts[size_t(j)] >= mincount)
                    SET_DATA_BYTE(lined, j, l_uint32(sums[size_t(j)] / counts[size_t(j)]));
            }
        }
    };
    const int threads = double(w) * h >= kThreadedBackgroundPixels ? usableProcessors() : 1;
    inBlocks(ny, std::max(1, kMinScaleBandRows / sy), threads, tileRows);
    if (pixFillMapHoles(map.get(), nx, ny, L_FILL_BLACK) != 0)
        return nullptr;
    pixCopyResolution(map.get(), gray);
    return map.release();
}

Pix *backgroundNorm(Pix *gray, int sx, int sy, int thresh, int mincount, int bgval, int smoothx, int smoothy)
{
    if (!gray || pixGetDepth(gray) != 8 || pixGetColormap(gray) || sx < 4 || sy < 4 || mincount > sx * sy)
        return pixBackgroundNorm(gray, nullptr, nullptr, sx, sy, thresh, mincount, bgval, smoothx, smoothy);
    Pix *map = backgroundGreyMap(gray, sx, sy, thresh, mincount);
    if (!map)
        return pixCopy(nullptr, gray);
    PixPtr owned(map);
    PixPtr inverse(pixGetInvBackgroundMap(map, bgval, smoothx, smoothy));
    if (!inverse)
        return pixCopy(nullptr, gray);
    Pix *out = pixCreateTemplate(gray);
    if (!out)
        return nullptr;
    // Each tile's pixels scaled by its 16 bpp factor (in 256ths), at most white.
    const int w = pixGetWidth(gray), h = pixGetHeight(gray);
    const int wm = pixGetWidth(inverse.get()), hm = pixGetHeight(inverse.get());
    const int wpls = pixGetWpl(gray), wpld = pixGetWpl(out), wplm = pixGetWpl(inverse.get());
    const l_uint32 *datas = pixGetData(gray);
    const l_uint32 *datam = pixGetData(inverse.get());
    l_uint32 *datad = pixGetData(out);
    auto tileRows = [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            const l_uint32 *mapLine = datam + size_t(i) * wplm;
            for (int j = 0; j < wm; ++j) {
                const l_uint32 factor = GET_DATA_TWO_BYTES(mapLine, j);
                for (int k = 0; k < sy && sy * i + k < h; ++k) {
                    const l_uint32 *line = datas + size_t(sy * i + k) * wpls;
                    l_uint32 *lined = datad + size_t(sy * i + k) * wpld;
                    for (int m = 0; m < sx && sx * j + m < w; ++m) {
                        const l_uint32 value = (l_uint32(GET_DATA_BYTE(line, sx * j + m)) * factor) / 256;
                        SET_DATA_BYTE(lined, sx * j + m, std::min<l_uint32>(value, 255));
                    }
                }
            }
        }
    };
    const int bands = std::clamp(hm * sy / kMinScaleBandRows, 1, usableProcessors());
    std::vector<std::thread> threads;
    for (int k = 1; k < bands; ++k)
        threads.emplace_back(tileRows, int(int64_t(hm) * k / bands), int(int64_t(hm) * (k + 1) / bands));
    tileRows(0, int(int64_t(hm) / bands));
    for (std::thread &thread : threads)
        thread.join();
    pixCopyResolution(out, gray);
    return out;
}

Pix *thresholdToBinary(Pix *gray, int thresh)
{
    if (!gray || pixGetDepth(gray) != 8 || pixGetColormap(gray) || thresh < 0 || thresh > 256)
        return pixThresholdToBinary(gray, thresh);
    const int w = pixGetWidth(gray), h = pixGetHeight(gray);
    Pix *out = pixCreate(w, h, 1);
    if (!out)
        return nullptr;
    pixCopyResolution(out, gray);
    pixCopyInputFormat(out, gray);
    if (thresh <= 0)
        return out;
    const int wpls = pixGetWpl(gray), wpld = pixGetWpl(out);
    const l_uint32 *datas = pixGetData(gray);
    l_uint32 *datad = pixGetData(out);
    const int words = (w + 31) / 32;
    const uint32_t lastMask = lastWordMask(w);
    // Levels at or above 256 make every pixel ink; the byte compare needs a level below.
    const bool everything = thresh > 255;
    for (int y = 0; y < h; ++y) {
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(datas + size_t(y) * wpls);
        l_uint32 *line = datad + size_t(y) * wpld;
        for (int k = 0; k < words; ++k) {
            // 32 pixels, stored as eight words of four (pixel x at byte x ^ 3).
            const uint8_t *b = bytes + 32 * size_t(k);
            uint32_t bits = 0;
            const int n = std::min(32, w - 32 * k);
            if (everything) {
                bits = 0xffffffffu;
            } else if (n == 32) {
#if defined(__SSE2__)
                // Unsigned bytes compared as signed ones, both moved by 128.
                const __m128i bias = _mm_set1_epi8(char(0x80));
                const __m128i level = _mm_set1_epi8(char(uint8_t(thresh) ^ 0x80));
                auto half = [&](const uint8_t *p) {
                    const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), bias);
                    // Bit i of the mask: byte i of the store, pixel i ^ 3, below thresh.
                    uint32_t m = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(level, v)));
                    // Bit i = 4a + b (pixel 4a + 3 - b) goes to 15 - pixel = 4 (3 - a) + b: the
                    // nibbles reversed.
                    m = ((m & 0x0f0fu) << 4) | ((m >> 4) & 0x0f0fu);
                    return ((m & 0xffu) << 8) | (m >> 8);
                };
                bits = (half(b) << 16) | half(b + 16);
#else
                for (int x = 0; x < 32; ++x)
                    bits |= uint32_t(b[x ^ 3] < thresh) << (31 - x);
#endif
            } else {
                for (int x = 0; x < n; ++x)
                    bits |= uint32_t(b[x ^ 3] < thresh) << (31 - x);
            }
            line[k] = k == words - 1 ? bits & lastMask : bits;
        }
    }
    return out;
}

namespace {

// paint(line, x) for every pixel of an 8 bpp picture whose mask bit (aligned at the top
// left) is on, within both; words of the mask without ink cost one test.
template <class Paint>
void forMaskedPixels(Pix *gray, Pix *mask, const Paint &paint)
{
    const int w = std::min(pixGetWidth(gray), pixGetWidth(mask));
    const int h = std::min(pixGetHeight(gray), pixGetHeight(mask));
    const int wpl = pixGetWpl(gray), wplm = pixGetWpl(mask);
    l_uint32 *data = pixGetData(gray);
    const l_uint32 *datam = pixGetData(mask);
    const int words = (w + 31) / 32;
    const uint32_t last = lastWordMask(w);
    for (int y = 0; y < h; ++y) {
        const l_uint32 *linem = datam + size_t(y) * wplm;
        l_uint32 *line = data + size_t(y) * wpl;
        for (int k = 0; k < words; ++k) {
            uint32_t bits = k == words - 1 ? linem[k] & last : linem[k];
            while (bits) {
                const int lead = __builtin_clz(bits);
                paint(line, y, 32 * k + lead);
                bits &= ~(0x80000000u >> lead);
            }
        }
    }
}

} // namespace

void setMasked(Pix *gray, Pix *mask, int val)
{
    if (!gray || !mask || pixGetDepth(gray) != 8 || pixGetColormap(gray) || pixGetDepth(mask) != 1 || val < 0
        || val > 255) {
        pixSetMasked(gray, mask, l_uint32(val));
        return;
    }
    forMaskedPixels(gray, mask, [val](l_uint32 *line, int, int x) { SET_DATA_BYTE(line, x, val); });
}

void combineMasked(Pix *gray, Pix *source, Pix *mask)
{
    if (!gray || !source || !mask || pixGetDepth(gray) != 8 || pixGetDepth(source) != 8 || pixGetColormap(gray)
        || pixGetColormap(source) || pixGetDepth(mask) != 1 || pixGetWidth(gray) != pixGetWidth(source)
        || pixGetHeight(gray) != pixGetHeight(source)) {
        pixCombineMasked(gray, source, mask);
        return;
    }
    const int wpls = pixGetWpl(source);
    const l_uint32 *datas = pixGetData(source);
    forMaskedPixels(gray, mask, [wpls, datas](l_uint32 *line, int y, int x) {
        SET_DATA_BYTE(line, x, GET_DATA_BYTE(datas + size_t(y) * wpls, x));
    });
}

void stretchToWhite(Pix *gray, int maxval)
{
    if (!gray || pixGetDepth(gray) != 8 || pixGetColormap(gray))
        return;
    // The mapping exactly as Leptonica builds it, read off a ramp of every level.
    uint8_t lut[256];
    {
        Pix *ramp = pixCreate(256, 1, 8);
        if (!ramp)
            return;
        l_uint32 *line = pixGetData(ramp);
        for (int v = 0; v < 256; ++v)
            SET_DATA_BYTE(line, v, v);
        pixGammaTRC(ramp, ramp, 1.0f, 0, maxval);
        for (int v = 0; v < 256; ++v)
            lut[v] = uint8_t(GET_DATA_BYTE(line, v));
        pixDestroy(&ramp);
    }
    const int w = pixGetWidth(gray);
    const int h = pixGetHeight(gray);
    const int wpl = pixGetWpl(gray);
    l_uint32 *data = pixGetData(gray);
    // Whole words byte by byte (the order of the bytes in a word does not matter to a
    // table look-up), then the last pixels of the row.
    const int fullWords = w / 4;
    for (int y = 0; y < h; ++y) {
        l_uint32 *line = data + size_t(y) * wpl;
        uint8_t *bytes = reinterpret_cast<uint8_t *>(line);
        for (int i = 0; i < 4 * fullWords; ++i)
            bytes[i] = lut[bytes[i]];
        for (int x = 4 * fullWords; x < w; ++x)
            SET_DATA_BYTE(line, x, lut[GET_DATA_BYTE(line, x)]);
    }
}

} // namespace gridlift
