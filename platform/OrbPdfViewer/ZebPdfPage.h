#pragma once

#include "OrbPdfViewerExport.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

class ZebPdfDocument;

// A word of a PDF's own text: its characters and where each is drawn, in page units.
struct ZebPdfTextWord {
    QString text;
    QRectF box;
    QVector<QRectF> chars; // one per UTF-16 unit of text
    bool spaceAfter = true; // false: the next word follows on the same line without a blank
};

// One page of an opened document, as a small value. It keeps the document alive on its own,
// so it stays valid after the viewer opens something else. Every member may be called from
// any thread; rendering is serialised with every other use of the same document.
class ORBPDFVIEWER_EXPORT ZebPdfPage
{
public:
    // Flags of renderToImage. The recognition worker passes RenderForRecognition (0x2001).
    enum RenderFlag {
        RenderAnnotations = 0x0001, // draw annotations and filled-in form fields too
        RenderOpaque = 0x2000,      // white, opaque background (QImage::Format_RGB32) instead of
                                    // transparent ARGB; recognition and JPEG output need it
        RenderForRecognition = RenderAnnotations | RenderOpaque
    };

    ZebPdfPage();
    ZebPdfPage(std::shared_ptr<ZebPdfDocument> document, int pageIndex);

    bool isNull() const;
    int pageIndex() const; // 0-based

    // The page in page units: points (1/72 inch) for a PDF, pixels for a picture. Top-left is 0,0.
    QRectF rect() const;

    // The whole page scaled to width x height pixels. A null image when the page is null, the
    // size is not positive, or the image would exceed maxRenderPixels() or the engine's limits;
    // callers then retry smaller.
    QImage renderToImage(double width, double height, int flags) const;
    // Only the part clip (in the pixels of the page scaled to width x height) of it; the
    // limits apply to the clip, so a small area of a huge page renders at full scale.
    QImage renderToImage(double width, double height, const QRect &clip, int flags) const;

    // The words the document's text holds on this page, in reading order. Empty for a
    // picture, a page without text (a scan) and a document that cannot be read again.
    QVector<ZebPdfTextWord> textWords() const;

    // Upper bound on width x height for one render (default 80 million pixels, about 320 MB).
    static qint64 maxRenderPixels();
    static void setMaxRenderPixels(qint64 pixels);

private:
    std::shared_ptr<ZebPdfDocument> m_document;
    int m_pageIndex = -1;
};
