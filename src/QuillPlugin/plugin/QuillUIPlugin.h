#pragma once

#include <ZebUIPluginList.h>

// The plug-in's UI plug-in: one extension, for the workspace frame's URL "workspace".
class QuillUIPlugin : public ZebUIPlugin
{
public:
    explicit QuillUIPlugin(IZebUIService *service) : ZebUIPlugin(service) {}

    void registerExtensions() override;
};
