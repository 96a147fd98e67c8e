#include "QuillAreaSnapshot.h"

#include <OrbDiagramItem.h>
#include <ZebPdfPage.h>
#include <ZebPdfViewer.h>
#include <ZebPictureLoader.h>

#include <QDir>
#include <QFileInfo>
#include <QUuid>

QImage QuillAreaSnapshot::renderForArea(const QRectF &area, const QRectF &pageRect, const RenderFunction &render,
                                        QRect *crop, int *attempts)
{
    const double x = area.x(), y = area.y(), w = area.width(), h = area.height();
    const double pw = pageRect.width(), ph = pageRect.height();
    int calls = 0;
    QImage image;
    double W = 0.0, H = 0.0;
    for (double c = LongSide;;) {
        const double s = w > h ? c / w : c / h;
        W = pw * s;
        H = ph * s;
        ++calls;
        image = render(W, H, RenderFlags);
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
        *crop = QRect(int(x * W / pw), int(y * H / ph), int(w * W / pw), int(h * H / ph));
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
    if (QFileInfo(sourcePath).suffix().toLower() != QLatin1String("pdf")) {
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
            [&page](double width, double height, int flags) { return page.renderToImage(width, height, flags); },
            &crop);
    }
    if (image.isNull())
        return QImage();
    QImage cut = image.copy(crop);
    if (cut.isNull())
        return QImage();
    cut.setDotsPerMeterX(DotsPerMeter);
    cut.setDotsPerMeterY(DotsPerMeter);
    return cut;
}

std::vector<gridlift::TextLayerWord> QuillAreaSnapshot::areaText(const ZebPdfViewer *viewer, const QString &sourcePath,
                                                                 const QSize &pictureSize)
{
    std::vector<gridlift::TextLayerWord> out;
    if (!viewer || pictureSize.isEmpty() || QFileInfo(sourcePath).suffix().toLower() != QLatin1String("pdf"))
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
        auto flush = [&] {
            if (!piece.text.empty())
                out.push_back(piece);
            piece.text.clear();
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
                flush();
                continue;
            }
            piece.text += ch.toStdString();
            piece.charX.push_back(float(x0));
            piece.charX.push_back(float(x1));
        }
        flush();
    }
    return out;
}

QString QuillAreaSnapshot::newPicturePath()
{
    return QDir::tempPath() + QDir::separator() + QUuid::createUuid().toString(QUuid::WithBraces)
           + QStringLiteral(".jpeg");
}
