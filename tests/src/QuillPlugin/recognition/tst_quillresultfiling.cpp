#include <QuillResultFiling.h>

#include <OrbCell.h>
#include <OrbExcel.h>
#include <OrbSheet.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A workbook at path with one sheet per text, each holding its text in A1.
void writeWorkbook(const QString &path, const QStringList &texts)
{
    OrbExcel excel(path, false);
    int n = 0;
    for (const QString &text : texts) {
        OrbSheet *sheet = excel.newSheet(QStringLiteral("Sheet%1").arg(++n));
        excel.append(sheet);
        OrbCell *cell = sheet->newCell(0, 0);
        cell->asString(text);
        sheet->append(cell);
    }
    QVERIFY(excel.saveAs(path));
}

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class tst_QuillResultFiling : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_downloads, m_save, m_program;

    QString download(const QString &name, const QStringList &texts = {"new"})
    {
        const QString path = m_downloads + name;
        writeWorkbook(path, texts);
        return path;
    }
    QuillResultFiling filing(const QString &source) const
    {
        return QuillResultFiling("/docs/" + source, m_save, m_program);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        const QString root = m_dir.path() + "/" + QTest::currentTestFunction() + "/"
                             + QString::fromUtf8(QTest::currentDataTag()).replace(' ', '_') + "/";
        m_downloads = root + "downloads/";
        m_save = root + "save/nested/out";
        m_program = root + "program/";
        QVERIFY(QDir().mkpath(m_downloads));
        QVERIFY(QDir().mkpath(m_program));
    }

    // First result: the missing save folder is made and the download becomes <base>.xlsx.
    void firstResultCreatesFolder()
    {
        const QString r = download("result.xlsx");
        const auto outcome = filing("scan.pdf").file(r);
        QVERIFY(outcome.ok);
        QVERIFY(!outcome.merged);
        QCOMPARE(outcome.resultPath, m_save + "/scan.xlsx");
        QVERIFY(QFileInfo::exists(outcome.resultPath));
        QVERIFY(!QFileInfo::exists(r));
    }

    void baseNameStopsAtFirstDot()
    {
        const auto outcome = filing("a.b.png").file(download("r.xlsx"));
        QCOMPARE(QFileInfo(outcome.resultPath).fileName(), QString("a.xlsx"));
    }

    // A closed workbook of that name gets the new sheets appended, the last one active.
    void mergesIntoClosedWorkbook()
    {
        QDir().mkpath(m_save);
        writeWorkbook(m_save + "/scan.xlsx", {"old 1", "old 2"});
        const QString r = download("result.xlsx", {"new"});
        const auto outcome = filing("scan.pdf").file(r);
        QVERIFY(outcome.ok);
        QVERIFY(outcome.merged);
        QCOMPARE(outcome.resultPath, m_save + "/scan.xlsx");
        QVERIFY(QFileInfo::exists(r)); // the download stays where the client put it
        OrbExcel merged(m_save + "/scan.xlsx", false);
        QCOMPARE(merged.count(), 3);
        QCOMPARE(merged.activeSheet(), 2);
        QVERIFY(!QFileInfo::exists(m_save + "/scan-1.xlsx"));
    }

    // A workbook another program has open is left alone: scan-1, then scan-2.
    void heldOpenWorkbookGetsNumberedNames_data()
    {
        QTest::addColumn<QString>("lockName");
        QTest::newRow("Microsoft Office") << "~$scan.xlsx";
        QTest::newRow("LibreOffice") << ".~lock.scan.xlsx#";
    }
    void heldOpenWorkbookGetsNumberedNames()
    {
        QFETCH(QString, lockName);
        QDir().mkpath(m_save);
        const QString target = m_save + "/scan.xlsx";
        writeWorkbook(target, {"mine"});
        writeBytes(m_save + "/" + lockName, "lock");
        const QByteArray before = digest(target);
        QVERIFY(QuillResultFiling::isHeldOpen(target));

        QCOMPARE(filing("scan.pdf").file(download("r1.xlsx")).resultPath, m_save + "/scan-1.xlsx");
        QCOMPARE(filing("scan.pdf").file(download("r2.xlsx")).resultPath, m_save + "/scan-2.xlsx");
        QCOMPARE(digest(target), before);
    }

    // The user's workbook is never damaged: a merge that fails leaves it byte-identical.
    void failedMergeLeavesWorkbookIntact_data()
    {
        QTest::addColumn<QByteArray>("existing"); // empty: a valid workbook
        QTest::addColumn<QByteArray>("downloaded"); // empty: a valid workbook
        QTest::newRow("unreadable download") << QByteArray() << QByteArray("PK\x03\x04 not really a zip");
        QTest::newRow("damaged workbook") << QByteArray("garbage, not a workbook") << QByteArray();
    }
    void failedMergeLeavesWorkbookIntact()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QByteArray, downloaded);
        QDir().mkpath(m_save);
        const QString target = m_save + "/scan.xlsx";
        if (existing.isEmpty())
            writeWorkbook(target, {"mine"});
        else
            writeBytes(target, existing);
        QString r = m_downloads + "r.xlsx";
        if (downloaded.isEmpty())
            r = download("r.xlsx");
        else
            writeBytes(r, downloaded);
        const QByteArray before = digest(target);

        const auto outcome = filing("scan.pdf").file(r);
        QVERIFY(outcome.ok);
        QVERIFY(!outcome.merged);
        QCOMPARE(outcome.resultPath, m_save + "/scan-1.xlsx");
        QCOMPARE(digest(target), before);
    }

    void missingDownloadIsAnError()
    {
        const QString r = m_downloads + "gone.xlsx";
        const auto outcome = filing("scan.pdf").file(r);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, QString("Result file: %1 is not exist").arg(r));
        QVERIFY(!QFileInfo::exists(m_save));
    }

    // The normaliser gets the download as source and destination, as separate
    // arguments; without its executable the filing goes on silently.
    void normaliserStartedOnDownload()
    {
        const QString record = m_program + "args.txt";
        const QString tool = QuillResultFiling::normaliserProgram(m_program);
        writeBytes(tool, QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(record).toUtf8());
        QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const QString r = download("my result.xlsx");
        const auto outcome = filing("scan.pdf").file(r);
        QVERIFY(outcome.ok);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 5000);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), r + "\n" + r + "\n");
    }

    void renameFailureKeepsDownloadPath()
    {
        // The save folder's place is taken by a file, so neither mkpath nor rename can work.
        const QString blocked = m_dir.path() + "/blocked-by-file";
        writeBytes(blocked, "x");
        const QString r = download("r.xlsx");
        const auto outcome = QuillResultFiling("/docs/scan.pdf", blocked, m_program).file(r);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.resultPath, r);
        QVERIFY(QFileInfo::exists(r));
    }
};

QTEST_GUILESS_MAIN(tst_QuillResultFiling)
#include "tst_quillresultfiling.moc"
