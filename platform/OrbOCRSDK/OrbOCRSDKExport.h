/*
 * Exports the SDK's symbols while the library is built and imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(ORBOCRSDK_LIBRARY)
#define ORBOCRSDK_EXPORT Q_DECL_EXPORT
#else
#define ORBOCRSDK_EXPORT Q_DECL_IMPORT
#endif
