/*
 * Keeps the arguments for the link library until the update thread reports its end, then loads the
 * library and passes them on. onUpdateFinished looks the folder up again, switches the current
 * directory for the load, sets the account and calls the init entry point. The stored arguments
 * are read only at that moment, so setArguments can still replace them while the update is
 * pending.
 */
#include "PymUserQALib.h"

#include "OrbLog.h"
#include "OrbQAComponent.h"
#include "PymQAUpdateThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

std::u16string utf16Copy(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

// Copies nothing: the pointer is good only while the text lives unchanged, so pass a member or a
// named variable, not a temporary.
const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

} // namespace

PymUserQALib::PymUserQALib(const QString &userName, const QString &account, OrbWindowHandle window,
                           int left, int right, int top, const QString &firstText,
                           const QString &secondText)
{
    setArguments(userName, account, window, left, right, top, firstText, secondText);
}

PymUserQALib::~PymUserQALib()
{
    // The marker belongs to the process, not to this object. If it stayed, a new attempt in this
    // process would find it held and skip the update client.
    PymQAUpdateThread::deleteRunMarker();
    // Deleting the QLibrary object does not unload the library.
    delete m_library;
}

void PymUserQALib::setArguments(const QString &userName, const QString &account,
                                OrbWindowHandle window, int left, int right, int top,
                                const QString &firstText, const QString &secondText)
{
    m_userName = userName;
    m_account = account;
    m_window = window;
    m_left = left;
    m_right = right;
    m_top = top;
    m_firstText = utf16Copy(firstText);
    m_secondText = utf16Copy(secondText);
}

QLibrary *PymUserQALib::library() const
{
    return m_library;
}

bool PymUserQALib::isLoaded() const
{
    return m_library && m_library->isLoaded();
}

bool PymUserQALib::isUpdatePending() const
{
    return m_updatePending;
}

void PymUserQALib::setUpdatePending(bool pending)
{
    m_updatePending = pending;
}

void PymUserQALib::onUpdateFinished()
{
    // Cleared before the early returns below, so that after a failed attempt InitUserQALib starts
    // a fresh one instead of only storing new arguments.
    m_updatePending = false;

    const QString folder = OrbQAComponent::installFolder();
    const QString libraryPath = OrbQAComponent::linkLibraryPath(folder);
    OrbLog::logInfo(QStringLiteral("The dll path is:") + libraryPath);
    if (libraryPath.isEmpty() || !QFileInfo(libraryPath).isFile()) {
        OrbLog::logError(QStringLiteral("The dll file is not exist."));
        return;
    }

    // The component's own plug-ins live beside it.
    QCoreApplication::addLibraryPath(QFileInfo(libraryPath).absolutePath());
    const QString previousFolder = QDir::currentPath();

    // The link library finds its own files relative to the current directory.
    if (!QDir::setCurrent(QFileInfo(libraryPath).absolutePath())) {
        OrbLog::logError(QStringLiteral("Change current path faild."));
        return;
    }

    delete m_library;
    m_library = new QLibrary(libraryPath);
    if (!m_library->load()) {
        OrbLog::logError(QStringLiteral("The PymUserQALink.dll load faild."));
    } else {
        // The account goes in before init. If either text is empty this step is skipped, and init
        // still runs.
        if (!m_userName.isEmpty() && !m_account.isEmpty()) {
            OrbLog::logInfo(QStringLiteral("The user name is:") + m_userName);
            auto setAccount = reinterpret_cast<OrbQAComponent::SetLoginAccountFunction>(
                m_library->resolve(OrbQAComponent::setLoginAccountEntryPoint()));
            if (setAccount)
                setAccount(utf16(m_userName), utf16(m_account));
            else
                OrbLog::logError(QStringLiteral("Set QA user account faild."));
        }
        auto init = reinterpret_cast<OrbQAComponent::InitFunction>(
            m_library->resolve(OrbQAComponent::initEntryPoint()));
        if (init) {
            // The order is left, right, top, as InitFunction declares it; three plain ints swapped
            // by mistake would still compile.
            init(m_window, m_left, m_right, m_top, m_firstText.c_str(), m_secondText.c_str());
            OrbLog::logInfo(QStringLiteral("QA init success."));
        } else {
            OrbLog::logError(QStringLiteral("QA init faild."));
        }
    }

    // Reached after a failed load or a missing entry point too, so the process gets its earlier
    // current directory back.
    QDir::setCurrent(previousFolder);
}
