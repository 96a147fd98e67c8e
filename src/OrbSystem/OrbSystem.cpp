/*
 * Turns text into a hex digest through Qt's one-shot hash, with no state kept between calls.
 */
#include "OrbSystem.h"

#include <QByteArray>
#include <QCryptographicHash>

OrbSystem::~OrbSystem() = default;

QString OrbSystem::md5(const QString &text)
{
    QByteArray bytes;
    bytes.append(text.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
