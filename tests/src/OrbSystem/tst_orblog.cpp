/*
 * Writes messages through the log facade and compares the bytes that reach the file. The first
 * slot sets the locale codec, the file and the WARN threshold for the whole process, and most
 * later slots build on that state, so they depend on running after it. Each of them fetches its
 * own output through appended(), which returns what was added since the last call. A second start
 * of the log needs a fresh process, so that case runs a small writer program twice.
 */
#include "OrbLog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <thread>
#include <vector>

// The log facade binds once per process, so these cases run in order against
// one file; a restart is checked with a helper program.
class tst_OrbLog : public QObject
{
    Q_OBJECT

private slots:
    // Has to stay first: Qt Test runs the slots in the order of their declaration, and this one
    // needs a process in which the log has not been started.
    void initDropsEarlierMessagesAndTruncates();
    void threshold_data();
    void threshold();
    void lineFormat();
    void nonAsciiIsWrittenAsUtf8_data();
    void nonAsciiIsWrittenAsUtf8();
    void emptyMessageStillWritesLine();
    void concurrentLinesStayWhole();
    void secondInitIsIgnored();
    void restartLeavesOnlyLatestRun();
    void defaultLocation();

private:
    // Bytes written to the log since the previous call.
    QByteArray appended();

    QTemporaryDir m_dir;
    QString m_path;
    // File size at the last call of appended(), in bytes.
    qint64 m_mark = 0;
};

// Each call moves the mark, so a second call does not return the same bytes again. Callers keep
// the result in a variable when they check it more than once.
QByteArray tst_OrbLog::appended()
{
    QFile file(m_path);
    // When the file cannot be opened the mark stays where it was, so a later call still returns
    // the bytes.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray all = file.readAll();
    const QByteArray fresh = all.mid(int(m_mark));
    m_mark = all.size();
    return fresh;
}

void tst_OrbLog::initDropsEarlierMessagesAndTruncates()
{
    QVERIFY(m_dir.isValid());
    // A local code page that is not UTF-8: messages must reach the file as UTF-8 anyway.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    m_path = m_dir.filePath(QStringLiteral("orb.log"));

    // Fails if anything in this process has started the log before this slot.
    QVERIFY(!OrbLog::inited());
    OrbLog::logError(QStringLiteral("before init"));
    OrbLog::logFatal(QStringLiteral("before init"));

    QFile stale(m_path);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // Content from before the start, which the size check after initLog expects to be gone.
    stale.write("line of an earlier run\n");
    stale.close();

    // This threshold holds for the rest of the process; later slots therefore write at WARN or
    // above when they expect output.
    QVERIFY(OrbLog::initLog(QFile::encodeName(m_path).constData(), OrbLog::WarnLevel));
    QVERIFY(OrbLog::inited());
    // Starting the log empties the file and writes no line of its own.
    QCOMPARE(QFileInfo(m_path).size(), qint64(0));

    // Nothing was buffered before initLog either.
    OrbLog::logWarn(QStringLiteral("first"));
    const QByteArray content = appended();
    QVERIFY(!content.contains("before init"));
    // Only the message logged after the start is there; a buffered one would add a second line
    // break.
    QCOMPARE(content.count('\n'), 1);
}

void tst_OrbLog::threshold_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("levelName");

    QTest::newRow("debug below WARN") << int(OrbLog::DebugLevel) << false << "DEBUG";
    QTest::newRow("info below WARN") << int(OrbLog::InfoLevel) << false << "INFO";
    QTest::newRow("warn") << int(OrbLog::WarnLevel) << true << "WARN";
    QTest::newRow("error") << int(OrbLog::ErrorLevel) << true << "ERROR";
    QTest::newRow("fatal") << int(OrbLog::FatalLevel) << true << "FATAL";
}

void tst_OrbLog::threshold()
{
    QFETCH(int, level);
    QFETCH(bool, written);
    QFETCH(QString, levelName);

    const QString message = QStringLiteral("threshold probe ") + levelName;
    switch (level) {
    case OrbLog::DebugLevel: OrbLog::logDebug(message); break;
    case OrbLog::InfoLevel: OrbLog::logInfo(message); break;
    case OrbLog::WarnLevel: OrbLog::logWarn(message); break;
    case OrbLog::ErrorLevel: OrbLog::logError(message); break;
    default: OrbLog::logFatal(message); break;
    }

    // Fetched for suppressed levels too, since the expected result there is that the file has not
    // grown.
    const QByteArray content = appended();
    if (!written) {
        QVERIFY2(content.isEmpty(), content.constData());
        return;
    }
    QCOMPARE(content.count('\n'), 1);
    // The line ends with level, message and one blank, for example "] ERROR threshold probe ERROR
    // " and the line break.
    QVERIFY(content.endsWith("] " + levelName.toLatin1() + ' ' + message.toLatin1() + " \n"));
}

void tst_OrbLog::lineFormat()
{
    OrbLog::logWarn(QStringLiteral("hello world"));
    OrbLog::logWarn(QStringLiteral("again"));
    const QList<QByteArray> lines = appended().split('\n');
    QCOMPARE(lines.size(), 3); // two lines and the empty rest after the last break

    // Locale date, blank, locale time, blank, milliseconds, "-[", location, "] ",
    // level, blank, message, blank.
    const QRegularExpression pattern(
        QStringLiteral("^(\\S.*\\S) (\\S+) (\\d{3})-\\[([^\\]]*OrbLog\\.cpp:\\d+)\\] WARN (.*) $"));
    // Group 3 holds the milliseconds, group 4 the location and group 5 the message without the
    // blank that ends the line.
    const QRegularExpressionMatch first = pattern.match(QString::fromUtf8(lines.at(0)));
    const QRegularExpressionMatch second = pattern.match(QString::fromUtf8(lines.at(1)));
    QVERIFY2(first.hasMatch(), lines.at(0).constData());
    QVERIFY2(second.hasMatch(), lines.at(1).constData());
    QCOMPARE(first.captured(5), QStringLiteral("hello world"));
    QCOMPARE(second.captured(5), QStringLiteral("again"));
    // The location is the facade's, so it is the same for every message of a level.
    QCOMPARE(first.captured(4), second.captured(4));
    QVERIFY(!lines.at(2).size());
}

void tst_OrbLog::nonAsciiIsWrittenAsUtf8_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("Chinese") << QString::fromUtf8("用户 张伟 打开了 表格.pdf");
    QTest::newRow("Vietnamese") << QString::fromUtf8("Người dùng Nguyễn Thị Hương mở tài liệu");
    QTest::newRow("path") << QString::fromUtf8("/home/trần/文档/bảng 1.pdf");
}

void tst_OrbLog::nonAsciiIsWrittenAsUtf8()
{
    QFETCH(QString, message);
    // The locale codec is still ISO-8859-1 from the first slot. It has no Chinese letters, so a
    // conversion through it would lose them.
    OrbLog::logError(message);
    const QByteArray content = appended();
    // Compares raw bytes, so a wrong encoding cannot be hidden by the decoding step.
    QVERIFY(content.endsWith("ERROR " + message.toUtf8() + " \n"));
    QCOMPARE(QString::fromUtf8(content).contains(message), true);
}

void tst_OrbLog::emptyMessageStillWritesLine()
{
    OrbLog::logWarn(QString());
    const QByteArray content = appended();
    QCOMPARE(content.count('\n'), 1);
    // Two blanks follow the level: the one before the message and the one after it, with nothing
    // in between.
    QVERIFY2(content.endsWith("] WARN  \n"), content.constData());
}

void tst_OrbLog::concurrentLinesStayWhole()
{
    const int threadCount = 4;
    const int perThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The thread number is captured by value, because the loop goes on changing it while the
        // thread runs.
        threads.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                OrbLog::logWarn(QStringLiteral("thread %1 message %2 end").arg(t).arg(i));
        });
    }
    // The file is read only after the threads have ended, so no line can still be on its way.
    for (std::thread &thread : threads)
        thread.join();

    QList<QByteArray> lines = appended().split('\n');
    // The text ends with a line break, so the last part of the split must be empty. It is removed
    // before counting.
    QVERIFY(lines.takeLast().isEmpty());
    // 4 threads with 200 messages each give 800 lines; a lost or torn line would change the count
    // or fail the pattern below.
    QCOMPARE(lines.size(), threadCount * perThread);
    const QRegularExpression whole(QStringLiteral("\\] WARN thread \\d message \\d+ end $"));
    for (const QByteArray &line : qAsConst(lines))
        QVERIFY2(whole.match(QString::fromUtf8(line)).hasMatch(), line.constData());
}

void tst_OrbLog::secondInitIsIgnored()
{
    const QString otherPath = m_dir.filePath(QStringLiteral("other.log"));
    // The second start reports success although it changes neither the file nor the threshold.
    QVERIFY(OrbLog::initLog(QFile::encodeName(otherPath).constData(), OrbLog::DebugLevel));
    QVERIFY(OrbLog::inited());

    OrbLog::logDebug(QStringLiteral("debug after second init"));
    OrbLog::logWarn(QStringLiteral("warn after second init"));
    QVERIFY(!QFile::exists(otherPath));
    const QByteArray content = appended();
    // The DEBUG level asked for by the second start has no effect: WARN still applies.
    QVERIFY(!content.contains("debug after second init"));
    QVERIFY(content.contains("WARN warn after second init"));
}

void tst_OrbLog::restartLeavesOnlyLatestRun()
{
    // A folder that does not exist yet: the first run creates it.
    const QString path = m_dir.filePath(QStringLiteral("runs/twice.log"));
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/orblog_writer");
    for (const char *run : {"first run", "second run"}) {
        // A new process for each run, because the log can be bound only once within one.
        QProcess process;
        process.start(writer, {path, QString::number(OrbLog::InfoLevel), QString::fromLatin1(run)});
        QVERIFY2(process.waitForFinished(10000), qPrintable(process.errorString()));
        QCOMPARE(process.exitCode(), 0);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(!content.contains("first run"));
    QVERIFY(content.contains("] INFO second run \n"));
    // The second run emptied the file before writing, so one line is left and not two.
    QCOMPARE(content.count('\n'), 1);
}

void tst_OrbLog::defaultLocation()
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // Without the variable there is no known folder to build the expected path from, so the test
    // is skipped instead of failed.
    if (dataHome.isEmpty())
        QSKIP("XDG_DATA_HOME is not set (run through ctest)");
    QCOMPARE(OrbLog::defaultLogPath(),
             QDir(QFile::decodeName(dataHome)).filePath(QStringLiteral("Gridlift/Gridlift.log")));
    QCOMPARE(OrbLog::defaultLogLevel(), 20000);
}

QTEST_GUILESS_MAIN(tst_OrbLog)
#include "tst_orblog.moc"
