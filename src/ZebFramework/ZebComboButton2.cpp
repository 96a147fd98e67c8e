/*
 * Builds a combo out of a ribbon group's action instead of a separate button. The main action's
 * trigger is chained to the current entry's trigger, and choosing a mapped entry goes through the
 * mapper to doChangeName(), which moves the chain and copies text and icon. The builder creates
 * the combo on demand and deletes it with itself.
 */
#include "ZebComboButton2.h"

#include <RibbonGroup.h>

#include <QAction>
#include <QMenu>
#include <QSignalMapper>

using GridRibbon::RibbonGroup;

ZebComboButton2::ZebComboButton2(RibbonGroup *group, Qt::ToolButtonStyle style)
    : group(group)
{
    mapper = new QSignalMapper(this);
    menu = new QMenu(group);
    menu->setContextMenuPolicy(Qt::CustomContextMenu);
    if (group)
        connect(menu, &QWidget::customContextMenuRequested, group, &QWidget::customContextMenuRequested);
    if (group)
        mainAction = group->addAction(QIcon(), QString(), style, menu, QToolButton::MenuButtonPopup);
    connect(mapper, SIGNAL(mapped(const QString &)), this, SLOT(doChangeName(const QString &)));
}

ZebComboButton2::~ZebComboButton2()
{
    // The group is held as a plain pointer, so it must still be alive when the combo is destroyed.
    if (group && mainAction)
        group->removeAction(mainAction);
}

QAction *ZebComboButton2::addAction(QIcon icon, QString text, bool mapped)
{
    QAction *action = menu->addAction(icon, text);
    if (mapped) {
        actions.append(action);
        connect(action, SIGNAL(triggered()), mapper, SLOT(map()));
        mapper->setMapping(action, text);
        if (actions.size() == 1 && mainAction) {
            mainAction->setIconText(action->text());
            mainAction->setIcon(action->icon());
            // Signal to signal: triggering the main action makes the entry emit triggered(). Index
            // 0 is current from the start, so this matches currentIndex.
            connect(mainAction, SIGNAL(triggered()), action, SIGNAL(triggered()));
        }
    }
    return action;
}

void ZebComboButton2::doChangeName(QString strName)
{
    if (actions.isEmpty() || !mainAction)
        return;
    // The old link has to go first, otherwise one trigger of the main action would fire both the
    // old and the new entry.
    if (currentIndex >= 0 && currentIndex < actions.size())
        disconnect(mainAction, SIGNAL(triggered()), actions.at(currentIndex), SIGNAL(triggered()));
    // A text that matches no entry falls back to the first one.
    currentIndex = 0;
    for (int i = 0; i < actions.size(); ++i) {
        if (actions.at(i)->text() == strName) {
            currentIndex = i;
            break;
        }
    }
    QAction *current = actions.at(currentIndex);
    mainAction->setIconText(current->text());
    mainAction->setIcon(current->icon());
    connect(mainAction, SIGNAL(triggered()), current, SIGNAL(triggered()));
}

ZebComboButton2Builder::ZebComboButton2Builder(QWidget *parent, Qt::ToolButtonStyle style)
    : QWidget(parent)
    , style(style)
{
}

ZebComboButton2Builder::~ZebComboButton2Builder()
{
    deleteCombo();
}

ZebComboButton2 *ZebComboButton2Builder::createCombo(RibbonGroup *group)
{
    // The group and style count only when the combo is made; later calls ignore the group they
    // pass.
    if (!combo)
        combo = new ZebComboButton2(group, style);
    return combo;
}

void ZebComboButton2Builder::deleteCombo()
{
    delete combo;
    combo = nullptr;
}
