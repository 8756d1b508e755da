// The 32-bit coordinate layer: its arithmetic, its caches, and what it hands the device (read
// back from a metafile that records the calls, or from pixels).
#include "wrapper/g32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/dc.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/metafile.h"
#include "platform/win/pen_brush.h"
#include "support/drawing_support.h"

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr double kPi = 3.141592653589793;

// A G32 device over a surface's context, freed with the fixture.
struct Device {
  explicit Device(Surface& s) : d(G32_AllocateDC(s.dc())) {}
  ~Device() { G32_FreeDC(d); }
  G32Device* d;
};

void zoom(G32Device* d, int window, int viewport) {
  G32_SetWindowExtEx(d, window, window, nullptr);
  G32_SetViewportExtEx(d, viewport, viewport, nullptr);
}

TEST(G32Mapping, RoundsHalvesAwayFromZeroAndFallsBackToFloatingPoint) {
  Surface s(4, 4);
  Device dev(s);
  G32Device* d = dev.d;
  zoom(d, 1000, 3);
  POINT p[] = {{2500, -2500}, {2000000000, 0}};
  G32_LPtoDP(d, p, 2);
  EXPECT_EQ(p[0].x, 8);
  EXPECT_EQ(p[0].y, -8);
  EXPECT_EQ(p[1].x, 32767);
  POINT far{2000000000, -2000000000};
  G32_LPtoDP32(d, &far, 1, 0);
  EXPECT_EQ(far.x, 6000000);
  EXPECT_EQ(far.y, -6000000);
  EXPECT_EQ(G32_DeviceWid(d, 1), 0);
  EXPECT_EQ(G32_DeviceWid(d, 2000000000), 32767);
  EXPECT_EQ(G32_LogicalWid(d, 3), 1000);
  EXPECT_EQ(d->dtol_limit_x, 2147483);
  EXPECT_EQ(d->ltod_limit_x, 715827882);

  // Device to logical and back with origins: device points come back.
  G32_SetWindowOrgEx(d, -70000, 123456, nullptr);
  G32_SetViewportOrgEx(d, 15, -9, nullptr);
  for (int x = -400; x <= 400; x += 37) {
    POINT q{x, -x};
    G32_DPtoLP(d, &q, 1);
    G32_LPtoDP(d, &q, 1);
    EXPECT_EQ(q.x, x);
    EXPECT_EQ(q.y, -x);
  }
  // Zero extents are refused and change nothing.
  EXPECT_EQ(G32_SetWindowExtEx(d, 0, 5, nullptr), 0);
  SIZE ext{};
  G32_GetWindowExtEx(d, &ext);
  EXPECT_EQ(ext.cx, 1000);
  SIZE max{};
  zoom(d, 1, 1);
  EXPECT_EQ(G32_GetMax100thInches(d, &max), 1);
  EXPECT_EQ(max.cx, 2147483647);  // (2147483647 / 96) x 100 passes 31 bits: it stops at the top
  zoom(d, 1000, 1);
  G32_GetMax100thInches(d, &max);
  EXPECT_EQ(max.cx, 2147483 / 96 * 100);
}

TEST(G32Mapping, MetafileSurfacesAreLockedAndSized) {
  G32Device* d = G32_CreateMetaFile(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->locked, 1);
  EXPECT_EQ(d->clip.right, 32767);
  EXPECT_EQ(G32_SetViewportExtEx(d, 5, 5, nullptr), 0);
  EXPECT_EQ(G32_GetViewportOrgEx(d, nullptr), nullptr);
  EXPECT_EQ(G32_SetWindowOrgEx(d, 5, 5, nullptr), 1);
  G32_SetMetaFileSize(d, 100000, 20000);  // scale 4: 100000 / 32767 rounded up
  EXPECT_EQ(d->window_ext_x, 4);
  EXPECT_EQ(d->viewport_ext_y, 1);
  HMETAFILE mf = G32_CloseMetaFile(d);
  ASSERT_NE(mf, nullptr);
  auto ext = recorded_calls(mf, 5);  // the metafile's window extent
  ASSERT_EQ(ext.size(), 1u);
  EXPECT_EQ(ext[0].args[0], 25000);
  EXPECT_EQ(ext[0].args[1], 5000);
  DeleteMetaFile(mf);
  Surface s(4, 4);
  Device plain(s);
  EXPECT_EQ(G32_CloseMetaFile(plain.d), nullptr);  // only for locked records
}

TEST(G32Pens, LogicalWidthsMapAtSelectionAndFourDevicePensAreKept) {
  Surface s(8, 8);
  Device dev(s);
  G32Device* d = dev.d;
  zoom(d, 1000, 3);
  G32Pen* pen = G32_CreatePen(PS_SOLID, 1, kRed);
  G32Pen* old = G32_SelectPen(d, pen);
  ASSERT_NE(old, nullptr);
  LOGPEN lp{};
  GetObject(GetCurrentObject(s.dc(), OBJ_PEN), sizeof lp, &lp);
  EXPECT_EQ(lp.lopnWidth.x, 1);  // 0 device units, made 1
  // The previous record gives the context's own pen back.
  G32_SelectPen(d, old);
  EXPECT_EQ(GetCurrentObject(s.dc(), OBJ_PEN), GetStockObject(BLACK_PEN));

  // Five zoom levels make five device pens; the oldest goes.
  const int viewports[] = {1000, 2000, 3000, 4000, 5000};
  HPEN first = nullptr;
  for (int v : viewports) {
    zoom(d, 1000, v);
    G32_SelectPen(d, pen);
    if (v == 1000) first = pen->device[0];
  }
  EXPECT_EQ(pen->device_width[0], 2);
  EXPECT_EQ(pen->device_width[3], 5);
  EXPECT_EQ(GetObjectType(first), 0u);  // deleted
  // Selecting again at a kept zoom makes nothing new.
  HPEN kept = pen->device[1];
  zoom(d, 1000, 3000);
  G32_SelectPen(d, pen);
  EXPECT_EQ(pen->device[1], kept);
  EXPECT_EQ(pen->device_width[3], 5);
  SelectObject(s.dc(), GetStockObject(BLACK_PEN));
  G32_DeletePen(pen);
  EXPECT_EQ(G32_GetStockPen(BLACK_PEN)->device[0], GetStockObject(BLACK_PEN));
  EXPECT_EQ(G32_GetStockPen(BLACK_BRUSH), nullptr);
  G32_Uninitialize();  // the stock records go
}

TEST(G32Fonts, FontsScaleWithTheMappingAndSetTheTextChunk) {
  Surface s(8, 8);
  Device dev(s);
  G32Device* d = dev.d;
  LOGFONT lf{};
  lf.lfHeight = -180;
  std::strcpy(lf.lfFaceName, "Arial");
  G32Font* font = G32_CreateFontIndirect(&lf);
  zoom(d, 10, 1);
  G32Font* old = G32_SelectFont(d, font);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(font->device_size[0].cy, -18);
  TEXTMETRIC tm{};
  G32_GetTextMetrics(d, &tm);
  EXPECT_EQ(tm.tmMaxCharWidth, 200);  // 2240 x 18 / 2048 = 20 pixels, in logical units
  EXPECT_EQ(d->text_chunk, 600);      // 32767 / 20, at most 600
  EXPECT_EQ(d->text_height, 20);
  SIZE size{};
  G32_GetTextExtentPoint(d, "Genealogy", 9, &size);
  EXPECT_NEAR(size.cx, 9906 * 18 / 2048.0 * 10, 10);
  // A big font makes the chunk smaller.
  zoom(d, 1, 1);
  G32_SelectFont(d, font);
  EXPECT_EQ(d->text_chunk, 32767 / 197);  // 2240 x 180 / 2048
  G32_SelectFont(d, old);
  G32_DeleteFont(font);
  G32Font* stock = G32_GetStockFont(ANSI_VAR_FONT);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(G32_GetStockFont(DEFAULT_PALETTE), nullptr);
  EXPECT_EQ(G32_SelectFont(d, stock) != nullptr, true);
  SelectObject(s.dc(), GetStockObject(SYSTEM_FONT));
  G32_Uninitialize();
}

// A line breaker reads prefix widths either way: all of them made logical at once, or in device
// units to make logical one by one. Both must agree with measuring the prefix alone, across the
// chunks a long text is measured in and within the one chunk of a short one.
TEST(G32Fonts, PrefixWidthsAgreeWithMeasuringEachPrefixAcrossChunks) {
  Surface s(8, 8);
  Device dev(s);
  G32Device* d = dev.d;
  LOGFONT lf{};
  lf.lfHeight = -180;
  std::strcpy(lf.lfFaceName, "Arial");
  G32Font* font = G32_CreateFontIndirect(&lf);
  zoom(d, 7, 3);
  G32Font* old = G32_SelectFont(d, font);
  const std::string text = "Anniversary of Jo Smith and Wilhelmina";
  const int n = static_cast<int>(text.size());
  // A few characters a chunk, so that prefixes straddle chunks; then the whole text in one.
  for (const int chunk : {5, 600}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    d->text_chunk = chunk;
    std::vector<int> dx(text.size());
    std::vector<std::int32_t> device(text.size());
    SIZE all{}, all_device{};
    ASSERT_EQ(G32_GetTextExtentExPoint(d, text.c_str(), n, INT32_MAX, nullptr, dx.data(), &all), 1);
    ASSERT_EQ(G32_GetTextDeviceExtents(d, text.c_str(), n, device.data(), &all_device), 1);
    EXPECT_EQ(all.cx, all_device.cx);
    EXPECT_EQ(all.cy, all_device.cy);
    EXPECT_EQ(dx.back(), all.cx);
    for (int i = 0; i < n; ++i) {
      SIZE alone{};
      G32_GetTextExtentPoint(d, text.c_str(), i + 1, &alone);
      EXPECT_EQ(dx[static_cast<std::size_t>(i)], alone.cx) << i;
      EXPECT_EQ(G32_LogicalWid(d, device[static_cast<std::size_t>(i)]), alone.cx) << i;
    }
    EXPECT_EQ(G32_GetTextDeviceExtents(d, text.c_str(), n, nullptr, &all_device), 0);
  }
  G32_SelectFont(d, old);
  G32_DeleteFont(font);
  G32_Uninitialize();
}

TEST(G32Lines, LinesAreClippedToTheWidenedClipBox) {
  G32Device* d = G32_CreateMetaFile(nullptr);
  const RECT clip{0, 0, 640, 480};
  G32_SetClipBox(d, &clip);
  G32_MoveToEx(d, -100000, 50, nullptr);
  EXPECT_EQ(G32_LineTo(d, 100000, 50), 1);
  G32_MoveToEx(d, -100000, -100, nullptr);
  EXPECT_EQ(G32_LineTo(d, 100000, -100), 0);  // wholly above: dropped
  G32_MoveToEx(d, -200, -200, nullptr);
  EXPECT_EQ(G32_LineTo(d, 1000, 1000), 1);  // diagonal, cut at both ends
  HMETAFILE mf = G32_CloseMetaFile(d);
  auto moves = recorded_calls(mf, kRecMoveTo);
  auto lines = recorded_calls(mf, kRecLineTo);
  ASSERT_EQ(moves.size(), 2u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(moves[0].args, (std::vector<std::int32_t>{-51, 50}));
  EXPECT_EQ(lines[0].args, (std::vector<std::int32_t>{691, 50}));
  EXPECT_EQ(moves[1].args, (std::vector<std::int32_t>{-51, -51}));
  EXPECT_EQ(lines[1].args, (std::vector<std::int32_t>{531, 531}));
  DeleteMetaFile(mf);
}

// A band of a window painted again clips a dotted line's start to the band: its dots must stand
// where a drawing of the whole line puts them, whichever way the line runs.
TEST(G32Lines, ADottedLineClippedToABandKeepsTheDotsOfTheWholeLine) {
  struct Case {
    const char* name;
    POINT from, to;
    RECT band;
  };
  const Case cases[] = {
      {"down", {10, 0}, {10, 299}, {0, 97, 200, 150}},
      {"up", {10, 299}, {10, 0}, {0, 97, 200, 150}},
      {"across", {0, 20}, {199, 20}, {83, 0, 131, 300}},
      {"slanted", {0, 0}, {150, 299}, {0, 97, 200, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool upright =
        c.from.x == c.to.x || std::abs(c.to.y - c.from.y) > std::abs(c.to.x - c.from.x);
    // Per row (or column, for a line running across): whether the line inked it.
    const auto draw = [&](const RECT* band) {
      Surface s(200, 300);
      Device dev(s);
      if (band != nullptr) G32_SetClipBox(dev.d, band);
      G32Pen* pen = G32_CreatePen(PS_DOT, 1, kBlack);
      G32Pen* old = G32_SelectPen(dev.d, pen);
      G32_MoveToEx(dev.d, c.from.x, c.from.y, nullptr);
      G32_LineTo(dev.d, c.to.x, c.to.y);
      G32_SelectPen(dev.d, old);
      G32_DeletePen(pen);
      std::string inked;
      const int lo = upright ? c.band.top : c.band.left;
      const int hi = upright ? c.band.bottom : c.band.right;
      for (int i = lo; i < hi; ++i) {
        const int n =
            upright ? s.Count(kBlack, 0, i, 200, i + 1) : s.Count(kBlack, i, 0, i + 1, 300);
        inked += n > 0 ? '#' : '.';
      }
      return inked;
    };
    const std::string whole = draw(nullptr);
    ASSERT_NE(whole.find('.'), std::string::npos);  // dotted, not solid
    EXPECT_EQ(draw(&c.band), whole);
  }
  G32_Uninitialize();
}

TEST(G32Lines, ArcSegmentsAndPolylines) {
  G32Device* d = G32_CreateMetaFile(nullptr);
  G32_SetOffset(d, 2000, 2000);  // arc points are about the offset
  EXPECT_EQ(G32_ArcSegment(d, 1000, 0, 1), 1);
  EXPECT_EQ(G32_ArcSegment(d, 1000, 1, 0), 0);
  G32_ClearOffset();
  HMETAFILE mf = G32_CloseMetaFile(d);
  auto lines = recorded_calls(mf, kRecLineTo);
  EXPECT_EQ(lines.size(), 51u);  // 50 steps of 0.02 and one to the end point
  EXPECT_EQ(lines.back().args[0], static_cast<int>(1000 * std::cos(1.0) + 2000));
  EXPECT_EQ(lines.back().args[1], static_cast<int>(-1000 * std::sin(1.0) + 2000));
  DeleteMetaFile(mf);

  // The global offset shifts line ends.
  d = G32_CreateMetaFile(nullptr);
  G32_SetOffset(d, 100.7, 200.2);
  const POINT pts[] = {{0, 0}, {10, 0}, {10, 10}};
  EXPECT_EQ(G32_Polyline(d, pts, 3), 1);
  G32_ClearOffset();
  mf = G32_CloseMetaFile(d);
  auto moves = recorded_calls(mf, kRecMoveTo);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].args, (std::vector<std::int32_t>{100, 200}));
  DeleteMetaFile(mf);
}

TEST(G32Figures, LongRectanglesAreCutToTheClipBoxAndFillsIntersectIt) {
  G32Device* d = G32_CreateMetaFile(nullptr);
  const RECT clip{0, 0, 640, 480};
  G32_SetClipBox(d, &clip);
  G32_Rectangle(d, -100000, 10, 100000, 20);  // centred: 16383 wide
  G32_Rectangle(d, 100, 10, 100000, 20);      // left edge inside: kept
  G32_Rectangle(d, -100000, 10, 600, 20);     // right edge inside: kept
  G32_Rectangle(d, 20000, 10, 100000, 20);    // wholly right of the box: dropped
  G32_Rectangle(d, 10, 10, 50, 50);           // small: as it is
  HMETAFILE mf = G32_CloseMetaFile(d);
  auto rects = recorded_calls(mf, kRecRectangle);
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[0].args, (std::vector<std::int32_t>{320 - 8191, 10, 320 - 8191 + 16383, 20}));
  EXPECT_EQ(rects[1].args, (std::vector<std::int32_t>{100, 10, 16483, 20}));
  EXPECT_EQ(rects[2].args, (std::vector<std::int32_t>{600 - 16383, 10, 600, 20}));
  EXPECT_EQ(rects[3].args, (std::vector<std::int32_t>{10, 10, 50, 50}));
  DeleteMetaFile(mf);

  Surface s(20, 20);
  Device dev(s);
  const RECT box{5, 5, 15, 15};
  G32_SetClipBox(dev.d, &box);
  const RECT all{-1000, -1000, 1000, 1000};
  EXPECT_EQ(G32_FillRect(dev.d, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
  EXPECT_EQ(s.Count(kBlack), 100);
  const RECT outside{30, 30, 40, 40};
  EXPECT_EQ(G32_FillRect(dev.d, &outside, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
  RECT logical{};
  EXPECT_EQ(G32_GetClipBox(dev.d, &logical), 2);
  EXPECT_EQ(logical.right, 15);
}

TEST(G32Text, LongTextGoesInChunksAndIsCulledOutsideTheClipBox) {
  G32Device* d = G32_CreateMetaFile(nullptr);
  d->text_chunk = 600;
  const std::string text(2000, 'x');
  EXPECT_EQ(G32_ExtTextOut(d, 0, 0, 0, nullptr, text.c_str(), 2000, nullptr), 1);
  // Right-aligned: the chunks go from the end, each ending where the next begins.
  G32_SetTextAlign(d, TA_RIGHT);
  EXPECT_EQ(G32_ExtTextOut(d, 30000, 100, 0, nullptr, text.c_str(), 1300, nullptr), 1);
  // Far below the clip box: nothing.
  EXPECT_EQ(G32_ExtTextOut(d, 0, 40000, 0, nullptr, "below", 5, nullptr), 1);
  HMETAFILE mf = G32_CloseMetaFile(d);
  auto outs = recorded_calls(mf, kRecExtTextOut);
  ASSERT_EQ(outs.size(), 7u);
  EXPECT_EQ(outs[0].args[9], 600);
  EXPECT_EQ(outs[3].args[9], 200);
  EXPECT_EQ(outs[4].args[9], 100);  // the last 100 characters first
  EXPECT_LT(outs[5].args[0], outs[4].args[0]);
  EXPECT_EQ(outs[6].args[9], 600);
  EXPECT_LT(outs[6].args[0], outs[5].args[0]);
  DeleteMetaFile(mf);

  // A narrow clip box: chunks right of it end the output, chunks left of it are skipped.
  d = G32_CreateMetaFile(nullptr);
  const RECT clip{1000, 0, 1100, 100};
  G32_SetClipBox(d, &clip);
  d->text_chunk = 10;
  d->text_height = 12;
  const std::string long_text(300, 'W');
  G32_ExtTextOut(d, 0, 10, 0, nullptr, long_text.c_str(), 300, nullptr);
  mf = G32_CloseMetaFile(d);
  outs = recorded_calls(mf, kRecExtTextOut);
  EXPECT_GE(outs.size(), 1u);
  EXPECT_LE(outs.size(), 3u);
  for (const auto& o : outs) {
    EXPECT_LE(o.args[0], 1100);
    EXPECT_GT(o.args[0], 800);
  }
  DeleteMetaFile(mf);
}

TEST(G32Text, RectanglesAreShiftedByTheOffsetInPlace) {
  G32Device* d = G32_CreateMetaFile(nullptr);
  G32_SetOffset(d, 10.9, 20.1);
  RECT r{0, 0, 50, 50};
  G32_ExtTextOut(d, 5, 5, ETO_CLIPPED, &r, "abc", 3, nullptr);
  G32_ClearOffset();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  HMETAFILE mf = G32_CloseMetaFile(d);
  auto outs = recorded_calls(mf, kRecExtTextOut);
  ASSERT_EQ(outs.size(), 1u);
  EXPECT_EQ(outs[0].args[0], 15);
  EXPECT_EQ(outs[0].args[4], 10);
  DeleteMetaFile(mf);
}

TEST(G32State, SaveAndRestoreChain) {
  Surface s(4, 4);
  Device dev(s);
  G32Device* d = dev.d;
  G32_SetWindowOrgEx(d, 1, 1, nullptr);
  const int first = G32_SaveDC(d);
  G32_SetWindowOrgEx(d, 2, 2, nullptr);
  const int second = G32_SaveDC(d);
  EXPECT_GT(second, first);
  G32_SetWindowOrgEx(d, 3, 3, nullptr);
  EXPECT_TRUE(G32_RestoreDC(d, -1));
  EXPECT_EQ(d->window_org_x, 2);
  ASSERT_NE(d->saved, nullptr);
  EXPECT_EQ(d->saved->save_id, first);
  EXPECT_EQ(d->saved->saved, nullptr);
  EXPECT_EQ(G32_RestoreDC(d, 99), 0);
  EXPECT_TRUE(G32_RestoreDC(d, first));
  EXPECT_EQ(d->window_org_x, 1);
  EXPECT_EQ(d->saved, nullptr);
  // Out of memory: no record, no failure raised.
  global_memory_fail_next(1);
  EXPECT_EQ(G32_AllocateDC(s.dc()), nullptr);
  global_memory_fail_next(1);
  EXPECT_EQ(G32_CreatePen(PS_SOLID, 1, 0), nullptr);
}

TEST(G32Arcs, FilledArcsByStyle) {
  const struct {
    int style;
    bool fill;
    bool outline;
  } cases[] = {{0, true, false}, {1, true, true}, {2, false, false}, {4, false, false}};
  for (const auto& c : cases) {
    Surface s(100, 100);
    Device dev(s);
    G32_SetOffset(dev.d, 50, 50);
    HBRUSH red = CreateSolidBrush(kRed);
    G32Pen* pen = G32_CreatePen(PS_SOLID, 0, kBlack);
    EXPECT_EQ(G32_FilledArc(dev.d, 10, 40, 0, kPi / 2, pen, red, nullptr, 0, c.style), 1);
    G32_ClearOffset();
    EXPECT_EQ(s.At(70, 30) == kRed, c.fill) << c.style;  // inside the quarter ring
    EXPECT_EQ(s.Count(kBlack) > 0, c.outline) << c.style;
    EXPECT_NE(s.At(52, 48), kRed) << c.style;  // inside the inner radius
    G32_DeletePen(pen);
    DeleteObject(red);
  }
  // Style 3 outlines a band set in by the inset; an inset that leaves no radius gives 0.
  Surface s(100, 100);
  Device dev(s);
  G32Pen* pen = G32_CreatePen(PS_SOLID, 0, kBlack);
  EXPECT_EQ(G32_FilledArc(dev.d, 0, 40, 0, kPi, pen, nullptr, nullptr, 40, 3), 0);
  G32_SetOffset(dev.d, 50, 50);
  EXPECT_EQ(G32_FilledArc(dev.d, 0, 40, 0, 2 * kPi, pen, nullptr, nullptr, 5, 3), 1);
  G32_ClearOffset();
  EXPECT_EQ(s.At(50 + 35, 50), kBlack);  // the circle at radius 35
  EXPECT_NE(s.At(50 + 40, 50), kBlack);
  // A shadow (style 5 with bits 3 and 4) is displaced by (240, 240) logical units.
  Surface shadowed(100, 100);
  Device sd(shadowed);
  zoom(sd.d, 24, 1);
  G32_SetOffset(sd.d, 480, 480);
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  EXPECT_EQ(G32_FilledArc(sd.d, 0, 480, 0, 2 * kPi, nullptr, nullptr, grey, 0, 5 | 0x08 | 0x10), 1);
  G32_ClearOffset();
  EXPECT_EQ(shadowed.At(30, 30), RGB(128, 128, 128));  // centre 20 + 10
  DeleteObject(grey);
  // Inverting a ring twice restores it.
  Surface inv(100, 100, RGB(10, 20, 30));
  Device id(inv);
  G32_SetOffset(id.d, 50, 50);
  G32_InvertFilledArc(id.d, 10, 30, 0, kPi);
  EXPECT_EQ(inv.At(50, 30), RGB(245, 235, 225));
  G32_InvertFilledArc(id.d, 10, 30, 0, kPi);
  G32_ClearOffset();
  EXPECT_EQ(inv.Count(RGB(10, 20, 30)), 100 * 100);
  G32_DeletePen(pen);
}

TEST(G32Rects, RectangleOperations) {
  RECT r;
  G32_SetRect(&r, -5, -5, 5, 5);
  EXPECT_EQ(G32_PtInRect(&r, {-5, -5}), 1);
  EXPECT_EQ(G32_PtInRect(&r, {5, 0}), 0);
  G32_InflateRect(&r, 2, 3);
  EXPECT_EQ(r.left, -7);
  EXPECT_EQ(r.bottom, 8);
  RECT empty;
  G32_SetRectEmpty(&empty);
  RECT u;
  G32_UnionRect(&u, &r, &empty);  // an empty rectangle counts too
  EXPECT_EQ(u.right, 7);
  EXPECT_EQ(u.top, -8);
  G32_SetRect(&r, 2000000000, 0, 2100000000, 1);
  G32_InflateRect(&r, 100000000, 0);
  EXPECT_EQ(r.right, 2147483647);
}

}  // namespace
