/*
 * Exports ZebWidget's classes when building it, imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(ZEBWIDGET_LIBRARY)
#define ZEBWIDGET_EXPORT Q_DECL_EXPORT
#else
#define ZEBWIDGET_EXPORT Q_DECL_IMPORT
#endif
