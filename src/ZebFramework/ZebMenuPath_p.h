#pragma once

// Resolving "|"-separated menu paths below a widget. Not part of the framework's API.

#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace ZebMenuPath {

enum class Match { Exact, SameStr };

// The menu the path names below the widget, or null. With create, missing menus are
// made (custom context menu forwarded to the widget). At the top level a new menu is
// titled with the name, parented to the widget and its menu action added to it.
QMenu *resolve(QWidget *widget, const QString &path, bool create, Match match);

// The first action of the widget whose text equals the text exactly; null for an empty text.
QAction *findBefore(QWidget *widget, const QString &text);

} // namespace ZebMenuPath
