#pragma once

#include "../OrbAutomationObject.h"

#include <QString>

#include <oaidl.h>

// An automation object reached through COM's IDispatch (late binding).
// Holds one reference to the interface and releases it when destroyed.
class OrbComDispatchObject : public OrbAutomationObject
{
public:
    // Creates the object registered under progId (an out-of-process server
    // such as Excel); null when it is not registered or refuses to start.
    static OrbAutomationObjectPtr create(const QString &progId);

    explicit OrbComDispatchObject(IDispatch *dispatch);
    ~OrbComDispatchObject() override;

    bool putProperty(const QString &member, const QVariant &value) override;
    bool invoke(const QString &member, const QVariantList &arguments, OrbAutomationValue *result) override;
    QString errorText() const override;

private:
    bool call(WORD kind, const QString &member, const QVariantList &arguments, OrbAutomationValue *result);

    IDispatch *m_dispatch;
    QString m_error;
};
