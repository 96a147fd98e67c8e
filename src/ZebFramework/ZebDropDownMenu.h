#pragma once

#include "IZebAction.h"
#include "IZebDropDownMenu.h"
#include "ZebFrameworkExport.h"

#include <QList>
#include <QMap>
#include <QMenu>

class QAction;

// A constant placeholder command over one separator QAction, which it owns.
class ZEBFRAMEWORK_EXPORT ZebDropDownMenuSeparatorAction : public IZebAction
{
public:
    explicit ZebDropDownMenuSeparatorAction(QAction *separator);
    ~ZebDropDownMenuSeparatorAction() override;

    QString getName() override { return QString(); }
    QString getCaption() override { return QString(); }
    QString getHint() override { return QString(); }
    QIcon getIcon(IconType) override;
    QString getRemark() override { return QString(); }
    bool getVisible() override { return true; }
    bool getEnabled() override { return true; }
    bool execute() override { return true; }
    bool isChecked() override { return false; }

    QAction *separator() const { return m_separator; }

private:
    QAction *m_separator;
};

// A menu of commands behind a main action (set by the ribbon group). With
// switchOnTrigger the main action follows the command chosen last and triggering it
// runs that command again.
class ZEBFRAMEWORK_EXPORT ZebDropDownMenu : public QMenu, public IZebDropDownMenu
{
    Q_OBJECT
    Q_INTERFACES(IZebDropDownMenu)
public:
    explicit ZebDropDownMenu(QWidget *parent = nullptr);
    ~ZebDropDownMenu() override;

    void setMainAction(QAction *action);
    QAction *getMainAction() const { return mainAction; }
    // Only ZebActions are taken; a command already in the menu answers true.
    bool addAction(IZebAction *command, int position);
    bool removeAction(IZebAction *command);
    ZebDropDownMenuSeparatorAction *addSeparator(int position);
    void refresh() override;

    QAction *currentAction() const { return current; }
    QList<QAction *> recentActions() const { return recent; }
    int commandCount() const { return commands.size(); }

    virtual void updateMainAction();

protected:
    void changeEvent(QEvent *e) override;

private slots:
    void onSwitchAction(QAction *triggeredAction);
    void onMainActionTrigger();
    void onActionDestroy(QObject *obj);

private:
    void ensureCurrent();
    void makeCurrent(QAction *action);
    void syncCheckedState();
    bool isUsable(QAction *action) const;

    QMap<QAction *, IZebAction *> commands;
    QAction *current = nullptr;
    QList<ZebDropDownMenuSeparatorAction *> separators;
    QList<QAction *> recent;
    QObject *actionWatcher;
};
