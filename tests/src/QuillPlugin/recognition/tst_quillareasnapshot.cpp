/*
 * Tests how QuillAreaSnapshot cuts a marked area out of a document, reads the words inside it and
 * saves the picture. The helpers first write small PDFs and JPEGs whose colours, text and
 * positions are known, so the expected pixels can be worked out by hand. Most cutting tests open
 * such a file in an OrbPdfViewer, mark an area with addItem() and compare the result of snapshot()
 * or areaText() with that arithmetic. The sizing tests need no document, because they hand
 * renderForArea() a lambda in place of a renderer. The saving tests compare files with those
 * QImage::save writes from the same picture. Fixtures and results share one temporary folder, so
 * each test needs file names of its own.
 */
#include <QuillAreaSnapshot.h>

#include <OrbPdfViewer.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// The arguments of one call to the render callback, kept so that a test can check them after
// renderForArea() has returned.
struct RenderCall
{
    // Size in pixels of the whole page at the chosen scale, not of the area; clip is the part of
    // it that is wanted.
    double width, height;
    QRect clip;
    int flags;
};

// A one-page PDF of 400 x 200 points: left half red, right half blue.
QString writeHalvesPdf(const QString &path)
{
    // At 72 dots per inch one painter unit is one point, so rectangles drawn here have the same
    // numbers as the areas later marked in the viewer. The zero margins keep the painter's origin
    // at the page corner.
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(400, 200), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, 200, 200), Qt::red);
    painter.fillRect(QRectF(200, 0, 200, 200), Qt::blue);
    painter.end();
    return path;
}

// A JPEG of 40 x 20 pixels, left half red, right half blue, whose EXIF orientation
// (6: turn 90 degrees clockwise) makes it a 20 x 40 picture, red on top, blue below.
QString writeRotatedJpeg(const QString &path)
{
    // The stored pixels lie on their side: red on the left becomes red on top only once a reader
    // applies the orientation entry added below.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 20, 20, Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);

    // APP1 "Exif": big-endian TIFF header, one IFD entry Orientation (0x0112), SHORT, 6.
    QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
    // The length 6 is given because the literal holds zero bytes, at which a plain conversion
    // would stop.
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    // A JPEG segment length counts its own two bytes but not the marker before it. Here the TIFF
    // part has 26 bytes, app1 has 32 and the length is 34, stored high byte first.
    const quint16 length = qToBigEndian<quint16>(quint16(app1.size() + 2));
    segment.append(reinterpret_cast<const char *>(&length), 2);
    segment.append(app1);
    jpeg.insert(2, segment); // right after the start-of-image marker

    QFile file(path);
    // An empty path tells the caller that the fixture could not be written.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(jpeg);
    return path;
}

// Words of a text PDF of 400 x 200 points, drawn at known baselines in a 20 pt font.
struct PrintedWord
{
    QString text;
    QPointF baseline;
};

// Both the PDF writer and the test's font metrics use this font. They must stay the same, since
// the expected character edges are computed from its advances.
QFont wordFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20); // points, at the writer's 72 dpi
    return font;
}

// Draws each word with its baseline starting at the given point, in points from the top left
// corner of the page. A text with a space in it is drawn in one go, which lets a test check that
// it comes back as separate words.
QString writeWordsPdf(const QString &path, const QList<PrintedWord> &words)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(400, 200), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.setFont(wordFont());
    for (const PrintedWord &w : words)
        painter.drawText(w.baseline, w.text);
    painter.end();
    return path;
}

// The bounding box of the picture's dark pixels inside region.
QRect inkIn(const QImage &image, const QRect &region)
{
    // Clipping to the picture keeps the row pointer and the column index valid when a caller's
    // region reaches past the edge.
    const QRect r = region & image.rect();
    QRect ink;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // Reading a row as QRgb needs a 32-bit picture, so callers convert to such a format first.
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qGray(line[x]) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    // Uniting a null rectangle with a pixel gives just that pixel, so the box starts at the first
    // dark one. Without dark pixels the result stays null, which callers can test with isEmpty().
    return ink;
}

// Looks at the centre pixel only, with a slack of 60 per channel for colours changed by rendering
// or JPEG compression. It therefore suits areas that lie wholly within one colour.
bool mostly(const QImage &image, QColor colour)
{
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return qAbs(c.red() - colour.red()) < 60 && qAbs(c.green() - colour.green()) < 60
           && qAbs(c.blue() - colour.blue()) < 60;
}

} // namespace

class tst_QuillAreaSnapshot : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and deletes its files at the end. Files of earlier tests
    // and data rows are still there when later ones run.
    QTemporaryDir m_dir;

private slots:
    // The longer side of the area maps to 4000 pixels; only the area is rendered.
    void renderSizeFollowsLongerSide_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<double>("expectedWidth");
        QTest::addColumn<double>("expectedHeight");
        QTest::addColumn<QRect>("expectedCrop");
        // page 600 x 800
        QTest::newRow("square uses the height") << QRectF(60, 80, 200, 200) << 12000.0 << 16000.0
                                                << QRect(1200, 1600, 4000, 4000);
        // The scale is 4000 / 400 = 10, so the page becomes 6000 x 8000. The area's top is 20.25 *
        // 10 = 202.5 and is expected as 202: the fraction is dropped, not rounded up.
        QTest::newRow("wide uses the width") << QRectF(10.5, 20.25, 400, 100) << 6000.0 << 8000.0
                                             << QRect(105, 202, 4000, 1000);
        QTest::newRow("tall uses the height") << QRectF(0, 0, 100, 400) << 6000.0 << 8000.0
                                              << QRect(0, 0, 1000, 4000);
    }
    void renderSizeFollowsLongerSide()
    {
        QFETCH(QRectF, area);
        QFETCH(double, expectedWidth);
        QFETCH(double, expectedHeight);
        QFETCH(QRect, expectedCrop);
        QList<RenderCall> calls;
        QRect crop;
        // The lambda returns a picture of one pixel, which is enough to count as success. Only the
        // arguments it was given and the reported crop matter here.
        const QImage image = QuillAreaSnapshot::renderForArea(
            area, QRectF(0, 0, 600, 800),
            [&](double w, double h, const QRect &clip, int flags) {
                calls << RenderCall{w, h, clip, flags};
                return QImage(1, 1, QImage::Format_RGB32);
            },
            &crop);
        QVERIFY(!image.isNull());
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].width, expectedWidth);
        QCOMPARE(calls[0].height, expectedHeight);
        QCOMPARE(calls[0].flags, 0x2001);
        QCOMPARE(calls[0].clip, expectedCrop);
        // The crop handed back must be the very clip the renderer was given, since callers learn
        // from it which part of the page the picture shows.
        QCOMPARE(crop, expectedCrop);
    }

    // Null renders lower the long side by 100 each time, down to 0: 41 attempts at most.
    void nullRendersShrinkThenGiveUp()
    {
        QList<double> longSides;
        // Makes a renderer that fails until the long side equals succeedAt. The inner lambda
        // copies succeedAt, because that parameter is gone once the outer one returns, while
        // longSides outlives both and is taken by reference.
        auto render = [&](int succeedAt) {
            return [&, succeedAt](double w, double, const QRect &, int) {
                // Works the long side back from the page width: a width of 9000 pixels means 9000
                // / 600 * 200 = 3000 for the area.
                longSides << w / 600 * 200; // area width 200 on a 600-wide page
                return int(longSides.last() + 0.5) == succeedAt ? QImage(1, 1, QImage::Format_RGB32) : QImage();
            };
        };
        int attempts = 0;
        QRect crop;
        QVERIFY(!QuillAreaSnapshot::renderForArea(QRectF(0, 0, 200, 50), QRectF(0, 0, 600, 800), render(3000), &crop,
                                                  &attempts)
                     .isNull());
        // From 4000 down to 3000 in steps of 100 makes 11 attempts, the successful one included.
        QCOMPARE(attempts, 11);
        QCOMPARE(crop.width(), 3000);

        // The list still holds the sides of the first run, and the checks on first() and last()
        // below must see the second run alone. A target of -1 is never reached, so every render
        // fails.
        longSides.clear();
        QVERIFY(QuillAreaSnapshot::renderForArea(QRectF(0, 0, 200, 50), QRectF(0, 0, 600, 800), render(-1), &crop,
                                                 &attempts)
                    .isNull());
        QCOMPARE(attempts, 41);
        QCOMPARE(int(longSides.first()), 4000);
        QCOMPARE(int(longSides.last() + 0.5), 0);
    }

    // Only the first area is cut; a PDF named in capitals is still rendered as a PDF.
    void pdfCropUsesFirstArea()
    {
        const QString pdf = writeHalvesPdf(m_dir.filePath("halves.PDF"));
        OrbPdfViewer viewer;
        QVERIFY(viewer.open(pdf));
        // The order matters: the area added first is the one expected in the cut. Its 160 x 80
        // points at scale 4000 / 160 = 25 give 4000 x 2000 pixels.
        viewer.addItem(QRectF(20, 20, 160, 80)); // red
        viewer.addItem(QRectF(220, 20, 160, 80)); // blue
        const QImage cut = QuillAreaSnapshot::snapshot(&viewer, pdf);
        QVERIFY(!cut.isNull());
        QCOMPARE(cut.width(), 4000); // rendered, not read at the page's own size
        QCOMPARE(cut.height(), 2000);
        QVERIFY(mostly(cut, Qt::red));
        // 7874 dots per metre is 200 dots per inch: 200 / 0.0254, rounded.
        QCOMPARE(cut.dotsPerMeterX(), 7874);
        QCOMPARE(cut.dotsPerMeterY(), 7874);
    }

    // A small area of a page of 200 x 200 inches (the largest a PDF page may be) keeps
    // its full resolution: the page itself would be far beyond any render limit.
    void smallAreaOfHugePageAtFullScale()
    {
        const QString path = m_dir.filePath("huge.pdf");
        {
            // The inner block destroys the painter and then the writer, which completes the file
            // before the viewer opens it.
            QPdfWriter writer(path);
            writer.setResolution(72);
            writer.setPageSize(QPageSize(QSizeF(14400, 14400), QPageSize::Point));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            painter.fillRect(QRectF(7000, 7000, 180, 100), Qt::red);
            painter.fillRect(QRectF(7180, 7000, 180, 100), Qt::blue);
        }
        OrbPdfViewer viewer;
        QVERIFY(viewer.open(path));
        // The scale is 4000 / 360, about 11.1, so 100 points of height become 1111 pixels. The
        // whole page at that scale would measure 160000 pixels a side. The colours meet 180 points
        // into the area, at half its width, hence x = 2000.
        viewer.addItem(QRectF(7000, 7000, 360, 100));
        const QImage cut = QuillAreaSnapshot::snapshot(&viewer, path);
        QCOMPARE(cut.size(), QSize(4000, 1111));
        // Sharp: along a line through the middle, red turns blue within 3 pixels, near x = 2000.
        const int y = cut.height() / 2;
        // Blended pixels at the seam count as neither colour, so the gap between the two positions
        // measures how blurred the edge is. If no blue is found, firstBlue stays -1 and the check
        // below fails.
        int lastRed = -1, firstBlue = -1;
        for (int x = 0; x < cut.width(); ++x) {
            const QColor c = cut.pixelColor(x, y);
            if (c.red() > 200 && c.blue() < 60)
                lastRed = x;
            if (c.blue() > 200 && c.red() < 60 && firstBlue < 0)
                firstBlue = x;
        }
        QVERIFY2(firstBlue > lastRed && firstBlue - lastRed <= 3, qPrintable(QString("%1 %2").arg(lastRed).arg(firstBlue)));
        QVERIFY(qAbs(firstBlue - 2000) < 40);
    }

    // With no area marked the result is a null picture, not the whole page.
    void noAreaGivesNothing()
    {
        const QString pdf = writeHalvesPdf(m_dir.filePath("plain.pdf"));
        OrbPdfViewer viewer;
        QVERIFY(viewer.open(pdf));
        QVERIFY(QuillAreaSnapshot::snapshot(&viewer, pdf).isNull());
    }

    // A picture is cut from its own pixels, turned as its EXIF orientation says,
    // exactly as the viewer shows it.
    void pictureCropFollowsStoredOrientation()
    {
        const QString jpeg = writeRotatedJpeg(m_dir.filePath("phone.JPG"));
        QVERIFY(!jpeg.isEmpty());
        QImageReader raw(jpeg);
        // Switches off the reader's own turning, so that the size read is that of the stored
        // pixels.
        raw.setAutoTransform(false);
        QCOMPARE(raw.read().size(), QSize(40, 20)); // the fixture really needs turning

        OrbPdfViewer viewer;
        QVERIFY(viewer.open(jpeg));
        // The viewer's page already has the turned size, one unit per pixel, so areas are given in
        // displayed coordinates.
        QCOMPARE(viewer.currentPageObj().rect().size(), QSizeF(20, 40));
        viewer.addItem(QRectF(2, 22, 16, 16)); // lower half as displayed: blue
        const QImage cut = QuillAreaSnapshot::snapshot(&viewer, jpeg);
        // A picture is not enlarged to 4000 pixels as a PDF area is: 16 x 16 units stay 16 x 16
        // pixels.
        QCOMPARE(cut.size(), QSize(16, 16));
        QVERIFY(mostly(cut, Qt::blue));
        QCOMPARE(cut.dotsPerMeterX(), 7874);
    }

    // The page's own words inside the area, in the snapshot's pixels; a word the
    // area's edge cuts keeps the characters whose middle is inside.
    void areaTextInSnapshotPixels()
    {
        const QRectF area(10, 20, 200, 120); // scale 20: a point is 20 pixels
        const QFontMetricsF fm(wordFont());
        // Starts the word half its width left of the area's edge, so that the edge runs through
        // its middle whatever the font's exact widths are.
        const double edgeX = area.right() - fm.horizontalAdvance("Edgeword") / 2;
        const QString pdf = writeWordsPdf(m_dir.filePath("words.pdf"),
                                          {{"Alpha Beta", {20, 50}}, {"Gamma", {30, 110}}, {"Outside", {300, 50}},
                                           {"Below", {20, 185}}, {"Edgeword", {edgeX, 110}}});
        OrbPdfViewer viewer;
        QVERIFY(viewer.open(pdf));
        viewer.addItem(area);
        // inkIn() reads 32-bit rows, hence the conversion. The size of this picture is passed to
        // areaText() below, which puts the word positions into the same pixels.
        const QImage cut = QuillAreaSnapshot::snapshot(&viewer, pdf).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(cut.size(), QSize(4000, 2400));
        const std::vector<gridlift::TextLayerWord> words = QuillAreaSnapshot::areaText(&viewer, pdf, cut.size());

        const QString edgeWord("Edgeword");
        QString edgeKept;
        // Works out the expected remainder separately from the tested code: character i stays if
        // the mean of its left and right edges lies before the area's edge. The middles grow from
        // left to right, so the last match is the longest prefix kept.
        for (int i = 1; i <= edgeWord.size(); ++i) {
            if (edgeX + (fm.horizontalAdvance(edgeWord.left(i - 1)) + fm.horizontalAdvance(edgeWord.left(i))) / 2
                < area.right())
                edgeKept = edgeWord.left(i);
        }
        // Makes sure the edge really cuts the word. If all or nearly none of its eight letters
        // were left, the test would prove little.
        QVERIFY(edgeKept.size() >= 2 && edgeKept.size() <= 6);
        struct Expect
        {
            QString text;
            QString line; // as drawn, for the x of each character
            double x, baseline;
        };
        const QList<Expect> expected{{"Alpha", "Alpha Beta", 20, 50},
                                     {"Beta", "Alpha Beta", 20, 50},
                                     {"Gamma", "Gamma", 30, 110},
                                     {edgeKept, "Edgeword", edgeX, 110}};
        QStringList got;
        for (const gridlift::TextLayerWord &w : words)
            got << QString::fromStdString(w.text);
        // Together with the lookups below, the equal count shows that "Outside" and "Below" were
        // left out. The order of the words is not checked.
        QCOMPARE(got.size(), expected.size());
        const double s = 20.0;
        for (const Expect &e : expected) {
            const int k = got.indexOf(e.text);
            QVERIFY2(k >= 0, qPrintable(e.text + " not in " + got.join(',')));
            const gridlift::TextLayerWord &w = words[size_t(k)];
            // Position of the word in the text as drawn, 6 for "Beta" in "Alpha Beta". Advances
            // are measured from the start of that text, since the word's own x is not known.
            const int start = e.line.indexOf(e.text);
            // charX holds two values per character, its left edge at 2 * i and its right edge at 2
            // * i + 1.
            QCOMPARE(int(w.charX.size()), 2 * e.text.size());
            for (int i = 0; i < e.text.size(); ++i) {
                // Page points become snapshot pixels by subtracting the area's corner and
                // multiplying by the scale. "Alpha", drawn at x = 20, starts at (20 - 10) * 20 =
                // 200. The tolerance of 4 pixels is a fifth of a point.
                const double left = (e.x + fm.horizontalAdvance(e.line.left(start + i)) - area.x()) * s;
                const double right = (e.x + fm.horizontalAdvance(e.line.left(start + i + 1)) - area.x()) * s;
                QVERIFY2(qAbs(w.charX[2 * i] - left) < 4 && qAbs(w.charX[2 * i + 1] - right) < 4,
                         qPrintable(QString("%1[%2]: %3-%4, drawn at %5-%6")
                                        .arg(e.text).arg(i).arg(w.charX[2 * i]).arg(w.charX[2 * i + 1])
                                        .arg(left).arg(right)));
            }
            // The word's box holds its ink in the picture, a few pixels' room either side
            // (the cut word's ink runs on past the area's edge).
            const int margin = int(3 * s);
            // Searches 60 pixels, or 3 points, beyond the box, so that ink sticking out of it is
            // found and fails the check. The margin must stay smaller than the gap between two
            // words, or a neighbour's ink would be counted.
            const QRect ink = inkIn(cut, QRect(QPoint(int(w.charX.front()) - margin, int(w.y0) - margin),
                                               QPoint(int(w.charX.back()) + margin, int(w.y1) + margin)));
            QVERIFY2(!ink.isEmpty(), qPrintable(e.text));
            QVERIFY2(ink.top() >= w.y0 - 4 && ink.bottom() <= w.y1 + 4 && ink.left() >= w.charX.front() - 4
                         && (e.text == edgeKept || ink.right() <= w.charX.back() + 4),
                     qPrintable(QString("%1: %2,%3 - %4,%5; ink %6,%7 - %8,%9")
                                    .arg(e.text).arg(w.charX.front()).arg(w.y0).arg(w.charX.back()).arg(w.y1)
                                    .arg(ink.left()).arg(ink.top()).arg(ink.right()).arg(ink.bottom())));
            // The baseline must run through the box: for "Alpha" it lies at (50 - 20) * 20 = 600
            // pixels.
            const double baseline = (e.baseline - area.y()) * s;
            QVERIFY(w.y0 < baseline && w.y1 > baseline);
        }
    }

    // Covers both ways to get an empty list: a picture with an area but no text layer, and a PDF
    // with text but no area.
    void pictureDocumentHasNoAreaText()
    {
        const QString jpeg = writeRotatedJpeg(m_dir.filePath("words.jpg"));
        OrbPdfViewer viewer;
        QVERIFY(viewer.open(jpeg));
        viewer.addItem(QRectF(2, 2, 16, 16));
        QVERIFY(QuillAreaSnapshot::areaText(&viewer, jpeg, QSize(16, 16)).empty());
        const QString pdf = writeWordsPdf(m_dir.filePath("no-area.pdf"), {{"Alpha", {20, 50}}});
        OrbPdfViewer noArea;
        QVERIFY(noArea.open(pdf));
        QVERIFY(QuillAreaSnapshot::areaText(&noArea, pdf, QSize(100, 100)).empty());
    }

    // Two calls must give different paths, so that one snapshot does not overwrite another.
    void picturePathIsBracedUuidJpegInTemp()
    {
        const QString path = QuillAreaSnapshot::newPicturePath();
        QVERIFY(path.startsWith(QDir::tempPath() + QDir::separator() + "{"));
        QVERIFY(path.endsWith("}.jpeg"));
        QVERIFY(path != QuillAreaSnapshot::newPicturePath());
    }

    // The picture file is byte for byte what QImage::save writes, on the direct road
    // (32-bit and grey rows) and on the general one, at resolutions stated in inches and in cm.
    void savedPictureIsWhatQImageWrites_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QString>("name");
        QImage table(333, 211, QImage::Format_RGB32);
        table.fill(Qt::white);
        {
            // The block ends the painter before the picture is copied and converted for the rows
            // below.
            QPainter p(&table);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(QRect(0, 0, 333, 40), QColor(40, 80, 160));
            p.setPen(QPen(Qt::black, 1.5));
            for (int i = 1; i < 6; ++i)
                p.drawLine(QPointF(0, 40 * i + 0.5), QPointF(333, 40 * i + 0.3));
            p.drawEllipse(QRectF(100.3, 60.7, 90.2, 70.1));
        }
        // Takes the picture by value, so setting a resolution for one row leaves table as it is
        // for the others.
        auto at = [](QImage image, int dotsPerMeter) {
            image.setDotsPerMeterX(dotsPerMeter);
            image.setDotsPerMeterY(dotsPerMeter);
            return image;
        };
        QTest::newRow("RGB32, 200 dpi") << at(table, QuillAreaSnapshot::DotsPerMeter) << "a.jpeg";
        // 2835 dots per metre is 72 dots per inch, rounded.
        QTest::newRow("RGB32, 72 dpi, .jpg") << at(table, 2835) << "b.jpg";
        QTest::newRow("RGB32, 50 per cm") << at(table, 5000) << "c.jpeg";
        QImage translucent = table.convertToFormat(QImage::Format_ARGB32);
        // One pixel with an alpha of 40 makes the picture really translucent, not merely of a
        // format that allows it.
        translucent.setPixel(5, 5, qRgba(200, 10, 10, 40));
        QTest::newRow("ARGB32") << at(translucent, QuillAreaSnapshot::DotsPerMeter) << "d.jpeg";
        QTest::newRow("grey") << at(table.convertToFormat(QImage::Format_Grayscale8), QuillAreaSnapshot::DotsPerMeter)
                              << "e.jpeg";
        QTest::newRow("indexed, general road") << table.convertToFormat(QImage::Format_Indexed8) << "h.jpeg";
        QTest::newRow("PNG, general road") << table << "f.png";
        QImage odd(1, 1, QImage::Format_RGB32);
        odd.fill(Qt::red);
        QTest::newRow("one pixel") << odd << "g.jpeg";
    }
    void savedPictureIsWhatQImageWrites()
    {
        QFETCH(QImage, picture);
        QFETCH(QString, name);
        const QString ours = m_dir.filePath("ours-" + name);
        const QString theirs = m_dir.filePath("qt-" + name);
        QVERIFY(QuillAreaSnapshot::savePicture(picture, ours));
        QVERIFY(picture.save(theirs));
        QFile a(ours), b(theirs);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // Compares whole files and not just pixels, so the resolution and the other header bytes
        // must agree too.
        QCOMPARE(a.readAll(), b.readAll());

        // With notes, on either road: the same pixels, and a JPEG gives the notes back.
        gridlift::PictureNotes notes;
        gridlift::TextLayerWord word;
        word.text = "Total";
        word.y0 = 2;
        word.y1 = 12;
        // Ten values for the five letters of "Total", a left and a right edge for each.
        word.charX = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        notes.words = {word};
        const QString noted = m_dir.filePath("noted-" + name);
        QVERIFY(QuillAreaSnapshot::savePicture(picture, noted, notes));
        // The notes add bytes to the file, so from here on only the decoded pixels can be
        // compared.
        QCOMPARE(QImage(noted), QImage(theirs));
        const gridlift::PictureNotes read = gridlift::readPictureNotes(QFile::encodeName(noted).toStdString());
        // A PNG is still saved without error when notes are given, but none are read back from it.
        const bool jpeg = !name.endsWith(QLatin1String(".png"));
        QCOMPARE(int(read.words.size()), jpeg ? 1 : 0);
        if (jpeg)
            QCOMPARE(QString::fromStdString(read.words[0].text), QStringLiteral("Total"));
    }

    // A picture compressed in stripes decodes to the pixels of QImage::save's file, whatever
    // the number of stripes, with a last stripe of any height and the notes kept.
    void stripedPictureDecodesAlike_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("stripes");
        QTest::addColumn<bool>("grey");
        QTest::newRow("one stripe") << 700 << 1 << false;
        // JPEG codes rows in blocks of 8 or 16. 700 is a multiple of neither, so the last block
        // row is incomplete, while 1024 / 4 = 256 fits both. 1001 leaves a single row after 125
        // blocks of 8.
        QTest::newRow("two, the last short") << 700 << 2 << false;
        QTest::newRow("four, even") << 1024 << 4 << false;
        QTest::newRow("more stripes than rows of blocks") << 300 << 8 << false;
        QTest::newRow("odd height, three") << 1001 << 3 << false;
        QTest::newRow("grey, one stripe") << 700 << 1 << true;
        QTest::newRow("grey, odd height, three") << 1001 << 3 << true;
        QTest::newRow("grey, four, even") << 1024 << 4 << true;
    }
    void stripedPictureDecodesAlike()
    {
        QFETCH(int, height);
        QFETCH(int, stripes);
        QFETCH(bool, grey);
        // The width is no multiple of 8 either, so the right-hand blocks are partly filled as
        // well.
        QImage picture(517, height, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            // The bands change colour, and the text its number, every 37 rows, so a stripe that is
            // lost, repeated or out of place alters the decoded pixels.
            for (int y = 0; y < height; y += 37) {
                p.fillRect(QRect(0, y, 517, 12), QColor((y * 7) % 256, 120, 200 - (y % 150)));
                p.setPen(QPen(Qt::black, 1.3));
                p.drawLine(QPointF(0, y + 20.4), QPointF(517, y + 21.1));
                p.drawText(QPointF(10, y + 33), QStringLiteral("Total %1  1,234.5").arg(y));
            }
        }
        if (grey)
            picture = picture.convertToFormat(QImage::Format_Grayscale8);
        picture.setDotsPerMeterX(QuillAreaSnapshot::DotsPerMeter);
        picture.setDotsPerMeterY(QuillAreaSnapshot::DotsPerMeter);
        // Every data row overwrites this reference file, while the striped file's name carries the
        // row's parameters.
        const QString plain = m_dir.filePath("plain.jpeg");
        QVERIFY(picture.save(plain));
        gridlift::PictureNotes notes;
        gridlift::TextLayerWord word;
        word.text = "1,234.5";
        word.y0 = 24;
        word.y1 = 34;
        // Only the number of values matters here, two per character. The test checks that the word
        // survives, not where it lies.
        word.charX.assign(2 * word.text.size(), 0.0f);
        notes.words = {word};
        const QString striped = m_dir.filePath(QStringLiteral("striped-%1-%2-%3.jpeg").arg(height).arg(stripes).arg(grey));
        QVERIFY(QuillAreaSnapshot::saveJpegInStripes(picture, striped, notes, stripes));
        QImageReader reader(striped);
        const QImage decoded = reader.read();
        QVERIFY2(!decoded.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(decoded, QImage(plain));
        // Comparing two QImages does not take their resolution into account, so it is checked
        // separately.
        QCOMPARE(decoded.dotsPerMeterX(), QImage(plain).dotsPerMeterX());
        QCOMPARE(int(gridlift::readPictureNotes(QFile::encodeName(striped).toStdString()).words.size()), 1);
    }

    // A missing folder is reported by a false return and is not created on the way, so nothing
    // exists at the path afterwards.
    void savingIntoAMissingFolderFails()
    {
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const QString path = m_dir.filePath("absent/picture.jpeg");
        QVERIFY(!QuillAreaSnapshot::savePicture(picture, path));
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_MAIN(tst_QuillAreaSnapshot)
#include "tst_quillareasnapshot.moc"
