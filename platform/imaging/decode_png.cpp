// PNG through libpng's simplified reading interface, which keeps the library's setjmp recovery
// inside libpng itself and reports failure as a result: no frame of ours lies between its error
// and its recovery. The header is read first, so that the sides are bounded before allocating.
#include <png.h>

#include <bit>
#include <cstring>

#include "platform/imaging/decode.h"

namespace gvx::imaging {

namespace {

// The source's depth from its IHDR chunk (bytes 16-25 of the file).
std::uint8_t PngBits(const unsigned char* data, std::size_t size) {
  if (size < 26) return 24;
  const unsigned depth = data[24], type = data[25];
  switch (type) {
    case 0:  // grey
    case 3:  // palette
      return static_cast<std::uint8_t>(depth > 8 ? 8 : depth);
    case 2:
      return 24;
    default:  // grey or colour with alpha
      return 32;
  }
}

}  // namespace

Status DecodePng(const unsigned char* data, std::size_t size, Image& out, bool info_only) {
  out = Image{};
  if (data == nullptr || size < 8) return Status::kUndecodable;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return Status::kUndecodable;
  }
  if (!SizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    return Status::kTooLarge;
  }
  const std::uint8_t bits = PngBits(data, size);
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (info_only) {
    out.width = image.width;
    out.height = image.height;
    out.bits = bits;
    png_image_free(&image);
    return Status::kOk;
  }
  const Status allocated = Image_Allocate(out, image.width, image.height);
  if (allocated != Status::kOk) {
    png_image_free(&image);
    return allocated;
  }
  out.bits = bits;
  out.has_alpha = alpha;
  // Four bytes a pixel in the order that makes one native 0xAARRGGBB word.
  image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(),
                             static_cast<png_int_32>(out.width * 4), nullptr)) {
    png_image_free(&image);
    out = Image{};
    return Status::kUndecodable;
  }
  png_image_free(&image);
  return Status::kOk;
}

}  // namespace gvx::imaging
