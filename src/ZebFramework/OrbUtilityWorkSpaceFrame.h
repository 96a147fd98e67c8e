#pragma once

#include "ZebFrameworkExport.h"
#include "ZebWorkSpaceFrame.h"

// The application framework's base of a product's workspace frame.
class ZEBFRAMEWORK_EXPORT OrbUtilityWorkSpaceFrame : public ZebWorkSpaceFrame
{
    Q_OBJECT
public:
    explicit OrbUtilityWorkSpaceFrame(QWidget *parent = nullptr) : ZebWorkSpaceFrame(parent) {}
    void initialize() override {}
    void updateActions() override {}
};
