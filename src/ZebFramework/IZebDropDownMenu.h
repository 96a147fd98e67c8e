#pragma once

#include "ZebFrameworkExport.h"

#include <QObject>
#include <QString>

class QAction;

// A menu of commands behind a main action that may follow the command chosen last.
class ZEBFRAMEWORK_EXPORT IZebDropDownMenu
{
public:
    virtual ~IZebDropDownMenu();
    // False when there is no main action.
    virtual bool setText(const QString &text);
    virtual QString getText();
    virtual void setSwitchOnTrigger(bool on) { switchOnTrigger = on; }
    virtual bool isSwitchOnTrigger() { return switchOnTrigger; }
    virtual void setSyncChecked(bool on) { syncChecked = on; }
    virtual bool isSyncChecked() { return syncChecked; }
    virtual void setFollowCaption(bool on) { followCaption = on; }
    virtual bool isFollowCaption() { return followCaption; }
    virtual void setFollowIcon(bool on) { followIcon = on; }
    virtual bool isFollowIcon() { return followIcon; }
    virtual void refresh() = 0;

protected:
    bool switchOnTrigger = false;
    bool syncChecked = true;
    bool followCaption = true;
    bool followIcon = true;
    QAction *mainAction = nullptr;
};

Q_DECLARE_INTERFACE(IZebDropDownMenu, "Gridlift.IZebDropDownMenu")
