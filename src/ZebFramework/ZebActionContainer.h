#pragma once

#include "IZebActionList.h"
#include "ZebFrameworkExport.h"

#include <QObject>
#include <QVector>

class IZebAction;
class QAction;

// A frame's commands paired with their QActions, in registration order. The container
// owns the commands: when a command's QAction is destroyed the command is deleted.
// The QActions are not owned.
class ZEBFRAMEWORK_EXPORT ZebActionContainer : public QObject, public IZebActionList
{
    Q_OBJECT
public:
    struct Entry
    {
        IZebAction *action;
        QAction *qAction;
        QObject *commandObject; // the command's QObject side, when it has one
    };

    explicit ZebActionContainer(QObject *parent = nullptr);
    ~ZebActionContainer() override;

    IZebAction *findAction(const QString &name) override;
    // First entry whose command has exactly this name, or -1.
    int indexOfAction(const QString &name) const;
    // Enabled from getEnabled(), then visible from getVisible(), for every entry.
    void updateActionStates();
    // Icon from getIcon(0) for every entry.
    void updateActionIcons();

    // Takes ownership of the command and routes a trigger of qAction to
    // doActionExecute(name). A QAction already registered is refused (false); a null
    // command or QAction too. With a null qAction, a ZebAction's own QAction is used.
    bool addAction(IZebAction *action, QAction *qAction = nullptr);
    int count() const { return m_entries.size(); }
    const Entry &entryAt(int index) const { return m_entries.at(index); }

signals:
    void beforeExecute(IZebAction *ipAction, bool &canDo);
    void afterExecute(IZebAction *ipAction);

public slots:
    void doActionExecute(QString name);
    void onActionDestroy(QObject *obj);

private:
    void forgetCommand(QObject *command);

    QVector<Entry> m_entries;
};
