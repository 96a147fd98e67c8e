/*
 * Exports marked classes while the library itself is built and imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(ORBUISTYLE_LIBRARY)
#define ORBUISTYLE_EXPORT Q_DECL_EXPORT
#else
#define ORBUISTYLE_EXPORT Q_DECL_IMPORT
#endif
