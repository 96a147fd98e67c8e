#include "QuillRibbonLoader.h"

#include <IZebToolBar.h>
#include <OrbAppInfo.h>
#include <OrbBaseAction.h>
#include <OrbRibbonConfiguration.h>
#include <ZebActionContainer.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr const char *ConfigurationPath = ":/QuillPlugin/QuillRibbon.json";

QIcon iconFor(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return QIcon();
    const QString path = QFileInfo(name).isAbsolute() || name.startsWith(':') ? name : folder + name;
    QIcon icon(path);
    return icon;
}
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
    const QString imageDir = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoProductImageDir);
    int placed = 0;
    QString previousPage;
    for (const OrbRibbonConfiguration::Page &page : configuration.pages()) {
        toolBar->addPage(page.title, previousPage);
        previousPage = page.title;
        QString previousGroup;
        for (const OrbRibbonConfiguration::Group &group : page.groups) {
            toolBar->addGroup(page.title, group.title, previousGroup, true, true);
            previousGroup = group.title;
            for (const OrbRibbonConfiguration::Command &c : group.commands) {
                OrbBaseAction *command = OrbBaseAction::createCommand(c.className);
                if (!command)
                    continue;
                if (!c.caption.isEmpty())
                    command->setCaption(c.caption);
                if (!c.icon.isEmpty())
                    command->setIcon(iconFor(imageDir, c.icon));
                if (!c.hint.isEmpty())
                    command->setHint(c.hint);
                QAction *action = command->getQAction();
                action->setObjectName(command->getName());
                action->setToolTip(command->getHint());
                if (!container->addAction(command)) {
                    delete command;
                    continue;
                }
                bool ok;
                if (QWidget *widget = command->commandWidget()) {
                    widget->setObjectName(command->getName());
                    ok = toolBar->addWidget(page.title, group.title, widget) != nullptr;
                } else {
                    ok = toolBar->addAction(page.title, group.title, command->getName(), QString(), c.style, 0,
                                            QString(), c.popupGroup);
                }
                if (ok)
                    ++placed;
            }
        }
    }
    container->updateActionStates();
    return placed;
}
