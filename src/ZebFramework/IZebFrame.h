#pragma once

#include "ZebFrameworkExport.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

class IZebActionList;
class IZebMenuBar;
class IZebToolBar;

// A node of the frame tree: a widget with commands, a tool-bar description, a context
// menu and named item frames made on demand. A frame's URL is the names along its path
// joined by "|".
class ZEBFRAMEWORK_EXPORT IZebFrame
{
public:
    virtual ~IZebFrame();
    virtual const QString &getFrameName() = 0;
    virtual QString getFrameURL() = 0;
    virtual IZebFrame *getParentFrame() = 0;
    // The item frame already created under name, or null; never creates one.
    virtual IZebFrame *findItemFrame(const QString &name) = 0;
    virtual IZebActionList *getActionList() = 0;
    virtual IZebToolBar *getToolBar() = 0;
    virtual IZebMenuBar *getMenuBar() = 0;
    virtual bool queryClose() = 0;
    // p1 and p2 travel unchanged to every frame that handles the message.
    virtual void dispatchMessage(const QString &message, bool &handled, qintptr p1, qintptr p2) = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual bool setItemVisible(const QString &name, bool visible) = 0;
    virtual void updateNavigator() = 0;
    virtual void refreshActions() = 0;
};

// Makes the item frame of one name, already initialised.
class ZEBFRAMEWORK_EXPORT IZebFrameFactory
{
public:
    virtual IZebFrame *createFrame() = 0;
    virtual const QString &getName() = 0;
    // Owned through this pointer by the frame that holds the factory.
    virtual ~IZebFrameFactory();
};

// What a navigator calls when the user picks an item.
class ZEBFRAMEWORK_EXPORT IZebNavigatorChangePlugin
{
public:
    virtual ~IZebNavigatorChangePlugin();
    virtual bool navigatorChanged(const QString &name) = 0;
};

// A widget listing a frame's item names.
class ZEBFRAMEWORK_EXPORT IZebFrameNavigator
{
public:
    virtual ~IZebFrameNavigator();
    virtual void selectItem(const QString &name, const QString &second) = 0;
    virtual void loaded() = 0;
    virtual void unloading() = 0;
    virtual void setItems(const QStringList &names) = 0;
};
