#pragma once

#include <QColor>

// The palette of the product's flat look; style sheets use the same values.
namespace OrbStyleColors {
inline QColor primary() { return QColor(0x0A, 0x69, 0xB8); }        // #0A69B8
inline QColor primaryHover() { return QColor(0x1A, 0x7C, 0xCE); }   // #1A7CCE
inline QColor primaryPressed() { return QColor(0x08, 0x55, 0x96); } // #085596
inline QColor text() { return QColor(0x33, 0x33, 0x33); }           // #333333
inline QColor mutedText() { return QColor(0x77, 0x77, 0x77); }      // #777777
inline QColor border() { return QColor(0xD0, 0xD5, 0xDB); }         // #D0D5DB
inline QColor surface() { return QColor(0xFF, 0xFF, 0xFF); }        // #FFFFFF
inline QColor panel() { return QColor(0xF5, 0xF7, 0xFA); }          // #F5F7FA
inline QColor danger() { return QColor(0xD9, 0x3F, 0x3F); }         // #D93F3F
inline QColor warning() { return QColor(0xE8, 0xA3, 0x17); }        // #E8A317
} // namespace OrbStyleColors
