/*
 * Estimates how high each stored row must be from a fixed table of relative glyph widths, without
 * asking a font engine. fitRows walks the stored cells, takes font size and wrap flag from the
 * cell's format, and has lineCount turn the text into lines, which lineHeight turns into points.
 * Widths are in pixels and heights in points; kPointsPerPixel links the two. The column width
 * cache lives only within one fitRows run.
 */
#include "OrbRowAutoFit.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPointsPerPixel = 0.75;       // 96 dpi
constexpr double kDefaultFontSize = 11.0;
constexpr double kDigitPixelsAtDefault = 7.0;  // digit width of 11-point text
constexpr double kLineHeightPerPoint = 15.0 / 11.0;

bool isWide(uint code)
{
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF)
        || (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF)
        || (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60)
        || (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
}

// Glyph width in digit widths.
double glyphUnits(uint code)
{
    // The order of the tests matters: fullwidth capitals, 'I' and 'M' are upper case too and would
    // get 1.15 if isUpper came first.
    if (isWide(code))
        return 2.0;
    if (code == ' ')
        return 0.45;
    static const QString narrow = QStringLiteral("iljI!|.,:;'`ftr()[]");
    static const QString broad = QStringLiteral("mwMW@%");
    // A QChar holds one UTF-16 unit, so a code point above 0xFFFF becomes a null character,
    // matches neither list and counts 1.0.
    const QChar ch = code < 0x10000 ? QChar(ushort(code)) : QChar();
    if (narrow.contains(ch))
        return 0.55;
    if (broad.contains(ch))
        return 1.5;
    if (ch.isUpper())
        return 1.15;
    return 1.0;
}

double digitPixels(double fontSize)
{
    return kDigitPixelsAtDefault * fontSize / kDefaultFontSize;
}

QVector<uint> codePoints(const QString &text)
{
    return text.toUcs4();
}

// Greedy word wrap: words break at blanks, wide characters may break anywhere,
// and a word longer than the line is split between characters.
int wrappedLines(const QString &paragraph, double fontSize, double width)
{
    const QVector<uint> codes = codePoints(paragraph);
    if (codes.isEmpty())
        return 1;
    const double unit = digitPixels(fontSize);
    const double space = glyphUnits(' ') * unit;
    int lines = 1;
    double used = 0.0;     // width of the current line
    double word = 0.0;     // width of the word being collected
    bool lineHasWord = false;
    // The gap counts only between two words on the same line. At 11 points "aaaa bbbb" needs 28 +
    // 3.15 + 28 = 59.15 pixels: one line at width 60, two at width 59.
    auto placeWord = [&](double wordWidth, double gap) {
        if (!lineHasWord) {
            used = wordWidth;
            lineHasWord = true;
        } else if (used + gap + wordWidth <= width) {
            used += gap + wordWidth;
        } else {
            ++lines;
            used = wordWidth;
        }
        // A word wider than the line runs on over further lines.
        while (used > width && width > 0.0 && used > unit) {
            // A 150-pixel word at width 59 leaves 91, then 32, so it takes three lines. The loop
            // condition rules out a zero width, which would never shrink used, and ends the split
            // once no more than one digit width is left.
            ++lines;
            used -= width;
        }
    };
    double pendingGap = 0.0;
    for (uint code : codes) {
        if (code == ' ' || code == '\t') {
            // The finished word is placed with the gap before it; the blank just read opens the
            // next gap. Trailing blanks never add a line.
            if (word > 0.0) {
                placeWord(word, pendingGap);
                word = 0.0;
                pendingGap = 0.0;
            }
            pendingGap += space;
            continue;
        }
        const double glyph = glyphUnits(code) * unit;
        if (isWide(code)) {
            if (word > 0.0) {
                placeWord(word, pendingGap);
                word = 0.0;
                pendingGap = 0.0;
            }
            placeWord(glyph, pendingGap);
            pendingGap = 0.0;
            continue;
        }
        word += glyph;
    }
    if (word > 0.0)
        placeWord(word, pendingGap);
    return lines;
}

double roundToPixel(double points)
{
    // Rounds up so that the line is never lower than asked: 10-point text needs 13.64 points, or
    // 18.18 pixels, and gets 19 pixels, 14.25 points. The 1e-9 keeps a floating-point error in an
    // exact multiple from costing one more pixel.
    return std::ceil(points / kPointsPerPixel - 1e-9) * kPointsPerPixel;
}

QString cellText(libxl::ISheetT<wchar_t> *sheet, int row, int col, libxl::CellType type)
{
    if (type == libxl::CellText) {
        const wchar_t *text = sheet->readStr(row, col);
        return text ? QString::fromWCharArray(text) : QString();
    }
    return QStringLiteral("0");   // numbers, booleans and errors take one line
}

} // namespace

double OrbRowAutoFit::lineHeight(double fontSize)
{
    return roundToPixel(fontSize * kLineHeightPerPoint);
}

double OrbRowAutoFit::textWidth(const QString &text, double fontSize)
{
    double units = 0.0;
    for (uint code : codePoints(text))
        units += glyphUnits(code);
    return units * digitPixels(fontSize);
}

int OrbRowAutoFit::lineCount(const QString &text, double fontSize, bool wrap, double widthPixels)
{
    QString normalized = text;
    // CR LF has to go first; otherwise the next replacement would turn it into two breaks. Empty
    // text still yields one paragraph, hence one line.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    if (!wrap)
        return paragraphs.size();
    int lines = 0;
    for (const QString &paragraph : paragraphs)
        lines += wrappedLines(paragraph, fontSize, widthPixels);
    return lines;
}

double OrbRowAutoFit::columnPixels(double width, double defaultFontSize)
{
    // The unit is a digit of the default font, not of the cell's: width 10 at 11 points gives 70
    // pixels, room for only five digits of 22-point text.
    return width * digitPixels(defaultFontSize);
}

void OrbRowAutoFit::fitRows(libxl::IBookT<wchar_t> *book, libxl::ISheetT<wchar_t> *sheet)
{
    if (!book || !sheet)
        return;
    libxl::IFontT<wchar_t> *defaultFont = book->defaultFont();
    const double defaultSize = defaultFont && defaultFont->size() > 0 ? defaultFont->size() : kDefaultFontSize;
    // Only stored rows and cells are visited: one cell in the last column or
    // row of a sheet costs no more than any other.
    QHash<int, double> columnWidth;
    auto widthOf = [&](int c) {
        auto it = columnWidth.constFind(c);
        if (it != columnWidth.constEnd())
            return *it;
        double width = sheet->colWidth(c);
        if (width < 0)
            width = sheet->defaultColWidth();
        return *columnWidth.insert(c, columnPixels(std::max(0.0, width), defaultSize));
    };

    for (int r = sheet->nextStoredRow(0); r >= 0; r = sheet->nextStoredRow(r + 1)) {
        double height = 0.0;
        for (int c = sheet->nextStoredCol(r, 0); c >= 0; c = sheet->nextStoredCol(r, c + 1)) {
            const libxl::CellType type = sheet->cellType(r, c);
            if (type == libxl::CellEmpty || type == libxl::CellBlank)
                continue;
            int rowFirst = 0, rowLast = 0, colFirst = 0, colLast = 0;
            if (sheet->getMerge(r, c, &rowFirst, &rowLast, &colFirst, &colLast))
                continue;
            libxl::IFormatT<wchar_t> *format = sheet->cellFormat(r, c);
            libxl::IFontT<wchar_t> *font = format ? format->font() : nullptr;
            const double size = font && font->size() > 0 ? font->size() : defaultSize;
            const bool wrap = format && format->wrap();
            const int lines = lineCount(cellText(sheet, r, c, type), size, wrap, widthOf(c));
            height = std::max(height, lines * lineHeight(size));
        }
        // setRow takes height, format and hidden flag together, so the latter two are read first
        // and passed back.
        libxl::IFormatT<wchar_t> *rowFormat = sheet->rowFormat(r);
        const bool hidden = sheet->rowHidden(r);
        // A negative height gives the row back the sheet's default height.
        sheet->setRow(r, height > 0.0 ? std::min(height, maxRowHeight) : -1.0, rowFormat, hidden);
    }
}
