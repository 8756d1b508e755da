// Mapping modes, saved states, regions, clipping, and the entry the window system uses.
#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/win/dc.h"
#include "platform/win/dc_internal.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "support/canvas.h"

namespace {

// COLORREF keeps red in the low byte while cairo's RGB24 keeps blue there; black and white read
// the same in both.
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

TEST(DcMapping, AnisotropicRoundsHalvesAwayFromZeroAndRoundTrips) {
  Canvas canvas(8, 8);
  HDC dc = canvas.dc();
  EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
  // Three device units per 1000 logical ones: 2500 * 3 / 1000 = 7.5. The mode is set first,
  // because extents set in MM_TEXT are ignored.
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  SetViewportExtEx(dc, 3, 3, nullptr);
  POINT p[] = {{2500, -2500}, {0, 0}, {1000, 166}};
  LPtoDP(dc, p, 3);
  EXPECT_EQ(p[0].x, 8);  // 7.5 rounds away from zero
  EXPECT_EQ(p[0].y, -8);
  EXPECT_EQ(p[2].x, 3);
  EXPECT_EQ(p[2].y, 0);  // 0.498

  // With origins and a flipped axis: device points come back exactly, since a device unit is
  // many logical units.
  SetWindowOrgEx(dc, -500, 700, nullptr);
  SetViewportOrgEx(dc, 40, 30, nullptr);
  SetViewportExtEx(dc, 3, -7, nullptr);
  // For x = -43: (-43 - 40) * 1000 / 3 - 500 = -28166.7, rounded to -28167; back, (-28167 + 500) *
  // 3 / 1000 + 40 = -43.001, which rounds to -43.
  for (int x = -50; x <= 50; x += 7) {
    for (int y = -40; y <= 40; y += 9) {
      POINT q{x, y};
      DPtoLP(dc, &q, 1);
      LPtoDP(dc, &q, 1);
      EXPECT_EQ(q.x, x);
      EXPECT_EQ(q.y, y);
    }
  }
  SIZE ext{};
  GetViewportExtEx(dc, &ext);
  EXPECT_EQ(ext.cy, -7);
  EXPECT_EQ(SetWindowExtEx(dc, 0, 5, nullptr), FALSE);  // a zero extent is refused
  // The refused call left the old extent in place.
  GetWindowExtEx(dc, &ext);
  EXPECT_EQ(ext.cx, 1000);
}

TEST(DcMapping, FixedModesIsotropicFitAndIgnoredExtents) {
  Canvas canvas(8, 8);
  HDC dc = canvas.dc();
  SetMapMode(dc, MM_LOMETRIC);  // tenths of a millimetre, y up, at 96 dots per inch
  // 254 tenths of a millimetre are one inch, so 96 pixels; with y up, -254 lies below the origin
  // and comes out as +96.
  POINT p{254, -254};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 96);
  EXPECT_EQ(p.y, 96);
  SetMapMode(dc, MM_TWIPS);
  p = {1440, 0};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 96);
  // Extents are fixed outside the two scalable modes.
  SetMapMode(dc, MM_TEXT);
  EXPECT_EQ(SetWindowExtEx(dc, 10, 10, nullptr), TRUE);
  p = {5, 5};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 5);

  SetMapMode(dc, MM_ISOTROPIC);
  // The window extent goes first, since the viewport extent is fitted against it. Scales of 4 and
  // 2 are asked for; the smaller wins, so 400 becomes 200, and y keeps its minus sign.
  SetWindowExtEx(dc, 100, 100, nullptr);
  SetViewportExtEx(dc, 400, -200, nullptr);  // y shrinks x to keep units square
  SIZE ext{};
  GetViewportExtEx(dc, &ext);
  EXPECT_EQ(ext.cx, 200);
  EXPECT_EQ(ext.cy, -200);
}

TEST(DcSavedState, RestoreBringsBackObjectsMappingAndClipAndDropsNewerStates) {
  Canvas canvas(10, 10);
  HDC dc = canvas.dc();
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  // Levels count from 1, and RestoreDC takes a level or, when negative, a distance back from the
  // newest. Level 1 holds the defaults, 2 the red pen, mapping, clip and first text colour, 3 the
  // second colour. Restoring a level also discards it and those above.
  const int first = SaveDC(dc);
  EXPECT_EQ(first, 1);
  SelectObject(dc, red);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, 2, 2, nullptr);
  IntersectClipRect(dc, 0, 0, 2, 2);
  SetTextColor(dc, RGB(1, 2, 3));
  EXPECT_EQ(SaveDC(dc), 2);
  SetTextColor(dc, RGB(4, 5, 6));
  EXPECT_EQ(SaveDC(dc), 3);

  EXPECT_EQ(RestoreDC(dc, -1), TRUE);  // the newest: state 3
  EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
  EXPECT_EQ(RestoreDC(dc, 2), TRUE);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(RestoreDC(dc, 2), FALSE);  // dropped with the restore
  EXPECT_EQ(RestoreDC(dc, 0), FALSE);
  EXPECT_EQ(RestoreDC(dc, first), TRUE);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  // The pen was held by the saved state only; deleting it now frees it.
  EXPECT_EQ(DeleteObject(red), TRUE);
  EXPECT_EQ(GetObjectType(red), 0u);
}

TEST(Regions, CombineTestAndBoxes) {
  // Right and bottom edges are exclusive: a covers 0 to 9, b 5 to 14, and they share 5 to 9.
  // CombineRgn overwrites out, so its starting shape does not matter.
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  const struct {
    int mode;
    int complexity;
    POINT in, out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},    {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
      {RGN_XOR, COMPLEXREGION, {2, 2}, {7, 7}},   {RGN_DIFF, COMPLEXREGION, {2, 7}, {7, 7}},
      {RGN_COPY, SIMPLEREGION, {9, 9}, {10, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.complexity) << "mode " << c.mode;
    EXPECT_TRUE(PtInRegion(out, c.in.x, c.in.y)) << "mode " << c.mode;
    EXPECT_FALSE(PtInRegion(out, c.out.x, c.out.y)) << "mode " << c.mode;
  }
  HRGN far = CreateRectRgn(50, 50, 60, 60);
  EXPECT_EQ(CombineRgn(out, a, far, RGN_AND), NULLREGION);
  // Starts non-zero so the check shows that GetRgnBox writes an empty box and does not leave it
  // alone.
  RECT box{1, 1, 1, 1};
  EXPECT_EQ(GetRgnBox(out, &box), NULLREGION);
  EXPECT_EQ(box.right, 0);
  EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_AND), ERROR);

  // A triangle: pixels whose centres are inside.
  const POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
  HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(PtInRegion(t, 0, 0));
  // The centre (7.5, 1.5) sums to 9, under the slanted edge's 10; for (8, 1) the sum is exactly
  // 10, which counts as outside.
  EXPECT_TRUE(PtInRegion(t, 7, 1));
  EXPECT_FALSE(PtInRegion(t, 8, 1));  // its centre lies on the slanted edge
  EXPECT_FALSE(PtInRegion(t, 5, 5));
  int area = 0;
  for (int y = 0; y < 10; ++y) {
    // Row y holds 9 - y pixels, so the total is 9 + 8 + ... + 0 = 45. The sum is a count because
    // PtInRegion gives 1 for a hit.
    for (int x = 0; x < 10; ++x) area += PtInRegion(t, x, y);
  }
  EXPECT_EQ(area, 45);

  HRGN e = CreateEllipticRgn(0, 0, 20, 10);
  EXPECT_TRUE(PtInRegion(e, 10, 5));
  EXPECT_FALSE(PtInRegion(e, 0, 0));
  EXPECT_TRUE(PtInRegion(e, 0, 5));
  EXPECT_EQ(OffsetRgn(e, 100, 0), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(e, 110, 5));
  for (HRGN r : {a, b, out, far, t, e}) EXPECT_EQ(DeleteObject(r), TRUE);
}

TEST(Regions, PaintFillInvertAndFrame) {
  Canvas canvas(12, 12);
  HRGN r = CreateRectRgn(2, 2, 6, 6);
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  PaintRgn(canvas.dc(), r);
  EXPECT_EQ(canvas.Count(kBlack), 16);
  InvertRgn(canvas.dc(), r);
  EXPECT_EQ(canvas.Count(kBlack), 0);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRgn(canvas.dc(), r, blue);
  EXPECT_EQ(canvas.Count(RGB(0, 0, 255)), 16);
  HRGN big = CreateRectRgn(0, 0, 12, 12);
  FrameRgn(canvas.dc(), big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
  // A frame one pixel wide in 12 x 12 leaves 10 x 10 untouched: 144 - 100 = 44. The blue square
  // lies inside it.
  EXPECT_EQ(canvas.Count(kBlack), 44);
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(blue);
  DeleteObject(r);
  DeleteObject(big);
}

TEST(Clipping, ClipRegionsBoundDrawingAndGetClipBoxAnswersInLogicalUnits) {
  Canvas canvas(20, 20);
  HDC dc = canvas.dc();
  HRGN clip = CreateRectRgn(5, 5, 15, 15);
  EXPECT_EQ(SelectClipRgn(dc, clip), SIMPLEREGION);
  DeleteObject(clip);  // the context keeps its own copy
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  // With NULL_PEN the fill stops one pixel short on the right and bottom, so 21 covers all 20. The
  // clip then lets 10 x 10 through.
  Rectangle(dc, 0, 0, 21, 21);
  EXPECT_EQ(canvas.Count(kBlack), 100);
  EXPECT_EQ(canvas.At(4, 4), kWhite);

  EXPECT_EQ(ExcludeClipRect(dc, 8, 8, 10, 10), COMPLEXREGION);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.bottom, 15);
  EXPECT_FALSE(PtVisible(dc, 9, 9));
  EXPECT_TRUE(PtVisible(dc, 7, 9));
  RECT inside{8, 8, 10, 10};
  EXPECT_FALSE(RectVisible(dc, &inside));

  // What remains is the single pixel (5, 5); the hole lies outside it, so the region is simple
  // again.
  EXPECT_EQ(IntersectClipRect(dc, 0, 0, 6, 6), SIMPLEREGION);
  GetClipBox(dc, &box);
  EXPECT_EQ(box.right, 6);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, 2, 2, nullptr);
  // Answers are now device / 2: 2.5 rounds to 3 and 6 / 2 is 3, so the box is empty in logical
  // units although the clip still holds one pixel.
  GetClipBox(dc, &box);
  EXPECT_EQ(box.left, 3);  // 5 / 2 rounded
  EXPECT_EQ(box.right, 3);
  SetMapMode(dc, MM_TEXT);
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  GetClipBox(dc, &box);
  EXPECT_EQ(box.right, 20);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, copy), 0);
  DeleteObject(copy);
}

// What the window system does: a context over part of a shared surface, its own origin and a
// visible area smaller than its size.
TEST(WindowSurface, ContextDrawsAtItsOriginInsideItsVisibleArea) {
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 60, 40);
  cairo_t* cr = cairo_create(screen);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Relative to the context's origin, not the screen. It is 40 high but the context is 30, so the
  // clip box ends at 30.
  cairo_rectangle_int_t part{0, 0, 10, 40};
  cairo_region_t* visible = cairo_region_create_rectangle(&part);
  HDC dc = dc_create_on_surface(screen, {20, 5}, 30, 30, visible, nullptr);
  // The context goes on clipping after the caller drops its reference, so dc_create_on_surface
  // must keep its own.
  cairo_region_destroy(visible);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 0, 0, 31, 31);  // fills 30 x 30, but only the left 10 columns are visible
  RECT box{};
  GetClipBox(dc, &box);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(box.bottom, 30);
  // cairo asks for a flush before pixels are read directly. The masks below remove the unused top
  // byte of RGB24.
  cairo_surface_flush(screen);
  const auto* px = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(screen));
  const int stride = cairo_image_surface_get_stride(screen) / 4;
  int black = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) black += (px[y * stride + x] & 0xFFFFFF) == 0;
  }
  EXPECT_EQ(black, 10 * 30);
  EXPECT_EQ(px[5 * stride + 20] & 0xFFFFFF, 0u);
  // Screen x = 30 is context x = 10, the first hidden column.
  EXPECT_EQ(px[5 * stride + 30] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(dc, 15, 0), CLR_INVALID);

  // The window moved and painting narrows to an update region.
  cairo_rectangle_int_t update{0, 0, 30, 2};
  visible = cairo_region_create_rectangle(&update);
  dc_set_visible(dc, {0, 0}, 30, 30, visible);
  cairo_region_destroy(visible);
  SetPixel(dc, 25, 1, RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 25, 1), RGB(255, 0, 0));
  EXPECT_EQ(SetPixel(dc, 25, 3, 0), CLR_INVALID);
  EXPECT_EQ(dc_destroy(dc), TRUE);
  EXPECT_EQ(dc_destroy(dc), FALSE);
  cairo_surface_destroy(screen);

  // Update regions travel as region handles.
  cairo_rectangle_int_t r{1, 2, 3, 4};
  cairo_region_t* raw = cairo_region_create_rectangle(&r);
  HRGN handle = region_from_cairo(raw);
  cairo_region_destroy(raw);
  EXPECT_TRUE(PtInRegion(handle, 3, 5));
  EXPECT_EQ(cairo_region_num_rectangles(region_cairo(handle)), 1);
  DeleteObject(handle);
}

TEST(DeviceCaps, DisplayAndMemoryContextsReportTheScreen) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 0);
  HDC memory = CreateCompatibleDC(screen);
  EXPECT_EQ(GetDeviceCaps(memory, HORZRES), GetDeviceCaps(screen, HORZRES));
  EXPECT_EQ(GetDeviceCaps(memory, TECHNOLOGY), DT_RASDISPLAY);
  DeleteDC(memory);
  // GetDC pairs with ReleaseDC, CreateCompatibleDC with DeleteDC.
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST(DcLife, AContextUsedLastIsRefusedOnceDeleted) {
  HDC first = CreateCompatibleDC(nullptr);
  HDC second = CreateCompatibleDC(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each one the last used when it goes: the other keeps working.
  SetBkMode(second, TRANSPARENT);
  SetBkMode(first, TRANSPARENT);
  // Touching first right before deleting it makes it the last used; the next call must answer 0
  // and not the mode it had.
  EXPECT_EQ(GetBkMode(first), TRANSPARENT);
  EXPECT_TRUE(DeleteDC(first));
  EXPECT_EQ(GetBkMode(first), 0);
  // Asked twice: once right after another handle was refused, once with second already the last
  // used.
  EXPECT_EQ(GetBkMode(second), TRANSPARENT);
  EXPECT_EQ(GetBkMode(second), TRANSPARENT);
  EXPECT_TRUE(DeleteDC(second));
  EXPECT_EQ(GetBkMode(second), 0);
  EXPECT_FALSE(DeleteDC(second));
}

}  // namespace
