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

QString QuillAreaSnapshot::newPicturePath()
{
    return QDir::tempPath() + QDir::separator() + QUuid::createUuid().toString(QUuid::WithBraces)
           + QStringLiteral(".jpeg");
}
