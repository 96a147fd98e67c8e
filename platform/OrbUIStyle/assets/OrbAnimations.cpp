/*
 * Draws a progress line as 24 full frames of 5/100 s, a loop of 1.2 s.
 */
#include "OrbAnimations.h"

#include <QPainter>

namespace {

const QColor kBlue(0x0A, 0x69, 0xB8);
const QColor kLightBlue(0xD6, 0xE8, 0xF7);

} // namespace

namespace OrbAnimations {

QVector<Frame> loader(int width, int height)
{
    QVector<Frame> frames;
    const int count = 24;
    const int trackY = height / 2;
    for (int i = 0; i < count; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.fillRect(QRect(10, trackY - 2, width - 20, 4), kLightBlue);
        // A segment that sweeps the track and wraps around.
        const int segment = (width - 20) / 3;
        // With width 320 the track covers 10 to 309 and the segment is 100 wide: start is -90 at i
        // = 0 (nothing visible), 110 at i = 12 and 293 at i = 23.
        const int start = 10 - segment + (width - 20 + segment) * i / count;
        const QRect bar = QRect(start, trackY - 2, segment, 4).intersected(QRect(10, trackY - 2, width - 20, 4));
        p.fillRect(bar, kBlue);
        frames.append({image, 5});
    }
    return frames;
}

} // namespace OrbAnimations
