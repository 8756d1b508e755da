/*
 * Keeps the device contexts: their creation and end, saved states, selected objects, coordinate
 * mapping, clip and cairo context. Public calls pass the handle through dc_lookup, which finds it
 * in the set of live contexts, and then work on its DcState; many setters also record themselves
 * for a metafile. Changes to the clip, surface or mapping origins only mark the clip dirty through
 * dc_clip_changed. The rectangles and cairo's clip are rebuilt when next asked for. Outlines
 * gathered in `lines` have to be flushed before the clip, surface or cairo context they were meant
 * for changes.
 */
#include "platform/win/dc.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_set>

#include "platform/win/dc_internal.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/metafile_internal.h"
#include "platform/win/region.h"

namespace {

std::unordered_set<HDC>& live_dcs() {
  // Allocated once and never freed, so contexts can still be looked up or destroyed while static
  // objects are being torn down.
  static auto* dcs = new std::unordered_set<HDC>();
  return *dcs;
}

// The context last found live: drawing calls look the same one up over and over. Like the set,
// it belongs to the thread that draws; a context leaving the set leaves it too.
HDC last_live = nullptr;

LONG clamp32(std::int64_t v) {
  if (v > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (v < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(v);
}

// n / d rounded to the nearest integer, halves away from zero.
std::int64_t round_div(std::int64_t n, std::int64_t d) {
  // Division truncates, so -7 / 2 gives q = -3 and r = -1, and 2 * 1 >= 2 moves q on to -4. The
  // direction comes from the signs of n and d because q itself may be 0, as for -1 / 2. d must not
  // be 0.
  std::int64_t q = n / d;
  std::int64_t r = n % d;
  if (2 * std::llabs(r) >= std::llabs(d)) q += ((n < 0) != (d < 0)) ? -1 : 1;
  return q;
}

bool scalable_mode(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// MM_ISOTROPIC: a unit is as long on both axes; the axis that would stretch more is shrunk.
void fit_isotropic(DcState& st) {
  // Only the viewport extent changes, and it keeps its sign. A window of 100 by 100 with a
  // viewport of 200 by 50 has ratios 2 and 0.5, so x shrinks to 100 * 0.5 = 50 and the viewport
  // becomes 50 by 50. A result of 0 is raised to 1, since dc_dp_to_lp divides by it.
  if (st.map_mode != MM_ISOTROPIC) return;
  const double xr = std::fabs(static_cast<double>(st.viewport_ext.x) / st.window_ext.x);
  const double yr = std::fabs(static_cast<double>(st.viewport_ext.y) / st.window_ext.y);
  if (xr > yr) {
    LONG v = static_cast<LONG>(std::lround(std::fabs(st.window_ext.x * yr)));
    if (v == 0) v = 1;
    st.viewport_ext.x = st.viewport_ext.x < 0 ? -v : v;
  } else if (yr > xr) {
    LONG v = static_cast<LONG>(std::lround(std::fabs(st.window_ext.y * xr)));
    if (v == 0) v = 1;
    st.viewport_ext.y = st.viewport_ext.y < 0 ? -v : v;
  }
}

void free_dc(HDC dc) {
  if (GdiBitmap* bitmap = dc->st.bitmap.get()) {
    // The stock bitmap can sit in several contexts at once, so its back pointer may name another
    // one and is then left alone.
    if (bitmap->selected_into == dc) bitmap->selected_into = nullptr;
  }
  printer_release(dc);
  metafile_release(dc);
  for (RealFont*& real : dc->real_fonts) {
    font_release_real(real);
    real = nullptr;
  }
  // Gathered outlines still need the cairo context, so they are drawn before it and the surface
  // go.
  if (!dc->lines.empty()) dc_flush_lines(dc);
  if (dc->cr) cairo_destroy(dc->cr);
  if (dc->surface && dc->owns_surface) cairo_surface_destroy(dc->surface);
  // The cached handle must go together with the set entry, or dc_lookup would accept a freed
  // context.
  if (last_live == dc) last_live = nullptr;
  live_dcs().erase(dc);
  delete dc;
}

}  // namespace

// ---- Life of a context ----

HDC dc_lookup(HDC dc) {
  // The handle is a plain pointer that the caller may have deleted, so it is compared with known
  // contexts and not dereferenced until it is found.
  if (!dc) return nullptr;
  if (dc == last_live) return dc;
  if (!live_dcs().count(dc)) return nullptr;
  last_live = dc;
  return dc;
}

// The new context has the stock pen, brush, font and palette but no surface; until dc_set_surface
// gives it one, dc_cairo answers null.
HDC dc_new(DcKind kind) {
  HDC dc = new HDC__;
  dc->kind = kind;
  dc->st.pen = GdiRef<GdiPen>(stock_pen(BLACK_PEN));
  dc->st.brush = GdiRef<GdiBrush>(stock_brush(WHITE_BRUSH));
  dc->st.font = GdiRef<GdiFont>(stock_font(SYSTEM_FONT));
  dc->st.palette = GdiRef<GdiPalette>(stock_palette());
  live_dcs().insert(dc);
  return dc;
}

// The order matters: outlines are flushed to the old surface, then its cairo context is destroyed,
// then the surface itself if owned. The new surface counts as borrowed, so a caller that hands
// over ownership has to set owns_surface after this call.
void dc_set_surface(HDC dc, cairo_surface_t* surface, int width, int height) {
  if (!dc->lines.empty()) dc_flush_lines(dc);
  if (dc->cr && (dc->surface != surface)) {
    cairo_destroy(dc->cr);
    dc->cr = nullptr;
  }
  if (dc->surface && dc->owns_surface && dc->surface != surface) {
    cairo_surface_destroy(dc->surface);
  }
  dc->surface = surface;
  dc->owns_surface = false;
  dc->width = width;
  dc->height = height;
  dc_clip_changed(dc);
}

// The bitmap must not be null. Its selected_into pointer and the context's reference to it change
// together, since SelectObject relies on the pointer to refuse a bitmap that is in use elsewhere.
void dc_select_bitmap(HDC dc, GdiBitmap* bitmap) {
  if (GdiBitmap* old = dc->st.bitmap.get(); old && old->selected_into == dc) {
    old->selected_into = nullptr;
  }
  dc->st.bitmap = GdiRef<GdiBitmap>(bitmap);
  bitmap->selected_into = dc;
  dc_set_surface(dc, bitmap->surface, bitmap->width, bitmap->height);
}

HDC dc_create_on_surface(cairo_surface_t* surface, POINT origin, int width, int height,
                         const cairo_region_t* visible, HWND window) {
  HDC dc = dc_new(DcKind::kDisplay);
  dc_set_surface(dc, surface, width, height);
  dc->window = window;
  dc_set_visible(dc, origin, width, height, visible);
  return dc;
}

void dc_set_visible(HDC handle, POINT origin, int width, int height,
                    const cairo_region_t* visible) {
  HDC dc = dc_lookup(handle);
  if (!dc) return;
  dc->origin = origin;
  dc->width = width;
  dc->height = height;
  // The region is copied, so the caller keeps its own. It is relative to `origin` and is cut to
  // the given size; null stands for the whole area.
  dc->visible = visible ? Region(cairo_region_copy(visible)) : Region();
  if (dc->visible) {
    cairo_rectangle_int_t extent{0, 0, width, height};
    cairo_region_intersect_rectangle(dc->visible.get(), &extent);
  }
  dc_clip_changed(dc);
}

BOOL dc_destroy(HDC handle) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  free_dc(dc);
  return TRUE;
}

HWND dc_window(HDC handle) {
  HDC dc = dc_lookup(handle);
  return dc ? dc->window : nullptr;
}

HDC CreateCompatibleDC(HDC handle) {
  HDC source = dc_lookup(handle);
  // A null handle asks for a context with the default resolution, while a handle that is not live
  // is an error.
  if (handle && !source) return nullptr;
  HDC dc = dc_new(DcKind::kMemory);
  if (source) {
    dc->dpi_x = source->dpi_x;
    dc->dpi_y = source->dpi_y;
  }
  // With the stock bitmap selected, a memory context has a surface from the start, and
  // SelectObject has an old bitmap to give back.
  dc_select_bitmap(dc, stock_bitmap());
  return dc;
}

BOOL DeleteDC(HDC dc) { return dc_destroy(dc); }

// ---- Saved states ----

int SaveDC(HDC handle) {
  HDC dc = dc_lookup(handle);
  if (!dc) return 0;
  meta_record(dc, MetaFn::kSaveDC, {});
  // The whole state is copied, and the new depth is the level to hand to RestoreDC. The first save
  // gives 1, so 0 can mean failure.
  dc->saved.push_back(dc->st);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  const int depth = static_cast<int>(dc->saved.size());
  // A recording keeps the level relative: played back, an absolute level would count the saves
  // of the context it is played on and restore that context's state instead of its own.
  meta_record(dc, MetaFn::kRestoreDC, {saved > 0 ? saved - depth - 1 : saved});
  // With 3 saved states, -1 gives index 3, the latest, and -2 gives index 2. The absolute level 2
  // names that same state and is recorded as 2 - 3 - 1 = -2.
  const int index = saved < 0 ? depth + saved + 1 : saved;
  if (saved == 0 || index < 1 || index > depth) return FALSE;
  GdiBitmap* old_bitmap = dc->st.bitmap.get();
  dc->st = dc->saved[static_cast<std::size_t>(index - 1)];
  // The restored state and those saved after it are dropped, so a level can be restored only once.
  dc->saved.resize(static_cast<std::size_t>(index - 1));
  GdiBitmap* bitmap = dc->st.bitmap.get();
  // In a memory context the bitmap is also the drawing surface, so when the restored state brings
  // another bitmap, the surface and the back pointer have to follow.
  if (dc->kind == DcKind::kMemory && bitmap && bitmap != old_bitmap) {
    if (old_bitmap && old_bitmap->selected_into == dc) old_bitmap->selected_into = nullptr;
    bitmap->selected_into = dc;
    dc_set_surface(dc, bitmap->surface, bitmap->width, bitmap->height);
  }
  // The clip region is part of the state, so the computed rectangles no longer fit.
  dc_clip_changed(dc);
  return TRUE;
}

// ---- Objects ----

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object_handle) {
  HDC dc = dc_lookup(handle);
  GdiCommon* object = gdi_lookup(object_handle);
  if (!dc || !object) return nullptr;
  // Bitmaps go only into memory contexts, and regions are passed to SelectClipRgn below, so
  // neither is recorded as a selection here.
  if (object->kind != GdiKind::kRegion && object->kind != GdiKind::kBitmap) {
    meta_select(dc, object);
  }
  switch (object->kind) {
    case GdiKind::kPen: {
      HGDIOBJ old = gdi_handle(dc->st.pen.get());
      dc->st.pen = GdiRef<GdiPen>(static_cast<GdiPen*>(object));
      return old;
    }
    case GdiKind::kBrush: {
      HGDIOBJ old = gdi_handle(dc->st.brush.get());
      dc->st.brush = GdiRef<GdiBrush>(static_cast<GdiBrush*>(object));
      return old;
    }
    case GdiKind::kFont: {
      HGDIOBJ old = gdi_handle(dc->st.font.get());
      dc->st.font = GdiRef<GdiFont>(static_cast<GdiFont*>(object));
      return old;
    }
    case GdiKind::kBitmap: {
      auto* bitmap = static_cast<GdiBitmap*>(object);
      if (dc->kind != DcKind::kMemory) return nullptr;
      // A bitmap can be in one context at a time; the stock bitmap is excepted because each new
      // memory context starts with it.
      if (bitmap->selected_into && bitmap->selected_into != dc && !bitmap->stock) return nullptr;
      HGDIOBJ old = gdi_handle(dc->st.bitmap.get());
      dc_select_bitmap(dc, bitmap);
      return old;
    }
    case GdiKind::kRegion: {
      // For a region the answer is not an old object but SelectClipRgn's result code, cast to a
      // handle.
      const int result = SelectClipRgn(dc, static_cast<HRGN>(static_cast<GdiRegion*>(object)));
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(result));
    }
    case GdiKind::kPalette:
      return nullptr;
  }
  return nullptr;
}

// ---- Drawing state ----

namespace {

// The one path of the simple setters: record the call, store the value, answer the old one.
// `failure` is returned for a handle that is not live. The mode setters check their range before
// calling, so a bad mode is neither recorded nor stored.
template <typename T, typename V>
T swap_state(HDC handle, T DcState::*field, V value, T failure, MetaFn fn) {
  HDC dc = dc_lookup(handle);
  if (!dc) return failure;
  meta_record(dc, fn, {static_cast<std::int32_t>(value)});
  T old = dc->st.*field;
  dc->st.*field = static_cast<T>(value);
  return old;
}

template <typename T>
T read_state(HDC handle, T DcState::*field, T failure) {
  HDC dc = dc_lookup(handle);
  return dc ? dc->st.*field : failure;
}

}  // namespace

// The colour is stored as given, even when it is a palette index; dc_resolve_color maps it later,
// against the palette the context then holds.
COLORREF SetTextColor(HDC dc, COLORREF c) {
  return swap_state(dc, &DcState::text_color, c, CLR_INVALID, MetaFn::kSetTextColor);
}
COLORREF GetTextColor(HDC dc) { return read_state(dc, &DcState::text_color, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF c) {
  return swap_state(dc, &DcState::bk_color, c, CLR_INVALID, MetaFn::kSetBkColor);
}
COLORREF GetBkColor(HDC dc) { return read_state(dc, &DcState::bk_color, CLR_INVALID); }
int SetBkMode(HDC dc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return swap_state(dc, &DcState::bk_mode, mode, 0, MetaFn::kSetBkMode);
}
int GetBkMode(HDC dc) { return read_state(dc, &DcState::bk_mode, 0); }
int SetROP2(HDC dc, int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return swap_state(dc, &DcState::rop2, mode, 0, MetaFn::kSetROP2);
}
int GetROP2(HDC dc) { return read_state(dc, &DcState::rop2, 0); }
int SetStretchBltMode(HDC dc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return swap_state(dc, &DcState::stretch_mode, mode, 0, MetaFn::kSetStretchBltMode);
}
int GetStretchBltMode(HDC dc) { return read_state(dc, &DcState::stretch_mode, 0); }
int SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return swap_state(dc, &DcState::poly_fill_mode, mode, 0, MetaFn::kSetPolyFillMode);
}
int GetPolyFillMode(HDC dc) { return read_state(dc, &DcState::poly_fill_mode, 0); }

BOOL SetBrushOrgEx(HDC handle, int x, int y, POINT* old) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  meta_record(dc, MetaFn::kSetBrushOrg, {x, y});
  if (old) *old = dc->st.brush_org;
  dc->st.brush_org = {x, y};
  return TRUE;
}

BOOL GetBrushOrgEx(HDC handle, POINT* org) {
  HDC dc = dc_lookup(handle);
  if (!dc || !org) return FALSE;
  *org = dc->st.brush_org;
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC handle, POINT* position) {
  HDC dc = dc_lookup(handle);
  if (!dc || !position) return FALSE;
  *position = dc->st.current;
  return TRUE;
}

// ---- Mapping ----

POINT dc_lp_to_dp(HDC dc, POINT p) {
  // Computes (p - window origin) * viewport extent / window extent + viewport origin in 64 bits,
  // so the product does not overflow. In MM_LOENGLISH at 96 dpi with both origins 0, y = 50 gives
  // 50 * -96 / 100 = -48. The result is relative to dc->origin, which is added only for the clip
  // and in cairo's matrix.
  const DcState& s = dc->st;
  return {clamp32(round_div((static_cast<std::int64_t>(p.x) - s.window_org.x) * s.viewport_ext.x,
                            s.window_ext.x) +
                  s.viewport_org.x),
          clamp32(round_div((static_cast<std::int64_t>(p.y) - s.window_org.y) * s.viewport_ext.y,
                            s.window_ext.y) +
                  s.viewport_org.y)};
}

// The inverse of dc_lp_to_dp, but rounding can lose the value: in MM_HIMETRIC at 96 dpi a logical
// x of 10 is 0.38 pixel, becomes 0 and comes back as 0.
POINT dc_dp_to_lp(HDC dc, POINT p) {
  const DcState& s = dc->st;
  return {clamp32(round_div((static_cast<std::int64_t>(p.x) - s.viewport_org.x) * s.window_ext.x,
                            s.viewport_ext.x) +
                  s.window_org.x),
          clamp32(round_div((static_cast<std::int64_t>(p.y) - s.viewport_org.y) * s.window_ext.y,
                            s.viewport_ext.y) +
                  s.window_org.y)};
}

double dc_scale_x(HDC dc) {
  return static_cast<double>(dc->st.viewport_ext.x) / dc->st.window_ext.x;
}
double dc_scale_y(HDC dc) {
  return static_cast<double>(dc->st.viewport_ext.y) / dc->st.window_ext.y;
}
// Sizes leave the origins out but keep the sign, so a height is negative in a mode whose y grows
// upwards.
int dc_lx_to_dx(HDC dc, int size) {
  return clamp32(
      round_div(static_cast<std::int64_t>(size) * dc->st.viewport_ext.x, dc->st.window_ext.x));
}
int dc_ly_to_dy(HDC dc, int size) {
  return clamp32(
      round_div(static_cast<std::int64_t>(size) * dc->st.viewport_ext.y, dc->st.window_ext.y));
}
int dc_dx_to_lx(HDC dc, double size) { return dc_to_logical(size, dc_scale_x(dc)); }
int dc_dy_to_ly(HDC dc, double size) { return dc_to_logical(size, dc_scale_y(dc)); }

RECT dc_lrect_to_drect(HDC dc, const RECT& r) {
  POINT a = dc_lp_to_dp(dc, {r.left, r.top});
  POINT b = dc_lp_to_dp(dc, {r.right, r.bottom});
  // An axis that runs the other way turns the corners round: in MM_LOENGLISH at 96 dpi, top 0 and
  // bottom 100 map to 0 and -96, and are swapped to -96 and 0.
  if (a.x > b.x) std::swap(a.x, b.x);
  if (a.y > b.y) std::swap(a.y, b.y);
  return {a.x, a.y, b.x, b.y};
}

int SetMapMode(HDC handle, int mode) {
  HDC dc = dc_lookup(handle);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  meta_record(dc, MetaFn::kSetMapMode, {mode});
  DcState& s = dc->st;
  const int old = s.map_mode;
  s.map_mode = mode;
  int units = 0;
  switch (mode) {
    case MM_TEXT:
      s.window_ext = {1, 1};
      s.viewport_ext = {1, 1};
      break;
    case MM_LOMETRIC:
      units = 254;
      break;
    case MM_HIMETRIC:
      units = 2540;
      break;
    case MM_LOENGLISH:
      units = 100;
      break;
    case MM_HIENGLISH:
      units = 1000;
      break;
    case MM_TWIPS:
      units = 1440;
      break;
    // The two scalable modes start from the extents the previous mode left; MM_ISOTROPIC evens
    // them out at once.
    default:
      fit_isotropic(s);
      break;
  }
  if (units) {
    // Units per inch against the device's dots per inch, with y growing upwards.
    s.window_ext = {units, units};
    // At 96 dpi MM_TWIPS sets 1440 units against 96 pixels, so 15 units make a pixel.
    s.viewport_ext = {dc->dpi_x, -dc->dpi_y};
  }
  return old;
}

int GetMapMode(HDC dc) { return read_state(dc, &DcState::map_mode, 0); }

namespace {

// Serves origins and extents alike: `add` moves the pair by x and y instead of replacing it, and
// `extent` turns on the extra rules for extents.
BOOL set_pair(HDC handle, POINT DcState::*field, int x, int y, POINT* old, bool add, bool extent,
              MetaFn fn) {
  HDC dc = dc_lookup(handle);
  if (!dc) return FALSE;
  meta_record(dc, fn, {x, y});
  POINT& value = dc->st.*field;
  if (old) *old = value;
  if (extent) {
    // Extents are divisors in the mapping functions, so a zero is refused. The old value has
    // already been handed out by then.
    if (x == 0 || y == 0) return FALSE;
    // The other modes fix their own extents, so the call succeeds and changes nothing.
    if (!scalable_mode(dc->st.map_mode)) return TRUE;
  }
  value = add ? POINT{value.x + x, value.y + y} : POINT{x, y};
  // In MM_ISOTROPIC the window extent should be set first. With the window still 1 by 1, a
  // viewport of 400 by 200 shrinks to 200 by 200, and a later window of 200 by 100 cuts it to 200
  // by 100. Set the other way round, the viewport stays 400 by 200.
  if (extent) fit_isotropic(dc->st);
  dc_clip_changed(dc);
  return TRUE;
}

BOOL get_pair(HDC handle, POINT DcState::*field, POINT* out) {
  HDC dc = dc_lookup(handle);
  if (!dc || !out) return FALSE;
  *out = dc->st.*field;
  return TRUE;
}

BOOL set_extent(HDC handle, POINT DcState::*field, int x, int y, SIZE* old, MetaFn fn) {
  POINT previous{};
  BOOL ok = set_pair(handle, field, x, y, &previous, false, true, fn);
  // The old extent is also written when the new one was refused, but not for a handle that is not
  // live.
  if (old && dc_lookup(handle)) *old = {previous.x, previous.y};
  return ok;
}

BOOL get_extent(HDC handle, POINT DcState::*field, SIZE* out) {
  POINT p{};
  if (!out || !get_pair(handle, field, &p)) return FALSE;
  *out = {p.x, p.y};
  return TRUE;
}

}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
  return set_pair(dc, &DcState::window_org, x, y, old, false, false, MetaFn::kSetWindowOrg);
}
BOOL GetWindowOrgEx(HDC dc, POINT* org) { return get_pair(dc, &DcState::window_org, org); }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) {
  return set_pair(dc, &DcState::window_org, dx, dy, old, true, false, MetaFn::kOffsetWindowOrg);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  return set_pair(dc, &DcState::viewport_org, x, y, old, false, false, MetaFn::kSetViewportOrg);
}
BOOL GetViewportOrgEx(HDC dc, POINT* org) { return get_pair(dc, &DcState::viewport_org, org); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
  return set_pair(dc, &DcState::viewport_org, dx, dy, old, true, false, MetaFn::kOffsetViewportOrg);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old) {
  return set_extent(dc, &DcState::window_ext, x, y, old, MetaFn::kSetWindowExt);
}
BOOL GetWindowExtEx(HDC dc, SIZE* ext) { return get_extent(dc, &DcState::window_ext, ext); }
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old) {
  return set_extent(dc, &DcState::viewport_ext, x, y, old, MetaFn::kSetViewportExt);
}
BOOL GetViewportExtEx(HDC dc, SIZE* ext) { return get_extent(dc, &DcState::viewport_ext, ext); }

BOOL LPtoDP(HDC handle, POINT* points, int count) {
  HDC dc = dc_lookup(handle);
  // A null array is accepted when the count is 0.
  if (!dc || count < 0 || (count > 0 && !points)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = dc_lp_to_dp(dc, points[i]);
  return TRUE;
}

BOOL DPtoLP(HDC handle, POINT* points, int count) {
  HDC dc = dc_lookup(handle);
  if (!dc || count < 0 || (count > 0 && !points)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = dc_dp_to_lp(dc, points[i]);
  return TRUE;
}

// ---- Clip and surface ----

void dc_clip_changed(HDC dc) {
  // The gathered outlines were clipped by the clip cairo still holds.
  if (!dc->lines.empty()) dc_flush_lines(dc);
  // There are two flags because there are two users: compute_clip clears the first when the
  // rectangles are read, dc_cairo_gathering the second when cairo's clip is set. Code that works
  // on the rectangles alone never needs cairo.
  dc->clip_dirty = true;
  dc->cairo_clip_dirty = true;
}

// The box leaves out the clip region selected by the program and is relative to dc->origin, unlike
// dc_clip_bounds.
RECT dc_visible_box(HDC dc) {
  if (dc->visible) {
    cairo_rectangle_int_t e;
    cairo_region_get_extents(dc->visible.get(), &e);
    return {e.x, e.y, e.x + e.width, e.y + e.height};
  }
  return {0, 0, dc->width, dc->height};
}

namespace {

// The visible area and the program's clip are intersected relative to the origin, and only then
// moved to surface coordinates. An image surface also cuts the result to its own pixels: with
// origin x 10, width 100 and an image 80 wide, 10 to 110 becomes 10 to 80.
void compute_clip(HDC dc) {
  Region area = dc->visible ? dc->visible : Region::FromRect(0, 0, dc->width, dc->height);
  if (dc->st.clip) cairo_region_intersect(area.get(), dc->st.clip.get());
  cairo_region_translate(area.get(), dc->origin.x, dc->origin.y);
  if (dc->surface && cairo_surface_get_type(dc->surface) == CAIRO_SURFACE_TYPE_IMAGE) {
    cairo_rectangle_int_t bounds{0, 0, cairo_image_surface_get_width(dc->surface),
                                 cairo_image_surface_get_height(dc->surface)};
    cairo_region_intersect_rectangle(area.get(), &bounds);
  }
  const int n = cairo_region_num_rectangles(area.get());
  dc->clip_rects.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) cairo_region_get_rectangle(area.get(), i, &dc->clip_rects[i]);
  cairo_region_get_extents(area.get(), &dc->clip_bounds);
  dc->clip_dirty = false;
}

}  // namespace

// The reference points at the context's own list, which is rewritten after the next clip change.
const std::vector<cairo_rectangle_int_t>& dc_clip_rects(HDC dc) {
  if (dc->clip_dirty) compute_clip(dc);
  return dc->clip_rects;
}

const cairo_rectangle_int_t& dc_clip_bounds(HDC dc) {
  if (dc->clip_dirty) compute_clip(dc);
  return dc->clip_bounds;
}

bool dc_is_raster(HDC dc) {
  return dc->surface && cairo_surface_get_type(dc->surface) == CAIRO_SURFACE_TYPE_IMAGE;
}

bool dc_is_mono(HDC dc) {
  return dc->kind == DcKind::kMemory && dc->st.bitmap && dc->st.bitmap->bits_pixel == 1;
}

cairo_t* dc_cairo(HDC dc) {
  // Outlines gathered so far have to reach the surface first, or they would end up on top of what
  // the caller draws next. Code that is still gathering uses the function below.
  if (!dc->lines.empty()) dc_flush_lines(dc);
  return dc_cairo_gathering(dc);
}

cairo_t* dc_cairo_gathering(HDC dc) {
  if (!dc->surface) return nullptr;
  if (!dc->cr) {
    dc->cr = cairo_create(dc->surface);
    dc->cairo_clip_dirty = true;
  }
  if (dc->cairo_clip_dirty || dc->clip_dirty) {
    const auto& rects = dc_clip_rects(dc);
    cairo_reset_clip(dc->cr);
    // The rectangles already contain the origin, so the clip is set under the scale alone; the
    // translation comes afterwards.
    cairo_identity_matrix(dc->cr);
    cairo_scale(dc->cr, dc->scale, dc->scale);
    cairo_new_path(dc->cr);
    for (const auto& r : rects) cairo_rectangle(dc->cr, r.x, r.y, r.width, r.height);
    // With nothing visible, an empty rectangle makes a clip that lets no drawing through.
    if (rects.empty()) cairo_rectangle(dc->cr, 0, 0, 0, 0);
    cairo_clip(dc->cr);
    dc->cairo_clip_dirty = false;
  }
  // The matrix is rebuilt on each call, so a transform left by an earlier caller does not add up.
  cairo_identity_matrix(dc->cr);
  cairo_scale(dc->cr, dc->scale, dc->scale);
  cairo_translate(dc->cr, dc->origin.x, dc->origin.y);
  return dc->cr;
}

COLORREF dc_resolve_color(HDC dc, COLORREF color) {
  // A high byte of 1 marks a palette index in the low 16 bits: 0x01000003 is entry 3, and an index
  // past the end gives black. Other values just lose their high byte, so a PALETTERGB colour is
  // used as its plain RGB.
  switch (color >> 24) {
    case 1: {
      const GdiPalette* palette = dc->st.palette ? dc->st.palette.get() : stock_palette();
      const unsigned index = color & 0xFFFF;
      if (index >= palette->entries.size()) return 0;
      const PALETTEENTRY& e = palette->entries[index];
      return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    default:
      return color & 0xFFFFFF;
  }
}

std::uint32_t dc_pixel(HDC dc, COLORREF color) {
  const std::uint32_t p = pixel_from_rgb(dc_resolve_color(dc, color));
  return dc_is_mono(dc) ? mono_pixel(p) : p;
}

// ---- Capabilities ----

int GetDeviceCaps(HDC handle, int index) {
  HDC dc = dc_lookup(handle);
  if (!dc) return 0;
  const bool printer = dc->kind == DcKind::kPrinter || (dc->kind == DcKind::kInfo);
  int width = dc->width;
  int height = dc->height;
  // Apart from printer and information contexts, the size is that of the screen, even for a memory
  // context with a small bitmap.
  if (!printer) screen_size(&width, &height);
  switch (index) {
    case DRIVERVERSION:
      return 0x400;
    case TECHNOLOGY:
      if (dc->kind == DcKind::kMetafile) return DT_METAFILE;
      return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE:
      // Pixels over dots per inch, in millimetres: 1920 pixels at 96 dpi give 1920 * 25.4 / 96 =
      // 508.
      return static_cast<int>(std::lround(width * 25.4 / dc->dpi_x));
    case VERTSIZE:
      return static_cast<int>(std::lround(height * 25.4 / dc->dpi_y));
    case HORZRES:
    case PHYSICALWIDTH:
      return width;
    case VERTRES:
    case PHYSICALHEIGHT:
      return height;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
      // The physical page equals the printable one above, so the offsets between them are 0.
      return 0;
    case BITSPIXEL:
      return printer ? 24 : 32;
    case PLANES:
      return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
      return -1;
    case NUMFONTS:
      return 0;
    case ASPECTX:
    case ASPECTY:
      return 36;
    case ASPECTXY:
      // The diagonal of the two aspects above: the root of 36 * 36 + 36 * 36 is about 50.9.
      return 51;
    case LOGPIXELSX:
      return dc->dpi_x;
    case LOGPIXELSY:
      return dc->dpi_y;
    case SIZEPALETTE:
    case NUMRESERVED:
      return 0;
    case COLORRES:
      return 24;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
             RC_SCALING;
    case CURVECAPS:
    case LINECAPS:
    case POLYGONALCAPS:
      return 0xFF;
    case TEXTCAPS:
      return 0x7FFF;
    case CLIPCAPS:
      return 1;
    default:
      return 0;
  }
}
