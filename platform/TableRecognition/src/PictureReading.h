#pragma once

#include "LayoutStages.h"

#include <string>

namespace gridlift {

// The picture file in 8-bit grey, as pixRead and pixConvertTo8 give it (transparency
// blended onto white first). A colour JPEG, the form rendered areas arrive in, is decoded
// straight to grey with the same weights and rounding, without the 32-bit picture in
// between: the same pixels in half the time and a fifth of the memory. Null when the
// file cannot be read.
PixPtr readGreyPicture(const std::string &path);

// The general road alone (pixRead, pixConvertTo8), for comparison.
PixPtr readGreyPictureGenerally(const std::string &path);

} // namespace gridlift
