#include "platform/win/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/win/dc_internal.h"
#include "platform/win/raster_internal.h"

namespace {

LONG row_bytes(const GdiBitmap* b) { return ((b->width * b->bits_pixel + 15) / 16) * 2; }

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_pixel, const void* bits) {
  if (width == 0 || height == 0) return static_cast<HBITMAP>(stock_bitmap());
  GdiBitmap* bitmap =
      bitmap_new(std::abs(width), std::abs(height), planes * bits_pixel == 1 ? 1 : 32);
  if (!bitmap) return nullptr;
  if (bits) {
    SetBitmapBits(bitmap, static_cast<DWORD>(row_bytes(bitmap) * bitmap->height), bits);
  }
  return bitmap;
}

HBITMAP CreateBitmapIndirect(const BITMAP* b) {
  if (!b) return nullptr;
  return CreateBitmap(b->bmWidth, b->bmHeight, b->bmPlanes, b->bmBitsPixel, b->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
  HDC dc = dc_lookup(handle);
  if (handle && !dc) return nullptr;
  if (width == 0 || height == 0) return static_cast<HBITMAP>(stock_bitmap());
  GdiBitmap* bitmap = bitmap_new(std::abs(width), std::abs(height), dc && dc_is_mono(dc) ? 1 : 32);
  return bitmap;
}

LONG GetBitmapBits(HBITMAP handle, LONG count, void* bits) {
  GdiBitmap* b = gdi_bitmap(handle);
  if (!b || !bits || count <= 0) return 0;
  const LONG stride = row_bytes(b);
  const LONG total = std::min<LONG>(count, stride * b->height);
  auto* out = static_cast<unsigned char*>(bits);
  std::memset(out, 0, static_cast<std::size_t>(total));
  PixelAccess px(b->surface);
  for (LONG offset = 0; offset < total; ++offset) {
    const int y = static_cast<int>(offset / stride);
    const int col = static_cast<int>(offset % stride);
    const std::uint32_t* row = px.Row(y);
    if (b->bits_pixel == 1) {
      unsigned char v = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = col * 8 + bit;
        if (x < b->width && (row[x] & 0xFFFFFF)) v |= static_cast<unsigned char>(0x80 >> bit);
      }
      out[offset] = v;
    } else {
      const int x = col / 4;
      const std::uint32_t p = row[x];
      const int k = col % 4;
      out[offset] = k == 3 ? 0 : static_cast<unsigned char>((p >> (8 * k)) & 0xFF);
    }
  }
  return total;
}

LONG SetBitmapBits(HBITMAP handle, DWORD count, const void* bits) {
  GdiBitmap* b = gdi_bitmap(handle);
  if (!b || !bits) return 0;
  const LONG stride = row_bytes(b);
  const LONG total =
      static_cast<LONG>(std::min<DWORD>(count, static_cast<DWORD>(stride * b->height)));
  const auto* in = static_cast<const unsigned char*>(bits);
  PixelAccess px(b->surface);
  for (int y = 0; y < b->height; ++y) {
    std::uint32_t* row = px.Row(y);
    for (int x = 0; x < b->width; ++x) {
      if (b->bits_pixel == 1) {
        const LONG offset = y * stride + x / 8;
        if (offset >= total) return total;
        row[x] = (in[offset] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
      } else {
        const LONG offset = y * stride + x * 4;
        if (offset + 3 > total) return total;
        row[x] =
            in[offset] | (in[offset + 1] << 8) | (static_cast<std::uint32_t>(in[offset + 2]) << 16);
      }
    }
  }
  return total;
}
