#include "ZebAction.h"

#include <QAction>

IZebAction::~IZebAction() = default;

ZebAction::ZebAction(QObject *parent)
    : QObject(parent)
    , m_action(new QAction(this))
{
    // Connected first, so the pointer is cleared before any container reacts.
    connect(m_action, &QObject::destroyed, this, &ZebAction::onQActionDestroy);
}

// The QAction goes with the QObject children, after destroyed(this) has told a
// container that the command is gone.
ZebAction::~ZebAction() = default;

QString ZebAction::getName() { return QString(); }
QString ZebAction::getCaption() { return QString(); }

QString ZebAction::getHint()
{
    return m_hint.isEmpty() ? getCaption() : m_hint;
}

QIcon ZebAction::getIcon(IconType) { return QIcon(); }
QString ZebAction::getRemark() { return m_remark; }
bool ZebAction::getVisible() { return m_visible; }
bool ZebAction::getEnabled() { return m_enabled; }

bool ZebAction::execute()
{
    emit triggered(false);
    return true;
}

bool ZebAction::isChecked()
{
    return m_action ? m_action->isChecked() : false;
}

QAction *ZebAction::getQAction() { return m_action; }

void ZebAction::onQActionDestroy(QObject *obj)
{
    if (obj && obj == m_action) {
        // Out of the children now: a container may delete this command while the
        // QAction is still being destroyed.
        obj->setParent(nullptr);
        m_action = nullptr;
    }
}
