// The engine's stages one by one, on pictures the tests draw and on hand-built
// grids; no OCR runs here.
#include "TableFixture.h"

#include <GridRevisions.h>
#include <LineReading.h>
#include <LayoutStages.h>
#include <LineReading.h>
#include <PictureCleaning.h>
#include <TableLayout.h>

#include <QPainterPath>
#include <numeric>
#include <QtTest>

using namespace gridlift;
using TextRows = std::vector<std::vector<std::string>>;
Q_DECLARE_METATYPE(TextRows)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// The picture as an 8 bpp grey Pix.
PixPtr toPix(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    PixPtr pix(pixCreate(grey.width(), grey.height(), 8));
    l_uint32 *data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            SET_DATA_BYTE(data + y * wpl, x, line[x]);
    }
    return pix;
}

double glyphHeightOf(Pix *gray)
{
    PixPtr bin(pixThresholdToBinary(gray, darkThreshold(gray)));
    return estimateGlyphHeight(bin.get());
}

// The stages up to text lines, as TableLayout::analyse runs them.
struct Staged {
    PixPtr gray;
    double g = 0;
    RuleSet rules;
    std::vector<LayoutBox> glyphs;
    LayoutBox extent;
    TextLines lines;
};

Staged runStages(const QImage &image)
{
    Staged s;
    s.gray = toPix(image);
    s.g = glyphHeightOf(s.gray.get());
    const int threshold = darkThreshold(s.gray.get());
    const int paper = paperLevel(s.gray.get());
    invertShading(s.gray.get(), s.g, threshold, paper);
    s.g = remeasureGlyphHeight(s.gray.get(), s.g, threshold);
    s.rules = findRules(s.gray.get(), s.g, threshold, paper);
    s.glyphs = findGlyphs(s.rules.ink.get(), s.g);
    s.extent = tableExtent(s.glyphs, s.rules, s.g);
    s.lines = findTextLines(s.glyphs, s.rules.ink.get(), s.extent, s.g);
    return s;
}

QVector<FixtureCell> plainCells(int rows, int cols)
{
    static const char *words[] = {"Alpha", "Beta", "Gamma", "Delta", "Omega", "Sigma"};
    QVector<FixtureCell> cells;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            cells.append({r, c, c == 0 ? QString(words[r % 6]) : QString::number(10 * r + c + 100)});
    }
    return cells;
}

// A working grid of one-line text cells, row by row; "" is an empty cell.
// One line drawn at the working glyph size, cut to its ink as a line crop is.
PixPtr drawnLine(const QString &text, const QString &family)
{
    QFont font(family);
    font.setPixelSize(34);
    const QFontMetrics fm(font);
    QImage image(fm.horizontalAdvance(text) + 20, fm.height() + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(10, 5 + fm.ascent(), text);
    p.end();
    PixPtr pix = toPix(image);
    PixPtr binary(pixThresholdToBinary(pix.get(), 128));
    BOX *ink = nullptr;
    pixClipToForeground(binary.get(), nullptr, &ink);
    PixPtr crop(pixClipRectangle(pix.get(), ink, nullptr));
    boxDestroy(&ink);
    return crop;
}

WorkGrid handGrid(const std::vector<std::vector<std::string>> &texts, int colWidth = 200, int rowHeight = 40)
{
    WorkGrid grid;
    grid.rows = int(texts.size());
    grid.cols = int(texts.front().size());
    for (int c = 0; c <= grid.cols; ++c)
        grid.colEdges.push_back(c * colWidth);
    for (int r = 0; r <= grid.rows; ++r)
        grid.rowEdges.push_back(r * rowHeight);
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.cols; ++c) {
            WorkCell cell;
            cell.row = r;
            cell.col = c;
            cell.box = {c * colWidth, r * rowHeight, (c + 1) * colWidth, (r + 1) * rowHeight};
            if (!texts[r][c].empty()) {
                cell.lines.push_back({cell.box.x0 + 5, cell.box.y0 + 10, cell.box.x1 - 5, cell.box.y1 - 10});
                cell.texts.push_back(texts[r][c]);
                cell.confSum = cell.confWeight = 1;
            }
            grid.cells.push_back(cell);
        }
    }
    grid.ruleBelowRow.assign(grid.rows - 1, false);
    grid.fullRuleBelowRow.assign(grid.rows - 1, false);
    grid.ruleSpansBelowRow.assign(grid.rows - 1, {});
    grid.glyphHeight = 24;
    return grid;
}

QStringList rowsOf(const WorkGrid &grid)
{
    QStringList out;
    for (int r = 0; r < grid.rows; ++r) {
        QStringList row;
        for (int c = 0; c < grid.cols; ++c) {
            QString text = "-";
            for (const WorkCell &w : grid.cells) {
                if (w.row == r && w.col == c)
                    text = QString::fromStdString(joinedLines(w.texts)).replace('\n', '/');
            }
            row << text;
        }
        out << row.join('|');
    }
    return out;
}

} // namespace

class TstTableStages : public QObject
{
    Q_OBJECT

private slots:
    void rulesFound_data();
    void rulesFound();
    void shadedHeaderTurnsDark();
    void lettersOnNoisyShadingAreNotRules();
    void shadingBrokenByLettersHasNoEdgeThere();
    void textLines();
    void dotLeadersAreNotText();
    void typedDashesRuleTheHeader();
    void specksDroppedTypedDotsKept();
    void speckPhraseOffTheBaselineDropped();
    void scanNoiseCleaned();
    void noisePairsAreNotTypedDots();
    void speckAlongLineDoesNotStretchIt();
    void cropPaperTurnsWhite();
    void gridFromRules();
    void gridFromWhitespace();
    void undrawnRowsInRuledColumns();
    void bodyDecidesColumnsUnderWideHeading();
    void lineUnderGroupHeadingKeepsWordsBesideWhole();

    void continuationLines_data();
    void continuationLines();
    void letterStrokeInWordIsNoColumnLine();
    void brokenRulePiecesJoinTheRule();
    void headerClosedByLineBecomesOneRow();
    void headerWithoutClosingLineStaysRows();
    void headerOfGroupHeadingsInLevels();
    void loneHeadingHeadsAllValueColumns();
    void stackedHeadingLinesJoin();
    void runTogetherNumbersSplit();
    void spannerHeadingWidened();
    void thousandsRegrouped();
    void decimalMarkFromTheColumn();
    void rangeDashesRestored_data();
    void rangeDashesRestored();
    void dashesMeasuredAgainstFigures();
    void initialCapitalFromTheColumn();
    void leaderPeriodsJoinTheirLabel();
    void shortLineCropKeepsLettersOverTheCellEdge();
    void cropTurnedOnlyForLightText();
    void inkSpanOfLettersLeavesSpecksOut();
    void parenthesisedColumnStaysText();
    void unmeasuredDashTakesItsColumnsKind();
    void loneDashesByLength();
    void dotsCounted();
    void closingBracketRestored();
    void strayMarksDropped_data();
    void strayMarksDropped();
    void capitalIInCapitalLines_data();
    void capitalIInCapitalLines();
    void figuresForLettersInFigureColumns();
    void decimalPointsRestored();
};

void TstTableStages::rulesFound_data()
{
    QTest::addColumn<bool>("ruled");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::newRow("ruled 4x3") << true << 5 << 4;
    QTest::newRow("no lines") << false << 0 << 0;
}

void TstTableStages::rulesFound()
{
    QFETCH(bool, ruled);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    const Staged s = runStages(drawTable({220, 160, 160}, 4, plainCells(4, 3), ruled));
    QCOMPARE(int(s.rules.horizontal.size()), horizontal);
    QCOMPARE(int(s.rules.vertical.size()), vertical);
    // Rules run the table's length, and are painted out of the glyph ink: no glyph is a rule.
    for (const Rule &r : s.rules.horizontal)
        QVERIFY(r.coverage(s.extent.x0, s.extent.x1) > 0.9);
    for (const LayoutBox &b : s.glyphs)
        QVERIFY(b.width() < 5 * s.g && b.height() < 3 * s.g);
    QCOMPARE(int(s.lines.bands.size()), 4);
}

void TstTableStages::shadedHeaderTurnsDark()
{
    // White text on a dark fill: after the shading stage the header reads as dark text on
    // paper, so its words are glyphs of a text line like the body's.
    QVector<FixtureCell> cells = plainCells(4, 3);
    for (FixtureCell &c : cells) {
        if (c.row == 0) {
            c.fill = QColor(30, 30, 90);
            c.ink = Qt::white;
        }
    }
    const QImage image = drawTable({220, 160, 160}, 4, cells, false, QStringLiteral("DejaVu Sans"), 70);
    PixPtr gray = toPix(image);
    const double g = glyphHeightOf(gray.get());
    invertShading(gray.get(), g, darkThreshold(gray.get()), paperLevel(gray.get()));
    // Fill and letters swap: a fill pixel is light, and the header holds about as much
    // dark ink as a body row.
    l_uint32 v = 0;
    pixGetPixel(gray.get(), 26, 26, &v);
    QVERIFY2(v > 200, qPrintable(QString::number(v)));
    auto darkIn = [&](int y0, int y1) {
        BOX *box = boxCreate(0, y0, image.width(), y1 - y0);
        PixPtr clip(pixClipRectangle(gray.get(), box, nullptr));
        boxDestroy(&box);
        PixPtr bin(pixThresholdToBinary(clip.get(), 100));
        l_int32 n = 0;
        pixCountPixels(bin.get(), &n, nullptr);
        return n;
    };
    const int header = darkIn(24, 100), body = darkIn(110, 186);
    QVERIFY2(header > body / 2 && header < 2 * body, qPrintable(QString("%1 %2").arg(header).arg(body)));
    const Staged s = runStages(image);
    QCOMPARE(int(s.lines.bands.size()), 4);
}

void TstTableStages::lettersOnNoisyShadingAreNotRules()
{
    // Bold labels on pale shading, speckled as a scan is: the shading's grey between the
    // letters must not join their strokes into rules through the text.
    QVector<FixtureCell> cells = plainCells(5, 2);
    for (FixtureCell &c : cells) {
        if (c.col == 0) {
            c.fill = QColor(205, 205, 205);
            c.bold = true;
            c.text = QStringLiteral("Hydrofluorocarbons");
        }
    }
    QImage image = drawTable({360, 160}, 5, cells, false).convertToFormat(QImage::Format_Grayscale8);
    // Uneven shading as a scan shows it: blotches of paper-light grey.
    quint32 seed = 7;
    for (int y = 0; y + 3 < image.height(); y += 3) {
        for (int x = 0; x + 3 < image.width(); x += 3) {
            seed = seed * 1664525u + 1013904223u;
            if ((seed >> 24) >= 70)
                continue;
            for (int dy = 0; dy < 3; ++dy) {
                uchar *line = image.scanLine(y + dy);
                for (int dx = 0; dx < 3; ++dx) {
                    if (line[x + dx] > 150 && line[x + dx] < 230)
                        line[x + dx] = 236;
                }
            }
        }
    }
    const Staged s = runStages(image);
    QCOMPARE(int(s.lines.bands.size()), 5);
    for (const Rule &r : s.rules.horizontal) {
        for (const Band &b : s.lines.bands)
            QVERIFY2(r.pos < b.y0 + 2 || r.pos > b.y1 - 2, qPrintable(QString("rule at %1").arg(r.pos)));
    }
}

void TstTableStages::shadingBrokenByLettersHasNoEdgeThere()
{
    // Shaded label cells whose text nearly fills them, each letter in the light halo that
    // blur and compression leave: the solid shading stops where the letters begin and
    // end, but those places are inside the cell, not edges between cells.
    QImage image(720, 200, QImage::Format_Grayscale8);
    image.fill(255);
    const QRect cell(20, 40, 640, 40);
    const QRect below(20, 82, 640, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(cell, QColor(205, 205, 205));
    p.fillRect(below, QColor(205, 205, 205));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    font.setBold(true);
    const QString labels[] = {QStringLiteral("Carbon dioxide"), QStringLiteral("Methane (CH4)")};
    const QRect rows[] = {cell, below};
    for (int i = 0; i < 2; ++i) {
        QPainterPath text;
        text.addText(rows[i].x() + 10 + 60 * i, rows[i].bottom() - 7, font, labels[i]);
        p.strokePath(text, QPen(QColor(238, 238, 238), 5));
        p.fillPath(text, Qt::black);
    }
    p.end();
    const Staged s = runStages(image);
    const double tol = positionTolerance(s.g);
    bool rightEdge = false;
    for (const Rule &r : s.rules.vertical) {
        QVERIFY2(r.pos < cell.left() + tol || r.pos > cell.right() - tol, qPrintable(QString("rule at %1").arg(r.pos)));
        rightEdge = rightEdge || std::abs(r.pos - cell.right()) <= tol;
    }
    QVERIFY(rightEdge);
}

void TstTableStages::textLines()
{
    // Three rows, the second with a two-line cell beside one-line cells centred on it:
    // a band per row (the centred cells bridge the two lines), and a phrase per cell.
    const QVector<FixtureCell> cells = {
        {0, 0, "Region"}, {0, 1, "Total"}, {0, 2, "Share"},
        {1, 0, "North and\nEast"}, {1, 1, "1,204"}, {1, 2, "12.5"},
        {2, 0, "South"}, {2, 1, "88"}, {2, 2, "0.4"},
    };
    const Staged s = runStages(drawTable({240, 160, 160}, 3, cells, false));
    QCOMPARE(int(s.lines.bands.size()), 3);
    for (const Band &b : s.lines.bands)
        QCOMPARE(int(b.phrases.size()), 3);
    for (size_t i = 1; i < s.lines.bands.size(); ++i)
        QVERIFY(s.lines.bands[i].y0 >= s.lines.bands[i - 1].y1);
    QVERIFY(s.lines.bands[0].y1 - s.lines.bands[0].y0 < 2 * s.g);
    QVERIFY(s.lines.bands[1].y1 - s.lines.bands[1].y0 > 2 * s.g);
}

void TstTableStages::dotLeadersAreNotText()
{
    const QVector<FixtureCell> cells = {
        {0, 0, "Rent and heating . . . . . ."}, {0, 1, "120"},
        {1, 0, "Food and drink . . . . . . ."}, {1, 1, "80"},
    };
    QVector<FixtureCell> plain = cells;
    for (FixtureCell &c : plain)
        c.text = c.text.section(" .", 0, 0);
    const Staged s = runStages(drawTable({480, 120}, 2, cells, false));
    const Staged without = runStages(drawTable({480, 120}, 2, plain, false));
    QCOMPARE(int(s.lines.bands.size()), 2);
    for (size_t i = 0; i < 2; ++i) {
        const std::vector<Phrase> &p = s.lines.bands[i].phrases;
        QCOMPARE(int(p.size()), 2);
        // The label ends where it ends without its dots; the leader still reaches from it
        // towards the value, so no column starts inside it.
        QVERIFY(std::abs(p.front().box.x1 - without.lines.bands[i].phrases.front().box.x1) <= 2);
        const std::vector<TypedLeader> &leaders = s.lines.bands[i].leaders;
        QCOMPARE(int(leaders.size()), 1);
        QVERIFY(leaders.front().box.x0 <= p.front().box.x1 + 1);
        QVERIFY(leaders.front().box.x1 > p.front().box.x1 + 4 * s.g);
        QVERIFY(leaders.front().firstDot > p.front().box.x1);
    }
}

void TstTableStages::typedDashesRuleTheHeader()
{
    // A line of typed dashes under the header is no text line, but it separates the
    // header from the body as a drawn line across the table does.
    QVector<FixtureCell> cells = plainCells(4, 3);
    for (FixtureCell &c : cells)
        c.row += 2;
    cells.append({0, 0, "Name"});
    cells.append({0, 1, "Count"});
    cells.append({0, 2, "Share"});
    cells.append({1, 0, QString("\u2014 ").repeated(16), 1, 3});
    const Staged s = runStages(drawTable({220, 160, 160}, 6, cells, false));
    QCOMPARE(int(s.lines.bands.size()), 5);
    QCOMPARE(int(s.lines.typedRules.size()), 1);
    const TableLayoutResult grid = TableLayout().analyse(s.gray.get(), s.g);
    QCOMPARE(grid.rows, 5);
    QVERIFY(grid.fullRuleBelowRow.front());
}

void TstTableStages::specksDroppedTypedDotsKept()
{
    // Paper noise: single dots apart from any letter. Typed dots stay: a decimal point,
    // and ".." standing alone for a missing value.
    const QVector<FixtureCell> cells = {
        {0, 0, "Austria"}, {0, 1, "3.5"},
        {1, 0, "Finland"}, {1, 1, ".."},
    };
    QImage image = drawTable({260, 140}, 2, cells, false);
    const QImage clean = image;
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPoint noise[] = {{180, 30}, {230, 118}, {120, 74}, {400, 40}, {60, 150}};
    for (const QPoint &n : noise)
        p.drawEllipse(n, 2, 2);
    p.end();
    const Staged noisy = runStages(image);
    const Staged plain = runStages(clean);
    QCOMPARE(noisy.glyphs.size(), plain.glyphs.size());
    QCOMPARE(int(noisy.lines.bands.size()), 2);
    QCOMPARE(int(noisy.lines.bands[1].phrases.size()), 2); // "Finland" and ".."
}

void TstTableStages::speckPhraseOffTheBaselineDropped()
{
    // Two specks side by side, alike and on one level, pass for typed dots among the
    // glyphs; standing a column gap from the text and off its baseline they are no
    // phrase of the line. ".." on the baseline is a missing figure and stays.
    const QVector<FixtureCell> cells = {
        {0, 0, "Austria"}, {0, 1, "3.5"}, {0, 3, "12"},
        {1, 0, "Finland"}, {1, 1, ".."}, {1, 3, "14"},
    };
    QImage image = drawTable({260, 140, 140, 140}, 2, cells, false);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPoint(470, 34), 2, 2);
    p.drawEllipse(QPoint(478, 34), 2, 2);
    p.end();
    const Staged s = runStages(image);
    QCOMPARE(int(s.lines.bands.size()), 2);
    QCOMPARE(int(s.lines.bands[0].phrases.size()), 3); // "Austria", "3.5", "12"
    QCOMPARE(int(s.lines.bands[1].phrases.size()), 3); // "Finland", "..", "14"
}

void TstTableStages::scanNoiseCleaned()
{
    // A print scanned onto grey paper with pepper noise, on paper and on shading: the paper
    // turns white, the specks go, and the periods, the accent, ".." and the leader stay, so
    // the stages find what they find on the clean print.
    const QVector<FixtureCell> cells = {
        {0, 0, "Z\u00fcrich"}, {0, 1, "3.5"},
        {1, 0, "Finland"}, {1, 1, ".."},
        {2, 0, "Rent . . . . . ."}, {2, 1, "120"},
        {3, 0, "Total", 1, 1, QColor(200, 200, 200)}, {3, 1, "7.25", 1, 1, QColor(200, 200, 200)},
    };
    const QImage print = drawTable({300, 160}, 4, cells, false, QStringLiteral("DejaVu Serif")).convertToFormat(QImage::Format_Grayscale8);
    PixPtr clean = toPix(print);
    const double g = glyphHeightOf(clean.get());
    QCOMPARE(removeSpecks(clean.get(), g, 1.0), 0);

    QImage scan = print;
    for (int y = 0; y < scan.height(); ++y) {
        uchar *line = scan.scanLine(y);
        for (int x = 0; x < scan.width(); ++x)
            line[x] = uchar(line[x] * 215 / 255);
    }
    // Specks of one or two pixels on paper and on shading, each a glyph height or more
    // from text, from the shading's edge and from one another.
    QVector<QPoint> placed;
    auto apart = [&](int x, int y) {
        const int reach = int(g);
        const uchar here = print.constScanLine(y)[x];
        for (int yy = std::max(0, y - reach); yy < std::min(print.height(), y + reach); ++yy) {
            const uchar *line = print.constScanLine(yy);
            for (int xx = std::max(0, x - reach); xx < std::min(print.width(), x + reach); ++xx) {
                if (line[xx] != here)
                    return false;
            }
        }
        for (const QPoint &q : placed) {
            if (std::abs(q.x() - x) < 2 * reach && std::abs(q.y() - y) < 2 * reach)
                return false;
        }
        return true;
    };
    quint32 seed = 11;
    for (int i = 0; i < 2000 && placed.size() < 40; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int x = 2 + int((seed >> 8) % quint32(scan.width() - 4));
        seed = seed * 1664525u + 1013904223u;
        const int y = 2 + int((seed >> 8) % quint32(scan.height() - 4));
        if (!apart(x, y))
            continue;
        const int size = 1 + int(placed.size() % 2);
        for (int dy = 0; dy < size; ++dy) {
            for (int dx = 0; dx < size; ++dx)
                scan.scanLine(y + dy)[x + dx] = 20;
        }
        placed.append(QPoint(x, y));
    }
    const int specks = placed.size();
    QVERIFY(specks >= 30);
    PixPtr noisy = toPix(scan);
    QVERIFY(std::abs(whitenPaper(noisy.get()) - 215) <= 1);
    QCOMPARE(paperLevel(noisy.get()), 255);
    QCOMPARE(removeSpecks(noisy.get(), g, 1.0), specks);
    PixPtr cleaned(pixCopy(nullptr, noisy.get()));
    QImage back(pixGetWidth(cleaned.get()), pixGetHeight(cleaned.get()), QImage::Format_Grayscale8);
    for (int y = 0; y < back.height(); ++y) {
        for (int x = 0; x < back.width(); ++x)
            back.scanLine(y)[x] = uchar(GET_DATA_BYTE(pixGetData(cleaned.get()) + y * pixGetWpl(cleaned.get()), x));
    }
    const Staged fromScan = runStages(back);
    const Staged fromPrint = runStages(print);
    QCOMPARE(fromScan.glyphs.size(), fromPrint.glyphs.size());
    QCOMPARE(fromScan.lines.bands.size(), fromPrint.lines.bands.size());
    for (size_t i = 0; i < fromScan.lines.bands.size(); ++i)
        QCOMPARE(fromScan.lines.bands[i].phrases.size(), fromPrint.lines.bands[i].phrases.size());
}

void TstTableStages::noisePairsAreNotTypedDots()
{
    // On a noisy scan two pixel-sized specks often lie side by side on one level, as the
    // dots of ".." do; only dots of a period's size count as typed.
    QVector<FixtureCell> cells = {
        {0, 0, "Austria"}, {0, 1, "3.5"},
        {1, 0, "Finland"}, {1, 1, ".."},
    };
    for (FixtureCell &c : cells)
        c.pixelSize = 36; // a pixel of the scan is well under a period's size
    const QImage print = drawTable({320, 160}, 2, cells, false).convertToFormat(QImage::Format_Grayscale8);
    PixPtr clean = toPix(print);
    const double g = glyphHeightOf(clean.get());
    QVERIFY(g >= 20);
    QImage scan = print;
    const int gap = int(0.8 * g);
    const QPoint pairs[] = {{20, 4}, {150, int(print.height()) - 8}};
    for (const QPoint &p : pairs) {
        for (int k = 0; k < 2; ++k) {
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx)
                    scan.scanLine(p.y() + dy)[p.x() + k * gap + dx] = 20;
            }
        }
    }
    PixPtr noisy = toPix(scan);
    QCOMPARE(removeSpecks(noisy.get(), g, 1.0), 4);

    // The same pairs left in the glyph ink, beside a typed ".." of period-sized dots.
    const int dot = int(std::ceil(0.2 * g));
    std::vector<LayoutBox> glyphs = {{0, 0, int(g) / 2, int(g)}};
    const std::vector<LayoutBox> typed = {{300, 10, 300 + dot, 10 + dot}, {300 + 2 * dot, 10, 300 + 3 * dot, 10 + dot}};
    for (const LayoutBox &b : typed)
        glyphs.push_back(b);
    for (int k = 0; k < 2; ++k)
        glyphs.push_back({100 + k * gap, 100, 102 + k * gap, 102});
    const std::vector<LayoutBox> kept = dropIsolatedSpecks(glyphs, g);
    QCOMPARE(int(kept.size()), 3);
    QCOMPARE(kept[1].x0, typed[0].x0);
    QCOMPARE(kept[2].x0, typed[1].x0);
}

void TstTableStages::speckAlongLineDoesNotStretchIt()
{
    // A speck of the scan a little way after a word, near enough to stay as punctuation
    // might: the cell's line still ends at the word, so the OCR is given no paper and
    // speck beyond it to read as ":" or ".".
    const QVector<FixtureCell> cells = {{0, 0, "Benzene"}, {0, 1, "120"}, {1, 0, "Toluene"}, {1, 1, "85"}};
    const QImage print = drawTable({320, 160}, 2, cells, true).convertToFormat(QImage::Format_Grayscale8);
    PixPtr clean = toPix(print);
    const double g = glyphHeightOf(clean.get());
    const TableLayoutResult plain = TableLayout().analyse(clean.get(), g);
    QCOMPARE(plain.rows, 2);
    const LayoutBox word = plain.cells.front().lines.front();
    QImage scan = print;
    const int size = std::max(3, int(0.2 * g));
    const int x = word.x1 + int(0.6 * g);
    const int y = word.cy() - size / 2;
    for (int dy = 0; dy < size; ++dy) {
        for (int dx = 0; dx < size; ++dx)
            scan.scanLine(y + dy)[x + dx] = 30;
    }
    PixPtr noisy = toPix(scan);
    const TableLayoutResult found = TableLayout().analyse(noisy.get(), g);
    QCOMPARE(found.rows, 2);
    QCOMPARE(int(found.cells.front().lines.size()), 1);
    QCOMPARE(found.cells.front().lines.front().x1, word.x1);
}

void TstTableStages::cropPaperTurnsWhite()
{
    // The OCR thresholds each crop itself: shading behind a line, or the faint marks speck
    // removal leaves on a noisy scan's paper, must reach it as white paper. A clean print's
    // crops are left as they are.
    const QVector<FixtureCell> cells = {
        {0, 0, "Total", 1, 1, QColor(200, 200, 200)}, {0, 1, "120"},
        {1, 0, "Finland"}, {1, 1, "85"},
    };
    const QImage print = drawTable({300, 160}, 2, cells, false).convertToFormat(QImage::Format_Grayscale8);
    PixPtr gray = toPix(print);
    const TableLayoutResult found = TableLayout().analyse(gray.get(), glyphHeightOf(gray.get()));
    QCOMPARE(found.rows, 2);
    const WorkGrid grid = workGridFromLayout(found);
    // A faint mark on the paper of the second row's label, inside its line's box.
    PixPtr marked = toPix(print);
    const LayoutCell *label = nullptr;
    for (const LayoutCell &c : grid.cells) {
        if (c.row == 1 && c.col == 0)
            label = &c;
    }
    QVERIFY(label && !label->lines.empty());
    const LayoutBox line = label->lines.front();
    int mx = -1, my = -1;
    for (int y = line.y0 + 2; y < line.y1 - 2 && mx < 0; ++y) {
        for (int x = line.x0 + 2; x < line.x1 - 2 && mx < 0; ++x) {
            bool paper = true;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx)
                    paper = paper && print.constScanLine(y + dy)[x + dx] == 255;
            }
            if (paper)
                mx = x, my = y;
        }
    }
    QVERIFY(mx >= 0);
    pixSetPixel(marked.get(), mx, my, 232);
    // The grey histogram of the crop of the first column's line in the row.
    auto histogram = [&](const LineJobs &jobs, int row) {
        std::vector<int> counts(256, 0);
        for (size_t i = 0; i < jobs.size(); ++i) {
            const WorkCell &c = grid.cells[jobs.owner[i].first];
            if (c.row != row || c.col != 0)
                continue;
            Pix *crop = jobs.jobs[i].image;
            for (int y = 0; y < int(pixGetHeight(crop)); ++y) {
                for (int x = 0; x < int(pixGetWidth(crop)); ++x) {
                    l_uint32 v = 0;
                    pixGetPixel(crop, x, y, &v);
                    ++counts[v];
                }
            }
        }
        return counts;
    };
    // The label's crop from the marked picture against that from the print itself.
    auto sameLabel = [&](bool noisy) {
        const LineJobs a = cropLines(marked.get(), grid, noisy);
        const LineJobs b = cropLines(gray.get(), grid, noisy);
        for (size_t i = 0; i < a.size(); ++i) {
            const WorkCell &c = grid.cells[a.owner[i].first];
            if (c.row == 1 && c.col == 0) {
                l_int32 same = 0;
                pixEqual(a.jobs[i].image, b.jobs[i].image, &same);
                return same != 0;
            }
        }
        return false;
    };
    QVERIFY(!sameLabel(false));
    QVERIFY(sameLabel(true));
    const LineJobs clean = cropLines(marked.get(), grid, false);
    // The shaded label's crop: the shading is white paper, the letters stay dark.
    const std::vector<int> shaded = histogram(clean, 0);
    QCOMPARE(int(std::max_element(shaded.begin(), shaded.end()) - shaded.begin()), 255);
    QVERIFY(std::accumulate(shaded.begin() + 190, shaded.begin() + 211, 0) < shaded[255] / 20);
    QVERIFY(std::accumulate(shaded.begin(), shaded.begin() + 100, 0) > 0);
}

void TstTableStages::gridFromRules()
{
    // A ruled grid with a header spanning two columns and a stub spanning two rows.
    const QVector<FixtureCell> cells = {
        {0, 0, "Item", 2, 1}, {0, 1, "Quarter", 1, 2},
        {1, 1, "First"}, {1, 2, "Second"},
        {2, 0, "Apples"}, {2, 1, "1,234"}, {2, 2, "56"},
        {3, 0, "Green\npears"}, {3, 1, "12.5"}, {3, 2, "7.00"},
    };
    PixPtr gray = toPix(drawTable({260, 200, 200}, 4, cells, true));
    const TableLayoutResult grid = TableLayout().analyse(gray.get(), glyphHeightOf(gray.get()));
    QVERIFY(grid.columnsRuled);
    QVERIFY(grid.rowsRuled);
    QCOMPARE(grid.rows, 4);
    QCOMPARE(grid.cols, 3);
    QCOMPARE(int(grid.cells.size()), 10);
    const LayoutCell &item = grid.cells[0];
    QCOMPARE(item.rowSpan, 2);
    const LayoutCell &quarter = grid.cells[1];
    QCOMPARE(quarter.col, 1);
    QCOMPARE(quarter.colSpan, 2);
    for (const LayoutCell &c : grid.cells) {
        QVERIFY(c.ruledTop && c.ruledBottom && c.ruledLeft && c.ruledRight);
        QCOMPARE(int(c.lines.size()), c.row == 3 && c.col == 0 ? 2 : 1);
    }
}

void TstTableStages::undrawnRowsInRuledColumns()
{
    // Columns drawn, rows drawn only under the header, over the total and round the
    // table: the body's lines of entries are rows of their own.
    QImage image = drawTable({220, 160, 160}, 7, plainCells(7, 3), false);
    {
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 2));
        const int x[] = {20, 240, 400, 560};
        const int top = 20, header = 20 + 60, total = 20 + 6 * 60, bottom = 20 + 7 * 60;
        for (int xx : x)
            p.drawLine(xx, top, xx, bottom);
        for (int y : {top, header, total, bottom})
            p.drawLine(x[0], y, x[3], y);
    }
    PixPtr gray = toPix(image);
    const TableLayoutResult grid = TableLayout().analyse(gray.get(), glyphHeightOf(gray.get()));
    QVERIFY(grid.columnsRuled);
    QCOMPARE(grid.cols, 3);
    QCOMPARE(grid.rows, 7);
    QCOMPARE(int(grid.cells.size()), 21);
}

void TstTableStages::letterStrokeInWordIsNoColumnLine()
{
    // A ruled table with tight rows, and in one word an upright stroke a letter tall that
    // nearly meets the row lines above and below (a stem thickened by a blurred scan): it
    // is a letter, not a line between columns.
    const int lineHeight = 30;
    QVector<FixtureCell> cells = plainCells(5, 3);
    for (FixtureCell &c : cells) {
        if (c.row == 2 && c.col == 0)
            c.text = "Carbon (CO2) gypsum";
    }
    QImage image = drawTable({300, 160, 160}, 5, cells, true, QStringLiteral("DejaVu Sans"), lineHeight);
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(28);
        const int x = 20 + 12 + QFontMetrics(font).horizontalAdvance("Ca") + 1;
        const int top = 20 + 2 * (lineHeight + 16);
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(x, top + 6, x, top + lineHeight + 16 - 4);
    }
    PixPtr gray = toPix(image);
    const TableLayoutResult grid = TableLayout().analyse(gray.get(), glyphHeightOf(gray.get()));
    QVERIFY(grid.columnsRuled);
    QCOMPARE(grid.cols, 3);
    QCOMPARE(grid.rows, 5);
}

void TstTableStages::brokenRulePiecesJoinTheRule()
{
    // Glyph height 20: a stroke up to 4 px thick, twice as long, within 20 px of the line.
    const double g = 20;
    RuleSet rules;
    Rule upright;
    upright.pos = 100;
    upright.spans = {{0, 50}};
    rules.vertical.push_back(upright);
    Rule across;
    across.pos = 300;
    across.spans = {{0, 80}};
    rules.horizontal.push_back(across);
    const LayoutBox stub{99, 60, 102, 80};      // on the upright line, 10 px below its end
    const LayoutBox flatStub{95, 299, 115, 301}; // on the line across, where it breaks off
    const LayoutBox farStub{99, 200, 102, 220};  // on the line's track, too far from it
    const LayoutBox letter{150, 60, 153, 80};    // a thin letter beside the line
    const LayoutBox blob{96, 60, 105, 70};       // on the line, thicker than a rule
    const LayoutBox dot{99, 55, 102, 58};        // on the line, not along it
    std::vector<LayoutBox> glyphs{stub, flatStub, farStub, letter, blob, dot};
    joinRuleStubs(glyphs, rules, g);
    auto kept = [&](const LayoutBox &b) {
        return std::any_of(glyphs.begin(), glyphs.end(),
                           [&](const LayoutBox &k) { return k.x0 == b.x0 && k.y0 == b.y0 && k.x1 == b.x1 && k.y1 == b.y1; });
    };
    QCOMPARE(int(glyphs.size()), 4);
    QVERIFY(!kept(stub) && !kept(flatStub));
    QVERIFY(kept(farStub) && kept(letter) && kept(blob) && kept(dot));
    QCOMPARE(rules.vertical[0].coverage(60, 80), 1.0);
    QCOMPARE(rules.horizontal[0].coverage(95, 115), 1.0);
}

void TstTableStages::gridFromWhitespace()
{
    const QVector<FixtureCell> cells = plainCells(5, 4);
    PixPtr gray = toPix(drawTable({220, 140, 140, 140}, 5, cells, false));
    const TableLayoutResult grid = TableLayout().analyse(gray.get(), glyphHeightOf(gray.get()));
    QVERIFY(!grid.columnsRuled);
    QVERIFY(!grid.rowsRuled);
    QCOMPARE(grid.rows, 5);
    QCOMPARE(grid.cols, 4);
    QCOMPARE(int(grid.cells.size()), 20);
    // Boundaries lie in the whitespace between the columns' text.
    for (const LayoutCell &c : grid.cells) {
        QCOMPARE(int(c.lines.size()), 1);
        QVERIFY(c.lines.front().x0 >= c.box.x0 && c.lines.front().x1 <= c.box.x1);
    }
}

void TstTableStages::bodyDecidesColumnsUnderWideHeading()
{
    // A title line across the table over three body columns: one cell spanning them,
    // and the columns come from the body.
    QVector<FixtureCell> cells = plainCells(6, 3);
    for (FixtureCell &c : cells)
        c.row += 1;
    cells.append({0, 0, "Population of the regions in thousands", 1, 3});
    PixPtr gray = toPix(drawTable({220, 160, 160}, 7, cells, false));
    const TableLayoutResult grid = TableLayout().analyse(gray.get(), glyphHeightOf(gray.get()));
    QCOMPARE(grid.cols, 3);
    QCOMPARE(grid.rows, 7);
    QCOMPARE(grid.cells.front().colSpan, 3);
}

void TstTableStages::lineUnderGroupHeadingKeepsWordsBesideWhole()
{
    // A group heading underlined over two columns; the heading beside it, set lower, reaches
    // over the line's height. The line parts the header's rows, but each word of the heading
    // beside it lies whole in one row.
    QImage image(960, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetrics fm(font);
    const int lineY = 78;
    p.drawText(QRect(420, 30, 460, 40), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Housing units"));
    p.fillRect(420, lineY, 460, 3, Qt::black);
    // "Total", set larger and lower, has the line's height between the middles of its
    // capital and of its small letters.
    QFont large(font);
    large.setPixelSize(40);
    const QFontMetrics lm(large);
    const int totalBase = lineY + 2 + (lm.capHeight() + lm.xHeight()) / 4;
    p.setFont(large);
    p.drawText(200, totalBase, QStringLiteral("Total"));
    p.setFont(font);
    p.drawText(40, 130, QStringLiteral("Group"));
    p.drawText(200, 130, QStringLiteral("units"));
    p.drawText(440, 130, QStringLiteral("no."));
    p.drawText(700, 130, QStringLiteral("(%)"));
    const char *body[][4] = {{"Male", "61,206", "2,862", "4.7"}, {"Female", "49,486", "2,909", "5.9"},
                             {"Young", "12,345", "1,001", "3.2"}, {"Old", "23,456", "1,002", "4.1"}};
    for (int r = 0; r < 4; ++r) {
        const int y = 190 + 50 * r;
        p.drawText(40, y, body[r][0]);
        p.drawText(200, y, body[r][1]);
        p.drawText(440, y, body[r][2]);
        p.drawText(700, y, body[r][3]);
    }
    p.end();
    PixPtr gray = toPix(image);
    const TableLayoutResult grid = TableLayout().analyse(gray.get(), glyphHeightOf(gray.get()));
    const int wordTop = totalBase - lm.capHeight(), wordBottom = totalBase;
    int holders = 0;
    for (const LayoutCell &c : grid.cells) {
        for (const LayoutBox &l : c.lines) {
            if (l.x0 < 200 + lm.horizontalAdvance(QStringLiteral("Total")) && l.x1 > 200 && l.y1 > wordTop && l.y0 < wordBottom) {
                ++holders;
                QVERIFY(l.y0 <= wordTop + 2 && l.y1 >= wordBottom - 2);
            }
        }
    }
    QCOMPARE(holders, 1);
}

void TstTableStages::continuationLines_data()
{
    QTest::addColumn<TextRows>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("lower-case label continued")
        << TextRows{{"Name", "Value"}, {"Total spent on", "12"}, {"education", ""}, {"Rent", "4"}}
        << QStringList{"Name|Value", "Total spent on/education|12", "Rent|4"};
    QTest::newRow("capitalised items stay rows")
        << TextRows{{"Name", "Value"}, {"Apples", "12"}, {"Pears", ""}, {"Plums", "4"}}
        << QStringList{"Name|Value", "Apples|12", "Pears|", "Plums|4"};
    QTest::newRow("label wrapped above its values")
        << TextRows{{"Name", "Value"}, {"Spending on", ""}, {"housing", "7"}}
        << QStringList{"Name|Value", "Spending on/housing|7"};
}

void TstTableStages::continuationLines()
{
    QFETCH(TextRows, input);
    QFETCH(QStringList, expected);
    WorkGrid grid = handGrid(input);
    joinContinuationLines(grid, false);
    QCOMPARE(rowsOf(grid), expected);
    QCOMPARE(int(grid.rowEdges.size()), grid.rows + 1);
    QCOMPARE(int(grid.ruleBelowRow.size()), grid.rows - 1);
}

void TstTableStages::headerClosedByLineBecomesOneRow()
{
    WorkGrid grid = handGrid({{"Country", "Births", "Deaths"},
                              {"", "per 1000", "per 1000"},
                              {"Spain", "9.1", "8.8"},
                              {"Italy", "7.3", "10.5"}});
    grid.fullRuleBelowRow[1] = true;
    grid.ruleBelowRow[1] = true;
    grid.ruleSpansBelowRow[1] = {{0, 600}};
    mergeStackedHeader(grid, false);
    QCOMPARE(rowsOf(grid), (QStringList{"Country|Births/per 1000|Deaths/per 1000", "Spain|9.1|8.8", "Italy|7.3|10.5"}));
    QCOMPARE(grid.rowEdges, (std::vector<int>{0, 80, 120, 160}));
}

void TstTableStages::headerWithoutClosingLineStaysRows()
{
    WorkGrid grid = handGrid({{"Country", "Births", "Deaths"},
                              {"", "per 1000", "per 1000"},
                              {"Spain", "9.1", "8.8"},
                              {"Italy", "7.3", "10.5"}});
    const QStringList before = rowsOf(grid);
    mergeStackedHeader(grid, false);
    QCOMPARE(rowsOf(grid), before);
}

void TstTableStages::headerOfGroupHeadingsInLevels()
{
    // "2007" over three columns, "Inadequate" over the last two of them, a line under
    // the header: each heading in the row under the groups over its columns, reaching
    // down to the header's end.
    WorkGrid grid = handGrid({{"", "2007", "", ""},
                              {"", "Total", "Inadequate", ""},
                              {"Characteristic", "units", "no.", "(%)"},
                              {"Male", "61,206", "2,862", "4.7"},
                              {"Female", "49,486", "2,909", "5.9"}});
    auto widen = [&](int row, int col, int span) {
        for (WorkCell &w : grid.cells) {
            if (w.row == row && w.col == col)
                w.colSpan = span, w.box.x1 = grid.colEdges[col + span];
        }
        grid.cells.erase(std::remove_if(grid.cells.begin(), grid.cells.end(),
                                        [&](const WorkCell &w) { return w.row == row && w.col > col && w.col < col + span; }),
                         grid.cells.end());
    };
    widen(0, 1, 3);
    widen(1, 2, 2);
    grid.fullRuleBelowRow[2] = grid.ruleBelowRow[2] = true;
    grid.ruleSpansBelowRow[2] = {{0, 800}};
    mergeStackedHeader(grid, false);
    QCOMPARE(rowsOf(grid), (QStringList{"Characteristic|2007|-|-", "-|Total/units|Inadequate|-", "-|-|no.|(%)",
                                        "Male|61,206|2,862|4.7", "Female|49,486|2,909|5.9"}));
    for (const WorkCell &w : grid.cells) {
        if (w.row == 0 && w.col == 0)
            QCOMPARE(w.rowSpan, 3);
        if (w.row == 1 && w.col == 1)
            QCOMPARE(w.rowSpan, 2);
    }
    QCOMPARE(grid.rowEdges, (std::vector<int>{0, 40, 80, 120, 160, 200}));
    QCOMPARE(int(grid.ruleBelowRow.size()), grid.rows - 1);
}

void TstTableStages::loneHeadingHeadsAllValueColumns()
{
    // "Design effect", cut into two pieces by a column boundary and centred over the value
    // columns with no line under it, heads them all.
    WorkGrid grid = handGrid({{"", "", "Design", "effect", ""},
                              {"Proportion", "1.7", "1.8", "1.9", "2.0"},
                              {"0.99", "1,360", "1,440", "1,520", "1,600"},
                              {"0.95", "272", "288", "304", "320"}});
    grid.fullRuleBelowRow[1] = grid.ruleBelowRow[1] = true;
    grid.ruleSpansBelowRow[1] = {{0, 1000}};
    mergeStackedHeader(grid, false);
    QCOMPARE(rowsOf(grid), (QStringList{"Proportion|Design effect|-|-|-", "-|1.7|1.8|1.9|2.0", "0.99|1,360|1,440|1,520|1,600",
                                        "0.95|272|288|304|320"}));

    // Cut inside a word: the pieces 10 px apart join without a space where their letters
    // stand as far apart (a typewriter face), with one where the letters stand closer.
    const struct {
        int letterGap;
        const char *heading;
    } cuts[] = {{8, "Design effect"}, {3, "Des ign effect"}};
    for (const auto &cut : cuts) {
        WorkGrid word = handGrid({{"", "", "Des", "ign effect", ""},
                                  {"Proportion", "1.7", "1.8", "1.9", "2.0"},
                                  {"0.99", "1,360", "1,440", "1,520", "1,600"},
                                  {"0.95", "272", "288", "304", "320"}});
        word.fullRuleBelowRow[1] = word.ruleBelowRow[1] = true;
        word.ruleSpansBelowRow[1] = {{0, 1000}};
        for (WorkCell &w : word.cells)
            w.letterGaps.assign(w.lines.size(), cut.letterGap);
        mergeStackedHeader(word, false);
        QCOMPARE(rowsOf(word).front(), QString("Proportion|%1|-|-|-").arg(cut.heading));
    }
}

void TstTableStages::stackedHeadingLinesJoin()
{
    // "Unadjusted" over "odds ratio": one heading; the body's rows lie farther apart than
    // the heading's lines. Text lines of handGrid are 20 px high in 40 px rows.
    const TextRows rows{{"", "Unadjusted", "", ""},
                        {"Group", "odds ratio", "no.", "(%)"},
                        {"Male", "1.2", "1,170", "1.9"},
                        {"Female", "1.1", "1,207", "2.4"},
                        {"Total", "1.0", "2,377", "2.1"}};
    WorkGrid grid = handGrid(rows);
    for (WorkCell &w : grid.cells) {
        for (LayoutBox &l : w.lines) {
            if (w.row == 0)
                l.y0 += 12, l.y1 += 12; // the heading's first line just above its second
        }
    }
    joinStackedHeadingLines(grid, false);
    QCOMPARE(rowsOf(grid).front(), QString("Group|Unadjusted/odds ratio|no.|(%)"));
    QCOMPARE(grid.rows, 4);
    QCOMPARE(grid.rowEdges, (std::vector<int>{0, 80, 120, 160, 200}));

    // A heading over two columns, cut by their boundary at a word gap, stays a row.
    WorkGrid spanner = handGrid({{"", "Design", "effect", ""},
                                 {"Group", "1.0", "1.1", "1.2"},
                                 {"Male", "800", "880", "960"},
                                 {"Female", "160", "176", "192"},
                                 {"Total", "80", "88", "96"}});
    for (WorkCell &w : spanner.cells) {
        for (LayoutBox &l : w.lines) {
            if (w.row == 0 && w.col == 1)
                l.x0 = 120, l.x1 = 195;
            if (w.row == 0 && w.col == 2)
                l.x0 = 205, l.x1 = 260;
            if (w.row == 0)
                l.y0 += 12, l.y1 += 12;
        }
    }
    const QStringList before = rowsOf(spanner);
    joinStackedHeadingLines(spanner, true); // decimal comma: "1.0" is then no number
    QCOMPARE(rowsOf(spanner), before);
}

void TstTableStages::runTogetherNumbersSplit()
{
    WorkGrid grid = handGrid({{"Item", "2019", "2020"},
                              {"Apples", "12", "14"},
                              {"Pears", "31 35", ""},
                              {"Plums", "10,000 (1)", ""},
                              {"Figs", "22", "25"}});
    splitRunTogetherNumbers(grid, false);
    QCOMPARE(rowsOf(grid), (QStringList{"Item|2019|2020", "Apples|12|14", "Pears|31|35", "Plums|10,000 (1)|",
                                        "Figs|22|25"}));
}

void TstTableStages::spannerHeadingWidened()
{
    // "Sales" over a short line spanning the two value columns, with two sub-headings.
    WorkGrid grid = handGrid({{"", "Sales", ""}, {"Year", "Home", "Export"}, {"2019", "12", "14"}});
    grid.ruleSpansBelowRow[0] = {{205, 595}};
    spanHeadingsOverRules(grid);
    QCOMPARE(int(grid.cells.size()), 8);
    const WorkCell &sales = grid.cells[1];
    QCOMPARE(sales.texts, std::vector<std::string>{"Sales"});
    QCOMPARE(sales.col, 1);
    QCOMPARE(sales.colSpan, 2);
    QCOMPARE(sales.box.x1, 600);

    // A heading cut into pieces by the column boundaries, over sub-headings stacked in
    // two lines: one heading over the span, read as one line.
    WorkGrid cut = handGrid({{"", "Rodent", "seen", ""},
                             {"", "", "Unadjusted", ""},
                             {"Group", "no.", "odds ratio", "(%)"},
                             {"Male", "12", "1.2", "3.1"}});
    cut.ruleSpansBelowRow[0] = {{205, 795}};
    cut.ruleBelowRow[0] = cut.ruleBelowRow[2] = true;
    spanHeadingsOverRules(cut);
    QCOMPARE(int(cut.cells.size()), 14);
    const WorkCell &heading = cut.cells[1];
    QCOMPARE(heading.col, 1);
    QCOMPARE(heading.colSpan, 3);
    QCOMPARE(int(heading.lines.size()), 1);
    QCOMPARE(heading.lines.front().x0, 205);
    QCOMPARE(heading.lines.front().x1, 595);
}

void TstTableStages::rangeDashesRestored_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<std::vector<double>>("dashes");
    QTest::addColumn<QString>("expected");
    const QString en = QString(QChar(0x2013));
    QTest::newRow("range") << "45-54" << std::vector<double>{1.0} << "45" + en + "54";
    QTest::newRow("hyphen") << "45-54" << std::vector<double>{0.55} << "45-54";
    QTest::newRow("spaced, in brackets") << "(16.0 - 29.0)" << std::vector<double>{1.05} << "(16.0" + en + "29.0)";
    QTest::newRow("read doubled or as a tilde") << "(1,098.9--1,444.5) (53.2~58.8)" << std::vector<double>{1.0, 0.95}
                                                << "(1,098.9" + en + "1,444.5) (53.2" + en + "58.8)";
    QTest::newRow("paired in order") << "1-2 3-4" << std::vector<double>{0.5, 1.0} << "1-2 3" + en + "4";
    QTest::newRow("signs, long and short") << "-0.3 *-4.1" << std::vector<double>{1.1, 0.55} << en + "0.3 *-4.1";
    QTest::newRow("beside one figure, spaces kept") << "Q2 2006 \u2014 Q1, PK-12" << std::vector<double>{1.0, 0.95}
                                                    << "Q2 2006 " + en + " Q1, PK" + en + "12";
    QTest::newRow("between letters") << "Non-Hispanic 1-2" << std::vector<double>{1.0, 1.0} << "Non-Hispanic 1" + en + "2";
    QTest::newRow("no dash measured") << "45-54" << std::vector<double>{} << "45-54";
}

void TstTableStages::rangeDashesRestored()
{
    QFETCH(QString, read);
    QFETCH(std::vector<double>, dashes);
    QFETCH(QString, expected);
    std::string text = read.toStdString();
    restoreRangeDashes(text, dashes);
    QCOMPARE(QString::fromStdString(text), expected);
}

void TstTableStages::initialCapitalFromTheColumn()
{
    // Column 0 begins with capitals: its "lowa" is "Iowa", unless the text layer gave it.
    // Column 1 has a cell beginning with a small letter: its "lbs" stays.
    const WorkGrid grid = handGrid({{"Idaho", "kg"}, {"Illinois", "lbs"}, {"lowa", "Total"}, {"Kansas", "Mass"},
                                    {"Maine", "Rate"}, {"Ohio", "Load"}});
    auto restored = [&](bool layerGaveIowa) {
        LineJobs jobs;
        std::vector<OcrEnginePool::Text> texts;
        std::vector<bool> read;
        for (size_t c = 0; c < grid.cells.size(); ++c) {
            jobs.owner.push_back({int(c), 0});
            jobs.jobs.push_back({});
            texts.push_back({grid.cells[c].texts.front(), 0.9f});
            read.push_back(!(layerGaveIowa && grid.cells[c].row == 2 && grid.cells[c].col == 0));
        }
        restoreColumnCapitals(jobs, grid, read, texts);
        QStringList got;
        for (const OcrEnginePool::Text &t : texts)
            got << QString::fromStdString(t.text);
        return got;
    };
    QCOMPARE(restored(false), (QStringList{"Idaho", "kg", "Illinois", "lbs", "Iowa", "Total", "Kansas", "Mass", "Maine",
                                           "Rate", "Ohio", "Load"}));
    QCOMPARE(restored(true).at(4), QString("lowa"));
}

void TstTableStages::leaderPeriodsJoinTheirLabel()
{
    // Labels end at x = 80 (glyph height 24); each runs on into a leader of its row.
    WorkGrid grid = handGrid({{"Male", "1"}, {"Female", "2"}, {"Total", "3"}, {"Other", "4"}});
    for (WorkCell &w : grid.cells) {
        if (w.col == 0)
            w.lines.front().x1 = 80;
    }
    grid.leaders = {{{80, 0, 190, 40}, 5, 84},     // first period 4 px after the label: its own
                    {{80, 40, 190, 80}, 4, 95},    // a word space before the first period
                    {{80, 80, 190, 120}, 4, 95},   // from the text layer
                    {{80, 120, 250, 160}, 4, 95}}; // ends in the next cell: not this label's
    auto restored = [&](const FigurePitch &pitch) {
        LineJobs jobs;
        jobs.pitch = pitch;
        std::vector<OcrEnginePool::Text> texts;
        std::vector<bool> read;
        for (size_t c = 0; c < grid.cells.size(); ++c) {
            if (grid.cells[c].col != 0)
                continue;
            jobs.owner.push_back({int(c), 0});
            jobs.jobs.push_back({});
            texts.push_back({grid.cells[c].texts.front(), 0.9f});
            read.push_back(grid.cells[c].row != 2);
        }
        restoreLeaders(jobs, grid, read, texts);
        QStringList got;
        for (const OcrEnginePool::Text &t : texts)
            got << QString::fromStdString(t.text);
        return got;
    };
    QCOMPARE(restored({}), (QStringList{"Male. . . . .", "Female . . . .", "Total", "Other"}));
    // In a fixed-pitch face the dots are a run that fills the steps, a drawn line.
    FigurePitch fixed;
    fixed.letterSteps = {10, 10};
    fixed.stepsOverPoints = {20, 20};
    QCOMPARE(restored(fixed), (QStringList{"Male", "Female", "Total", "Other"}));
}

void TstTableStages::shortLineCropKeepsLettersOverTheCellEdge()
{
    // A short line whose letters reach 6 px over its cell's top edge (a row boundary drawn
    // beside it runs through its band): the crop, grown to a line's height, keeps them.
    WorkGrid grid = handGrid({{"Age"}, {"group"}});
    LayoutBox &line = grid.cells[1].lines.front();
    line = {10, grid.cells[1].box.y0 - 6, 120, grid.cells[1].box.y0 + 8};
    QImage image(200, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    PixPtr pix = toPix(image);
    const LineJobs jobs = cropLines(pix.get(), grid);
    QCOMPARE(int(jobs.size()), 2);
    // From the line's top down to its bottom grown by half the missing height.
    const int grow = (int(kReadingTuning.minLineCropHeight * grid.glyphHeight) - line.height()) / 2;
    const int height = pixGetHeight(jobs.crops[1].get()) - 2 * kReadingTuning.linePaddingPx;
    QVERIFY2(height >= line.height() + grow, qPrintable(QString::number(height)));
}

void TstTableStages::cropTurnedOnlyForLightText()
{
    // Upright strokes filling a line on a fill: heavy dark strokes on a light fill darken
    // the crop as much as thin light ones on a dark fill, but only the light ones are turned
    // to dark on light for the OCR.
    const struct {
        int fill, stroke, strokeWidth; // of 10 px steps
    } cases[] = {{170, 0, 9}, {60, 255, 2}};
    for (const auto &c : cases) {
        WorkGrid grid = handGrid({{"88"}});
        QImage image(200, 40, QImage::Format_Grayscale8);
        image.fill(c.fill);
        const LayoutBox line = grid.cells[0].lines.front();
        for (int x = line.x0; x + c.strokeWidth <= line.x1; x += 10) {
            for (int y = line.y0; y < line.y1; ++y)
                memset(image.scanLine(y) + x, c.stroke, size_t(c.strokeWidth));
        }
        PixPtr pix = toPix(image);
        const LineJobs jobs = cropLines(pix.get(), grid);
        QCOMPARE(int(jobs.size()), 1);
        l_uint32 stroke = 0;
        const int pad = kReadingTuning.linePaddingPx;
        pixGetPixel(jobs.jobs[0].image, pad + 1, pad + 20, &stroke); // the crop starts 1 px left of the line
        QVERIFY2(stroke < 100, qPrintable(QString("fill %1: stroke %2").arg(c.fill).arg(stroke)));
    }
}

void TstTableStages::inkSpanOfLettersLeavesSpecksOut()
{
    // The span the reading must cover runs from the first letter-sized mark to the last;
    // a speck after them is no letter the reading dropped.
    WorkGrid grid = handGrid({{"88"}});
    QImage image(200, 40, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 12; y < 28; ++y) {
        memset(image.scanLine(y) + 20, 0, 10);
        memset(image.scanLine(y) + 40, 0, 10);
    }
    for (int y = 26; y < 28; ++y)
        memset(image.scanLine(y) + 120, 0, 2);
    PixPtr pix = toPix(image);
    const LineJobs jobs = cropLines(pix.get(), grid);
    QCOMPARE(int(jobs.inkSpans.size()), 1);
    // The crop starts 1 px left of the line (x 5).
    const int left = kReadingTuning.linePaddingPx - 4;
    QCOMPARE(jobs.inkSpans[0], std::make_pair(left + 20, left + 50));
}

void TstTableStages::dashesMeasuredAgainstFigures()
{
    // One line drawn at the working glyph size: an en dash measures about a figure's
    // width, a hyphen about half; in a fixed-pitch face a point takes a figure's step.
    auto line = drawnLine;
    const QString sans = QStringLiteral("DejaVu Sans"), mono = QStringLiteral("DejaVu Sans Mono");
    const double g = 24;
    PixPtr range = line(QStringLiteral("(45.1") + QChar(0x2013) + QStringLiteral("54.2)"), sans);
    PixPtr hyphen = line(QStringLiteral("(45.1-54.2)"), sans);
    // A flat speck of scan noise halfway up the line, in a gap between glyphs, is no dash.
    {
        const int y = pixGetHeight(hyphen.get()) / 2;
        auto paper = [&](int x) {
            for (int dy = -3; dy <= 3; ++dy) {
                l_uint32 v = 0;
                pixGetPixel(hyphen.get(), x, y + dy, &v);
                if (v < 250)
                    return false;
            }
            return true;
        };
        auto gap = [&](int x) { return paper(x) && paper(x + 1) && paper(x + 2) && paper(x + 3) && paper(x + 4); };
        int x = 0;
        while (x + 5 < pixGetWidth(hyphen.get()) && !gap(x))
            ++x;
        for (int dx = 1; dx <= 3; ++dx)
            pixSetPixel(hyphen.get(), x + dx, y, 0);
    }
    FigurePitch proportional, fixed;
    const std::vector<double> long_ = dashLengths(range.get(), g, kReadingTuning, &proportional);
    const std::vector<double> short_ = dashLengths(hyphen.get(), g, kReadingTuning, &proportional);
    QCOMPARE(int(long_.size()), 1);
    QCOMPARE(int(short_.size()), 1);
    QVERIFY2(long_.front() >= kReadingTuning.minRangeDashShare, qPrintable(QString::number(long_.front())));
    QVERIFY2(short_.front() < kReadingTuning.minRangeDashShare, qPrintable(QString::number(short_.front())));
    QVERIFY(!proportional.fixed());
    PixPtr typed = line(QStringLiteral("0.56-0.74 12.25"), mono);
    dashLengths(typed.get(), g, kReadingTuning, &fixed);
    QVERIFY(fixed.fixed());
}

void TstTableStages::unmeasuredDashTakesItsColumnsKind()
{
    // Column 1 sets ranges with en dashes, column 2 with hyphens; in one line of each
    // the dash was joined to a figure and not measured. A line covered by the text
    // layer (not read) is left as it is.
    WorkGrid grid = handGrid({{"(1.0-1.5)", "(2.0-2.5)", "3-4"}, {"a", "(1.1-1.6)", "5-6"}, {"b", "(1.2-1.7)", "7-8"}});
    LineJobs lines;
    std::vector<OcrEnginePool::Text> texts;
    std::vector<bool> read;
    for (size_t c = 0; c < grid.cells.size(); ++c) {
        const WorkCell &w = grid.cells[c];
        lines.owner.push_back({int(c), 0});
        texts.push_back({w.texts.front(), 1.0f});
        read.push_back(!(w.row == 0 && w.col == 1));
        const bool measured = w.row != 2;
        lines.dashes.push_back(measured && w.col > 0 ? std::vector<double>{w.col == 1 ? 1.0 : 0.5} : std::vector<double>{});
        lines.jobs.emplace_back();
    }
    restoreRangeDashes(lines, grid, read, texts);
    QStringList got;
    for (const OcrEnginePool::Text &t : texts)
        got << QString::fromStdString(t.text);
    const QString en = QString(QChar(0x2013));
    QCOMPARE(got, (QStringList{"(1.0-1.5)", "(2.0-2.5)", "3-4", "a", "(1.1" + en + "1.6)", "5-6", "b",
                               "(1.2" + en + "1.7)", "7-8"}));

    // A column where no dash was measured (a heading over the years) takes the table's kind.
    WorkGrid years = handGrid({{"2003-04", "2004-05"}, {"1-2", "3-4"}});
    LineJobs yearLines;
    std::vector<OcrEnginePool::Text> yearTexts;
    for (size_t c = 0; c < years.cells.size(); ++c) {
        yearLines.owner.push_back({int(c), 0});
        yearTexts.push_back({years.cells[c].texts.front(), 1.0f});
        yearLines.dashes.push_back(years.cells[c].col == 1 ? std::vector<double>{1.0} : std::vector<double>{});
        yearLines.jobs.emplace_back();
    }
    restoreRangeDashes(yearLines, years, std::vector<bool>(years.cells.size(), true), yearTexts);
    QCOMPARE(QString::fromStdString(yearTexts[0].text), "2003" + en + "04");
    QCOMPARE(QString::fromStdString(yearTexts[2].text), "1" + en + "2");
}

void TstTableStages::decimalPointsRestored()
{
    // The points the ink shows: a decimal point between figures or before the first,
    // not one after the last.
    const QString sans = QStringLiteral("DejaVu Sans");
    const struct {
        const char *text;
        std::vector<int> points;
        int letters;
    } drawn[] = {{"2.4", {1}, 2}, {".9", {0}, 1}, {"24.", {}, 2}, {"1.25", {1}, 3}};
    for (const auto &d : drawn) {
        int letters = 0;
        PixPtr pix = drawnLine(QString::fromLatin1(d.text), sans);
        QCOMPARE(baselinePoints(pix.get(), 24, letters), d.points);
        QCOMPARE(letters, d.letters);
    }
    // A whole number read where the ink shows a point takes it where that gives the
    // decimals its column's numbers have (apart for percentages); else it stays.
    const struct {
        const char *read;
        std::vector<int> points;
        int letters;
        const char *expected;
    } cases[] = {{"24", {1}, 2, "2.4"},     {"426", {2}, 3, "42.6"}, {"426", {1}, 3, "426"},
                 {"24", {1}, 3, "24"},      {"9%", {0}, 4, ".9%"},   {"9%", {0}, 5, "9%"},
                 {"-24", {1}, 2, "-2.4"},   {"24", {}, 2, "24"}};
    const std::vector<std::string> given = {"18.7", "12.7", "3.1", "4.4", "5.0", "6.2", "7.7", "8.8", "9.9",
                                            "Note", "4.3%", "8.6%", "120", "135"};
    std::vector<std::vector<std::string>> texts;
    for (const std::string &t : given)
        texts.push_back({t});
    for (const auto &c : cases)
        texts.push_back({c.read});
    WorkGrid grid = handGrid(texts);
    LineJobs lines;
    std::vector<OcrEnginePool::Text> read;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        const bool known = i < given.size();
        lines.owner.push_back({int(i), 0});
        lines.points.push_back(known ? std::vector<int>{} : cases[i - given.size()].points);
        lines.letterMarks.push_back(known ? 0 : cases[i - given.size()].letters);
        lines.jobs.emplace_back();
        read.push_back({grid.cells[i].texts.front(), 0.9f});
    }
    restoreDecimalPoints(lines, grid, std::vector<bool>(grid.cells.size(), true), read);
    for (size_t i = given.size(); i < grid.cells.size(); ++i)
        QCOMPARE(QString::fromStdString(read[i].text), QString::fromLatin1(cases[i - given.size()].expected));
}

void TstTableStages::dotsCounted()
{
    // Typed dots standing for a figure not available; quote marks, a dash or a figure
    // among them are not dots.
    const QString sans = QStringLiteral("DejaVu Sans");
    const struct {
        const char *text;
        int dots;
    } cases[] = {{"..", 2}, {".", 1}, {". . .", 3}, {"''", 0}, {"-", 0}, {".4", 0}, {". ''", 0}};
    for (const auto &c : cases) {
        PixPtr pix = drawnLine(QString::fromLatin1(c.text), sans);
        QCOMPARE(dotCount(pix.get(), 24), c.dots);
    }
}

void TstTableStages::closingBracketRestored()
{
    // The last two marks' widths over heights, the last first: a stem and a bracket, a D
    // last, a D and a bracket.
    const std::vector<double> stemAndBracket{0.37, 0.4}, bowlLast{0.75, 0.4}, bowlAndBracket{0.37, 0.75};
    const struct {
        const char *read;
        std::vector<double> shapes;
        const char *expected;
    } cases[] = {{"Spelling (WJIID", stemAndBracket, "Spelling (WJIII)"},
                 {"Oral (WJIID)", stemAndBracket, "Oral (WJIII)"},
                 {"Spelling (WJIID", bowlLast, "Spelling (WJIID"},
                 {"Grade (AD)", bowlAndBracket, "Grade (AD)"},
                 {"Spelling WJIID", stemAndBracket, "Spelling WJIID"},
                 {"(PhD", {0.37}, "(PhD"}};
    for (const auto &c : cases) {
        std::string text = c.read;
        restoreClosingBracket(text, c.shapes);
        QCOMPARE(QString::fromStdString(text), QString::fromLatin1(c.expected));
    }
}

void TstTableStages::strayMarksDropped_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bar before a word") << "|Austria" << "Austria";
    QTest::newRow("underscore and gap before a number") << "_    20" << "20";
    QTest::newRow("lone bar stays") << "|" << "|";
    QTest::newRow("quote opening a number") << "\" 3,925,000" << "3,925,000";
    QTest::newRow("curly quote opening a number") << "\u201C611,000" << "611,000";
    QTest::newRow("quoted number stays") << "\u201C12\u201D" << "\u201C12\u201D";
    QTest::newRow("quote opening a word stays") << "\u201CFood Business" << "\u201CFood Business";
    QTest::newRow("bracket after a number") << "100.0]" << "100.0";
    QTest::newRow("bracket it opens stays") << "[12]" << "[12]";
    QTest::newRow("points after a number") << "120.." << "120";
    QTest::newRow("colon after a bracketed number") << "(31.9):" << "(31.9)";
    QTest::newRow("point after a word stays") << "n.a." << "n.a.";
    QTest::newRow("point numbering an entry stays") << "12." << "12.";
    QTest::newRow("point after letters and figures stays") << "PK-12." << "PK-12.";
}

void TstTableStages::strayMarksDropped()
{
    QFETCH(QString, read);
    QFETCH(QString, expected);
    std::string text = read.toStdString();
    dropStrayMarks(text);
    QCOMPARE(QString::fromStdString(text), expected);
}

void TstTableStages::capitalIInCapitalLines_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("expected");
    QTest::newRow("after a capital") << "(95% Cl)" << "(95% CI)";
    QTest::newRow("among capitals") << "ClTS" << "CITS";
    QTest::newRow("beside small letters") << "as total Cl" << "as total Cl";
    QTest::newRow("doubled") << "All" << "All";
    QTest::newRow("not beside a capital") << "12 l" << "12 l";
}

void TstTableStages::capitalIInCapitalLines()
{
    QFETCH(QString, read);
    QFETCH(QString, expected);
    std::string text = read.toStdString();
    restoreCapitalI(text);
    QCOMPARE(QString::fromStdString(text), expected);
}

void TstTableStages::figuresForLettersInFigureColumns()
{
    // Column 1 holds figures (lone dashes count for nothing), column 0 words: only there do
    // letters drawn like figures become figures, and only where that makes a number.
    WorkGrid grid = handGrid({{"Item", "Count"},
                              {"Oslo", "12"},
                              {"Ilford", "i 000"},
                              {"Sligo", "-"},
                              {"Lille", "35"},
                              {"Bern", "4O"},
                              {"Basel", "7"},
                              {"Genf", "81"},
                              {"Io", "Sum"}});
    LineJobs lines;
    std::vector<OcrEnginePool::Text> read;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        lines.owner.push_back({int(i), 0});
        lines.jobs.emplace_back();
        read.push_back({grid.cells[i].texts.front(), 0.9f});
    }
    restoreColumnFigures(lines, grid, std::vector<bool>(grid.cells.size(), true), read);
    QStringList got;
    for (const OcrEnginePool::Text &t : read)
        got << QString::fromStdString(t.text);
    QCOMPARE(got, (QStringList{"Item", "Count", "Oslo", "12", "Ilford", "1 000", "Sligo", "-", "Lille", "35", "Bern",
                               "40", "Basel", "7", "Genf", "81", "Io", "Sum"}));
}

void TstTableStages::loneDashesByLength()
{
    // A line whose only mark is a dash is read by its length against the table's
    // figures, whatever the OCR made of it; a dash with letters beside it is not.
    const QString en = QString(QChar(0x2013)), em = QString(QChar(0x2014));
    const struct {
        const char *read;
        int width; // of the only mark, pixels; 0: the line has other marks
        QString expected;
    } cases[] = {{"_", 8, "-"}, {".", 15, en}, {"=", 28, em}, {"", 20, em}, {"_", 0, "_"}};
    std::vector<std::vector<std::string>> texts(1);
    for (const auto &c : cases)
        texts.front().push_back(c.read);
    WorkGrid grid = handGrid(texts);
    LineJobs lines;
    lines.pitch.letterWidths = {13, 14, 14, 15, 30};
    std::vector<OcrEnginePool::Text> read;
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        lines.owner.push_back({int(i), 0});
        lines.dashes.emplace_back();
        lines.loneDashes.push_back(cases[i].width);
        lines.jobs.emplace_back();
        read.push_back({cases[i].read, 0.6f});
    }
    restoreRangeDashes(lines, grid, std::vector<bool>(grid.cells.size(), true), read);
    for (size_t i = 0; i < grid.cells.size(); ++i)
        QCOMPARE(QString::fromStdString(read[i].text), cases[i].expected);
}

void TstTableStages::thousandsRegrouped()
{
    // In a column of whole numbers grouped by ",", "80.000" is 80,000 misread.
    WorkGrid grid = handGrid({{"Item", "Count"}, {"A", "12,400"}, {"B", "80.000"}, {"C", "1,250"}, {"D", "3.5"}});
    TableModel model = modelFromGrid(grid, 1.0, false);
    regroupThousands(model, false);
    QCOMPARE(model.cellAt(2, 1)->number, 80000.0);
    QCOMPARE(model.cellAt(4, 1)->number, 3.5);
    QCOMPARE(model.cellAt(1, 1)->number, 12400.0);
}

void TstTableStages::decimalMarkFromTheColumn()
{
    // A Portuguese table (decimal comma by its language) that writes points as decimals:
    // "37,269" beside "42,183.91" is 37269. A column that shows nothing follows the table;
    // a table that shows nothing follows the language.
    WorkGrid grid = handGrid({{"Item", "Value", "Count"}, {"A", "42,183.91", "12,500"}, {"B", "37,269", "1,250"}});
    TableModel model = modelFromGrid(grid, 1.0, true);
    chooseDecimalMarks(model, true);
    QCOMPARE(model.cellAt(2, 1)->number, 37269.0);
    QCOMPARE(model.cellAt(1, 2)->number, 12500.0);
    WorkGrid plain = handGrid({{"Item", "Value"}, {"A", "37,269"}, {"B", "1,250"}});
    TableModel language = modelFromGrid(plain, 1.0, true);
    chooseDecimalMarks(language, true);
    QCOMPARE(language.cellAt(1, 1)->number, 37.269);
    // An English table whose column shows a decimal comma where it cannot be a thousands
    // separator ("0,125"): "37,269" there is 37.269.
    WorkGrid comma = handGrid({{"Item", "Share"}, {"A", "0,125"}, {"B", "37,269"}});
    TableModel english = modelFromGrid(comma, 1.0, false);
    chooseDecimalMarks(english, false);
    QCOMPARE(english.cellAt(1, 1)->number, 0.125);
    QCOMPARE(english.cellAt(2, 1)->number, 37.269);
}

void TstTableStages::parenthesisedColumnStaysText()
{
    // "(%)" beside counts: the parentheses are the column's notation, not negatives; among
    // plain numbers they mark negatives.
    WorkGrid grid = handGrid({{"Group", "No.", "(%)", "Change"}, {"A", "1,170", "(1.9)", "(12)"}, {"B", "1,207", "(2.4)", "15"}});
    const TableModel model = modelFromGrid(grid, 1.0, false);
    QCOMPARE(model.cellAt(1, 2)->type, CellValueType::Text);
    QCOMPARE(model.cellAt(1, 2)->text, std::string("(1.9)"));
    QCOMPARE(model.cellAt(1, 3)->type, CellValueType::Number);
    QCOMPARE(model.cellAt(1, 3)->number, -12.0);
}

QTEST_MAIN(TstTableStages)
#include "tst_tablestages.moc"
