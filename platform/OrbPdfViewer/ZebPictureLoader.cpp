/*
 * Decodes picture files into QImage, refusing unsupported, oversized or damaged ones with a text
 * for the user. loadAhead() starts a decode in another thread and keeps it in a single shared
 * slot; load() collects it when the path matches and otherwise decodes in the calling thread.
 */
#include "ZebPictureLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <future>
#include <mutex>

namespace {
// Pictures above this are refused before decoding (about 1 GB as 32-bit pixels).
constexpr qint64 MaxPicturePixels = 256LL * 1024 * 1024;

// False when an uncompressed BMP file ends before its last pixel row: the
// decoder fills the missing rows with whatever it has and reports success.
bool bmpPixelsComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // 34 bytes reach to the end of the compression field, the last one read here.
    const QByteArray head = file.read(34);
    if (head.size() < 34 || !head.startsWith("BM"))
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
    const quint32 pixelOffset = qFromLittleEndian<quint32>(bytes + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes + 14);
    if (headerSize < 40)
        return true; // the old core header: left to the decoder
    const qint64 width = qFromLittleEndian<qint32>(bytes + 18);
    // A negative height marks rows stored top-down. Widening before qAbs() keeps the smallest
    // 32-bit value from overflowing.
    const qint64 height = qAbs(qint64(qFromLittleEndian<qint32>(bytes + 22)));
    const int bitsPerPixel = qFromLittleEndian<quint16>(bytes + 28);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 30);
    constexpr quint32 Uncompressed = 0, BitFields = 3;
    if (compression != Uncompressed && compression != BitFields)
        return true; // run-length data has no fixed size
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes.
    const qint64 stride = ((width * bitsPerPixel + 31) / 32) * 4;
    return file.size() >= qint64(pixelOffset) + stride * height;
}
struct Decoded {
    QImage image;
    QString reason;
};

Decoded decode(const QString &path);

// The picture being decoded ahead of its load, if any.
struct Ahead {
    std::mutex mutex;
    QString path;
    // Valid only while a decode waits to be collected; moving it out empties the slot.
    std::future<Decoded> decoded;
};

Ahead &ahead()
{
    static Ahead instance;
    return instance;
}

} // namespace

void ZebPictureLoader::loadAhead(const QString &path)
{
    // Declared before the lock and so destroyed after it is released. Destroying a future from
    // std::async waits for its thread, and that wait must not hold up load() elsewhere. The caller
    // here still waits for the replaced decode.
    std::future<Decoded> previous;
    std::lock_guard<std::mutex> lock(ahead().mutex);
    previous = std::move(ahead().decoded);
    ahead().path = path;
    ahead().decoded = std::async(std::launch::async, [path] { return decode(path); });
}

QImage ZebPictureLoader::load(const QString &path, QString *reason)
{
    std::future<Decoded> decoded;
    {
        std::lock_guard<std::mutex> lock(ahead().mutex);
        if (ahead().decoded.valid() && ahead().path == path) {
            // Taken out under the lock, so one decode serves one load(); the wait in get() happens
            // after unlocking. Another path leaves the slot alone.
            decoded = std::move(ahead().decoded);
            ahead().path.clear();
        }
    }
    Decoded result = decoded.valid() ? decoded.get() : decode(path);
    if (reason && result.image.isNull())
        *reason = result.reason;
    return result.image;
}

QStringList ZebPictureLoader::supportedFormats()
{
    return {QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("jpeg"), QStringLiteral("gif")};
}

namespace {

Decoded decode(const QString &path)
{
    auto fail = [](const char *text) { return Decoded{QImage(), QCoreApplication::translate("ZebPdfViewer", text)}; };
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The content decides, so a wrong file extension does no harm.
    reader.setDecideFormatFromContent(true);
    const QString format = QString::fromLatin1(reader.format()).toLower();
    if (format.isEmpty()) {
        if (!reader.device() || !reader.device()->isReadable())
            return fail(QT_TRANSLATE_NOOP("ZebPdfViewer", "The file cannot be found or read."));
        return fail(QT_TRANSLATE_NOOP("ZebPdfViewer", "The file is neither a PDF document nor a supported picture (PNG, BMP, JPEG, GIF)."));
    }
    // Qt may read further formats through plugins; those are refused here.
    if (!ZebPictureLoader::supportedFormats().contains(format == QLatin1String("jpg") ? QStringLiteral("jpeg") : format))
        return fail(QT_TRANSLATE_NOOP("ZebPdfViewer", "The file is neither a PDF document nor a supported picture (PNG, BMP, JPEG, GIF)."));
    // The size is asked for before decoding, so 20000 x 20000 pixels (400 million) are refused
    // without allocating them. An unknown size goes on to the decoder.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPicturePixels)
        return fail(QT_TRANSLATE_NOOP("ZebPdfViewer", "The picture is too large to be shown."));
    if (format == QLatin1String("bmp") && !bmpPixelsComplete(path))
        return fail(QT_TRANSLATE_NOOP("ZebPdfViewer", "The picture is damaged and cannot be read."));
    QImage image = reader.read();
    if (image.isNull())
        return fail(QT_TRANSLATE_NOOP("ZebPdfViewer", "The picture is damaged and cannot be read."));
    return Decoded{image, QString()};
}

} // namespace
