/*
 * Stands for one page as a value: the constructor checks document and index once, and later calls
 * only test for a null document before passing the work on to it. Render requests are first
 * screened against a process-wide pixel limit.
 */
#include "ZebPdfPage.h"

#include "ZebPdfDocument_p.h"

#include <QtMath>

#include <atomic>

namespace {
std::atomic<qint64> g_maxRenderPixels{80LL * 1000 * 1000};
}

ZebPdfPage::ZebPdfPage() = default;

ZebPdfPage::ZebPdfPage(std::shared_ptr<ZebPdfDocument> document, int pageIndex)
    : m_document(std::move(document)), m_pageIndex(pageIndex)
{
    // A bad index drops the document too, so a non-null m_document implies a valid index and the
    // other methods need not check it.
    if (!m_document || pageIndex < 0 || pageIndex >= m_document->pageCount()) {
        m_document.reset();
        m_pageIndex = -1;
    }
}

bool ZebPdfPage::isNull() const
{
    return !m_document;
}

int ZebPdfPage::pageIndex() const
{
    return m_pageIndex;
}

QRectF ZebPdfPage::rect() const
{
    if (!m_document)
        return QRectF();
    return QRectF(QPointF(0, 0), m_document->pageSize(m_pageIndex));
}

QImage ZebPdfPage::renderToImage(double width, double height, int flags) const
{
    return renderToImage(width, height, QRect(), flags);
}

QImage ZebPdfPage::renderToImage(double width, double height, const QRect &clip, int flags) const
{
    // Written as a negated comparison so that NaN is refused as well.
    if (!m_document || !(width >= 1.0) || !(height >= 1.0))
        return QImage();
    // Checked before converting to int so that absurd sizes cannot overflow; the page
    // size must stay within the engine's integer coordinates even when only a clip is drawn.
    const qint64 limit = g_maxRenderPixels.load();
    // A valid clip counts by its own area: 1000 x 1000 pixels of a 20000 x 20000 page count as 1
    // million, not 400 million.
    const double drawn = clip.isValid() ? double(clip.width()) * clip.height() : width * height;
    if (width > 1e9 || height > 1e9 || (clip.isValid() && (width > 1e7 || height > 1e7)) || drawn > double(limit))
        return QImage();
    const QSize size(qRound(width), qRound(height));
    return m_document->render(m_pageIndex, size, clip, flags & RenderAnnotations, flags & RenderOpaque, limit);
}

QVector<ZebPdfTextWord> ZebPdfPage::textWords() const
{
    if (!m_document || m_document->isPicture())
        return {};
    return m_document->textWords(m_pageIndex);
}

qint64 ZebPdfPage::maxRenderPixels()
{
    return g_maxRenderPixels.load();
}

void ZebPdfPage::setMaxRenderPixels(qint64 pixels)
{
    g_maxRenderPixels.store(qMax<qint64>(1, pixels));
}
