/*
 * Adds entries to the ribbon's system button, reports the window's horizontal edges and passes a
 * finished sign-in on to the child frames.
 */
#include "OrbUtilityMainForm.h"

#include <RibbonBackstageView.h>
#include <RibbonBar.h>
#include <RibbonSystemButton.h>

#include <QAction>
#include <QMenu>
#include <QMetaObject>

QAction *OrbUtilityMainForm::createSystemButton(const QIcon &icon, const QString &caption, const QString &name)
{
    auto *action = new QAction(icon, caption, this);
    action->setObjectName(name);
    GridRibbon::RibbonSystemButton *button = ribbonBar()->getSystemButton();
    // Without a system button the action is still made and returned, owned by the form, but shown
    // nowhere by this method.
    if (!button)
        return action;
    if (GridRibbon::RibbonBackstageView *backstage = button->backstage()) {
        backstage->addAction(action);
        return action;
    }
    // Without a backstage, the menu of the default action comes first; the button's own action
    // list is the last resort.
    if (button->defaultAction() && button->defaultAction()->menu())
        button->defaultAction()->menu()->addAction(action);
    else
        button->addAction(action);
    return action;
}

int OrbUtilityMainForm::getQAAppMinLeftLoc()
{
    return geometry().left();
}

int OrbUtilityMainForm::getQAAppMaxRightLoc()
{
    // QRect::right() is left + width - 1: a window at 100 with width 800 gives 899.
    return geometry().right();
}

void OrbUtilityMainForm::slotLoginFinished()
{
    // Looked up by name at run time, so the target must remain a slot or Q_INVOKABLE without
    // arguments; the compiler does not notice a renaming.
    QMetaObject::invokeMethod(this, "refreshActionsOfChildFrames");
}
