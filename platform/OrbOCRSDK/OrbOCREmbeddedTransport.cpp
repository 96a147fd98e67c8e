#include "OrbOCREmbeddedTransport.h"

#include "ZebCommon.h"

#include <StageTrace.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

namespace {

const char kUnreadable[] = "The picture could not be read.";
const char kNoEngine[] = "The table recognition program could not be started.";
const char kCrashed[] = "The table recognition stopped unexpectedly.";
const char kTimeout[] = "The table recognition took too long and was stopped.";

QString recognizerPath(const OrbOCRSettings &settings)
{
    if (!settings.recognizerProgram.isEmpty())
        return settings.recognizerProgram;
    return exePath() + QStringLiteral("gridlift-recognizer");
}

} // namespace

void OrbOCREmbeddedTransport::run(const OrbOCRJob &job, const OrbOCRSettings &settings,
                                  const std::atomic<bool> &cancelled, const OrbOCRJobSink &sink)
{
    const QFileInfo picture(job.picturePath);
    if (!picture.isFile() || !picture.isReadable()) {
        sink.failed(QString::fromLatin1(kUnreadable));
        return;
    }
    const QString folder = settings.resultFolder.isEmpty() ? QDir::tempPath() : settings.resultFolder;
    const QString result = QDir(folder).absoluteFilePath(
        QStringLiteral("gridlift-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".xlsx"));
    const QString part = result + QStringLiteral(".part");
    auto removeOutputs = [&] {
        QFile::remove(part);
        QFile::remove(result);
    };

    QStringList args{QStringLiteral("--languages"), job.languages.join(','), QStringLiteral("--output"), result};
    if (settings.threads > 0)
        args << QStringLiteral("--threads") << QString::number(settings.threads);
    if (!settings.highlightLowConfidence)
        args << QStringLiteral("--no-highlight");
    args << QStringLiteral("--low-confidence") << QString::number(settings.lowConfidence);
    args << picture.absoluteFilePath();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(recognizerPath(settings), args, QIODevice::ReadOnly);
    if (!process.waitForStarted(5000)) {
        sink.failed(QString::fromLatin1(kNoEngine));
        return;
    }
    gridlift::traceStage("recognizer-started");

    QElapsedTimer clock;
    clock.start();
    QString errorMessage;
    QString donePath;
    auto readLines = [&] {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (line == QLatin1String("accepted"))
                sink.uploaded();
            else if (line.startsWith(QLatin1String("done ")))
                donePath = line.mid(5);
            else if (line.startsWith(QLatin1String("error ")))
                errorMessage = line.mid(6);
        }
    };
    for (;;) {
        if (cancelled || clock.elapsed() > settings.timeoutMs) {
            process.kill();
            process.waitForFinished(1000);
            removeOutputs();
            if (!cancelled)
                sink.failed(QString::fromLatin1(kTimeout));
            return;
        }
        // Short waits keep cancelling quick.
        process.waitForReadyRead(20);
        readLines();
        // The helper writes the workbook aside and renames it before it says "done", and
        // only ends after that: the result goes out at once, and the helper's end (the
        // release of its memory) is awaited while the receiver files it.
        if (!donePath.isEmpty() && errorMessage.isEmpty() && QFileInfo::exists(result)) {
            gridlift::traceStage("recognizer-done");
            sink.recognised(result);
            if (!process.waitForFinished(1000))
                process.kill();
            gridlift::traceStage("recognizer-ended");
            return;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    process.waitForFinished(1000);
    readLines();
    gridlift::traceStage("recognizer-ended");
    if (cancelled) {
        removeOutputs();
        return;
    }
    if (!errorMessage.isEmpty()) {
        removeOutputs();
        sink.failed(errorMessage);
        return;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || donePath.isEmpty()
        || !QFileInfo::exists(result)) {
        removeOutputs();
        sink.failed(QString::fromLatin1(kCrashed));
        return;
    }
    sink.recognised(result);
}
