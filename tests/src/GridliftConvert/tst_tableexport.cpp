/*
 * Builds one small table in memory and compares its CSV, Markdown and JSON exports with exact
 * expected values. The tests share no state: each calls sample() for a fresh table, so their order
 * does not matter. The same 2 by 2 table puts a merged heading, text with special characters and a
 * formatted number through the three exporters.
 */
#include <TableExport.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

TableExport::Cell text(const QString &value)
{
    TableExport::Cell cell;
    cell.type = TableExport::Cell::Text;
    cell.text = value;
    return cell;
}

// Two rows: a heading spanning both columns, then a text with every CSV
// special character beside a number.
TableExport::Table sample()
{
    TableExport::Table table;
    table.rows = 2;
    table.columns = 2;
    table.cells = QVector<QVector<TableExport::Cell>>(2, QVector<TableExport::Cell>(2));
    table.cells[0][0] = text("Héading");
    table.cells[0][0].colSpan = 2;
    // A merge takes two marks that must agree: colSpan on the cell that shows the text, and
    // covered on the cell it hides.
    table.cells[0][1].covered = true;
    table.cells[1][0] = text("a, \"b\"\nc|d");
    table.cells[1][1].type = TableExport::Cell::Number;
    table.cells[1][1].number = 0.125;
    table.cells[1][1].text = "0.125";
    table.cells[1][1].numFormat = "0.0%";
    return table;
}

} // namespace

class tst_TableExport : public QObject
{
    Q_OBJECT

private slots:
    void csvQuotesAsRfc4180()
    {
        // The covered cell still yields an empty field, so both rows keep two columns. The line
        // feed inside the quoted field stays bare while rows end in CRLF.
        QCOMPARE(QString::fromUtf8(TableExport::toCsv(sample())),
                 QString::fromUtf8("Héading,\r\n\"a, \"\"b\"\"\nc|d\",0.125\r\n"));
    }

    void markdownEscapesPipesAndBreaks()
    {
        QCOMPARE(QString::fromUtf8(TableExport::toMarkdown(sample())),
                 QString::fromUtf8("| Héading |  |\n| --- | --- |\n| a, \"b\"<br>c\\|d | 0.125 |\n"));
    }

    void jsonCarriesSpansTypesAndFormats()
    {
        const QJsonObject root = QJsonDocument::fromJson(TableExport::toJson(sample())).object();
        QCOMPARE(root.value("rows").toInt(), 2);
        const QJsonArray rows = root.value("cells").toArray();
        QCOMPARE(rows.at(0).toArray().size(), 1); // the covered cell is left out
        const QJsonObject heading = rows.at(0).toArray().at(0).toObject();
        QCOMPARE(heading.value("colSpan").toInt(), 2);
        const QJsonObject number = rows.at(1).toArray().at(1).toObject();
        QCOMPARE(number.value("type").toString(), QString("number"));
        QCOMPARE(number.value("value").toDouble(), 0.125);
        QCOMPARE(number.value("format").toString(), QString("0.0%"));
    }
};

QTEST_GUILESS_MAIN(tst_TableExport)
#include "tst_tableexport.moc"
