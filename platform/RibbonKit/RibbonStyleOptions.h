#pragma once

#include <QStyleOptionTitleBar>

namespace GridRibbon {

// What the ribbon's title bar hands to the style's drawTitleBar.
class RibbonTitleBarOption : public QStyleOptionTitleBar
{
public:
    enum { Type = SO_CustomBase + 0x52 };
    RibbonTitleBarOption() { type = Type; }

    QRect captionRect;           // where the caption may go, between quick-access bar and window buttons
    bool backstageVisible = false;
    bool frameThemeEnabled = false;
};

} // namespace GridRibbon
