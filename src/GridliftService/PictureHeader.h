#pragma once

#include <string>

namespace gridlift {

// Width and height from a JPEG or PNG header, without decoding the picture.
// False when the bytes are neither.
bool pictureSize(const std::string &bytes, int *width, int *height);

} // namespace gridlift
