#pragma once

#include "ZebAction.h"
#include "ZebFrameworkExport.h"

#include <QIcon>
#include <QMetaType>
#include <QPointer>
#include <QWidget>

#include <type_traits>

// The application framework's command base. The container's execution path ends in
// execute() -> triggered(false) -> run() -> doAction(). Enabled and visible states
// are asked of QueryEnable() and QueryVisible(), which answer the stored flags unless a
// command overrides them. Commands are value-declared meta-types, so the framework can
// create them by class name (see registerCommandType and createCommand).
class ZEBFRAMEWORK_EXPORT OrbBaseAction : public ZebAction
{
    Q_OBJECT
public:
    OrbBaseAction();
    // A fresh QObject and QAction with the other's name, caption, icon, hint, remark and
    // flags; the command widget is not shared.
    OrbBaseAction(const OrbBaseAction &other);
    ~OrbBaseAction() override;

    // The class name unless a name was set.
    QString getName() override;
    QString getCaption() override;
    QIcon getIcon(IconType type) override;
    bool getVisible() override;
    bool getEnabled() override;

    virtual void setCaption(const QString &caption);
    virtual void setEnable(bool enable);
    virtual bool doAction();
    virtual bool QueryEnable();
    virtual bool QueryVisible();

    void setName(const QString &name) { m_name = name; }
    void setIcon(const QIcon &icon);
    void setVisible(bool visible);

    // A widget the ribbon shows for the command instead of a button (the command does
    // not own it; its parent does).
    void setCommandWidget(QWidget *widget) { m_commandWidget = widget; }
    QWidget *commandWidget() const { return m_commandWidget; }

    // Pushes QueryEnable() and QueryVisible() into the QAction.
    void refreshState();

    // Registers T under its class name with Qt's meta-type system and marks the name as
    // a command class. Answers the meta-type id.
    template <class T>
    static int registerCommandType(const char *className)
    {
        static_assert(std::is_base_of<OrbBaseAction, T>::value, "commands derive from OrbBaseAction");
        const int id = qRegisterMetaType<T>(className);
        addCommandType(id, [](void *p) -> OrbBaseAction * { return static_cast<T *>(p); });
        return id;
    }
    // A new command of the registered class, or null (logged) when the name is no
    // registered command class. The caller owns it.
    static OrbBaseAction *createCommand(const QString &className);

public slots:
    virtual void run();

private:
    using Caster = OrbBaseAction *(*)(void *);
    static void addCommandType(int typeId, Caster caster);
    void init();

    QString m_name;
    QString m_caption;
    QIcon m_icon;
    QPointer<QWidget> m_commandWidget;
};
