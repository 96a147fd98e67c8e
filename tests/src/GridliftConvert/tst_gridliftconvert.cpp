// End to end: gridlift-convert from the document to the filed workbook, read back with openpyxl.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Outcome of one converter process. exitCode stays -1 if it could not start, ran too long or
// crashed, which matches none of the codes the tests expect: 0, 2, 3 or 4.
struct Run
{
    int exitCode = -1;
    QString out, err;
    QString lastLine() const
    {
        const QStringList lines = out.trimmed().split('\n');
        return lines.isEmpty() ? QString() : lines.last().trimmed();
    }
};

QByteArray digest(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, while a readable one gives 32 bytes even when it is
    // empty, so a file that vanished between two calls shows as a change.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QString cellText(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers lose their fraction so that 12 compares as "12" whether the workbook holds
        // a number or text; 4.5 stays "4.5". Other fractions are cut to six significant digits,
        // QString::number's default.
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    return v.toVariant().toString().simplified();
}

// A one-page A4 PDF in points: paragraphs of running text and, with tables, two ruled
// tables between them (prices, then regions).
bool writeDocument(const QString &path, bool tables)
{
    QPdfWriter pdf(path);
    // Layout settings come before the painter starts the first page. At 72 dots per inch one
    // painter unit is one point, and with no margins the origin is the page's corner, so the
    // numbers below are PDF points.
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(72);
    QPainter p(&pdf);
    // Inactive when the file cannot be written, for instance because its folder is missing;
    // QPdfWriter creates no folders.
    if (!p.isActive())
        return false;
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(10);
    p.setFont(font);
    const QString prose = QStringLiteral("The committee reviewed the annual figures and found that most regions "
                                         "reported their data on time while a few needed reminders.");
    int y = 80;
    // Both lambdas move the shared y down past what they drew. The first paragraph's 4 lines take
    // it from 80 to 80 + 4 * 13 + 20 = 152, the baseline of the first table's header.
    auto paragraph = [&](int lines) {
        for (int i = 0; i < lines; ++i, y += 13)
            p.drawText(72, y, prose);
        y += 20;
    };
    auto table = [&](const QVector<QStringList> &rows, const QVector<int> &widths) {
        for (const QStringList &cells : rows) {
            int x = 72;
            for (int c = 0; c < cells.size(); ++c) {
                // y is the text baseline, so the box runs from 12 above it to 5 below. Its height
                // equals the row step of 17, which makes the boxes of neighbouring rows share a
                // line and the rows form one ruled grid. widths needs an entry for each cell.
                p.drawRect(x, y - 12, widths[c], 17);
                p.drawText(x + 5, y, cells[c]);
                x += widths[c];
            }
            y += 17;
        }
        y += 24;
    };
    paragraph(4);
    if (tables) {
        table({{"Item", "Quantity", "Price"}, {"Paper", "12", "4.50"}, {"Pencils", "40", "0.25"}, {"Folders", "7", "2.10"}},
              {120, 90, 90});
        paragraph(3);
        table({{"Region", "Reported"}, {"North", "Yes"}, {"South", "Yes"}, {"East", "Late"}, {"West", "No"}}, {110, 110});
    }
    paragraph(5);
    return p.end();
}

QString firstLineOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine()).trimmed() : QString();
}

} // namespace

// Drives the converter as a separate program and judges it by exit code, both output streams and
// the files it leaves. The codes expected are 0 for success, 2 for bad input or a document that
// fails, 3 for a result that cannot be filed and 4 for no table found.
class tst_GridliftConvert : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_settings, m_tmp;

    Run convert(const QStringList &arguments)
    {
        QProcess process;
        // The child inherits the normal environment with two replacements, so that it reads the
        // settings written by initTestCase and puts temporary files into a folder the tests can
        // inspect.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("GRIDLIFT_SETTINGS_FILE", m_settings);
        env.insert("TMPDIR", m_tmp); // to see that the rendered picture does not stay
        process.setProcessEnvironment(env);
        process.start(GRIDLIFT_CONVERT, arguments);
        Run run;
        // Three minutes at most. False also means the program could not be started; in both cases
        // the untouched Run goes back.
        if (!process.waitForFinished(180000)) {
            process.kill();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // The workbook's active sheet, and with expectedCsv how many expected cells it matches.
    QJsonObject readWorkbook(const QString &path, const QString &expectedCsv = QString())
    {
        // The script prints JSON. On failure its error text is logged and an empty object
        // returned; sheet counts then read as 0 and cells as empty strings, so the caller's
        // comparisons fail without a check of their own.
        QProcess python;
        QStringList arguments{READ_WORKBOOK, path};
        if (!expectedCsv.isEmpty())
            arguments << expectedCsv;
        python.start(PYTHON3, arguments);
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            qWarning() << python.readAllStandardError();
            return QJsonObject();
        }
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }

    // Row and column count from 0, with row 0 the header. Positions past the end of the sheet give
    // an empty string, the same as an empty cell.
    QString cell(const QJsonObject &book, int row, int column)
    {
        const QJsonArray rows = book.value("cells").toArray();
        if (row >= rows.size())
            return QString();
        const QJsonArray cells = rows.at(row).toArray();
        return column < cells.size() ? cellText(cells.at(column)) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_settings = m_dir.filePath("config/Gridlift.ini");
        m_tmp = m_dir.filePath("tmp");
        QVERIFY(QDir().mkpath(m_tmp));
        QDir().mkpath(m_dir.filePath("config"));
        QFile settings(m_settings);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The save path is a decoy: conversions that file a workbook name their own folder, and
        // sampleTableTwice checks that this one was not created. The text reaches the disk when
        // settings goes out of scope, before the first converter starts.
        settings.write("[Option]\nLanguage=English\nSavePath=/nonexistent/should-not-be-used\n");
    }

    void help()
    {
        const Run run = convert({"--help"});
        QCOMPARE(run.exitCode, 0);
        for (const char *word : {"--page", "--area", "--languages", "--save-dir", "DOCUMENT"})
            QVERIFY2(run.out.contains(word), word);
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QString sample = GRIDLIFT_SAMPLE_TABLE;
        QTest::newRow("no document") << QStringList{};
        QTest::newRow("no jobs") << QStringList{"--jobs", "0", sample};
        QTest::newRow("pages malformed") << QStringList{"--pages", "2-1", sample};
        QTest::newRow("unknown format") << QStringList{"--format", "ods", sample};
        QTest::newRow("workbook to standard output") << QStringList{"--output", "-", sample};
        QTest::newRow("missing document") << QStringList{m_dir.filePath("none.pdf")};
        QTest::newRow("page 0") << QStringList{"--page", "0", sample};
        QTest::newRow("page past the end") << QStringList{"--page", "2", sample};
        QTest::newRow("area with three numbers") << QStringList{"--area", "1,2,3", sample};
        QTest::newRow("area of no width") << QStringList{"--area", "10,10,0,50", sample};
        QTest::newRow("area off the page") << QStringList{"--area", "5000,5000,10,10", sample};
        // NaN compares false with everything, so a plain test such as x < 0 does not stop it;
        // infinity passes a test for a positive width in the same way.
        QTest::newRow("area not a number") << QStringList{"--area", "nan,10,100,100", sample};
        QTest::newRow("area infinite") << QStringList{"--area", "10,10,inf,100", sample};
        QTest::newRow("area of a few points") << QStringList{"--area", "50,50,2,200", sample};
        QTest::newRow("unknown language") << QStringList{"--languages", "English,Klingon", sample};
        QTest::newRow("save folder is a file") << QStringList{"--save-dir", sample, sample};
        QTest::newRow("unknown option") << QStringList{"--frobnicate", "1", sample};
        QTest::newRow("not a document") << QStringList{GRIDLIFT_CONVERT};
    }
    void badInput()
    {
        QFETCH(QStringList, arguments);
        const Run run = convert(arguments);
        // All these cases share one contract: code 2, nothing on standard output, so a script that
        // reads paths from it gets none, and a single line of explanation on standard error.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(run.err.trimmed().count('\n'), 0); // one line
        QVERIFY(!run.err.trimmed().isEmpty());
    }

    // The sample table, twice: the second result is appended to the first workbook
    // as a new, active sheet. Settings and the temporary folder are left as they were.
    void sampleTableTwice()
    {
        const QByteArray settingsBefore = digest(m_settings);
        const QString save = m_dir.filePath("out/sample");
        const Run first = convert({"--save-dir", save, GRIDLIFT_SAMPLE_TABLE});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QCOMPARE(first.lastLine(), QDir(save).filePath("sample-table.xlsx"));
        QJsonObject book = readWorkbook(first.lastLine());
        QCOMPARE(book.value("sheets").toInt(), 1);
        QCOMPARE(cell(book, 0, 0), QString("Item"));
        QCOMPARE(cell(book, 0, 3), QString("Total"));
        QCOMPARE(cell(book, 1, 0), QString("Paper"));
        QCOMPARE(cell(book, 1, 1), QString("12"));
        QCOMPARE(cell(book, 5, 0), QString("Envelopes"));

        const Run second = convert({"--save-dir", save, GRIDLIFT_SAMPLE_TABLE});
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        QCOMPARE(second.lastLine(), first.lastLine());
        book = readWorkbook(second.lastLine());
        QCOMPARE(book.value("sheets").toInt(), 2);
        // The index counts from 0, so 1 is the appended sheet, and the cell read next comes from
        // that sheet because readWorkbook returns the active one.
        QCOMPARE(book.value("active").toInt(), 1);
        QCOMPARE(cell(book, 0, 0), QString("Item"));

        QCOMPARE(digest(m_settings), settingsBefore);
        QCOMPARE(QDir(m_tmp).entryList({"*.jpeg"}, QDir::Files), QStringList());
        QVERIFY(!QFile::exists("/nonexistent/should-not-be-used"));
    }

    // A folder is a batch: each document is converted, a damaged one fails alone,
    // the report says which, and the batch exits with the worst code.
    void batchOfFolder()
    {
        const QString folder = m_dir.filePath("batch");
        QVERIFY(QDir().mkpath(folder));
        for (const char *name : {"a.pdf", "b.pdf"})
            QVERIFY(QFile::copy(GRIDLIFT_SAMPLE_TABLE, folder + "/" + name));
        QFile damaged(folder + "/c.pdf");
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Starts like a PDF but has no objects or trailer behind the first line. Closing the file
        // matters, since the converter reads it while this object still exists and would otherwise
        // miss buffered text.
        damaged.write("%PDF-1.4 and nothing else");
        damaged.close();
        const QString save = m_dir.filePath("out/batch");
        const QString report = m_dir.filePath("batch-report.json");
        const Run run = convert({"--jobs", "2", "--save-dir", save, "--report", report, folder});
        QCOMPARE(run.exitCode, 2);
        // Two jobs may finish in either order, yet paths and report records are expected in the
        // order of the documents, which is why the damaged c.pdf is record 2.
        QCOMPARE(run.out.trimmed().split('\n'), (QStringList{save + "/a.xlsx", save + "/b.xlsx"}));
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray records = QJsonDocument::fromJson(file.readAll()).object().value("records").toArray();
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(2).toObject().value("code").toInt(), 2);
        QVERIFY(records.at(2).toObject().value("error").toString().contains("c.pdf"));
        QVERIFY(run.err.contains("c.pdf"));
    }

    // The other formats: one file per table, or the one table on standard output.
    void textFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("csv") << "csv" << "Item,Quantity,Unit price,Total";
        QTest::newRow("markdown") << "md" << "| Item | Quantity | Unit price | Total |";
        QTest::newRow("json") << "json" << "{";
    }
    void textFormats()
    {
        QFETCH(QString, format);
        QFETCH(QString, firstLine);
        const Run out = convert({"--format", format, "--output", "-", GRIDLIFT_SAMPLE_TABLE});
        QVERIFY2(out.exitCode == 0, qPrintable(out.err));
        QCOMPARE(out.out.split('\n').first().trimmed(), firstLine);
        const QString folder = m_dir.filePath("out/" + format);
        const Run files = convert({"--format", format, "--output", folder, GRIDLIFT_SAMPLE_TABLE});
        QVERIFY2(files.exitCode == 0, qPrintable(files.err));
        // With one table on the page the name ends in the page number, -p1; detectedTables shows
        // the further -t1 and -t2 used for two.
        QCOMPARE(files.lastLine(), folder + "/sample-table-p1." + format);
        QFile written(files.lastLine());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), out.out);
    }

    // What a document is comes from its content: a PDF under another name converts.
    // A save folder that cannot take the result fails with the reason, and the
    // recognised workbook is kept where the message says.
    void documentByContentAndUnfileableResult()
    {
        const QString renamed = m_dir.filePath("table.data");
        QVERIFY(QFile::copy(GRIDLIFT_SAMPLE_TABLE, renamed));
        const Run run = convert({"--save-dir", m_dir.filePath("out/renamed"), renamed});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.lastLine(), QDir(m_dir.filePath("out/renamed")).filePath("table.xlsx"));

        // A regular file stands where a folder would be needed, so creating blocker/below fails
        // for any user, which removed write permission would not ensure for root.
        const QString blocker = m_dir.filePath("blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const Run refused = convert({"--save-dir", blocker + "/below", GRIDLIFT_SAMPLE_TABLE});
        QCOMPARE(refused.exitCode, 3);
        QVERIFY(refused.out.isEmpty());
        const QRegularExpression kept("kept at (\\S+\\.xlsx)");
        const QRegularExpressionMatch match = kept.match(refused.err);
        QVERIFY2(match.hasMatch(), qPrintable(refused.err));
        QVERIFY(QFile::exists(match.captured(1)));
        QFile::remove(match.captured(1));
    }

    // Without --area every table of the page is found: --detect-only prints the areas in
    // reading order as --area takes them, an area printed converts that table, and a
    // conversion writes one file per table.
    void detectedTables()
    {
        const QString document = m_dir.filePath("two-tables.pdf");
        QVERIFY(writeDocument(document, true));
        const Run detect = convert({"--detect-only", document});
        QVERIFY2(detect.exitCode == 0, qPrintable(detect.err));
        const QStringList areas = detect.out.trimmed().split('\n');
        QCOMPARE(areas.size(), 2);
        const QRegularExpression number("^[0-9]+(\\.[0-9]+)?$");
        QVector<double> tops;
        for (const QString &area : areas) {
            const QStringList v = area.split(',');
            QCOMPARE(v.size(), 4);
            for (const QString &n : v)
                QVERIFY2(number.match(n).hasMatch(), qPrintable(area));
            // The order is x, y, width, height in points. A4 measures about 595.28 by 841.89, so
            // right and bottom edges may reach the page border but not pass it.
            QVERIFY(v[0].toDouble() + v[2].toDouble() <= 595.3 && v[1].toDouble() + v[3].toDouble() <= 841.9);
            tops << v[1].toDouble();
        }
        QVERIFY(tops[0] < tops[1]);

        // The printed text goes back in unchanged. A first line starting with Region proves that
        // the second area was used and that it begins at the table's first row.
        const Run reused = convert({"--area", areas[1], "--format", "csv", "--output", "-", document});
        QVERIFY2(reused.exitCode == 0, qPrintable(reused.err));
        QCOMPARE(reused.out.split('\n').first().trimmed(), QString("Region,Reported"));

        const QString folder = m_dir.filePath("out/detected");
        const Run files = convert({"--format", "csv", "--output", folder, document});
        QVERIFY2(files.exitCode == 0, qPrintable(files.err));
        QCOMPARE(files.out.trimmed().split('\n'),
                 (QStringList{folder + "/two-tables-p1-t1.csv", folder + "/two-tables-p1-t2.csv"}));
        QCOMPARE(firstLineOf(folder + "/two-tables-p1-t1.csv"), QString("Item,Quantity,Price"));
        QCOMPARE(firstLineOf(folder + "/two-tables-p1-t2.csv"), QString("Region,Reported"));
    }

    // A page without a table is reported, never converted into a sheet of its text:
    // alone it exits 4; in a batch it is named and the rest converts.
    void pageWithoutTable()
    {
        const QString prose = m_dir.filePath("prose/prose.pdf");
        QVERIFY(QDir().mkpath(m_dir.filePath("prose")));
        QVERIFY(writeDocument(prose, false));
        const QString save = m_dir.filePath("out/prose");
        const QString report = m_dir.filePath("prose-report.json");
        const Run alone = convert({"--save-dir", save, "--report", report, prose});
        QCOMPARE(alone.exitCode, 4);
        QVERIFY(alone.out.isEmpty());
        QVERIFY2(alone.err.contains("no table found on page 1"), qPrintable(alone.err));
        QCOMPARE(alone.err.trimmed().count('\n'), 0);
        // A folder that was never created also lists as empty, so the check holds whether or not
        // the converter made it.
        QCOMPARE(QDir(save).entryList(QDir::Files), QStringList());
        QFile file(report);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject record =
            QJsonDocument::fromJson(file.readAll()).object().value("records").toArray().at(0).toObject();
        // The default of -1 tells a missing field from a true 0.
        QCOMPARE(record.value("tables").toInt(-1), 0);
        QVERIFY(record.value("noTable").toBool());
        QCOMPARE(record.value("code").toInt(), 4);
        const Run detect = convert({"--detect-only", prose});
        QCOMPARE(detect.exitCode, 4);
        QVERIFY(detect.out.isEmpty());

        // Written only now, so the first runs saw a lone document and the folder makes a batch of
        // two.
        QVERIFY(writeDocument(m_dir.filePath("prose/tables.pdf"), true));
        const QString folder = m_dir.filePath("out/prose-batch");
        const Run batch = convert({"--jobs", "2", "--format", "csv", "--output", folder, m_dir.filePath("prose")});
        // In a batch a page without a table does not count as a failure: the code is 0, unlike 4
        // for the same document alone and 2 for the damaged file in batchOfFolder.
        QCOMPARE(batch.exitCode, 0);
        QCOMPARE(batch.out.trimmed().split('\n'), (QStringList{folder + "/tables-p1-t1.csv", folder + "/tables-p1-t2.csv"}));
        QVERIFY2(batch.err.contains("prose.pdf page 1: no table found"), qPrintable(batch.err));
        QVERIFY2(batch.err.contains("2 tables, 0 failed, 1 without a table"), qPrintable(batch.err));
    }

    // A few public cases with their expected grids: ruled, borderless and a picture.
    void sharedCases_data()
    {
        QTest::addColumn<QString>("caseId");
        QTest::addColumn<double>("minimumCells");
        // The bars sit well below what the engine reaches on these cases, so they catch a
        // wrong crop, page or orientation rather than small changes in recognition.
        QTest::newRow("ruled") << "icdar-us-005-t1" << 0.7;
        QTest::newRow("borderless") << "icdar-us-014-t1" << 0.7;
        QTest::newRow("picture") << "img2table-test_png-t2" << 0.7;
    }
    void sharedCases()
    {
        QFETCH(QString, caseId);
        QFETCH(double, minimumCells);
        const QString root = qEnvironmentVariable("GRIDLIFT_SHARED_TESTDATA") + "/tables";
        QFile manifest(root + "/MANIFEST.tsv");
        // An unset variable would leave the root as /tables, an absolute path that might exist, so
        // it is tested separately from opening the manifest. Without the data the case is skipped,
        // not failed.
        if (qEnvironmentVariableIsEmpty("GRIDLIFT_SHARED_TESTDATA") || !manifest.open(QIODevice::ReadOnly))
            QSKIP("shared test data not present (GRIDLIFT_SHARED_TESTDATA)");
        QStringList fields;
        // The first line names the columns and must be read before the loop. Fields are later
        // found by name, so the column order is free except that the case id comes first.
        const QStringList header = QString::fromUtf8(manifest.readLine()).trimmed().split('\t');
        while (!manifest.atEnd()) {
            const QStringList row = QString::fromUtf8(manifest.readLine()).trimmed().split('\t');
            if (row.value(0) == caseId)
                fields = row;
        }
        if (fields.isEmpty())
            QSKIP("case not in the manifest");
        // A name missing from the header gives index -1, for which value() returns an empty
        // string.
        auto field = [&](const char *name) { return fields.value(header.indexOf(name)); };
        const QString area = QStringList{field("area_x"), field("area_y"), field("area_w"), field("area_h")}.join(',');
        const QString save = m_dir.filePath("out/" + caseId);
        const Run run = convert({"--page", field("page"), "--area", area, "--save-dir", save,
                                 root + "/" + field("document")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonObject compared = readWorkbook(run.lastLine(), root + "/" + field("expected_csv"));
        const int total = compared.value("expected").toInt();
        const int hit = compared.value("matched").toInt();
        // Guards the division below and also catches a workbook that could not be read, since the
        // empty object gives 0.
        QVERIFY(total > 0);
        const double accuracy = double(hit) / total;
        qInfo("%s: %d of %d expected cells match (%.2f)", qPrintable(caseId), hit, total, accuracy);
        // The bar itself passes: 35 of 50 cells give 0.7, while 34 give 0.68 and fail.
        QVERIFY2(accuracy >= minimumCells, qPrintable(QString::number(accuracy)));
    }
};

QTEST_MAIN(tst_GridliftConvert)
#include "tst_gridliftconvert.moc"
