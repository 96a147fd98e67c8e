/*
 * Switches the framework's symbols between export, when the library itself is built, and import.
 */
#pragma once

#include <QtGlobal>

#if defined(ORBFRAMEWORK_LIBRARY)
#define ORBFRAMEWORK_EXPORT Q_DECL_EXPORT
#else
#define ORBFRAMEWORK_EXPORT Q_DECL_IMPORT
#endif
