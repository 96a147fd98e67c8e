/*
 * Appends the document frame's factory, handing it the extension's owner as UI service.
 */
#include "QuillFrameExtension.h"

#include "QuillPdfModuleGroupFrameFactory.h"

#include <IZebUIPlugin.h>

void QuillFrameExtension::registerFactories(QVector<IZebFrameFactory *> &factories)
{
    factories.append(new QuillPdfModuleGroupFrameFactory(dynamic_cast<IZebUIService *>(owner)));
}
