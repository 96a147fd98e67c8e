/*
 * Scores a recognised table against an expected one in two ways: cell by cell at equal positions,
 * and by which filled cells follow each other, which tolerates shifted rows or columns.
 * scoreTables trims both grids first; that also makes them rectangular, which the relation search
 * relies on. Both measures use parseNumber to let written amounts meet numeric cells. readCsvGrid
 * supplies grids whose cells are all text.
 */
#include "TableScore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <cmath>
#include <optional>

namespace {

// Separators go first, then a currency sign, brackets and the percent sign. "(1,250)" becomes
// -1250 and "(12.5%)" becomes -0.125; text that is no number gives nullopt.
std::optional<double> parseNumber(QString t)
{
    t = t.trimmed().remove(',').remove(' ');
    for (const QString &sign : {QStringLiteral("$"), QStringLiteral("€"), QStringLiteral("£")}) {
        if (t.startsWith(sign))
            t = t.mid(sign.size());
    }
    bool neg = false;
    if (t.startsWith('(') && t.endsWith(')')) {
        neg = true;
        t = t.mid(1, t.size() - 2);
    }
    const bool pct = t.endsWith('%');
    if (pct)
        t.chop(1);
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (neg)
        v = -v;
    return pct ? v / 100.0 : v;
}

bool isNumber(const QVariant &v)
{
    return v.type() == QVariant::Double || v.type() == QVariant::Int;
}

bool sameCell(const QString &expected, const QVariant &got)
{
    if (!got.isValid() || (!isNumber(got) && got.toString().isEmpty()))
        return normalisedText(expected).isEmpty();
    if (isNumber(got)) {
        const auto v = parseNumber(expected);
        if (!v)
            return false;
        const double g = got.toDouble();
        // The tolerance is relative above 1 and absolute below: 2,000,000 may differ by 0.002. An
        // expected "12%" parses as 0.12 but also accepts 12, for a cell that holds the percentage
        // itself.
        return std::abs(*v - g) <= 1e-9 * std::max(1.0, std::abs(*v))
            || (expected.trimmed().endsWith('%') && std::abs(*v * 100 - g) < 1e-6);
    }
    return normalisedText(expected) == normalisedText(got);
}

// Leading blank rows and columns stay, since cells are compared by position.
Grid trimmed(Grid grid)
{
    auto empty = [](const QVariant &v) { return !isNumber(v) && normalisedText(v).isEmpty(); };
    while (!grid.isEmpty()) {
        bool allEmpty = true;
        for (const QVariant &v : grid.last())
            allEmpty = allEmpty && empty(v);
        if (!allEmpty)
            break;
        grid.removeLast();
    }
    int w = 0;
    for (const auto &row : grid)
        w = std::max(w, int(row.size()));
    // Short rows are padded with invalid, hence blank, cells so that row[w - 1] below exists in
    // each row.
    for (auto &row : grid)
        row.resize(w);
    while (w > 0) {
        bool allEmpty = true;
        for (const auto &row : grid)
            allEmpty = allEmpty && empty(row[w - 1]);
        if (!allEmpty)
            break;
        --w;
        for (auto &row : grid)
            row.resize(w);
    }
    return grid;
}

// A number and text that writes it share a key: 0.12 and "12%" both give n:0.12, rounded to six
// decimals. The prefix keeps other text apart.
QString relationKey(const QVariant &v)
{
    if (isNumber(v))
        return QStringLiteral("n:%1").arg(std::round(v.toDouble() * 1e6) / 1e6, 0, 'g', 15);
    const auto n = parseNumber(v.toString());
    if (n)
        return QStringLiteral("n:%1").arg(std::round(*n * 1e6) / 1e6, 0, 'g', 15);
    return "s:" + normalisedText(v);
}

// Pairs each filled cell with the next filled one to its right (d = 0) and below (d = 1), skipping
// blanks: a row of a, blank, b pairs a with b. Keys hold no position, and a repeated pair counts
// once.
QSet<QString> relations(const Grid &grid)
{
    QSet<QString> rel;
    const int R = grid.size();
    const int C = R ? grid[0].size() : 0;
    auto empty = [&](int r, int c) { return !isNumber(grid[r][c]) && normalisedText(grid[r][c]).isEmpty(); };
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < C; ++c) {
            if (empty(r, c))
                continue;
            for (int d = 0; d < 2; ++d) {
                int rr = r + (d ? 1 : 0);
                int cc = c + (d ? 0 : 1);
                while (rr < R && cc < C && empty(rr, cc)) {
                    rr += d ? 1 : 0;
                    cc += d ? 0 : 1;
                }
                if (rr < R && cc < C)
                    rel.insert(relationKey(grid[r][c]) + "\x1f" + relationKey(grid[rr][cc]) + "\x1f"
                               + QString::number(d));
            }
        }
    }
    return rel;
}

} // namespace

QString normalisedText(const QVariant &v)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return v.toString().replace(spaces, QStringLiteral(" ")).trimmed();
}

Grid readCsvGrid(const QString &path, bool *ok)
{
    Grid grid;
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return grid;
    const QString text = QString::fromUtf8(file.readAll());
    QVector<QVariant> row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == '"') {
                // Inside quotes a doubled quote stands for one; both must be consumed together or
                // the field would close early.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            row.append(field);
            field.clear();
        } else if (ch == '\n' || ch == '\r') {
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            row.append(field);
            field.clear();
            grid.append(row);
            row.clear();
        } else {
            field += ch;
        }
    }
    // Keeps a last line that has no line break; after a final break both are empty and no extra
    // row appears.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        grid.append(row);
    }
    return grid;
}

TableScore scoreTables(const Grid &expectedIn, const Grid &gotIn)
{
    TableScore s;
    const Grid E = trimmed(expectedIn);
    const Grid G = trimmed(gotIn);
    s.sameShape = E.size() == G.size() && (E.isEmpty() || E[0].size() == G[0].size());
    for (int r = 0; r < E.size(); ++r) {
        for (int c = 0; c < E[r].size(); ++c) {
            const QString e = E[r][c].toString();
            if (normalisedText(e).isEmpty())
                continue;
            ++s.expectedCells;
            const QVariant g = r < G.size() && c < G[r].size() ? G[r][c] : QVariant();
            s.matchedCells += sameCell(e, g);
        }
    }
    const QSet<QString> re = relations(E);
    const QSet<QString> rg = relations(G);
    const int tp = (re & rg).size();
    // With 4 expected relations, 5 recognised and 3 shared, precision is 0.6, recall 0.75 and the
    // F1 about 0.667. A table with one filled cell has no relations and scores 0.
    const double p = rg.isEmpty() ? 0.0 : double(tp) / rg.size();
    const double rc = re.isEmpty() ? 0.0 : double(tp) / re.size();
    s.adjacencyF1 = p + rc > 0 ? 2 * p * rc / (p + rc) : 0.0;
    s.exact = s.sameShape && s.matchedCells == s.expectedCells;
    return s;
}
