#pragma once

#include "OrbReferenced.h"
#include "OrbSystemExport.h"

#include <QString>

// Reference-counted holder of small system services.
class ORBSYSTEM_EXPORT OrbSystem : public OrbReferenced
{
public:
    OrbSystem() = default;
    OrbSystem(const OrbSystem &other) = default;
    OrbSystem &operator=(const OrbSystem &other) = default;
    ~OrbSystem() override;

    // MD5 of the UTF-8 bytes of text, as 32 lower-case hexadecimal digits.
    static QString md5(const QString &text);
};
