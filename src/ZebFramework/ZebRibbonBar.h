#pragma once

#include "ZebFrameworkExport.h"

#include <RibbonBar.h>

// The framework's ribbon bar: the kit's bar, recognisable by type.
class ZEBFRAMEWORK_EXPORT ZebRibbonBar : public GridRibbon::RibbonBar
{
    Q_OBJECT
public:
    using GridRibbon::RibbonBar::RibbonBar;
};
