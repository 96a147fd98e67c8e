/*
 * Turns the text of one table cell into a typed value, and for numbers into a number format that
 * shows the amount much as it was written. Parentheses, sign, currency and percent are peeled off
 * from the outside inwards; the rest must be digits, commas and points, whose roles are then
 * settled before conversion. The result is marked as text early on, so a check that fails simply
 * returns it, and number and format are filled in only after all checks have passed.
 */
#include "CellValue.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace gridlift {

namespace {

std::string trimmed(const std::string &s)
{
    size_t b = 0;
    size_t e = s.size();
    // The cast matters for UTF-8 bytes, because isspace is undefined for negative char values.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool startsWith(const std::string &s, size_t pos, const std::string &prefix)
{
    // A string shorter than the prefix just compares unequal, but pos must not exceed s.size() or
    // compare throws.
    return s.compare(pos, prefix.size(), prefix) == 0;
}

// Currency signs written before the amount, longest first.
const char *const kCurrencies[] = {"R$", "US$", "Rp", "\xE2\x82\xAC" /* € */, "\xC2\xA3" /* £ */,
                                   "\xC2\xA5" /* ¥ */, "\xE2\x82\xAB" /* ₫ */, "$"};

const char *const kMinusSigns[] = {"-", "\xE2\x88\x92" /* − */};

// Checks digit grouping: first group 1-3 digits, then groups of exactly 3.
bool validGrouping(const std::string &intPart, char sep)
{
    size_t start = 0;
    bool first = true;
    // The <= lets an empty group after a trailing separator be seen and refused: "1,.5" arrives
    // here as "1,", whose second group has length 0.
    while (start <= intPart.size()) {
        size_t end = intPart.find(sep, start);
        if (end == std::string::npos)
            end = intPart.size();
        const size_t len = end - start;
        if (first ? (len < 1 || len > 3) : len != 3)
            return false;
        first = false;
        if (end == intPart.size())
            break;
        start = end + 1;
    }
    return true;
}

bool allDigits(const std::string &s)
{
    if (s.empty())
        return false;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string quotedLiteral(const std::string &text)
{
    return "\"" + text + "\"";
}

} // namespace

CellValue parseCellValue(const std::string &input, bool decimalComma)
{
    CellValue result;
    std::string s = trimmed(input);
    if (s.empty())
        return result;
    result.type = CellValueType::Text;

    bool negative = false;
    bool parentheses = false;
    // The size test leaves "()" alone, so it ends up as text.
    if (s.size() > 2 && s.front() == '(' && s.back() == ')') {
        parentheses = true;
        negative = true;
        s = trimmed(s.substr(1, s.size() - 2));
    }
    for (const char *minus : kMinusSigns) {
        // Only one mark of negativity is taken. "(-5)" keeps its minus here and fails the
        // character check below, staying text.
        if (!negative && startsWith(s, 0, minus)) {
            negative = true;
            s = trimmed(s.substr(std::string(minus).size()));
            break;
        }
    }
    std::string currency;
    for (const char *sign : kCurrencies) {
        if (startsWith(s, 0, sign)) {
            currency = sign;
            s = trimmed(s.substr(currency.size()));
            break;
        }
    }
    // "$-12" and "$(12)" are written too.
    if (!negative && !currency.empty()) {
        if (s.size() > 2 && s.front() == '(' && s.back() == ')') {
            parentheses = true;
            negative = true;
            s = trimmed(s.substr(1, s.size() - 2));
        } else if (startsWith(s, 0, "-")) {
            negative = true;
            s = trimmed(s.substr(1));
        }
    }
    bool percent = false;
    if (!s.empty() && s.back() == '%') {
        percent = true;
        s = trimmed(s.substr(0, s.size() - 1));
    }
    if (s.empty() || (percent && !currency.empty()))
        return result;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != ',' && c != '.')
            return result;
    }
    // Forms such as ".5" and "5." stay text.
    if (!std::isdigit(static_cast<unsigned char>(s.front())) || !std::isdigit(static_cast<unsigned char>(s.back())))
        return result;

    const size_t commas = std::count(s.begin(), s.end(), ',');
    const size_t dots = std::count(s.begin(), s.end(), '.');
    char decimalSep = 0;
    char groupSep = 0;
    if (commas && dots) {
        // With both signs present, the one furthest right is the decimal: "1.234,56" gives a
        // decimal comma and grouping points, whatever decimalComma says.
        decimalSep = s.rfind(',') > s.rfind('.') ? ',' : '.';
        groupSep = decimalSep == ',' ? '.' : ',';
        if (std::count(s.begin(), s.end(), decimalSep) != 1)
            return result;
    } else if (commas || dots) {
        const char sep = commas ? ',' : '.';
        const size_t count = commas ? commas : dots;
        const size_t last = s.rfind(sep);
        const bool threeAfter = s.size() - last - 1 == 3;
        // A repeated separator can only be grouping. "12.05.2024" takes this path too and then
        // stays text, as its second group has two digits.
        if (count > 1) {
            groupSep = sep;
        } else if (!threeAfter) {
            decimalSep = sep;
        } else {
            // "1,234" / "1.234": the language decides, unless the digits before the
            // separator cannot be a first group of thousands ("1234,567", "0,125").
            const std::string lead = s.substr(0, last);
            const bool sepIsDecimal = decimalComma ? sep == ',' : sep == '.';
            if (sepIsDecimal || lead.size() > 3 || lead == "0")
                decimalSep = sep;
            else
                groupSep = sep;
        }
    }
    std::string intPart = s;
    std::string fracPart;
    if (decimalSep) {
        const size_t pos = s.find(decimalSep);
        intPart = s.substr(0, pos);
        fracPart = s.substr(pos + 1);
        if (!allDigits(fracPart))
            return result;
    }
    const bool grouped = groupSep != 0;
    if (grouped) {
        // Grouping has to be checked before the separators are removed, since their positions are
        // lost afterwards.
        if (!validGrouping(intPart, groupSep))
            return result;
        std::string digits;
        for (char c : intPart) {
            if (c != groupSep)
                digits += c;
        }
        intPart = digits;
    }
    if (!allDigits(intPart))
        return result;
    // Identifiers such as "007" or "0123" keep their zeros as text.
    if (intPart.size() > 1 && intPart.front() == '0')
        return result;
    // A double holds any 15 significant decimal digits faithfully; longer digit strings could
    // change, so they remain text.
    if (intPart.size() + fracPart.size() > 15)
        return result;

    double value = std::strtod((intPart + (fracPart.empty() ? "" : "." + fracPart)).c_str(), nullptr);
    if (negative)
        value = -value;
    // "12.5%" is stored as 0.125, and the percent format scales it back for display.
    if (percent)
        value /= 100.0;

    // The format is written with comma and point even if the input used them the other way round:
    // "1.234,50" gives "#,##0.00".
    std::string format = grouped ? "#,##0" : "0";
    // One zero per decimal written keeps trailing zeros visible, so "12.50" gets "0.00".
    if (!fracPart.empty())
        format += "." + std::string(fracPart.size(), '0');
    if (percent)
        format += "%";
    if (!currency.empty())
        format = quotedLiteral(currency) + format;
    // This comes last because the negative section repeats the whole format, currency included:
    // "(1,234.50)" becomes -1234.5 with "#,##0.00;(#,##0.00)".
    if (parentheses)
        format = format + ";(" + format + ")";

    result.type = CellValueType::Number;
    result.number = value;
    // A plain integer needs no format of its own.
    result.numberFormat = format == "0" ? std::string() : format;
    return result;
}

} // namespace gridlift
