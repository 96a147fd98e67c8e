#pragma once

#include <ZebMDIChild.h>

// The document child window: its content is the engine's one workspace frame.
class QuillMDIChild : public ZebMDIChild
{
    Q_OBJECT
public:
    QuillMDIChild(IZebMainForm *owner, IZebUIPluginFacadeManager *facadeManager, int flags);

    ZebWorkSpaceFrame *createContentWidget() override;
};
