#pragma once

#include <OrbDialogUIBase.h>

// The about box shown by the about command: the common UI's about panel in a dialog.
class OrbUtilityAboutFrame : public OrbDialogUIBase
{
    Q_OBJECT
public:
    explicit OrbUtilityAboutFrame(QWidget *parent);
};
