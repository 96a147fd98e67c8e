#pragma once

#include "ZebFrameworkExport.h"

#include <QVector>

class IZebActionList;
class IZebFrameFactory;
class IZebMenuBar;
class IZebToolBar;

// The plug-in side of a frame, looked up by the frame's URL: registers item factories,
// fills the frame's commands, tool bar and menu bar once, and hears of activation.
class ZEBFRAMEWORK_EXPORT IZebFrameExtension
{
public:
    virtual ~IZebFrameExtension();
    virtual void registerFactories(QVector<IZebFrameFactory *> &factories) = 0;
    virtual void initActions(IZebActionList *actions) = 0;
    virtual void initToolBar(IZebToolBar *toolBar) = 0;
    virtual void initMenuBar(IZebMenuBar *menuBar) = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
};
