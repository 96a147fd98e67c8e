/*
 * Loads named style sheets from the resources and applies them to widgets. setStyle() takes its
 * text from styleSheet(), whose mutex-guarded cache is shared by the process.
 */
#include "OrbStyleHelper.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QWidget>

OrbStyleHelper *OrbStyleHelper::getInstance()
{
    static OrbStyleHelper instance;
    return &instance;
}

QString OrbStyleHelper::styleSheet(const QString &name) const
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QFile file(QStringLiteral(":/OrbUIStyle/styles/") + name + QStringLiteral(".qss"));
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    // A failed lookup is cached as an empty text too, so an unknown name is not opened again.
    cache.insert(name, text);
    return text;
}

bool OrbStyleHelper::setStyle(QWidget *widget, const QString &name)
{
    if (!widget)
        return false;
    const QString sheet = styleSheet(name);
    if (sheet.isEmpty())
        return false;
    widget->setStyleSheet(sheet);
    return true;
}
