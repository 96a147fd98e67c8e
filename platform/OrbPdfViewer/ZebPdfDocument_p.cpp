#include "ZebPdfDocument_p.h"

#include "ZebPdfPage.h"
#include "ZebPictureLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QThread>

#include <poppler-qt5.h>

#include <atomic>
#if defined(Q_OS_LINUX)
#include <sched.h>
#endif
#include <limits>
#include <thread>
#include <vector>

namespace {

std::atomic<quint64> g_nextSerial{1};

// Messages are translated in the context "ZebPdfViewer", written out at each
// call so that lupdate finds them.

// What a document is comes from its content alone, whatever its name says.
bool looksLikePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The header may follow some leading bytes; readers accept it within the first kilobyte.
    return file.read(1024).contains("%PDF-");
}

QString pdfErrorText(QPdfDocument::DocumentError error)
{
    switch (error) {
    case QPdfDocument::FileNotFoundError:
        return QCoreApplication::translate("ZebPdfViewer", "The file cannot be found or read.");
    case QPdfDocument::InvalidFileFormatError:
        return QCoreApplication::translate("ZebPdfViewer", "The file is damaged or is not a PDF document.");
    case QPdfDocument::IncorrectPasswordError:
        return QCoreApplication::translate("ZebPdfViewer", "The document is protected by a password.");
    case QPdfDocument::UnsupportedSecuritySchemeError:
        return QCoreApplication::translate("ZebPdfViewer", "The document uses an unsupported security scheme.");
    default:
        return QCoreApplication::translate("ZebPdfViewer", "The document cannot be read.");
    }
}

// Blends rows [first, last) of a non-premultiplied ARGB32 picture onto white in place.
void composeRowsOnWhite(uchar *bits, qsizetype bytesPerLine, int width, int first, int last)
{
    for (int y = first; y < last; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
        for (int x = 0; x < width; ++x) {
            const QRgb c = line[x];
            const uint a = qAlpha(c);
            if (a == 255)
                continue;
            if (a == 0) { // the bulk of a page: untouched background
                line[x] = 0xffffffffu;
                continue;
            }
            const uint w = (255 - a) * 255;
            line[x] = qRgb((qRed(c) * a + w) / 255, (qGreen(c) * a + w) / 255, (qBlue(c) * a + w) / 255);
        }
    }
}

// Rows per thread below which one thread does the whole picture.
constexpr int MinRowsPerThread = 256;

// The processors this process may run on (its affinity), not the machine's count.
int usableProcessors()
{
#if defined(Q_OS_LINUX)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return qMax(1, CPU_COUNT(&set));
#endif
    return qMax(1, QThread::idealThreadCount());
}

// Blends a non-premultiplied ARGB32 picture onto white in place and relabels it RGB32, without
// a second full-size buffer (pages for recognition can be hundreds of megabytes). Large
// pictures are shared out by rows over the processors this process may use.
void composeOnWhite(QImage &image)
{
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    uchar *bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const int width = image.width();
    const int height = image.height();
    const int threads = qBound(1, height / MinRowsPerThread, usableProcessors());
    std::vector<std::thread> helpers;
    const int band = (height + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        const int first = t * band, last = qMin(height, first + band);
        if (first < last)
            helpers.emplace_back(composeRowsOnWhite, bits, bytesPerLine, width, first, last);
    }
    composeRowsOnWhite(bits, bytesPerLine, width, 0, qMin(height, band));
    for (std::thread &helper : helpers)
        helper.join();
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

} // namespace

ZebPdfDocument::~ZebPdfDocument()
{
    QMutexLocker lock(&m_mutex);
    m_pdf.reset();
}

std::shared_ptr<ZebPdfDocument> ZebPdfDocument::load(const QString &path, QString *reason)
{
    auto fail = [reason](const QString &text) {
        if (reason)
            *reason = text;
        return std::shared_ptr<ZebPdfDocument>();
    };
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return fail(QCoreApplication::translate("ZebPdfViewer", "The file cannot be found or read."));
    if (info.size() == 0)
        return fail(QCoreApplication::translate("ZebPdfViewer", "The file is empty."));

    std::shared_ptr<ZebPdfDocument> doc(new ZebPdfDocument);
    doc->m_serial = g_nextSerial++;
    if (looksLikePdf(path)) {
        doc->m_path = info.absoluteFilePath();
        doc->m_pdf.reset(new QPdfDocument);
        // The engine object is used from several threads under m_mutex and may be destroyed on
        // any of them (the last page value decides), so it must not be tied to this thread.
        doc->m_pdf->moveToThread(nullptr);
        QPdfDocument::DocumentError error;
        {
            QMutexLocker lock(&doc->m_mutex);
            error = doc->m_pdf->load(path);
            if (error == QPdfDocument::NoError) {
                const int count = doc->m_pdf->pageCount();
                doc->m_pageSizes.reserve(count);
                for (int i = 0; i < count; ++i)
                    doc->m_pageSizes.append(doc->m_pdf->pageSize(i));
            }
        }
        if (error != QPdfDocument::NoError)
            return fail(pdfErrorText(error));
        if (doc->m_pageSizes.isEmpty())
            return fail(QCoreApplication::translate("ZebPdfViewer", "The document has no pages."));
        for (const QSizeF &size : qAsConst(doc->m_pageSizes)) {
            if (!(size.width() > 0 && size.height() > 0))
                return fail(QCoreApplication::translate("ZebPdfViewer", "The file is damaged or is not a PDF document."));
        }
        return doc;
    }

    QString pictureReason;
    doc->m_picture = ZebPictureLoader::load(path, &pictureReason);
    if (doc->m_picture.isNull())
        return fail(pictureReason);
    doc->m_pageSizes.append(QSizeF(doc->m_picture.size()));
    return doc;
}

QSizeF ZebPdfDocument::pageSize(int index) const
{
    if (index < 0 || index >= m_pageSizes.size())
        return QSizeF();
    return m_pageSizes.at(index);
}

QImage ZebPdfDocument::render(int index, const QSize &fullSize, const QRect &clip, bool annotations, bool opaque,
                              qint64 maxPixels) const
{
    if (index < 0 || index >= m_pageSizes.size() || fullSize.isEmpty())
        return QImage();
    const QRect whole(QPoint(0, 0), fullSize);
    const QRect area = clip.isValid() ? clip.intersected(whole) : whole;
    if (area.isEmpty())
        return QImage();
    const qint64 pixels = qint64(area.width()) * area.height();
    // 4 bytes per pixel and a stride that must fit in an int.
    if (pixels > maxPixels || qint64(area.width()) * 4 > std::numeric_limits<int>::max() / 2
        || pixels * 4 > qint64(std::numeric_limits<int>::max()))
        return QImage();

    QImage image;
    if (isPicture()) {
        // Scale only the source part that the clip shows.
        const double sx = double(m_picture.width()) / fullSize.width();
        const double sy = double(m_picture.height()) / fullSize.height();
        const QRect source = QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy)
                                 .toAlignedRect()
                                 .intersected(m_picture.rect());
        if (source.isEmpty())
            return QImage();
        image = m_picture.copy(source).scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        QPdfDocumentRenderOptions options;
        options.setRenderFlags(annotations ? QPdf::RenderAnnotations : QPdf::NoRenderFlags);
        if (area != whole) {
            options.setScaledSize(fullSize);
            options.setScaledClipRect(area);
        }
        QMutexLocker lock(&m_mutex);
        image = m_pdf->render(index, area.size(), options);
    }
    if (image.isNull() || image.size() != area.size())
        return QImage();
    if (opaque && image.hasAlphaChannel())
        composeOnWhite(image);
    return image;
}

QVector<ZebPdfTextWord> ZebPdfDocument::textWords(int index) const
{
    QVector<ZebPdfTextWord> words;
    if (!m_pdf || index < 0 || index >= m_pageSizes.size())
        return words;
    // The text comes from a second, independent reader of the same file; its page
    // must have the size the viewer shows, or the two disagree on coordinates.
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
        return true;
    }();
    Q_UNUSED(quiet)
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(m_path));
    if (!document || document->isLocked() || index >= document->numPages())
        return words;
    std::unique_ptr<Poppler::Page> page(document->page(index));
    if (!page)
        return words;
    const QSizeF size = page->pageSizeF();
    const QSizeF shown = m_pageSizes.at(index);
    if (qAbs(size.width() - shown.width()) > 1.0 || qAbs(size.height() - shown.height()) > 1.0)
        return words;
    const QList<Poppler::TextBox *> boxes = page->textList();
    words.reserve(boxes.size());
    for (Poppler::TextBox *box : boxes) {
        ZebPdfTextWord word;
        word.text = box->text();
        word.box = box->boundingBox();
        word.spaceAfter = box->hasSpaceAfter() || !box->nextWord();
        for (int i = 0; i < word.text.size(); ++i)
            word.chars.append(box->charBoundingBox(i));
        if (!word.text.trimmed().isEmpty())
            words.append(word);
    }
    qDeleteAll(boxes);
    return words;
}
