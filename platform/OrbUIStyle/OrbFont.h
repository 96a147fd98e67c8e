#pragma once

#include "OrbUIStyleExport.h"

#include <QFont>
#include <QString>

// The widget library's font: a QFont whose size is set in pixels, so text keeps
// its size relative to the pixel-sized layouts of our dialogs (device-independent
// pixels; Qt scales them on HiDPI screens).
class ORBUISTYLE_EXPORT OrbFont : public QFont
{
public:
    // The default font: the library's UI family at the default pixel size.
    OrbFont();
    // The default family at pixelSize.
    explicit OrbFont(int pixelSize);
    OrbFont(const QString &family, int pixelSize);
    OrbFont(const QFont &font);

    // A copy of the font every styled widget uses.
    static OrbFont defaultFont();

    // Pixel size of defaultFont().
    static constexpr int DefaultPixelSize = 12;
};
