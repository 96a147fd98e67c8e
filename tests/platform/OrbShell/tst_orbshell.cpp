#include <OrbShell.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class tst_OrbShell : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { OrbShell::setInterceptor({}); }

    // Arguments reach the program exactly as given: no shell splits or expands them.
    void startDetachedPassesArgumentsVerbatim()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString out = dir.filePath("args.txt");
        const QStringList args{"-c", "printf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", out,
                               "a b", "\"quoted\"", "; touch injected", "$HOME"};
        QVERIFY(OrbShell::startDetached("/bin/sh", args));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 5000);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QString("a b\n\"quoted\"\n; touch injected\n$HOME\n"));
        QVERIFY(!QFile::exists(dir.filePath("injected")));
    }

    void startDetachedOfMissingProgramFails()
    {
        QVERIFY(!OrbShell::startDetached("/nonexistent/Sheetfix", {"a", "a"}));
    }

    void explorerParameters_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("forward slashes") << "C:/Users/Ann Lee/Documents/scan.xlsx"
                                         << "/e, /select, C:\\Users\\Ann Lee\\Documents\\scan.xlsx";
        QTest::newRow("already native") << "D:\\out\\a-1.xlsx" << "/e, /select, D:\\out\\a-1.xlsx";
    }
    void explorerParameters()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(OrbShell::explorerSelectParameters(path), expected);
    }

    // The file manager is asked for the file itself; when none answers, the folder is opened.
    void showInFolderAsksFileManagerThenFallsBack()
    {
        QList<OrbShell::Request> seen;
        bool fileManagerAnswers = true;
        OrbShell::setInterceptor([&](const OrbShell::Request &r) {
            seen << r;
            return r.kind == OrbShell::Request::ShowItems ? fileManagerAnswers : true;
        });
        const QString path = "/tmp/out dir/scan 1.xlsx";
        QVERIFY(OrbShell::showInFolder(path));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, OrbShell::Request::ShowItems);
        QCOMPARE(seen[0].program, QString("org.freedesktop.FileManager1"));
        QCOMPARE(seen[0].arguments, QStringList{QUrl::fromLocalFile(path).toString()});

        seen.clear();
        fileManagerAnswers = false;
        QVERIFY(OrbShell::showInFolder(path));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].kind, OrbShell::Request::OpenUrl);
        QCOMPARE(QUrl(seen[1].url).toLocalFile(), QString("/tmp/out dir"));
    }

    void openFileUsesLocalFileUrl()
    {
        QList<OrbShell::Request> seen;
        OrbShell::setInterceptor([&](const OrbShell::Request &r) { seen << r; return true; });
        QVERIFY(OrbShell::openFile("/tmp/a #1.xlsx"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, OrbShell::Request::OpenUrl);
        QCOMPARE(QUrl(seen[0].url).toLocalFile(), QString("/tmp/a #1.xlsx"));
    }
};

QTEST_GUILESS_MAIN(tst_OrbShell)
#include "tst_orbshell.moc"
