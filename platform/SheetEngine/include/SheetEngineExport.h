/*
 * Marks symbols as exported, imported or visible, depending on platform and build side.
 */
#pragma once

#if defined(_WIN32)
#  if defined(SHEETENGINE_LIBRARY)
#    define SHEETENGINE_EXPORT __declspec(dllexport)
#  else
#    define SHEETENGINE_EXPORT __declspec(dllimport)
#  endif
#else
#  define SHEETENGINE_EXPORT __attribute__((visibility("default")))
#endif
