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
#include <QUuid>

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
    if (points.isEmpty() || charX->size() != size_t(2 * points.size()))
        return;
    int rtl = 0;
    for (uint c : points)
        rtl += isRightToLeft(c);
    if (2 * rtl > points.size() && charX->front() < charX->back()) {
        std::reverse(points.begin(), points.end());
        std::vector<float> turned;
        for (size_t i = charX->size(); i >= 2; i -= 2) {
            turned.push_back((*charX)[i - 2]);
            turned.push_back((*charX)[i - 1]);
        }
        *charX = turned;
    }
    QString typed;
    for (uint c : points) {
        const QString one = QString::fromUcs4(&c, 1);
        typed += (c >= 0xFB00 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)
                     ? one.normalized(QString::NormalizationForm_KC)
                     : one;
    }
    typed = typed.normalized(QString::NormalizationForm_C);
    const QVector<uint> after = typed.toUcs4();
    if (after.size() != points.size()) {
        // Spread the word's extent evenly over its new characters.
        const float x0 = std::min(charX->front(), (*charX)[charX->size() - 2]);
        const float x1 = std::max(charX->back(), (*charX)[1]);
        const float step = (x1 - x0) / std::max(1, int(after.size()));
        const bool backwards = charX->front() > charX->back();
        charX->clear();
        for (int i = 0; i < after.size(); ++i) {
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
        const double s = w > h ? c / w : c / h;
        const double W = pw * s;
        const double H = ph * s;
        clip = QRect(int(x * W / pw), int(y * H / ph), int(w * W / pw), int(h * H / ph));
        ++calls;
        image = render(W, H, clip, RenderFlags);
        if (!image.isNull())
            break;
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
        // The same loader as the viewer's, so the stored orientation of a phone
        // picture is applied here exactly as on screen.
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
    QImage cut = crop == image.rect() ? image : image.copy(crop);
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
    for (const ZebPdfTextWord &word : page.textWords()) {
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

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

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

// The JPEG writer of the image plug-in, for 32-bit rows: the same defaults, quality 75
// limited to baseline, and the density unit that states the resolution more exactly.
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
    w->info.image_width = JDIMENSION(picture.width());
    w->info.image_height = JDIMENSION(picture.height());
    w->info.input_components = 4;
    w->info.in_color_space = JCS_EXT_BGRX; // QRgb in memory, alpha ignored
    jpeg_set_defaults(&w->info);
    const double x = picture.dotsPerMeterX(), y = picture.dotsPerMeterY();
    const double diffInch = std::abs(x * 2.54 / 100.0 - qRound(x * 2.54 / 100.0))
                            + std::abs(y * 2.54 / 100.0 - qRound(y * 2.54 / 100.0));
    const double diffCm = (std::abs(x / 100.0 - qRound(x / 100.0)) + std::abs(y / 100.0 - qRound(y / 100.0))) * 2.54;
    if (diffInch < diffCm) {
        w->info.density_unit = 1;
        w->info.X_density = UINT16(qRound(x * 2.54 / 100.0));
        w->info.Y_density = UINT16(qRound(y * 2.54 / 100.0));
    } else {
        w->info.density_unit = 2;
        w->info.X_density = UINT16((picture.dotsPerMeterX() + 50) / 100);
        w->info.Y_density = UINT16((picture.dotsPerMeterY() + 50) / 100);
    }
    jpeg_set_quality(&w->info, QuillAreaSnapshot::DefaultJpegQuality, TRUE);
    jpeg_start_compress(&w->info, TRUE);
    for (const std::string &segment : noteSegments)
        jpeg_write_marker(&w->info, gridlift::PictureNoteMarker, reinterpret_cast<const JOCTET *>(segment.data()),
                          unsigned(segment.size()));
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

} // namespace

bool QuillAreaSnapshot::savePicture(const QImage &picture, const QString &path, const gridlift::PictureNotes &notes)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg");
    const bool plain32 = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    if (jpeg && plain32 && picture.textKeys().isEmpty() && !picture.colorSpace().isValid())
        return writeJpeg(picture, path, gridlift::pictureNoteSegments(notes));
    if (!picture.save(path))
        return false;
    if (jpeg && !gridlift::writePictureNotes(QFile::encodeName(path).toStdString(), notes))
        OrbLog::logWarn(QStringLiteral("The document's text could not be added to the picture."));
    return true;
}

QString QuillAreaSnapshot::newPicturePath()
{
    return QDir::tempPath() + QDir::separator() + QUuid::createUuid().toString(QUuid::WithBraces)
           + QStringLiteral(".jpeg");
}
