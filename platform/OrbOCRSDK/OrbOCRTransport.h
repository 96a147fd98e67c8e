#pragma once

#include "OrbOCRSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// One page to recognise, as the transport sees it.
struct OrbOCRJob {
    QString picturePath;
    int pageIndex = 1;
    QStringList languages;
    QString email;
    QString serviceAccount;
};

// What a transport reports back; the client turns these into its signals.
struct OrbOCRJobSink {
    std::function<void()> uploaded;
    std::function<void(const QString &resultPath)> recognised;
    std::function<void(const QString &message)> failed;
};

// How a page gets recognised: by the embedded engine or by a recognition service.
// run() blocks on the client's job thread and returns once the page is done,
// failed or cancelled; with cancelled set it must stop within a few tens of
// milliseconds and remove whatever it wrote. interrupt() comes from another
// thread right after cancelled is set, to cut short a wait that does not poll.
class OrbOCRTransport
{
public:
    virtual ~OrbOCRTransport() = default;
    virtual void run(const OrbOCRJob &job, const OrbOCRSettings &settings, const std::atomic<bool> &cancelled,
                     const OrbOCRJobSink &sink) = 0;
    virtual void interrupt() {}
};
