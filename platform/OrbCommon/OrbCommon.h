#pragma once

#include "OrbCommonExport.h"

#include <QString>

// The folder with a trailing path separator (native form); an empty folder stays empty.
ORBCOMMON_EXPORT QString slash(const QString &folder);
