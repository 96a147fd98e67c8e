/*
 * Registers the extensions before returning the plug-in, so the caller receives it complete.
 */
#include "QuillUIPluginFacade.h"

#include "QuillUIPlugin.h"

IZebUIPlugin *QuillUIPluginFacade::createUIPlugin(IZebUIService *service)
{
    auto *plugin = new QuillUIPlugin(service);
    plugin->registerExtensions();
    return plugin;
}
