#pragma once

// Diagnostics of the framework go through Qt's message logger with the source name and
// line they have always carried, so log readers can find them.
#include <QMessageLogger>

#define ZEB_LOGGER(file, line) QMessageLogger(file, line, Q_FUNC_INFO)
