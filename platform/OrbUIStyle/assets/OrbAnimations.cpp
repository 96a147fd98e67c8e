#include "OrbAnimations.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor kBlue(0x0A, 0x69, 0xB8);
const QColor kLightBlue(0xD6, 0xE8, 0xF7);
const QColor kInk(0x33, 0x33, 0x33);
const QColor kMuted(0x8A, 0x94, 0x9E);
const QColor kLine(0xD0, 0xD5, 0xDB);
const QColor kPanel(0xF5, 0xF7, 0xFA);
const QColor kGreen(0x1E, 0x8E, 0x4F);

QFont uiFont(int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Flat colours keep the film's palette small.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Geometry of the mock window inside the film.
struct Layout
{
    QRect window, caption, pages, view, page, table;
};

Layout layoutFor(int w, int h)
{
    Layout l;
    l.window = QRect(40, 30, w - 80, h - 130);
    l.caption = QRect(l.window.left(), l.window.top(), l.window.width(), 34);
    l.pages = QRect(l.window.left(), l.caption.bottom() + 1, 150, l.window.height() - l.caption.height());
    l.view = QRect(l.pages.right() + 1, l.pages.top(), l.window.right() - l.pages.right(), l.pages.height());
    l.page = QRect(l.view.center().x() - 190, l.view.top() + 20, 380, l.view.height() - 40);
    l.table = QRect(l.page.left() + 40, l.page.top() + 130, l.page.width() - 80, 200);
    return l;
}

void drawCaption(QPainter &p, const QRect &caption, const QString &title)
{
    p.fillRect(caption, kBlue);
    p.setPen(Qt::white);
    p.setFont(uiFont(14));
    p.drawText(caption.adjusted(14, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
}

void drawTable(QPainter &p, const QRect &t, int rows, int cols, bool header)
{
    p.setPen(QPen(kMuted, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(t);
    for (int r = 1; r < rows; ++r) {
        const int y = t.top() + t.height() * r / rows;
        p.drawLine(t.left(), y, t.right(), y);
    }
    for (int c = 1; c < cols; ++c) {
        const int x = t.left() + t.width() * c / cols;
        p.drawLine(x, t.top(), x, t.bottom());
    }
    // Cell contents as bars of text.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QRect cell(t.left() + t.width() * c / cols, t.top() + t.height() * r / rows, t.width() / cols,
                             t.height() / rows);
            const int len = 18 + ((r * 7 + c * 13) % 4) * 8;
            p.fillRect(QRect(cell.left() + 8, cell.center().y() - 2, qMin(len, cell.width() - 16), 5),
                       header && r == 0 ? kInk : kMuted);
        }
    }
}

void drawDocumentWindow(QPainter &p, const Layout &l)
{
    p.fillRect(l.window, Qt::white);
    drawCaption(p, l.caption, QStringLiteral("Gridlift - report.pdf"));
    p.fillRect(l.pages, kPanel);
    p.fillRect(l.view, QColor(0xE9, 0xEC, 0xEF));
    for (int i = 0; i < 3; ++i) {
        const QRect thumb(l.pages.left() + 35, l.pages.top() + 20 + i * 120, 80, 104);
        p.fillRect(thumb.adjusted(-4, -4, 4, 4), i == 0 ? kLightBlue : kPanel);
        p.fillRect(thumb, Qt::white);
        p.setPen(kLine);
        p.drawRect(thumb);
    }
    p.fillRect(l.page, Qt::white);
    p.setPen(kLine);
    p.drawRect(l.page);
    // Heading and paragraph lines above and below the table.
    p.fillRect(QRect(l.page.left() + 40, l.page.top() + 40, 180, 10), kInk);
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRect(l.page.left() + 40, l.page.top() + 70 + i * 14, l.page.width() - 80 - (i == 3 ? 90 : 0), 5),
                   kLine);
    drawTable(p, l.table, 6, 4, true);
    for (int i = 0; i < 5; ++i)
        p.fillRect(QRect(l.page.left() + 40, l.table.bottom() + 30 + i * 14, l.page.width() - 80 - (i == 4 ? 120 : 0), 5),
                   kLine);
}

void drawCursor(QPainter &p, const QPoint &at)
{
    QPainterPath arrow;
    arrow.moveTo(at);
    arrow.lineTo(at + QPoint(0, 18));
    arrow.lineTo(at + QPoint(5, 14));
    arrow.lineTo(at + QPoint(9, 22));
    arrow.lineTo(at + QPoint(12, 21));
    arrow.lineTo(at + QPoint(8, 13));
    arrow.lineTo(at + QPoint(14, 13));
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

void drawStepText(QPainter &p, int w, int h, int step, const QString &text)
{
    const QRect band(0, h - 90, w, 90);
    p.fillRect(band, Qt::white);
    for (int i = 0; i < 4; ++i) {
        const QRect dot(w / 2 - 48 + i * 28, band.top() + 16, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(i == step ? kBlue : kLine);
        p.drawEllipse(dot);
    }
    p.setPen(kInk);
    p.setFont(uiFont(22, true));
    p.drawText(QRect(0, band.top() + 36, w, 44), Qt::AlignCenter, text);
}

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0xE3, 0xEA, 0xF2));
    return image;
}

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
        const int start = 10 - segment + (width - 20 + segment) * i / count;
        const QRect bar = QRect(start, trackY - 2, segment, 4).intersected(QRect(10, trackY - 2, width - 20, 4));
        p.fillRect(bar, kBlue);
        frames.append({image, 5});
    }
    return frames;
}

QVector<Frame> guide(int w, int h)
{
    QVector<Frame> frames;
    const Layout l = layoutFor(w, h);

    // 1. The document is open.
    for (int i = 0; i < 6; ++i) {
        QImage image = blank(w, h);
        QPainter p(&image);
        drawDocumentWindow(p, l);
        drawCursor(p, QPoint(l.view.right() - 120 - i * 30, l.view.bottom() - 60 - i * 20));
        drawStepText(p, w, h, 0, QStringLiteral("Open a PDF document or a picture"));
        frames.append({image, i == 5 ? 80 : 12});
    }

    // 2. One rectangle over the table.
    const QRect area = l.table.adjusted(-10, -10, 10, 10);
    const int drag = 14;
    for (int i = 0; i <= drag; ++i) {
        QImage image = blank(w, h);
        QPainter p(&image);
        drawDocumentWindow(p, l);
        const QPoint corner(area.left() + area.width() * i / drag, area.top() + area.height() * i / drag);
        const QRect r = QRect(area.topLeft(), corner).normalized();
        if (i > 0) {
            QColor fill = kBlue;
            fill.setAlpha(40);
            p.fillRect(r, fill);
            p.setPen(QPen(kBlue, 2, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
        drawCursor(p, corner);
        drawStepText(p, w, h, 1, QStringLiteral("Draw one rectangle over the table"));
        frames.append({image, i == drag ? 80 : 8});
    }

    // 3. Convert: progress.
    const int steps = 10;
    for (int i = 0; i <= steps; ++i) {
        QImage image = blank(w, h);
        QPainter p(&image);
        drawDocumentWindow(p, l);
        QColor veil(0, 0, 0, 60);
        p.fillRect(l.window, veil);
        const QRect dialog(w / 2 - 225, h / 2 - 160, 450, 200);
        p.fillRect(dialog, Qt::white);
        p.setPen(kLine);
        p.drawRect(dialog);
        p.setPen(kInk);
        p.setFont(uiFont(16, true));
        p.drawText(dialog.adjusted(20, 14, 0, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Convert"));
        p.setFont(uiFont(15));
        p.drawText(QRect(dialog.left(), dialog.top() + 60, dialog.width(), 30), Qt::AlignCenter,
                   QStringLiteral("%1%").arg(i * 100 / steps));
        const QRect track(dialog.left() + 60, dialog.top() + 110, dialog.width() - 120, 6);
        p.fillRect(track, kLightBlue);
        p.fillRect(QRect(track.left(), track.top(), track.width() * i / steps, track.height()), kBlue);
        drawStepText(p, w, h, 2, QStringLiteral("Convert"));
        frames.append({image, i == steps ? 40 : 10});
    }

    // 4. The workbook.
    for (int i = 0; i < 8; ++i) {
        QImage image = blank(w, h);
        QPainter p(&image);
        p.fillRect(l.window, Qt::white);
        p.fillRect(l.caption, kGreen);
        p.setPen(Qt::white);
        p.setFont(uiFont(14));
        p.drawText(l.caption.adjusted(14, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("report.xlsx"));
        const QRect grid(l.window.left() + 30, l.caption.bottom() + 30, l.window.width() - 60,
                         l.window.height() - l.caption.height() - 60);
        // Sheet grid with the table filling in row by row.
        p.setPen(QPen(kLine, 1));
        const int rows = 12, cols = 8;
        for (int r = 0; r <= rows; ++r)
            p.drawLine(grid.left(), grid.top() + grid.height() * r / rows, grid.right(),
                       grid.top() + grid.height() * r / rows);
        for (int c = 0; c <= cols; ++c)
            p.drawLine(grid.left() + grid.width() * c / cols, grid.top(), grid.left() + grid.width() * c / cols,
                       grid.bottom());
        const int shown = qMin(6, i + 1);
        for (int r = 0; r < shown; ++r) {
            for (int c = 0; c < 4; ++c) {
                const QRect cell(grid.left() + grid.width() * (c + 1) / cols, grid.top() + grid.height() * (r + 1) / rows,
                                 grid.width() / cols, grid.height() / rows);
                if (r == 0)
                    p.fillRect(cell.adjusted(1, 1, 0, 0), QColor(0xE3, 0xF1, 0xE8));
                const int len = 20 + ((r * 7 + c * 13) % 4) * 8;
                p.fillRect(QRect(cell.left() + 8, cell.center().y() - 2, qMin(len, cell.width() - 16), 5),
                           r == 0 ? kInk : kMuted);
            }
        }
        drawStepText(p, w, h, 3, QStringLiteral("Get an Excel workbook"));
        frames.append({image, i == 7 ? 200 : 12});
    }
    return frames;
}

} // namespace OrbAnimations
