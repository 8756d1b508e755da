// The drawing context: the font table's registration, release and reuse order, the pool of live
// fonts, the pen, brush and text-colour caches, and what a context learns of its device.
#include "app/views/draw/draw_ctx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/views/draw/font_table.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "support/views_fixture.h"
#include "wrapper/dc_wrappers.h"

namespace {

// A negative lfHeight asks for character height rather than cell height. The other fields, and the
// bytes of the name beyond what is written, start at zero, so two calls with the same height
// describe the same font.
LOGFONT font_of(int height) {
  LOGFONT lf{};
  lf.lfHeight = -height;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Arial");
  return lf;
}

using FontTable = ViewsTest;

// Index 0 is the answer for failure, so usable entries run from 1 to kFontTableSize - 1. The steps
// depend on each other: the table is filled, released as a whole, and then refilled to show which
// entry gives way first.
TEST_F(FontTable, RegistrationReleaseAndReuseOrder) {
  const LOGFONT a = font_of(10);
  const int first = Font_Register(&a);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(Font_Register(&a), first) << "the same description, the same entry";
  LOGFONT other_face = a;
  std::snprintf(other_face.lfFaceName, sizeof other_face.lfFaceName, "arial");
  EXPECT_NE(Font_Register(&other_face), first) << "face names compare with case";

  // Entries 1 and 2 are taken by the two faces above, so the loop starts at 3. Height 10 + i
  // differs from the first font's 10 and ties each entry to a known description: entry 7 holds
  // height 17.
  for (int i = 3; i < kFontTableSize; ++i) {
    const LOGFONT lf = font_of(10 + i);
    EXPECT_EQ(Font_Register(&lf), i);
  }
  const LOGFONT extra = font_of(500);
  EXPECT_EQ(Font_Register(&extra), 0) << "the table is full";

  // Releasing keeps the descriptions in place, which is why asking for height 17 afterwards finds
  // entry 7 again instead of taking the first released entry.
  Font_ReleaseAll();
  EXPECT_EQ(Font_GetState(7), kFontReleased);
  const LOGFONT seven = font_of(17);
  EXPECT_EQ(Font_Register(&seven), 7) << "a released entry still holding it";
  // Released with 1, entry 40 becomes free rather than merely released. It is then chosen although
  // entry 1, released and lower, comes earlier in the table.
  Font_Release(40, 1);
  EXPECT_EQ(Font_Register(&extra), 40) << "a free entry before a released one";
  const LOGFONT another = font_of(501);
  EXPECT_EQ(Font_Register(&another), 1) << "then the first released entry";
  LOGFONT got{};
  EXPECT_EQ(Font_GetEntry(1, &got), 1);
  EXPECT_EQ(got.lfHeight, -501);
  EXPECT_EQ(Font_GetEntry(0, &got), 0);
  EXPECT_EQ(Font_GetEntry(kFontTableSize, &got), 0);
  // Entry 1 was readable a moment ago. Once freed it answers 0, just as the indexes outside the
  // table do.
  Font_Release(1, 1);
  EXPECT_EQ(Font_GetEntry(1, &got), 0);
}

// The pool keeps 52 fonts alive, so selecting the 53rd costs index[0] its font. The table entries
// are untouched by this: the evicted index stays valid and selecting it makes the font again.
TEST_F(FontTable, FiftyThreeFontsInUseRecreateTheLeastRecentlyUsed) {
  CanvasCtx c(20, 20);
  int index[53];
  for (int i = 0; i < 53; ++i) {
    const LOGFONT lf = font_of(8 + i);
    index[i] = Font_Register(&lf);
    Draw_SelectFont(c.ctx(), index[i]);
  }
  // Each font was made and made again at its measured width.
  const int made = Draw_CacheStats().fonts_created;
  // These two selections create nothing but change the order of use. index[1] moves to the recent
  // end, leaving index[2] as the oldest, so bringing back index[0] evicts index[2]. A font brought
  // back counts twice, hence the steps of 2.
  Draw_SelectFont(c.ctx(), index[52]);
  Draw_SelectFont(c.ctx(), index[1]);
  EXPECT_EQ(Draw_CacheStats().fonts_created, made) << "still alive";
  Draw_SelectFont(c.ctx(), index[0]);
  EXPECT_EQ(Draw_CacheStats().fonts_created, made + 2) << "the first gave up its font";
  Draw_SelectFont(c.ctx(), index[1]);
  EXPECT_EQ(Draw_CacheStats().fonts_created, made + 2) << "used lately, kept";
  Draw_SelectFont(c.ctx(), index[2]);
  EXPECT_EQ(Draw_CacheStats().fonts_created, made + 4) << "the third was the oldest";
}

// The measurements come with the first selection into a context, not with registration. Until then
// the character limit is 65535, meaning no useful limit.
TEST_F(FontTable, MeasuredOnceWithAFixedAverageWidth) {
  CanvasCtx c(20, 20);
  const LOGFONT lf = font_of(20);
  const int f = Font_Register(&lf);
  EXPECT_EQ(Font_MaxCharsInWidth(f, 100), 65535) << "not measured yet";
  Draw_SelectFont(c.ctx(), f);
  const std::int32_t average = Font_GetAverageWidth(f);
  ASSERT_GT(average, 0);
  EXPECT_EQ(Font_GetBreakChar(f), ' ');
  EXPECT_EQ(Font_GetBreakCharWidth(f), TextWidth(c.ctx(), f, " "));
  // The limit allows three characters per average width, so ten widths give 30. It does not drop
  // below 1 for a narrower space, and it is capped at 65535 for a huge one.
  EXPECT_EQ(Font_MaxCharsInWidth(f, average - 1), 1);
  EXPECT_EQ(Font_MaxCharsInWidth(f, average * 10), 30);
  EXPECT_EQ(Font_MaxCharsInWidth(f, 2000000000), 65535);
  Draw_SelectFontTarget(c.ctx(), f);
  EXPECT_TRUE(Font_IsScalable(f));
  Font_ResetObjects();
  EXPECT_EQ(Font_GetAverageWidth(f), 0) << "objects go, entries stay";
  EXPECT_EQ(Font_GetState(f), kFontInUse);
}

using DrawCaches = ViewsTest;

TEST_F(DrawCaches, PensBrushesAndTextColoursAreMadeOnlyWhenTheyDiffer) {
  CanvasCtx c(20, 20);
  G32Device* dc = c.device();
  // The counters are compared with this snapshot because they may already hold counts from earlier
  // drawing.
  const DrawCacheStats before = Draw_CacheStats();
  Draw_SelectPen(dc, PS_SOLID, 2, RGB(1, 2, 3));
  Draw_SelectPen(dc, PS_SOLID, 2, RGB(1, 2, 3));
  EXPECT_EQ(Draw_CacheStats().pens_created, before.pens_created + 1);
  // Width and style are both part of the comparison: changing the width makes a second pen, and
  // changing only the style makes a third.
  Draw_SelectPen(dc, PS_SOLID, 3, RGB(1, 2, 3));
  Draw_SelectPen(dc, PS_DASH, 3, RGB(1, 2, 3));
  EXPECT_EQ(Draw_CacheStats().pens_created, before.pens_created + 3);

  HBRUSH hollow = Draw_SelectBrush(dc, kNoBrushColor);
  EXPECT_EQ(hollow, static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)));
  EXPECT_EQ(Draw_SelectBrush(dc, kNoBrushColor), hollow);
  EXPECT_EQ(Draw_CacheStats().brushes_created, before.brushes_created);
  Draw_SelectBrush(dc, RGB(9, 9, 9));
  Draw_SelectBrush(dc, RGB(9, 9, 9));
  EXPECT_EQ(Draw_CacheStats().brushes_created, before.brushes_created + 1);
  Draw_SelectBrush(dc, kNoBrushColor);
  // GetObject answers 0 for a handle that is no longer valid, so this shows that replacing the
  // hollow brush with a coloured one and coming back did not destroy it.
  LOGBRUSH lb{};
  EXPECT_NE(GetObject(hollow, sizeof lb, &lb), 0) << "the stock brush lives";

  Draw_SetTextColor(dc, RGB(4, 5, 6));
  Draw_SetTextColor(dc, RGB(4, 5, 6));
  EXPECT_EQ(Draw_CacheStats().text_colors_set, before.text_colors_set + 1);
  // Read from the underlying device context, so a cache that remembered the colour without setting
  // it would fail here.
  EXPECT_EQ(GetTextColor(c.canvas().dc()), RGB(4, 5, 6));
}

TEST_F(DrawCaches, FillRectNeedsColourAndAFillingDevice) {
  CanvasCtx colour(20, 20, 1);
  Draw_FillRect(colour.ctx(), POINT{2, 2}, 5, 5, RGB(255, 0, 0));
  EXPECT_EQ(colour.canvas().At(4, 4), RGB(255, 0, 0));
  Draw_FillRect(colour.ctx(), POINT{10, 10}, 5, 5, kNoBrushColor);
  EXPECT_EQ(colour.canvas().At(12, 12), RGB(255, 255, 255));
  CanvasCtx mono(20, 20, 0);
  Draw_FillRect(mono.ctx(), POINT{2, 2}, 5, 5, RGB(255, 0, 0));
  EXPECT_EQ(mono.canvas().At(4, 4), RGB(255, 255, 255));
}

// A display's depth follows its colour count, 256 giving 8 bits, and ignores both settings. A
// printer gets either 1 or 24: two colours in both counts mean 1 unless colour is forced, and
// forced black and white turns a colour printer into 1. A colour count of -1 is what GetDeviceCaps
// reports for devices deeper than 8 bits.
TEST(DrawCtxColorDepth, OfDisplaysPrintersAndSettings) {
  struct Case {
    const char* name;
    unsigned long colors;
    int num_colors;
    std::uint32_t display;
    bool always_color, always_bw;
    int bits;
  } cases[] = {
      {"true-colour display", 16777216, -1, 1, false, false, 24},
      {"256-colour display", 256, 256, 1, false, false, 8},
      {"two-colour display", 2, 2, 1, true, true, 1},
      {"monochrome printer", 2, 2, 0, false, false, 1},
      {"monochrome printer, always colour", 2, 2, 0, true, false, 24},
      {"monochrome printer that reports more colours", 2, 16, 0, false, false, 24},
      {"colour printer", 16777216, -1, 0, false, false, 24},
      {"colour printer, always black and white", 16777216, -1, 0, false, true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawCtx_ColorDepthOf(c.colors, c.num_colors, c.display, c.always_color, c.always_bw),
              c.bits)
        << c.name;
  }
}

TEST_F(DrawCaches, ContextKnowsDisplaysMetafilesAndPrinters) {
  CanvasCtx screen(20, 20);
  EXPECT_EQ(screen.ctx()->is_display, 1u);
  EXPECT_EQ(screen.ctx()->is_metafile, 0u);
  EXPECT_EQ(screen.ctx()->can_fill, 1u);
  EXPECT_EQ(screen.ctx()->color_depth, 24);  // colour counts stop at 2^24

  G32Device* meta = MetaFile32_Create(nullptr);
  const RECT band{1, 2, 3, 4};
  DrawCtx m{};
  // The metafile serves as both devices of the context. Begin also obtains a screen reference DC,
  // which End gives up and clears, so End has to come before the metafile is closed.
  DrawCtx_Begin(&m, meta, meta, 1, &band, 5);
  EXPECT_EQ(m.is_metafile, 1u);
  EXPECT_EQ(m.is_display, 0u);
  EXPECT_EQ(m.can_fill, 1u);
  EXPECT_EQ(m.color_depth, 24);
  EXPECT_EQ(m.band.right, 3);
  EXPECT_EQ(m.window_ext.cx, 1);
  EXPECT_EQ(m.brightness, 5);
  EXPECT_NE(m.screen_ref_dc, nullptr);
  DrawCtx_End(&m);
  EXPECT_EQ(m.screen_ref_dc, nullptr);
  HMETAFILE recorded = MetaFile32_Close(meta);
  MetaFile_Delete(&recorded);

  HDC printer = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
  G32Device* p = G32_AllocateDC(printer);
  DrawCtx pc{};
  DrawCtx_Begin(&pc, p, p, 1, nullptr, 0);
  EXPECT_EQ(pc.is_metafile, 0u);
  EXPECT_EQ(pc.is_display, 0u);
  EXPECT_EQ(pc.color_depth, 24);
  DrawCtx_End(&pc);
  // The wrapper device is given up before the printer DC it was allocated for is deleted.
  G32_FreeDC(p);
  DeleteDC(printer);
}

}  // namespace
