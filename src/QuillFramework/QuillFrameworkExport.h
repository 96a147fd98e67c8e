/*
 * Switches marked classes between export, when building the framework, and import.
 */
#pragma once

#include <QtGlobal>

#if defined(QUILLFRAMEWORK_LIBRARY)
#define QUILLFRAMEWORK_EXPORT Q_DECL_EXPORT
#else
#define QUILLFRAMEWORK_EXPORT Q_DECL_IMPORT
#endif
