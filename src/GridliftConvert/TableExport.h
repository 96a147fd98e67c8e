#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// A recognised table read back from its workbook sheet, and written as the
// text formats data people use: CSV (RFC 4180, UTF-8), JSON and Markdown.
namespace TableExport {

enum class Format { Xlsx, Csv, Json, Markdown };

// "xlsx", "csv", "json", "md"; false for another name.
bool parseFormat(const QString &name, Format *format);
QString suffix(Format format);

struct Cell
{
    enum Type { Empty, Text, Number, Boolean, Error };
    Type type = Empty;
    QString text;       // the value as text (numbers in the C locale, shortest exact form)
    double number = 0;  // for Number and Boolean
    QString numFormat;  // the number format's code; empty for General
    int rowSpan = 1;    // > 1 or colSpan > 1: the top-left cell of a merged range
    int colSpan = 1;
    bool covered = false; // inside a merged range, not its top-left cell
};

struct Table
{
    int rows = 0;
    int columns = 0;
    QVector<QVector<Cell>> cells; // rows x columns
};

// Every sheet of the workbook, in order (each the used range from A1); false with
// *error set when it cannot be read or has no sheet.
bool readSheets(const QString &workbook, QVector<Table> *tables, QString *error);

QByteArray toCsv(const Table &table);
// {"rows": R, "columns": C, "cells": [[{"row", "column", "value", "type", "rowSpan", "colSpan", "format"}...]...]}
QByteArray toJson(const Table &table);
QByteArray toMarkdown(const Table &table);
QByteArray render(const Table &table, Format format);

} // namespace TableExport
