#pragma once

#include <QtGlobal>

class IZebUIPluginFacade;

// The plug-in library's one entry point, resolved by the host by this name: the facade,
// created on the first call (which also registers the command classes with Qt's
// meta-type system) and the same object on every later call.
extern "C" Q_DECL_EXPORT IZebUIPluginFacade *getUIPluginFacade();

// Registers the command classes under their class names (once per process).
void registerQuillCommandTypes();
