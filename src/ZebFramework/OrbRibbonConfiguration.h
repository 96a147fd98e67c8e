#pragma once

#include "ZebFrameworkExport.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QString>

class IZebToolBar;
class IZebToolBarBuilder;
class OrbBaseAction;
class ZebActionContainer;

// A ribbon configuration: which command classes go to which page and group, with
// captions, icons and hints. JSON:
//   { "pages": [ { "title": "Home", "groups": [ { "title": "File", "commands": [
//       { "class": "QuillActionForOpenFile", "caption": "Open", "icon": ":/open.png",
//         "hint": "Open a document", "style": "large", "popupGroup": false } ] } ] } ] }
// "style" is "large" (icon over text), "small" (icon beside text) or "icon"; reserved
// page titles ("MenuFile", "QuickAccessBar", "Options") address the special areas.
class ZEBFRAMEWORK_EXPORT OrbRibbonConfiguration
{
public:
    struct Command
    {
        QString className;
        QString caption;
        QString icon;
        QString hint;
        int style = 3; // Qt::ToolButtonTextUnderIcon
        bool popupGroup = false;
    };
    struct Group
    {
        QString title;
        QList<Command> commands;
    };
    struct Page
    {
        QString title;
        QList<Group> groups;
    };

    // False with a message for text that is no configuration.
    bool parse(const QByteArray &json, QString *error = nullptr);
    bool loadFile(const QString &path, QString *error = nullptr);
    const QList<Page> &pages() const { return m_pages; }
    // Where relative icon names are looked up (the product's image folder).
    void setIconFolder(const QString &folder) { m_iconFolder = folder; }

    // Creates every command by class name, registers it in the container and places it
    // through the builder. Unknown class names are logged and skipped. Answers the
    // number of commands placed.
    int apply(IZebToolBarBuilder *builder, ZebActionContainer *container) const;
    // The same through a frame's tool bar, which records pages, groups and commands
    // for the host's ribbon.
    int apply(IZebToolBar *toolBar, ZebActionContainer *container) const;

private:
    QIcon icon(const QString &name) const;
    // The command of c, made, dressed and in the container; null when it cannot be.
    OrbBaseAction *makeCommand(const Command &c, ZebActionContainer *container) const;

    QList<Page> m_pages;
    QString m_iconFolder;
};
