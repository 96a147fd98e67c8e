#pragma once

#include "OrbUIStyleExport.h"

#include <QString>

// Image lookup of the widget library. Theme images live in the program folder:
//   <program folder>/images/themes/<theme>/<file>
// The build copies the theme "default" there.
class ORBUISTYLE_EXPORT OrbUIResource
{
public:
    // Absolute path of fileName in theme's image folder; the file need not exist.
    static QString getImageAbsPath(const QString &theme, const QString &fileName);
    // The theme's image folder, ending in a separator.
    static QString themeImageDir(const QString &theme);
};
