/*
 * Parses the built-in JSON and applies it to the tool bar and the action container. A null
 * argument or an unreadable configuration places nothing and gives 0.
 */
#include "QuillRibbonLoader.h"

#include <IOrbSingleton.h>
#include <OrbAppInfo.h>
#include <OrbRibbonConfiguration.h>

#include <QFile>

namespace {
constexpr const char *ConfigurationPath = ":/QuillPlugin/QuillRibbon.json";
} // namespace

int loadQuillRibbon(ZebActionContainer *container, IZebToolBar *toolBar)
{
    if (!container || !toolBar)
        return 0;
    QFile file(QString::fromLatin1(ConfigurationPath));
    OrbRibbonConfiguration configuration;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !configuration.parse(file.readAll(), &error)) {
        qWarning("The ribbon configuration cannot be read: %s", qPrintable(error));
        return 0;
    }
    // Set before apply, which creates the commands together with their icons.
    configuration.setIconFolder(IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoProductImageDir));
    return configuration.apply(toolBar, container);
}
