#include "PixelOps.h"

#include "LayoutStages.h"
#include "OcrEnginePool.h"

#include <algorithm>
#include <sched.h>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace gridlift {

namespace {

// A float bin of pixGetGrayHistogram stops at 2^24: adding 1 no longer changes it.
constexpr double kFloatBinLimit = 16777216.0;
// Fewest picture rows of an enlargement or a background flattening worth a thread of their own.
constexpr int kMinScaleBandRows = 256;

// The bits of the last word of a 1 bpp row that lie inside the picture.
uint32_t lastWordMask(int w)
{
    const int used = w & 31;
    return used == 0 ? 0xffffffffu : ~(0xffffffffu >> used);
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
    int covered = 1;
    while (2 * covered <= size) {
        step(covered);
        covered *= 2;
    }
    if (covered < size)
        step(size - covered);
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

void horizontalPass(Pass pass, const uint32_t *src, uint32_t *dst, int w, int h, int wpl, int size)
{
    const int lag = passLag(pass, size);
    const int margin = (size + 31) / 32 + 1; // words of paper on either side
    const int words = wpl + 2 * margin;
    const uint32_t mask = lastWordMask(w);
    const int used = (w + 31) / 32;
    std::vector<uint32_t> row(size_t(words) + 1);
    for (int y = 0; y < h; ++y) {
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
}

void verticalPass(Pass pass, const uint32_t *src, uint32_t *dst, int w, int h, int wpl, int size)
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
    auto step = [&](int shift) {
        for (int r = 0; r < rows; ++r) {
            uint32_t *a = buf.data() + size_t(r) * wpl;
            if (r + shift < rows) {
                const uint32_t *b = a + size_t(shift) * wpl;
                if (pass == Pass::Erode) {
                    for (int i = 0; i < used; ++i)
                        a[i] &= b[i];
                } else {
                    for (int i = 0; i < used; ++i)
                        a[i] |= b[i];
                }
            } else if (pass == Pass::Erode) {
                std::fill(a, a + used, 0u);
            }
        }
    };
    int covered = 1;
    while (2 * covered <= size) {
        step(covered);
        covered *= 2;
    }
    if (covered < size)
        step(size - covered);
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
    for (int k = 0; k < count; ++k) {
        const StraightPass &p = passes[k];
        if (p.size <= 1)
            continue;
        if (p.horizontal)
            horizontalPass(p.pass, a.data(), b.data(), w, h, wpl, p.size);
        else
            verticalPass(p.pass, a.data(), b.data(), w, h, wpl, p.size);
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

int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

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
    // Four tallies side by side, so consecutive equal bytes do not wait on each other.
    std::vector<uint64_t> tally(4 * 256, 0);
    const int fullWords = w / 4;
    for (int y = 0; y < h; ++y) {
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
    double total = 0;
    for (int v = 0; v < 256; ++v) {
        const uint64_t n = tally[v] + tally[256 + v] + tally[512 + v] + tally[768 + v];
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
    int covered = 1;
    while (2 * covered <= size) {
        step(covered);
        covered *= 2;
    }
    if (covered < size)
        step(size - covered);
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
        int covered = 1;
        while (2 * covered <= vsize) {
            step(covered);
            covered *= 2;
        }
        if (covered < vsize)
            step(vsize - covered);
        for (int y = 0; y < h; ++y)
            std::memcpy(data + size_t(y) * rowBytes + x0, a.data() + size_t(y) * n, size_t(n));
    }
    return out;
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

Pix *scaleGrey(Pix *gray, float scale)
{
    // Below 1.4 Leptonica sharpens after interpolating; 2 and 4 have their own routines.
    if (!gray || pixGetDepth(gray) != 8 || pixGetColormap(gray) || pixGetSpp(gray) != 1 || double(scale) < 1.4
        || scale == 2.0f || scale == 4.0f)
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
    const int bands = std::clamp(hd / kMinScaleBandRows, 1, usableProcessors());
    std::vector<std::thread> threads;
    for (int k = 1; k < bands; ++k)
        threads.emplace_back(band, int(int64_t(hd) * k / bands), int(int64_t(hd) * (k + 1) / bands));
    band(0, int(int64_t(hd) / bands));
    for (std::thread &thread : threads)
        thread.join();
    return out;
}

Pix *backgroundNorm(Pix *gray, int sx, int sy, int thresh, int mincount, int bgval, int smoothx, int smoothy)
{
    if (!gray || pixGetDepth(gray) != 8 || pixGetColormap(gray) || sx < 4 || sy < 4 || mincount > sx * sy)
        return pixBackgroundNorm(gray, nullptr, nullptr, sx, sy, thresh, mincount, bgval, smoothx, smoothy);
    Pix *map = nullptr;
    pixGetBackgroundGrayMap(gray, nullptr, sx, sy, thresh, mincount, &map);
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
