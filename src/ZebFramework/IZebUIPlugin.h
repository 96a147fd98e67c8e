#pragma once

#include "IZebFrame.h"
#include "ZebFrameworkExport.h"

#include <QList>
#include <QString>

class IZebFrameExtension;
class IZebStatusBar;
class IZebToolBarBuilder;
class IZebUIService;
class ZebDesktopSettings;

// The document behind a workspace, as far as the framework needs it.
class ZEBFRAMEWORK_EXPORT IZebService
{
public:
    virtual ~IZebService();
    virtual QString getCaption() = 0;
};

// Maps frame URLs to the plug-in's frame extensions.
class ZEBFRAMEWORK_EXPORT IZebUIPlugin
{
public:
    virtual ~IZebUIPlugin();
    virtual IZebFrameExtension *getFrameExtension(const QString &url) = 0;
};

// Exported by a plug-in library; creates its UI plug-in.
class ZEBFRAMEWORK_EXPORT IZebUIPluginFacade
{
public:
    virtual ~IZebUIPluginFacade();
    virtual void initFacade(void *notification) = 0;
    virtual IZebUIPlugin *createUIPlugin(IZebUIService *owner) = 0;
};

// The host's collection of plug-in facades.
class ZEBFRAMEWORK_EXPORT IZebUIPluginFacadeManager
{
public:
    virtual ~IZebUIPluginFacadeManager();
    virtual QList<IZebUIPluginFacade *> getFacades() = 0;
};

// What the root frame offers the frames below it.
class ZEBFRAMEWORK_EXPORT IZebUIService : public virtual IZebFrame
{
public:
    virtual IZebService *getService() = 0;
    virtual IZebUIPlugin *getUIPlugin() = 0;
    virtual ZebDesktopSettings *getDesktopSettings() = 0;
    virtual IZebToolBarBuilder *getToolBarBuilder() = 0;
    virtual IZebStatusBar *getStatusBar() = 0;
    virtual int getTag() = 0;
    // May throw ZebException "Frame URL Error".
    virtual void openFrame(const QString &url, const QString &parameter) = 0;
    virtual void bind(IZebService *service) = 0;
    virtual bool isWorkspace() = 0;
};
