/*
 * Gives a single-line field the library's default font and fixes whichever dimensions are above
 * zero.
 */
#include "OrbLineEdit.h"

#include "OrbFont.h"

OrbLineEdit::OrbLineEdit(QWidget *parent, int w, int h)
    : QLineEdit(parent)
{
    setFont(OrbFont::defaultFont());
    if (w > 0 && h > 0)
        setFixedSize(w, h);
    else if (h > 0)
        setFixedHeight(h);
    else if (w > 0)
        setFixedWidth(w);
}
