#include "OrbOCRServiceTransport.h"

struct OrbOCRServiceTransport::Private {
    QString endpoint;
};

OrbOCRServiceTransport::OrbOCRServiceTransport(const QString &endpoint)
    : d(new Private)
{
    d->endpoint = endpoint;
}

OrbOCRServiceTransport::~OrbOCRServiceTransport() = default;

bool OrbOCRServiceTransport::accepts(const QString &)
{
    return false;
}

void OrbOCRServiceTransport::run(const OrbOCRJob &, const OrbOCRSettings &, const std::atomic<bool> &,
                                 const OrbOCRJobSink &)
{
}

void OrbOCRServiceTransport::interrupt() {}
