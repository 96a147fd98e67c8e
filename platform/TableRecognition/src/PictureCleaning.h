#pragma once

// Cleaning of the working picture before layout and reading: what a scan or a photo
// adds to the print (specks of noise) is taken out, in place.

#include "TableTuning.h"

struct Pix;

namespace gridlift {

// Grey paper (a scan, a photo, tinted stock) becomes white: grey levels are stretched
// so that the paper's level is white and black stays black. Returns the paper's level
// before.
int whitenPaper(Pix *gray, const ReadingTuning &t = kReadingTuning);

// Paints specks over with the lightest grey around them (paper or shading): ink blobs
// smaller than a period that lie apart from every larger mark (punctuation and accents
// sit close to their letters) and are not dots typed in a row.
// g: glyph height in the picture's pixels; pixelSize: the picture's pixels per pixel of
// the scan. Returns how many specks went. inkLevel, if given: darkThreshold of the
// picture as it is left.
int removeSpecks(Pix *gray, double g, double pixelSize, const ReadingTuning &t = kReadingTuning,
                 int *inkLevel = nullptr);

} // namespace gridlift
