// libFuzzer target over every picture reader. The first input byte picks the reader (the rest is
// the file): 0 by the leading bytes as the layer does, 1 JPEG scaled for a thumbnail, 2 PNG,
// 3 BMP, 4 packed DIB, 5 TIFF, 6 PCX, 7 PSD. A picture that decodes is also thumbnailed. Any
// input may fail; nothing may crash, hang, or read or write outside its buffers.
#include <cstddef>
#include <cstdint>

#include "platform/imaging/decode.h"
#include "platform/imaging/transform.h"

using namespace gvx::imaging;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned char* p = data + 1;
  const std::size_t n = size - 1;
  Image image;
  Status status;
  switch (data[0] % 8) {
    case 1:
      status = DecodeJpeg(p, n, image, {96, 96}, false);
      break;
    case 2:
      status = DecodePng(p, n, image, false);
      break;
    case 3:
      status = DecodeBmp(p, n, image, false, false);
      break;
    case 4:
      status = DecodeBmp(p, n, image, true, false);
      break;
    case 5:
      status = DecodeTiff(p, n, image, false);
      break;
    case 6:
      status = DecodePcx(p, n, image, false);
      break;
    case 7:
      status = DecodePsd(p, n, image, false);
      break;
    default: {
      Info info;
      ReadInfo(p, n, info);
      status = Decode(p, n, image);
    }
  }
  if (status == Status::kOk) {
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
      __builtin_trap();
    std::uint32_t tw, th;
    ThumbSize(image.width, image.height, 96, &tw, &th);
    Image thumb;
    Scale(image, tw, th, thumb);
  }
  return 0;
}
