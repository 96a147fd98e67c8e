/*
 * Binding a service builds the plug-in list from the facades, initialises the root frame with
 * itself as the UI service and activates it. Opening a URL then walks down from this root one name
 * at a time, asking a frame to navigate to its item and handing the parameter to the last frame
 * reached.
 */
#include "ZebWorkSpaceFrame.h"

#include "IZebToolBarBuilder.h"
#include "ZebException.h"
#include "ZebMainToolBar.h"
#include "ZebUIPluginList.h"

#include <ZebCommon.h>

#include <QCoreApplication>

ZebWorkSpaceFrame::ZebWorkSpaceFrame(QWidget *parent) : ZebFrame(parent)
{
}

ZebWorkSpaceFrame::~ZebWorkSpaceFrame()
{
    // Item frames (made by the plug-ins' factories) go before the plug-ins that made them.
    for (const QString &item : itemFrames.keys())
        closeItemFrame(item, true);
    if (auto *main = dynamic_cast<ZebMainToolBar *>(toolBar); main && !toolBarDetached)
        main->detach(false);
    toolBarDetached = true;
    delete toolBar;
    toolBar = nullptr;
    delete uiPlugins;
}

IZebUIPlugin *ZebWorkSpaceFrame::getUIPlugin()
{
    return uiPlugins;
}

void ZebWorkSpaceFrame::bind(IZebService *service)
{
    zebService = service;
    // The list must exist before initFrame, which receives this object as its service. A second
    // bind keeps the first list.
    if (facadeManager && !uiPlugins)
        uiPlugins = new ZebUIPluginList(facadeManager->getFacades(), this);
    initFrame(nullptr, this, QString());
    activate();
}

void ZebWorkSpaceFrame::openFrame(const QString &url, const QString &parameter)
{
    openURL = url;
    openParameter = parameter;
    openURLPath();
}

void ZebWorkSpaceFrame::openURLPath()
{
    const QString own = getFrameURL();
    QString path;
    // For own URL "Main", "main|A|B" gives mid(5), "A|B": the + 1 skips the separator.
    if (openURL.startsWith(own, Qt::CaseInsensitive))
        path = openURL.mid(own.size() + 1);
    const QStringList names = split(path, QStringLiteral("|"));
    ZebFrame *current = this;
    for (int i = 0; i < names.size(); ++i) {
        const QString &itemName = names.at(i);
        if (!current)
            throw ZebException(QCoreApplication::translate("ZebWorkSpaceFrame", "Frame URL Error"), -1);
        IZebFrame *item = current->findItemFrame(itemName);
        current->navigatorChanged(itemName);
        // Navigation may have supplied the item, so it is looked up again.
        if (!item)
            item = current->findItemFrame(itemName);
        auto *next = dynamic_cast<ZebFrame *>(item);
        if (next && i == names.size() - 1)
            next->setFrameParameter(openParameter);
        current = next;
    }
}

void ZebWorkSpaceFrame::showRibbonPage(const QString &title)
{
    if (toolBarBuilder)
        toolBarBuilder->setCurrentPageIndex(toolBarBuilder->indexOfPage(title));
}
