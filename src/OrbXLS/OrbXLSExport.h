/*
 * Switches marked classes between export, when building the library, and import.
 */
#pragma once

#include <QtGlobal>

#if defined(ORBXLS_LIBRARY)
#define ORBXLS_EXPORT Q_DECL_EXPORT
#else
#define ORBXLS_EXPORT Q_DECL_IMPORT
#endif
