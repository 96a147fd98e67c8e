/*
 * Builds fonts sized in pixels from a fixed list of families. The default and the named-family
 * constructors delegate to the pixel-size one, while the QFont constructor copies its argument
 * unchanged, size unit included.
 */
#include "OrbFont.h"

namespace {
// First installed family wins; the list covers Windows, common Linux desktops
// and the bare DejaVu of minimal systems.
const QStringList &uiFamilies()
{
    static const QStringList families = {QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"),
                                         QStringLiteral("Open Sans"), QStringLiteral("DejaVu Sans"),
                                         QStringLiteral("Arial")};
    return families;
}
} // namespace

OrbFont::OrbFont()
    : OrbFont(DefaultPixelSize)
{
}

OrbFont::OrbFont(int pixelSize)
{
    setFamily(uiFamilies().first());
    setFamilies(uiFamilies());
    // QFont does not accept a pixel size of zero or less, so such values become 12.
    setPixelSize(pixelSize > 0 ? pixelSize : DefaultPixelSize);
    setStyleHint(QFont::SansSerif);
    setHintingPreference(QFont::PreferNoHinting);
}

OrbFont::OrbFont(const QString &family, int pixelSize)
    : OrbFont(pixelSize)
{
    QStringList families = uiFamilies();
    families.prepend(family);
    setFamily(family);
    // The requested family comes first and the library's list stays as fallback. setFamily() can
    // replace the list, so the full list is set after it.
    setFamilies(families);
}

OrbFont::OrbFont(const QFont &font)
    : QFont(font)
{
}

OrbFont OrbFont::defaultFont()
{
    return OrbFont();
}
