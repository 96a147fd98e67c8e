// The normaliser tool: exit codes, silence, the order of the automation
// steps, and real runs whose fitted heights an independent reader sees.

#include "common/WorkbookFixtures.h"

#include <GridliftNames.h>
#include <SheetfixTool.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Records every call made on it and on the objects it hands out; fails the
// call whose number is failAt (1-based), if any.
struct Script
{
    // One list serves the whole object tree, so the order of calls across different objects is
    // kept too.
    QStringList calls;
    // record() compares this with the list size after appending, which is at least 1, so 0 lets
    // every call succeed.
    int failAt = 0;
};

// Stands in for the automation server. Each object handed out shares the script of its parent and
// differs in the name it writes before the dot, so the log shows which object a call reached.
class RecordingObject : public OrbAutomationObject
{
public:
    RecordingObject(std::shared_ptr<Script> script, const QString &name)
        : m_script(std::move(script)), m_name(name) {}

    bool putProperty(const QString &member, const QVariant &value) override
    {
        // QVariant turns a bool into "true" or "false", which gives entries such as
        // "app.Visible=false".
        return record(QStringLiteral("%1.%2=%3").arg(m_name, member, value.toString()));
    }
    bool invoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result) override
    {
        QStringList texts;
        for (const QVariant &argument : arguments)
            texts << argument.toString();
        // A failing call is still logged, but it returns before an object is handed out, so the
        // caller has nothing to go on with.
        if (!record(QStringLiteral("%1.%2(%3)").arg(m_name, member, texts.join(','))))
            return false;
        if (result) {
            // Maps a member to the log name of the object it yields. Members not listed, such as
            // Close or Quit, succeed and leave result->object untouched.
            static const QMap<QString, QString> returns = {
                {"WorkBooks", "books"}, {"Open", "book"}, {"ActiveSheet", "sheet"}, {"Rows", "rows"}};
            if (returns.contains(member))
                result->object = std::make_shared<RecordingObject>(m_script, returns.value(member));
        }
        return true;
    }
    QString errorText() const override { return QString(); }

private:
    bool record(const QString &call)
    {
        m_script->calls << call;
        // The call is appended first, so the size is its 1-based number. With failAt 3 the third
        // call sees size 3 and fails, while the calls before and after it report success.
        return m_script->calls.size() != m_script->failAt;
    }
    std::shared_ptr<Script> m_script;
    QString m_name;
};

// The full sequence in its required order, used both as the expected log and as the list of steps
// to fail. S is a placeholder that stepsInOrder() swaps for a real path; D is passed to the tool
// literally. Alerts are switched off before SaveAs, because Excel would otherwise ask before
// replacing a file.
const QStringList kSteps = {
    "app.Visible=false",  "app.DisplayAlerts=false", "app.WorkBooks()",      "books.Open(S)",
    "app.ActiveSheet()",  "sheet.Rows()",            "rows.AutoFit()",       "book.SaveAs(D)",
    "app.WorkBooks()",    "books.Close()",           "app.Quit()"};

// Finds the built program through GRIDLIFT_PROGRAM_DIR. If the variable is unset, QDir falls back
// to the current directory, and initTestCase() then reports the path it tried.
QString toolPath()
{
    return QDir(qEnvironmentVariable("GRIDLIFT_PROGRAM_DIR")).filePath(GRIDLIFT_SHEETFIX_FILE_NAME);
}

struct Run
{
    // Stays -1 when the tool did not start, timed out or crashed; the expected codes run from 0 to
    // 3, so such a run cannot pass for a normal exit.
    int exitCode = -1;
    QByteArray output;
};

Run runTool(const QStringList &arguments)
{
    QProcess process;
    process.start(toolPath(), arguments);
    Run run;
    // waitForFinished() also returns false when the process could not start, so this one test
    // covers that case as well as the 60-second limit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    // Both channels are joined, so a single comparison with an empty array proves silence on each.
    run.output = process.readAllStandardOutput() + process.readAllStandardError();
    return run;
}

} // namespace

class TestSheetfix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void stepsInOrder();
    void failedStepStopsTheSequence_data();
    void failedStepStopsTheSequence();
    void serverThatCannotStart();

    void exitCodes_data();
    void exitCodes();
    void fitsAndSavesOverSource();
    void savesToAnotherDestination();
    void pathsWithBlanksAndQuotes();

private:
    QString makeWorkbook(const QString &name);
    QTemporaryDir m_dir;
};

void TestSheetfix::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip the test functions, so a missing tool gives
    // one clear message instead of many failed runs.
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(toolPath()).isExecutable(), qPrintable(toolPath()));
}

// Writes a two-sheet book in which each row of the active sheet covers one case of height fitting,
// and returns its path, or an empty string if writing failed. Rows and columns count from 0 here
// but from 1 in the Python reader, so the text at (2, 1) is read back as B3.
QString TestSheetfix::makeWorkbook(const QString &name)
{
    const QString path = m_dir.filePath(name);
    const bool ok = fixtures::writeBook(path, [](libxl::IBookT<wchar_t> *book) {
        libxl::ISheetT<wchar_t> *first = book->addSheet(L"Other");
        // Two lines of text on the inactive sheet would show up as a changed height if the tool
        // fitted the wrong sheet.
        first->writeStr(0, 0, L"not the active sheet\nat all");
        libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"Result");
        libxl::IFontT<wchar_t> *bigFont = book->addFont();
        bigFont->setSize(20);
        libxl::IFormatT<wchar_t> *big = book->addFormat();
        big->setFont(bigFont);
        libxl::IFormatT<wchar_t> *wrapped = book->addFormat();
        wrapped->setWrap(true);
        sheet->writeStr(0, 0, L"Header", big);
        sheet->writeStr(1, 0, L"one\ntwo\nthree");
        // Column B is 11 characters wide and the text below has 38, so it cannot fit on one line
        // and the row has to grow.
        sheet->setCol(1, 1, 11);
        sheet->writeStr(2, 1, L"a rather long description of the goods", wrapped);
        // Fitting has to remove this height again; fitsAndSavesOverSource() expects the row to
        // come back without one.
        sheet->setRow(3, 70);   // an empty row with a stray height
        sheet->writeStr(4, 0, L"plain");
        sheet->writeStr(5, 0, L"tall\nmerged\ntext", wrapped);
        // Merges A6:B6. The three lines in it must not raise the row, since merged cells do not
        // count in fitting.
        sheet->setMerge(5, 5, 0, 1);
        book->setActiveSheet(1);
    });
    return ok ? path : QString();
}

void TestSheetfix::stepsInOrder()
{
    auto script = std::make_shared<Script>();
    QString asked;
    // The source has to exist, because a missing one is refused before the factory is called; a
    // folder is enough, as the recording objects open nothing.
    const int code = SheetfixTool::run({m_dir.path(), "D"}, [&](const QString &progId) {
        asked = progId;
        return std::make_shared<RecordingObject>(script, "app");
    });
    QCOMPARE(code, int(SheetfixTool::Done));
    QCOMPARE(asked, QString("Excel.Application"));
    QStringList expected = kSteps;
    expected.replaceInStrings("Open(S)", "Open(" + m_dir.path() + ")");
    QCOMPARE(script->calls, expected);
}

void TestSheetfix::failedStepStopsTheSequence_data()
{
    QTest::addColumn<int>("failAt");
    // One row per step, numbered from 1 to match failAt, so a step added to kSteps is covered
    // without further change.
    for (int step = 1; step <= kSteps.size(); ++step)
        QTest::newRow(qPrintable(kSteps.at(step - 1))) << step;
}

void TestSheetfix::failedStepStopsTheSequence()
{
    QFETCH(int, failAt);
    auto script = std::make_shared<Script>();
    script->failAt = failAt;
    const int code = SheetfixTool::run({m_dir.path(), "D"}, [&](const QString &) {
        return std::make_shared<RecordingObject>(script, "app");
    });
    QCOMPARE(code, int(SheetfixTool::AutomationFailed));
    // Equal sizes mean that nothing was called after the failure, not even the closing steps. If
    // books.Open fails, for example, the log ends at four entries, without Close or Quit.
    QCOMPARE(script->calls.size(), failAt);
}

void TestSheetfix::serverThatCannotStart()
{
    const int code = SheetfixTool::run({m_dir.path(), "D"}, [](const QString &) { return nullptr; });
    QCOMPARE(code, int(SheetfixTool::AutomationFailed));
    // The flag shows that a missing source and a wrong argument count are both found before the
    // factory is asked for a server.
    bool created = false;
    QCOMPARE(SheetfixTool::run({m_dir.filePath("missing.xlsx"), "D"},
                               [&](const QString &) { created = true; return nullptr; }),
             int(SheetfixTool::NoSource));
    QCOMPARE(SheetfixTool::run({"a", "b", "c"}, [&](const QString &) { created = true; return nullptr; }),
             int(SheetfixTool::WrongArguments));
    QVERIFY(!created);
}

// Builds paths only. Qt Test calls this before the first row runs, when exitCodes() has not yet
// created the files.
void TestSheetfix::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString book = m_dir.filePath("codes.xlsx");
    const QString garbage = m_dir.filePath("garbage.xlsx");
    QTest::newRow("no arguments") << QStringList() << 1;
    QTest::newRow("one argument") << QStringList{book} << 1;
    QTest::newRow("three arguments") << QStringList{book, book, book} << 1;
    QTest::newRow("missing source") << QStringList{m_dir.filePath("nowhere.xlsx"), book} << 2;
    // The link itself exists but its target does not, and it has to count as a missing source, not
    // as an unreadable one.
    QTest::newRow("dangling link") << QStringList{m_dir.filePath("dangling.xlsx"), book} << 2;
    QTest::newRow("empty source") << QStringList{QString(), book} << 2;
    // The same file is source and destination, so a failed run that still wrote its output would
    // change the bytes compared in exitCodes().
    QTest::newRow("unreadable workbook") << QStringList{garbage, garbage} << 3;
    QTest::newRow("folder as source") << QStringList{m_dir.path(), book} << 3;
    QTest::newRow("destination folder missing") << QStringList{book, m_dir.filePath("no/such/out.xlsx")} << 3;
    // Saves over the shared book, which is harmless because no row after it uses the file.
    QTest::newRow("success") << QStringList{book, book} << 0;
}

void TestSheetfix::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    // The files are made by whichever row runs first and kept for the others, so a row can also be
    // run alone.
    if (!QFileInfo::exists(m_dir.filePath("codes.xlsx"))) {
        QVERIFY(!makeWorkbook("codes.xlsx").isEmpty());
        QFile garbage(m_dir.filePath("garbage.xlsx"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("PK\x03\x04 broken");
        garbage.close();
        QVERIFY(QFile::link(m_dir.filePath("gone.xlsx"), m_dir.filePath("dangling.xlsx")));
    }
    const QByteArray garbageBefore = fixtures::fileBytes(m_dir.filePath("garbage.xlsx"));
    const Run run = runTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Checked for each row, so the tool must stay silent on failure as well as on success.
    QCOMPARE(run.output, QByteArray());
    QCOMPARE(fixtures::fileBytes(m_dir.filePath("garbage.xlsx")), garbageBefore);
}

void TestSheetfix::fitsAndSavesOverSource()
{
    if (fixtures::openpyxlPython().isEmpty())
        QSKIP("python3 with openpyxl is not installed");
    const QString path = makeWorkbook("fit.xlsx");
    QVERIFY(!path.isEmpty());
    // Taken after the workbook exists, so saving over it must leave the list of entries unchanged.
    const QStringList before = fixtures::folderEntries(m_dir.path());
    const Run run = runTool({path, path});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QByteArray());
    QCOMPARE(fixtures::folderEntries(m_dir.path()), before);   // no temporary files left

    // openpyxl gives None for a row without a height of its own, and json turns that into null,
    // which is what the isNull() checks look for. The range covers rows 1 to 6, one for each row
    // makeWorkbook() sets up.
    const QString read = QStringLiteral(R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Result"]
print(json.dumps({"heights": [ws.row_dimensions[r].height for r in range(1, 7)],
  "other": wb["Other"].row_dimensions[1].height, "value": ws["B3"].value, "names": wb.sheetnames}))
)");
    QString output;
    QVERIFY2(fixtures::runPython(read, {path}, &output), qPrintable(output));
    const QJsonObject o = QJsonDocument::fromJson(output.toUtf8()).object();
    const QJsonArray heights = o["heights"].toArray();
    QCOMPARE(heights.size(), 6);
    QCOMPARE(heights.at(0).toDouble(), 27.75);   // 20-point text
    QCOMPARE(heights.at(1).toDouble(), 45.0);    // three explicit lines
    QCOMPARE(heights.at(2).toDouble(), 45.0);    // wrapped into three lines
    QVERIFY(heights.at(3).isNull());             // empty: default height
    QVERIFY(heights.at(4).isNull() || heights.at(4).toDouble() == 15.0);   // one line is the default
    QVERIFY(heights.at(5).isNull());             // only a merged cell
    QVERIFY(o["other"].isNull());                // only the active sheet is fitted
    QCOMPARE(o["value"].toString(), QString("a rather long description of the goods"));
    QCOMPARE(o["names"].toArray(), QJsonArray({"Other", "Result"}));
}

void TestSheetfix::savesToAnotherDestination()
{
    const QString source = makeWorkbook("source.xlsx");
    const QByteArray before = fixtures::fileBytes(source);
    const QString destination = m_dir.filePath("fitted.xlsx");
    QCOMPARE(runTool({source, destination}).exitCode, 0);
    // Saving elsewhere must not rewrite the source, not even with equal content in other bytes.
    QCOMPARE(fixtures::fileBytes(source), before);
    QVERIFY(QFileInfo(destination).size() > 0);
}

// The name literal is split after \xa4 because a hex escape takes in every hex digit that follows,
// and the b of "ble" is one.
void TestSheetfix::pathsWithBlanksAndQuotes()
{
    // Each path is one argument: blanks, quotes and a leading dash stay inside it.
    const QString name = QString::fromUtf8("-it's \"my\" t\xc3\xa4" "ble & more.xlsx");
    const QString path = makeWorkbook(name);
    QVERIFY(!path.isEmpty());
    QCOMPARE(runTool({path, path}).exitCode, 0);
    // Finds the book under its exact name, so no quote or blank was lost on the way to the tool.
    QCOMPARE(fixtures::folderEntries(m_dir.path()).count(name), 1);
}

// No application object is created; runTool() waits with the blocking waitForFinished(), which
// needs no event loop.
QTEST_APPLESS_MAIN(TestSheetfix)
#include "tst_sheetfix.moc"
