#pragma once

// Small documents made on the fly for the viewer's tests and benchmark.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtEndian>

namespace ViewerFixtures {

// A marker square every page carries, in points from the page's top-left corner.
inline QRectF markerRect() { return QRectF(100, 150, 50, 50); }

// An A4 PDF (595 x 842 pt) with pageCount pages; each page has a black marker square and its number.
inline bool writePdf(const QString &path, int pageCount, const QPageSize &size = QPageSize(QPageSize::A4))
{
    QPdfWriter writer(path);
    writer.setResolution(72); // painter units are points
    writer.setPageSize(size);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    for (int page = 1; page <= pageCount; ++page) {
        if (page > 1)
            writer.newPage();
        painter.fillRect(markerRect(), Qt::black);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
        painter.drawText(QPointF(100, 300), QStringLiteral("Page %1").arg(page));
        // A table-like grid, so the pages are not trivially empty to render.
        painter.setPen(QPen(Qt::darkGray, 0.5));
        for (int row = 0; row <= 20; ++row)
            painter.drawLine(QPointF(60, 350 + row * 20), QPointF(535, 350 + row * 20));
        for (int col = 0; col <= 5; ++col)
            painter.drawLine(QPointF(60 + col * 95, 350), QPointF(60 + col * 95, 750));
        for (int row = 0; row < 20; ++row)
            for (int col = 0; col < 5; ++col)
                painter.drawText(QPointF(65 + col * 95, 365 + row * 20), QStringLiteral("%1.%2").arg(row).arg(col));
    }
    return painter.end();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A JPEG w x h whose EXIF orientation says "turn 90 degrees clockwise" (value 6); the top-left
// quarter of the stored pixels is black.
inline bool writeRotatedJpeg(const QString &path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, 0, w / 2, h / 2, Qt::black);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG", 95))
            return false;
    }
    // APP1 "Exif": big-endian TIFF header, one IFD with the Orientation tag (0x0112, SHORT, 6).
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12);
    tiff += QByteArray(4, '\0');
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    const quint16 length = quint16(app1.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xff));
    segment += app1;
    jpeg.insert(2, segment); // right after SOI
    return writeBytes(path, jpeg);
}

// A password-protected copy of source via the qpdf tool; false when the tool is missing.
inline bool writeEncryptedPdf(const QString &source, const QString &target)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return false;
    QProcess process;
    process.start(qpdf, {QStringLiteral("--encrypt"), QStringLiteral("user-secret"), QStringLiteral("owner-secret"),
                         QStringLiteral("256"), QStringLiteral("--"), source, target});
    return process.waitForFinished(20000) && process.exitCode() == 0 && QFile::exists(target);
}

} // namespace ViewerFixtures
