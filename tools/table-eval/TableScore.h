#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

// Compares a recognised grid with an expected one the way the table scorer does:
// whitespace runs collapsed, a numeric cell matches the number its expected text
// writes, empty trailing rows and columns ignored.
struct TableScore {
    int expectedCells = 0; // non-empty expected cells
    int matchedCells = 0;
    bool sameShape = false;
    bool exact = false;
    double adjacencyF1 = 0.0;
    double cellAccuracy() const { return expectedCells ? double(matchedCells) / expectedCells : 1.0; }
};

using Grid = QVector<QVector<QVariant>>; // QString or double cells

Grid readCsvGrid(const QString &path, bool *ok);
TableScore scoreTables(const Grid &expected, const Grid &got);
QString normalisedText(const QVariant &v);
