/*
 * Marks symbols for export while the library itself is built.
 */
#pragma once

#if defined(TABLERECOGNITION_LIBRARY)
/* Still exported under -fvisibility=hidden. */
#define TABLERECOGNITION_EXPORT __attribute__((visibility("default")))
#else
#define TABLERECOGNITION_EXPORT
#endif
