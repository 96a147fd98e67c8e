/*
 * Attaches the workspace extension, passing the owner as a QObject, or null when it is not one.
 */
#include "QuillUIPlugin.h"

#include "QuillFrameExtension.h"

void QuillUIPlugin::registerExtensions()
{
    addExtension(QStringLiteral("workspace"), new QuillFrameExtension(dynamic_cast<QObject *>(owner)));
}
