/*
 * Marks symbols for export while the library itself is built and for import in code that uses it.
 */
#pragma once

#include <QtGlobal>

#if defined(ORBSHELL_LIBRARY)
#define ORBSHELL_EXPORT Q_DECL_EXPORT
#else
#define ORBSHELL_EXPORT Q_DECL_IMPORT
#endif
