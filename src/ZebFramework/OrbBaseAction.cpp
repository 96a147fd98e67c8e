/*
 * Keeps a command's caption, icon and flags in members and mirrors changes into its QAction while
 * that exists. A process-wide table, filled by registration, maps meta-type ids to cast functions;
 * createCommand() needs the class to be registered first. Triggering a command reaches doAction()
 * through the connection made in init().
 */
#include "OrbBaseAction.h"

#include <QAction>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

namespace {

// QMetaType::create() yields a void pointer to the concrete class; the cast function stored for
// its id turns that into an OrbBaseAction pointer. The mutex guards the hash.
struct CommandTypes
{
    QMutex mutex;
    QHash<int, OrbBaseAction *(*)(void *)> casters;
};

// A function-local static is built on first use, so registration also works from static
// initialisers of other source files.
CommandTypes &commandTypes()
{
    static CommandTypes types;
    return types;
}

} // namespace

OrbBaseAction::OrbBaseAction()
{
    init();
}

// QObject cannot be copied, so the base starts afresh without a parent. The flags are copied as
// members; refreshState() carries them into the new QAction.
OrbBaseAction::OrbBaseAction(const OrbBaseAction &other)
    : ZebAction(nullptr)
    , m_name(other.m_name)
    , m_caption(other.m_caption)
    , m_icon(other.m_icon)
{
    m_hint = other.m_hint;
    m_remark = other.m_remark;
    m_visible = other.m_visible;
    m_enabled = other.m_enabled;
    init();
    if (m_action) {
        m_action->setText(m_caption);
        m_action->setIcon(m_icon);
    }
}

OrbBaseAction::~OrbBaseAction() = default;

// Connections are not copied, so both constructors call this, once each; a second call would run
// doAction() twice per trigger.
void OrbBaseAction::init()
{
    connect(this, &ZebAction::triggered, this, &OrbBaseAction::run);
}

// className() comes from the virtual metaObject(), so a derived command needs Q_OBJECT to report
// its own name.
QString OrbBaseAction::getName()
{
    return m_name.isEmpty() ? QString::fromLatin1(metaObject()->className()) : m_name;
}

QString OrbBaseAction::getCaption() { return m_caption; }
QIcon OrbBaseAction::getIcon(IconType) { return m_icon; }
bool OrbBaseAction::getVisible() { return QueryVisible(); }
bool OrbBaseAction::getEnabled() { return QueryEnable(); }

void OrbBaseAction::setCaption(const QString &caption)
{
    m_caption = caption;
    if (m_action)
        m_action->setText(caption);
}

void OrbBaseAction::setEnable(bool enable)
{
    m_enabled = enable;
    if (m_action)
        m_action->setEnabled(enable);
}

void OrbBaseAction::setIcon(const QIcon &icon)
{
    m_icon = icon;
    if (m_action)
        m_action->setIcon(icon);
}

void OrbBaseAction::setVisible(bool visible)
{
    m_visible = visible;
    if (m_action)
        m_action->setVisible(visible);
}

bool OrbBaseAction::doAction() { return true; }
bool OrbBaseAction::QueryEnable() { return m_enabled; }
bool OrbBaseAction::QueryVisible() { return m_visible; }

void OrbBaseAction::refreshState()
{
    if (!m_action)
        return;
    m_action->setEnabled(QueryEnable());
    m_action->setVisible(QueryVisible());
}

void OrbBaseAction::run()
{
    doAction();
}

void OrbBaseAction::addCommandType(int typeId, Caster caster)
{
    CommandTypes &types = commandTypes();
    QMutexLocker lock(&types.mutex);
    types.casters.insert(typeId, caster);
}

OrbBaseAction *OrbBaseAction::createCommand(const QString &className)
{
    const QByteArray name = className.toLatin1();
    const int id = QMetaType::type(name.constData());
    Caster caster = nullptr;
    {
        // The lock ends with this block, before the object is created, so a command's constructor
        // may itself register types without a deadlock.
        CommandTypes &types = commandTypes();
        QMutexLocker lock(&types.mutex);
        caster = types.casters.value(id, nullptr);
    }
    // A type Qt knows but nobody registered as a command, such as "QString", has an id and no
    // caster; it is refused here before anything is created.
    if (id == QMetaType::UnknownType || !caster) {
        qWarning("No command class named \"%s\" is registered; the command is skipped.",
                 name.constData());
        return nullptr;
    }
    void *object = QMetaType::create(id);
    if (!object) {
        qWarning("The command class \"%s\" could not be created.", name.constData());
        return nullptr;
    }
    return caster(object);
}
