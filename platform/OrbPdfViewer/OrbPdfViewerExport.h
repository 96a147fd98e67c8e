/*
 * Exports marked classes when building the library and imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(ORBPDFVIEWER_LIBRARY)
#define ORBPDFVIEWER_EXPORT Q_DECL_EXPORT
#else
#define ORBPDFVIEWER_EXPORT Q_DECL_IMPORT
#endif
