// Merge benchmark: copyFile of a recognised workbook into an existing one
// plus save, as the result filing does it, against the same merge done by
// openpyxl in the same run.
//
//   orbxls-bench [--cells N] [--runs N] [--python PATH] [--keep DIR]

#include <OrbExcel.h>
#include <ZebTableView.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Width of both fixtures. makeResult(), checkMerged() and main() derive row counts and the last
// cell from it, so it has to stay one shared constant.
constexpr int kColumns = 10;

std::wstring w(const QString &text)
{
    // Returns by value, so the pointer from w(...).c_str() lasts only to the end of the full
    // expression it is used in.
    return text.toStdWString();
}

// A recognised table: a bold header row, text in the first column, numbers
// with a few number formats and borders elsewhere, one merged title.
bool makeResult(const QString &path, int cells)
{
    libxl::IBookT<wchar_t> *book = createXLSBook(false);
    libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"Table");
    libxl::IFontT<wchar_t> *boldFont = book->addFont();
    boldFont->setBold(true);
    libxl::IFormatT<wchar_t> *header = book->addFormat();
    header->setFont(boldFont);
    header->setBorder(libxl::BorderThin);
    header->setWrap(true);
    libxl::IFormatT<wchar_t> *text = book->addFormat();
    text->setBorder(libxl::BorderThin);
    libxl::IFormatT<wchar_t> *money = book->addFormat();
    money->setBorder(libxl::BorderThin);
    money->setNumFormat(libxl::NumFormatNumberSepD2);
    libxl::IFormatT<wchar_t> *count = book->addFormat();
    count->setBorder(libxl::BorderThin);
    count->setNumFormat(libxl::NumFormatNumber);

    sheet->writeStr(0, 0, L"Recognised table", header);
    sheet->setMerge(0, 0, 0, kColumns - 1);
    // The cells behind the merged title get the header format too, so the whole span carries its
    // border and not just the first cell.
    for (int c = 1; c < kColumns; ++c)
        sheet->writeBlank(0, c, header);
    // Row 0 is the title and row 1 the headings, both counted in rows: 100000 cells give 10000
    // rows, with data in rows 2 to 9999.
    const int rows = std::max(2, cells / kColumns);
    for (int c = 0; c < kColumns; ++c) {
        sheet->writeStr(1, c, w(QStringLiteral("Column %1").arg(c + 1)).c_str(), header);
        sheet->setCol(c, c, c == 0 ? 28 : 12);
    }
    for (int r = 2; r < rows; ++r) {
        // Labels repeat every 500 rows, so row 502 reads "Item 2" again and the workbook holds
        // many equal strings.
        sheet->writeStr(r, 0, w(QStringLiteral("Item %1").arg(r % 500)).c_str(), text);
        // checkMerged() recomputes this formula for the last cell, so change both together. Row
        // 9999, column 9 holds 9999 * 0.5 + 9 = 5008.5.
        for (int c = 1; c < kColumns; ++c)
            sheet->writeNum(r, c, r * 0.5 + c, c % 2 ? money : count);
    }
    const bool ok = book->save(w(path).c_str());
    book->release();
    return ok;
}

bool makeExisting(const QString &path)
{
    // The merge target has exactly one sheet, of 100 rows, which is why checkMerged() expects two
    // sheets afterwards.
    libxl::IBookT<wchar_t> *book = createXLSBook(false);
    libxl::ISheetT<wchar_t> *sheet = book->addSheet(L"Sheet1");
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < kColumns; ++c)
            sheet->writeNum(r, c, r * c);
    const bool ok = book->save(w(path).c_str());
    book->release();
    return ok;
}

bool copyOver(const QString &from, const QString &to)
{
    // QFile::copy() refuses to overwrite, so an existing target has to go first. A missing target
    // is no problem, as the result of remove() is ignored.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The merged workbook has the existing sheet and the result, last active.
bool checkMerged(const QString &path, int rows)
{
    libxl::IBookT<wchar_t> *book = createXLSBook(false);
    // Sheet indexes start at 0, so index 1 is the copied result. The chain stops at the first
    // failure and a workbook that did not load is not queried.
    bool ok = book->load(w(path).c_str()) && book->sheetCount() == 2 && book->activeSheet() == 1;
    if (ok) {
        libxl::ISheetT<wchar_t> *sheet = book->getSheet(1);
        // lastRow() is compared with the row count, one past the last index. Exact comparison of
        // the number works because halves are exact in a double.
        ok = sheet->lastRow() == rows && sheet->readNum(rows - 1, kColumns - 1) == (rows - 1) * 0.5 + kColumns - 1;
    }
    book->release();
    return ok;
}

double median(std::vector<double> values)
{
    // Sorts its own copy, so the caller keeps the run order. With an even count the upper middle
    // value is taken: four values give the third smallest.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int cells = 100000;
    int runs = 5;
    QString python = QStringLiteral("/usr/bin/python3");
    QString keep;
    const QStringList args = app.arguments();
    // Options are read as name and value pairs. An unknown name is skipped with its value, and a
    // last name without a value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--cells"))
            cells = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--python"))
            python = args[i + 1];
        else if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
    }
    QTextStream out(stdout);
    QTemporaryDir scratch;
    // With --keep the workbooks stay for inspection, because QTemporaryDir deletes only its own
    // folder when main() ends.
    const QDir dir(keep.isEmpty() ? scratch.path() : keep);
    QDir().mkpath(dir.path());
    const QString result = dir.filePath("result.xlsx");
    const QString pristine = dir.filePath("existing-pristine.xlsx");
    const QString existing = dir.filePath("existing.xlsx");
    // Has to match the formula in makeResult(), as checkMerged() uses it to find the last cell.
    const int rows = std::max(2, cells / kColumns);
    if (!makeResult(result, cells) || !makeExisting(pristine)) {
        out << "cannot write the fixtures in " << dir.path() << "\n";
        return 2;
    }
    const QString script = QDir(QStringLiteral(ORBXLS_BENCH_SOURCE_DIR)).filePath("openpyxl_merge.py");
    out << "merge of a " << rows * kColumns << "-cell workbook (" << QFileInfo(result).size() / 1024
        << " KiB) into an existing one, " << runs << " runs each" << Qt::endl;

    std::vector<double> ours;
    for (int run = 0; run < runs; ++run) {
        // Each run starts from the one-sheet workbook again, outside the timed part. Otherwise a
        // second merge would add a third sheet and fail the check.
        copyOver(pristine, existing);
        QElapsedTimer timer;
        timer.start();
        bool ok = false;
        {
            // The inner block ends before the timer is read, so destroying this object counts as
            // part of the merge.
            OrbExcel excel(existing, false);
            ok = excel.copyFile(result);
            if (ok) {
                excel.setActiveSheet(excel.count() - 1);
                ok = excel.save();
            }
        }
        // Taken before checkMerged(), which loads the whole workbook again and would distort the
        // figure.
        ours.push_back(timer.nsecsElapsed() / 1e9);
        if (!ok || !checkMerged(existing, rows)) {
            out << "OrbXLS merge failed\n";
            return 1;
        }
    }

    std::vector<double> theirs;
    std::vector<double> theirsWall;
    for (int run = 0; run < runs; ++run) {
        copyOver(pristine, existing);
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(python, {script, existing, result});
        // Waits up to ten minutes. waitForFinished() also returns false when the interpreter could
        // not be started.
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            out << "openpyxl merge failed: " << process.readAllStandardError() << "\n";
            return 1;
        }
        theirsWall.push_back(timer.nsecsElapsed() / 1e9);
        theirs.push_back(QString::fromLatin1(process.readAllStandardOutput()).trimmed().toDouble());
        if (!checkMerged(existing, rows)) {
            out << "openpyxl merge gave an unexpected workbook\n";
            return 1;
        }
    }

    const double a = median(ours);
    const double b = median(theirs);
    out << QStringLiteral("OrbXLS copyFile + save      median %1 s  (min %2 s)\n")
               .arg(a, 0, 'f', 3).arg(*std::min_element(ours.begin(), ours.end()), 0, 'f', 3);
    out << QStringLiteral("openpyxl merge (in script)  median %1 s  (min %2 s)\n")
               .arg(b, 0, 'f', 3).arg(*std::min_element(theirs.begin(), theirs.end()), 0, 'f', 3);
    out << QStringLiteral("openpyxl merge (wall)       median %1 s\n").arg(median(theirsWall), 0, 'f', 3);
    // Compares with the time measured inside the script, not the wall time: 6.0 s against 0.5 s
    // prints 12.0x. The goal is only text, and missing it does not change the exit code.
    out << QStringLiteral("speed-up                    %1x (goal >= 10x)\n").arg(b / a, 0, 'f', 1);
    return 0;
}
