/*
 * Keeps CoInitializeEx and CoUninitialize paired: S_FALSE, the answer for a thread already
 * initialised, counts as success and must be balanced, while a failed call must not be.
 */
#include "OrbAutomationSession.h"

#if defined(Q_OS_WIN)
#include <objbase.h>
#endif

OrbAutomationSession::OrbAutomationSession()
{
#if defined(Q_OS_WIN)
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    m_initialized = SUCCEEDED(hr);
#else
    m_initialized = true;
#endif
}

OrbAutomationSession::~OrbAutomationSession()
{
#if defined(Q_OS_WIN)
    if (m_initialized)
        CoUninitialize();
#endif
}

bool OrbAutomationSession::isInitialized() const
{
    return m_initialized;
}
