/*
 * Chooses export or import on Windows and default symbol visibility elsewhere.
 */
#pragma once

#if defined(_WIN32)
#  if defined(ZEBTABLEVIEW_LIBRARY)
#    define ZEBTABLEVIEW_EXPORT __declspec(dllexport)
#  else
#    define ZEBTABLEVIEW_EXPORT __declspec(dllimport)
#  endif
#else
#  define ZEBTABLEVIEW_EXPORT __attribute__((visibility("default")))
#endif
