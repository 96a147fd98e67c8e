#pragma once

#include "ZebFrameworkExport.h"

#include <QIcon>
#include <QString>

// A command offered by a frame: a named object with caption, icon, state and an
// operation. Widgets show it through a QAction; the frame's action container keeps
// the pairs and deletes the command through this interface.
class ZEBFRAMEWORK_EXPORT IZebAction
{
public:
    // Every caller passes the first kind; the drop-down menu asks for the second.
    enum IconType { NormalIcon = 0, FollowIcon = 1 };

    virtual ~IZebAction();
    virtual QString getName() = 0;
    virtual QString getCaption() = 0;
    virtual QString getHint() = 0;
    virtual QIcon getIcon(IconType type) = 0;
    virtual QString getRemark() = 0;
    virtual bool getVisible() = 0;
    virtual bool getEnabled() = 0;
    // True when the command ran.
    virtual bool execute() = 0;
    virtual bool isChecked() = 0;
};
