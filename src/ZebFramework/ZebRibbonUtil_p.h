#pragma once

// Helpers shared by the reducible-group classes. Not part of the framework's API.

class QWidget;
class QToolButton;
namespace GridRibbon { class RibbonBar; class RibbonGroup; class RibbonMainWindow; }

namespace ZebRibbonUtil {

GridRibbon::RibbonMainWindow *mainWindowOf(const QWidget *widget);
GridRibbon::RibbonBar *ribbonBarOf(const QWidget *widget);
// The group's child tool button whose default action is its optionButtonAction().
QToolButton *optionToolButton(GridRibbon::RibbonGroup *group);
// Re-creates the native windows of the menus of the widget's tool buttons, so they
// open above a window whose flags changed.
void refreshMenuWindows(QWidget *widget);
bool pointerInside(const QWidget *widget);
// Stops the option tool button's triggered(QAction*) from reaching the group's
// actionTriggered(QAction*), however the connection was made.
void detachOptionButton(QToolButton *option, GridRibbon::RibbonGroup *group);

} // namespace ZebRibbonUtil
