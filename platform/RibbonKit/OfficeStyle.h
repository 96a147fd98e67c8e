#pragma once

#include "CommonStyle.h"

#include <QColor>

namespace GridRibbon {

// Colours of one office theme, read by the kit's default painting.
struct ThemeColors
{
    QColor titleBar, titleText;
    QColor tabRow, tabText, tabSelected, tabSelectedText;
    QColor pageBackground, groupBackground, groupBorder, groupCaption;
    QColor buttonHover, buttonPressed, buttonBorder, buttonText;
    QColor backstageMenu, backstageMenuText, backstageContent, windowFrame;
};

// The kit's office look with numbered colour themes.
class RIBBONKIT_EXPORT OfficeStyle : public CommonStyle
{
    Q_OBJECT
public:
    enum Theme {
        ThemeLight = 0,
        ThemeSilver = 5,
        ThemeBlue = 6,
        ThemeDark = 7,
        ThemeFlat = 8,
    };

    explicit OfficeStyle(QStyle *base = nullptr);

    // Unknown theme numbers are ignored with a warning; every widget repaints on a change.
    void setTheme(int theme);
    int getTheme() const { return m_theme; }
    const ThemeColors &themeColors() const { return m_colors; }

    void polish(QPalette &palette) override;
    using CommonStyle::polish;

signals:
    void themeChanged(int theme);

private:
    int m_theme = ThemeBlue;
    ThemeColors m_colors;
};

} // namespace GridRibbon
