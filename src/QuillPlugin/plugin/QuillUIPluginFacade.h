#pragma once

#include <IZebUIPlugin.h>

// What the plug-in library's entry point hands the host.
class QuillUIPluginFacade : public IZebUIPluginFacade
{
public:
    void initFacade(void *) override {}
    // A new UI plug-in with its extensions registered; the caller owns it.
    IZebUIPlugin *createUIPlugin(IZebUIService *service) override;
};
