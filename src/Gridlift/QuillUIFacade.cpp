/*
 * Loads the plug-in on the first request for a document child and keeps the facade its entry point
 * returns, to be reached through the facade manager. A failed load is noted in m_loadError and
 * does not stop the child from being made.
 */
#include "QuillUIFacade.h"

#include "QuillMDIChild.h"

#include <GridliftNames.h>
#include <OrbLog.h>
#include <ZebCommon.h>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {
using FacadeEntry = IZebUIPluginFacade *(*)();
}

QuillUIFacade::QuillUIFacade(IZebMainForm *owner)
    : m_pOwner(owner)
{
}

QuillUIFacade::~QuillUIFacade()
{
    // The facades belong to the library; its unload frees them.
    m_facades.clear();
    if (m_pLibrary) {
        m_pLibrary->unload();
        delete m_pLibrary;
    }
}

QString QuillUIFacade::pluginFileName()
{
    return QStringLiteral(GRIDLIFT_PLUGIN_FILE_NAME);
}

void QuillUIFacade::loadPlugin()
{
    const QString path = QDir::fromNativeSeparators(exePath() + pluginFileName());
    if (!QFileInfo::exists(path)) {
        m_loadError = QStringLiteral("no plug-in at %1").arg(path);
        return;
    }
    // This runs for each new child, so a library object for the same path ends the call and the
    // entry point is not run again.
    if (m_pLibrary && m_pLibrary->fileName() == path)
        return;
    m_facades.clear();
    delete m_pLibrary;
    m_pLibrary = new QLibrary(path);
    m_loadError.clear();
    if (!m_pLibrary->load()) {
        m_loadError = m_pLibrary->errorString();
        OrbLog::logError(QStringLiteral("The plug-in does not load: %1").arg(m_loadError));
        return;
    }
    // Looked up by its plain name, so the plug-in must export it with C linkage.
    auto entry = reinterpret_cast<FacadeEntry>(m_pLibrary->resolve("getUIPluginFacade"));
    if (!entry) {
        m_loadError = QStringLiteral("no entry point getUIPluginFacade in %1").arg(path);
        OrbLog::logError(m_loadError);
        return;
    }
    if (IZebUIPluginFacade *facade = entry())
        m_facades.append(facade);
}

IZebMDIChild *QuillUIFacade::createMDIChild(const QString &, int, const QString &, const QString &)
{
    loadPlugin();
    auto *child = new QuillMDIChild(m_pOwner, this, 0);
    child->setupContent(nullptr, this);
    return child;
}
