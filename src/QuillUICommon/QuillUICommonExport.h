/*
 * Marks classes as exported while building the library, imported elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(QUILLUICOMMON_LIBRARY)
#define QUILLUICOMMON_EXPORT Q_DECL_EXPORT
#else
#define QUILLUICOMMON_EXPORT Q_DECL_IMPORT
#endif
