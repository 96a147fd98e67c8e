/*
 * Keeps commands paired with the QActions that fire them and turns a trigger into a run that
 * listeners can veto. addAction() stores the pair and wires the trigger to doActionExecute(),
 * which finds the command by name and brackets its execution with the two signals. Two destroyed
 * connections keep the list in step with deletions on either side. Enabled state, visibility and
 * icons are pulled from the commands on request, not pushed by them.
 */
#include "ZebActionContainer.h"

#include "IZebAction.h"
#include "ZebAction.h"

#include <QAction>

IZebActionList::~IZebActionList() = default;

ZebActionContainer::ZebActionContainer(QObject *parent)
    : QObject(parent)
{
}

ZebActionContainer::~ZebActionContainer()
{
    // Deleting a command may destroy its QAction: stop listening first.
    const QVector<Entry> entries = m_entries;
    // The member list is emptied while a copy drives the deletes, so a call back into the
    // container meanwhile finds no entries.
    m_entries.clear();
    for (const Entry &e : entries) {
        if (e.qAction)
            disconnect(e.qAction, nullptr, this, nullptr);
        if (e.commandObject)
            disconnect(e.commandObject, nullptr, this, nullptr);
    }
    for (const Entry &e : entries)
        delete e.action;
}

IZebAction *ZebActionContainer::findAction(const QString &name)
{
    const int i = indexOfAction(name);
    return i < 0 ? nullptr : m_entries.at(i).action;
}

int ZebActionContainer::indexOfAction(const QString &name) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        IZebAction *a = m_entries.at(i).action;
        if (a && a->getName() == name)
            return i;
    }
    return -1;
}

void ZebActionContainer::updateActionStates()
{
    for (const Entry &e : qAsConst(m_entries)) {
        if (!e.action || !e.qAction)
            continue;
        e.qAction->setEnabled(e.action->getEnabled());
        e.qAction->setVisible(e.action->getVisible());
    }
}

void ZebActionContainer::updateActionIcons()
{
    for (const Entry &e : qAsConst(m_entries)) {
        if (e.action && e.qAction)
            e.qAction->setIcon(e.action->getIcon(IZebAction::NormalIcon));
    }
}

bool ZebActionContainer::addAction(IZebAction *action, QAction *qAction)
{
    if (!action)
        return false;
    if (!qAction) {
        if (auto *za = dynamic_cast<ZebAction *>(action))
            qAction = za->getQAction();
    }
    if (!qAction)
        return false;
    // Duplicates are judged by pointer, not by name; with equal names, the lookup on a trigger
    // yields the first one registered.
    for (const Entry &e : qAsConst(m_entries)) {
        if (e.qAction == qAction || e.action == action)
            return false;
    }
    auto *commandObject = dynamic_cast<QObject *>(action);
    m_entries.append({action, qAction, commandObject});
    connect(qAction, &QObject::destroyed, this, &ZebActionContainer::onActionDestroy);
    // A command deleted by someone else leaves its entry without being deleted again.
    if (commandObject)
        connect(commandObject, &QObject::destroyed, this, &ZebActionContainer::forgetCommand);
    // The name is read once and captured, so a trigger finds the command only while getName()
    // still returns this value.
    const QString name = action->getName();
    connect(qAction, &QAction::triggered, this, [this, name] { doActionExecute(name); });
    return true;
}

void ZebActionContainer::doActionExecute(QString name)
{
    if (name.isNull())
        return;
    IZebAction *action = findAction(name);
    if (!action)
        return;
    bool canDo = true;
    // Listeners veto by setting canDo to false through the reference; it is read right after the
    // emit, so they need a direct connection.
    emit beforeExecute(action, canDo);
    if (canDo && action->execute())
        emit afterExecute(action);
}

void ZebActionContainer::onActionDestroy(QObject *obj)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).qAction == obj) {
            const Entry e = m_entries.at(i);
            // The entry leaves the list and the command is disconnected before the delete, so its
            // own destroyed signal does not come back into forgetCommand().
            m_entries.remove(i);
            if (e.commandObject)
                disconnect(e.commandObject, nullptr, this, nullptr);
            delete e.action;
            return;
        }
    }
}

void ZebActionContainer::forgetCommand(QObject *command)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).commandObject == command) {
            // The command is already being destroyed, so it is not deleted here; its QAction lives
            // on but must no longer reach this container.
            if (m_entries.at(i).qAction)
                disconnect(m_entries.at(i).qAction, nullptr, this, nullptr);
            m_entries.remove(i);
            return;
        }
    }
}
