/*
 * Extensions reach a frame in two steps: a plug-in keeps at most one per frame URL, and the
 * plug-in list asks each plug-in in turn and gathers the answers. A call on the gathered list is
 * then passed on to its members in the same order. The members stay the property of their
 * plug-ins, so a gathered list must not be called after the plug-ins are deleted.
 */
#include "ZebUIPluginList.h"

#include "ZebFrameExtension.h"

IZebService::~IZebService() = default;
IZebUIPlugin::~IZebUIPlugin() = default;
IZebUIPluginFacade::~IZebUIPluginFacade() = default;
IZebUIPluginFacadeManager::~IZebUIPluginFacadeManager() = default;
IZebFrameExtension::~IZebFrameExtension() = default;

ZebUIPlugin::~ZebUIPlugin()
{
    qDeleteAll(extensions);
}

IZebFrameExtension *ZebUIPlugin::getFrameExtension(const QString &url)
{
    return extensions.value(url, nullptr);
}

void ZebUIPlugin::addExtension(const QString &url, ZebFrameExtension *extension)
{
    ZebFrameExtension *old = extensions.value(url, nullptr);
    // Storing the same pointer again has to stop here, or the delete below would destroy the very
    // object being stored.
    if (old == extension)
        return;
    delete old;
    extensions.insert(url, extension);
}

// Each call walks a copy: an extension may change the list while it is called.
void ZebFrameExtensionList::registerFactories(QVector<IZebFrameFactory *> &factories)
{
    const auto copy = extensions;
    for (IZebFrameExtension *e : copy)
        e->registerFactories(factories);
}

void ZebFrameExtensionList::initActions(IZebActionList *actions)
{
    const auto copy = extensions;
    for (IZebFrameExtension *e : copy)
        e->initActions(actions);
}

void ZebFrameExtensionList::initToolBar(IZebToolBar *toolBar)
{
    const auto copy = extensions;
    for (IZebFrameExtension *e : copy)
        e->initToolBar(toolBar);
}

void ZebFrameExtensionList::initMenuBar(IZebMenuBar *menuBar)
{
    const auto copy = extensions;
    for (IZebFrameExtension *e : copy)
        e->initMenuBar(menuBar);
}

void ZebFrameExtensionList::activate()
{
    const auto copy = extensions;
    for (IZebFrameExtension *e : copy)
        e->activate();
}

void ZebFrameExtensionList::deactivate()
{
    const auto copy = extensions;
    for (IZebFrameExtension *e : copy)
        e->deactivate();
}

ZebUIPluginList::ZebUIPluginList(const QList<IZebUIPluginFacade *> &facades, IZebUIService *owner)
{
    // Null facades and facades that create no plug-in leave no entry, so later loops can call each
    // plug-in without a null test.
    for (IZebUIPluginFacade *facade : facades) {
        if (!facade)
            continue;
        if (IZebUIPlugin *plugin = facade->createUIPlugin(owner))
            plugins.append(plugin);
    }
}

ZebUIPluginList::~ZebUIPluginList()
{
    qDeleteAll(plugins);
}

IZebFrameExtension *ZebUIPluginList::getFrameExtension(const QString &url)
{
    // If no plug-in knows the URL, the list stays empty and calls on it do nothing.
    auto *list = new ZebFrameExtensionList;
    for (IZebUIPlugin *plugin : plugins)
        if (IZebFrameExtension *e = plugin->getFrameExtension(url))
            list->add(e);
    return list;
}
