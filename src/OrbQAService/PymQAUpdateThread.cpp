#include "PymQAUpdateThread.h"

#include "OrbLog.h"
#include "OrbQAComponent.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSharedMemory>
#include <QSystemSemaphore>

#include <memory>

namespace {

// The run marker: while this process holds the segment, other processes know
// that the update client has been started for this session.
QMutex s_markerMutex;
std::unique_ptr<QSharedMemory> s_runMarker;

// Creates the run marker; false when another process (or an earlier start in
// this one) already holds it. Called with the machine-wide semaphore held.
bool createRunMarker()
{
    QMutexLocker lock(&s_markerMutex);
    if (s_runMarker && s_runMarker->isAttached())
        return false;
    s_runMarker.reset(new QSharedMemory(OrbQAComponent::runMarkerKey()));
#if !defined(Q_OS_WIN)
    // A System V segment outlives a process that ended without detaching
    // (killed, crashed), which would block every later start. Attaching and
    // detaching removes such a segment when nobody is attached any more and
    // leaves one that a live process holds.
    if (s_runMarker->attach())
        s_runMarker->detach();
#endif
    return s_runMarker->create(1, QSharedMemory::ReadWrite);
}

} // namespace

PymQAUpdateThread::PymQAUpdateThread(const QString &folder, QObject *parent)
    : QThread(parent)
    , m_folder(folder)
{
}

void PymQAUpdateThread::deleteRunMarker()
{
    QMutexLocker lock(&s_markerMutex);
    s_runMarker.reset();
}

void PymQAUpdateThread::run()
{
    const QString client = OrbQAComponent::updateClientPath(m_folder);
    if (client.isEmpty() || !QFileInfo(client).isFile())
        return;

    QSystemSemaphore semaphore(OrbQAComponent::semaphoreKey(), 1, QSystemSemaphore::Open);
    const bool held = semaphore.acquire();

    if (createRunMarker()) {
        // Program and arguments apart: the folder may hold blanks or quotes.
        QProcess::execute(client, OrbQAComponent::updateClientArguments());
        if (held)
            semaphore.release();
        emit updateFinished();
    } else {
        if (held)
            semaphore.release();
        emit updateFinished();
        OrbLog::logInfo(QStringLiteral("QA is loaded by other application."));
    }
}
