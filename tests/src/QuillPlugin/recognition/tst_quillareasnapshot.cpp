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

struct RenderCall
{
    double width, height;
    int flags;
};

// A one-page PDF of 400 x 200 points: left half red, right half blue.
QString writeHalvesPdf(const QString &path)
{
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
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 20, 20, Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);

    // APP1 "Exif": big-endian TIFF header, one IFD entry Orientation (0x0112), SHORT, 6.
    QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100060000" "00000000");
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    const quint16 length = qToBigEndian<quint16>(quint16(app1.size() + 2));
    segment.append(reinterpret_cast<const char *>(&length), 2);
    segment.append(app1);
    jpeg.insert(2, segment); // right after the start-of-image marker

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(jpeg);
    return path;
}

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
    QTemporaryDir m_dir;

private slots:
    // The longer side of the area maps to 4000 pixels; the page is rendered whole.
    void renderSizeFollowsLongerSide_data()
    {
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<double>("expectedWidth");
        QTest::addColumn<double>("expectedHeight");
        QTest::addColumn<QRect>("expectedCrop");
        // page 600 x 800
        QTest::newRow("square uses the height") << QRectF(60, 80, 200, 200) << 12000.0 << 16000.0
                                                << QRect(1200, 1600, 4000, 4000);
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
        const QImage image = QuillAreaSnapshot::renderForArea(
            area, QRectF(0, 0, 600, 800),
            [&](double w, double h, int flags) {
                calls << RenderCall{w, h, flags};
                return QImage(1, 1, QImage::Format_RGB32);
            },
            &crop);
        QVERIFY(!image.isNull());
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].width, expectedWidth);
        QCOMPARE(calls[0].height, expectedHeight);
        QCOMPARE(calls[0].flags, 0x2001);
        QCOMPARE(crop, expectedCrop);
    }

    // Null renders lower the long side by 100 each time, down to 0: 41 attempts at most.
    void nullRendersShrinkThenGiveUp()
    {
        QList<double> longSides;
        auto render = [&](int succeedAt) {
            return [&, succeedAt](double w, double, int) {
                longSides << w / 600 * 200; // area width 200 on a 600-wide page
                return int(longSides.last() + 0.5) == succeedAt ? QImage(1, 1, QImage::Format_RGB32) : QImage();
            };
        };
        int attempts = 0;
        QRect crop;
        QVERIFY(!QuillAreaSnapshot::renderForArea(QRectF(0, 0, 200, 50), QRectF(0, 0, 600, 800), render(3000), &crop,
                                                  &attempts)
                     .isNull());
        QCOMPARE(attempts, 11);
        QCOMPARE(crop.width(), 3000);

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
        viewer.addItem(QRectF(20, 20, 160, 80)); // red
        viewer.addItem(QRectF(220, 20, 160, 80)); // blue
        const QImage cut = QuillAreaSnapshot::snapshot(&viewer, pdf);
        QVERIFY(!cut.isNull());
        QCOMPARE(cut.width(), 4000); // rendered, not read at the page's own size
        QCOMPARE(cut.height(), 2000);
        QVERIFY(mostly(cut, Qt::red));
        QCOMPARE(cut.dotsPerMeterX(), 7874);
        QCOMPARE(cut.dotsPerMeterY(), 7874);
    }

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
        raw.setAutoTransform(false);
        QCOMPARE(raw.read().size(), QSize(40, 20)); // the fixture really needs turning

        OrbPdfViewer viewer;
        QVERIFY(viewer.open(jpeg));
        QCOMPARE(viewer.currentPageObj().rect().size(), QSizeF(20, 40));
        viewer.addItem(QRectF(2, 22, 16, 16)); // lower half as displayed: blue
        const QImage cut = QuillAreaSnapshot::snapshot(&viewer, jpeg);
        QCOMPARE(cut.size(), QSize(16, 16));
        QVERIFY(mostly(cut, Qt::blue));
        QCOMPARE(cut.dotsPerMeterX(), 7874);
    }

    void picturePathIsBracedUuidJpegInTemp()
    {
        const QString path = QuillAreaSnapshot::newPicturePath();
        QVERIFY(path.startsWith(QDir::tempPath() + QDir::separator() + "{"));
        QVERIFY(path.endsWith("}.jpeg"));
        QVERIFY(path != QuillAreaSnapshot::newPicturePath());
    }
};

QTEST_MAIN(tst_QuillAreaSnapshot)
#include "tst_quillareasnapshot.moc"
