// libFuzzer target over every picture reader. The first input byte picks the reader (the rest is
// the file): 0 by the leading bytes as the layer does, 1 JPEG scaled for a thumbnail, 2 PNG,
// 3 BMP, 4 packed DIB, 5 TIFF, 6 PCX, 7 PSD. A picture that decodes is also thumbnailed. Every
// input is also read as the Photo CD files: an image pack, an overview pack and an info file.
// Any input may fail; nothing may crash, hang, or read or write outside its buffers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/imaging/decode.h"
#include "platform/imaging/photocd.h"
#include "platform/imaging/transform.h"

using namespace gvx::imaging;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned char* p = data + 1;
  const std::size_t n = size - 1;
  {
    Image pcd;
    for (int r = 0; r < Pcd_ResolutionCount(p, n); ++r) Pcd_DecodeImage(p, n, r, pcd);
    const std::uint32_t photos = Pcd_OverviewCount(p, n);
    if (photos > 0) {
      Pcd_DecodeOverview(p, n, 1, pcd);
      Pcd_DecodeOverview(p, n, photos, pcd);
    }
    std::string id;
    std::uint32_t count = 0;
    Pcd_ReadInfo(p, n, &id, &count);
  }
  // Each reader runs twice: for the header, then (when the picture is of a size the fuzzer can
  // go through quickly; larger ones are legal and only slow) for the pixels.
  auto run = [&](Image& image, bool info_only) -> Status {
    switch (data[0] % 8) {
      case 1:
        return DecodeJpeg(p, n, image, {96, 96}, info_only);
      case 2:
        return DecodePng(p, n, image, info_only);
      case 3:
        return DecodeBmp(p, n, image, false, info_only);
      case 4:
        return DecodeBmp(p, n, image, true, info_only);
      case 5:
        return DecodeTiff(p, n, image, info_only);
      case 6:
        return DecodePcx(p, n, image, info_only);
      case 7:
        return DecodePsd(p, n, image, info_only);
      default: {
        if (info_only) {
          Info info;
          const Status s = ReadInfo(p, n, info);
          image.width = info.width;
          image.height = info.height;
          return s;
        }
        return Decode(p, n, image);
      }
    }
  };
  Image header;
  if (run(header, true) != Status::kOk) return 0;
  if (static_cast<std::uint64_t>(header.width) * header.height > (1u << 22)) return 0;
  Image image;
  const Status status = run(image, false);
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
