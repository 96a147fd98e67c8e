// Joins screenshots into the guide film, an animated GIF of a fixed size:
//   gif-join OUT.gif WIDTH HEIGHT DELAY_CS FRAME.png [FRAME.png ...]
// A frame name may end in ":<delay>" (1/100 s) to hold it longer. Frames are scaled
// to fit the film and centred on white.
#include "OrbGifWriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr, "usage: gif-join OUT.gif WIDTH HEIGHT DELAY_CS FRAME.png...\n");
        return 2;
    }
    const int width = QByteArray(argv[2]).toInt();
    const int height = QByteArray(argv[3]).toInt();
    const int defaultDelay = QByteArray(argv[4]).toInt();
    OrbGifWriter writer(width, height);
    for (int i = 5; i < argc; ++i) {
        QString name = QString::fromLocal8Bit(argv[i]);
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
        const QImage scaled = shot.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((width - scaled.width()) / 2, (height - scaled.height()) / 2, scaled);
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
