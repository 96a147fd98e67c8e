#pragma once

#include "ZebFrameworkExport.h"

class IZebAction;
class QString;

// Lookup of commands by name.
class ZEBFRAMEWORK_EXPORT IZebActionList
{
public:
    virtual ~IZebActionList();
    // Null when no command has that name.
    virtual IZebAction *findAction(const QString &name) = 0;
};
