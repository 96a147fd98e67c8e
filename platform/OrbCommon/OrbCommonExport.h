/*
 * Marks the library's symbols as exported while it is built and as imported where it is used.
 */
#pragma once

#include <QtGlobal>

#if defined(ORBCOMMON_LIBRARY)
#define ORBCOMMON_EXPORT Q_DECL_EXPORT
#else
#define ORBCOMMON_EXPORT Q_DECL_IMPORT
#endif
