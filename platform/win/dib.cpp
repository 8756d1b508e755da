/*
 * Converts between device-independent bitmaps and the program's own 0xRRGGBB pixels, and draws
 * DIBs on device contexts. Nearly every entry that reads a DIB first has layout_of check the
 * header and reduce it to a DibLayout; pixel_at and decode then rely on that layout without
 * checking it again. The drawing calls pack the DIB into a record when the context has a metafile,
 * and otherwise clip the source rectangle and hand a BlitSource to blit. Row arithmetic works in
 * top-down rows, with stored rows flipped for bottom-up DIBs. GetDIBits goes the other way and
 * builds header, colour table and rows from a bitmap.
 */
#include "platform/win/dib.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/win/bitmap.h"
#include "platform/win/blit_internal.h"
#include "platform/win/dc_internal.h"
#include "platform/win/metafile_internal.h"
#include "platform/win/raster_internal.h"

namespace {

// Sizes a DIB may have: far beyond any picture the program shows, small enough that a row and
// the whole image fit in memory.
constexpr int kMaxSide = 65536;
// The side limit alone would admit 65536 x 65536 pixels. With this cap a DIB 65536 wide may have
// at most 4096 rows.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

// A checked header in normal form. Filled by layout_of, and read by the rest of the code in place
// of the raw header.
struct DibLayout {
  int width = 0;
  int height = 0;  // rows, positive
  bool top_down = false;
  int bpp = 0;
  DWORD compression = BI_RGB;
  std::vector<std::uint32_t> table;  // colour table as pixels
  // Red, green and blue, in that order. Set for 16 and 32 bits per pixel and left zero for the
  // other depths.
  DWORD masks[3] = {0, 0, 0};
  // Includes the padding that brings each stored row to a multiple of four bytes.
  std::size_t row_bytes = 0;
};

// Returns false for a null, malformed, oversized or unsupported header and leaves *out untouched.
// The dc matters just for DIB_PAL_COLORS, where it resolves palette indexes; with a null dc those
// entries become black.
bool layout_of(HDC dc, const BITMAPINFO* info, UINT usage, DibLayout* out) {
  if (!info) return false;
  BITMAPINFOHEADER h;
  // Copied out rather than read in place, so the fields are used from a properly aligned header.
  std::memcpy(&h, info, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096) return false;
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight < -kMaxSide ||
      h.biHeight > kMaxSide) {
    return false;
  }
  DibLayout l;
  l.width = h.biWidth;
  // The range check above has already bounded the height, so the negation cannot overflow. A
  // negative height marks a DIB whose first stored row is the top one.
  l.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  l.top_down = h.biHeight < 0;
  // Multiplied in 64 bits, because two sides of 65536 would overflow an int.
  if (static_cast<std::int64_t>(l.width) * l.height > kMaxPixels) return false;
  l.bpp = h.biBitCount;
  l.compression = h.biCompression;
  const bool fields = l.compression == BI_BITFIELDS;
  switch (l.bpp) {
    case 1:
    case 4:
    case 8:
    case 24:
      if (l.compression != BI_RGB) return false;
      break;
    case 16:
    case 32:
      if (l.compression != BI_RGB && !fields) return false;
      break;
    default:
      return false;
  }
  const auto* after = reinterpret_cast<const unsigned char*>(info) + h.biSize;
  if (fields) {
    // Masks follow a 40-byte header and sit inside the longer ones.
    const unsigned char* m = h.biSize == sizeof(BITMAPINFOHEADER)
                                 ? after
                                 : reinterpret_cast<const unsigned char*>(info) + 40;
    for (int i = 0; i < 3; ++i) l.masks[i] = Le_Get32(m, 4 * i);
    if (h.biSize == sizeof(BITMAPINFOHEADER)) after += 12;
  } else if (l.bpp == 16) {
    // Without explicit masks a 16-bit pixel is 5-5-5 with the top bit unused.
    l.masks[0] = 0x7C00;
    l.masks[1] = 0x03E0;
    l.masks[2] = 0x001F;
  } else if (l.bpp == 32) {
    l.masks[0] = 0xFF0000;
    l.masks[1] = 0x00FF00;
    l.masks[2] = 0x0000FF;
  }
  if (l.bpp <= 8) {
    const DWORD full = 1u << l.bpp;
    // Zero means a full table, and a larger count is cut to what the depth can index: at 8 bits, 0
    // and 1000 both give 256. A smaller count is kept, and pixel_at shows indexes past it as
    // black.
    const DWORD n = h.biClrUsed == 0 || h.biClrUsed > full ? full : h.biClrUsed;
    l.table.resize(n);
    for (DWORD i = 0; i < n; ++i) {
      if (usage == DIB_PAL_COLORS) {
        // With DIB_PAL_COLORS the table holds 16-bit palette indexes, so entries are two bytes
        // apart instead of four.
        l.table[i] = dc ? dc_pixel(dc, PALETTEINDEX(Le_Get16(after, 2 * i))) : 0;
      } else {
        l.table[i] = Le_Get24(after, 4 * i);  // blue, green, red, unused
      }
    }
  }
  // Rounds the row's bits up to whole 32-bit units. Five pixels of 24 bits are 120 bits, which
  // take 4 units or 16 bytes.
  l.row_bytes = (static_cast<std::size_t>(l.width) * l.bpp + 31) / 32 * 4;
  *out = std::move(l);
  return true;
}

// Extracts one colour field and scales it to 0-255 by the field's own maximum. With mask 0x7C00
// and v 0x4000 the field is 16 of 31, giving 16 * 255 / 31 = 131.
std::uint32_t channel(DWORD v, DWORD mask) {
  // An empty mask has no set bit for the loop below to stop at, so it must be answered first.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const DWORD bits = mask >> shift;
  const DWORD value = (v & mask) >> shift;
  return bits ? static_cast<std::uint32_t>(value * 255 / bits) : 0;
}

// Gives pixel x of a stored row as 0xRRGGBB. The caller keeps x within the layout's width; it is
// not checked here.
std::uint32_t pixel_at(const DibLayout& l, const unsigned char* row, int x) {
  // An index beyond a shortened colour table yields black instead of reading past its end.
  auto lookup = [&l](unsigned index) { return index < l.table.size() ? l.table[index] : 0u; };
  switch (l.bpp) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
      return lookup((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4:
      // Even columns sit in the high half of the byte, odd ones in the low half.
      return lookup((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    case 8:
      return lookup(row[x]);
    case 24:
      return Le_Get24(row, 3 * x);
    case 16: {
      const DWORD v = Le_Get16(row, 2 * x);
      return (channel(v, l.masks[0]) << 16) | (channel(v, l.masks[1]) << 8) |
             channel(v, l.masks[2]);
    }
    default: {
      const DWORD v = Le_Get32(row, 4 * x);
      // The default masks would give the same result; this just avoids three scalings per pixel.
      if (l.compression == BI_RGB) return v & 0xFFFFFF;
      return (channel(v, l.masks[0]) << 16) | (channel(v, l.masks[1]) << 8) |
             channel(v, l.masks[2]);
    }
  }
}

// The stored row holding top-down row t.
std::size_t stored_row(const DibLayout& l, int t) {
  // In a bottom-up DIB of 10 rows, top row 0 is stored row 9. The mapping is its own inverse, so
  // the same formula also turns a stored row into a top-down one.
  return static_cast<std::size_t>(l.top_down ? t : l.height - 1 - t);
}

// Decodes top-down rows [t0, t1) and columns [x0, x1) of a DIB whose bits begin with stored
// row `first_stored`.
BlitSource decode(const DibLayout& l, const void* bits, std::size_t first_stored, int x0, int x1,
                  int t0, int t1) {
  // An empty or reversed range gives a source of zero size. The caller has to clip the ranges to
  // the DIB first, since rows and columns are not checked here.
  BlitSource s;
  s.width = std::max(0, x1 - x0);
  s.height = std::max(0, t1 - t0);
  s.stride = s.width;
  s.owned.resize(static_cast<std::size_t>(s.width) * s.height);
  const auto* base = static_cast<const unsigned char*>(bits);
  // 32-bit rows of plain xRGB are the pixels themselves: copied whole, the top byte cleared (a
  // page-sized picture went through pixel_at eight million times).
  const bool plain32 = l.bpp == 32 && l.compression == BI_RGB &&
                       std::endian::native == std::endian::little;
  for (int t = t0; t < t1; ++t) {
    // The offset is unsigned, so each requested row must be stored at or after `first_stored`.
    // With height 100 and first_stored 20, row 79 is stored row 20 and lies at offset 0; row 70
    // lies 10 - 1 = 9 rows in.
    const unsigned char* row = base + (stored_row(l, t) - first_stored) * l.row_bytes;
    std::uint32_t* out = s.owned.data() + static_cast<std::size_t>(t - t0) * s.width;
    if (plain32) {
      std::memcpy(out, row + 4 * static_cast<std::size_t>(x0),
                  4 * static_cast<std::size_t>(s.width));
      for (int i = 0; i < s.width; ++i) out[i] &= 0xFFFFFF;
      continue;
    }
    for (int x = x0; x < x1; ++x) out[x - x0] = pixel_at(l, row, x);
  }
  // Points into the source's own buffer, so the pixels last as long as that buffer does.
  s.data = s.owned.data();
  return s;
}

// The table GetDIBits writes for depths of 8 bits or less.
std::vector<std::uint32_t> standard_table(int bpp, bool mono_bitmap) {
  std::vector<std::uint32_t> t;
  // A monochrome bitmap gets black and white at any of these depths, so its pixels map exactly to
  // index 0 or 1.
  if (bpp == 1 || mono_bitmap) {
    t = {0x000000, 0xFFFFFF};
  } else if (bpp == 4) {
    t = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
         0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  } else {
    // Six levels per channel, 51 apart, run from 0 to 255 and make 216 entries.
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 6; ++g) {
        for (int b = 0; b < 6; ++b) {
          t.push_back((static_cast<std::uint32_t>(r * 51) << 16) | (g * 51 << 8) | (b * 51));
        }
      }
    }
    // Forty greys, from 6 to 248, fill the table up to 256. Black and white are left out because
    // the cube above has them.
    for (int i = 1; i <= 40; ++i) {
      const std::uint32_t v = static_cast<std::uint32_t>(i * 255 / 41);
      t.push_back((v << 16) | (v << 8) | v);
    }
  }
  // Pads the two-colour table at depths 4 and 8 with black. The padding is not chosen for a pixel,
  // because nearest keeps the first of equal matches and entry 0 is already black.
  t.resize(static_cast<std::size_t>(1) << bpp, 0);
  return t;
}

// Finds the table index with the smallest squared RGB distance and remembers it by pixel value. A
// cache therefore belongs to one table and must not be reused with another.
unsigned nearest(const std::vector<std::uint32_t>& table, std::uint32_t p,
                 std::unordered_map<std::uint32_t, unsigned>* cache) {
  auto it = cache->find(p);
  if (it != cache->end()) return it->second;
  unsigned best = 0;
  long best_d = -1;
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  for (unsigned i = 0; i < table.size(); ++i) {
    const int dr = r - static_cast<int>((table[i] >> 16) & 0xFF);
    const int dg = g - static_cast<int>((table[i] >> 8) & 0xFF);
    const int db = b - static_cast<int>(table[i] & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    // A negative best_d means nothing has been compared yet. The strict comparison makes the
    // lowest index win a tie.
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  (*cache)[p] = best;
  return best;
}

// Device rectangle of a logical one, signs kept.
void device_box(HDC dc, int x, int y, int w, int h, int* dx, int* dy, int* dw, int* dh) {
  // Both corners are mapped and then subtracted, so a mapping that flips an axis comes out as a
  // negative width or height.
  const POINT a = dc_lp_to_dp(dc, {x, y});
  const POINT b = dc_lp_to_dp(dc, {x + w, y + h});
  *dx = a.x;
  *dy = a.y;
  *dw = b.x - a.x;
  *dh = b.y - a.y;
}

}  // namespace

// Gives the offset of the pixel rows in a packed DIB: header, masks if they follow it, then colour
// table. A 40-byte header at 8 bits with a full table gives 40 + 256 * 4 = 1064, or 552 with
// two-byte palette indexes. Returns 0 for a header layout_of refuses.
std::size_t dib_info_size(const BITMAPINFO* info, UINT usage) {
  DibLayout l;
  if (!layout_of(nullptr, info, DIB_RGB_COLORS, &l)) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, info, sizeof h);
  std::size_t size = h.biSize;
  if (l.compression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) size += 12;
  return size + l.table.size() * (usage == DIB_PAL_COLORS ? 2 : 4);
}

std::size_t dib_row_size(const BITMAPINFO* info) {
  DibLayout l;
  return layout_of(nullptr, info, DIB_RGB_COLORS, &l) ? l.row_bytes : 0;
}

// Copies a rectangle of the source's pixels into a packed top-down 32-bit DIB, a 40-byte header
// followed directly by the rows. Parts outside the source become white. Width and height must not
// be negative, as they size the buffer.
std::vector<std::uint8_t> dib_capture(HDC source, int x, int y, int width, int height,
                                      HDC colours) {
  std::vector<std::uint8_t> packed(40 + static_cast<std::size_t>(width) * height * 4, 0xFF);
  const BITMAPINFOHEADER h{40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(packed.data(), &h, 40);
  const BlitSource pixels = blit_source_of(source);
  // Colours for a monochrome source: zero pixels take the text colour of `colours` and the others
  // its background colour. Without that context they are black and white.
  const std::uint32_t fore = colours ? dc_pixel(colours, colours->st.text_color) : 0;
  const std::uint32_t back = colours ? dc_pixel(colours, colours->st.bk_color) : 0xFFFFFF;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      // The rectangle is relative to the context's origin, which is added to reach positions in
      // the pixel buffer.
      const int px = x + i + source->origin.x, py = y + j + source->origin.y;
      std::uint32_t v = 0xFFFFFF;
      if (pixels.data && px >= 0 && py >= 0 && px < pixels.width && py < pixels.height) {
        v = pixels.data[static_cast<std::ptrdiff_t>(py) * pixels.stride + px] & 0xFFFFFF;
        if (pixels.mono) v = v ? back : fore;
      }
      Le_Put32(packed.data(), 40 + (static_cast<std::size_t>(j) * width + i) * 4, v);
    }
  }
  return packed;
}

// `bits` starts at stored row `start`, not at the DIB's first row. Returns the number of scan
// lines taken from the DIB, or 0 when an argument is refused.
int SetDIBits(HDC handle, HBITMAP bitmap_handle, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  HDC dc = dc_lookup(handle);
  GdiBitmap* bitmap = gdi_bitmap(bitmap_handle);
  DibLayout l;
  if (!bitmap || !bits || !layout_of(dc, info, usage, &l)) return 0;
  const auto* base = static_cast<const unsigned char*>(bits);
  const int w = std::min(l.width, bitmap->width);
  PixelAccess px(bitmap->surface);
  int done = 0;
  for (UINT k = 0; k < lines; ++k) {
    // Widened to 64 bits so that a large start plus k cannot wrap round to a low row.
    const std::int64_t stored = static_cast<std::int64_t>(start) + k;
    if (stored >= l.height) break;
    const int t = l.top_down ? static_cast<int>(stored) : l.height - 1 - static_cast<int>(stored);
    ++done;
    // The line still counts as done. A bottom-up DIB of 10 rows set into a bitmap of 8 has its
    // stored rows 0 and 1 at rows 9 and 8, which are skipped but included in the result.
    if (t >= bitmap->height) continue;
    // Indexed by k rather than by the stored row, because the buffer begins at `start`.
    const unsigned char* row = base + static_cast<std::size_t>(k) * l.row_bytes;
    std::uint32_t* out = px.Row(t);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = pixel_at(l, row, x);
      out[x] = bitmap->bits_pixel == 1 ? mono_pixel(p) : p;
    }
  }
  return done;
}

// The bitmap's size comes from `header`, while the pixels are described by `info`. The result of
// SetDIBits is not examined, so a bitmap is returned even if no pixels could be set.
HBITMAP CreateDIBitmap(HDC handle, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (!header) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, header, sizeof h);
  // Same side limits as layout_of, needed here because the height is negated before that function
  // sees any header.
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight > kMaxSide ||
      h.biHeight < -kMaxSide) {
    return nullptr;
  }
  HBITMAP bitmap =
      CreateCompatibleBitmap(handle, h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight);
  if (bitmap && (init & CBM_INIT) && bits) {
    SetDIBits(handle, bitmap, 0, static_cast<UINT>(h.biHeight < 0 ? -h.biHeight : h.biHeight), bits,
              info, usage);
  }
  return bitmap;
}

// Works in three ways. A bit count of 0 asks for a description of the bitmap, null `bits` asks for
// the header and colour table of the requested format, and otherwise rows are converted too. The
// first two return the height, the last the number of lines written.
int GetDIBits(HDC, HBITMAP bitmap_handle, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT) {
  GdiBitmap* bitmap = gdi_bitmap(bitmap_handle);
  if (!bitmap || !info) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, info, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (h.biBitCount == 0) {
    h.biWidth = bitmap->width;
    h.biHeight = bitmap->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitmap->bits_pixel);
    h.biCompression = BI_RGB;
    h.biSizeImage =
        static_cast<DWORD>((bitmap->width * bitmap->bits_pixel + 31) / 32 * 4 * bitmap->height);
    h.biClrUsed = 0;
    std::memcpy(info, &h, sizeof h);
    return bitmap->height;
  }
  const int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  // A width that is not positive takes the bitmap's, and that width goes back to the caller with
  // the header.
  if (h.biWidth <= 0) h.biWidth = bitmap->width;
  const int height = h.biHeight == 0 ? bitmap->height : std::abs(h.biHeight);
  const bool top_down = h.biHeight < 0;
  const std::size_t row_bytes = (static_cast<std::size_t>(h.biWidth) * bpp + 31) / 32 * 4;
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(row_bytes * height);
  std::vector<std::uint32_t> table;
  if (bpp <= 8) {
    table = standard_table(bpp, bitmap->bits_pixel == 1);
    h.biClrUsed = 0;
    // The table is written directly after the header, so the caller's buffer must have room for
    // 2^bpp entries of four bytes: 1024 bytes at 8 bits.
    auto* colours = reinterpret_cast<unsigned char*>(info) + h.biSize;
    for (std::size_t i = 0; i < table.size(); ++i) {
      Le_Put32(colours, 4 * i, table[i] & 0xFFFFFF);  // blue, green, red, unused
    }
  }
  std::memcpy(info, &h, sizeof h);
  if (!bits) return height;
  // Lives for one call, during which the table does not change.
  std::unordered_map<std::uint32_t, unsigned> cache;
  auto* out = static_cast<unsigned char*>(bits);
  PixelAccess px(bitmap->surface);
  int done = 0;
  for (UINT k = 0; k < lines; ++k) {
    const std::int64_t stored = static_cast<std::int64_t>(start) + k;
    if (stored >= height) break;
    const int t = top_down ? static_cast<int>(stored) : height - 1 - static_cast<int>(stored);
    unsigned char* row = out + static_cast<std::size_t>(k) * row_bytes;
    // Needed because the 1- and 4-bit cases OR their pixels into the row. It also zeroes the
    // padding and any columns beyond the bitmap's width.
    std::memset(row, 0, row_bytes);
    ++done;
    // Rows below the bitmap are delivered as zeros and counted.
    if (t >= bitmap->height) continue;
    const std::uint32_t* in = px.Row(t);
    for (int x = 0; x < std::min<int>(h.biWidth, bitmap->width); ++x) {
      const std::uint32_t p = in[x] & 0xFFFFFF;
      switch (bpp) {
        case 1:
          // Index 1 is white, so a set bit means nearer to white. Pixel 10 sets 0x20 in byte 1.
          if (nearest(table, p, &cache)) row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
          break;
        case 4:
          row[x >> 1] |= static_cast<unsigned char>(nearest(table, p, &cache) << ((x & 1) ? 0 : 4));
          break;
        case 8:
          row[x] = static_cast<unsigned char>(nearest(table, p, &cache));
          break;
        case 16: {
          // Keeps the top five bits of each channel: 0xFF8040 gives 31, 16 and 8, packed as
          // 0x7E08.
          const unsigned v = (((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31);
          Le_Put16(row, 2 * x, static_cast<std::uint16_t>(v));
          break;
        }
        case 24:
          Le_Put24(row, 3 * x, p);
          break;
        default:
          Le_Put32(row, 4 * x, p);
          break;
      }
    }
  }
  return done;
}

// Draws without scaling: just the destination corner goes through the logical mapping, while width
// and height count device pixels. `bits` holds the scan lines from `start` on, and the result is
// how many of them lie within the DIB, whether or not any were visible.
int SetDIBitsToDevice(HDC handle, int x_dest, int y_dest, DWORD width, DWORD height, int x_src,
                      int y_src, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
  HDC dc = dc_lookup(handle);
  DibLayout l;
  if (!dc || !bits || !layout_of(dc, info, usage, &l)) return 0;
  // A metafile context gets the call's arguments and a packed copy of header, table and rows, and
  // nothing is drawn.
  if (dc->meta) {
    const std::size_t head = dib_info_size(info, usage);
    const std::size_t rows = std::min<std::size_t>(lines, static_cast<std::size_t>(l.height));
    std::vector<std::uint8_t> packed(reinterpret_cast<const std::uint8_t*>(info),
                                     reinterpret_cast<const std::uint8_t*>(info) + head);
    const auto* b = static_cast<const std::uint8_t*>(bits);
    packed.insert(packed.end(), b, b + rows * l.row_bytes);
    meta_record_dib(
        dc, MetaFn::kSetDibToDevice,
        {x_dest, y_dest, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), x_src,
         y_src, static_cast<std::int32_t>(start), static_cast<std::int32_t>(rows),
         static_cast<std::int32_t>(usage)},
        packed);
    return static_cast<int>(rows);
  }
  // Limited while still unsigned; a huge DWORD converted directly would turn into a negative int.
  const int w = static_cast<int>(std::min<DWORD>(width, kMaxSide));
  const int h = static_cast<int>(std::min<DWORD>(height, kMaxSide));
  // Top-down rows of the source rectangle and of the scan lines at hand.
  const int src_top = l.top_down ? y_src : l.height - y_src - h;
  // Both ends are held to the DIB's height, so a start past the end leaves an empty range and a
  // result of 0.
  const std::int64_t first = std::min<std::int64_t>(start, l.height);
  const std::int64_t last = std::min<std::int64_t>(first + lines, l.height);
  // For a bottom-up DIB the range flips: with height 100, start 20 and 10 lines, the rows at hand
  // are top-down rows 70 to 79.
  const int have_top = l.top_down ? static_cast<int>(first) : l.height - static_cast<int>(last);
  const int have_bottom = l.top_down ? static_cast<int>(last) : l.height - static_cast<int>(first);
  // Intersects the wanted rows, the rows at hand and the DIB itself.
  const int t0 = std::max({src_top, have_top, 0});
  const int t1 = std::min({src_top + h, have_bottom, l.height});
  const int x0 = std::max(x_src, 0);
  const int x1 = std::min(x_src + w, l.width);
  if (t0 < t1 && x0 < x1) {
    // The bits begin with stored row `first` (the lowest row at hand of a bottom-up DIB).
    const BlitSource source = decode(l, bits, static_cast<std::size_t>(first), x0, x1, t0, t1);
    const POINT d = dc_lp_to_dp(dc, {x_dest, y_dest});
    // The destination moves by as much as was clipped: with x_src = -5 the first decoded column is
    // 0, so drawing starts 5 pixels further right.
    blit(dc, d.x + (x0 - x_src), d.y + (t0 - src_top), x1 - x0, t1 - t0, &source, 0, 0, x1 - x0,
         t1 - t0, SRCCOPY);
  }
  return static_cast<int>(last - first);
}

// Returns the source height without its sign, also when the rectangle misses the DIB and nothing
// is drawn, and GDI_ERROR when an argument is refused or blit fails.
int StretchDIBits(HDC handle, int x_dest, int y_dest, int dest_width, int dest_height, int x_src,
                  int y_src, int src_width, int src_height, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  HDC dc = dc_lookup(handle);
  DibLayout l;
  if (!dc || !bits || !layout_of(dc, info, usage, &l)) return static_cast<int>(GDI_ERROR);
  if (dc->meta) {
    const std::size_t head = dib_info_size(info, usage);
    std::vector<std::uint8_t> packed(reinterpret_cast<const std::uint8_t*>(info),
                                     reinterpret_cast<const std::uint8_t*>(info) + head);
    const auto* b = static_cast<const std::uint8_t*>(bits);
    // The whole image is recorded, since the source rectangle stays in the record's arguments
    // unclipped.
    packed.insert(packed.end(), b, b + static_cast<std::size_t>(l.height) * l.row_bytes);
    meta_record_dib(dc, MetaFn::kStretchDib,
                    {x_dest, y_dest, dest_width, dest_height, x_src, y_src, src_width, src_height,
                     static_cast<std::int32_t>(usage), static_cast<std::int32_t>(rop)},
                    packed);
    return std::abs(src_height);
  }
  // A negative size extends back from the given corner: x_src 50 with width -20 covers columns 30
  // to 49. The sign is applied again when blit is called.
  const int sx0 = src_width < 0 ? x_src + src_width : x_src;
  const int sw = std::abs(src_width), sh = std::abs(src_height);
  const int bottom_y = src_height < 0 ? y_src + src_height : y_src;
  const int src_top = l.top_down ? bottom_y : l.height - bottom_y - sh;
  // Decode the part of the source rectangle inside the DIB; pixels outside it are left alone.
  const int t0 = std::max(src_top, 0), t1 = std::min(src_top + sh, l.height);
  const int x0 = std::max(sx0, 0), x1 = std::min(sx0 + sw, l.width);
  if (t0 >= t1 || x0 >= x1) return sh;
  // A printer or metafile reads a top-down 32-bit picture where it lies (it clears the top byte
  // of what it reads); only a raster context needs the pixels decoded apart.
  BlitSource source;
  // Each condition is needed to use the caller's memory as an array of pixels: same layout, same
  // row order, same byte order and proper alignment.
  if (!dc_is_raster(dc) && l.bpp == 32 && l.compression == BI_RGB && l.top_down &&
      std::endian::native == std::endian::little &&
      reinterpret_cast<std::uintptr_t>(bits) % alignof(std::uint32_t) == 0) {
    source.width = x1 - x0;
    source.height = t1 - t0;
    source.stride = static_cast<int>(l.row_bytes / 4);
    // Borrowed, not copied, so `bits` has to stay valid until blit has returned.
    source.data = static_cast<const std::uint32_t*>(bits) +
                  static_cast<std::size_t>(t0) * source.stride + x0;
  } else {
    source = decode(l, bits, 0, x0, x1, t0, t1);
  }
  int dx, dy, dw, dh;
  device_box(dc, x_dest, y_dest, dest_width, dest_height, &dx, &dy, &dw, &dh);
  // A negative source size mirrors: the rectangle then runs back from its given corner.
  const int bx = sx0 - x0 + (src_width < 0 ? sw : 0);
  // Places the unclipped rectangle relative to the decoded part. With src_top -5, t0 0 and sh 20,
  // an upright picture starts at -5 and a mirrored one at 15, running back.
  const int by = src_top - t0 + (src_height < 0 ? sh : 0);
  // The full source size is passed, not the clipped one; using the clipped size would change the
  // scale of a picture that is partly outside the DIB.
  if (!blit(dc, dx, dy, dw, dh, &source, bx, by, src_width < 0 ? -sw : sw,
            src_height < 0 ? -sh : sh, rop)) {
    return static_cast<int>(GDI_ERROR);
  }
  return sh;
}

// Counts every row of the image: 10 x 10 pixels at 24 bits with a 40-byte header need 40 + 10 * 32
// = 360 bytes. Returns 0 for a refused header.
std::size_t dib_packed_size(const BITMAPINFO* info, UINT usage) {
  DibLayout l;
  if (!layout_of(nullptr, info, DIB_RGB_COLORS, &l)) return 0;
  return dib_info_size(info, usage) + l.row_bytes * static_cast<std::size_t>(l.height);
}

// The result points into the caller's block and owns nothing. It is null when the header is
// refused, and `usage` must match the table actually stored or the offset is wrong.
const void* dib_packed_bits(const BITMAPINFO* info, UINT usage) {
  const std::size_t head = dib_info_size(info, usage);
  return head ? reinterpret_cast<const unsigned char*>(info) + head : nullptr;
}
