#pragma once

#include "ExcelAutomationExport.h"

// One initialisation of COM for the calling thread (single-threaded
// apartment) for its lifetime; nothing to do where COM does not exist.
// Release every automation object before the session ends.
class EXCELAUTOMATION_EXPORT OrbAutomationSession
{
public:
    OrbAutomationSession();
    ~OrbAutomationSession();
    OrbAutomationSession(const OrbAutomationSession &) = delete;
    OrbAutomationSession &operator=(const OrbAutomationSession &) = delete;

    bool isInitialized() const;

private:
    bool m_initialized = false;
};
