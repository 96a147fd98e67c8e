/*
 * Gives the document child window its content: the workspace frame comes from the engine and gets
 * the child's facade manager; without an engine or a frame the content is null.
 */
#include "QuillMDIChild.h"

#include <OrbUtilityApp.h>
#include <OrbUtilityWorkSpaceFrame.h>
#include <QuillEngine.h>

QuillMDIChild::QuillMDIChild(IZebMainForm *owner, IZebUIPluginFacadeManager *facadeManager, int)
    : ZebMDIChild(owner, facadeManager)
{
}

ZebWorkSpaceFrame *QuillMDIChild::createContentWidget()
{
    OrbEngine *engine = OrbUtilityApp::getOrbEngine();
    OrbUtilityWorkSpaceFrame *workspace = engine ? engine->getOrCreateWorkSpaceFrame() : nullptr;
    if (workspace)
        workspace->setFacadeManager(facadeManager);
    return workspace;
}
