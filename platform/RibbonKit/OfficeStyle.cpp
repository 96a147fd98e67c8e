/*
 * Holds the current theme number together with the colour table that belongs to it and swaps both
 * when the theme changes. setTheme checks the number, rebuilds the table, schedules repaints and
 * then emits themeChanged, so painting code and signal handlers read the new colours through
 * themeColors().
 */
#include "OfficeStyle.h"

#include <QApplication>
#include <QWidget>

namespace GridRibbon {

namespace {

ThemeColors colorsFor(int theme)
{
    // The lists below fill ThemeColors by position, so adding or moving a field in that struct
    // means changing each of the four lists in step.
    ThemeColors c;
    switch (theme) {
    case OfficeStyle::ThemeBlue:
        c = {QColor("#2B579A"), Qt::white,
             QColor("#2B579A"), QColor("#FFFFFF"), QColor("#F3F6FB"), QColor("#2B579A"),
             QColor("#F3F6FB"), QColor("#FFFFFF"), QColor("#C7D4E6"), QColor("#5A6B80"),
             QColor("#CDE1F7"), QColor("#92BEEB"), QColor("#7FA8D8"), QColor("#1E2A38"),
             QColor("#2B579A"), Qt::white, QColor(247, 247, 247), QColor("#2B579A")};
        break;
    case OfficeStyle::ThemeDark:
        c = {QColor("#2D2D30"), QColor("#F0F0F0"),
             QColor("#2D2D30"), QColor("#E0E0E0"), QColor("#3E3E42"), QColor("#FFFFFF"),
             QColor("#3E3E42"), QColor("#46464A"), QColor("#5A5A5E"), QColor("#C8C8C8"),
             QColor("#55555A"), QColor("#6A6A70"), QColor("#7A7A80"), QColor("#F0F0F0"),
             QColor("#1E1E1E"), QColor("#F0F0F0"), QColor("#333337"), QColor("#2D2D30")};
        break;
    case OfficeStyle::ThemeFlat:
        c = {QColor("#0A69B8"), Qt::white,
             QColor("#0A69B8"), QColor("#FFFFFF"), QColor("#FFFFFF"), QColor("#0A69B8"),
             QColor("#EEF3F8"), QColor("#FFFFFF"), QColor("#D0DAE4"), QColor("#555555"),
             QColor("#DCEBF9"), QColor("#A9CDEF"), QColor("#7FB3E3"), QColor("#333333"),
             QColor("#0A69B8"), Qt::white, QColor(247, 247, 247), QColor("#0A69B8")};
        break;
    default: // the light and silver themes
        c = {QColor("#DCDFE3"), QColor("#262626"),
             QColor("#DCDFE3"), QColor("#262626"), QColor("#F5F6F7"), QColor("#262626"),
             QColor("#F5F6F7"), QColor("#FBFBFC"), QColor("#C6CACF"), QColor("#5E6368"),
             QColor("#E1E4E8"), QColor("#C4C9CF"), QColor("#A9AFB6"), QColor("#262626"),
             QColor("#5E6A78"), Qt::white, QColor(247, 247, 247), QColor("#B8BDC3")};
        break;
    }
    return c;
}

bool knownTheme(int theme)
{
    return theme >= OfficeStyle::ThemeLight && theme <= OfficeStyle::ThemeFlat;
}

} // namespace

// m_theme gets its default from the class and is declared before m_colors, so it is already set
// when the table is built from it. Swapping the two declarations would read an uninitialised
// number.
OfficeStyle::OfficeStyle(QStyle *base)
    : CommonStyle(base)
    , m_colors(colorsFor(m_theme))
{
}

void OfficeStyle::setTheme(int theme)
{
    if (!knownTheme(theme)) {
        qWarning("OfficeStyle: unknown theme %d ignored", theme);
        return;
    }
    // Setting the current theme again costs no repaint and emits nothing.
    if (theme == m_theme)
        return;
    // Number and table change before any update or signal, so nobody can see one without the
    // other.
    m_theme = theme;
    m_colors = colorsFor(theme);
    if (qApp) {
        const auto widgets = QApplication::allWidgets();
        // Only widgets drawn by this style are repainted, either directly or through a style whose
        // proxy is this one. update() merely queues the paint.
        for (QWidget *w : widgets)
            if (w->style() == this || w->style()->proxy() == this)
                w->update();
    }
    emit themeChanged(theme);
}

void OfficeStyle::polish(QPalette &palette)
{
    CommonStyle::polish(palette);
}

} // namespace GridRibbon
