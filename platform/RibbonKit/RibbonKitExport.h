/*
 * Exports the kit's symbols where RIBBONKIT_LIBRARY is defined and imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(RIBBONKIT_LIBRARY)
#define RIBBONKIT_EXPORT Q_DECL_EXPORT
#else
#define RIBBONKIT_EXPORT Q_DECL_IMPORT
#endif
