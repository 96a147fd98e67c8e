#pragma once

#include <QtGlobal>

// The native handle of the host's main window, as QWidget::winId() answers it
// (an HWND on Windows, an X11 window id on Linux). Handed through to the QA
// link library unchanged.
using OrbWindowHandle = quintptr;
