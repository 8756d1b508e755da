/*
 * Loads bitmaps and packed DIBs from the resource pack and draws them through GDI, masked, tiled
 * or stretched in bands. Lookups go through find_dib, so a damaged DIB is treated like a missing
 * name, and the loaders wrap the attempt in acquire, which repeats it for as long as the user
 * chooses Retry. A DibRecord points into the pack, and its drawing functions find the pixels
 * through DIB_BitBuffer. Masked painting composes the result in a work bitmap and copies it to the
 * destination in one final step.
 */
#include "wrapper/bitmaps.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/palette.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "wrapper/acquire_internal.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/drawing_settings.h"
#include "wrapper/label_table.h"

namespace {

// Number of the label whose text Bitmap_Initialize hands to bitmap_library_load to say which pack
// to load.
constexpr int kBitmapLibraryLabel = 358;

// Copies the header out with memcpy, so the packed bytes need no particular alignment and the
// caller gets a private copy. DIB32_StretchBits relies on that copy to put the original header
// back.
BITMAPINFOHEADER header_of(const BITMAPINFO* info) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, info, sizeof h);
  return h;
}

// The pack's DIB of that name, when its bytes hold all its header says.
const BITMAPINFO* find_dib(LPCSTR name) {
  // A size of 0 from dib_packed_size also counts as not found, so callers only have to test for
  // null.
  std::size_t size = 0;
  const BITMAPINFO* dib = bitmap_library_find(name, &size);
  if (!dib) return nullptr;
  const std::size_t needed = dib_packed_size(dib, DIB_RGB_COLORS);
  return needed && needed <= size ? dib : nullptr;
}

// A memory context holding a bitmap, given back at the end of the scope.
class MemoryDc {
 public:
  // A bitmap can be selected into only one device context at a time, so it must not be held by
  // another one while this object lives.
  MemoryDc(HDC like, HBITMAP bitmap) : dc_(DC_CreateCompatible(like)) {
    old_ = SelectObject(dc_, bitmap);
  }
  ~MemoryDc() {
    // The old bitmap goes back before the context is deleted, which leaves the held bitmap free.
    // Callers end this object's scope before they call DeleteObject on the bitmap, since GDI does
    // not delete one that is still selected.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Device sizes as logical sizes of dc.
SIZE logical_size(HDC dc, int width, int height) {
  // Converts two corners and subtracts them, so the origin offsets of dc cancel out and only its
  // scaling remains.
  POINT p[2] = {{0, 0}, {width, height}};
  DPtoLP(dc, p, 2);
  return {p[1].x - p[0].x, p[1].y - p[0].y};
}

}  // namespace

// ---- The library and loading ----

void Bitmap_Initialize() {
  if (!bitmap_library_load(Label(kBitmapLibraryLabel))) Error(kErrBitmapLibrary, 0);
}

// Records filled by DIB_Load point into the pack, so they must not be used after this. Bitmaps
// from Bitmap_Load have their own pixels and stay valid.
void Bitmap_Uninitialize() { bitmap_library_free(); }

// A missing name, a damaged DIB and a failed creation all yield null and raise the same error. The
// lookup is inside the lambda, so each retry starts again from the pack.
HBITMAP Bitmap_Load(HINSTANCE, LPCSTR name) {
  return acquire(kErrBitmapLoad, [&]() -> HBITMAP {
    const BITMAPINFO* dib = find_dib(name);
    if (!dib) return nullptr;
    HDC screen = GetDC(nullptr);
    const BITMAPINFOHEADER h = header_of(dib);
    HBITMAP bitmap = CreateDIBitmap(screen, &h, CBM_INIT, dib_packed_bits(dib, DIB_RGB_COLORS), dib,
                                    DIB_RGB_COLORS);
    // Released before returning on success and failure alike, so repeated retries do not pile up
    // screen contexts.
    ReleaseDC(nullptr, screen);
    return bitmap;
  });
}

DibRecord* DIB_Load(HINSTANCE, LPCSTR name, DibRecord* record) {
  // The record is written only once a DIB has been found. Nothing is copied: both fields receive
  // the same pointer into the pack.
  const BITMAPINFO* dib = acquire(kErrBitmapLoad, [&] { return find_dib(name); });
  record->resource = dib;
  record->dib = dib;
  return record;
}

void DIB_Delete(DibRecord* record) {
  if (!record || (!record->resource && !record->dib)) return;
  // The pack keeps its resources until it is freed: nothing to give back but the record.
  record->resource = nullptr;
  record->dib = nullptr;
}

// The bitmap must not be selected into a device context at this point: DeleteObject would fail,
// and release_variable has already cleared the variable by then.
HBITMAP* Bitmap_Delete(HBITMAP* bitmap) { return release_variable(bitmap, DeleteObject); }

HBITMAP DIB_CreateBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                         const BITMAPINFO* info, UINT usage) {
  return acquire(kErrBitmapLoad,
                 [&] { return CreateDIBitmap(dc, header, init, bits, info, usage); });
}

int DIB_GetBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
                UINT usage) {
  const int got = GetDIBits(dc, bitmap, start, lines, bits, info, usage);
  // With null bits GetDIBits only fills in the header, so a 0 from such a call is handed back
  // without raising the error.
  if (bits && got == 0) Error(kErrDIBGetBits, 0);
  return got;
}

HPALETTE DIB_CreatePalette(const DibRecord* record) {
  if (!record || !record->dib) return nullptr;
  const BITMAPINFOHEADER h = header_of(record->dib);
  if (h.biBitCount < 8) return nullptr;
  const unsigned used = h.biClrUsed & 0xFFFF;
  // Above 8 bits a picture carries a colour table only when it says how long: without one there
  // is nothing to read (the pixels start right after the header, or after the masks).
  if (h.biBitCount > 8 && used == 0) return nullptr;
  // An 8-bit DIB with biClrUsed 0 gives 256 entries, one with 16 gives 16, and a larger figure
  // such as 300 is cut to 256.
  const unsigned count = used == 0 || used > 256 ? 256 : used;
  // LOGPALETTE ends in a variable-length array, so it is built in a byte buffer: 4 bytes of
  // version and count, then 4 per colour, which is 1028 bytes for 256 colours.
  std::vector<unsigned char> buffer(offsetof(LOGPALETTE, palPalEntry) + 4 * count);
  const WORD version = 0x300, n = static_cast<WORD>(count);
  std::memcpy(buffer.data(), &version, 2);
  std::memcpy(buffer.data() + 2, &n, 2);
  // With BI_BITFIELDS three 4-byte colour masks stand between the header and the table and have to
  // be skipped.
  const std::size_t masks = h.biBitCount > 8 && h.biCompression == BI_BITFIELDS ? 12 : 0;
  const auto* table = reinterpret_cast<const unsigned char*>(record->dib) + 40 + masks;
  for (unsigned i = 0; i < count; ++i) {
    // The table holds blue, green, red; the palette red, green, blue.
    const unsigned char entry[4] = {table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    std::memcpy(buffer.data() + offsetof(LOGPALETTE, palPalEntry) + 4 * i, entry, 4);
  }
  return Palette_Create(reinterpret_cast<const LOGPALETTE*>(buffer.data()));
}

const void* DIB_BitBuffer(const DibRecord* record) {
  if (!record || !record->dib) return nullptr;
  const BITMAPINFOHEADER h = header_of(record->dib);
  // n counts 4-byte units between header and pixels. A 4-bit DIB with biClrUsed 0 has 16 of them,
  // so its pixels start at 40 + 64 = 104; a 16-bit one with masks and no table has 3, so they
  // start at 52.
  std::size_t n = h.biClrUsed & 0xFFFF;
  if (h.biBitCount <= 8) {
    if (n == 0) n = std::size_t{1} << h.biBitCount;
    n = std::min<std::size_t>(n, 256);
  } else if (h.biCompression == BI_BITFIELDS) {
    n += 3;  // the three masks
  }
  return reinterpret_cast<const unsigned char*>(record->dib) + 40 + 4 * n;
}

// This and the plain calls down to DIB_SetBitsToDevice return GDI's own result: a failure shows
// only in the return value and raises no error.
int Bitmap_Object(HBITMAP bitmap, BITMAP* out) {
  return GetObject(bitmap, static_cast<int>(sizeof(BITMAP)), out);
}
HBITMAP Bitmap_Create(int w, int h, UINT planes, UINT bits_pixel, const void* bits) {
  return CreateBitmap(w, h, planes, bits_pixel, bits);
}
LONG Bitmap_GetBits(HBITMAP bitmap, LONG count, void* bits) {
  return GetBitmapBits(bitmap, count, bits);
}
LONG Bitmap_SetBits(HBITMAP bitmap, DWORD count, const void* bits) {
  return SetBitmapBits(bitmap, count, bits);
}
HBITMAP Bitmap_CreateCompatible(HDC dc, int w, int h) { return CreateCompatibleBitmap(dc, w, h); }
int DIB_StretchBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                    const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  return StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, bits, info, usage, rop);
}
int DIB_SetBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                const BITMAPINFO* info, UINT usage) {
  return SetDIBits(dc, bitmap, start, lines, bits, info, usage);
}
int DIB_SetBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start,
                        UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  return SetDIBitsToDevice(dc, x, y, w, h, sx, sy, start, lines, bits, info, usage);
}

// ---- Painting ----

void Bitmap_PaintWithMaskExt(HDC dc, HBITMAP strip, int count, int index, const RECT* rect,
                             int stretch) {
  if (!strip || count <= 0) return;
  BITMAP info{};
  if (!GetObject(strip, static_cast<int>(sizeof info), &info)) return;
  MemoryDc cells(dc, strip);
  // The strip is 2 * count cells wide. With 3 images in a 96-pixel strip a cell is 16 pixels, so
  // image 1 starts at 32 and its mask at 48, where logical units equal pixels.
  const SIZE cell = logical_size(cells.dc(), info.bmWidth / (2 * count), info.bmHeight);
  // A cell larger than rect gives a negative offset and overhangs both sides equally: 16 in a
  // width of 10 starts 3 to the left.
  const int left = rect->left + (rect->right - rect->left - cell.cx) / 2;
  const int top = rect->top + (rect->bottom - rect->top - cell.cy) / 2;
  HBITMAP work_bitmap = CreateCompatibleBitmap(dc, cell.cx, cell.cy);
  {
    MemoryDc work(dc, work_bitmap);
    // The destination, less the mask's image pixels, plus the image.
    BitBlt(work.dc(), 0, 0, cell.cx, cell.cy, dc, left, top, SRCCOPY);
    // The mask has to be applied before the image. SRCPAINT is a bitwise OR, so the pixels under
    // the image must be black by then or the colours would mix. For the same reason the image cell
    // must be black outside its shape.
    BitBlt(work.dc(), 0, 0, cell.cx, cell.cy, cells.dc(), (2 * index + 1) * cell.cx, 0, 0x220326);
    BitBlt(work.dc(), 0, 0, cell.cx, cell.cy, cells.dc(), 2 * index * cell.cx, 0, SRCPAINT);
    if (!stretch) {
      BitBlt(dc, left, top, cell.cx, cell.cy, work.dc(), 0, 0, SRCCOPY);
    } else {
      SetStretchBltMode(dc, WHITEONBLACK);
      StretchBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                 work.dc(), 0, 0, cell.cx, cell.cy, SRCCOPY);
    }
  }
  DeleteObject(work_bitmap);
}

void Bitmap_PaintWithMask(HDC dc, HBITMAP strip, int count, int index, const RECT* rect) {
  Bitmap_PaintWithMaskExt(dc, strip, count, index, rect, 0);
}

void DIB_PaintWithMask(HDC dc, HPALETTE palette, const DibRecord* record, HBITMAP mask,
                       POINT point) {
  if (!record || !record->dib) return;
  const BITMAPINFOHEADER h = header_of(record->dib);
  // A negative biHeight marks a top-down DIB; the size needs the absolute value.
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const SIZE size = logical_size(dc, h.biWidth, height);
  HBITMAP work_bitmap = CreateCompatibleBitmap(dc, size.cx, size.cy);
  {
    MemoryDc work(dc, work_bitmap);
    // The palette goes into the work context, so that the DIB's colours are matched against it
    // when StretchDIBits draws there.
    HPALETTE old_palette = palette ? SelectPalette(work.dc(), palette, FALSE) : nullptr;
    if (palette) RealizePalette(work.dc());
    BitBlt(work.dc(), 0, 0, size.cx, size.cy, dc, point.x, point.y, SRCCOPY);
    {
      MemoryDc masks(dc, mask);
      BitBlt(work.dc(), 0, 0, size.cx, size.cy, masks.dc(), 0, 0, 0x220326);
    }
    // The mask has blackened the image's place, so OR-ing the DIB in puts its colours there and
    // keeps the background wherever the DIB is black.
    StretchDIBits(work.dc(), 0, 0, size.cx, size.cy, 0, 0, h.biWidth, height, DIB_BitBuffer(record),
                  record->dib, DIB_RGB_COLORS, SRCPAINT);
    BitBlt(dc, point.x, point.y, size.cx, size.cy, work.dc(), 0, 0, SRCCOPY);
    // The caller's palette is taken out before the work context is deleted, so the caller can
    // delete it later.
    if (old_palette) SelectPalette(work.dc(), old_palette, FALSE);
  }
  DeleteObject(work_bitmap);
}

// Draws the DIB as horizontal bands from the top down, patching the header in info for each band.
// info must therefore be writable and must not be used by anyone else during the call.
int DIB32_StretchBits(G32Device* device, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, int source_x, int source_y, int source_width,
                      int source_height, const void* bits, BITMAPINFO* info, UINT usage,
                      DWORD rop) {
  const BITMAPINFOHEADER h = header_of(info);
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which makes 32 bytes.
  const std::int64_t row = (static_cast<std::int64_t>(h.biBitCount) * h.biWidth + 31) / 32 * 4;
  // Halve the band's pixels and bytes until each call is small enough.
  int bands = 1;
  std::int64_t pixels = static_cast<std::int64_t>(source_height) * h.biWidth;
  std::int64_t bytes = row * source_height;
  // A 640 x 480 DIB of 24 bits has 307,200 pixels and 921,600 bytes. Three halvings give 38,400
  // and 115,200, so it starts with 8 bands. At 256 bands the loop stops even if the limits are
  // still exceeded.
  while (bands < 256 && (pixels > 64000 || bytes > 128000)) {
    pixels /= 2;
    bytes /= 2;
    bands *= 2;
  }
  const auto* base = static_cast<const unsigned char*>(bits);
  int sum = 0;
  for (;;) {
    sum = 0;
    bool failed = false;
    for (int k = 0; k < bands; ++k) {
      // Band k from the top: a bottom-up DIB stores it from row `first` on.
      const std::int64_t first = source_y + std::int64_t{source_height} * (bands - k - 1) / bands;
      const std::int64_t rows =
          source_y + std::int64_t{source_height} * (bands - k) / bands - first;
      BITMAPINFOHEADER band = h;
      // The bits pointer is moved to the band's first row, so the header must describe a DIB of
      // only that many rows and the source y is 0.
      band.biHeight = static_cast<LONG>(rows);
      std::memcpy(info, &band, sizeof band);
      // Both edges are worked out from the full height, so each band begins exactly where the one
      // before ended. A height of 100 in 8 bands gives 0 to 12, 12 to 25 and so on, with no gap
      // from rounding.
      const std::int32_t top = static_cast<std::int32_t>(y + std::int64_t{height} * k / bands);
      const std::int32_t next =
          static_cast<std::int32_t>(y + std::int64_t{height} * (k + 1) / bands);
      const int result =
          G32_StretchDIBits(device, x, top, width, next - top, source_x, 0, source_width,
                            static_cast<int>(rows), base + row * first, info, usage, rop);
      if (result == -1) {
        failed = true;
        break;
      }
      sum += result;
    }
    // One failed band makes the whole picture start over with twice as many bands and a fresh sum.
    // A failure at 256 bands is final.
    if (!failed || bands >= 256) {
      if (failed) sum = -1;
      break;
    }
    bands *= 2;
  }
  // The caller's header is put back before the error is raised, so it is intact even if Error does
  // not return.
  std::memcpy(info, &h, sizeof h);
  if (sum == -1) Error(kErrBitmapLoad, 0);
  return sum;
}

void DC_FillArea(HDC dc, const DibRecord* dib, HBITMAP bitmap, HBRUSH brush, HPALETTE palette,
                 const RECT* rect) {
  HPALETTE old_palette = palette ? SelectPalette(dc, palette, TRUE) : nullptr;
  if (palette) RealizePalette(dc);
  // The brush wins over the DIB, and the DIB over the bitmap. With none of them nothing is
  // painted.
  if (brush) {
    FillRect(dc, rect, brush);
  } else {
    SIZE tile{0, 0};
    if (dib && dib->dib) {
      const BITMAPINFOHEADER h = header_of(dib->dib);
      tile = {h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight};
    } else if (bitmap) {
      BITMAP info{};
      GetObject(bitmap, static_cast<int>(sizeof info), &info);
      tile = {info.bmWidth, info.bmHeight};
    }
    // The loops advance by the tile size, so a zero size would never end. A bitmap that GetObject
    // cannot describe leaves the size at 0 and is skipped here too.
    if (tile.cx > 0 && tile.cy > 0) {
      const bool use_dib = dib && dib->dib;
      HDC source = use_dib ? nullptr : DC_CreateCompatible(dc);
      HGDIOBJ old = use_dib ? nullptr : SelectObject(source, bitmap);
      for (LONG y = rect->top; y < rect->bottom; y += tile.cy) {
        for (LONG x = rect->left; x < rect->right; x += tile.cx) {
          // Tiles at the right and bottom edges are cut to rect: a width of 100 with 40-wide tiles
          // gives pieces of 40, 40 and 20.
          const RECT piece{x, y, std::min(x + tile.cx, rect->right),
                           std::min(y + tile.cy, rect->bottom)};
          if (!RectVisible(dc, &piece)) continue;
          const int w = piece.right - piece.left, h = piece.bottom - piece.top;
          if (use_dib) {
            const BITMAPINFOHEADER hdr = header_of(dib->dib);
            SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                              static_cast<UINT>(hdr.biHeight < 0 ? -hdr.biHeight : hdr.biHeight),
                              DIB_BitBuffer(dib), dib->dib, DIB_RGB_COLORS);
          } else {
            BitBlt(dc, x, y, w, h, source, 0, 0, SRCCOPY);  // a failed copy is passed over
          }
        }
      }
      if (source) {
        // The bitmap belongs to the caller, so it is deselected before the context goes away.
        SelectObject(source, old);
        DeleteDC(source);
      }
    }
  }
  // Selected as a background palette, like the first selection, once all drawing is done.
  if (old_palette) SelectPalette(dc, old_palette, TRUE);
}

// ---- Brushes ----

HBRUSH Brush_CreateSolid(COLORREF color) {
  return acquire(kErrBrushSolid, [&] { return CreateSolidBrush(color); });
}

HBRUSH Brush_CreatePattern(HBITMAP bitmap) {
  return acquire(kErrBrushPattern, [&] { return CreatePatternBrush(bitmap); });
}

HBRUSH Brush_Stock(int index) {
  return acquire(kErrBrushStock, [&]() -> HBRUSH {
    HGDIOBJ object = GetStockObject(index);
    // Stock objects also include pens, fonts and palettes. An index that names one of those counts
    // as a failure, so the cast is made only on a real brush.
    return GetObjectType(object) == OBJ_BRUSH ? static_cast<HBRUSH>(object) : nullptr;
  });
}

HBRUSH* Brush_Delete(HBRUSH* brush) { return release_variable(brush, DeleteObject); }
int Brush_Object(HBRUSH brush, LOGBRUSH* out) {
  return GetObject(brush, static_cast<int>(sizeof(LOGBRUSH)), out);
}
// The previous origin is dropped here; a caller that has to restore it needs Brush_SetOrgEx.
BOOL Brush_SetOrg(HDC dc, int x, int y) { return SetBrushOrgEx(dc, x, y, nullptr); }
BOOL Brush_SetOrgEx(HDC dc, int x, int y, POINT* old) { return SetBrushOrgEx(dc, x, y, old); }
int Brush_Unrealize() { return 0; }
