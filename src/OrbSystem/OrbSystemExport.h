/*
 * Exports classes when ORBSYSTEM_LIBRARY is defined for the build and imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(ORBSYSTEM_LIBRARY)
#define ORBSYSTEM_EXPORT Q_DECL_EXPORT
#else
#define ORBSYSTEM_EXPORT Q_DECL_IMPORT
#endif
