/*
 * Wraps each member call in the same error handling: clear the last error, let the subclass act,
 * and report a refusal through fail(), whose false passes straight back to the caller.
 */
#include "OrbSheetDispatch.h"

bool OrbSheetDispatch::putProperty(const QString &member, const QVariant &value)
{
    m_error.clear();
    return doPut(member, value);
}

bool OrbSheetDispatch::invoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result)
{
    m_error.clear();
    // A local answer lets doInvoke write without a null check and keeps a half-filled result from
    // reaching the caller after a failure.
    OrbAutomationValue answer;
    const bool ok = doInvoke(member, arguments, &answer);
    if (result)
        *result = ok ? answer : OrbAutomationValue();
    return ok;
}

QString OrbSheetDispatch::errorText() const
{
    return m_error;
}

bool OrbSheetDispatch::doPut(const QString &member, const QVariant &)
{
    return unknown(member);
}

bool OrbSheetDispatch::is(const QString &member, const char *name)
{
    return member.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool OrbSheetDispatch::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool OrbSheetDispatch::unknown(const QString &member)
{
    return fail(QStringLiteral("Unknown member: %1").arg(member));
}
