// Box formats: the size rules of BoxFmt_Init and the column widths as tables, and boxes drawn on
// canvases (one unit a pixel) read back by pixel probes.
#include "app/views/boxes/box_format.h"

#include <gtest/gtest.h>

#include <string>

#include "app/views/boxes/box_text.h"
#include "support/views_fixture.h"

namespace {

// Checks box formats in two ways. The size rules run as tables: a format is filled in, BoxFmt_Init
// works out its frame and text area, and the column functions then change the widths, with nothing
// drawn. The drawing tests initialise a format, pass it to Box_Draw with a top-left corner and
// read single pixels back; lines, fill and shadow have different colours, so a probe tells which
// part covers it. Open sides and white_in_mono are set after BoxFmt_Init, because it clears both.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kGray = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

TEST(BoxFormat, InitSizesByBorderKindAndPenStyle) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    std::uint32_t pen_style;
    std::uint32_t shadow;
    // A ring is its line width, the gap on its inner side and its colour.
    BoxRing rings[2];
    std::int32_t width, height;
    // Expected.
    std::int32_t out_width, out_height, text_x, text_y, inner_width, inner_height;
    std::int32_t ring0_width, ring1_width;
  };
  // In a bordered box, ring widths and gaps count on every side: "room inside" has 72 + 144 = 216
  // a side, leaving 1000 - 432 = 568 by 600 - 432 = 168. A notched kind also moves the text in by
  // 120, so "notched with rings" starts it at 120 + 10 = 130 and raises the height from 100 to 2 x
  // 120 + 2 x 10 = 260. A shadow takes 96 more on its side: 2 x 20 + 96 = 136 both ways, or 20 +
  // 96 = 116 at the bottom alone.
  const Case cases[] = {
      {"no box keeps its size",
       kBorderNone,
       0,
       0,
       {{72, 0, 0}, {0, 0, 0}},
       500,
       300,
       500,
       300,
       0,
       0,
       0,
       0,
       72,
       0},
      {"too narrow: the minimum",
       kBorderPlain,
       0,
       0,
       {{72, 144, 0}, {0, 0, 0}},
       0,
       0,
       432,
       432,
       216,
       216,
       0,
       0,
       72,
       0},
      {"room inside",
       kBorderPlain,
       0,
       0,
       {{72, 144, 0}, {0, 0, 0}},
       1000,
       600,
       1000,
       600,
       216,
       216,
       568,
       168,
       72,
       0},
      {"a dashed pen makes the rings 1 wide",
       kBorderPlain,
       PS_DASH,
       0,
       {{144, 10, 0}, {72, 20, 0}},
       1000,
       600,
       1000,
       600,
       32,
       32,
       936,
       536,
       1,
       1},
      {"notched corners",
       kBorderNotched,
       0,
       0,
       {{0, 0, 0}, {0, 0, 0}},
       0,
       0,
       240,
       240,
       120,
       0,
       0,
       240,
       0,
       0},
      {"notched with rings",
       kBorderNotched5,
       0,
       0,
       {{10, 0, 0}, {0, 0, 0}},
       1000,
       100,
       1000,
       260,
       130,
       10,
       740,
       240,
       10,
       0},
      {"text at the origin, full allowance",
       kBorderPlainAtOrigin,
       0,
       kShadowRightBottom,
       {{10, 10, 0}, {0, 0, 0}},
       0,
       0,
       136,
       136,
       0,
       0,
       0,
       0,
       10,
       0},
      {"shadow at the bottom only",
       kBorderPlain4,
       0,
       kShadowBottom,
       {{10, 0, 0}, {0, 0, 0}},
       100,
       100,
       100,
       116,
       10,
       10,
       80,
       0,
       10,
       0},
  };
  for (const Case& c : cases) {
    BoxFormat f{};
    f.border_kind = c.kind;
    f.pen_style = c.pen_style;
    f.shadow_kind = c.shadow;
    f.ring[0] = c.rings[0];
    f.ring[1] = c.rings[1];
    f.width = c.width;
    f.height = c.height;
    // These two start non-zero so that the zero checks below show BoxFmt_Init resetting them.
    f.open_sides = kRightOpen;
    f.white_in_mono = 1;
    BoxFmt_Init(&f);
    EXPECT_EQ(f.width, c.out_width) << c.name;
    EXPECT_EQ(f.height, c.out_height) << c.name;
    EXPECT_EQ(f.text_x, c.text_x) << c.name;
    EXPECT_EQ(f.text_y, c.text_y) << c.name;
    EXPECT_EQ(f.inner_width, c.inner_width) << c.name;
    EXPECT_EQ(f.inner_height, c.inner_height) << c.name;
    // After BoxFmt_Init the whole inner width belongs to column 0, until the column functions
    // divide it.
    EXPECT_EQ(f.column[0], c.inner_width) << c.name;
    EXPECT_EQ(f.ring[0].width, c.ring0_width) << c.name;
    EXPECT_EQ(f.ring[1].width, c.ring1_width) << c.name;
    EXPECT_EQ(f.open_sides, 0) << c.name;
    EXPECT_EQ(f.white_in_mono, 0u) << c.name;
  }
}

TEST(BoxFormat, ColumnWidthsSetAndFitted) {
  BoxFormat f{};
  f.width = 1200;
  f.height = 100;
  BoxFmt_Init(&f);
  const std::int32_t set[3] = {1000, 0, 500};
  // Two columns are in use, so one gap of 100 is added: 1000 + 500 + 100 = 1600. The zero column
  // brings no gap, and the box grows from 1200 to match.
  BoxFmt_SetColumnWidths(&f, set);
  EXPECT_EQ(f.inner_width, 1600);
  EXPECT_EQ(f.width, 1600);

  struct Case {
    std::int32_t inner;
    std::int32_t in[3];
    std::int32_t out[3];
  };
  // Three used columns have two gaps, so 1400 leaves 1200 for text. In the first row the smallest
  // keeps its 300 and the other two split the remaining 900, since 600 is over half of it. In the
  // third row only the largest is cut, to 1200 - 100 - 200 = 900.
  const Case cases[] = {
      {1400, {900, 300, 600}, {450, 300, 450}},   // available 1200: the middle one is too wide
      {1400, {900, 100, 200}, {900, 100, 200}},   // fits
      {1400, {1000, 100, 200}, {900, 100, 200}},  // the largest gives way
      {1400, {900, 500, 600}, {400, 400, 400}},   // the smallest is over a third
      {1200, {2000, 0, 0}, {1200, 0, 0}},         // one column, no gap
  };
  for (const Case& c : cases) {
    BoxFormat g{};
    // Without a border the inner width equals the full width, so the available room is set through
    // width.
    g.width = c.inner;
    BoxFmt_Init(&g);
    BoxFmt_FitColumns(&g, c.in);
    std::int32_t got[3];
    BoxFmt_GetColumnWidths(&g, got);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i], c.out[i]) << c.in[0] << "," << c.in[1] << "," << c.in[2] << " #" << i;
    }
  }
}

TEST(BoxFormat, ShrinkToLinesTakesTheWidestLineOfColumnZero) {
  BoxFormat f{};
  f.width = 1000;
  f.height = 500;
  BoxFmt_Init(&f);
  BoxLineSet set{};
  set.count = 3;
  set.lines[0].kind = kBoxLineText;
  set.lines[0].width = 300;
  set.lines[1].kind = kBoxLinePlaceholder;
  // A placeholder is measured by box_width, not width; its 450 is the widest in column 0.
  set.lines[1].box_width = 450;
  set.lines[2].kind = kBoxLineText;
  // This line sits in another column, so its 900 must not count; if it did, the box would end up
  // 900 wide.
  set.lines[2].column = kBoxColumnLeft;
  set.lines[2].width = 900;
  BoxFmt_ShrinkToLines(&f, &set);
  EXPECT_EQ(f.column[0], 450);
  EXPECT_EQ(f.inner_width, 450);
  EXPECT_EQ(f.width, 450);
}

class BoxDrawing : public ViewsTest {
 protected:
  // One red ring, one unit wide and without a gap. The second ring and the shadow kind stay zero,
  // and BoxFmt_Init is left to the caller, so a test can change fields first.
  static BoxFormat Format(std::uint32_t kind, std::int32_t width, std::int32_t height) {
    BoxFormat f{};
    f.border_kind = kind;
    f.width = width;
    f.height = height;
    f.fill = kBlue;
    f.ring[0] = {1, 0, kRed};
    f.shadow_color = kGreen;
    return f;
  }
};

TEST_F(BoxDrawing, PlainFrameIsOutlinedAndFilled) {
  CanvasCtx c(80, 60);
  BoxFormat f = Format(kBorderPlain, 50, 30);
  BoxFmt_Init(&f);
  Box_Draw(c.ctx(), &f, POINT{10, 10});
  EXPECT_EQ(c.canvas().At(10, 10), kRed) << c.canvas().Picture(kRed);
  // The frame lies within the format's size: its last pixels are 10 + 50 - 1 = 59 and 10 + 30 - 1
  // = 39, and (60, 40) is already outside.
  EXPECT_EQ(c.canvas().At(59, 39), kRed);
  EXPECT_EQ(c.canvas().At(35, 10), kRed);
  EXPECT_EQ(c.canvas().At(30, 20), kBlue);
  EXPECT_EQ(c.canvas().At(9, 9), kWhite);
  EXPECT_EQ(c.canvas().At(60, 40), kWhite);
}

TEST_F(BoxDrawing, TwoRingsWithTheirGaps) {
  CanvasCtx c(80, 60);
  BoxFormat f = Format(kBorderPlain, 50, 40);
  f.ring[0] = {1, 3, kRed};
  f.ring[1] = {1, 0, kGreen};
  BoxFmt_Init(&f);
  Box_Draw(c.ctx(), &f, POINT{10, 10});
  EXPECT_EQ(c.canvas().At(10, 30), kRed);
  EXPECT_EQ(c.canvas().At(12, 30), kBlue);  // the gap, filled
  // The second ring starts at 10 + 1 + 3 = 14, after the first line and its gap.
  EXPECT_EQ(c.canvas().At(14, 30), kGreen);
  EXPECT_EQ(c.canvas().At(30, 30), kBlue);
}

TEST_F(BoxDrawing, NotchedFrameHasItsCornersCut) {
  CanvasCtx c(320, 320);
  BoxFormat f = Format(kBorderNotched, 300, 300);
  BoxFmt_Init(&f);
  Box_Draw(c.ctx(), &f, POINT{10, 10});
  EXPECT_EQ(c.canvas().At(15, 15), kWhite);    // inside the top-left notch
  EXPECT_EQ(c.canvas().At(300, 300), kWhite);  // inside the bottom-right notch
  EXPECT_EQ(c.canvas().At(160, 10), kRed);     // the top edge between the notches
  EXPECT_EQ(c.canvas().At(10, 160), kRed);     // the left edge between the notches
  // A notch is 120 deep, so the side line turns at 10 + 120 = 130 from both directions.
  EXPECT_EQ(c.canvas().At(130, 130), kRed);    // the notch's inner corner
  EXPECT_EQ(c.canvas().At(160, 160), kBlue);
}

TEST_F(BoxDrawing, ShadowsAtTheRightAndBottom) {
  CanvasCtx c(320, 240);
  BoxFormat f = Format(kBorderPlain, 300, 200);
  f.shadow_kind = kShadowRightBottom;
  BoxFmt_Init(&f);
  Box_Draw(c.ctx(), &f, POINT{0, 0});
  // The shadow is taken out of the format's size, not added around it: 300 x 200 leaves a box of
  // 204 x 104, whose right edge is at 203.
  EXPECT_EQ(c.canvas().At(290, 190), kGreen);
  EXPECT_EQ(c.canvas().At(100, 190), kGreen);
  EXPECT_EQ(c.canvas().At(50, 190), kWhite);  // the bottom strip starts 96 in
  EXPECT_EQ(c.canvas().At(290, 100), kGreen);
  EXPECT_EQ(c.canvas().At(290, 50), kWhite);  // the right strip starts 96 down
  EXPECT_EQ(c.canvas().At(100, 50), kBlue);   // the box itself, 96 smaller
  EXPECT_EQ(c.canvas().At(203, 50), kRed);    // its right edge
}

TEST_F(BoxDrawing, ContinuedRightSideShowsTicksBesideTheOuterRingAndNoRightShadow) {
  CanvasCtx c(500, 400);
  BoxFormat f = Format(kBorderPlain, 300, 360);
  f.ring[0] = {1, 4, kRed};
  f.ring[1] = {1, 0, kRed};
  f.shadow_kind = kShadowRightBottom;
  BoxFmt_Init(&f);
  // This has to follow BoxFmt_Init, which would otherwise reset the sides to closed.
  BoxFmt_SetOpenSides(&f, kRightContinued);
  Box_Draw(c.ctx(), &f, POINT{10, 10});
  // The 96 for the shadow is still left free at the right, though no strip is drawn there: 10 +
  // 300 - 96 - 1 = 213.
  const int right = 10 + 300 - 96 - 1;  // the outer ring's right edge
  EXPECT_EQ(c.canvas().At(right + 50, 10 + 120), kRed) << "a tick";
  EXPECT_EQ(c.canvas().At(right + 50, 10 + 240), kRed) << "a tick";
  EXPECT_EQ(c.canvas().At(right + 50, 10 + 180), kWhite) << "between the ticks";
  // The side probes are taken 60 down, clear of the ticks at 120 and 240. The inner line would be
  // 5 further in, past one unit of line and a gap of 4.
  EXPECT_EQ(c.canvas().At(right, 10 + 60), kBlue) << "no right side line";
  EXPECT_EQ(c.canvas().At(right - 5, 10 + 60), kBlue) << "no inner right side line";
  EXPECT_EQ(c.canvas().At(10, 10 + 60), kRed) << "the left side";
  EXPECT_EQ(c.canvas().At(10 + 300 - 10, 10 + 150), kWhite) << "no right shadow strip";
  EXPECT_EQ(c.canvas().At(10 + 150, 10 + 360 - 10), kGreen) << "the bottom shadow";
}

TEST_F(BoxDrawing, OpenLeftSideHasNoLine) {
  CanvasCtx c(80, 60);
  BoxFormat f = Format(kBorderPlain, 50, 30);
  BoxFmt_Init(&f);
  BoxFmt_SetOpenSides(&f, kLeftOpen);
  Box_Draw(c.ctx(), &f, POINT{10, 10});
  // The fill reaches the outermost column where the line is left out, while the top and right
  // lines stay.
  EXPECT_EQ(c.canvas().At(10, 25), kBlue);
  EXPECT_EQ(c.canvas().At(59, 25), kRed);
  EXPECT_EQ(c.canvas().At(30, 10), kRed);
}

TEST_F(BoxDrawing, WithoutColourLinesAreBlackAndFillsWhite) {
  struct Case {
    COLORREF fill;
    std::uint32_t white_in_mono;
    COLORREF inside;
  } cases[] = {
      {kBlue, 0, kWhite},
      {kNoBrushColor, 0, kGray},  // not filled: the canvas shows
      {kNoBrushColor, 1, kWhite},
  };
  for (const Case& k : cases) {
    // A gray canvas keeps an unfilled inside apart from one filled white.
    Canvas canvas(80, 60, kGray);
    G32Device* device = G32_AllocateDC(canvas.dc());
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, device, device, 0, nullptr, 0);
    BoxFormat f = Format(kBorderPlain, 50, 30);
    f.fill = k.fill;
    f.shadow_kind = kShadowNone;
    BoxFmt_Init(&f);
    // Set after BoxFmt_Init for the same reason as the open sides: it would be cleared before
    // drawing.
    f.white_in_mono = k.white_in_mono;
    Box_Draw(&ctx, &f, POINT{10, 10});
    EXPECT_EQ(canvas.At(10, 10), kBlack) << k.fill;
    EXPECT_EQ(canvas.At(30, 20), k.inside) << k.fill << " " << k.white_in_mono;
    // The context was begun on this device, so it is ended before the device is freed.
    DrawCtx_End(&ctx);
    G32_FreeDC(device);
  }
}

TEST_F(BoxDrawing, NoBoxDrawsNothing) {
  CanvasCtx c(80, 60);
  BoxFormat f = Format(kBorderNone, 50, 30);
  BoxFmt_Init(&f);
  Box_Draw(c.ctx(), &f, POINT{10, 10});
  // The format still has a fill and a red ring, yet every pixel keeps the canvas colour.
  EXPECT_EQ(c.canvas().Count(kWhite), 80 * 60);
}

}  // namespace
