/*
 * Checks that words with per-character positions survive being written into a JPEG's own segments
 * and read back, and that these words are then put to use correctly. The first group of tests
 * works on files: words go in through a writer, come out through a reader, and damaged or foreign
 * files must give no words or be refused. The second group works in memory, matching words to line
 * boxes and checking the joined text, its coverage and the treatment of dot leaders. The last
 * group compares texts and drives the check that decides from a few sample readings whether the
 * layer can be used. The file tests share one temporary directory and keep apart by file name.
 */
#include <PictureTextLayer.h>
#include <TextLayerMatch.h>
#include <TextLayerPolicy.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <future>

using namespace gridlift;

// Data columns travel through QVariant, so the vector type must be registered before addColumn and
// QFETCH can use it. The macro has to stand at global scope, hence the full type name.
Q_DECLARE_METATYPE(std::vector<gridlift::TextLayerWord>)

namespace {

// A word whose characters are equally wide, starting at x.
TextLayerWord word(const QString &text, double x, double y0, double y1, double charWidth = 10.0)
{
    TextLayerWord w;
    w.text = text.toStdString();
    w.y0 = float(y0);
    w.y1 = float(y1);
    // Code points are counted, not bytes or UTF-16 units: 臺灣銀行 counts as 4 and so gets 8 x values.
    const int n = int(text.toUcs4().size());
    for (int i = 0; i < n; ++i) {
        // Two values for each character, its left and right edge. The right edge stops one short
        // of the next left edge: x 10 and width 10 give 10, 19, 20, 29 for two characters.
        w.charX.push_back(float(x + i * charWidth));
        w.charX.push_back(float(x + (i + 1) * charWidth - 1));
    }
    return w;
}

QByteArray jpegBytes(int width = 120, int height = 60)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // One dark pixel at the centre, (60, 30) at the default size. jpegRoundTrip looks for it again
    // to see that the picture still decodes to the same content.
    image.setPixelColor(width / 2, height / 2, Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save writes to a device only if it is already open for writing.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that can't be opened gives an empty array, which compares equal to the content of an
    // empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    // Truncate matters when a name is used again, as source.jpeg is: a shorter content must not
    // keep the tail of the longer one before it. The file is closed when f goes out of scope, so
    // callers can open it by name at once.
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The same words, coordinates to the payload's one decimal.
void compareWords(const std::vector<TextLayerWord> &got, const std::vector<TextLayerWord> &want)
{
    // A failed check returns from this helper only, so the calling test is marked as failed but
    // runs on. Comparing the sizes first keeps the indexing below within both vectors.
    QCOMPARE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        QCOMPARE(QString::fromStdString(got[i].text), QString::fromStdString(want[i].text));
        // Rounding to one decimal moves a value by at most 0.05; the extra 0.001 leaves room for
        // float error.
        QVERIFY(std::abs(got[i].y0 - want[i].y0) < 0.051f);
        QVERIFY(std::abs(got[i].y1 - want[i].y1) < 0.051f);
        QCOMPARE(got[i].charX.size(), want[i].charX.size());
        for (size_t k = 0; k < want[i].charX.size(); ++k)
            QVERIFY2(std::abs(got[i].charX[k] - want[i].charX[k]) < 0.051f, qPrintable(QString::number(k)));
    }
}

LayoutBox box(int x0, int y0, int x1, int y1)
{
    LayoutBox b;
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x1;
    b.y1 = y1;
    return b;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name without the ending, which then runs once for each
// row.
class TstPictureTextLayer : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and removes its files at the end. As all tests write into
    // it, each one uses file names of its own.
    QTemporaryDir m_dir;

    // The functions under test take a std::string, so the name is turned into the bytes the
    // platform uses for file names.
    std::string path(const QString &name) const { return QFile::encodeName(m_dir.filePath(name)).toStdString(); }

private slots:
    void jpegRoundTrip_data();
    void jpegRoundTrip();
    void encodeDropsMalformedWords();
    void damagedPicturesGiveNoWords_data();
    void damagedPicturesGiveNoWords();
    void writeRefusesNonJpeg_data();
    void writeRefusesNonJpeg();
    void charactersGoToTheLineTheyOverlapMost();
    void lineText_data();
    void lineText();
    void leaderText_data();
    void leaderText();
    void textSimilarity_data();
    void textSimilarity();
    void sampleCheckSettles_data();
    void sampleCheckSettles();
    void sampleWaitsForReadingsThatCouldSettle();
};

void TstPictureTextLayer::jpegRoundTrip_data()
{
    // Some coordinates, such as 3.25 and 35.75, have more decimals than the payload keeps, so the
    // rows cover the rounding as well as the characters of several bytes.
    QTest::addColumn<std::vector<TextLayerWord>>("words");
    QTest::newRow("Vietnamese and Chinese")
        << std::vector<TextLayerWord>{word("Tiếng", 3.25, 10, 30.5), word("Việt", 70, 10, 30.5),
                                      word("臺灣銀行", 5, 35.75, 58, 24), word("1,234.5", 0, 0, 12)};
    // Over 64 KiB: the layer is split over several segments.
    std::vector<TextLayerWord> many;
    // From w1000ữ on a word has six characters and so twelve x values, which makes 36,000
    // coordinates for the last 3000 words alone. Positions repeat every 100 words, so many words
    // overlap, and they must still come back in the order given.
    for (int i = 0; i < 4000; ++i)
        many.push_back(word(QString("w%1ữ").arg(i), i % 100, i % 50, i % 50 + 9.5));
    QTest::newRow("several segments") << many;
}

void TstPictureTextLayer::jpegRoundTrip()
{
    QFETCH(std::vector<TextLayerWord>, words);
    const QString file = m_dir.filePath(QString("%1.jpeg").arg(QTest::currentDataTag()));
    QVERIFY(writeAll(file, jpegBytes()));
    // QFileInfo caches what it has read, so the size after the write is taken from a new object.
    const qint64 before = QFileInfo(file).size();
    QVERIFY(writePictureTextLayer(QFile::encodeName(file).toStdString(), words));
    const qint64 added = QFileInfo(file).size() - before;
    // Segment markers, lengths and tags come on top of the encoded words, so the file must grow by
    // more than the payload.
    QVERIFY(added > qint64(encodeTextLayer(words).size()));
    // A JPEG segment states its length in two bytes and can't pass 65535. A larger payload
    // therefore needs at least two segments, and the tag must be found in each of them.
    if (encodeTextLayer(words).size() > 65535)
        QVERIFY(readAll(file).count("GridliftText") >= 2);
    QVERIFY(!QFile::exists(file + ".text-part"));

    compareWords(readPictureTextLayer(QFile::encodeName(file).toStdString()), words);
    // The notes' writer gives the same words back.
    PictureNotes notes;
    notes.words = words;
    // A second picture under another name, so that the words read from it can only have come from
    // writePictureNotes.
    const QString rendered = m_dir.filePath(QString("rendered-%1.jpeg").arg(QTest::currentDataTag()));
    QVERIFY(writeAll(rendered, jpegBytes()));
    QVERIFY(writePictureNotes(QFile::encodeName(rendered).toStdString(), notes));
    const PictureNotes read = readPictureNotes(QFile::encodeName(rendered).toStdString());
    compareWords(read.words, words);
    // The picture itself is unharmed.
    QImageReader reader(file);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(120, 60));
    // JPEG is lossy, so the centre pixel is only asked to be darker than mid-grey, not black.
    QCOMPARE(image.pixelColor(60, 30).lightness() < 128, true);
}

void TstPictureTextLayer::encodeDropsMalformedWords()
{
    // The x list must hold exactly two values per character: "abc" needs 6 and is left with 5,
    // "ab" needs 4 and gets 6.
    TextLayerWord tooFewX = word("abc", 0, 0, 10);
    tooFewX.charX.pop_back();
    TextLayerWord tooManyX = word("ab", 0, 0, 10);
    tooManyX.charX.insert(tooManyX.charX.end(), {30, 40});
    // Blank, tab and newline inside a text, a wrong number of x values and an empty text each rule
    // a word out. Only that word is dropped; the good one at the end must still come through.
    const std::vector<TextLayerWord> words{word("two words", 0, 0, 10), word("tab\there", 0, 0, 10),
                                           word("new\nline", 0, 0, 10),   tooFewX,
                                           tooManyX,                       word("", 0, 0, 10),
                                           word("kept", 5, 1, 11)};
    compareWords(decodeTextLayer(encodeTextLayer(words)), {word("kept", 5, 1, 11)});
    // Việt counts as four and 臺 as one, although ệ and 臺 take three bytes each in UTF-8.
    QCOMPARE(utf8Length("Việt臺"), 5);

    // Nothing to carry: the picture is left as it was, and that is not a failure.
    const QString file = m_dir.filePath("nothing.jpeg");
    QVERIFY(writeAll(file, jpegBytes()));
    const QByteArray before = readAll(file);
    // "a b" is dropped for its blank, so no word is left to write. The call must still return true
    // and leave each byte as it was.
    QVERIFY(writePictureTextLayer(QFile::encodeName(file).toStdString(), {word("a b", 0, 0, 1)}));
    QCOMPARE(readAll(file), before);
}

void TstPictureTextLayer::damagedPicturesGiveNoWords_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all

    const QString file = m_dir.filePath("source.jpeg");
    QVERIFY(writeAll(file, jpegBytes()));
    // Enough words to need two segments, so that a cut can be placed in either of them.
    std::vector<TextLayerWord> many;
    for (int i = 0; i < 4000; ++i)
        many.push_back(word(QString("word%1").arg(i), 0, 0, 10));
    QVERIFY(writePictureTextLayer(QFile::encodeName(file).toStdString(), many));
    const QByteArray layered = readAll(file);
    // The search starts one past the first hit and so finds the tag of the second segment. indexOf
    // gives -1 if there is none, which the check below catches before the value is used for a cut.
    const int second = layered.indexOf("GridliftText", layered.indexOf("GridliftText") + 1);
    QVERIFY(second > 0);

    QTest::newRow("missing file") << QByteArray();
    // Empty but not null, so the test does write a file, one of zero bytes.
    QTest::newRow("empty file") << QByteArray("", 0);
    QTest::newRow("jpeg without layer") << jpegBytes();
    QTest::newRow("cut in the first segment") << layered.left(1000);
    // The first segment is whole here, yet its words must not be returned: a layer that breaks off
    // counts as no layer at all.
    QTest::newRow("cut in the second segment") << layered.left(second + 1000);
    // Starts again from a plain picture with a single word, so the file is far shorter than the
    // length that is forged below.
    QVERIFY(writeAll(file, jpegBytes()));
    QVERIFY(writePictureTextLayer(QFile::encodeName(file).toStdString(), {word("one", 0, 0, 10)}));
    QByteArray pastEnd = readAll(file);
    // The layer's segment follows the two bytes of the start marker directly: bytes 2 and 3 are
    // the APP15 marker, bytes 4 and 5 its length with the high byte first. 0xFFF0 makes that
    // length 65,520.
    QCOMPARE(pastEnd.mid(2, 2), QByteArray("\xFF\xEF", 2));
    pastEnd[4] = char(0xFF); // the layer's length now runs past the file's end
    pastEnd[5] = char(0xF0);
    QTest::newRow("segment length past the end") << pastEnd;
    QByteArray otherTag = layered;
    // Both tags are 12 characters long, so the segment lengths still fit and nothing but the tag
    // differs.
    otherTag.replace("GridliftText", "SomeoneElse!");
    QTest::newRow("other APP15 tag") << otherTag;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(20, 20, QImage::Format_RGB32).save(&buffer, "PNG");
        // A PNG that happens to hold the tag and a payload is still no JPEG.
        png += "GridliftText\0" "0 1 0 1\tx\n";
    }
    QTest::newRow("png") << png;
}

void TstPictureTextLayer::damagedPicturesGiveNoWords()
{
    QFETCH(QByteArray, content);
    const QString file = m_dir.filePath(QString("damaged-%1.jpeg").arg(QTest::currentDataTag()).replace(' ', '-'));
    // Null and empty are told apart here: a null content leaves the file uncreated, an empty one
    // is written.
    if (!content.isNull())
        QVERIFY(writeAll(file, content));
    const std::vector<TextLayerWord> words = readPictureTextLayer(QFile::encodeName(file).toStdString());
    QVERIFY2(words.empty(), qPrintable(QString("%1 words").arg(words.size())));
}

void TstPictureTextLayer::writeRefusesNonJpeg_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(20, 20, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    QTest::newRow("png") << png;
    QTest::newRow("text") << QByteArray("not a picture");
    // The right first two bytes with nothing after them: the start marker alone does not make a
    // picture that can be written to.
    QTest::newRow("lone start marker") << QByteArray("\xFF\xD8", 2);
}

void TstPictureTextLayer::writeRefusesNonJpeg()
{
    QFETCH(QByteArray, content);
    const QString file = m_dir.filePath(QString("refuse-%1.jpeg").arg(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(writeAll(file, content));
    // A refusal must have no effect on disk: the content stays the same and no ".text-part" file
    // is left beside it. For a name that does not exist, the call must not create the file either.
    QVERIFY(!writePictureTextLayer(QFile::encodeName(file).toStdString(), {word("x", 0, 0, 1)}));
    QCOMPARE(readAll(file), content);
    QVERIFY(!QFile::exists(file + ".text-part"));
    QVERIFY(!writePictureTextLayer(path("no-such-file.jpeg"), {word("x", 0, 0, 1)}));
    QVERIFY(!QFile::exists(m_dir.filePath("no-such-file.jpeg")));
}

void TstPictureTextLayer::charactersGoToTheLineTheyOverlapMost()
{
    // Two lines touching at y 40. "ab" straddles them, more of it in the lower one;
    // a word beside both lines and one in the gap between columns go nowhere.
    const std::vector<LayoutBox> lines{box(0, 0, 200, 40), box(0, 40, 200, 80), box(300, 0, 400, 40)};
    // "ab" runs from y 28 to 68, so 12 of its pixels lie in the upper line and 28 in the lower
    // one. "gap" starts at x 240, between the columns that end at 200 and begin at 300, and "far"
    // starts at 600, beyond all boxes.
    const std::vector<TextLayerWord> words{word("top", 10, 5, 35), word("ab", 10, 28, 68), word("low", 60, 45, 75),
                                           word("gap", 240, 5, 35), word("far", 600, 5, 35)};
    const std::vector<TextLayerMatch::LineText> got = TextLayerMatch(words, 1.0, 0.0, 700, 100).assign(lines);
    QCOMPARE(int(got.size()), 3);
    QCOMPARE(QString::fromStdString(got[0].text), QString("top"));
    QCOMPARE(QString::fromStdString(got[1].text), QString("ab low"));
    // Two characters of "ab" and three of "low"; the blank put between the words is not counted.
    QCOMPARE(got[1].chars, 5);
    QCOMPARE(QString::fromStdString(got[2].text), QString());
    QCOMPARE(got[2].chars, 0);

    // The layer is in picture pixels; the lines are in the working picture's.
    const std::vector<TextLayerMatch::LineText> scaled =
        TextLayerMatch({word("half", 10, 22, 38)}, 2.0, 0.0, 1400, 200).assign({box(0, 0, 200, 40), box(0, 40, 200, 80)});
    // The factor 2.0 takes y 22 to 38 to 44 to 76, inside the second line. Unscaled, the word
    // would have landed in the first.
    QCOMPARE(QString::fromStdString(scaled[1].text), QString("half"));
    QVERIFY(scaled[0].text.empty());
}

void TstPictureTextLayer::lineText_data()
{
    QTest::addColumn<std::vector<TextLayerWord>>("words");
    QTest::addColumn<QString>("text");
    // The share of the line's width that characters cover. First, Mid and Second have 14
    // characters of 9 pixels, so 126 of 200 or 0.63.
    QTest::addColumn<double>("coverage");
    // The line is 200 wide, 10 high; characters are 10 apart and 9 wide.
    QTest::newRow("words sorted left to right")
        << std::vector<TextLayerWord>{word("Second", 120, 0, 10), word("First", 0, 0, 10), word("Mid", 70, 0, 10)}
        << "First Mid Second" << 14 * 9 / 200.0;
    QTest::newRow("less than half covered") << std::vector<TextLayerWord>{word("12", 180, 0, 10)} << "12" << 18 / 200.0;
    // A letter drawn twice, a pixel apart, for a bold look is one letter.
    TextLayerWord bold = word("AAb", 0, 0, 10);
    // The first A covers 0 to 9, the second 1 to 10 and b 10 to 19. Together they reach from 0 to
    // 19, so the overlap is not counted twice.
    bold.charX = {0, 9, 1, 10, 10, 19};
    QTest::newRow("bold letter drawn twice") << std::vector<TextLayerWord>{bold} << "Ab" << 19 / 200.0;
    // Arabic: the rightmost word is read first; a word keeps its own character order.
    QTest::newRow("Arabic right to left")
        << std::vector<TextLayerWord>{word("عالم", 20, 0, 10), word("مرحبا", 120, 0, 10)}
        << QString::fromUtf8("مرحبا عالم") << 9 * 9 / 200.0;
    // The word at x 100 stands right of the number at 50 and is read first, while the digits of 12
    // keep their order.
    QTest::newRow("Arabic with a number")
        << std::vector<TextLayerWord>{word("السعر", 100, 0, 10), word("12", 50, 0, 10)}
        << QString::fromUtf8("السعر 12") << 7 * 9 / 200.0;
}

void TstPictureTextLayer::lineText()
{
    QFETCH(std::vector<TextLayerWord>, words);
    QFETCH(QString, text);
    QFETCH(double, coverage);
    const std::vector<TextLayerMatch::LineText> got =
        TextLayerMatch(words, 1.0, 0.0, 400, 20).assign({box(0, 0, 200, 10)});
    QCOMPARE(int(got.size()), 1);
    QCOMPARE(QString::fromStdString(got[0].text), text);
    QVERIFY2(std::abs(got[0].coverage - coverage) < 0.011, qPrintable(QString::number(got[0].coverage)));
}

void TstPictureTextLayer::leaderText_data()
{
    QTest::addColumn<std::vector<TextLayerWord>>("words");
    // Whether a blank goes before a period depends on the gap: one at 41 is 2 pixels after the
    // label's end at 39 and is attached, one at 60 is set apart.
    QTest::addColumn<QString>("text");
    // The line box runs on into a leader from x = 40 (the label "Male" ends at 39); 10 high.
    QTest::newRow("periods spelled as words stay, the first one attached")
        << std::vector<TextLayerWord>{word("Male", 0, 0, 10), word(".", 41, 0, 10, 3), word(".", 60, 0, 10, 3),
                                      word(".", 80, 0, 10, 3)}
        << "Male. . .";
    QTest::newRow("a word space before the leader")
        << std::vector<TextLayerWord>{word("Male", 0, 0, 10), word(".", 50, 0, 10, 3), word(".", 70, 0, 10, 3)}
        << "Male . .";
    // Six dots in a single word are taken as the leader itself and dropped, unlike the single
    // periods in the rows above.
    QTest::newRow("a run of dots is a drawn line")
        << std::vector<TextLayerWord>{word("Male", 0, 0, 10), word("......", 50, 0, 10, 5)} << "Male";
    // The period of "Male." begins at 40, where the leader does, but its word begins at 0 and is
    // kept whole.
    QTest::newRow("a word that starts before the leader keeps its period")
        << std::vector<TextLayerWord>{word("Male.", 0, 0, 10), word(".", 60, 0, 10, 3)} << "Male. .";
}

void TstPictureTextLayer::leaderText()
{
    QFETCH(std::vector<TextLayerWord>, words);
    QFETCH(QString, text);
    // The 40 passed with the box is the x at which the leader begins in that line.
    const std::vector<TextLayerMatch::LineText> got =
        TextLayerMatch(words, 1.0, 0.0, 400, 20).assign({box(0, 0, 200, 10)}, {40});
    QCOMPARE(QString::fromStdString(got[0].text), text);
}

void TstPictureTextLayer::textSimilarity_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("similarity");
    QTest::newRow("identical") << "Total 1,234" << "Total 1,234" << 1.0;
    QTest::newRow("case") << "TOTAL" << "total" << 1.0;
    QTest::newRow("punctuation and blanks ignored") << "(1,234.50)" << "1 23450" << 1.0;
    // One of four characters differs, which leaves 3/4.
    QTest::newRow("one character off") << "1234" << "1284" << 0.75;
    // The length of the longer text is the divisor: one edit in six characters gives 5/6.
    QTest::newRow("one character missing") << "Apples" << "Apple" << 5 / 6.0;
    // Case is folded but accents are not: ệ against e counts as a full difference, one in four.
    QTest::newRow("accent differs") << QString::fromUtf8("Việt") << "Viet" << 0.75;
    QTest::newRow("Chinese identical") << QString::fromUtf8("臺灣銀行") << QString::fromUtf8("臺灣銀行") << 1.0;
    QTest::newRow("unrelated") << "Text" << "Ufyu" << 0.0;
    QTest::newRow("one side empty") << "Text" << "" << 0.0;
    // Once punctuation is dropped both sides are empty. They count as equal, so the result is 1
    // where a division by the length would have none.
    QTest::newRow("neither has letters") << "--" << "" << 1.0;
}

void TstPictureTextLayer::textSimilarity()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, similarity);
    // The namespace has to be written out: inside this class the plain name means the test slot.
    // The second check swaps the arguments, as the result must not depend on their order.
    QVERIFY(std::abs(gridlift::textSimilarity(a.toStdString(), b.toStdString()) - similarity) < 1e-9);
    QVERIFY(std::abs(gridlift::textSimilarity(b.toStdString(), a.toStdString()) - similarity) < 1e-9);
}

namespace {

// A plan whose covered lines 0..n-1 are all samples, with the given layer texts.
LayerPlan samplePlan(const QStringList &layer)
{
    LayerPlan plan;
    for (int i = 0; i < layer.size(); ++i) {
        TextLayerMatch::LineText line;
        line.text = layer[i].toStdString();
        plan.layerText.push_back(line);
        // coveredLine has a flag for each line, covered and samples hold line indexes. All are
        // filled in the same step so that they agree.
        plan.coveredLine.push_back(true);
        plan.covered.push_back(size_t(i));
        plan.samples.push_back(size_t(i));
    }
    plan.useLayer = true;
    return plan;
}

} // namespace

void TstPictureTextLayer::sampleCheckSettles_data()
{
    QTest::addColumn<QStringList>("layer");
    QTest::addColumn<QStringList>("readings"); // of the samples, in the order they come back
    QTest::addColumn<int>("settledAfter");     // readings until settled; -1: never
    // Six samples need an agreement of 0.6 x 6 = 3.6. In the disagreeing row Pr0gram is worth at
    // most 6/7 and $1.2M a full 1, and the others add next to nothing, so the sum stays well
    // below. Five samples need 3.0, which three matches only equal, and to settle early the sum
    // must pass it.
    const QStringList six{"Program", "$0.44M", "$0.9M", "$1.2M", "$2.88M", "Federal Risk Authorization"};
    // Four of six perfect readings reach 0.6 x 6; the rest need not be read.
    QTest::newRow("agreeing") << six << QStringList{"Program", "$0.44M", "$0.9M", "$1.2M", "x", "y"} << 4;
    // Agreement is judged on the whole sample: a layer of the wrong characters never settles.
    QTest::newRow("disagreeing") << six << QStringList{"Pr0gram", "xyz", "qq", "$1.2M", "abc", "def"} << -1;
    // Exactly 0.6 of the sample agrees: layerAgrees takes it, the check waits for all of it.
    QTest::newRow("at the bound") << QStringList{"ab", "cd", "ef", "gh", "ij"} << QStringList{"ab", "cd", "ef", "x", "y"} << -1;
}

void TstPictureTextLayer::sampleCheckSettles()
{
    QFETCH(QStringList, layer);
    QFETCH(QStringList, readings);
    QFETCH(int, settledAfter);
    const LayerPlan plan = samplePlan(layer);
    LayerSampleCheck check(plan);
    // One entry for each line. Samples that are not read keep an empty text, so layerAgrees below
    // has to reach its verdict from the readings made so far.
    std::vector<OcrEnginePool::Text> texts(size_t(layer.size()));
    int read = 0;
    for (int i = 0; i < readings.size(); ++i) {
        QVERIFY(check.checks(size_t(i)));
        // start refuses once the check has settled, which ends the loop; each start that is
        // granted is followed by its finish.
        if (!check.start(size_t(i)))
            break;
        const std::string text = readings[i].toStdString();
        texts[size_t(i)].text = text;
        check.finish(size_t(i), &text);
        ++read;
    }
    QCOMPARE(check.settled() ? read : -1, settledAfter);
    // Without a settlement all readings must have been made, with one none beyond it.
    QCOMPARE(read, settledAfter < 0 ? int(readings.size()) : settledAfter);
    // Settled: the layer is taken whatever the unread samples would have said (here: nothing).
    if (settledAfter >= 0)
        QVERIFY(layerAgrees(plan, texts));
    // An index past the last line is no sample, so there is nothing to check for it.
    QVERIFY(!check.checks(size_t(layer.size())));
}

void TstPictureTextLayer::sampleWaitsForReadingsThatCouldSettle()
{
    const LayerPlan plan = samplePlan({"a1", "b2", "c3", "d4", "e5", "f6"});
    LayerSampleCheck check(plan);
    for (size_t i = 0; i < 3; ++i) {
        QVERIFY(check.start(i));
        const std::string text = plan.layerText[i].text;
        check.finish(i, &text);
    }
    // Three agree (3 of the 3.6 needed); the fourth being read could settle it, so the
    // fifth waits for it, and is not read once it has.
    QVERIFY(check.start(3));
    // std::launch::async forces a real thread; a deferred call would not run until get() and
    // wait_for would not report a timeout. The lambda refers to check, which is declared earlier
    // and so outlives the future.
    std::future<bool> fifth = std::async(std::launch::async, [&check] { return check.start(4); });
    // Still blocked after 100 ms. Had start(4) returned at once, with either answer, the state
    // would be ready.
    QCOMPARE(fifth.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    const std::string text = plan.layerText[3].text;
    // The fourth match brings the sum to 4, past 3.6. This wakes the waiting thread, whose start
    // then returns false.
    check.finish(3, &text);
    QCOMPARE(fifth.get(), false);
    QVERIFY(check.settled());
}

// The class with Q_OBJECT is defined in this .cpp, so the code moc generates for it is included
// here, after the full definition.
QTEST_MAIN(TstPictureTextLayer)
#include "tst_picturetextlayer.moc"
