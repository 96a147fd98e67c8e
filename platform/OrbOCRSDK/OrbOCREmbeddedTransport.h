#pragma once

#include "OrbOCRTransport.h"

// Recognition on this machine by the helper program gridlift-recognizer. Running
// it as a process of its own gives the OCR library the environment it needs
// before start (OMP_THREAD_LIMIT=1), keeps a crash away from the application,
// and makes cancelling immediate: the process is killed.
class OrbOCREmbeddedTransport : public OrbOCRTransport
{
public:
    void run(const OrbOCRJob &job, const OrbOCRSettings &settings, const std::atomic<bool> &cancelled,
             const OrbOCRJobSink &sink) override;

    // Starts a helper for these languages and settings ahead of its job: it loads its
    // OCR model while the caller prepares the picture. The next run() asking for the
    // same languages and settings takes it; any other run() starts its own and ends
    // this one. One helper waits at a time; one not taken is ended when this process
    // exits, or ends by itself when its input closes (this process died).
    static void startAhead(const QStringList &languages, const OrbOCRSettings &settings);
};
