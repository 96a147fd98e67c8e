/*
 * Exports the framework's classes when the library is built and imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(ZEBFRAMEWORK_LIBRARY)
#define ZEBFRAMEWORK_EXPORT Q_DECL_EXPORT
#else
#define ZEBFRAMEWORK_EXPORT Q_DECL_IMPORT
#endif
