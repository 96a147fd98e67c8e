// The plug-in module: its code is the QuillPluginCommands library, linked in whole so
// that the entry point getUIPluginFacade and the resources stay exported.
