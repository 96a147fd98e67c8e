/*
 * Exports marked classes when building the library, imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(ORBQASERVICE_LIBRARY)
#define ORBQASERVICE_EXPORT Q_DECL_EXPORT
#else
#define ORBQASERVICE_EXPORT Q_DECL_IMPORT
#endif
