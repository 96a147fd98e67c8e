#pragma once

// Not part of the kit's interface: the state of a group.

#include "RibbonGroup.h"
#include <QHash>
#include <QMenu>
#include <QPointer>

namespace GridRibbon {

class RibbonGroupLayout;
class RibbonGroupOptionButton;

struct RibbonGroup::Private
{
    struct Spec
    {
        Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon;
        QPointer<QMenu> menu;
        QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup;
    };

    QString title;
    QIcon icon;
    QPointer<RibbonPage> page;
    RibbonGroupLayout *layout = nullptr;
    QAction *optionAction = nullptr;
    RibbonGroupOptionButton *optionButton = nullptr;
    bool optionVisible = false;
    bool grouping = false;
    bool centering = false;
    ReductionLevel level = LevelLarge;
    QHash<QAction *, Spec> specs;
    QHash<QAction *, QWidget *> controls;
    bool kitVisibility = false; // the kit itself shows or hides the group
    bool userHidden = false;    // hidden by the group's owner
    qint64 popupClosedAt = 0;
};

} // namespace GridRibbon
