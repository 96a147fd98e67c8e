#pragma once

#include "ZebFrameworkExport.h"

#include <QList>

class QWidget;

// Arranges a frame's widget: navigator, item frames and tool-bar widget.
class ZEBFRAMEWORK_EXPORT IZebFrameLayout
{
public:
    virtual ~IZebFrameLayout();
    // The item frames to show; a frame switching items passes one widget.
    virtual void setFrames(const QList<QWidget *> &frames) = 0;
    virtual void apply() = 0;
    virtual void addWidget(QWidget *widget) = 0;
    virtual void loaded() = 0;
    virtual void unloading() = 0;
};
