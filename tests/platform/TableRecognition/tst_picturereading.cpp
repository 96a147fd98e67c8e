#include <PictureReading.h>
#include <PictureTextLayer.h>

#include <leptonica/allheaders.h>

#include <cstdio>
#include <jpeglib.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace gridlift;

namespace {

// A table-like picture: coloured fills, dark and light text, thin rules and noise, at an
// odd size so that the chroma blocks do not fit evenly.
QImage tablePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, width, height / 5), QColor(30, 60, 140));
    p.fillRect(QRect(0, height / 2, width, height / 7), QColor(250, 230, 120));
    p.setPen(Qt::white);
    p.drawText(QRect(10, 5, width - 20, height / 5), Qt::AlignLeft, QStringLiteral("Region  Sales  Share"));
    p.setPen(QColor(20, 20, 20));
    // Integer division keeps the rules inside even the 9 by 9 picture, where they fall at y 1 to
    // 7; text that starts below the edge is simply clipped.
    for (int row = 1; row < 8; ++row) {
        p.drawLine(0, row * height / 8, width, row * height / 8);
        // arg() replaces each %1 and leaves the lone percent sign, so row 3 reads "Row 3
        // 1,234.53   3 %".
        p.drawText(QPoint(12, row * height / 8 + 14), QStringLiteral("Row %1   1,234.5%1   %1 %").arg(row));
    }
    p.setPen(QColor(200, 0, 0));
    p.drawText(QPoint(width / 2, height - 8), QStringLiteral("-42.0"));
    // Painting must be finished before setPixel changes the same image directly.
    p.end();
    // The fixed seed repeats the noise on every run of a build. One pixel in fifty is drawn, 5334
    // for 801 by 333 and a single one for 9 by 9; a spot may be hit twice.
    QRandomGenerator random(7);
    for (int i = 0; i < width * height / 50; ++i)
        image.setPixel(random.bounded(width), random.bounded(height), qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    return image;
}

// The picture (colour, or grey when it is Grayscale8) as a JPEG with a restart marker
// after every row of blocks, as the converter writes large areas.
bool writeWithRestarts(const QImage &image, const QString &path, int quality = 75)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const QImage rows = grey ? image : image.convertToFormat(QImage::Format_RGB32);
    info.image_width = JDIMENSION(rows.width());
    info.image_height = JDIMENSION(rows.height());
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.restart_in_rows = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar *>(rows.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

bool samePixels(Pix *a, Pix *b)
{
    // pixEqual reports an error by its return value and the verdict through same, so both are
    // checked; a null picture never counts as equal, not even to another null.
    l_int32 same = 0;
    return a && b && pixEqual(a, b, &same) == 0 && same == 1;
}

} // namespace

class TstPictureReading : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    // Every kind of file gives the pixels of the general road: colour JPEGs (the fast road)
    // at several sizes and qualities, with a text layer inside, and the files that take the
    // general road (grey JPEG, PNG with transparency).
    void initTestCase() { setMsgSeverity(L_SEVERITY_NONE); }

    void sameGreyAsTheGeneralRoad_data()
    {
        QTest::addColumn<QString>("path");
        // QVERIFY returns from the lambda only: a failed save leaves out its own row and the calls
        // after it still run.
        auto add = [this](const char *name, const QImage &image, const char *format, int quality) {
            const QString path = m_dir.filePath(QString::fromLatin1(name));
            QVERIFY(image.save(path, format, quality));
            QTest::newRow(name) << path;
        };
        add("colour.jpeg", tablePicture(801, 333), "JPEG", -1);
        add("colour-q95.jpeg", tablePicture(64, 1027), "JPEG", 95);
        add("colour-tiny.jpeg", tablePicture(9, 9), "JPEG", 50);
        add("grey.jpeg", tablePicture(400, 200).convertToFormat(QImage::Format_Grayscale8), "JPEG", -1);
        // The alpha channel has to exist before translucent pixels can be set, as RGB32 stores
        // none.
        QImage translucent = tablePicture(300, 120).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < translucent.height(); ++y)
            for (int x = 0; x < 40; ++x)
                translucent.setPixel(x, y, qRgba(10, 200, 10, 80));
        add("alpha.png", translucent, "PNG", -1);

        const QString layered = m_dir.filePath(QStringLiteral("layered.jpeg"));
        QVERIFY(tablePicture(500, 260).save(layered, "JPEG"));
        TextLayerWord word;
        word.text = "Region";
        word.y0 = 5;
        word.y1 = 20;
        // Each character adds its left and right edge: "R" gets 10 and 17, "n" gets 50 and 57,
        // twelve values for six letters.
        for (int i = 0; i < 6; ++i) {
            word.charX.push_back(float(10 + 8 * i));
            word.charX.push_back(float(17 + 8 * i));
        }
        QVERIFY(writePictureTextLayer(layered.toStdString(), {word}));
        QTest::newRow("colour with text layer") << layered;
    }
    void sameGreyAsTheGeneralRoad()
    {
        QFETCH(QString, path);
        const PixPtr general = readGreyPictureGenerally(path.toStdString());
        const PixPtr grey = readGreyPicture(path.toStdString());
        // Without this check, a file that neither call can read would not show that the reference
        // itself failed.
        QVERIFY(general);
        QCOMPARE(pixGetDepth(grey.get()), 8);
        QVERIFY(samePixels(grey.get(), general.get()));
    }

    // A damaged or foreign file fails as it does on the general road, never half-read.
    void damagedFilesFailAlike_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray jpeg;
        {
            const QString path = m_dir.filePath(QStringLiteral("whole.jpeg"));
            QVERIFY(tablePicture(200, 100).save(path, "JPEG"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            jpeg = file.readAll();
        }
        QTest::newRow("header only") << jpeg.left(300);
        QTest::newRow("start marker only") << QByteArray("\xFF\xD8", 2);
        QTest::newRow("garbage after the start marker") << QByteArray("\xFF\xD8") + QByteArray(500, '\x55');
        QTest::newRow("not a picture") << QByteArray("plain text, no picture");
    }
    void damagedFilesFailAlike()
    {
        QFETCH(QByteArray, bytes);
        // All rows reuse this name, so Truncate is needed to keep the tail of a longer earlier row
        // out of a shorter one.
        const QString path = m_dir.filePath(QStringLiteral("damaged.jpeg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const PixPtr general = readGreyPictureGenerally(path.toStdString());
        const PixPtr grey = readGreyPicture(path.toStdString());
        // Success itself is not required, only agreement: if the general call still returns a
        // picture from damaged bytes, the other must return the same pixels.
        QCOMPARE(bool(grey), bool(general));
        if (general)
            QVERIFY(samePixels(grey.get(), general.get()));
    }

    // A JPEG with a restart marker after every row of blocks is decoded in bands: the same
    // pixels as in one pass for any number of bands, a last band of any height included,
    // and the general road's; a file cut short reads as it does in one pass.
    void bandsGiveTheSamePixels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("bands");
        auto add = [this](const char *name, const QImage &image, int bands) {
            const QString path = m_dir.filePath(QString::fromLatin1(name));
            QVERIFY(writeWithRestarts(image, path));
            QTest::newRow(name) << path << bands;
        };
        add("two bands.jpeg", tablePicture(333, 700), 2);
        add("four bands, odd height.jpeg", tablePicture(517, 1201), 4);
        add("more bands than rows allow.jpeg", tablePicture(200, 300), 16);
        add("one band.jpeg", tablePicture(300, 600), 1);
        add("grey, three bands, odd height.jpeg", tablePicture(517, 1201).convertToFormat(QImage::Format_Grayscale8), 3);
        add("grey, more bands than rows allow.jpeg", tablePicture(200, 300).convertToFormat(QImage::Format_Grayscale8), 16);
        const QString cut = m_dir.filePath(QStringLiteral("cut.jpeg"));
        QVERIFY(writeWithRestarts(tablePicture(400, 900), cut));
        QFile file(cut);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.resize(file.size() * 2 / 3);
        file.close();
        QTest::newRow("cut short") << cut << 3;
    }
    void bandsGiveTheSamePixels()
    {
        QFETCH(QString, path);
        QFETCH(int, bands);
        const PixPtr onePass = readGreyPicture(path.toStdString(), 1);
        const PixPtr grey = readGreyPicture(path.toStdString(), bands);
        QVERIFY(onePass && grey);
        QVERIFY(samePixels(grey.get(), onePass.get()));
        QCOMPARE(pixGetXRes(grey.get()), pixGetXRes(onePass.get()));
        if (!QString(QTest::currentDataTag()).startsWith(QLatin1String("cut")))
            QVERIFY(samePixels(grey.get(), readGreyPictureGenerally(path.toStdString()).get()));
    }

    void missingFileGivesNothing()
    {
        QVERIFY(!readGreyPicture(m_dir.filePath(QStringLiteral("absent.jpeg")).toStdString()));
    }
};

// Drawing text needs a GUI application object, which this main has to create. The moc file is
// included because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TstPictureReading)
#include "tst_picturereading.moc"
