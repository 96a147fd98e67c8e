#pragma once

#include "ZebFrame.h"
#include "ZebFrameworkExport.h"

// The application framework's base of a product's module frames.
class ZEBFRAMEWORK_EXPORT OrbUtilityModuleFrame : public ZebFrame
{
    Q_OBJECT
public:
    explicit OrbUtilityModuleFrame(QWidget *parent = nullptr) : ZebFrame(parent) {}
    // Lets the context menu follow the frame's custom context-menu requests.
    void initialize() override { setContextMenuPolicy(Qt::CustomContextMenu); }
    void updateActions() override {}
};
