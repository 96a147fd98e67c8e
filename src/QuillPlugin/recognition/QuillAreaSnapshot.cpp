#include "QuillAreaSnapshot.h"

#include <OrbDiagramItem.h>
#include <OrbLog.h>
#include <ZebPdfPage.h>
#include <ZebPdfViewer.h>
#include <ZebPictureLoader.h>

#include <QDir>
#include <QVector>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <thread>

#if defined(Q_OS_LINUX)
#include <sched.h>
#endif

namespace {

bool isRightToLeft(uint c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Text as it is typed rather than as it is drawn: presentation forms (Arabic letter
// shapes, Latin ligatures such as "fi") become their letters, the whole word is
// composed (NFC), and a right-to-left word stored left to right is turned round.
// charX holds two x values per code point and is kept parallel to the text.
void normaliseWord(QString *text, std::vector<float> *charX)
{
    QVector<uint> points = text->toUcs4();
    // The code below indexes charX in pairs, so a word whose positions do not match its code
    // points is left untouched.
    if (points.isEmpty() || charX->size() != size_t(2 * points.size()))
        return;
    int rtl = 0;
    for (uint c : points)
        rtl += isRightToLeft(c);
    // Turned only when more than half the code points are right-to-left and x rises: 3 of 5 passes
    // (6 > 5), 2 of 4 does not (4 > 4). Falling x means the word is already in reading order.
    if (2 * rtl > points.size() && charX->front() < charX->back()) {
        std::reverse(points.begin(), points.end());
        std::vector<float> turned;
        // Walks the pairs from the end but keeps left before right inside each pair: 0,10,10,20
        // becomes 10,20,0,10.
        for (size_t i = charX->size(); i >= 2; i -= 2) {
            turned.push_back((*charX)[i - 2]);
            turned.push_back((*charX)[i - 1]);
        }
        *charX = turned;
    }
    QString typed;
    for (uint c : points) {
        const QString one = QString::fromUcs4(&c, 1);
        // Compatibility folding is limited to the presentation forms, because on other characters
        // it would lose meaning, such as turning a superscript two into a plain 2.
        typed += (c >= 0xFB00 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)
                     ? one.normalized(QString::NormalizationForm_KC)
                     : one;
    }
    typed = typed.normalized(QString::NormalizationForm_C);
    const QVector<uint> after = typed.toUcs4();
    // A ligature that became several letters, or letters composed into one, leave charX out of
    // step with the text. One "fi" from x 10 to 22 becomes two letters with step 6: 10 to 16 and
    // 16 to 22.
    if (after.size() != points.size()) {
        // Spread the word's extent evenly over its new characters.
        const float x0 = std::min(charX->front(), (*charX)[charX->size() - 2]);
        const float x1 = std::max(charX->back(), (*charX)[1]);
        const float step = (x1 - x0) / std::max(1, int(after.size()));
        const bool backwards = charX->front() > charX->back();
        charX->clear();
        for (int i = 0; i < after.size(); ++i) {
            // In a word that runs right to left the first character takes the rightmost slot, so
            // the order of the x values survives the spreading.
            const int k = backwards ? after.size() - 1 - i : i;
            charX->push_back(x0 + k * step);
            charX->push_back(x0 + (k + 1) * step);
        }
    }
    *text = typed;
}

} // namespace

QImage QuillAreaSnapshot::renderForArea(const QRectF &area, const QRectF &pageRect, const RenderFunction &render,
                                        QRect *crop, int *attempts)
{
    const double x = area.x(), y = area.y(), w = area.width(), h = area.height();
    const double pw = pageRect.width(), ph = pageRect.height();
    int calls = 0;
    QImage image;
    QRect clip;
    for (double c = LongSide;;) {
        // The longer side of the area decides the scale. An area of 400 x 200 on a page of 600 x
        // 800 gets s = 10, so the page measures 6000 x 8000 pixels and the clip 4000 x 2000; after
        // one null image c is 3900 and s is 9.75.
        const double s = w > h ? c / w : c / h;
        const double W = pw * s;
        const double H = ph * s;
        clip = QRect(int(x * W / pw), int(y * H / ph), int(w * W / pw), int(h * H / ph));
        ++calls;
        image = render(W, H, clip, RenderFlags);
        if (!image.isNull())
            break;
        // The value 0 itself is still tried, so a renderer that keeps returning null is called 41
        // times, from 4000 down to 0.
        c -= LongSideStep;
        if (c < 0.0)
            break;
    }
    if (attempts)
        *attempts = calls;
    if (image.isNull())
        return image;
    if (crop)
        *crop = clip;
    return image;
}

QImage QuillAreaSnapshot::snapshot(const ZebPdfViewer *viewer, const QString &sourcePath)
{
    if (!viewer)
        return QImage();
    const QList<OrbDiagramItem *> items = viewer->allItems();
    if (items.isEmpty())
        return QImage();
    // Only the first area is converted; any further ones are ignored.
    const QRectF area = items.first()->actualCoords();

    QImage image;
    QRect crop;
    if (viewer->isPicture()) {
        // The picture the viewer loaded, or one from the same loader, so the stored
        // orientation of a phone picture is applied here exactly as on screen.
        image = viewer->picture();
        if (image.isNull())
            image = ZebPictureLoader::load(sourcePath);
        crop = area.toRect();
    } else {
        const ZebPdfPage page = viewer->currentPageObj();
        if (page.isNull())
            return QImage();
        image = renderForArea(
            area, page.rect(),
            [&page](double width, double height, const QRect &clip, int flags) {
                return page.renderToImage(width, height, clip, flags);
            },
            &crop);
        crop = image.rect();
    }
    if (image.isNull())
        return QImage();
    // The rendered area is handed on, not shared: setting its resolution below would
    // otherwise copy every pixel.
    QImage cut = crop == image.rect() ? std::move(image) : image.copy(crop);
    if (cut.isNull())
        return QImage();
    cut.setDotsPerMeterX(DotsPerMeter);
    cut.setDotsPerMeterY(DotsPerMeter);
    return cut;
}

std::vector<gridlift::TextLayerWord> QuillAreaSnapshot::areaText(const ZebPdfViewer *viewer, const QString &sourcePath,
                                                                 const QSize &pictureSize)
{
    Q_UNUSED(sourcePath)
    if (!viewer || pictureSize.isEmpty() || viewer->isPicture() || viewer->pageCount() < 1)
        return {};
    return areaText(viewer, viewer->currentPageObj().textWords(), pictureSize);
}

std::future<QVector<ZebPdfTextWord>> QuillAreaSnapshot::pageWordsAhead(const ZebPdfViewer *viewer)
{
    if (!viewer || viewer->isPicture() || viewer->pageCount() < 1)
        return std::async(std::launch::deferred, [] { return QVector<ZebPdfTextWord>(); });
    const ZebPdfPage page = viewer->currentPageObj();
    return std::async(std::launch::async, [page] { return page.textWords(); });
}

std::vector<gridlift::TextLayerWord> QuillAreaSnapshot::areaText(const ZebPdfViewer *viewer,
                                                                 const QVector<ZebPdfTextWord> &pageWords,
                                                                 const QSize &pictureSize)
{
    std::vector<gridlift::TextLayerWord> out;
    if (!viewer || pictureSize.isEmpty() || viewer->isPicture() || viewer->pageCount() < 1)
        return out;
    const QList<OrbDiagramItem *> items = viewer->allItems();
    if (items.isEmpty())
        return out;
    const QRectF area = items.first()->actualCoords();
    const ZebPdfPage page = viewer->currentPageObj();
    if (page.isNull() || !(area.width() > 0) || !(area.height() > 0))
        return out;
    // The same scale and crop as renderForArea: the long side decides.
    const double s = area.width() > area.height() ? pictureSize.width() / area.width()
                                                  : pictureSize.height() / area.height();
    const double ox = int(area.x() * s);
    const double oy = int(area.y() * s);
    const double W = pictureSize.width();
    const double H = pictureSize.height();
    for (const ZebPdfTextWord &word : pageWords) {
        const double y0 = word.box.top() * s - oy;
        const double y1 = word.box.bottom() * s - oy;
        const double cy = (y0 + y1) / 2;
        if (cy < 0 || cy >= H)
            continue;
        gridlift::TextLayerWord piece;
        piece.y0 = float(y0);
        piece.y1 = float(y1);
        QString text;
        auto flush = [&] {
            if (!text.isEmpty()) {
                normaliseWord(&text, &piece.charX);
                piece.text = text.toStdString();
                out.push_back(piece);
            }
            text.clear();
            piece.charX.clear();
        };
        for (int i = 0; i < word.text.size() && i < word.chars.size(); ++i) {
            QString ch = word.text.mid(i, 1);
            QRectF box = word.chars.at(i);
            if (word.text.at(i).isHighSurrogate() && i + 1 < word.text.size() && i + 1 < word.chars.size()) {
                ch = word.text.mid(i, 2);
                box = box.united(word.chars.at(i + 1));
                ++i;
            }
            const double x0 = box.left() * s - ox;
            const double x1 = box.right() * s - ox;
            const double cx = (x0 + x1) / 2;
            // Characters outside the area, or blank ones, end the piece of the word inside it.
            if (cx < 0 || cx >= W || ch.trimmed().isEmpty()) {
                piece.spaceAfter = true;
                flush();
                continue;
            }
            text += ch;
            piece.charX.push_back(float(x0));
            piece.charX.push_back(float(x1));
        }
        piece.spaceAfter = word.spaceAfter;
        flush();
    }
    return out;
}

namespace {

// The manager must stay the first member: leaveOnError gets a pointer to it and casts that back to
// the whole structure.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. An error_exit handler must not
// return, so it jumps back into writeJpeg.
void leaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

// The state of one write, apart from the locals, so that nothing changes between the
// jump point and a jump back to it.
struct JpegWriting {
    jpeg_compress_struct info{};
    JpegError error{};
    FILE *file = nullptr;
    bool created = false;
};

// Pictures written from their own rows: 32-bit colour, or 8-bit grey.
bool isGrey(const QImage &picture)
{
    return picture.format() == QImage::Format_Grayscale8;
}

bool writtenFromRows(const QImage &picture)
{
    return picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32 || isGrey(picture);
}

// The settings of the image plug-in's JPEG writer, for 32-bit or grey rows: the same
// defaults, quality 75 limited to baseline, and the density unit that states the
// resolution more exactly.
void setUpCompression(jpeg_compress_struct *info, const QImage &picture, int rows)
{
    info->image_width = JDIMENSION(picture.width());
    info->image_height = JDIMENSION(rows);
    if (isGrey(picture)) {
        info->input_components = 1;
        info->in_color_space = JCS_GRAYSCALE;
    } else {
        info->input_components = 4;
        info->in_color_space = JCS_EXT_BGRX; // QRgb in memory, alpha ignored
    }
    jpeg_set_defaults(info);
    const double x = picture.dotsPerMeterX(), y = picture.dotsPerMeterY();
    const double diffInch = std::abs(x * 2.54 / 100.0 - qRound(x * 2.54 / 100.0))
                            + std::abs(y * 2.54 / 100.0 - qRound(y * 2.54 / 100.0));
    const double diffCm = (std::abs(x / 100.0 - qRound(x / 100.0)) + std::abs(y / 100.0 - qRound(y / 100.0))) * 2.54;
    if (diffInch < diffCm) {
        info->density_unit = 1;
        info->X_density = UINT16(qRound(x * 2.54 / 100.0));
        info->Y_density = UINT16(qRound(y * 2.54 / 100.0));
    } else {
        info->density_unit = 2;
        info->X_density = UINT16((picture.dotsPerMeterX() + 50) / 100);
        info->Y_density = UINT16((picture.dotsPerMeterY() + 50) / 100);
    }
    jpeg_set_quality(info, QuillAreaSnapshot::DefaultJpegQuality, TRUE);
}

void writeNoteSegments(jpeg_compress_struct *info, const std::vector<std::string> &noteSegments)
{
    for (const std::string &segment : noteSegments)
        jpeg_write_marker(info, gridlift::PictureNoteMarker, reinterpret_cast<const JOCTET *>(segment.data()),
                          unsigned(segment.size()));
}

// The JPEG writer of the image plug-in, byte for byte, in one pass.
bool writeJpeg(const QImage &picture, const QString &path, const std::vector<std::string> &noteSegments)
{
    auto w = std::make_unique<JpegWriting>();
    w->file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!w->file)
        return false;
    w->info.err = jpeg_std_error(&w->error.manager);
    w->error.manager.error_exit = leaveOnError;
    if (setjmp(w->error.jump)) {
        if (w->created)
            jpeg_destroy_compress(&w->info);
        std::fclose(w->file);
        QFile::remove(path);
        return false;
    }
    jpeg_create_compress(&w->info);
    w->created = true;
    jpeg_stdio_dest(&w->info, w->file);
    setUpCompression(&w->info, picture, picture.height());
    jpeg_start_compress(&w->info, TRUE);
    writeNoteSegments(&w->info, noteSegments);
    while (w->info.next_scanline < w->info.image_height) {
        JSAMPROW row = const_cast<uchar *>(picture.constScanLine(int(w->info.next_scanline)));
        jpeg_write_scanlines(&w->info, &row, 1);
    }
    jpeg_finish_compress(&w->info);
    jpeg_destroy_compress(&w->info);
    const bool closed = std::fclose(w->file) == 0;
    if (!closed)
        QFile::remove(path);
    return closed;
}

// One stripe of rows compressed on its own, as a JPEG of its own in memory.
struct Stripe {
    jpeg_compress_struct info{};
    JpegError error{};
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
    bool created = false;
    bool ok = false;

    ~Stripe()
    {
        if (created)
            jpeg_destroy_compress(&info);
        std::free(bytes);
    }
};

// Compresses rows [first, first + rows) of the picture, a restart marker after every
// row of blocks. The notes go into the first stripe only.
void compressStripe(Stripe *s, const QImage &picture, int first, int rows, const std::vector<std::string> *notes)
{
    s->info.err = jpeg_std_error(&s->error.manager);
    s->error.manager.error_exit = leaveOnError;
    if (setjmp(s->error.jump)) {
        s->ok = false;
        return;
    }
    jpeg_create_compress(&s->info);
    s->created = true;
    jpeg_mem_dest(&s->info, &s->bytes, &s->size);
    setUpCompression(&s->info, picture, rows);
    s->info.restart_in_rows = 1;
    jpeg_start_compress(&s->info, TRUE);
    if (notes)
        writeNoteSegments(&s->info, *notes);
    while (s->info.next_scanline < s->info.image_height) {
        JSAMPROW row = const_cast<uchar *>(picture.constScanLine(first + int(s->info.next_scanline)));
        jpeg_write_scanlines(&s->info, &row, 1);
    }
    jpeg_finish_compress(&s->info);
    s->ok = true;
}

// Where the compressed data of a one-scan JPEG in memory starts (after the scan header)
// and the offset of its frame header's height; 0 when the layout is not the expected one.
size_t scanDataStart(const unsigned char *bytes, size_t size, size_t *heightAt)
{
    size_t i = 2;
    while (i + 4 <= size && bytes[i] == 0xFF) {
        const unsigned marker = bytes[i + 1];
        const size_t length = (size_t(bytes[i + 2]) << 8) | bytes[i + 3];
        if (marker == 0xC0 && heightAt)
            *heightAt = i + 5;
        if (marker == 0xDA)
            return i + 2 + length <= size ? i + 2 + length : 0;
        i += 2 + length;
    }
    return 0;
}

// The same file as one pass with a restart marker after every row of blocks would
// give, compressed in stripes at once: blocks, their coefficients and the code tables
// do not depend on the rows around them, and every stripe starts where a restart
// starts (its DC predictions from zero, at a byte boundary). The stripes are a whole
// number of eight rows of blocks high, so the markers' numbers run on across them.
bool writeJpegInStripes(const QImage &picture, const QString &path, const std::vector<std::string> &noteSegments,
                        int stripes)
{
    const int blockRows = QuillAreaSnapshot::JpegStripeRowMultiple;
    const int height = picture.height();
    const int units = (height + blockRows - 1) / blockRows;
    stripes = std::max(1, std::min(stripes, units));
    const int perStripe = (units + stripes - 1) / stripes;
    std::vector<std::unique_ptr<Stripe>> parts;
    std::vector<std::thread> helpers;
    for (int first = 0; first < height; first += perStripe * blockRows) {
        parts.push_back(std::make_unique<Stripe>());
        const int rows = std::min(perStripe * blockRows, height - first);
        Stripe *stripe = parts.back().get();
        const std::vector<std::string> *notes = first == 0 ? &noteSegments : nullptr;
        if (first == 0)
            continue; // this thread's, once the others run
        helpers.emplace_back(compressStripe, stripe, std::cref(picture), first, rows, notes);
    }
    compressStripe(parts.front().get(), picture, 0, std::min(perStripe * blockRows, height), &noteSegments);
    for (std::thread &helper : helpers)
        helper.join();
    for (const auto &part : parts) {
        if (!part->ok)
            return false;
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool written = true;
    // Restarts per stripe: rows of 16-pixel blocks in colour (4:2:0), of 8-pixel ones in grey.
    const int rowsOfBlocks = perStripe * blockRows / (isGrey(picture) ? 8 : 16);
    for (size_t k = 0; k < parts.size() && written; ++k) {
        Stripe &part = *parts[k];
        size_t heightAt = 0;
        const size_t start = scanDataStart(part.bytes, part.size, &heightAt);
        // Every stripe ends with the end-of-picture marker.
        if (start == 0 || heightAt == 0 || part.size < start + 2 || part.bytes[part.size - 2] != 0xFF
            || part.bytes[part.size - 1] != 0xD9) {
            written = false;
            break;
        }
        if (k == 0) {
            part.bytes[heightAt] = uchar(height >> 8);
            part.bytes[heightAt + 1] = uchar(height & 0xFF);
            written = file.write(reinterpret_cast<const char *>(part.bytes), qint64(start)) == qint64(start);
        } else {
            const int restart = (int(k) * rowsOfBlocks - 1) % 8;
            const char marker[2] = {char(0xFF), char(0xD0 + restart)};
            written = file.write(marker, 2) == 2;
        }
        const qint64 data = qint64(part.size - 2 - start);
        written = written && file.write(reinterpret_cast<const char *>(part.bytes + start), data) == data;
    }
    const char end[2] = {char(0xFF), char(0xD9)};
    written = written && file.write(end, 2) == 2;
    written = file.flush() && written;
    file.close();
    if (!written)
        QFile::remove(path);
    return written;
}

// The processors this process may run on (its affinity), not the machine's count.
int usableProcessors()
{
#if defined(Q_OS_LINUX)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, QThread::idealThreadCount());
}

} // namespace

bool QuillAreaSnapshot::savePicture(const QImage &picture, const QString &path, const gridlift::PictureNotes &notes)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg");
    if (jpeg && writtenFromRows(picture) && picture.textKeys().isEmpty() && !picture.colorSpace().isValid()) {
        const int stripes = std::min(usableProcessors(), picture.height() / MinJpegStripeRows);
        if (stripes < 2)
            return writeJpeg(picture, path, gridlift::pictureNoteSegments(notes));
        return saveJpegInStripes(picture, path, notes, stripes);
    }
    if (!picture.save(path))
        return false;
    if (jpeg && !gridlift::writePictureNotes(QFile::encodeName(path).toStdString(), notes))
        OrbLog::logWarn(QStringLiteral("The document's text could not be added to the picture."));
    return true;
}

bool QuillAreaSnapshot::saveJpegInStripes(const QImage &picture, const QString &path,
                                          const gridlift::PictureNotes &notes, int stripes)
{
    if (!writtenFromRows(picture))
        return false;
    return writeJpegInStripes(picture, path, gridlift::pictureNoteSegments(notes), stripes);
}

QString QuillAreaSnapshot::newPicturePath()
{
    return QDir::tempPath() + QDir::separator() + QUuid::createUuid().toString(QUuid::WithBraces)
           + QStringLiteral(".jpeg");
}
