// The faster pixel operations against the Leptonica functions they stand in for: the
// results must be the same bit for bit, at the picture's edges and for any brick size.
#include <LayoutStages.h>
#include <PixelOps.h>

#include <leptonica/allheaders.h>

#include <QRandomGenerator>
#include <QtTest>

using namespace gridlift;

namespace {

// A 1 bpp picture of random blobs and lines at about the given ink share, with its
// padding bits set, which no operation may read as ink.
PixPtr randomBinary(int w, int h, double ink, quint32 seed)
{
    // The seed fixes the whole picture, so a mismatch shows up again on the next run.
    QRandomGenerator random(seed);
    PixPtr pix(pixCreate(w, h, 1));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (random.generateDouble() < ink)
                pixSetPixel(pix.get(), x, y, 1);
        }
    }
    // Long runs both ways, so that openings keep something.
    for (int k = 0; k < 6; ++k) {
        // Six full rows and six full columns, whatever the ink share; even at 0.0 the picture
        // would not be blank.
        const int y = random.bounded(h), x = random.bounded(w);
        for (int i = 0; i < w; ++i)
            pixSetPixel(pix.get(), i, y, 1);
        for (int j = 0; j < h; ++j)
            pixSetPixel(pix.get(), x, j, 1);
    }
    const int wpl = pixGetWpl(pix.get());
    // Rows are padded to whole 32-bit words, with the leftmost pixel in the highest bit. At width
    // 33 the last word holds one pixel, and the shift by 1 sets the 31 bits below it. At a
    // multiple of 32 there is no padding, and a shift by 0 would turn the last 32 pixels of each
    // row to ink.
    if (w % 32 != 0) {
        for (int y = 0; y < h; ++y)
            pixGetData(pix.get())[y * wpl + wpl - 1] |= 0xffffffffu >> (w % 32);
    }
    return pix;
}

PixPtr randomGrey(int w, int h, quint32 seed)
{
    QRandomGenerator random(seed);
    PixPtr pix(pixCreate(w, h, 8));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            pixSetPixel(pix.get(), x, y, random.bounded(256));
    }
    return pix;
}

bool samePixels(Pix *a, Pix *b)
{
    l_int32 same = 0;
    // A null on either side counts as a difference, so two failed calls don't pass as a match.
    // pixEqual returns 0 when the comparison itself worked and gives the answer through its last
    // argument.
    return a && b && pixEqual(a, b, &same) == 0 && same;
}

using BrickOp = Pix *(*)(Pix *, Pix *, l_int32, l_int32);

} // namespace

// The tests hold no stored results: Leptonica computes the expected one at run time from the same
// input. Pictures are owned by PixPtr, while the BOX and BOXA objects are destroyed by hand.
class TstPixelOps : public QObject
{
    Q_OBJECT

private slots:
    // Runs before all other tests. Some inputs are too small or too dark for Leptonica to give a
    // result, and its messages about them would clutter the output.
    void initTestCase() { setMsgSeverity(L_SEVERITY_NONE); }
    void brickMorphologyMatches_data();
    void brickMorphologyMatches();
    void brickMorphologyInPlace();
    void componentBoxesMatch_data();
    void componentBoxesMatch();
    void greyHistogramMatches();
    void greyHistogramBinsStopAtFloatLimit();
    void rankGreyMatches();
    void greyDilationMatches();
    void greyDilationWithinBoxesMatches();
    void maskedPaintMatches();
    void stretchToWhiteMatches();
    void thresholdMatches();
    void greyScalingMatches();
    void backgroundMapMatches();
    void backgroundNormMatches();
};

void TstPixelOps::brickMorphologyMatches_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("ink");
    // Widths around word boundaries; the sizes cover 1, odd and even, one-way and
    // two-way bricks, and bricks wider than the picture.
    QTest::newRow("narrow") << 7 << 40 << 0.4;
    QTest::newRow("one word") << 32 << 33 << 0.5;
    QTest::newRow("word and a bit") << 33 << 31 << 0.6;
    QTest::newRow("wide sparse") << 301 << 97 << 0.1;
    QTest::newRow("wide dense") << 257 << 120 << 0.8;
    // 2049 is 64 words and one pixel, so the last word of each row holds a single pixel, in the
    // largest picture of the table.
    QTest::newRow("large, in bands") << 2049 << 1001 << 0.3;
}

void TstPixelOps::brickMorphologyMatches()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, ink);
    // The seed comes from the size, so each row has its own picture, the same in every run.
    const PixPtr src = randomBinary(width, height, ink, quint32(width * 31 + height));
    // Width, then height. 33, 64 and 65 lie at or just past a word's 32 or 64 bits, where shifts
    // carry over into further words. {400, 1} is wider than all the pictures but the 2049 one, and
    // {1, 300} taller than all but the same one.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 5}, {5, 1}, {4, 4}, {3, 3},
                                         {36, 24}, {84, 1}, {1, 46}, {33, 1}, {64, 1}, {1, 65}, {84, 11},
                                         {400, 1}, {1, 300}};
    // Both columns have the same signature, so one loop can run the four operations over all
    // sizes.
    const struct {
        const char *name;
        BrickOp ours;
        BrickOp theirs;
    } ops[] = {{"dilate", dilateBrick, pixDilateBrick},
               {"erode", erodeBrick, pixErodeBrick},
               {"open", openBrick, pixOpenBrick},
               {"close", closeBrick, pixCloseBrick}};
    for (const auto &op : ops) {
        for (const auto &[h, v] : sizes) {
            // With no destination the operations return a new picture and leave src alone, so it
            // can serve for all 68 combinations.
            PixPtr expected(op.theirs(nullptr, src.get(), h, v));
            PixPtr got(op.ours(nullptr, src.get(), h, v));
            QVERIFY2(samePixels(expected.get(), got.get()), qPrintable(QString("%1 %2x%3").arg(op.name).arg(h).arg(v)));
        }
    }
}

void TstPixelOps::brickMorphologyInPlace()
{
    const PixPtr src = randomBinary(123, 77, 0.5, 3);
    PixPtr expected(pixCloseBrick(nullptr, src.get(), 5, 1));
    // A copy, because closing in place overwrites its input; src is needed again below.
    PixPtr inPlace(pixCopy(nullptr, src.get()));
    // The call must return the destination itself. That pointer is already owned by inPlace and so
    // must not go into a second PixPtr.
    QCOMPARE(closeBrick(inPlace.get(), inPlace.get(), 5, 1), inPlace.get());
    QVERIFY(samePixels(expected.get(), inPlace.get()));
    // Into another picture of the same size.
    PixPtr other(pixCreate(123, 77, 1));
    // Starting from all ink shows whether the operation writes every pixel: one it left out would
    // stay black.
    pixSetAll(other.get());
    QCOMPARE(dilateBrick(other.get(), src.get(), 3, 3), other.get());
    PixPtr dilated(pixDilateBrick(nullptr, src.get(), 3, 3));
    QVERIFY(samePixels(dilated.get(), other.get()));
}

void TstPixelOps::componentBoxesMatch_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("ink");
    // Ink 0.0 selects a blank picture in the test, as randomBinary would still draw its lines.
    QTest::newRow("empty") << 40 << 30 << 0.0;
    QTest::newRow("specks") << 97 << 61 << 0.05;
    QTest::newRow("joined") << 130 << 70 << 0.45;
    QTest::newRow("word edges") << 64 << 33 << 0.3;
    // One pixel in each 32-bit word, with 31 padding bits set beside it that must not widen a box.
    QTest::newRow("one column") << 1 << 50 << 0.5;
}

void TstPixelOps::componentBoxesMatch()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, ink);
    // Blobs, diagonal touches and lines across the picture; the order matters as well.
    const PixPtr binary = ink == 0.0 ? PixPtr(pixCreate(width, height, 1)) : randomBinary(width, height, ink, quint32(width + 7 * height));
    // 8 stands for connectivity over corners too: two pixels that touch only diagonally share one
    // box.
    BOXA *boxa = pixConnCompBB(binary.get(), 8);
    const std::vector<LayoutBox> got = connectedBoxes(binary.get());
    // A null boxa counts as no components, so the blank picture must give an empty vector.
    QCOMPARE(int(got.size()), boxa ? boxaGetCount(boxa) : 0);
    for (int i = 0; i < int(got.size()); ++i) {
        l_int32 x, y, w, h;
        boxaGetBoxGeometry(boxa, i, &x, &y, &w, &h);
        // Boxes are compared index by index, so connectedBoxes has to list them in Leptonica's
        // order and not just find the same set.
        QCOMPARE(got[i].x0, x);
        QCOMPARE(got[i].y0, y);
        QCOMPARE(got[i].width(), w);
        QCOMPARE(got[i].height(), h);
    }
    boxaDestroy(&boxa);
    // Keeping the small ones, at sizes that keep none, some and all.
    for (const auto &[w, h] : {std::pair<int, int>{1, 1}, {3, 2}, {5, 5}, {1000, 1000}}) {
        l_int32 changed = 0;
        // IF_BOTH with LTE keeps a component only if its width is at most w and its height at most
        // h. At {3, 2} a piece 3 wide and 3 high goes.
        PixPtr expected(pixSelectBySize(binary.get(), w, h, 8, L_SELECT_IF_BOTH, L_SELECT_IF_LTE, &changed));
        PixPtr small(selectSmallComponents(binary.get(), w, h));
        QVERIFY2(samePixels(expected.get(), small.get()), qPrintable(QString("%1x%2").arg(w).arg(h)));
    }
}

void TstPixelOps::greyHistogramMatches()
{
    // At width 97 a row takes 25 words of four pixels, which leaves 3 padding bytes. Counting them
    // would raise the bin of grey 0 and the total.
    for (const auto &[w, h] : {std::pair<int, int>{1, 1}, {3, 5}, {97, 61}, {256, 16}}) {
        const PixPtr grey = randomGrey(w, h, quint32(w + h));
        double ours[256], theirs[256];
        const double total = greyHistogram(grey.get(), ours);
        const double expected = histogramCounts(pixGetGrayHistogram(grey.get(), 1), theirs);
        // The factor 1 makes Leptonica count every pixel instead of a sample. histogramCounts
        // spreads its result over the 256 bins and returns the total.
        QCOMPARE(total, expected);
        for (int v = 0; v < 256; ++v)
            QCOMPARE(ours[v], theirs[v]);
    }
}

void TstPixelOps::rankGreyMatches()
{
    // Random greys, one grey, two greys (a rank falling on a bin's edge), and a mid-grey
    // block on paper as the shading the rule finder measures.
    std::vector<PixPtr> pictures;
    pictures.push_back(randomGrey(97, 61, 7));
    pictures.push_back(randomGrey(1, 1, 3));
    pictures.emplace_back(pixCreate(40, 10, 8));
    pixSetAllArbitrary(pictures.back().get(), 180);
    pictures.emplace_back(pixCreate(40, 10, 8));
    pixSetAllArbitrary(pictures.back().get(), 255);
    // Covers 200 of the 400 pixels, so rank 0.5 falls exactly between grey 30 and grey 255, where
    // a rounding difference would change the answer.
    BOX *half = boxCreate(0, 0, 20, 10);
    pixSetInRectArbitrary(pictures.back().get(), half, 30);
    boxDestroy(&half);
    pictures.emplace_back(pixCreate(300, 50, 8));
    pixSetAllArbitrary(pictures.back().get(), 250);
    // 250 x 37 is 9250 of 15,000 pixels, about 0.62. Ranks up to 0.5 thus fall in the block's 200
    // and 0.77 in the paper's 250.
    BOX *block = boxCreate(20, 5, 250, 37);
    pixSetInRectArbitrary(pictures.back().get(), block, 200);
    boxDestroy(&block);
    for (size_t i = 0; i < pictures.size(); ++i) {
        for (float rank : {0.0f, 0.3f, 0.5f, 0.77f, 1.0f}) {
            l_uint32 ours = 0, theirs = 0;
            QVERIFY(rankGrey(pictures[i].get(), rank, &ours));
            // Leptonica returns 0 on success, whereas rankGrey returns true.
            QCOMPARE(pixGetRankValue(pictures[i].get(), 1, rank, &theirs), 0);
            QVERIFY2(ours == theirs, qPrintable(QString("picture %1 rank %2: %3, not %4").arg(i).arg(rank).arg(ours).arg(theirs)));
        }
    }
}

void TstPixelOps::greyHistogramBinsStopAtFloatLimit()
{
    // More white pixels than a float counts one by one.
    PixPtr grey(pixCreate(4200, 4100, 8));
    pixSetAll(grey.get());
    pixSetPixel(grey.get(), 5, 5, 0);
    double ours[256], theirs[256];
    QCOMPARE(greyHistogram(grey.get(), ours), histogramCounts(pixGetGrayHistogram(grey.get(), 1), theirs));
    QCOMPARE(ours[255], theirs[255]);
    // The limit applies to each bin by itself: the one black pixel is still counted.
    QCOMPARE(ours[0], 1.0);
}

void TstPixelOps::greyDilationMatches()
{
    const PixPtr grey = randomGrey(203, 71, 11);
    // Leptonica raises an even size to the next odd one, so {4, 1} must act like {5, 1}. {250, 3}
    // is wider than the picture and {3, 90} higher.
    for (const auto &[h, v] : {std::pair<int, int>{1, 1}, {3, 3}, {13, 13}, {4, 1}, {1, 7}, {5, 2}, {250, 3}, {3, 90}}) {
        PixPtr expected(pixDilateGray(grey.get(), h, v));
        PixPtr got(dilateGrey(grey.get(), h, v));
        QVERIFY2(samePixels(expected.get(), got.get()), qPrintable(QString("%1x%2").arg(h).arg(v)));
    }
}

void TstPixelOps::greyDilationWithinBoxesMatches()
{
    const PixPtr grey = randomGrey(203, 71, 13);
    const int w = pixGetWidth(grey.get()), h = pixGetHeight(grey.get());
    // Inside, at the corners, overlapping, beyond the edge; then boxes reaching over the whole picture.
    const std::vector<LayoutBox> few{{40, 20, 47, 26}, {0, 0, 3, 2}, {198, 66, 203, 71}, {44, 23, 60, 30}, {200, 30, 230, 40}};
    const std::vector<LayoutBox> whole{{0, 0, 203, 71}};
    for (const auto &[size, boxes] : {std::pair<int, std::vector<LayoutBox>>{15, few}, {4, few}, {15, whole}}) {
        PixPtr expected(pixDilateGray(grey.get(), size, size));
        // The last argument is a margin in pixels around each box within which the result must
        // hold as well.
        PixPtr got(dilateGreyWithin(grey.get(), size, size, boxes, 1));
        QVERIFY(got);
        for (const LayoutBox &b : boxes) {
            // Only the boxes and their margin are compared, since nothing is asked of the pixels
            // elsewhere. {40, 20, 47, 26} is checked over x 39 to 47 and y 19 to 26; the clamps
            // keep boxes at or beyond the edge inside the picture.
            for (int y = std::max(0, b.y0 - 1); y < std::min(h, b.y1 + 1); ++y) {
                for (int x = std::max(0, b.x0 - 1); x < std::min(w, b.x1 + 1); ++x) {
                    l_uint32 want = 0, have = 0;
                    pixGetPixel(expected.get(), x, y, &want);
                    pixGetPixel(got.get(), x, y, &have);
                    QVERIFY2(want == have, qPrintable(QString("size %1 at %2,%3").arg(size).arg(x).arg(y)));
                }
            }
        }
    }
}

void TstPixelOps::maskedPaintMatches()
{
    // Widths around whole words; the masks carry ink in their padding bits, and one is
    // smaller than the picture.
    for (const auto &[w, h] : {std::pair<int, int>{31, 9}, {32, 7}, {97, 40}}) {
        const PixPtr grey = randomGrey(w, h, quint32(w));
        // Another seed than grey's, so that a pixel taken from the wrong picture shows up.
        const PixPtr source = randomGrey(w, h, quint32(w + 1));
        // The smaller mask lies at the top left corner. The last 5 columns and 3 rows have no mask
        // over them and must stay as they were.
        for (const PixPtr &mask : {randomBinary(w, h, 0.3, quint32(w + 2)), randomBinary(w - 5, h - 3, 0.5, quint32(w))}) {
            PixPtr expected(pixCopy(nullptr, grey.get())), got(pixCopy(nullptr, grey.get()));
            pixSetMasked(expected.get(), mask.get(), 255);
            setMasked(got.get(), mask.get(), 255);
            QVERIFY2(samePixels(expected.get(), got.get()), qPrintable(QString("set %1x%2").arg(w).arg(h)));
            // Combining is compared only for the mask that has the picture's size.
            if (pixGetWidth(mask.get()) != w)
                continue;
            PixPtr combined(pixCopy(nullptr, grey.get())), ours(pixCopy(nullptr, grey.get()));
            pixCombineMasked(combined.get(), source.get(), mask.get());
            combineMasked(ours.get(), source.get(), mask.get());
            QVERIFY2(samePixels(combined.get(), ours.get()), qPrintable(QString("combine %1x%2").arg(w).arg(h)));
        }
    }
}

void TstPixelOps::thresholdMatches()
{
    // Widths around whole words of 32 and 16 pixels; levels at both ends.
    for (const auto &[w, h] : {std::pair<int, int>{1, 1}, {15, 2}, {16, 3}, {31, 4}, {32, 5}, {33, 6}, {95, 7}, {203, 71}}) {
        const PixPtr grey = randomGrey(w, h, quint32(7 * w + h));
        pixSetResolution(grey.get(), 300, 300);
        // Pixels below the level become ink: level 0 gives a blank picture and level 256 one that
        // is all ink. 256 does not fit in a byte, so it must not wrap round to 0.
        for (const int level : {0, 1, 127, 128, 200, 255, 256}) {
            PixPtr expected(pixThresholdToBinary(grey.get(), level));
            PixPtr got(thresholdToBinary(grey.get(), level));
            QVERIFY2(samePixels(expected.get(), got.get()), qPrintable(QString("%1x%2 below %3").arg(w).arg(h).arg(level)));
            // pixEqual does not look at the resolution, so that it is carried over needs its own
            // check.
            QCOMPARE(pixGetXRes(got.get()), 300);
        }
    }
}

void TstPixelOps::stretchToWhiteMatches()
{
    for (const int paper : {150, 201, 254}) {
        const PixPtr grey = randomGrey(37, 23, quint32(paper));
        PixPtr expected(pixCopy(nullptr, grey.get()));
        // With gamma 1 this is a straight stretch from 0..paper to 0..255. At paper 201 a grey of
        // 201 or more turns white, and 0 stays 0.
        pixGammaTRC(expected.get(), expected.get(), 1.0f, 0, paper);
        PixPtr got(pixCopy(nullptr, grey.get()));
        stretchToWhite(got.get(), paper);
        QVERIFY(samePixels(expected.get(), got.get()));
    }
}

void TstPixelOps::greyScalingMatches()
{
    // Reductions from 0.02 to 0.7 (area mapped, sharpened above 0.2), in one part and in
    // several; enlargements, the tallest in bands of rows on several threads.
    for (const auto &[w, h] : {std::pair<int, int>{1, 1}, {2, 3}, {7, 5}, {97, 61}, {256, 17}, {120, 401}, {1001, 333}}) {
        const PixPtr grey = randomGrey(w, h, quint32(3 * w + h));
        pixSetResolution(grey.get(), 150, 150);
        for (const float scale : {0.02f, 0.03f, 0.15f, 0.2f, 0.21f, 0.3f, 0.394f, 0.4283f, 0.5f, 0.625f, 0.6813f, 0.6999f, 0.7f,
                                  0.8f, 1.2f, 1.3333f, 1.4f, 1.5f, 1.7f, 2.0f, 2.5f, 3.0f, 3.3f, 4.0f}) {
            PixPtr expected(pixScale(grey.get(), scale, scale));
            // The last argument runs from 1 to 4 and changes with the scale: 0.5 gives 1 + 5 % 4 =
            // 2, and 2.0 gives 1 + 20 % 4 = 1. The number of parts must not show in the result.
            PixPtr got(scaleGrey(grey.get(), scale, 1 + int(scale * 10) % 4));
            if (!expected) { // too small to shrink
                QVERIFY(!got);
                continue;
            }
            QVERIFY2(samePixels(expected.get(), got.get()), qPrintable(QString("%1x%2 at %3").arg(w).arg(h).arg(scale)));
            // Compared with Leptonica's value and not with 150, because scaling changes the
            // resolution too.
            QCOMPARE(pixGetXRes(got.get()), pixGetXRes(expected.get()));
        }
    }
}

void TstPixelOps::backgroundMapMatches()
{
    // Random greys (partial tiles, tiles without enough paper), a picture all ink (no map),
    // and strokes on darkening paper large enough for the tiles to be measured in bands.
    std::vector<PixPtr> pictures;
    pictures.push_back(randomGrey(97, 61, 11));
    pictures.push_back(randomGrey(10, 250, 3));
    // A new picture is all zeros, which is black at 8 bpp, so no tile has a pixel of background.
    pictures.emplace_back(pixCreate(120, 90, 8));
    pictures.emplace_back(pixCreate(1733, 1300, 8));
    // The paper falls from 250 at the top left to 250 - 86 - 21 = 143 at the bottom right, so it
    // stays above the threshold of 100 everywhere.
    for (int y = 0; y < 1300; ++y) {
        for (int x = 0; x < 1733; ++x)
            pixSetPixel(pictures.back().get(), x, y, 250 - x / 20 - y / 60 - ((x / 7 + y / 11) % 9 == 0 ? 150 : 0));
    }
    for (const PixPtr &picture : pictures) {
        // A 4 x 4 tile has 16 pixels, fewer than the 50 asked for as a minimum count, so that case
        // must be handled as Leptonica does. A 40 wide tile does not fit even once into the
        // picture 10 pixels wide.
        for (const auto &[sx, sy] : {std::pair<int, int>{10, 15}, {4, 4}, {16, 7}, {40, 30}}) {
            // Stays null if no map can be made. Otherwise it holds a new picture, which expected
            // takes over below.
            Pix *theirs = nullptr;
            pixGetBackgroundGrayMap(picture.get(), nullptr, sx, sy, 100, 50, &theirs);
            PixPtr expected(theirs);
            PixPtr got(backgroundGreyMap(picture.get(), sx, sy, 100, 50));
            const QString what = QString("%1x%2, tiles %3x%4").arg(pixGetWidth(picture.get())).arg(pixGetHeight(picture.get())).arg(sx).arg(sy);
            // Either both give a map or neither does; the pixels are compared only if there is
            // one.
            QVERIFY2(bool(expected) == bool(got), qPrintable(what));
            QVERIFY2(!expected || samePixels(expected.get(), got.get()), qPrintable(what));
        }
    }
}

void TstPixelOps::backgroundNormMatches()
{
    // Random greys (partial tiles at the right and bottom, tiles without enough paper), and
    // dark strokes on paper that darkens across the picture, tall enough for several bands.
    std::vector<PixPtr> pictures;
    // At tiles of 10 x 15 this leaves 7 columns and 1 row over beside the 9 x 4 whole tiles.
    pictures.push_back(randomGrey(97, 61, 11));
    pictures.emplace_back(pixCreate(333, 1200, 8));
    // The paper falls from 250 to 250 - 41 - 19 = 190, and a stroke is 150 darker, at least 40.
    // The threshold of 100 thus parts ink from paper over the whole picture.
    for (int y = 0; y < 1200; ++y) {
        for (int x = 0; x < 333; ++x)
            pixSetPixel(pictures.back().get(), x, y, 250 - x / 8 - y / 60 - ((x / 7 + y / 11) % 9 == 0 ? 150 : 0));
    }
    for (const PixPtr &picture : pictures) {
        for (const auto &[sx, sy] : {std::pair<int, int>{10, 15}, {4, 4}, {16, 7}}) {
            // The numbers after the tile size must be the same in both calls, as the map, its
            // smoothing and the target grey all shape the result.
            PixPtr expected(pixBackgroundNorm(picture.get(), nullptr, nullptr, sx, sy, 100, 50, 200, 2, 1));
            PixPtr got(backgroundNorm(picture.get(), sx, sy, 100, 50, 200, 2, 1));
            QVERIFY2(samePixels(expected.get(), got.get()),
                     qPrintable(QString("%1x%2, tiles %3x%4").arg(pixGetWidth(picture.get())).arg(pixGetHeight(picture.get())).arg(sx).arg(sy)));
        }
    }
}

// No application object is created, as these tests need neither an event loop nor a GUI.
QTEST_APPLESS_MAIN(TstPixelOps)
#include "tst_pixelops.moc"
