#pragma once

#include "../OrbAutomationObject.h"

#include <QString>

// Common ground of our automation server's objects: member-name matching and
// the error text of the last call.
class OrbSheetDispatch : public OrbAutomationObject
{
public:
    bool putProperty(const QString &member, const QVariant &value) override;
    bool invoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result) override;
    QString errorText() const override;

protected:
    // Each object answers its own members; false means the member is unknown
    // or raised an error (set with fail()).
    virtual bool doPut(const QString &member, const QVariant &value);
    virtual bool doInvoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result) = 0;

    static bool is(const QString &member, const char *name);
    bool fail(const QString &text);
    bool unknown(const QString &member);

private:
    QString m_error;
};
