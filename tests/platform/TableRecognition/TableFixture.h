#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QVector>

// Draws small table pictures for the recognition tests: a grid of text cells,
// optionally ruled, with spans. Sizes are those of a 10 pt table at 200 dpi.
struct FixtureCell {
    int row;
    int col;
    QString text; // '\n' for several lines
    int rowSpan = 1;
    int colSpan = 1;
    QColor fill = Qt::white;
    QColor ink = Qt::black;
};

inline QImage drawTable(const QVector<int> &colWidths, int rows, const QVector<FixtureCell> &cells, bool ruled,
                        const QString &family = QStringLiteral("DejaVu Sans"), int lineHeight = 44)
{
    int width = 40;
    for (int w : colWidths)
        width += w;
    QVector<int> rowLines(rows, 1);
    for (const FixtureCell &c : cells) {
        if (c.rowSpan == 1)
            rowLines[c.row] = std::max(rowLines[c.row], int(c.text.count('\n')) + 1);
    }
    QVector<int> rowTop{20};
    for (int r = 0; r < rows; ++r)
        rowTop.append(rowTop.last() + rowLines[r] * lineHeight + 16);
    QVector<int> colLeft{20};
    for (int w : colWidths)
        colLeft.append(colLeft.last() + w);
    QImage image(width, rowTop.last() + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(family);
    font.setPixelSize(28);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 2));
    for (const FixtureCell &c : cells) {
        const QRect rect(colLeft[c.col], rowTop[c.row], colLeft[c.col + c.colSpan] - colLeft[c.col],
                         rowTop[c.row + c.rowSpan] - rowTop[c.row]);
        p.fillRect(rect, c.fill);
        if (ruled) {
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(rect);
        }
        p.setPen(c.ink);
        p.drawText(rect.adjusted(12, 8, -12, -8), Qt::AlignLeft | Qt::AlignVCenter, c.text);
    }
    return image;
}
