#pragma once

// Faster equivalents of the Leptonica operations the stages spend their time in.
// Each gives exactly the result of the Leptonica function it is named after (the
// tests compare them bit for bit), so a stage may use either.

#include "TableLayout.h"

#include <leptonica/allheaders.h>

#include <vector>

namespace gridlift {

// The grey histogram of an 8 bpp picture, as pixGetGrayHistogram(gray, 1) counts it
// (its bins are floats, so a bin stops growing at 2^24). Returns the sum of the bins,
// or -1 when there is no histogram (no picture).
double greyHistogram(Pix *gray, double counts[256]);

// pixGetRankValue(gray, 1, rank, &value) of an 8 bpp picture: the grey at that rank
// (0 darkest, 1 lightest) of the histogram above, interpolated within its bin and
// rounded; false when there is no picture.
bool rankGrey(Pix *gray, float rank, l_uint32 *value);

// Brick morphology on 1 bpp pictures, as pixDilateBrick, pixErodeBrick, pixOpenBrick
// and pixCloseBrick do it: the same origin (hsize / 2, vsize / 2), pixels outside the
// picture off, and the same pixd conventions (null: a new picture; pixs: in place;
// another picture of the same size: written there). Each straight pass costs a few
// word operations per row instead of one per brick pixel.
Pix *dilateBrick(Pix *pixd, Pix *pixs, int hsize, int vsize);
Pix *erodeBrick(Pix *pixd, Pix *pixs, int hsize, int vsize);
Pix *openBrick(Pix *pixd, Pix *pixs, int hsize, int vsize);
Pix *closeBrick(Pix *pixd, Pix *pixs, int hsize, int vsize);

// The bounding boxes of the 8-connected components of a 1 bpp picture, in the order
// pixConnCompBB(binary, 8) gives them (by each component's first pixel in raster
// order). Runs of ink joined row to row, instead of a flood fill per component.
std::vector<LayoutBox> connectedBoxes(Pix *binary);

// The 8-connected components no wider than maxWidth and no taller than maxHeight, as
// pixSelectBySize(binary, maxWidth, maxHeight, 8, L_SELECT_IF_BOTH, L_SELECT_IF_LTE)
// keeps them. A new picture.
Pix *selectSmallComponents(Pix *binary, int maxWidth, int maxHeight);

// The lightest grey in a brick around every pixel of an 8 bpp picture, as
// pixDilateGray(gray, hsize, vsize) gives it (even sizes grow by one). A new picture.
Pix *dilateGrey(Pix *gray, int hsize, int vsize);
// dilateGrey's values inside the boxes, each grown by `grow` pixels on every side; 0
// elsewhere. Only the pixels within reach of the boxes are dilated (the whole picture
// when the boxes with that reach would cover as much). A new picture.
Pix *dilateGreyWithin(Pix *gray, int hsize, int vsize, const std::vector<LayoutBox> &boxes, int grow);

// pixScale(gray, scale, scale) of an 8 bpp picture. Enlargements of 1.4 and more are
// linear interpolation alone, computed here with a table of source columns; reductions
// below 0.7 (area mapping, sharpened above 0.2) are computed here in rows by up to
// `threads` parts at once; the other scales are Leptonica's own.
Pix *scaleGrey(Pix *gray, float scale, int threads = 1);

// pixThresholdToBinary(gray, thresh) of an 8 bpp picture: ink (1) where the level is
// below thresh. Sixteen pixels per compare where SSE2 is there. A new picture.
Pix *thresholdToBinary(Pix *gray, int thresh);

// pixBackgroundNorm(gray, nullptr, nullptr, sx, sy, thresh, mincount, bgval, smoothx,
// smoothy) of an 8 bpp picture: the background map of backgroundGreyMap, applied to the
// picture in bands of tile rows on the usable processors. A new picture.
Pix *backgroundNorm(Pix *gray, int sx, int sy, int thresh, int mincount, int bgval, int smoothx, int smoothy);
// pixGetBackgroundGrayMap without an image mask, pixel for pixel, its tiles measured in
// bands of tile rows on the usable processors: null where it makes no map.
Pix *backgroundGreyMap(Pix *gray, int sx, int sy, int thresh, int mincount);

// pixSetMasked(gray, mask, val) of an 8 bpp picture and a 1 bpp mask, aligned at the top
// left, val from 0 to 255: val where the mask is on. Only the mask's words holding ink
// are visited.
void setMasked(Pix *gray, Pix *mask, int val);
// pixCombineMasked(gray, source, mask) of two 8 bpp pictures of one size and a 1 bpp
// mask: the source's grey where the mask is on, visited as setMasked does.
void combineMasked(Pix *gray, Pix *source, Pix *mask);
// pixGammaTRC(gray, gray, 1.0, 0, maxval) in place: levels stretched so that maxval
// and lighter become white.
void stretchToWhite(Pix *gray, int maxval);

} // namespace gridlift
