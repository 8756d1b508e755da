/*
 * Creates palettes as registered lists of colours and lets callers read, overwrite and search
 * them. A context keeps its selected palette in its state, and the stock palette stands in while
 * none is selected. Selecting and realising are also passed to the metafile code before they take
 * effect or return.
 */
#include "platform/win/palette.h"

#include <algorithm>
#include <cstddef>

#include "platform/win/dc_internal.h"
#include "platform/win/metafile_internal.h"

namespace {

constexpr UINT kMaxEntries = 1024;

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* logical) {
  if (!logical || logical->palVersion != 0x300 || logical->palNumEntries == 0 ||
      logical->palNumEntries > kMaxEntries) {
    return nullptr;
  }
  auto* palette = new GdiPalette;
  // The structure declares a single entry and the others follow it in memory, so the caller's
  // block must really hold palNumEntries of them.
  const auto* entries = reinterpret_cast<const PALETTEENTRY*>(
      reinterpret_cast<const unsigned char*>(logical) + offsetof(LOGPALETTE, palPalEntry));
  palette->entries.assign(entries, entries + logical->palNumEntries);
  gdi_register(palette, static_cast<HPALETTE>(palette));
  return palette;
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette_handle, BOOL) {
  HDC dc = dc_lookup(handle);
  GdiPalette* palette = gdi_palette(palette_handle);
  if (!dc || !palette) return nullptr;
  // Done only once both handles are known to be good, so a failed selection leaves no record.
  meta_select(dc, palette);
  GdiPalette* old = dc->st.palette.get();
  dc->st.palette = GdiRef<GdiPalette>(palette);
  return static_cast<HPALETTE>(old ? old : stock_palette());
}

UINT RealizePalette(HDC handle) {
  HDC dc = dc_lookup(handle);
  if (!dc) return GDI_ERROR;
  meta_record(dc, MetaFn::kRealizePalette, {});
  const GdiPalette* palette = dc->st.palette ? dc->st.palette.get() : stock_palette();
  return static_cast<UINT>(palette->entries.size());
}

UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, PALETTEENTRY* out) {
  GdiPalette* palette = gdi_palette(handle);
  if (!palette) return 0;
  const UINT size = static_cast<UINT>(palette->entries.size());
  if (!out) return size;
  // Checked before the subtraction, which would wrap round for a start past the end. With 16
  // entries, start 10 and count 20 copy 6.
  if (start >= size) return 0;
  const UINT n = std::min(count, size - start);
  std::copy_n(palette->entries.begin() + start, n, out);
  return n;
}

// Overwrites existing entries and cannot lengthen the palette; what would run past the end is
// ignored and left out of the returned count.
UINT SetPaletteEntries(HPALETTE handle, UINT start, UINT count, const PALETTEENTRY* in) {
  GdiPalette* palette = gdi_palette(handle);
  if (!palette || !in) return 0;
  const UINT size = static_cast<UINT>(palette->entries.size());
  if (start >= size) return 0;
  const UINT n = std::min(count, size - start);
  std::copy_n(in, n, palette->entries.begin() + start);
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF color) {
  GdiPalette* palette = gdi_palette(handle);
  if (!palette || palette->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  long best_d = -1;
  for (UINT i = 0; i < palette->entries.size(); ++i) {
    const PALETTEENTRY& e = palette->entries[i];
    const long dr = long{GetRValue(color)} - e.peRed;
    const long dg = long{GetGValue(color)} - e.peGreen;
    const long db = long{GetBValue(color)} - e.peBlue;
    const long d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the first of equal entries win. For red 100, black is 10000 away
    // and red 128 is 784, so the latter is chosen.
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

BOOL UnrealizeObject(HGDIOBJ object) {
  GdiCommon* o = gdi_lookup(object);
  return o && (o->kind == GdiKind::kPalette || o->kind == GdiKind::kBrush) ? TRUE : FALSE;
}
