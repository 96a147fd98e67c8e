#pragma once

#include "IZebUIPlugin.h"
#include "ZebFrame.h"
#include "ZebFrameworkExport.h"

class ZebUIPluginList;

// The root of the frame tree and the UI service of every frame below it: owns the
// plug-in list, knows the host's builder, status bar and desktop settings, and opens
// frames by URL. The MDI child that hosts it fills builder, status bar and desktop
// settings before binding.
class ZEBFRAMEWORK_EXPORT ZebWorkSpaceFrame : public ZebFrame, public virtual IZebUIService
{
    Q_OBJECT
public:
    explicit ZebWorkSpaceFrame(QWidget *parent = nullptr);
    ~ZebWorkSpaceFrame() override;

    IZebService *getService() override { return zebService; }
    IZebUIPlugin *getUIPlugin() override;
    ZebDesktopSettings *getDesktopSettings() override { return desktopSettings; }
    IZebToolBarBuilder *getToolBarBuilder() override { return toolBarBuilder; }
    IZebStatusBar *getStatusBar() override { return statusBar; }
    int getTag() override { return tag; }
    void openFrame(const QString &url, const QString &parameter) override;
    void bind(IZebService *service) override;
    bool isWorkspace() override { return true; }

    virtual void activateWorkspace() { activate(); }
    virtual void deactivateWorkspace() { deactivate(); }
    virtual void setTag(int value) { tag = value; }
    virtual void getStatusBarTexts(QStringList &) {}
    virtual void showRibbonPage(const QString &title);

    void setFacadeManager(IZebUIPluginFacadeManager *manager) { facadeManager = manager; }
    IZebUIPluginFacadeManager *getFacadeManager() const { return facadeManager; }
    void setToolBarBuilder(IZebToolBarBuilder *builder) { toolBarBuilder = builder; }
    void setDesktopSettings(ZebDesktopSettings *settings) { desktopSettings = settings; }
    void setStatusBar(IZebStatusBar *bar) { statusBar = bar; }
    const QString &getOpenURL() const { return openURL; }
    const QString &getOpenParameter() const { return openParameter; }

protected:
    void openURLPath();

    QString openURL;
    QString openParameter;
    IZebService *zebService = nullptr;
    ZebUIPluginList *uiPlugins = nullptr; // owned
    IZebUIPluginFacadeManager *facadeManager = nullptr;
    IZebToolBarBuilder *toolBarBuilder = nullptr;
    ZebDesktopSettings *desktopSettings = nullptr;
    IZebStatusBar *statusBar = nullptr;
    int tag = 0;
};
