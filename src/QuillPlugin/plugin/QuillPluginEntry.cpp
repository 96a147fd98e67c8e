/*
 * Hands out one facade from behind a function-local static. The first call builds the helper,
 * which makes the facade and registers the command types while holding the mutex; later calls only
 * read the pointer. The helper's destructor deletes the facade at unload, so a pointer obtained
 * here must not be used after that.
 */
#include "QuillPluginEntry.h"

#include "QuillActionForIdentByRect.h"
#include "QuillApplicationActions.h"
#include "QuillDocumentActions.h"
#include "QuillUIPluginFacade.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_facadeMutex;
QuillUIPluginFacade *g_facade = nullptr;

// Owns the facade for the library's lifetime; its destruction at unload frees it.
class GPluginHelper
{
public:
    GPluginHelper()
    {
        QMutexLocker lock(&g_facadeMutex);
        if (!g_facade) {
            g_facade = new QuillUIPluginFacade;
            registerQuillCommandTypes();
        }
    }
    virtual ~GPluginHelper()
    {
        QMutexLocker lock(&g_facadeMutex);
        delete g_facade;
        g_facade = nullptr;
    }
};
} // namespace

void registerQuillCommandTypes()
{
    // The static initialiser runs the list once, even when several threads arrive together or the
    // function is called apart from the helper.
    static const bool registered = [] {
        OrbBaseAction::registerCommandType<QuillActionForAbout>("QuillActionForAbout");
        OrbBaseAction::registerCommandType<QuillActionForOption>("QuillActionForOption");
        OrbBaseAction::registerCommandType<QuillActionForIdentByRect>("QuillActionForIdentByRect");
        OrbBaseAction::registerCommandType<QuillActionForOpenFile>("QuillActionForOpenFile");
        OrbBaseAction::registerCommandType<QuillActionForNextPage>("QuillActionForNextPage");
        OrbBaseAction::registerCommandType<QuillActionForPrevPage>("QuillActionForPrevPage");
        OrbBaseAction::registerCommandType<QuillActionForRotate>("QuillActionForRotate");
        OrbBaseAction::registerCommandType<QuillActionForZoomIn>("QuillActionForZoomIn");
        OrbBaseAction::registerCommandType<QuillActionForZoomOut>("QuillActionForZoomOut");
        OrbBaseAction::registerCommandType<QuillActionForEditPageNum>("QuillActionForEditPageNum");
        OrbBaseAction::registerCommandType<QuillActionForAccount>("QuillActionForAccount");
        OrbBaseAction::registerCommandType<QuillActionForFeedback>("QuillActionForFeedback");
        return true;
    }();
    Q_UNUSED(registered)
}

IZebUIPluginFacade *getUIPluginFacade()
{
    static GPluginHelper helper;
    // Locked only after the helper exists: its constructor takes the same non-recursive mutex, so
    // locking first would deadlock on the first call.
    QMutexLocker lock(&g_facadeMutex);
    return g_facade;
}
