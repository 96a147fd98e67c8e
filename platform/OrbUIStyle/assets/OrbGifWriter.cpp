/*
 * Encodes collected frames as one looping GIF. addFrame() brings images to a common size and
 * format; encode() then counts colours over all frames to build the shared palette, turns pixels
 * into palette indices and cuts out the rectangle that changed. lzw() compresses that rectangle,
 * and CodeWriter packs its codes of varying width into length-prefixed blocks. Because the palette
 * depends on every frame, nothing is encoded until encode() is called.
 */
#include "OrbGifWriter.h"

#include <QHash>
#include <QRect>

#include <vector>

namespace {

// Low byte first, as GIF requires: 320 is written as 0x40, 0x01.
void putShort(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// LZW codes packed least significant bit first into 255-byte sub-blocks.
class CodeWriter
{
public:
    explicit CodeWriter(QByteArray &out)
        : m_out(out)
    {
    }
    void write(int code, int size)
    {
        // At most 7 bits are left over from the previous call, so with a 12-bit code 19 of the 32
        // bits are in use.
        m_bits |= quint32(code) << m_count;
        m_count += size;
        while (m_count >= 8) {
            pushByte(char(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    // Must be called once after the last code: it pads the last byte with zero bits, writes the
    // partial block and ends the data with a block of length zero.
    void finish()
    {
        if (m_count > 0)
            pushByte(char(m_bits & 0xFF));
        if (!m_block.isEmpty())
            flushBlock();
        m_out.append(char(0));
    }

private:
    void pushByte(char byte)
    {
        m_block.append(byte);
        // 255 is the largest length that fits the single byte in front of a block.
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }
    QByteArray &m_out;
    QByteArray m_block;
    quint32 m_bits = 0;
    int m_count = 0;
};

// Replaces repeated runs by dictionary codes. The indices 5 5 5 5 give 256 (clear), 5, 258, 5, 257
// (end): the pair 5 5 becomes entry 258 after the first code and is found again at the third
// index.
void lzw(const QByteArray &indices, QByteArray &out)
{
    const int minCodeSize = 8;
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    out.append(char(minCodeSize));
    CodeWriter writer(out);

    // Dictionary keyed by (prefix code << 8 | byte); entries of older
    // generations count as empty, so a clear costs nothing.
    std::vector<quint32> table(1u << 20, 0);
    // The table has 2^20 slots for a 12-bit prefix and an 8-bit byte. An entry holds its
    // generation above the low 12 bits and its code in them; counting starts at 1 so that the
    // zeroed slots do not match.
    quint32 generation = 1;
    int next = endCode + 1;
    int codeSize = minCodeSize + 1;

    auto put = [&](int code) {
        writer.write(code, codeSize);
        // Tested after the write and before the caller adds its entry: when next is 512 the
        // following code takes 10 bits. The decoder runs one entry behind and widens at the same
        // point, so moving this test would garble the stream.
        if (next >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
    };

    writer.write(clearCode, codeSize);
    if (indices.isEmpty()) {
        writer.write(endCode, codeSize);
        writer.finish();
        return;
    }
    // Through quint8 because char may be signed: index 200 would otherwise become -56 and spoil
    // the table key.
    int prefix = quint8(indices.at(0));
    for (int i = 1; i < indices.size(); ++i) {
        const int k = quint8(indices.at(i));
        const quint32 key = (quint32(prefix) << 8) | quint32(k);
        const quint32 entry = table[key];
        if ((entry >> 12) == generation) {
            prefix = int(entry & 0xFFF);
            continue;
        }
        put(prefix);
        // The last entry handed out is 4094, so codes stay within 12 bits. The clear code still
        // goes out at the old width; only then do the codes restart at 9 bits.
        if (next >= 4095) {
            put(clearCode);
            ++generation;
            next = endCode + 1;
            codeSize = minCodeSize + 1;
        } else {
            table[key] = (generation << 12) | quint32(next++);
        }
        prefix = k;
    }
    // The loop always leaves one prefix unwritten. Writing it through put() may widen the codes,
    // and the end code has to use that new width.
    put(prefix);
    writer.write(endCode, codeSize);
    writer.finish();
}

int nearest(const QVector<QRgb> &palette, QRgb colour)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(colour);
        const int dg = qGreen(palette[i]) - qGreen(colour);
        const int db = qBlue(palette[i]) - qBlue(colour);
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lower index on a tie, which buildPalette() gave to the
        // colour used at least as often.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

} // namespace

OrbGifWriter::OrbGifWriter(int width, int height)
    : m_width(width)
    , m_height(height)
{
}

void OrbGifWriter::addFrame(const QImage &frame, int delay)
{
    // scaled() ignores the aspect ratio by default, so the stored image has exactly the size that
    // encode() walks over.
    m_frames.append({frame.convertToFormat(QImage::Format_RGB32).scaled(m_width, m_height), delay});
}

QVector<QRgb> OrbGifWriter::buildPalette() const
{
    // The top byte is forced to 0xFF because RGB32 pixels need not have it set; encode() does the
    // same, so equal colours give equal keys.
    QHash<QRgb, int> counts;
    for (const Frame &frame : m_frames) {
        for (int y = 0; y < frame.image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(frame.image.constScanLine(y));
            for (int x = 0; x < frame.image.width(); ++x)
                ++counts[line[x] | 0xFF000000u];
        }
    }
    QVector<QPair<int, QRgb>> byUse;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byUse.append({it.value(), it.key()});
    // Most used first, so that beyond 256 colours the rarest ones are left to nearest().
    std::sort(byUse.begin(), byUse.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QVector<QRgb> palette;
    for (int i = 0; i < byUse.size() && palette.size() < 256; ++i)
        palette.append(byUse[i].second);
    // The header announces 256 entries, so a shorter table would shift everything after it.
    while (palette.size() < 256)
        palette.append(qRgb(0, 0, 0));
    return palette;
}

QByteArray OrbGifWriter::encode() const
{
    if (m_frames.isEmpty())
        return {};
    const QVector<QRgb> palette = buildPalette();
    QHash<QRgb, int> index;
    // Filled from the back so the lowest index wins among duplicates: if black is entry 1, it
    // replaces the black padding entries inserted before it.
    for (int i = palette.size() - 1; i >= 0; --i)
        index.insert(palette[i], i);

    QByteArray out("GIF89a");
    putShort(out, m_width);
    putShort(out, m_height);
    out.append(char(0xF7)); // global table of 256 entries, 8 bits per channel
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    putShort(out, 0);
    out.append(char(0));

    // Each frame after the first is stored as the rectangle in which it differs from the
    // one before (the rest stays on screen), which keeps films of screenshots small.
    QByteArray previous;
    for (const Frame &frame : m_frames) {
        QByteArray pixels;
        pixels.reserve(m_width * m_height);
        for (int y = 0; y < m_height; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(frame.image.constScanLine(y));
            for (int x = 0; x < m_width; ++x) {
                const QRgb c = line[x] | 0xFF000000u;
                auto it = index.constFind(c);
                // A colour outside the palette is searched for once; its result is then kept in
                // index for later pixels and frames.
                const int i = it != index.constEnd() ? it.value() : nearest(palette, c);
                if (it == index.constEnd())
                    index.insert(c, i);
                pixels.append(char(i));
            }
        }
        QRect changed(0, 0, m_width, m_height);
        // Only the first frame finds previous empty and is stored whole. Indices are compared, not
        // colours, so two shades mapped to one entry count as unchanged.
        if (!previous.isEmpty()) {
            // The limits start inside out, so the first difference sets all four; right stays -1
            // when there is none.
            int left = m_width, right = -1, top = m_height, bottom = -1;
            for (int y = 0; y < m_height; ++y) {
                const char *now = pixels.constData() + y * m_width;
                const char *before = previous.constData() + y * m_width;
                for (int x = 0; x < m_width; ++x) {
                    if (now[x] != before[x]) {
                        left = qMin(left, x);
                        right = qMax(right, x);
                        top = qMin(top, y);
                        bottom = qMax(bottom, y);
                    }
                }
            }
            // An unchanged frame still holds its time: one pixel of it is written again.
            changed = right < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
        }

        out.append("\x21\xF9\x04\x04", 4); // graphic control: keep the frame, no transparency
        putShort(out, frame.delay);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2C));
        putShort(out, changed.left());
        putShort(out, changed.top());
        putShort(out, changed.width());
        putShort(out, changed.height());
        out.append(char(0));

        // The decoder expects the rectangle's rows without gaps, so its columns are copied out of
        // the full-width rows.
        QByteArray part;
        part.reserve(changed.width() * changed.height());
        for (int y = changed.top(); y <= changed.bottom(); ++y)
            part.append(pixels.constData() + y * m_width + changed.left(), changed.width());
        lzw(part, out);
        // The full frame is kept, not the rectangle, since the next comparison covers the whole
        // picture.
        previous = pixels;
    }
    out.append(char(0x3B));
    return out;
}
