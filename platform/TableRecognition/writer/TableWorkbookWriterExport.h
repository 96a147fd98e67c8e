/*
 * Exports the writer class when its own library is being built.
 */
#pragma once

#if defined(TABLEWORKBOOKWRITER_LIBRARY)
#define TABLEWORKBOOKWRITER_EXPORT __attribute__((visibility("default")))
#else
#define TABLEWORKBOOKWRITER_EXPORT
#endif
