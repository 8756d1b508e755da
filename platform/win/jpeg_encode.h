// Pictures compressed as JPEG (libjpeg-turbo) for the PDF export printer: a picture drawn on one
// of its pages is kept in the file as the JPEG stream rather than as raw pixels when the driver
// was configured with a JPEG quality.
#pragma once

#include <cstdint>
#include <vector>

// The JPEG stream of 32-bit xRGB pixels (rows `stride` pixels apart) at a quality of 1 to 100,
// greyscale when every pixel is grey; empty when the picture cannot be compressed.
std::vector<unsigned char> jpeg_encode_xrgb(const std::uint32_t* pixels, int width, int height,
                                            int stride, int quality);
// The libjpeg quality of the driver's three JPEG settings (1 low, 2 medium, 3 high); 0 for none.
int jpeg_quality_of_setting(int setting);
