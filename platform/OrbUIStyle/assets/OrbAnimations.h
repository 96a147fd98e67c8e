#pragma once

#include <QImage>
#include <QVector>

// The two animations the program shows, drawn frame by frame.
namespace OrbAnimations {

struct Frame
{
    QImage image;
    int delay; // 1/100 s
};

// Indeterminate progress line of the conversion dialog.
QVector<Frame> loader(int width, int height);
// The first-run guide film: open a document, draw one rectangle over the
// table, convert, get the workbook.
QVector<Frame> guide(int width, int height);

} // namespace OrbAnimations
