/*
 * Turns a JSON description into the page, group and command lists in m_pages, then replays them
 * against a tool-bar builder or a frame's tool bar. Load with parse() or loadFile() first, and set
 * the icon folder before apply(), because icon names are resolved when the commands are made. Both
 * apply() overloads get their commands from makeCommand(), which also puts them into the
 * container, and refresh the action states at the end.
 */
#include "OrbRibbonConfiguration.h"

#include "IZebToolBar.h"
#include "IZebToolBarBuilder.h"
#include "OrbBaseAction.h"
#include "ZebActionContainer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {

// A missing or unknown name falls through to icon over text, so "large" needs no test of its own.
int styleFromName(const QString &name)
{
    if (name == QLatin1String("small"))
        return Qt::ToolButtonTextBesideIcon;
    if (name == QLatin1String("icon"))
        return Qt::ToolButtonIconOnly;
    return Qt::ToolButtonTextUnderIcon;
}

} // namespace

bool OrbRibbonConfiguration::parse(const QByteArray &json, QString *error)
{
    // Cleared before parsing, so a failed parse leaves an empty configuration and not the previous
    // one.
    m_pages.clear();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Valid JSON can still fail here: "[]" parses without error but is not an object.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                         ? QStringLiteral("Ribbon configuration: %1 at offset %2")
                               .arg(parseError.errorString())
                               .arg(parseError.offset)
                         : QStringLiteral("Ribbon configuration: the top level is not an object");
        return false;
    }
    // Missing keys and values of the wrong type read as empty arrays or strings, so "{}" succeeds
    // with no pages.
    for (const QJsonValue &pv : doc.object().value(QLatin1String("pages")).toArray()) {
        const QJsonObject po = pv.toObject();
        Page page;
        page.title = po.value(QLatin1String("title")).toString();
        for (const QJsonValue &gv : po.value(QLatin1String("groups")).toArray()) {
            const QJsonObject go = gv.toObject();
            Group group;
            group.title = go.value(QLatin1String("title")).toString();
            for (const QJsonValue &cv : go.value(QLatin1String("commands")).toArray()) {
                const QJsonObject co = cv.toObject();
                Command c;
                c.className = co.value(QLatin1String("class")).toString();
                c.caption = co.value(QLatin1String("caption")).toString();
                c.icon = co.value(QLatin1String("icon")).toString();
                c.hint = co.value(QLatin1String("hint")).toString();
                c.style = styleFromName(co.value(QLatin1String("style")).toString());
                // Takes a JSON boolean; the string "true" reads as false.
                c.popupGroup = co.value(QLatin1String("popupGroup")).toBool(false);
                // An entry without a class name is dropped, while its group and page stay even
                // when empty.
                if (!c.className.isEmpty())
                    group.commands.append(c);
            }
            page.groups.append(group);
        }
        m_pages.append(page);
    }
    return true;
}

// A file that cannot be opened returns before parse(), so the pages loaded earlier stay.
bool OrbRibbonConfiguration::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Ribbon configuration %1: %2").arg(path, file.errorString());
        return false;
    }
    return parse(file.readAll(), error);
}

// Resource names, absolute paths and, without an icon folder, all names are used as given. With
// the folder "/img", "open.png" becomes "/img/open.png" while ":/open.png" is unchanged.
QIcon OrbRibbonConfiguration::icon(const QString &name) const
{
    if (name.startsWith(QLatin1Char(':')) || QDir::isAbsolutePath(name) || m_iconFolder.isEmpty())
        return QIcon(name);
    return QIcon(QDir(m_iconFolder).filePath(name));
}

// Empty fields in c leave what the command's own constructor set.
OrbBaseAction *OrbRibbonConfiguration::makeCommand(const Command &c, ZebActionContainer *container) const
{
    OrbBaseAction *command = OrbBaseAction::createCommand(c.className);
    if (!command)
        return nullptr;
    if (!c.caption.isEmpty())
        command->setCaption(c.caption);
    if (!c.icon.isEmpty())
        command->setIcon(icon(c.icon));
    if (!c.hint.isEmpty())
        command->setHint(c.hint);
    QAction *action = command->getQAction();
    action->setObjectName(command->getName());
    // Read after caption and hint are set, since getHint() falls back to the caption: "Open"
    // without a hint gives the tool tip "Open".
    action->setToolTip(command->getHint());
    // When the container refuses the command, it still belongs to this method, which deletes it,
    // and its QAction with it.
    if (!container->addAction(command)) {
        qWarning("The command %s is already in the frame; the second one is skipped.", qPrintable(c.className));
        delete command;
        return nullptr;
    }
    return command;
}

int OrbRibbonConfiguration::apply(IZebToolBarBuilder *builder, ZebActionContainer *container) const
{
    if (!builder || !container)
        return 0;
    int placed = 0;
    for (const Page &page : m_pages) {
        for (const Group &group : page.groups) {
            for (const Command &c : group.commands) {
                OrbBaseAction *command = makeCommand(c, container);
                if (!command)
                    continue;
                // A command with its own widget is placed as that widget, and style and popupGroup
                // are not used. A command the builder refuses stays in the container but is not
                // counted: of three commands, one of unknown class and one refused, the answer is
                // 1.
                const bool ok = command->commandWidget()
                                    ? builder->addWidget(page.title, group.title, command->commandWidget()) != nullptr
                                    : builder->addAction(page.title, group.title, command->getQAction(), QString(),
                                                         c.style, 0, QString(), c.popupGroup);
                if (ok)
                    ++placed;
            }
        }
    }
    // Done once after the loops, when the container holds all the commands that could be made.
    container->updateActionStates();
    return placed;
}

int OrbRibbonConfiguration::apply(IZebToolBar *toolBar, ZebActionContainer *container) const
{
    if (!toolBar || !container)
        return 0;
    int placed = 0;
    // Each page names the one before it: "Home" is added after an empty title, "View" after
    // "Home".
    QString previousPage;
    for (const Page &page : m_pages) {
        toolBar->addPage(page.title, previousPage);
        previousPage = page.title;
        // Starts empty for each page, so a page's first group never refers to a group of the
        // previous page.
        QString previousGroup;
        for (const Group &group : page.groups) {
            toolBar->addGroup(page.title, group.title, previousGroup, true, true);
            previousGroup = group.title;
            for (const Command &c : group.commands) {
                OrbBaseAction *command = makeCommand(c, container);
                if (!command)
                    continue;
                bool ok;
                if (QWidget *widget = command->commandWidget()) {
                    // addWidget() is given no name, so the widget itself carries the command's
                    // name.
                    widget->setObjectName(command->getName());
                    ok = toolBar->addWidget(page.title, group.title, widget) != nullptr;
                } else {
                    // The tool bar gets the command's name, not its QAction as the builder does;
                    // makeCommand() has already put the command into the container under that
                    // pass.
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
