// Writing pictures: PNG (lossless; pictures of 256 colours or fewer with a colour table, so a
// 1-bit picture stays a 2-colour file) and JPEG at a quality of 1-100.
#pragma once

#include <vector>

#include "platform/imaging/image.h"

namespace gvx::imaging {

// Empty when the picture is empty or the library failed.
std::vector<unsigned char> EncodePng(const Image& image);
std::vector<unsigned char> EncodeJpeg(const Image& image, int quality);

}  // namespace gvx::imaging
