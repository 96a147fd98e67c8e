/*
 * Finds the tables of one page and answers their rectangles in page units. A picture is loaded
 * from its file and shrunk when it is very large, while a PDF page is rendered and its text words
 * are collected too. Both end as a grayscale image that goes to the detector with the words, and
 * the boxes it returns are divided by the scale used on the way in. That scale links every step,
 * so it has to match the image really handed over. A failure sets the error and gives an empty
 * list, while a page without tables gives an empty list alone.
 */
#include "PageTables.h"

#include <TableDetector.h>
#include <ZebPictureLoader.h>

#include <QImage>

#include <algorithm>

namespace PageTables {

namespace {

// The page's words in the pixels of a picture drawn at scale pixels per page unit.
std::vector<gridlift::TextLayerWord> wordsAt(const ZebPdfPage &page, double scale)
{
    std::vector<gridlift::TextLayerWord> words;
    for (const ZebPdfTextWord &word : page.textWords()) {
        // Blank words and words with an empty box mark no text on the page, so the detector is not
        // given them.
        if (word.text.trimmed().isEmpty() || word.box.isEmpty())
            continue;
        gridlift::TextLayerWord w;
        w.text = word.text.toStdString();
        w.y0 = float(word.box.top() * scale);
        w.y1 = float(word.box.bottom() * scale);
        // Just the word's two outer edges are given, not one position per character.
        w.charX = {float(word.box.left() * scale), float(word.box.right() * scale)};
        w.spaceAfter = word.spaceAfter;
        words.push_back(std::move(w));
    }
    return words;
}

} // namespace

QVector<Found> find(const ZebPdfPage &page, const QString &picturePath, QString *error)
{
    QImage image;
    double scale = 1.0;
    std::vector<gridlift::TextLayerWord> words;
    if (!picturePath.isEmpty()) {
        QString reason;
        image = ZebPictureLoader::load(picturePath, &reason);
        if (image.isNull()) {
            *error = reason;
            return {};
        }
        const int longSide = std::max(image.width(), image.height());
        if (longSide > MaxPictureSide) {
            // A 6000 x 4000 picture gets scale 0.5 and becomes 3000 x 2000, and a box edge found
            // at pixel 600 is later answered as 1200. Smaller pictures keep scale 1.
            scale = double(MaxPictureSide) / longSide;
            image = image.scaled(image.size() * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    } else {
        if (page.isNull()) {
            *error = QStringLiteral("the page cannot be read");
            return {};
        }
        // Page units are 1/72 inch, so the scale is about 2.083 and a 612 x 792 page is asked for
        // at 1275 x 1650 pixels.
        scale = DetectionDpi / 72.0;
        const QRectF rect = page.rect();
        image = page.renderToImage(rect.width() * scale, rect.height() * scale, ZebPdfPage::RenderForRecognition);
        if (image.isNull()) {
            *error = QStringLiteral("the page cannot be rendered");
            return {};
        }
        // The picture may come out a pixel off the asked size; words follow the picture.
        scale = image.width() / rect.width();
        words = wordsAt(page, scale);
    }
    // The detector gets one byte per pixel. QImage pads its lines, so bytesPerLine is passed
    // beside the width. The words stay empty for a picture.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const std::vector<gridlift::TableDetector::Table> found = gridlift::TableDetector().detect(
        gray.constBits(), gray.width(), gray.height(), gray.bytesPerLine(), words);
    auto units = [scale](const gridlift::TableDetector::Box &b) {
        return QRectF(b.x0 / scale, b.y0 / scale, (b.x1 - b.x0) / scale, (b.y1 - b.y0) / scale);
    };
    QVector<Found> tables;
    for (const gridlift::TableDetector::Table &t : found)
        tables.append(Found{units(t.box), units(t.area)});
    return tables;
}

// Keeps the area with its margin from each table and drops the tight text box. The error comes
// from find() unchanged, so an empty list needs the error text to tell a failure from a page
// without tables.
QVector<QRectF> detect(const ZebPdfPage &page, const QString &picturePath, QString *error)
{
    QVector<QRectF> areas;
    for (const Found &f : find(page, picturePath, error))
        areas.append(f.area);
    return areas;
}

QString areaText(const QRectF &area)
{
    auto number = [](double v) { return QString::number(v, 'f', 1); };
    return QStringLiteral("%1,%2,%3,%4").arg(number(area.x()), number(area.y()), number(area.width()), number(area.height()));
}

} // namespace PageTables
