/*
 * Names the frame "workspace" for getFrameURL() and builds its tool bar from the inherited action
 * container and tool bar builder.
 */
#include "QuillWorkspaceFrame.h"

#include <ZebMainToolBar.h>

QuillWorkspaceFrame::QuillWorkspaceFrame(QWidget *parent) : OrbUtilityWorkSpaceFrame(parent)
{
    name = QStringLiteral("workspace");
}

void QuillWorkspaceFrame::bind(IZebService *service)
{
    OrbUtilityWorkSpaceFrame::bind(service);
}

IZebToolBar *QuillWorkspaceFrame::createToolBar()
{
    return new ZebMainToolBar(actionContainer, getToolBarBuilder());
}
