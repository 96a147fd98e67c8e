#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QVector>

// Writes a looping GIF89a animation. Frames share one palette made of the
// frames' own colours (flat drawings keep far below 256); a frame with more
// colours is mapped to the nearest palette entry.
class OrbGifWriter
{
public:
    OrbGifWriter(int width, int height);

    // delay in 1/100 s.
    void addFrame(const QImage &frame, int delay);
    // The whole file; empty when no frame was added.
    QByteArray encode() const;

private:
    struct Frame
    {
        QImage image;
        int delay;
    };
    QVector<QRgb> buildPalette() const;

    int m_width;
    int m_height;
    QVector<Frame> m_frames;
};
