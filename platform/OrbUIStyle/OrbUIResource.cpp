/*
 * Builds theme image paths by joining strings; exePath() has to end in a separator, as none is
 * added.
 */
#include "OrbUIResource.h"

#include <ZebCommon.h>

QString OrbUIResource::themeImageDir(const QString &theme)
{
    return exePath() + QStringLiteral("images/themes/") + theme + QLatin1Char('/');
}

QString OrbUIResource::getImageAbsPath(const QString &theme, const QString &fileName)
{
    return themeImageDir(theme) + fileName;
}
