#include "OrbQAService.h"

#include "OrbLog.h"
#include "OrbQAComponent.h"
#include "PymQAUpdateThread.h"
#include "PymUserQALib.h"

#include <QLibrary>
#include <QRect>

template class IOrbSingleton<OrbQAService>;

OrbQAService::OrbQAService() = default;

OrbQAService::~OrbQAService()
{
    delete m_link;
}

bool OrbQAService::InitUserQALib(OrbWindowHandle window, const QRect &range,
                                 const QString &userName, const QString &account,
                                 const QString &firstText, const QString &secondText)
{
    if (m_link && m_link->isLoaded())
        return true;

    // An earlier call still waits for the update client: its link loads with
    // the latest arguments, and no second client start is queued behind it.
    if (m_link && m_link->isUpdatePending()) {
        m_link->setArguments(userName, account, window, range.left(), range.right(), range.top(),
                             firstText, secondText);
        return true;
    }

    // An earlier attempt that ended without loading is replaced by a fresh one.
    delete m_link;
    m_link = new PymUserQALib(userName, account, window, range.left(), range.right(), range.top(),
                              firstText, secondText);
    OrbLog::logInfo(QStringLiteral("PymUserQALib Init Start."));

    PymQAUpdateThread *thread = new PymQAUpdateThread(OrbQAComponent::installFolder());
    QObject::connect(thread, SIGNAL(updateFinished()), m_link, SLOT(onUpdateFinished()));
    QObject::connect(thread, SIGNAL(finished()), thread, SLOT(deleteLater()));
    // Queued behind updateFinished, so this runs after the slot (or alone when
    // the client was missing and the thread ended quietly).
    PymUserQALib *link = m_link;
    QObject::connect(thread, &QThread::finished, link, [link] { link->setUpdatePending(false); });
    m_link->setUpdatePending(true);
    thread->start(QThread::InheritPriority);
    return true;
}

void OrbQAService::freeUserQALib()
{
    if (m_link && m_link->isLoaded()) {
        auto freeLink = reinterpret_cast<OrbQAComponent::FreeFunction>(
            m_link->library()->resolve(OrbQAComponent::freeEntryPoint()));
        if (freeLink) {
            freeLink();
            OrbLog::logInfo(QStringLiteral("QS freed."));
        }
    }
    delete m_link;
    m_link = nullptr;
}
