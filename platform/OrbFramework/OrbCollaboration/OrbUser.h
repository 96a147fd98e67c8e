#pragma once

#include "OrbFrameworkExport.h"

#include <QString>

// A signed-in user's account as the sign-in dialog knows it: display name and
// e-mail address. A default-constructed user is "nobody" (isValid() false,
// empty name and e-mail).
class ORBFRAMEWORK_EXPORT OrbUser
{
public:
    OrbUser() = default;
    OrbUser(const QString &name, const QString &email);

    QString name() const { return m_name; }
    QString email() const { return m_email; }
    bool isValid() const { return !m_email.isEmpty(); }

    bool operator==(const OrbUser &other) const { return m_name == other.m_name && m_email == other.m_email; }
    bool operator!=(const OrbUser &other) const { return !(*this == other); }

    // A plausible e-mail address: one "@", a non-empty local part, a dotted
    // domain, no blanks.
    static bool isValidEmail(const QString &email);

private:
    QString m_name;
    QString m_email;
};
