/*
 * Trims account data on construction and checks e-mail addresses by pattern.
 */
#include "OrbUser.h"

#include <QRegularExpression>

OrbUser::OrbUser(const QString &name, const QString &email)
    : m_name(name.trimmed())
    , m_email(email.trimmed())
{
}

bool OrbUser::isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return pattern.match(email).hasMatch();
}
