#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <PictureTextLayer.h>

#include <ZebPdfPage.h>

#include <functional>
#include <future>
#include <vector>

class ZebPdfViewer;

// Turns the first identification area of a viewer into a picture file: the area
// of a PDF page is rendered so that its longer side spans LongSide pixels
// (smaller when the renderer cannot deliver that), a picture document is read
// at its own pixels and the area cut out; the picture is saved at 200 dpi.
// Runs on the recognition thread (the viewer's page objects allow that).
class QuillAreaSnapshot
{
public:
    static constexpr double LongSide = 4000.0;
    static constexpr double LongSideStep = 100.0;
    static constexpr int RenderFlags = 0x2001;
    static constexpr int DotsPerMeter = 7874; // about 200 dpi
    static constexpr int DefaultJpegQuality = 75; // what QImage::save writes without a quality

    // Renders the area of a page. render(width, height, clip, flags) is called with the
    // whole page's pixel size and the area's rectangle in those pixels, and returns only
    // that rectangle; the long side is lowered by LongSideStep after every null image,
    // until it would drop below 0. On success *crop is the area in the whole page's
    // pixels; *attempts counts the render calls either way.
    using RenderFunction = std::function<QImage(double width, double height, const QRect &clip, int flags)>;
    static QImage renderForArea(const QRectF &area, const QRectF &pageRect, const RenderFunction &render,
                                QRect *crop, int *attempts = nullptr);

    // The area, cut out of the document at sourcePath shown in viewer (PDF when the
    // lower-cased suffix is "pdf", else a picture file), with its resolution set.
    // Null when the viewer has no area or nothing could be rendered or read.
    static QImage snapshot(const ZebPdfViewer *viewer, const QString &sourcePath);

    // The document's own words inside the first area, in the pixels of that area's
    // snapshot (pictureSize), for the picture to carry. Empty for picture documents
    // and pages without text.
    static std::vector<gridlift::TextLayerWord> areaText(const ZebPdfViewer *viewer, const QString &sourcePath,
                                                         const QSize &pictureSize);
    // The same from the page's words, read beforehand: pageWordsAhead reads them on a
    // thread of its own (a second reader of the file), so that they are there when the
    // area has been rendered. Nothing for picture documents.
    static std::future<QVector<ZebPdfTextWord>> pageWordsAhead(const ZebPdfViewer *viewer);
    static std::vector<gridlift::TextLayerWord> areaText(const ZebPdfViewer *viewer,
                                                         const QVector<ZebPdfTextWord> &pageWords,
                                                         const QSize &pictureSize);

    // Saves the picture as QImage::save does with the format taken from the suffix and the
    // default quality. A 32-bit or 8-bit grey picture without text keys or colour space
    // goes to a ".jpeg"/".jpg" file straight from its rows, as QImage::save writes it,
    // without the copy of every 32-bit row into 24 bits on the way. A JPEG carries the
    // notes (text layer, origin) as it is written; other formats drop them.
    // A picture of at least 2 * MinJpegStripeRows rows is compressed in stripes at once,
    // on the processors this process may use, with a restart marker after every row of
    // blocks: not the same bytes, but the same pixels once decoded, and a reader can
    // decode it in stripes too.
    static bool savePicture(const QImage &picture, const QString &path,
                            const gridlift::PictureNotes &notes = gridlift::PictureNotes());
    static constexpr int MinJpegStripeRows = 128;
    // Stripes are a multiple of eight rows of 16-pixel blocks (sixteen of 8-pixel grey
    // ones), so the restart markers' numbers (0 to 7) run on from one stripe to the next.
    static constexpr int JpegStripeRowMultiple = 128;
    // The striped road alone, in the given number of stripes (RGB32, ARGB32 or Grayscale8 pictures).
    static bool saveJpegInStripes(const QImage &picture, const QString &path, const gridlift::PictureNotes &notes,
                                  int stripes);

    // A fresh picture path: the temporary folder, a braced UUID and ".jpeg".
    static QString newPicturePath();
};
