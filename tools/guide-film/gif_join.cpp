// Joins screenshots into the guide film, an animated GIF of a fixed size:
//   gif-join [--pointer-scale S] OUT.gif WIDTH HEIGHT DELAY_CS FRAME.png [FRAME.png ...]
// A frame name may end in ":<delay>" (1/100 s) to hold it longer and then in "@X,Y" to
// draw the mouse pointer there (screen shots carry none), S times its usual size (for
// shots of a scaled screen). Frames are scaled to fit the film and centred on white.
#include "OrbGifWriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <cstdio>

namespace {
// An arrow pointer with its tip at `tip`, in the frame's pixels.
void drawPointer(QPainter &painter, const QPointF &tip, qreal scale)
{
    static const QPointF outline[] = {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}};
    QPainterPath path;
    path.moveTo(tip + outline[0]);
    for (const QPointF &p : outline)
        path.lineTo(tip + p * scale);
    path.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.2 * scale));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    painter.restore();
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qreal pointerScale = 1.0;
    if (argc > 2 && QByteArray(argv[1]) == "--pointer-scale") {
        pointerScale = qMax(0.1, QByteArray(argv[2]).toDouble());
        argv += 2;
        argc -= 2;
    }
    if (argc < 6) {
        std::fprintf(stderr, "usage: gif-join [--pointer-scale S] OUT.gif WIDTH HEIGHT DELAY_CS FRAME.png...\n");
        return 2;
    }
    const int width = QByteArray(argv[2]).toInt();
    const int height = QByteArray(argv[3]).toInt();
    const int defaultDelay = QByteArray(argv[4]).toInt();
    OrbGifWriter writer(width, height);
    for (int i = 5; i < argc; ++i) {
        QString name = QString::fromLocal8Bit(argv[i]);
        QPoint pointer(-1, -1);
        const int at = name.lastIndexOf('@');
        if (at > 0 && name.mid(at + 1).contains(',')) {
            const QStringList xy = name.mid(at + 1).split(',');
            pointer = QPoint(xy.value(0).toInt(), xy.value(1).toInt());
            name = name.left(at);
        }
        int delay = defaultDelay;
        const int colon = name.lastIndexOf(':');
        if (colon > 0 && name.mid(colon + 1).toInt() > 0) {
            delay = name.mid(colon + 1).toInt();
            name = name.left(colon);
        }
        const QImage shot(name);
        if (shot.isNull()) {
            std::fprintf(stderr, "gif-join: cannot read %s\n", qPrintable(name));
            return 1;
        }
        QImage frame(width, height, QImage::Format_RGB32);
        frame.fill(Qt::white);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage scaled = shot.size() == QSize(width, height)
                                  ? shot
                                  : shot.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QPoint origin((width - scaled.width()) / 2, (height - scaled.height()) / 2);
        painter.drawImage(origin, scaled);
        if (pointer.x() >= 0) {
            const qreal scale = qreal(scaled.width()) / shot.width();
            drawPointer(painter, QPointF(origin) + QPointF(pointer) * scale, pointerScale * scale);
        }
        painter.end();
        writer.addFrame(frame, delay);
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray data = writer.encode();
    if (data.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) {
        std::fprintf(stderr, "gif-join: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
