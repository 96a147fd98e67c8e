#pragma once

#include "IOrbSingleton.h"
#include "OrbQAServiceExport.h"
#include "OrbWindowHandle.h"

#include <QString>

class PymUserQALib;
class QRect;

// Attaches the separately installed user-QA component to the application:
// starts its update client unless another application already did, then loads
// its link library from the installation folder and hands it the main window,
// a placement range and the user's account. Used through
// IOrbSingleton<OrbQAService>::getInstance() from the GUI thread.
class ORBQASERVICE_EXPORT OrbQAService
{
    friend class IOrbSingleton<OrbQAService>;

public:
    OrbQAService(const OrbQAService &) = delete;
    OrbQAService &operator=(const OrbQAService &) = delete;

    // Starts the attachment in the background and answers true. The link
    // library is loaded on this thread once the update client has ended.
    bool InitUserQALib(OrbWindowHandle window, const QRect &range, const QString &userName,
                       const QString &account, const QString &firstText,
                       const QString &secondText);
    // Tells the link library to free itself and drops the link; the library
    // itself stays loaded.
    void freeUserQALib();

protected:
    OrbQAService();
    ~OrbQAService();

private:
    PymUserQALib *m_link = nullptr;
};

// One instance for the whole process, kept in this library.
extern template class ORBQASERVICE_EXPORT IOrbSingleton<OrbQAService>;
