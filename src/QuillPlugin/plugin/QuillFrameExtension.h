#pragma once

#include <ZebFrameExtension.h>

// The plug-in's extension of the workspace frame: registers the document module frame's factory.
class QuillFrameExtension : public ZebFrameExtension
{
    Q_OBJECT
public:
    explicit QuillFrameExtension(QObject *owner) : ZebFrameExtension(owner) {}

    void registerFactories(QVector<IZebFrameFactory *> &factories) override;
};
