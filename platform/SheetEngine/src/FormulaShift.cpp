/*
 * Rewrites formula text as it would read in another cell, in one left-to-right scan that copies
 * quoted text, bracketed spans and ordinary tokens and moves the tokens that parse as a cell
 * reference. shiftFormula cuts out the tokens, parseRef decides whether a token is a reference,
 * and colName turns the moved column back into letters. Rows and columns are zero-based in the
 * code and one-based in the text. parseCellRef puts a lone reference through the same parser.
 */
#include "FormulaShift.h"

#include <cctype>

namespace sheetengine {

namespace {
constexpr int MaxRow = 1048575;
constexpr int MaxCol = 16383;

// Dot, dollar and backslash count as token characters so that a name such as TAX.B2 stays whole
// and fails parseRef, instead of having its B2 tail moved.
bool isIdent(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == '\\';
}

std::string colName(int col)
{
    std::string s;
    // Letters have no zero digit, hence the n - 1 in both places. Column 27 starts with n = 28,
    // gives B, then n = 1 gives A in front: AB.
    for (int n = col + 1; n > 0; n = (n - 1) / 26)
        s.insert(s.begin(), char('A' + (n - 1) % 26));
    return s;
}

// Parses [$]LETTERS[$]DIGITS; answers false when token is anything else.
bool parseRef(const std::string &t, bool *absCol, int *col, bool *absRow, int *row)
{
    size_t i = 0;
    *absCol = i < t.size() && t[i] == '$';
    if (*absCol)
        ++i;
    int c = 0, letters = 0;
    while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) {
        c = c * 26 + (std::toupper(static_cast<unsigned char>(t[i])) - 'A' + 1);
        ++i;
        if (++letters > 3)
            return false;
    }
    if (letters == 0)
        return false;
    *absRow = i < t.size() && t[i] == '$';
    if (*absRow)
        ++i;
    long r = 0;
    int digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
        r = r * 10 + (t[i] - '0');
        ++i;
        // Seven digits at most keep r well inside int for the cast below.
        if (++digits > 7)
            return false;
    }
    // The test of i refuses trailing characters, as in A1B. c is still one-based here, hence
    // MaxCol + 1.
    if (digits == 0 || i != t.size() || r < 1 || c > MaxCol + 1)
        return false;
    *col = c - 1;
    *row = int(r - 1);
    return true;
}
} // namespace

bool parseCellRef(const char *text, size_t size, int *row, int *col)
{
    bool a, b;
    // For $B$3 the answer is false although row and col have already been written.
    return parseRef(std::string(text, size), &a, col, &b, row) && !a && !b;
}

std::string shiftFormula(const std::string &f, int rowDelta, int colDelta)
{
    std::string out;
    out.reserve(f.size() + 8);
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == '"' || c == '\'') {
            // String literal or quoted sheet name: copied as is ("" / '' escape the quote).
            size_t j = i + 1;
            while (j < f.size()) {
                if (f[j] == c) {
                    if (j + 1 < f.size() && f[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // j stands on the closing quote. Without one, j equals f.size(), append cuts the count
            // to what is left, and i passes the end, which stops the scan.
            out.append(f, i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == '[') {
            const size_t j = f.find(']', i);
            const size_t end = j == std::string::npos ? f.size() : j + 1;
            out.append(f, i, end - i);
            i = end;
            continue;
        }
        if (!isIdent(c)) {
            out += c;
            ++i;
            continue;
        }
        size_t j = i;
        while (j < f.size() && isIdent(f[j]))
            ++j;
        const std::string token = f.substr(i, j - i);
        size_t k = j;
        while (k < f.size() && f[k] == ' ')
            ++k;
        // LOG10 would parse as column LOG, row 10; the parenthesis after it marks a function name,
        // which must stay.
        const bool isCall = k < f.size() && f[k] == '(';
        const bool afterDigit = i > 0 && std::isdigit(static_cast<unsigned char>(f[i - 1]));
        bool absCol, absRow;
        int col, row;
        if (!isCall && !afterDigit && parseRef(token, &absCol, &col, &absRow, &row)) {
            // With rowDelta 2 and colDelta 1, B3 becomes C5 and B$3 becomes C$3.
            const int newCol = absCol ? col : col + colDelta;
            const int newRow = absRow ? row : row + rowDelta;
            if (newCol < 0 || newCol > MaxCol || newRow < 0 || newRow > MaxRow) {
                out += "#REF!";
            } else {
                if (absCol) out += '$';
                out += colName(newCol);
                if (absRow) out += '$';
                out += std::to_string(newRow + 1);
            }
        } else {
            out += token;
        }
        i = j;
    }
    return out;
}

} // namespace sheetengine
