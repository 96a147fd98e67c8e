#pragma once

#include "OrbOCRTransport.h"

#include <memory>

// Recognition by a recognition service over HTTPS: uploads the picture (the
// text layer travels inside it), polls the job's state and downloads the workbook.
class OrbOCRServiceTransport : public OrbOCRTransport
{
public:
    explicit OrbOCRServiceTransport(const QString &endpoint);
    ~OrbOCRServiceTransport() override;

    // True for an https address with a host.
    static bool accepts(const QString &endpoint);

    void run(const OrbOCRJob &job, const OrbOCRSettings &settings, const std::atomic<bool> &cancelled,
             const OrbOCRJobSink &sink) override;
    void interrupt() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
