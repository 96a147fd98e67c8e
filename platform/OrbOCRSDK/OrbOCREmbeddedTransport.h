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
};
