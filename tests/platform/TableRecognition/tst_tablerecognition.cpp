/*
 * Draws small tables with known contents, saves them as picture files and compares what
 * recognition returns with what was drawn: grid size, spans, cell texts, numbers and their
 * formats. Two tests skip the pictures and check number parsing and the choice of OCR models
 * directly. The picture tests share a temporary folder and a cache of recognizers, so one
 * recognizer serves many tests, and its timings have to be read after the recognition they
 * describe and before the next one. For the text layer tests, a helper repeats the geometry of the
 * drawn table to place the words where the print is.
 */
#include "TableFixture.h"

#include <CellValue.h>
#include <PictureTextLayer.h>
#include <TableLanguages.h>
#include <TableRecognizer.h>

#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>
#include <numeric>

using namespace gridlift;

// Lets RecognitionError be the type of a test data column and be fetched with QFETCH. It has to
// stand at global scope, outside any namespace and ahead of badInput_data, which uses it.
Q_DECLARE_METATYPE(gridlift::RecognitionError)

class TstTableRecognition : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and deleted with its files when the test object goes. Two pictures saved
    // under the same name overwrite each other, which works as long as a picture is recognised
    // right after it is saved.
    QTemporaryDir m_dir;
    // Keyed by the language string exactly as given, so the same languages in another order make a
    // second recognizer. Entries live until the test object is destroyed.
    std::map<QString, std::unique_ptr<TableRecognizer>> m_recognizers;

    // One recognizer per language set, so the OCR engines load once.
    TableRecognizer &recognizer(const QString &languages)
    {
        // The lookup inserts an empty pointer for a new key, and r is a reference to that slot, so
        // the reset below fills the map itself. A copy would not compile with unique_ptr.
        auto &r = m_recognizers[languages];
        if (!r) {
            RecognitionOptions options;
            // Names are taken as they stand between the commas: "ChineseTaiwan,English" gives two
            // languages, while a blank after the comma would become part of the second name.
            for (const QString &l : languages.split(','))
                options.languages.push_back(l.toStdString());
            r.reset(new TableRecognizer(options));
        }
        return *r;
    }

    // Saves as PNG, which keeps the drawn pixels exactly, and reads the file back through the
    // recognizer. A failure is only logged, so the caller's checks on the returned model have to
    // catch it.
    TableModel recognise(const QImage &image, const QString &name, const QString &languages = "English")
    {
        const QString path = m_dir.filePath(name + ".png");
        image.save(path);
        TableModel model;
        const RecognitionError e = recognizer(languages).recognizeFile(path.toStdString(), model);
        if (e != RecognitionError::None)
            qWarning() << "recognition failed:" << QString::fromStdString(TableRecognizer::errorMessage(e));
        return model;
    }

    // The picture as a JPEG carrying words as its text layer, as a rendered PDF area does.
    TableModel recogniseWithLayer(const QImage &image, const QString &name,
                                  const std::vector<TextLayerWord> &words)
    {
        const QString path = m_dir.filePath(name + ".jpeg");
        // The order matters: the layer goes into a file that must already exist, and saving the
        // picture afterwards would overwrite it. The || skips the layer when the save fails.
        if (!image.save(path, "JPEG", 95) || !writePictureTextLayer(QFile::encodeName(path).toStdString(), words))
            qWarning() << "could not write" << path;
        TableModel model;
        // This is the same "English" recognizer the tests then ask for timings(), which is how
        // they learn how many lines came from the layer. Another instance would know nothing of
        // this run.
        const RecognitionError e = recognizer("English").recognizeFile(path.toStdString(), model);
        if (e != RecognitionError::None)
            qWarning() << "recognition failed:" << QString::fromStdString(TableRecognizer::errorMessage(e));
        return model;
    }

    static QString text(const TableModel &m, int row, int col)
    {
        const TableCell *c = m.cellAt(row, col);
        return c ? QString::fromStdString(c->text) : QString("<none>");
    }

    // The grid as rows of cell texts, for failure messages.
    static QByteArray grid(const TableModel &m)
    {
        // A 2 x 2 table reads like "2 x 2: [Item | Price] [Green/pears | 7]", with a line break
        // inside a cell shown as a slash.
        QStringList rows;
        for (int r = 0; r < m.rows; ++r) {
            QStringList row;
            for (int c = 0; c < m.cols; ++c)
                row << text(m, r, c).replace('\n', "/");
            rows << row.join(" | ");
        }
        // The cell texts go in with the last arg(), so a percent sign followed by a digit in a
        // cell is not taken for a placeholder and replaced.
        return QString("%1 x %2: [%3]").arg(m.rows).arg(m.cols).arg(rows.join("] [")).toUtf8();
    }

private slots:
    // Qt Test runs the private slots as tests, using a slot named with _data to supply the rows of
    // the test it is named after. The helpers stand above this section so that they are not run as
    // tests.
    void cellValues_data();
    void cellValues();
    void languageModels();
    void ruledTableWithMergedHeader();
    void borderlessTable();
    void ruledTwoColumnsWithMixedAlignment_data();
    void ruledTwoColumnsWithMixedAlignment();
    void ruledBoldHeaderKeepsLetters();
    void borderlessListedItemsStayRows();
    void borderlessLowerCaseContinuation_data();
    void borderlessLowerCaseContinuation();
    void borderlessSpannerHeadings_data();
    void borderlessSpannerHeadings();
    void lightTextOnMidToneShading();
    void bulletedCell();
    void languageLines_data();
    void languageLines();
    void badInput_data();
    void badInput();
    void textLayerReplacesReading();
    void untrustedTextLayerIgnored_data();
    void untrustedTextLayerIgnored();
    void textLayerWordJoinsSplitCells();
};

namespace {

// Text layer words for the cells of a drawTable picture of one-line rows in the default font,
// where drawTable puts them (same grid, padding, alignment and font); layerText gives a cell's layer text ("" leaves
// the cell out), cells it does not name carry their printed text.
std::vector<TextLayerWord> fixtureLayer(const QVector<int> &colWidths, const QVector<FixtureCell> &cells,
                                        const QMap<QPair<int, int>, QString> &layerText = {})
{
    // These numbers have to follow drawTable: 44 for a text line, 16 more per row, a margin of 20
    // and padding of 12 across and 8 down. If the drawing changes and this does not, the words no
    // longer lie on the print.
    const int lineHeight = 44;
    QFont font("DejaVu Sans");
    font.setPixelSize(28);
    const QFontMetricsF fm(font);
    std::vector<TextLayerWord> words;
    for (const FixtureCell &c : cells) {
        // The printed text is the fallback only for a cell without an entry. An entry holding ""
        // is found as such and leaves the cell out on the next line.
        const QString text = layerText.value({c.row, c.col}, c.text);
        if (text.isEmpty())
            continue;
        const double span = std::accumulate(colWidths.begin() + c.col, colWidths.begin() + c.col + c.colSpan, 0);
        // With columns 240, 200, 200 the cell in row 1, column 1 starts at x = 20 + 240 + 12 = 272
        // and y = 20 + 60 + 8 = 88, and is 200 - 24 = 176 wide. A spanning cell adds up the widths
        // of its columns first.
        QRectF rect(20 + std::accumulate(colWidths.begin(), colWidths.begin() + c.col, 0) + 12,
                    20 + c.row * (lineHeight + 16) + 8, span - 24, lineHeight);
        // The start is measured with the printed text, not the layer's text, because the ink is
        // where the print put it. A layer text of another width then still begins at the first
        // printed letter.
        if (c.align & Qt::AlignRight)
            rect.setLeft(rect.right() - fm.horizontalAdvance(c.text));
        else if (c.align & Qt::AlignHCenter)
            rect.setLeft(rect.left() + (rect.width() - fm.horizontalAdvance(c.text)) / 2);
        // The text is centred vertically in its line, so the word boxes are as high as the font
        // rather than the full 44.
        const double top = rect.top() + (rect.height() - fm.height()) / 2;
        int start = 0;
        // start is the word's offset in the whole text: in "Green pears" the words start at 0 and
        // 6, the added one being the blank between them.
        for (const QString &part : text.split(' ')) {
            TextLayerWord w;
            w.text = part.toStdString();
            w.y0 = float(top);
            w.y1 = float(top + fm.height());
            for (int i = 0; i < part.size(); ++i) {
                // Each character adds two values, its left and its right edge, so a word of five
                // characters has ten. Measuring prefixes of the whole text, not single letters,
                // keeps the blanks and letter spacing as they are in the drawn line.
                w.charX.push_back(float(rect.left() + fm.horizontalAdvance(text.left(start + i))));
                w.charX.push_back(float(rect.left() + fm.horizontalAdvance(text.left(start + i + 1))));
            }
            words.push_back(w);
            start += part.size() + 1;
        }
    }
    return words;
}

// Every letter and digit moved on by one, as from a font whose character map is wrong.
QString shifted(const QString &text)
{
    // "Green" becomes "Hsffo" and "3.50" becomes "4.61". Blanks and points stay, so the words keep
    // their number and length and differ from the print in their characters alone.
    QString out = text;
    for (QChar &ch : out) {
        if (ch.isLetterOrNumber())
            ch = QChar(ch.unicode() + 1);
    }
    return out;
}

// The columns and cells are used both to draw the picture and to build its layer, which keeps the
// two in step.
const QVector<int> kLayerColumns{240, 200, 200};
// Twelve one-line cells, listed row by row. The count and the order matter:
// textLayerReplacesReading expects 12 lines, and untrustedTextLayerIgnored takes the first few
// cells as the covered ones.
const QVector<FixtureCell> kLayerCells = {
    {0, 0, "Fruit"}, {0, 1, "Count"}, {0, 2, "Price"},
    {1, 0, "Apples"}, {1, 1, "1234"}, {1, 2, "3.50"},
    {2, 0, "Green pears"}, {2, 1, "560"}, {2, 2, "12.75"},
    {3, 0, "Plums"}, {3, 1, "78"}, {3, 2, "0.99"},
};

} // namespace

void TstTableRecognition::cellValues_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<bool>("isNumber");
    // The value and format are compared for numbers only; rows expected to stay text fill them
    // with 0.0 and "".
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");

    QTest::newRow("integer") << "42" << false << true << 42.0 << "";
    QTest::newRow("thousands") << "1,234,567" << false << true << 1234567.0 << "#,##0";
    // The format keeps the number of decimals written, so "3.250" gives 3.25 shown with three
    // places. Plain integers such as "42" have an empty format.
    QTest::newRow("decimals") << "3.250" << false << true << 3.25 << "0.000";
    QTest::newRow("grouped decimals") << "12,345.67" << false << true << 12345.67 << "#,##0.00";
    QTest::newRow("minus") << "-8.5" << false << true << -8.5 << "0.0";
    // The escape takes exactly four hex digits, so this is the character U+2212 followed by the
    // digit 3, not one longer code.
    QTest::newRow("unicode minus") << "\u22123" << false << true << -3.0 << "";
    // Parentheses mean a negative number, and the format gets a second section so that -1200 is
    // shown as (1,200) again.
    QTest::newRow("parentheses") << "(1,200)" << false << true << -1200.0 << "#,##0;(#,##0)";
    QTest::newRow("percent") << "12.5%" << false << true << 0.125 << "0.0%";
    QTest::newRow("currency") << "$1,000.00" << false << true << 1000.0 << "\"$\"#,##0.00";
    QTest::newRow("euro negative") << "\u20AC-5" << false << true << -5.0 << "\"\u20AC\"0";
    // With both marks present the later one is the decimal mark, even though decimalComma is false
    // here.
    QTest::newRow("decimal comma") << "1.234,5" << false << true << 1234.5 << "#,##0.0";
    // One comma with three digits after it can be read both ways, so the flag decides: 1234
    // without decimalComma, 1.234 with it.
    QTest::newRow("ambiguous comma, English") << "1,234" << false << true << 1234.0 << "#,##0";
    QTest::newRow("ambiguous comma, Portuguese") << "1,234" << true << true << 1.234 << "0.000";
    // Four digits before the mark cannot be a thousands group, so the comma is a decimal mark
    // whatever the flag says. The next two rows hold the same for a lone zero in front and for a
    // point under decimalComma.
    QTest::newRow("comma after four digits, English") << "1234,567" << false << true << 1234.567 << "0.000";
    QTest::newRow("comma after zero, English") << "0,125" << false << true << 0.125 << "0.000";
    QTest::newRow("point after four digits, Portuguese") << "1234.567" << true << true << 1234.567 << "0.000";
    // As a number, "007" would lose its zeros. A single zero before the decimal mark is no
    // padding, which is why "0.5" further down is a number and "0123.5" is not.
    QTest::newRow("leading zeros stay text") << "007" << false << false << 0.0 << "";
    QTest::newRow("zero-padded code") << "0123.5" << false << false << 0.0 << "";
    QTest::newRow("zero point five") << "0.5" << false << true << 0.5 << "0.0";
    QTest::newRow("lone decimal comma") << "12,34" << false << true << 12.34 << "0.00";
    // The middle group has two digits, so the commas are not thousands marks, and two of them
    // cannot be decimal marks either. The text is kept rather than guessed at.
    QTest::newRow("bad grouping") << "1,23,456" << false << false << 0.0 << "";
    QTest::newRow("word") << "Total" << false << false << 0.0 << "";
    QTest::newRow("dash") << "-" << false << false << 0.0 << "";
    QTest::newRow("date") << "12/05" << false << false << 0.0 << "";
    QTest::newRow("two lines") << "12\n34" << false << false << 0.0 << "";
}

void TstTableRecognition::cellValues()
{
    QFETCH(QString, input);
    QFETCH(bool, decimalComma);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    QFETCH(QString, format);
    const CellValue v = parseCellValue(input.toStdString(), decimalComma);
    // Both sides are reduced to a yes or no, so one column covers the two outcomes.
    QCOMPARE(v.type == CellValueType::Number, isNumber);
    if (isNumber) {
        // The tolerance allows for decimals such as 12345.67 that binary floating point cannot
        // hold exactly.
        QVERIFY2(qAbs(v.number - value) < 1e-9, qPrintable(QString::number(v.number)));
        QCOMPARE(QString::fromStdString(v.numberFormat), format);
    } else {
        QCOMPARE(v.type, CellValueType::Text);
    }
}

void TstTableRecognition::languageModels()
{
    // The models come out in the order the languages were given, as the reversed pair below also
    // shows. An empty list and an unknown name both fall back to "eng", so there is always a model
    // to load.
    QCOMPARE(joinedModels(ocrModelsForLanguages({"English", "ChineseTaiwan", "PortugueseStandard", "Indonesian",
                                                 "Vietnamese"})),
             std::string("eng+chi_tra+por+ind+vie"));
    QCOMPARE(joinedModels(ocrModelsForLanguages({"Vietnamese", "English"})), std::string("vie+eng"));
    QCOMPARE(joinedModels(ocrModelsForLanguages({})), std::string("eng"));
    QCOMPARE(joinedModels(ocrModelsForLanguages({"Klingon"})), std::string("eng"));
    // This is the link to number parsing: the chosen models decide whether "1,234" is read as 1234
    // or as 1.234.
    QVERIFY(modelsUseDecimalComma(ocrModelsForLanguages({"PortugueseStandard"})));
}

void TstTableRecognition::ruledTableWithMergedHeader()
{
    // Merged header cells, a two-line cell, numbers in several formats, an
    // identifier with leading zeros and a single-digit cell.
    const QVector<FixtureCell> cells = {
        {0, 0, "Item", 2, 1}, {0, 1, "Quarter", 1, 2},
        {1, 1, "First"}, {1, 2, "Second"},
        {2, 0, "Apples"}, {2, 1, "1,234"}, {2, 2, "(56)"},
        {3, 0, "Green\npears"}, {3, 1, "12.5%"}, {3, 2, "$7.00"},
        {4, 0, "Code"}, {4, 1, "007"}, {4, 2, "3"},
    };
    const TableModel m = recognise(drawTable({260, 200, 200}, 5, cells, true), "ruled");
    QCOMPARE(m.rows, 5);
    QCOMPARE(m.cols, 3);
    QVERIFY(m.ruled);
    const TableCell *item = m.cellAt(0, 0);
    QVERIFY(item);
    // "Item" was drawn over two rows and one column, "Quarter" over one row and two columns.
    // Checking both directions would show the two spans being swapped.
    QCOMPARE(item->rowSpan, 2);
    QCOMPARE(item->colSpan, 1);
    const TableCell *quarter = m.cellAt(0, 1);
    QVERIFY(quarter);
    QCOMPARE(quarter->colSpan, 2);
    QCOMPARE(text(m, 0, 1), QString("Quarter"));
    QCOMPARE(text(m, 1, 2), QString("Second"));
    QCOMPARE(text(m, 3, 0), QString("Green\npears"));
    QCOMPARE(m.cellAt(3, 0)->lineCount, 2);

    struct Expect {
        int row, col;
        double value;
        const char *format;
    };
    // The expected values follow from the drawn texts: "(56)" is -56 with a parenthesised negative
    // section, "12.5%" is 0.125, and "$7.00" is 7 with the currency sign in its format.
    for (const Expect &e : {Expect{2, 1, 1234, "#,##0"}, Expect{2, 2, -56, "0;(0)"}, Expect{3, 1, 0.125, "0.0%"},
                            Expect{3, 2, 7, "\"$\"0.00"}, Expect{4, 2, 3, ""}}) {
        const TableCell *c = m.cellAt(e.row, e.col);
        QVERIFY(c);
        QVERIFY2(c->type == CellValueType::Number, qPrintable(QString::fromStdString(c->text)));
        QCOMPARE(c->number, e.value);
        QCOMPARE(QString::fromStdString(c->numberFormat), QString(e.format));
    }
    // Same column as numbers, yet it has to stay text: the type is checked as well as the text,
    // since a cell could show "007" and still be typed as a number.
    QCOMPARE(m.cellAt(4, 1)->type, CellValueType::Text);
    QCOMPARE(text(m, 4, 1), QString("007"));
    const TableCell *apples = m.cellAt(2, 0);
    QVERIFY(apples->ruledTop && apples->ruledBottom && apples->ruledLeft && apples->ruledRight);
    QVERIFY(apples->confidence > 0.5f);
}

void TstTableRecognition::borderlessTable()
{
    // Whitespace columns, two of them close together, a one-digit column, and a
    // label wrapped onto a second line that must stay one cell.
    const QVector<FixtureCell> cells = {
        {0, 0, "Country"}, {0, 1, "Code"}, {0, 2, "Rank"}, {0, 3, "Share"},
        {1, 0, "Portugal"}, {1, 1, "PT"}, {1, 2, "1"}, {1, 3, "10.5"},
        {2, 0, "Spain and"}, {3, 0, "its islands"}, {3, 1, "ES"}, {3, 2, "2"}, {3, 3, "20.25"},
        {4, 0, "Italy"}, {4, 1, "IT"}, {4, 2, "3"}, {4, 3, "7.0"},
    };
    QImage image = drawTable({230, 100, 90, 140}, 5, cells, false);
    const TableModel m = recognise(image, "borderless");
    QCOMPARE(m.cols, 4);
    QCOMPARE(m.rows, 4);
    QVERIFY(!m.ruled);
    QCOMPARE(text(m, 0, 0), QString("Country"));
    QCOMPARE(text(m, 0, 3), QString("Share"));
    QCOMPARE(text(m, 1, 2), QString("1"));
    QCOMPARE(text(m, 2, 0), QString("Spain and\nits islands"));
    QCOMPARE(text(m, 2, 1), QString("ES"));
    QCOMPARE(m.cellAt(2, 3)->number, 20.25);
    QCOMPARE(text(m, 3, 0), QString("Italy"));
    QCOMPARE(m.cellAt(3, 2)->number, 3.0);
}

void TstTableRecognition::ruledTwoColumnsWithMixedAlignment_data()
{
    QTest::addColumn<int>("amountAlign");
    // The alignment is cast to int because the data column is declared as int; QFETCH must name
    // the same type.
    QTest::newRow("amounts right-aligned") << int(Qt::AlignRight);
    QTest::newRow("amounts left-aligned") << int(Qt::AlignLeft);
}

void TstTableRecognition::ruledTwoColumnsWithMixedAlignment()
{
    // One inner rule inside the frame: the rules give the columns, so the whitespace
    // between left- and right-aligned labels of the wide column is no column. Two
    // left-aligned labels, as one line over a gap is allowed for (a spanning title).
    QFETCH(int, amountAlign);
    // The labels of rows 0, 1 and 4 are right-aligned and those of rows 2 and 3 stay left, which
    // leaves a wide gap in the first column that whitespace alone could take for a column border.
    const int right = Qt::AlignRight;
    const QVector<FixtureCell> cells = {
        {0, 0, "Account", 1, 1, Qt::white, Qt::black, right}, {0, 1, "Amount", 1, 1, Qt::white, Qt::black, amountAlign},
        {1, 0, "Opening", 1, 1, Qt::white, Qt::black, right}, {1, 1, "1,200", 1, 1, Qt::white, Qt::black, amountAlign},
        {2, 0, "Fees"}, {2, 1, "35", 1, 1, Qt::white, Qt::black, amountAlign},
        {3, 0, "Tax"}, {3, 1, "210", 1, 1, Qt::white, Qt::black, amountAlign},
        {4, 0, "Closing", 1, 1, Qt::white, Qt::black, right}, {4, 1, "955", 1, 1, Qt::white, Qt::black, amountAlign},
    };
    const TableModel m = recognise(drawTable({560, 200}, 5, cells, true), QTest::currentDataTag());
    // Short left-aligned amounts end far from the right frame line, which must still be
    // the table's edge, so the inner rule stays inside the frame.
    QVERIFY2(m.ruled && m.rows == 5 && m.cols == 2, grid(m) + " right edge at " + QByteArray::number(m.colEdges.back()));
    // "35" is the shortest amount, so in the left-aligned case this cell's text ends farthest from
    // the frame line it must still be bounded by.
    QVERIFY(m.cellAt(2, 1)->ruledRight);
    QCOMPARE(text(m, 0, 0), QString("Account"));
    QCOMPARE(text(m, 2, 0), QString("Fees"));
    QCOMPARE(text(m, 3, 0), QString("Tax"));
    QCOMPARE(text(m, 4, 0), QString("Closing"));
    QCOMPARE(m.cellAt(1, 1)->number, 1200.0);
    QCOMPARE(m.cellAt(4, 1)->number, 955.0);
}

void TstTableRecognition::ruledBoldHeaderKeepsLetters()
{
    // A bold header at twice the body size: its letter stems are as tall as short
    // rule pieces but meet no horizontal rule, so they stay letters and split no cell.
    auto head = [](int col, const char *text) {
        // The size and weight are set by name after the first three fields, so that the fields
        // between need not be spelled out. Body rows are listed plainly and keep the normal size.
        FixtureCell c{0, col, text};
        c.pixelSize = 56;
        c.bold = true;
        return c;
    };
    const QVector<FixtureCell> cells = {
        head(0, "Item Property"), head(1, "Detail"), head(2, "Label"),
        {1, 0, "Plain lid"}, {1, 1, "Hinged"}, {1, 2, "P-1"},
        {2, 0, "Bolt"}, {2, 1, "Steel"}, {2, 2, "B-12"},
        {3, 0, "Handle"}, {3, 1, "Oak"}, {3, 2, "H-7"},
    };
    const TableModel m = recognise(drawTable({520, 260, 220}, 4, cells, true), "bold-header");
    // The shape is checked before the texts, with the whole grid in the message: one wrongly split
    // cell would shift the columns, and the text comparisons alone would not show why.
    QVERIFY2(m.rows == 4 && m.cols == 3, grid(m));
    QCOMPARE(text(m, 0, 0), QString("Item Property"));
    QCOMPARE(text(m, 0, 1), QString("Detail"));
    QCOMPARE(text(m, 0, 2), QString("Label"));
    QCOMPARE(text(m, 1, 0), QString("Plain lid"));
    QCOMPARE(text(m, 3, 2), QString("H-7"));
}

void TstTableRecognition::borderlessListedItemsStayRows()
{
    // Items listed under one another in the right-hand columns, blanks to their left:
    // each line is a row, not a continuation of the cell above.
    const QVector<FixtureCell> cells = {
        {0, 0, "Region"}, {0, 1, "Store"}, {0, 2, "Fruit"}, {0, 3, "Grower"},
        {1, 0, "North"}, {1, 1, "Leeds"}, {1, 2, "Apples"}, {1, 3, "Hill Farm"},
        {2, 2, "Pears"}, {2, 3, "Oak Farm"},
        {3, 2, "Plums"}, {3, 3, "Vale Farm"},
        {4, 0, "South"}, {4, 1, "Dover"}, {4, 2, "Cherries"}, {4, 3, "Kent Farm"},
    };
    const TableModel m = recognise(drawTable({200, 180, 200, 220}, 5, cells, false), "listed-items");
    QVERIFY2(m.rows == 5 && m.cols == 4, grid(m));
    QCOMPARE(text(m, 0, 0), QString("Region"));
    QCOMPARE(text(m, 0, 3), QString("Grower"));
    QCOMPARE(text(m, 1, 2), QString("Apples"));
    QCOMPARE(text(m, 2, 2), QString("Pears"));
    QCOMPARE(text(m, 2, 3), QString("Oak Farm"));
    // A blank place may come back as no cell or as a cell without text; both are right. What must
    // not happen is the label "North" or any other text reaching down into it.
    QVERIFY(!m.cellAt(2, 0) || m.cellAt(2, 0)->text.empty());
    QCOMPARE(text(m, 3, 2), QString("Plums"));
    QCOMPARE(text(m, 4, 0), QString("South"));
}

void TstTableRecognition::borderlessLowerCaseContinuation_data()
{
    // The label's two lines, and the row (0 or 1) of the picture the values are on.
    QTest::addColumn<int>("valueLine");
    // ruleBelow draws the two lines across the table. foodRow adds a sixth picture line, which
    // changes whether those two lines count as row lines or as header and footer lines.
    QTest::addColumn<bool>("ruleBelow");
    QTest::addColumn<bool>("foodRow");
    QTest::newRow("values on the second line") << 1 << false << false;
    QTest::newRow("values on the first line") << 0 << false << false;
    // Lines across the table under the header and under the label: a line under a row
    // with one text cell makes that cell span nothing.
    QTest::newRow("lines under the header and the label") << 0 << true << true;
    // Two lines in a short table are header and footer lines, not rows drawn apart.
    QTest::newRow("two lines, short table") << 0 << true << false;
}

void TstTableRecognition::borderlessLowerCaseContinuation()
{
    // A label wrapped onto a line that starts in lower case is one cell, wherever its
    // values sit; the capitalised line after it is a row again.
    QFETCH(int, valueLine);
    QFETCH(bool, ruleBelow);
    QFETCH(bool, foodRow);
    QVector<FixtureCell> cells = {
        {0, 0, "Item"}, {0, 1, "Year 1"}, {0, 2, "Year 2"},
        {1, 0, "Rent"}, {1, 1, "1,200"}, {1, 2, "1,250"},
        {2, 0, "Total spent on"}, {3, 0, "education"},
        {2 + valueLine, 1, "3,400"}, {2 + valueLine, 2, "3,650"},
        {4, 0, "Travel"}, {4, 1, "800"}, {4, 2, "950"},
    };
    if (foodRow)
        cells << FixtureCell{5, 0, "Food"} << FixtureCell{5, 1, "310"} << FixtureCell{5, 2, "330"};
    // The table is drawn without rules, so the lines under test are only those painted by hand
    // below.
    QImage image = drawTable({300, 180, 180}, foodRow ? 6 : 5, cells, false);
    if (ruleBelow) {
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 2));
        // With a margin of 20 and 60 per row, row 0 ends at 20 + 60 = 80 and row 3 at 20 + 4 * 60
        // = 260. The second line thus lies under the label's second line, not between its two
        // lines.
        for (int y : {80, 260}) // under picture rows 0 and 3
            p.drawLine(20, y, image.width() - 20, y);
    }
    // The two rows with lines share the name continuation-0-1, so the later picture replaces the
    // earlier one, which has been recognised by then.
    const TableModel m = recognise(image, QString("continuation-%1-%2").arg(valueLine).arg(ruleBelow));
    // The label's two picture lines make one row, so six lines give five rows and five give four.
    QVERIFY2(m.rows == (foodRow ? 5 : 4) && m.cols == 3, grid(m));
    QCOMPARE(text(m, 2, 0), QString("Total spent on\neducation"));
    // Under the line, the label's second line has one text cell alone; taking it for a title over
    // the table would give a wider span here.
    QCOMPARE(m.cellAt(2, 0)->colSpan, 1);
    QCOMPARE(m.cellAt(2, 1)->number, 3400.0);
    QCOMPARE(m.cellAt(2, 2)->number, 3650.0);
    QCOMPARE(text(m, 3, 0), QString("Travel"));
    QCOMPARE(m.cellAt(3, 2)->number, 950.0);
}

void TstTableRecognition::borderlessSpannerHeadings_data()
{
    QTest::addColumn<int>("groupSpan");
    QTest::addColumn<int>("bodyLines");
    QTest::newRow("two groups, five data rows") << 2 << 5;
    QTest::newRow("two groups, three data rows") << 2 << 3;
    // Its line leaves only the first column out: still a spanner, not the header's end.
    QTest::newRow("one group over the value columns") << 4 << 5;
}

void TstTableRecognition::borderlessSpannerHeadings()
{
    // A statistical table without row lines: a rule above, group headings each with a
    // short line under its sub-columns, a rule under the header. The group headings
    // span their sub-columns and the stub heading spans both header lines.
    QFETCH(int, groupSpan);
    QFETCH(int, bodyLines);
    const QVector<int> colWidths{200, 170, 170, 170, 170};
    // A group's heading stands at its first column and the other places of the group are "", which
    // draw nothing. The stub column is empty on the first line because "Year" is printed on the
    // second.
    QVector<QStringList> lines = {
        groupSpan == 2 ? QStringList{"", "Total", "", "Public", ""} : QStringList{"", "Employed", "", "", ""},
        {"Year", "Men", "Women", "Men", "Women"},
        {"2001", "1,204", "1,310", "845", "902"},
        {"2002", "1,251", "1,388", "871", "940"},
        {"2003", "1,297", "1,402", "903", "977"},
        {"2004", "1,310", "1,455", "918", "990"},
        {"2005", "1,342", "1,470", "931", "1,012"},
    };
    // Two header lines plus the data rows: 5 keeps the full list of seven, 3 drops the last two
    // years.
    lines.resize(2 + bodyLines);
    // Six edges for five columns: 20, 220, 390, 560, 730, 900. The last one is needed as the right
    // end of the group that reaches the table's edge.
    QVector<int> colLeft{20};
    for (int w : colWidths)
        colLeft.append(colLeft.last() + w);
    const int pitch = 60, textHeight = 44, right = colLeft.last();
    auto lineTop = [&](int line) { return 40 + line * pitch + (line >= 2 ? 16 : 0); };
    QImage image(right + 20, lineTop(lines.size()) + 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter's life before the image is passed on; a picture should not be
        // saved while it is still being painted.
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont font("DejaVu Sans");
        font.setPixelSize(28);
        p.setFont(font);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(colLeft[0], 26, right, 26);
        const int spannerY = lineTop(1) - 8, headerRuleY = lineTop(2) - 12;
        // Two groups get lines from 230 to 550 and from 570 to 890. The gap of 20 between them is
        // what shows two groups rather than one rule. A single group gets one line from 230 to
        // 890. The span has to divide the four value columns, or the index would run past the last
        // edge.
        for (int c = 1; c < colWidths.size(); c += groupSpan)
            p.drawLine(colLeft[c] + 10, spannerY, colLeft[c + groupSpan] - 10, spannerY);
        p.drawLine(colLeft[0], headerRuleY, right, headerRuleY);
        for (int l = 0; l < lines.size(); ++l) {
            for (int c = 0; c < colWidths.size(); ++c) {
                const bool group = l == 0;
                // Multiplying the width by the span works because the four value columns are
                // equally wide: a group of two gets 2 * 170 - 24 = 316 to centre its heading in.
                const QRect rect(colLeft[c] + 12, lineTop(l), (group ? groupSpan : 1) * colWidths[c] - 24, textHeight);
                const int align = c == 0 ? Qt::AlignLeft : group ? Qt::AlignHCenter : Qt::AlignRight;
                p.drawText(rect, align | Qt::AlignVCenter, lines[l][c]);
            }
        }
    }
    const TableModel m = recognise(image, QString("spanner-headings-%1-%2").arg(groupSpan).arg(bodyLines));
    QVERIFY2(m.rows == lines.size() && m.cols == 5, grid(m));
    const TableCell *year = m.cellAt(0, 0);
    // "Year" is printed on the second header line, yet the cell must start in row 0 and cover both
    // rows.
    QVERIFY2(year && year->row == 0 && year->rowSpan == 2 && year->text == "Year", grid(m));
    for (int c = 1; c < 5; c += groupSpan) {
        const TableCell *group = m.cellAt(0, c);
        QVERIFY2(group && group->col == c && group->colSpan == groupSpan && group->rowSpan == 1, grid(m));
        QCOMPARE(QString::fromStdString(group->text), lines[0][c]);
    }
    for (int c = 1; c < 5; ++c) {
        const TableCell *sub = m.cellAt(1, c);
        // Row and column are compared too, so the cell has to begin at this place. A group heading
        // reaching down over it would fail here.
        QVERIFY2(sub && sub->row == 1 && sub->col == c && sub->colSpan == 1, grid(m));
        QCOMPARE(QString::fromStdString(sub->text), lines[1][c]);
    }
    for (int r = 2; r < lines.size(); ++r) {
        QCOMPARE(text(m, r, 0), lines[r][0]);
        for (int c = 1; c < 5; ++c) {
            const TableCell *value = m.cellAt(r, c);
            QVERIFY2(value && value->colSpan == 1 && value->type == CellValueType::Number, grid(m));
            // The comma is taken out of a copy, because remove() changes the string it is called
            // on. "1,012" becomes 1012, the number the cell should carry.
            QCOMPARE(value->number, QString(lines[r][c]).remove(',').toDouble());
        }
    }
}

void TstTableRecognition::lightTextOnMidToneShading()
{
    // White on orange is lighter than the shading but not lighter than the paper; the
    // sub-headings under it are dark on white and must stay readable too.
    const QColor orange(247, 148, 30);
    const QVector<FixtureCell> cells = {
        {0, 0, "Country", 2, 1, orange, Qt::white}, {0, 1, "Year", 1, 2, orange, Qt::white},
        {1, 1, "Count"}, {1, 2, "Share"},
        {2, 0, "Austria"}, {2, 1, "109"}, {2, 2, "0.9"},
        {3, 0, "Germany"}, {3, 1, "123"}, {3, 2, "0.8"},
    };
    const TableModel m = recognise(drawTable({260, 200, 200}, 4, cells, true), "midtone");
    QCOMPARE(m.rows, 4);
    QCOMPARE(m.cols, 3);
    // The shaded block's edge may leave a speck beside its first word.
    QVERIFY2(text(m, 0, 0).contains("Country"), qPrintable(text(m, 0, 0)));
    // "Year" is also light on orange but spans columns, where "Country" spans rows, so shading is
    // tried with both kinds of merged cell.
    QCOMPARE(text(m, 0, 1), QString("Year"));
    QCOMPARE(text(m, 1, 1), QString("Count"));
    QCOMPARE(text(m, 1, 2), QString("Share"));
    QCOMPARE(text(m, 2, 0), QString("Austria"));
    QCOMPARE(m.cellAt(3, 1)->number, 123.0);
}

void TstTableRecognition::bulletedCell()
{
    // Heavy round bullets, which the OCR alone reads as "@" or "e".
    const QVector<FixtureCell> cells = {
        {0, 0, "Property"}, {0, 1, "Reasons"},
        {1, 0, "Clarity"}, {1, 1, QString::fromUtf8("\u25CF  Not relevant\n\u25CF  Many questions")},
        {2, 0, "Range"}, {2, 1, QString::fromUtf8("\u25CF  Skewed answers")},
    };
    const TableModel m = recognise(drawTable({260, 460}, 3, cells, true), "bullets");
    QVERIFY2(m.rows == 3 && m.cols == 2, grid(m));
    // The bullet is drawn as U+25CF with two blanks and expected as U+2022 with one, so the result
    // is a normalised bullet and not a copy of the print. A line break still separates the two
    // items.
    QCOMPARE(text(m, 1, 1), QString::fromUtf8("\u2022 Not relevant\n\u2022 Many questions"));
    QCOMPARE(text(m, 2, 1), QString::fromUtf8("\u2022 Skewed answers"));
    QCOMPARE(text(m, 1, 0), QString("Clarity"));
}

void TstTableRecognition::languageLines_data()
{
    QTest::addColumn<QString>("languages");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("line");
    // The font has to have the letters of the language, or the picture would show empty boxes.
    // That is why the Chinese row names another family.
    QTest::newRow("Vietnamese") << "Vietnamese" << "DejaVu Sans" << QString::fromUtf8("Tiếng Việt có dấu");
    QTest::newRow("Chinese") << "ChineseTaiwan,English" << "Droid Sans Fallback" << QString::fromUtf8("臺灣銀行");
}

void TstTableRecognition::languageLines()
{
    QFETCH(QString, languages);
    QFETCH(QString, family);
    QFETCH(QString, line);
    const QVector<FixtureCell> cells = {{0, 0, "12"}, {0, 1, line}};
    // The languages string selects the recognizer, so both rows start one of their own. The digits
    // in the first cell make the picture a table of two columns instead of a single text.
    const TableModel m = recognise(drawTable({120, 420}, 1, cells, true, family), QTest::currentDataTag(), languages);
    QCOMPARE(m.cols, 2);
    QCOMPARE(text(m, 0, 1), line);
}

void TstTableRecognition::badInput_data()
{
    // Empty content means that no file is written at all, which is how the missing file case is
    // made.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<RecognitionError>("error");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << QByteArray() << RecognitionError::UnreadablePicture
                                  << "The picture could not be read.";
    QTest::newRow("not a picture") << QByteArray("this is not an image at all") << RecognitionError::UnreadablePicture
                                   << "The picture could not be read.";
    QByteArray truncated;
    {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QBuffer buffer(&truncated);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The first half stays, so the data still begins as a PNG and fails later, while being
        // decoded.
        truncated.chop(truncated.size() / 2);
    }
    QTest::newRow("truncated png") << truncated << RecognitionError::UnreadablePicture
                                   << "The picture could not be read.";
    // A picture that decodes well but holds no ink: the error must be NoTable, not
    // UnreadablePicture.
    QByteArray blank;
    {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QBuffer buffer(&blank);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QTest::newRow("blank picture") << blank << RecognitionError::NoTable << "No table was found in the selected area.";
    QByteArray lines;
    {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 2));
        // The frame and one inner line form two cells without text. Rules alone are not enough to
        // count as a table.
        p.drawRect(20, 20, 360, 160);
        p.drawLine(200, 20, 200, 180);
        p.end();
        QBuffer buffer(&lines);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QTest::newRow("lines, no text") << lines << RecognitionError::NoTable << "No table was found in the selected area.";
    // A PNG header announcing 60000 x 60000 pixels: refused before decoding.
    QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    huge += QByteArray::fromHex("0000ea600000ea600802000000");
    huge += QByteArray::fromHex("00000000");
    huge += QByteArray(64, '\0');
    // 60000 x 60000 is 3.6 billion pixels. The data holds no real picture, so decoding it first
    // would end in UnreadablePicture; getting PictureTooLarge shows that the size is checked
    // before that.
    QTest::newRow("huge picture") << huge << RecognitionError::PictureTooLarge
                                  << "The picture is too large to be recognised.";
}

void TstTableRecognition::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(RecognitionError, error);
    QFETCH(QString, message);
    // The data tag gives each row its own file, with blanks turned into hyphens: "blank picture"
    // is stored as bad-blank-picture.png. The path of the missing file is therefore not one that
    // another row has written.
    const QString path = m_dir.filePath(QString("bad-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'));
    if (!content.isEmpty()) {
        // The file is closed when this block ends, which puts the bytes on disk before the
        // recognizer opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    TableModel model;
    QCOMPARE(recognizer("English").recognizeFile(path.toStdString(), model), error);
    QCOMPARE(QString::fromStdString(TableRecognizer::errorMessage(error)), message);
    // After an error the model must still be empty, so that a caller cannot take leftovers for a
    // table.
    QCOMPARE(model.rows, 0);
}

void TstTableRecognition::textLayerReplacesReading()
{
    // The layer says 1284 where the print shows 1234: the cell must carry the layer's
    // text. "Plums" is not in the layer and is read from the picture.
    const TableModel m = recogniseWithLayer(
        drawTable(kLayerColumns, 4, kLayerCells, true), "layer",
        fixtureLayer(kLayerColumns, kLayerCells, {{{1, 1}, "1284"}, {{3, 0}, ""}}));
    // A reference into the shared recognizer, taken after the run above; another recognition
    // before the checks at the end would change what it shows.
    const TableRecognizer::Timings &t = recognizer("English").timings();
    QCOMPARE(m.rows, 4);
    QCOMPARE(m.cols, 3);
    QCOMPARE(text(m, 1, 1), QString("1284"));
    // The number has to follow the layer's text as well. A value of 1234 here would mean it was
    // parsed from the print.
    QCOMPARE(m.cellAt(1, 1)->number, 1284.0);
    QCOMPARE(text(m, 2, 0), QString("Green pears"));
    QCOMPARE(m.cellAt(2, 2)->number, 12.75);
    QCOMPARE(text(m, 3, 0), QString("Plums"));
    // Twelve cells of one line each, of which eleven are in the layer; "Plums" accounts for the
    // difference.
    QCOMPARE(t.lines, 12);
    QCOMPARE(t.layerLines, 11);
}

void TstTableRecognition::untrustedTextLayerIgnored_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("layerCells");
    // Every line is covered here, so coverage cannot be the reason for refusing this layer; its
    // disagreement with the print has to be.
    QTest::newRow("letters shifted by one") << true << int(kLayerCells.size());
    // Close to the print, but covering too few lines to be trusted.
    QTest::newRow("too few lines covered") << false << 5;
}

void TstTableRecognition::untrustedTextLayerIgnored()
{
    QFETCH(bool, shift);
    QFETCH(int, layerCells);
    QMap<QPair<int, int>, QString> layerText;
    for (int i = 0; i < kLayerCells.size(); ++i) {
        const FixtureCell &c = kLayerCells[i];
        // Cells from layerCells on get an empty text, which fixtureLayer leaves out. With 5 the
        // layer holds the header row, "Apples" and the cell in row 1, column 1, so 5 lines of 12.
        layerText[{c.row, c.col}] = i >= layerCells ? QString() : shift ? shifted(c.text) : c.text;
    }
    // This cell is the fifth, so it is still in the layer. Giving it a text other than the print
    // makes any use of the layer visible: the cell would read 1284 instead of 1234.
    if (!shift)
        layerText[{1, 1}] = "1284";
    const TableModel m = recogniseWithLayer(drawTable(kLayerColumns, 4, kLayerCells, true),
                                            QString("untrusted-%1").arg(layerCells),
                                            fixtureLayer(kLayerColumns, kLayerCells, layerText));
    // Zero, not merely few: an untrusted layer is dropped as a whole, including the lines that
    // match the print.
    QCOMPARE(recognizer("English").timings().layerLines, 0);
    QCOMPARE(m.rows, 4);
    QCOMPARE(text(m, 2, 0), QString("Green pears"));
    QCOMPARE(text(m, 0, 0), QString("Fruit"));
    QCOMPARE(text(m, 1, 1), QString("1234"));
    QCOMPARE(m.cellAt(3, 2)->number, 0.99);
}

void TstTableRecognition::textLayerWordJoinsSplitCells()
{
    // A heading centred over two borderless columns, whose whitespace (right-aligned
    // numbers, then left-aligned ones) runs through the word: the layout cuts it at a
    // letter gap. The layer shows it is one word, so the two cells become one.
    const int right = Qt::AlignRight;
    const QVector<FixtureCell> cells = {
        {0, 0, "Fruit"}, {0, 1, "Amount", 1, 2, Qt::white, Qt::black, Qt::AlignHCenter}, {0, 3, "Note"},
        {1, 0, "Apples"}, {1, 1, "120", 1, 1, Qt::white, Qt::black, right}, {1, 2, "340"}, {1, 3, "fresh"},
        {2, 0, "Pears"}, {2, 1, "56", 1, 1, Qt::white, Qt::black, right}, {2, 2, "78"}, {2, 3, "dried"},
        {3, 0, "Plums"}, {3, 1, "910", 1, 1, Qt::white, Qt::black, right}, {3, 2, "112"}, {3, 3, "canned"},
        {4, 0, "Figs"}, {4, 1, "13", 1, 1, Qt::white, Qt::black, right}, {4, 2, "14"}, {4, 3, "fresh"},
    };
    // The border between the two middle columns is at 20 + 200 + 160 = 380, exactly the centre of
    // the heading. Numbers end at 368 on its left and start at 392 on its right, so the whitespace
    // between them runs through the middle of "Amount".
    const QVector<int> columns{200, 160, 160, 200};
    const QImage image = drawTable(columns, 5, cells, false);
    // The same picture without a layer comes first as a control. If the heading were not cut here,
    // the joined result below would prove nothing about the layer.
    const TableModel plain = recognise(image, "heading-cut");
    QVERIFY2(plain.cols == 4 && plain.cellAt(0, 1) && plain.cellAt(0, 1)->colSpan == 1,
             "the picture no longer makes the layout cut the heading: " + grid(plain));

    const TableModel m = recogniseWithLayer(image, "heading-joined", fixtureLayer(columns, cells));
    QVERIFY2(m.rows == 5 && m.cols == 4, grid(m));
    // Confirms that the layer was accepted, so the join can be credited to it.
    QVERIFY(recognizer("English").timings().layerLines > 0);
    const TableCell *heading = m.cellAt(0, 1);
    QVERIFY(heading);
    QCOMPARE(heading->colSpan, 2);
    QCOMPARE(text(m, 0, 1), QString("Amount"));
    // Joining must not move what follows: "Note" stays in column 3, and the numbers under the
    // heading keep their two separate columns.
    QCOMPARE(text(m, 0, 3), QString("Note"));
    QCOMPARE(m.cellAt(1, 1)->number, 120.0);
    QCOMPARE(m.cellAt(1, 2)->number, 340.0);
    QCOMPARE(text(m, 4, 3), QString("fresh"));
}

// Provides main() with the Qt application object that fonts and text drawing depend on. The moc
// file is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TstTableRecognition)
#include "tst_tablerecognition.moc"
