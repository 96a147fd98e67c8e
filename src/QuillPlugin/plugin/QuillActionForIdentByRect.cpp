/*
 * Runs one conversion from start to end inside doAction(): a worker recognises in a second thread
 * while the modal dialog's event loop on the GUI thread receives its signals. Worker steps raise
 * m_nStepCount, which selects a band of the percentage, and the timer creeps through that band
 * until the next step arrives. Results and errors go straight to the dialog and also stop the
 * timer. The worker's signals reach the slots here as queued calls, so the progress fields are not
 * changed from the worker's thread.
 */
#include "QuillActionForIdentByRect.h"

#include "QuillPdfModuleGroupFrame.h"

#include <OrbCollector.h>
#include <OrbMessageBox.h>
#include <OrbPDFPreviewFrame.h>
#include <OrbPdfViewer.h>
#include <OrbUtilityApp.h>
#include <OrbUtilityWorkSpaceFrame.h>
#include <QuillEngine.h>
#include <QuillIdentForRectWorker.h>
#include <QuillProgressDialog.h>

#include <QThread>
#include <QTimer>

QuillActionForIdentByRect::QuillActionForIdentByRect(const QuillActionForIdentByRect &other)
    : QuillActionForPdfBase(other)
    , m_nTotalSteps(other.m_nTotalSteps)
    , m_nStepCount(other.m_nStepCount)
    , m_nSpeed(other.m_nSpeed)
    , m_dCurProgress(other.m_dCurProgress)
    , m_bCancelled(other.m_bCancelled)
{
}

void QuillActionForIdentByRect::resetProgress()
{
    m_nTotalSteps = StartSteps;
    m_nStepCount = 0;
    m_nSpeed = 1;
    m_dCurProgress = 0.0;
    m_bCancelled = false;
}

bool QuillActionForIdentByRect::doAction()
{
    // Clears what an earlier run of the same object left; an old m_bCancelled would cancel the new
    // worker below.
    resetProgress();
    // Reads the field directly instead of calling previewFrame(), so a QueryEnable() must have
    // found the frame beforehand.
    if (!m_pPreviewFrame || !m_pEngine)
        return false;
    OrbUtilityWorkSpaceFrame *workspace = m_pEngine->getOrCreateWorkSpaceFrame();
    auto *module = workspace ? dynamic_cast<QuillPdfModuleGroupFrame *>(workspace->getCurrentItem()) : nullptr;
    if (!module)
        return false;
    if (m_pPreviewFrame->pdfViewer()->allItems().isEmpty()) {
        OrbMessageBox::information(QStringLiteral("Please draw the identification area for conversion. "), 0, QString(),
                                   nullptr);
        return false;
    }

    auto *timer = new QTimer(this);
    auto *thread = new QThread;
    auto *dialog = new QuillProgressDialog(tr("Convert"), OrbUtilityApp::getMainForm());
    auto *worker = new QuillIdentForRectWorker(m_pPreviewFrame, module->documentPath());
    // Must precede start(), so that started() runs doWork() in the new thread and not on the GUI
    // thread.
    worker->moveToThread(thread);

    connect(thread, SIGNAL(started()), worker, SLOT(doWork()));
    // The worker is deleted through this connection as the thread ends, which is why there is no
    // delete for it below.
    connect(thread, SIGNAL(finished()), worker, SLOT(deleteLater()));
    connect(worker, SIGNAL(sigAllStepNumChanged(int)), this, SLOT(slotAllStepNumChanged(int)));
    connect(worker, SIGNAL(sigIdentityStep(int)), this, SLOT(slotProgressStep(int)));
    connect(worker, SIGNAL(sigIdentityError(QString)), dialog, SLOT(error(QString)));
    connect(worker, SIGNAL(sigIdentityDone(QString)), dialog, SLOT(done(QString)));
    connect(this, SIGNAL(sigProgress(int)), dialog, SLOT(waiting(int)));
    connect(dialog, SIGNAL(cancelOperartion()), this, SLOT(slotCancel()));
    connect(timer, SIGNAL(timeout()), this, SLOT(slotUpdateProgress()));
    connect(worker, SIGNAL(sigIdentityError(QString)), timer, SLOT(stop()));
    connect(worker, SIGNAL(sigIdentityDone(QString)), timer, SLOT(stop()));
    connect(dialog, SIGNAL(cancelOperartion()), timer, SLOT(stop()));

    thread->start(QThread::InheritPriority);
    timer->start(TimerIntervalMs);
    // This value stays until the first step arrives, because slotUpdateProgress() emits nothing
    // while the step count is 0.
    dialog->waiting(OpeningPercent);
    dialog->exec();

    // The recognition client lives on this (the GUI) thread, so the worker's cancel
    // runs here; the worker is deleted only after its thread has finished.
    if (m_bCancelled)
        worker->slotCancel();
    thread->quit();
    // quit() takes effect only once doWork() has returned to the thread's event loop, so this
    // blocks until then. A QThread must not be destroyed while it runs.
    thread->wait();
    delete thread;
    timer->stop();
    delete timer;
    delete dialog;
    return true;
}

void QuillActionForIdentByRect::slotProgressStep(int speed)
{
    ++m_nStepCount;
    m_nSpeed = speed;
    // The full 100 comes with the step after the last counted one: with a total of 5, on the sixth
    // call. Later timer ticks emit nothing.
    if (m_nStepCount > m_nTotalSteps)
        emit sigProgress(int(ProgressMaximum));
    else
        slotUpdateProgress();
}

void QuillActionForIdentByRect::slotUpdateProgress()
{
    const int k = m_nStepCount;
    const int n = m_nTotalSteps;
    // Also keeps n at 1 or more for the divisions below.
    if (k < 1 || k > n)
        return;
    // Step k owns the band from (k-1)/n to k/n. With n = 5 and k = 2 that is 20 to 40: at speed 3,
    // a value of 22 moves to 25, 39 stops at 40 and 10 jumps to 20.
    const int lower = int(double(k - 1) / n * ProgressMaximum);
    int upper = int(double(k) / n * ProgressMaximum);
    if (upper >= ProgressMaximum)
        upper = int(ProgressMaximum);
    const int c = int(m_nSpeed + m_dCurProgress);
    if (lower > c)
        m_dCurProgress = lower;
    else if (upper < c)
        m_dCurProgress = upper;
    else
        m_dCurProgress = c;
    // The timer alone never shows 100 %: only the last step does.
    if (m_dCurProgress >= ProgressMaximum)
        m_dCurProgress = ProgressMaximum - 2;
    emit sigProgress(int(m_dCurProgress));
}

// The step count is kept, so the next update uses a new band: after two steps, a total of 5 gives
// 20 to 40 and a total of 10 gives 10 to 20.
void QuillActionForIdentByRect::slotAllStepNumChanged(int num)
{
    m_nTotalSteps = num;
}

void QuillActionForIdentByRect::slotCancel()
{
    m_bCancelled = true;
    IOrbSingleton<OrbCollector>::getInstance()->sendEvent(QStringLiteral("Identify"), QStringLiteral("Cancel"), QString(),
                                                          -1);
}
