#pragma once

// Not part of the kit's interface: helpers shared by the kit's widgets.

#include <QIcon>
#include <QPixmap>

class QWidget;

namespace GridRibbon {

// The icon as a pixmap for the widget's screen density, from a shared cache.
QPixmap iconPixmap(const QIcon &icon, const QSize &size, QIcon::Mode mode, QIcon::State state,
                   const QWidget *widget);
// Whether the widget sits in a ribbon bar, a group, a page or a quick-access bar.
bool isInRibbon(const QWidget *widget);
// The caption without mnemonic ampersands.
QString plainText(const QString &text);

} // namespace GridRibbon
