/*
 * Exports ZebCommon's functions when building it, imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(ZEBCOMMON_LIBRARY)
#define ZEBCOMMON_EXPORT Q_DECL_EXPORT
#else
#define ZEBCOMMON_EXPORT Q_DECL_IMPORT
#endif
