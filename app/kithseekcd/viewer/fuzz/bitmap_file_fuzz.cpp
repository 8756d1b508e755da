// libFuzzer target over the pictures a data CD brings: each input is read as a BMP file and as a
// packed picture. What passes the checks must hold exactly the bytes its header describes and
// must draw without reading outside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/kithseekcd/viewer/ks_bitmap.h"
#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/gdi_types.h"
#include "wrapper/bitmaps.h"

namespace {

void check_and_draw(const KsBmpImage& image) {
  const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(image.info.data());
  const std::uint64_t stride =
      ((static_cast<std::uint64_t>(image.width) * info->biBitCount + 31) / 32) * 4;
  if (image.bits.size() != stride * static_cast<std::uint64_t>(image.height)) std::abort();
  if (info->biSize != 40) std::abort();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(dc, 32, 32);
  HGDIOBJ old = SelectObject(dc, target);
  DIB_SetBitsToDevice(dc, 0, 0, static_cast<DWORD>(image.width), static_cast<DWORD>(image.height),
                      0, 0, 0, static_cast<UINT>(image.height), image.bits.data(),
                      reinterpret_cast<const BITMAPINFO*>(image.info.data()), DIB_RGB_COLORS);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KsBmpImage image;
  if (KsBmp_ParseFile(data, size, &image)) check_and_draw(image);
  if (KsBmp_ParsePacked(data, size, &image)) check_and_draw(image);
  return 0;
}
