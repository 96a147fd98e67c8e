// Finding the tables of a whole page: pages drawn here with paragraphs, ruled and
// borderless tables, searched once with their words (as a PDF's text gives them)
// and once from the ink alone (as a scan).

#include "TableDetector.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

using gridlift::TableDetector;

// A page at 150 dpi with 10 pt text, drawn word by word so that each word's box is known.
class Page
{
public:
    Page()
        : m_image(1240, 1754, QImage::Format_RGB32)
    {
        m_image.fill(Qt::white);
        m_painter.begin(&m_image);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
        m_font = QFont(QStringLiteral("DejaVu Serif"));
        m_font.setPixelSize(21);
        m_painter.setFont(m_font);
        m_painter.setPen(Qt::black);
    }

    // Words from x on the line whose top is y; answers the box they fill.
    QRect text(int x, int y, const QString &line)
    {
        const QFontMetrics fm(m_font);
        const int baseline = y + fm.ascent();
        QRect box;
        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            m_painter.drawText(x, baseline, word);
            const int w = fm.horizontalAdvance(word);
            gridlift::TextLayerWord layer;
            layer.text = word.toStdString();
            layer.y0 = float(baseline - fm.ascent());
            layer.y1 = float(baseline + fm.descent());
            layer.charX = {float(x), float(x + w)};
            m_words.push_back(layer);
            box |= QRect(x, baseline - fm.ascent(), w, fm.ascent() + fm.descent());
            x += w + fm.horizontalAdvance(QLatin1Char(' '));
        }
        return box;
    }

    // Running text across the text column; answers the y below it.
    int paragraph(int y, int lines) { return paragraph(Left, Right, y, lines); }

    // Running text between left and right.
    int paragraph(int left, int right, int y, int lines)
    {
        static const QString words = QStringLiteral(
            "The committee reviewed the annual figures and found that most regions reported their data on time "
            "while a few needed further reminders before the end of the period under review in this report");
        const QStringList all = words.split(QLatin1Char(' '));
        const QFontMetrics fm(m_font);
        int next = 0;
        for (int l = 0; l < lines; ++l, y += LinePitch) {
            QString line;
            while (fm.horizontalAdvance(line + QLatin1Char(' ') + all[next % all.size()]) < right - left)
                line += QLatin1Char(' ') + all[next++ % all.size()];
            text(left, y, line);
        }
        return y + LinePitch;
    }

    // A table of rows x columns at y, its cells' text left-aligned in columns of the
    // given widths; ruled draws every cell's frame. Answers the table's text box.
    QRect table(int x, int y, const QVector<int> &widths, const QVector<QStringList> &rows, bool ruled, int *below)
    {
        QRect box;
        int top = y;
        for (const QStringList &cells : rows) {
            int left = x;
            for (int c = 0; c < cells.size(); ++c) {
                box |= text(left + 10, top + 8, cells[c]);
                if (ruled) {
                    m_painter.setPen(QPen(Qt::black, 2));
                    m_painter.drawRect(left, top, widths[c], LinePitch + 16);
                    m_painter.setPen(Qt::black);
                }
                left += widths[c];
            }
            top += LinePitch + 16;
        }
        *below = top + 2 * LinePitch;
        return box;
    }

    std::vector<TableDetector::Table> detect(bool withWords)
    {
        m_painter.end();
        const QImage gray = m_image.convertToFormat(QImage::Format_Grayscale8);
        return TableDetector().detect(gray.constBits(), gray.width(), gray.height(), gray.bytesPerLine(),
                                      withWords ? m_words : std::vector<gridlift::TextLayerWord>());
    }

    static constexpr int Left = 150;
    static constexpr int Right = 1090;
    static constexpr int LinePitch = 28;

private:
    QImage m_image;
    QPainter m_painter;
    QFont m_font;
    std::vector<gridlift::TextLayerWord> m_words;
};

double overlapShare(const TableDetector::Box &found, const QRect &truth)
{
    const QRect f(QPoint(found.x0, found.y0), QPoint(found.x1 - 1, found.y1 - 1));
    const QRect i = f & truth;
    const double inter = double(i.width()) * i.height();
    const double uni = double(f.width()) * f.height() + double(truth.width()) * truth.height() - inter;
    return uni > 0 ? inter / uni : 0;
}

bool inside(const TableDetector::Box &inner, const TableDetector::Box &outer)
{
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
}

const QVector<QStringList> kPrices{{"Item", "Quantity", "Price"},
                                   {"Paper", "12", "4.50"},
                                   {"Pencils", "40", "0.25"},
                                   {"Folders", "7", "2.10"}};
const QVector<QStringList> kRegions{{"Region", "Reported"},
                                    {"North", "Yes"},
                                    {"South", "Yes"},
                                    {"East", "Late"},
                                    {"West", "No"}};

} // namespace

class tst_TableDetector : public QObject
{
    Q_OBJECT

private slots:
    void twoRuledTablesAndParagraphs_data()
    {
        QTest::addColumn<bool>("withWords");
        QTest::newRow("document text") << true;
        QTest::newRow("scan") << false;
    }
    // Each ruled table is found on its own, in reading order, its area its text
    // with a margin that keeps clear of the paragraphs around it.
    void twoRuledTablesAndParagraphs()
    {
        QFETCH(bool, withWords);
        Page page;
        int y = page.paragraph(120, 5);
        const QRect first = page.table(Page::Left, y, {300, 220, 220}, kPrices, true, &y);
        y = page.paragraph(y, 4);
        const QRect second = page.table(Page::Left + 100, y, {260, 260}, kRegions, true, &y);
        const int below = y;
        page.paragraph(below, 3);

        const std::vector<TableDetector::Table> found = page.detect(withWords);
        QCOMPARE(found.size(), size_t(2));
        QVERIFY2(overlapShare(found[0].box, first) >= 0.9, "first table");
        QVERIFY2(overlapShare(found[1].box, second) >= 0.9, "second table");
        for (const TableDetector::Table &t : found) {
            QCOMPARE(int(t.kind), int(TableDetector::Kind::Ruled));
            QVERIFY(inside(t.box, t.area));
        }
        // The margin stops short of the paragraph under the second table.
        QVERIFY(found[1].area.y1 < below);
    }

    void borderlessAlignedBlock_data()
    {
        QTest::addColumn<bool>("withWords");
        QTest::newRow("document text") << true;
        QTest::newRow("scan") << false;
    }
    // Columns parted by whitespace alone: found between the paragraphs, not merged with them.
    void borderlessAlignedBlock()
    {
        QFETCH(bool, withWords);
        Page page;
        int y = page.paragraph(120, 6);
        const QRect block = page.table(Page::Left, y, {330, 260, 200}, kPrices, false, &y);
        page.paragraph(y, 6);

        const std::vector<TableDetector::Table> found = page.detect(withWords);
        QCOMPARE(found.size(), size_t(1));
        QVERIFY2(overlapShare(found[0].box, block) >= 0.9, "the block");
        QCOMPARE(int(found[0].kind), int(TableDetector::Kind::Aligned));
    }

    void pageWithoutTable_data()
    {
        QTest::addColumn<bool>("withWords");
        QTest::newRow("document text") << true;
        QTest::newRow("scan") << false;
    }
    // Paragraphs, a caption-like labelled line, a list with its marks set apart, and
    // a framed note: nothing there is a table.
    void pageWithoutTable()
    {
        QFETCH(bool, withWords);
        Page page;
        int y = page.paragraph(120, 6);
        page.text(Page::Left, y, QStringLiteral("Table 3."));
        page.text(Page::Left + 120, y, QStringLiteral("Summary of the figures reported by the regions this year"));
        y += 2 * Page::LinePitch;
        for (int i = 0; i < 4; ++i, y += Page::LinePitch) {
            page.text(Page::Left + 20, y, QStringLiteral("-"));
            page.text(Page::Left + 70, y, QStringLiteral("the regions reported their data on time before the end"));
        }
        y = page.paragraph(y + Page::LinePitch, 5);
        const std::vector<TableDetector::Table> found = page.detect(withWords);
        QVERIFY2(found.empty(), qPrintable(QStringLiteral("%1 tables found").arg(found.size())));
    }

    void besideProse_data()
    {
        QTest::addColumn<bool>("withWords");
        QTest::addColumn<bool>("withTable");
        QTest::newRow("table beside prose, document text") << true << true;
        QTest::newRow("table beside prose, scan") << false << true;
        QTest::newRow("two columns of prose, document text") << true << false;
        QTest::newRow("two columns of prose, scan") << false << false;
    }
    // A column of running text beside a borderless table is not one of its columns;
    // two page columns of it, however wide their gutter, are no table at all.
    void besideProse()
    {
        QFETCH(bool, withWords);
        QFETCH(bool, withTable);
        Page page;
        int y = page.paragraph(120, 4);
        QRect table;
        if (withTable) {
            const QVector<QStringList> rows{{"Region", "Sites", "Share"}, {"North", "12", "4.5"},
                                            {"South", "40", "0.2"},      {"East", "7", "2.1"},
                                            {"West", "19", "3.3"},       {"Centre", "25", "1.8"}};
            int below = 0;
            table = page.table(Page::Left, y, {170, 120, 120}, rows, false, &below);
        } else {
            page.paragraph(Page::Left, 560, y, 10);
        }
        page.paragraph(660, Page::Right, y, 10);

        const std::vector<TableDetector::Table> found = page.detect(withWords);
        QCOMPARE(found.size(), size_t(withTable ? 1 : 0));
        if (withTable)
            QVERIFY2(overlapShare(found[0].box, table) >= 0.9, "the table without the prose beside it");
    }

    // No picture, or one without any ink: nothing found, nothing crashes.
    void emptyInput()
    {
        QVERIFY(TableDetector().detect(nullptr, 0, 0, 0, {}).empty());
        const std::vector<unsigned char> blank(200 * 100, 255);
        QVERIFY(TableDetector().detect(blank.data(), 200, 100, 200, {}).empty());
        QVERIFY(TableDetector().detect(blank.data(), 200, 100, 100, {}).empty()); // rows shorter than the width
    }
};

QTEST_MAIN(tst_TableDetector)
#include "tst_tabledetector.moc"
