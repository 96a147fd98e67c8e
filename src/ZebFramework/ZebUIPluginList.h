#pragma once

#include "IZebFrameExtension.h"
#include "IZebUIPlugin.h"
#include "ZebFrameworkExport.h"

#include <QHash>
#include <QList>

class ZebFrameExtension;

// Base of a plug-in's UI plug-in: extensions stored by frame URL, owned.
class ZEBFRAMEWORK_EXPORT ZebUIPlugin : public IZebUIPlugin
{
public:
    explicit ZebUIPlugin(IZebUIService *owner) : owner(owner) {}
    ~ZebUIPlugin() override;
    IZebFrameExtension *getFrameExtension(const QString &url) override;
    virtual void registerExtensions() = 0;
    // Replaces (and deletes) an extension stored earlier under the URL.
    virtual void addExtension(const QString &url, ZebFrameExtension *extension);

protected:
    IZebUIService *owner;
    QHash<QString, ZebFrameExtension *> extensions;
};

// The extensions several plug-ins register for one URL, called in plug-in order.
// Does not own the extensions.
class ZEBFRAMEWORK_EXPORT ZebFrameExtensionList : public IZebFrameExtension
{
public:
    void add(IZebFrameExtension *extension) { extensions.append(extension); }
    int count() const { return extensions.size(); }
    void registerFactories(QVector<IZebFrameFactory *> &factories) override;
    void initActions(IZebActionList *actions) override;
    void initToolBar(IZebToolBar *toolBar) override;
    void initMenuBar(IZebMenuBar *menuBar) override;
    void activate() override;
    void deactivate() override;

private:
    QList<IZebFrameExtension *> extensions;
};

// The UI plug-ins of all facades as one. getFrameExtension answers a new list the
// caller owns, never null.
class ZEBFRAMEWORK_EXPORT ZebUIPluginList : public IZebUIPlugin
{
public:
    ZebUIPluginList(const QList<IZebUIPluginFacade *> &facades, IZebUIService *owner);
    ~ZebUIPluginList() override;
    IZebFrameExtension *getFrameExtension(const QString &url) override;
    int count() const { return plugins.size(); }

private:
    QList<IZebUIPlugin *> plugins;
};
