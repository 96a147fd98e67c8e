#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QVector>

// Draws small table pictures for the recognition tests: a grid of text cells,
// optionally ruled, with spans. Sizes are those of a 10 pt table at 200 dpi; a
// cell may set its own horizontal alignment and a larger or bold font.
struct FixtureCell {
    int row;
    int col;
    QString text; // '\n' for several lines
    int rowSpan = 1;
    int colSpan = 1;
    QColor fill = Qt::white;
    QColor ink = Qt::black;
    int align = Qt::AlignLeft;  // horizontal alignment inside the cell's padding
    int pixelSize = 28;         // rows grow with a larger font
    bool bold = false;
};

inline QImage drawTable(const QVector<int> &colWidths, int rows, const QVector<FixtureCell> &cells, bool ruled,
                        const QString &family = QStringLiteral("DejaVu Sans"), int lineHeight = 44)
{
    int width = 40;
    for (int w : colWidths)
        width += w;
    QVector<int> rowHeight(rows, lineHeight);
    for (const FixtureCell &c : cells) {
        if (c.rowSpan == 1) {
            const int lines = int(c.text.count('\n')) + 1;
            rowHeight[c.row] = std::max(rowHeight[c.row], (lines * lineHeight * c.pixelSize + 27) / 28);
        }
    }
    QVector<int> rowTop{20};
    for (int r = 0; r < rows; ++r)
        rowTop.append(rowTop.last() + rowHeight[r] + 16);
    QVector<int> colLeft{20};
    for (int w : colWidths)
        colLeft.append(colLeft.last() + w);
    QImage image(width, rowTop.last() + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(Qt::black, 2));
    for (const FixtureCell &c : cells) {
        const QRect rect(colLeft[c.col], rowTop[c.row], colLeft[c.col + c.colSpan] - colLeft[c.col],
                         rowTop[c.row + c.rowSpan] - rowTop[c.row]);
        p.fillRect(rect, c.fill);
        if (ruled) {
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(rect);
        }
        QFont font(family);
        font.setPixelSize(c.pixelSize);
        font.setBold(c.bold);
        p.setFont(font);
        p.setPen(c.ink);
        p.drawText(rect.adjusted(12, 8, -12, -8), c.align | Qt::AlignVCenter, c.text);
    }
    return image;
}
