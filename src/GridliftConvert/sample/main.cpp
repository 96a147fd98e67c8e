// Writes the sample document of the README's main job: one A5 landscape PDF
// page holding a small ruled table, nothing else, so that the whole page is the
// table. usage: gridlift-sample-table OUTPUT.pdf

#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include <cstdio>

// Builds the page in a fixed order: the arguments and the writer first, then the cell geometry
// derived from the page size, then the texts, and the rules over them. The exit code is 0 on
// success and 2 for wrong usage or a failed write.
int main(int argc, char *argv[])
{
    // Must precede the application object, which picks its platform plugin while being
    // constructed. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object is built, because Qt removes the options it recognises
    // from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: gridlift-sample-table OUTPUT.pdf\n");
        return 2;
    }

    const QList<QStringList> rows{
        {"Item", "Quantity", "Unit price", "Total"},
        {"Paper", "12", "4.50", "54.00"},
        {"Pencils", "30", "0.80", "24.00"},
        {"Folders", "8", "2.25", "18.00"},
        {"Staples", "5", "1.90", "9.50"},
        {"Envelopes", "40", "0.15", "6.00"},
    };

    QPdfWriter writer(QString::fromLocal8Bit(argv[1]));
    writer.setTitle(QStringLiteral("Sample table"));
    writer.setCreator(QStringLiteral("Gridlift"));
    writer.setResolution(72); // painter units are PDF points
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));

    QPainter painter;
    if (!painter.begin(&writer)) {
        std::fprintf(stderr, "gridlift-sample-table: cannot write %s\n", argv[1]);
        return 2;
    }
    // A5 landscape is 595 by 420 points, so the table below gets 515 by 340: four columns of
    // 128.75 and six rows of about 56.7.
    const QRectF page(QPointF(0, 0), writer.pageLayout().fullRectPoints().size());
    const double margin = 40.0;
    const QRectF table = page.adjusted(margin, margin, -margin, -margin);
    const int columns = rows.first().size();
    const double rowHeight = table.height() / rows.size();
    const double columnWidth = table.width() / columns;

    painter.fillRect(page, Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(16);
    painter.setPen(QPen(Qt::black, 1.2));
    for (int r = 0; r < rows.size(); ++r) {
        font.setBold(r == 0);
        // The painter keeps its own copy of the font, so the bold change must be set again for
        // each row.
        painter.setFont(font);
        for (int c = 0; c < columns; ++c) {
            const QRectF cell(table.left() + c * columnWidth, table.top() + r * rowHeight, columnWidth, rowHeight);
            painter.drawText(cell.adjusted(10, 0, -10, 0), Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight),
                             rows[r][c]);
        }
    }
    // Runs to rows.size() inclusive, because six rows need seven rules; likewise five vertical
    // ones for four columns.
    for (int r = 0; r <= rows.size(); ++r)
        painter.drawLine(QPointF(table.left(), table.top() + r * rowHeight),
                         QPointF(table.right(), table.top() + r * rowHeight));
    for (int c = 0; c <= columns; ++c)
        painter.drawLine(QPointF(table.left() + c * columnWidth, table.top()),
                         QPointF(table.left() + c * columnWidth, table.bottom()));
    // Ending the painter completes the PDF, so a failure at this stage still reaches the exit
    // code.
    return painter.end() ? 0 : 2;
}
