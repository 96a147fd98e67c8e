#pragma once

#include "LayoutStages.h"

#include <string>

namespace gridlift {

// The picture file in 8-bit grey, as pixRead and pixConvertTo8 give it (transparency
// blended onto white first). A colour JPEG, the form rendered areas arrive in, is decoded
// straight to grey with the same weights and rounding, without the 32-bit picture in
// between: the same pixels in half the time and a fifth of the memory. Null when the
// file cannot be read. A colour JPEG with a restart marker after every row of blocks (what
// the converter writes for large areas) is decoded in that many bands at once (bands <= 0:
// one per usable processor), each with a row of blocks to spare on either side, which
// gives the same pixels.
PixPtr readGreyPicture(const std::string &path, int bands = 0);

// The general road alone (pixRead, pixConvertTo8), for comparison.
PixPtr readGreyPictureGenerally(const std::string &path);

} // namespace gridlift
