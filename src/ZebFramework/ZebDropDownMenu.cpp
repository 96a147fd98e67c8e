/*
 * Puts a menu of commands behind one main action that mirrors the current command. Choosing an
 * entry reaches makeCurrent() through onSwitchAction(), and triggering the main action activates
 * the current entry again. The commands map tells command entries from separators and gives access
 * to the command behind a QAction, while recent lists the chosen entries with the latest at the
 * end. ensureCurrent() runs after each addition, removal or destruction to fill an empty current,
 * and refresh() moves away from a current command that has become disabled.
 */
#include "ZebDropDownMenu.h"

#include "ZebAction.h"

#include <QAction>
#include <QEvent>
#include <QPixmap>

IZebDropDownMenu::~IZebDropDownMenu() = default;

bool IZebDropDownMenu::setText(const QString &text)
{
    if (!mainAction)
        return false;
    mainAction->setText(text);
    return true;
}

QString IZebDropDownMenu::getText()
{
    return mainAction ? mainAction->text() : QString();
}

ZebDropDownMenuSeparatorAction::ZebDropDownMenuSeparatorAction(QAction *separator)
    : m_separator(separator)
{
}

ZebDropDownMenuSeparatorAction::~ZebDropDownMenuSeparatorAction()
{
    // The separator is also a child of its menu, so this wrapper has to be deleted before the menu
    // deletes its children.
    delete m_separator;
}

QIcon ZebDropDownMenuSeparatorAction::getIcon(IconType)
{
    return QIcon(QPixmap());
}

ZebDropDownMenu::ZebDropDownMenu(QWidget *parent)
    : QMenu(parent)
    , actionWatcher(new QObject(this))
{
    connect(this, &QMenu::triggered, this, &ZebDropDownMenu::onSwitchAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    if (parent)
        connect(this, &QWidget::customContextMenuRequested, parent, &QWidget::customContextMenuRequested);
}

ZebDropDownMenu::~ZebDropDownMenu()
{
    // Deleting the watcher drops the destroyed connections, so actions that die during or after
    // the menu's teardown cannot call onActionDestroy().
    delete actionWatcher;
    actionWatcher = nullptr;
    while (!separators.isEmpty())
        delete separators.takeLast();
}

void ZebDropDownMenu::setMainAction(QAction *action)
{
    // The previous main action must stop running this menu's current entry.
    if (mainAction)
        disconnect(mainAction, nullptr, this, nullptr);
    mainAction = action;
    if (mainAction)
        connect(mainAction, SIGNAL(triggered()), this, SLOT(onMainActionTrigger()));
}

bool ZebDropDownMenu::addAction(IZebAction *command, int position)
{
    auto *za = dynamic_cast<ZebAction *>(command);
    if (!za)
        return false;
    QAction *action = za->getQAction();
    if (!action)
        return false;
    // Set before the duplicate check, so adding a command again still refreshes its tooltip.
    action->setToolTip(command->getHint());
    if (commands.contains(action))
        return true;
    commands.insert(action, command);
    const QList<QAction *> existing = actions();
    // The position counts all menu actions, separators included. With three present, 2 inserts
    // before the last one, while 3 or a negative value appends.
    if (position < 0 || position >= existing.size())
        QMenu::addAction(action);
    else
        QMenu::insertAction(existing.at(position), action);
    // QMenu drops every connection of an action to itself when the action leaves it,
    // so a helper object listens for the destruction.
    connect(action, &QObject::destroyed, actionWatcher, [this](QObject *o) { onActionDestroy(o); });
    ensureCurrent();
    return true;
}

bool ZebDropDownMenu::removeAction(IZebAction *command)
{
    auto *za = dynamic_cast<ZebAction *>(command);
    if (!za)
        return false;
    QAction *action = za->getQAction();
    if (action && action == current) {
        recent.removeAll(action);
        // ensureCurrent() returns at once while current is set, so it must be cleared for a
        // successor to be picked below.
        current = nullptr;
    }
    if (action) {
        disconnect(action, &QObject::destroyed, actionWatcher, nullptr);
        QMenu::removeAction(action);
        commands.remove(action);
    }
    ensureCurrent();
    return true;
}

ZebDropDownMenuSeparatorAction *ZebDropDownMenu::addSeparator(int position)
{
    const QList<QAction *> existing = actions();
    QAction *sep = (position < 0 || position >= existing.size())
                       ? QMenu::addSeparator()
                       : QMenu::insertSeparator(existing.at(position));
    auto *wrapped = new ZebDropDownMenuSeparatorAction(sep);
    separators.append(wrapped);
    return wrapped;
}

void ZebDropDownMenu::onActionDestroy(QObject *obj)
{
    auto *action = static_cast<QAction *>(obj); // only its address is used
    // The dying action leaves the map first, so ensureCurrent() cannot choose it again.
    commands.remove(action);
    recent.removeAll(action);
    if (current == action)
        current = nullptr;
    ensureCurrent();
}

void ZebDropDownMenu::ensureCurrent()
{
    if (current)
        return;
    // Separators are actions of the menu too, but only commands can become current.
    QAction *first = nullptr;
    for (QAction *a : actions()) {
        if (commands.contains(a)) {
            first = a;
            break;
        }
    }
    // With no command left, the main action loses the caption and icon it was following.
    if (!first) {
        if (mainAction) {
            if (followCaption)
                mainAction->setText(QString());
            if (followIcon)
                mainAction->setIcon(QIcon());
        }
        return;
    }
    makeCurrent(first);
}

void ZebDropDownMenu::makeCurrent(QAction *action)
{
    current = action;
    if (action) {
        // Removing before appending keeps each entry once: choosing A in [A, B, C] gives [B, C,
        // A].
        recent.removeAll(action);
        recent.append(action);
    }
    updateMainAction();
}

void ZebDropDownMenu::updateMainAction()
{
    IZebAction *command = current ? commands.value(current, nullptr) : nullptr;
    if (!command || !mainAction)
        return;
    if (followCaption) {
        const QString caption = command->getCaption();
        // An empty caption falls back to the command's name, and an empty hint to the caption.
        mainAction->setText(caption.isEmpty() ? command->getName() : caption);
        const QString hint = command->getHint();
        mainAction->setToolTip(hint.isEmpty() ? caption : hint);
    }
    if (followIcon)
        mainAction->setIcon(command->getIcon(IZebAction::FollowIcon));
    syncCheckedState();
}

void ZebDropDownMenu::syncCheckedState()
{
    if (!syncChecked || !mainAction)
        return;
    if (current) {
        // Checkable comes first because only a checkable action can be checked.
        mainAction->setCheckable(current->isCheckable());
        mainAction->setChecked(current->isChecked());
    } else {
        mainAction->setCheckable(false);
        mainAction->setChecked(false);
    }
}

void ZebDropDownMenu::onSwitchAction(QAction *triggeredAction)
{
    // QMenu also reports triggers from submenus; only entries registered through addAction() may
    // become current.
    if (!switchOnTrigger || !commands.contains(triggeredAction))
        return;
    // Choosing the current entry again leaves the order alone, but the click may have toggled its
    // checked state.
    if (triggeredAction == current)
        syncCheckedState();
    else
        makeCurrent(triggeredAction);
}

void ZebDropDownMenu::onMainActionTrigger()
{
    // Activating the entry works like a click on it, so a checkable entry toggles before its
    // triggered signal goes out.
    if (current)
        current->activate(QAction::Trigger);
}

void ZebDropDownMenu::changeEvent(QEvent *e)
{
    // Captions and hints are read from the command again, since they may be translated.
    if (e->type() == QEvent::LanguageChange && current)
        updateMainAction();
    QMenu::changeEvent(e);
}

bool ZebDropDownMenu::isUsable(QAction *action) const
{
    // The pointer serves only as a map key, so an action that is no longer registered is reported
    // unusable without being dereferenced.
    IZebAction *command = action ? commands.value(action, nullptr) : nullptr;
    return command && command->getEnabled();
}

void ZebDropDownMenu::refresh()
{
    if (current && isUsable(current)) {
        if (mainAction) {
            // Here the state comes from the command instead of its QAction, and the main action is
            // checkable only while the command is checked.
            const bool checked = commands.value(current)->isChecked();
            mainAction->setCheckable(checked);
            mainAction->setChecked(checked);
        }
    } else {
        QAction *candidate = nullptr;
        // The last element is the current entry, so the search starts one before it: for [A, B, C]
        // with C disabled, B is tried and then A.
        for (int i = recent.size() - 2; i >= 0 && !candidate; --i) {
            if (isUsable(recent.at(i)))
                candidate = recent.at(i);
        }
        if (!candidate) {
            // With no usable recent entry, the first usable one in menu order is taken.
            for (QAction *a : actions()) {
                if (isUsable(a)) {
                    candidate = a;
                    break;
                }
            }
        }
        // When nothing is usable the current entry stays, so the main action keeps its caption and
        // icon.
        if (!candidate)
            candidate = current;
        if (switchOnTrigger) {
            if (candidate != current)
                makeCurrent(candidate);
            else
                syncCheckedState();
        }
    }
    if (mainAction) {
        bool anyEnabled = false;
        for (IZebAction *command : qAsConst(commands)) {
            if (command && command->getEnabled()) {
                anyEnabled = true;
                break;
            }
        }
        // One enabled command is enough to keep the main action enabled, even if the current
        // command is not.
        mainAction->setEnabled(anyEnabled);
    }
}
