#include "platform/win/jpeg_encode.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Whether every pixel's red, green and blue are equal: such a picture (a scanned page in shades of
// grey) is written with one component, a third of the work and of the stream.
bool all_grey(const std::uint32_t* pixels, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
    std::uint32_t differ = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = row[x];
      differ |= ((p >> 16) ^ p) & 0xFF;
      differ |= ((p >> 8) ^ p) & 0xFF;
    }
    if (differ != 0) return false;
  }
  return true;
}

}  // namespace

std::vector<unsigned char> jpeg_encode_xrgb(const std::uint32_t* pixels, int width, int height,
                                            int stride, int quality) {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width || quality <= 0) return {};
  const bool grey = all_grey(pixels, width, height, stride);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  // The library's default error exit ends the process; a picture this code hands it is always
  // well formed (sizes checked above), so no error can arise but running out of memory.
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    const std::uint32_t* in = pixels + static_cast<std::size_t>(info.next_scanline) * stride;
    if (grey) {
      for (int x = 0; x < width; ++x) row[x] = static_cast<unsigned char>(in[x]);
    } else {
      for (int x = 0; x < width; ++x) {
        row[3 * x] = static_cast<unsigned char>(in[x] >> 16);
        row[3 * x + 1] = static_cast<unsigned char>(in[x] >> 8);
        row[3 * x + 2] = static_cast<unsigned char>(in[x]);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> result(out, out + size);
  std::free(out);
  return result;
}

int jpeg_quality_of_setting(int setting) {
  switch (setting) {
    case 1:
      return 30;
    case 2:
      return 60;
    case 3:
      return 90;
    default:
      return 0;
  }
}
