#pragma once

#include <QImage>
#include <QVector>

// The program's drawn animation, frame by frame (the guide's film is recorded from the
// program itself: tools/guide-film).
namespace OrbAnimations {

struct Frame
{
    QImage image;
    int delay; // 1/100 s
};

// Indeterminate progress line of the conversion dialog.
QVector<Frame> loader(int width, int height);

} // namespace OrbAnimations
