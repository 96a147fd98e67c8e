#include <OrbGifWriter.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtTest>

// Films written by OrbGifWriter, read back with Qt's decoder.
class tst_OrbGifWriter : public QObject
{
    Q_OBJECT

private slots:
    void framesComeBackAsWritten();
    void changedRectanglesKeepFilmsSmall();
};

static QImage screen(int step)
{
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(QColor("#0A69B8"));
    QPainter p(&image);
    p.fillRect(10, 30, 180, 80, Qt::white);
    // A growing rectangle, as when an area is drawn; step 3 repeats step 2.
    const int grown = qMin(step, 2);
    if (step > 0)
        p.fillRect(QRect(20, 40, 40 * grown, 20 * grown), QColor(220, 235, 250));
    if (step == 4)
        p.fillRect(QRect(199, 119, 1, 1), Qt::red); // a change in the far corner only
    return image;
}

static QVector<QImage> decode(const QByteArray &gif)
{
    QBuffer buffer;
    buffer.setData(gif);
    QImageReader reader(&buffer, "gif");
    QVector<QImage> frames;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read())
        frames.append(frame.convertToFormat(QImage::Format_RGB32));
    return frames;
}

void tst_OrbGifWriter::framesComeBackAsWritten()
{
    OrbGifWriter writer(200, 120);
    for (int step = 0; step < 5; ++step)
        writer.addFrame(screen(step), 10 + step);
    const QVector<QImage> frames = decode(writer.encode());
    QCOMPARE(frames.size(), 5);
    for (int step = 0; step < 5; ++step)
        QVERIFY2(frames[step] == screen(step), qPrintable(QString("frame %1").arg(step)));
    QVERIFY(OrbGifWriter(10, 10).encode().isEmpty());
}

void tst_OrbGifWriter::changedRectanglesKeepFilmsSmall()
{
    // Twenty frames that differ in a small corner cost little more than one.
    OrbGifWriter one(200, 120), twenty(200, 120);
    one.addFrame(screen(1), 10);
    for (int i = 0; i < 20; ++i) {
        QImage frame = screen(1);
        frame.setPixelColor(i, 0, Qt::red);
        twenty.addFrame(frame, 10);
    }
    const QByteArray film = twenty.encode();
    QVERIFY2(film.size() < one.encode().size() + 20 * 40, qPrintable(QString::number(film.size())));
    QCOMPARE(decode(film).size(), 20);
}

QTEST_MAIN(tst_OrbGifWriter)
#include "tst_orbgifwriter.moc"
