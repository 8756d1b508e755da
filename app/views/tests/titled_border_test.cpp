// Chart borders, heading rules, lines and connectors: the geometry as tables, and every style
// drawn into canvases read back by pixel probes.
#include "app/views/draw/titled_border.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/views/draw/connectors.h"
#include "app/views/window/view_coords.h"
#include "support/views_fixture.h"

namespace {

// Frames and lines are mostly drawn in blue and titles in red, so a probe can tell one from the
// other on the same canvas. Canvas::Count looks for one given colour, which suits solid lines;
// smoothed text goes through RedInk instead.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class TitledBorderTest : public ViewsTest {};

// Pixels of red text (smoothed edges count while clearly red) in [x0, x1) x [y0, y1).
int RedInk(const Canvas& canvas, int x0, int y0, int x1, int y1) {
  int n = 0;
  // The window is clipped to the canvas, so callers may pass bounds computed from text extents
  // without checking them first.
  for (int y = std::max(0, y0); y < std::min(canvas.height(), y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(canvas.width(), x1); ++x) {
      const COLORREF c = canvas.At(x, y);
      // Looser than an exact match: a half-smoothed edge on white, about (255, 128, 128), still
      // counts, while blue frame pixels fail on their red channel.
      if (GetRValue(c) > 160 && GetGValue(c) < 140 && GetBValue(c) < 140) ++n;
    }
  }
  return n;
}

// Checks the measuring side in both directions. For style 1 with spacing 600 each side takes 672:
// growing turns 5000 into 5000 + 2 * 672 = 6344, and shrinking turns 10000 into 8656. Style 5 is
// uneven, with 1152 above but 912 on the other sides, so 8000 shrinks to 5936.
TEST_F(TitledBorderTest, BordersGrowAroundContentAndShrinkInsideFrames) {
  CanvasCtx c(10, 10);
  // The origin, width and height are the content when growing and the frame when shrinking; the
  // out fields are the opposite rectangle, except that when growing, out is the content's shifted
  // origin.
  struct Case {
    int style;
    int grow;
    POINT origin;
    std::int32_t width, height;
    POINT out;
    std::int32_t out_width, out_height;
  };
  const Case cases[] = {
      // Grow: the content (5000 x 4000) gets the frame around it; spacing 600.
      {0, 1, {1000, 1000}, 5000, 4000, {1000, 1600}, 5000, 4600},
      {1, 1, {1000, 1000}, 5000, 4000, {1672, 1672}, 6344, 5344},
      {2, 1, {1000, 1000}, 5000, 4000, {2224, 2224}, 7448, 6448},
      {3, 1, {1000, 1000}, 5000, 4000, {1912, 1912}, 6824, 5824},
      {4, 1, {1000, 1000}, 5000, 4000, {2152, 2152}, 7304, 6304},
      {5, 1, {1000, 1000}, 5000, 4000, {1912, 2152}, 6824, 6064},
      // Content narrower than an ornament's minimum widens to it, the frame moved by half.
      {4, 1, {1000, 1000}, 2000, 4000, {2184, 2152}, 4368, 6304},
      {5, 1, {1000, 1000}, 1000, 4000, {1000 + 292 + 912, 2152}, 3408, 6064},
      // Shrink: the frame (10000 x 8000) gives the content inside it.
      {0, 0, {0, 0}, 10000, 8000, {0, 600}, 10000, 7400},
      {1, 0, {0, 0}, 10000, 8000, {672, 672}, 8656, 6656},
      {2, 0, {0, 0}, 10000, 8000, {1224, 1224}, 7552, 5552},
      {3, 0, {0, 0}, 10000, 8000, {912, 912}, 8176, 6176},
      {4, 0, {0, 0}, 10000, 8000, {1152, 1152}, 7696, 5696},
      {5, 0, {0, 0}, 10000, 8000, {912, 1152}, 8176, 5936},
      // A style out of range counts as 0.
      {9, 0, {0, 0}, 10000, 8000, {0, 600}, 10000, 7400},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("style " + std::to_string(k.style) + (k.grow ? " grow" : " shrink") + " width " +
                 std::to_string(k.width));
    POINT out{};
    std::int32_t w = 0, h = 0;
    // The closing numbers are, in order: draw, grow, draw the title, page mode and the title
    // limit. With draw at 0 the call only measures, which is why a 10 x 10 canvas is enough.
    Draw_TitledBorder(c.ctx(), k.style, 0, 600, nullptr, k.origin, k.width, k.height, &out, &w, &h,
                      0, k.grow, 1, 0, 0);
    EXPECT_EQ(out.x, k.out.x);
    EXPECT_EQ(out.y, k.out.y);
    EXPECT_EQ(w, k.out_width);
    EXPECT_EQ(h, k.out_height);
  }
}

// A title moves the content down by a height that depends on the style, on top of the inset that
// applies without one. The test measures the text first and derives each expected height from it.
TEST_F(TitledBorderTest, TheTitleTakesItsRoomAboveTheContent) {
  CanvasCtx c(10, 10);
  const int font = RegisterArial(300);
  const std::string text = "The Smith family";
  // The run keeps a pointer into the string, so text has to outlive every call that uses title.
  const TextRun title{text.c_str(),
                      static_cast<std::uint16_t>(text.size()),
                      kRed,
                      0,
                      static_cast<std::uint16_t>(font),
                      2047};
  std::int32_t th = 0, tw = 0;
  BoxText_LineExtent(c.ctx(), &title, &th, &tw);
  // With a zero height the styles could not be told apart, so the test stops here.
  ASSERT_GT(th, 0);
  struct Case {
    int style;
    std::int32_t title_height;  // reported
  };
  // Style 2 absorbs up to 480 of the title in its ornament; styles 4 and 5 add 313 and then keep
  // at least 480. For a title 300 high, style 2 reports 0, style 4 reports 613 - 480 = 133 and
  // style 5 reports 613 - 240 = 373.
  const Case cases[] = {{0, th},
                        {1, th},
                        {2, std::max(0, th - 480)},
                        {3, th},
                        {4, std::max(th + 313, 480) - 480},
                        {5, std::max(th + 313, 480) - 240}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.style);
    POINT out{};
    std::int32_t w = 0, h = 0;
    Draw_TitledBorder(c.ctx(), k.style, 0, 0, &title, {0, 0}, 20000, 8000, &out, &w, &h, 0, 0, 1, 0,
                      0);
    const std::int32_t inset = TitledBorder_Inset(k.style, 0);
    EXPECT_EQ(out.y, inset + k.title_height);
    // The inset is lost at both top and bottom, the title's room only once.
    EXPECT_EQ(h, 8000 - 2 * inset - k.title_height);
  }
  // Growing with a title limit (page mode) does not widen the frame for the title.
  POINT out{};
  std::int32_t w = 0, h = 0;
  // The content of 100 is far below the ornament's minimum of 2064, so it is widened to that. In
  // page mode the title adds nothing to the width; in the second call, outside page mode, its full
  // width tw is added to the minimum.
  Draw_TitledBorder(c.ctx(), 4, 0, 0, &title, {0, 0}, 100, 100, &out, &w, &h, 0, 1, 1, 1, 5000);
  EXPECT_EQ(w, 2064 + 2 * TitledBorder_Inset(4, 0));
  Draw_TitledBorder(c.ctx(), 4, 0, 0, &title, {0, 0}, 100, 100, &out, &w, &h, 0, 1, 1, 0, 0);
  EXPECT_EQ(w, tw + 2064 + 2 * TitledBorder_Inset(4, 0));
}

TEST_F(TitledBorderTest, HitTestsFindTheBorderStripsAndTheTitle) {
  CanvasCtx c(10, 10);
  const int font = RegisterArial(300);
  const std::string text = "Title";
  const TextRun title{text.c_str(),
                      static_cast<std::uint16_t>(text.size()),
                      kRed,
                      0,
                      static_cast<std::uint16_t>(font),
                      2047};
  std::int32_t th = 0, tw = 0;
  BoxText_LineExtent(c.ctx(), &title, &th, &tw);
  const POINT origin{1000, 1000};
  // Shared by all cases on purpose: a miss after a hit expects four zeros, so the hit test has to
  // clear the rectangle and not leave the previous strip in it.
  RECT r{};
  // Style 1: strips 72 wide on the left, right and bottom; the top strip holds the title too.
  struct Case {
    POINT point;
    int hit;
    RECT strip;
  };
  // The frame runs from 1000 to 21000 across and to 11000 down, so the right strip starts at 21000
  // - 72 = 20928 and the bottom one at 10928. The points bound the slack: 100 outside a line still
  // hits, while 228 inside it (1300 against 1072) does not.
  const Case cases[] = {
      {{1030, 5000}, 1, {1000, 1000, 1072, 11000}},       // on the left line
      {{900, 5000}, 1, {1000, 1000, 1072, 11000}},        // 100 outside, within the slack
      {{1300, 5000}, 0, {}},                              // inside the content
      {{5000, 1010}, 1, {1000, 1000, 21000, 1072 + th}},  // the top, above the content
      {{20990, 5000}, 1, {20928, 1000, 21000, 11000}},    // right
      {{5000, 10990}, 1, {1000, 10928, 21000, 11000}},    // bottom
      {{5000, 11300}, 0, {}},                             // beyond the slack
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.point.x) + "," + std::to_string(k.point.y));
    EXPECT_EQ(Title_HitBorder(c.ctx(), 1, &title, origin, 20000, 10000, k.point, &r), k.hit);
    EXPECT_EQ(r.left, k.strip.left);
    EXPECT_EQ(r.top, k.strip.top);
    EXPECT_EQ(r.right, k.strip.right);
    EXPECT_EQ(r.bottom, k.strip.bottom);
  }
  // The title: centred in the frame, from titleTop down by its height.
  const POINT centre{origin.x + 10000, origin.y + 336 + th / 2};
  ASSERT_EQ(Title_HitText(c.ctx(), 1, &title, origin, 20000, 10000, centre, &r), 1);
  EXPECT_EQ(r.left, origin.x + (20000 - tw) / 2);
  EXPECT_EQ(r.top, origin.y + 336);
  EXPECT_EQ(r.bottom, origin.y + 336 + th);
  // Same height as the title but near the frame's left edge: being level with the text is not
  // enough for a hit.
  EXPECT_EQ(Title_HitText(c.ctx(), 1, &title, origin, 20000, 10000, {origin.x + 500, centre.y}, &r),
            0);
  // Style 2 reports its title 480 lower.
  ASSERT_EQ(Title_HitText(c.ctx(), 2, &title, origin, 20000, 10000, centre, &r), 1);
  // Amounts to the larger of the title height and 480: a title 300 high gives a rectangle of 480,
  // one of 600 gives 600.
  EXPECT_EQ(r.bottom - r.top, std::max(0, th - 480) + 480);
}

// A canvas mapped as the screen at 100 %: 25 units a pixel.
class MappedCanvas {
 public:
  // The steps build on each other: the device wraps the canvas's DC, the map mode is set on that
  // device, and only then does the drawing context begin on it.
  MappedCanvas(int width, int height) : canvas_(width, height) {
    device_ = G32_AllocateDC(canvas_.dc());
    View_SetMapMode(device_, 10000);
    DrawCtx_Begin(&ctx_, device_, device_, 1, nullptr, 0);
  }
  // Undone in reverse, the context before the device it draws on. The canvas goes last, as members
  // are destroyed after this body has run.
  ~MappedCanvas() {
    DrawCtx_End(&ctx_);
    G32_FreeDC(device_);
  }
  Canvas& canvas() { return canvas_; }
  DrawCtx* ctx() { return &ctx_; }

 private:
  // Declared first so that it is built before the device that uses its DC and destroyed after the
  // device is freed.
  Canvas canvas_;
  G32Device* device_;
  DrawCtx ctx_{};
};

TEST_F(TitledBorderTest, EachBorderStyleDrawsItsLinesAndLeavesTheContentClear) {
  // The frame (600, 600) 8400 x 6000: pixels 24..360 across, 24..264 down.
  struct Case {
    int style;
    bool outer;   // ink on the frame's left edge at mid height
    int inner_x;  // a further line at this pixel column (0: none)
    bool corner;  // the very corner is inked
  };
  const Case cases[] = {
      {0, false, 0, false}, {1, true, 0, true},   {2, true, 0, false},
      {3, true, 34, true},  {4, true, 34, false}, {5, true, 34, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.style);
    MappedCanvas m(400, 300);
    POINT out{};
    std::int32_t w = 0, h = 0;
    Draw_TitledBorder(m.ctx(), k.style, kBlue, 0, nullptr, {600, 600}, 8400, 6000, &out, &w, &h, 1,
                      0, 1, 0, 0);
    const Canvas& cv = m.canvas();
    // A narrow window across the left edge at pixel 24, half way down the frame, so corner
    // ornaments cannot be mistaken for the edge line.
    EXPECT_EQ(cv.Count(kBlue, 22, 140, 27, 150) > 0, k.outer);
    if (k.inner_x != 0) {
      EXPECT_GT(cv.Count(kBlue, k.inner_x - 1, 140, k.inner_x + 2, 150), 0);
    }
    // One pixel inside the corner at (24, 24). Styles 2 and 4 have an edge line but leave this
    // spot empty, which sets them apart from 1, 3 and 5.
    EXPECT_EQ(cv.At(25, 25) == kBlue, k.corner);
    EXPECT_EQ(cv.Count(kBlue, 80, 80, 300, 200), 0);
    if (k.style != 0) {
      EXPECT_GT(cv.Count(kBlue), 0);
    }
    // HasFailure covers the whole test so far, so once one style fails, the styles after it are
    // saved as pictures too.
    if (::testing::Test::HasFailure()) cv.SavePng("border_style_" + std::to_string(k.style));
  }
}

TEST_F(TitledBorderTest, OrnamentsNeedTheirMinimumContentWidth) {
  // Style 4 shrinks a 4304-wide frame to 2000 of content, under its 2064: nothing is drawn.
  MappedCanvas narrow(300, 300);
  POINT out{};
  std::int32_t w = 0, h = 0;
  // The frame is 2000 + 2 * 552 = 3104 wide. Taking 552 off each side leaves 2000, which is 64
  // short of the minimum, so the size is still reported but no ornament is drawn.
  Draw_TitledBorder(narrow.ctx(), 4, kBlue, 0, nullptr, {0, 0}, 2000 + 2 * 552, 5000, &out, &w, &h,
                    1, 0, 1, 0, 0);
  EXPECT_EQ(w, 2000);
  EXPECT_EQ(narrow.canvas().Count(kBlue), 0);
  MappedCanvas wide(300, 300);
  // The same frame 100 wider leaves 2100, just above 2064, and the ornament appears.
  Draw_TitledBorder(wide.ctx(), 4, kBlue, 0, nullptr, {0, 0}, 2100 + 2 * 552, 5000, &out, &w, &h, 1,
                    0, 1, 0, 0);
  EXPECT_GT(wide.canvas().Count(kBlue), 0);
}

TEST_F(TitledBorderTest, TitlesAreCentredOrClippedToTheirLimitAndBlackWithoutColour) {
  const int font = RegisterArial(300);
  const std::string text = "A title wide enough to be clipped here";
  const TextRun title{text.c_str(),
                      static_cast<std::uint16_t>(text.size()),
                      kRed,
                      0,
                      static_cast<std::uint16_t>(font),
                      2047};
  {
    // Centred: the red ink sits around the frame's middle.
    MappedCanvas m(600, 200);
    POINT out{};
    std::int32_t w = 0, h = 0;
    Draw_TitledBorder(m.ctx(), 1, kBlue, 0, &title, {0, 0}, 14000, 4000, &out, &w, &h, 1, 0, 1, 0,
                      0);
    std::int32_t th = 0, tw = 0;
    BoxText_LineExtent(m.ctx(), &title, &th, &tw);
    // Layout units become pixels at 25 to one, so a title of width tw spans tw / 25 pixels around
    // the frame's middle at pixel 280. The two-pixel margins in the checks below allow for
    // rounding and smoothed edges.
    const int left = (14000 - tw) / 2 / 25, right = (14000 + tw) / 2 / 25;
    EXPECT_GT(RedInk(m.canvas(), left, 0, right, 60), 20);
    EXPECT_EQ(RedInk(m.canvas(), 0, 0, left - 2, 200), 0);
    EXPECT_EQ(RedInk(m.canvas(), right + 2, 0, 600, 200), 0);
  }
  {
    // Grown in page mode with a limit of 2500: the title is clipped to a 100-pixel window
    // centred in the frame.
    MappedCanvas m(600, 200);
    POINT out{};
    std::int32_t w = 0, h = 0;
    Draw_TitledBorder(m.ctx(), 1, kBlue, 0, &title, {0, 0}, 12000, 2000, &out, &w, &h, 1, 1, 1, 1,
                      2500);
    // Taken from the reported width because growing has enlarged the 12000 passed in. The limit of
    // 2500 is 100 pixels, so ink may reach 50 to either side; the extra pixel in the checks covers
    // rounding.
    const int centre = w / 2 / 25;
    EXPECT_GT(RedInk(m.canvas(), centre - 50, 0, centre + 50, 60), 20);
    EXPECT_EQ(RedInk(m.canvas(), 0, 0, centre - 51, 200), 0);
    EXPECT_EQ(RedInk(m.canvas(), centre + 51, 0, 600, 200), 0);
  }
  {
    // No title drawn when asked not to; a context without colour draws the frame black.
    MappedCanvas m(600, 200);
    // Must be cleared before drawing. The blue passed for the frame is then ignored and its lines
    // come out black.
    m.ctx()->color = 0;
    POINT out{};
    std::int32_t w = 0, h = 0;
    Draw_TitledBorder(m.ctx(), 1, kBlue, 0, &title, {0, 0}, 14000, 4000, &out, &w, &h, 1, 0, 0, 0,
                      0);
    EXPECT_EQ(RedInk(m.canvas(), 0, 0, 600, 200), 0);
    EXPECT_EQ(m.canvas().Count(kBlue), 0);
    EXPECT_GT(m.canvas().Count(kBlack), 100);
  }
}

// One line with its gap takes 24 + 50 = 74; a double line takes 3 * 24 + 50 = 122, as its lines
// are one width apart. Style 1 has a line above and below, leaving 2000 - 148 = 1852; style 2
// doubles both, leaving 1756. Style 3 doubles only the lower one (1804), style 4 rules only the
// top and style 5 only the bottom (1926 each).
TEST_F(TitledBorderTest, HeadingRulesLeaveTheBodyBelowThem) {
  CanvasCtx c(10, 10);
  const LinePen pen{24, PS_DASH, kBlack};
  struct Case {
    int style;
    std::int32_t body_y, left;
    int result;
  };
  // Origin (0, 1000), 3000 x 2000, gap 50, lines 24 wide, no title.
  const Case cases[] = {
      {0, 1000, 2000, 0}, {1, 1074, 1852, 0}, {2, 1122, 1756, 0},
      {3, 1074, 1804, 0}, {4, 1074, 1926, 0}, {5, 1000, 1926, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.style);
    POINT body{};
    std::int32_t left = 0;
    EXPECT_EQ(Draw_HeadingRule(c.ctx(), k.style, &pen, nullptr, {0, 1000}, 3000, 2000, 50, &body,
                               &left, 0),
              k.result);
    EXPECT_EQ(body.x, 0);
    EXPECT_EQ(body.y, k.body_y);
    EXPECT_EQ(left, k.left);
  }
  // No height left: 2.
  POINT body{};
  std::int32_t left = 0;
  // Style 2 needs 2 * 122 = 244 for its rules and gaps, more than the 200 available, which the
  // result 2 reports.
  EXPECT_EQ(Draw_HeadingRule(c.ctx(), 2, &pen, nullptr, {0, 0}, 3000, 200, 50, &body, &left, 0), 2);
  // A title: s is its height + 5, except styles 0 and 5 (its height + the gap).
  const int font = RegisterArial(200);
  const std::string text = "Section";
  const TextRun title{text.c_str(),
                      static_cast<std::uint16_t>(text.size()),
                      kRed,
                      0,
                      static_cast<std::uint16_t>(font),
                      0};
  std::int32_t th = 0, tw = 0;
  BoxText_LineExtent(c.ctx(), &title, &th, &tw);
  Draw_HeadingRule(c.ctx(), 1, &pen, &title, {0, 0}, 3000, 2000, 50, &body, &left, 0);
  // The title's height plus 5 comes first, then the single rule of 24 and the gap of 50.
  EXPECT_EQ(body.y, th + 5 + 24 + 50);
  Draw_HeadingRule(c.ctx(), 5, &pen, &title, {0, 0}, 3000, 2000, 50, &body, &left, 0);
  // Style 5 has no rule at the top, so only the gap separates the title from the body.
  EXPECT_EQ(body.y, th + 50);
}

TEST_F(TitledBorderTest, HeadingRulesAndLineKindsDrawSolidBands) {
  // Pixel units: rules 2 wide over a band of 100, origin (0, 10), 80 high, gap 5.
  const LinePen pen{2, PS_DOT, kBlue};
  CanvasCtx c(120, 100);
  POINT body{};
  std::int32_t left = 0;
  Draw_HeadingRule(c.ctx(), 2, &pen, nullptr, {0, 10}, 100, 80, 5, &body, &left, 1);
  const Canvas& cv = c.canvas();
  // Double rules of style 2 with a pen of 2: the upper pair starts at 10 and 14. The lower pair
  // ends at the bottom, 10 + 80 = 90, and so starts at 84 and 88.
  for (int y : {10, 14, 84, 88}) {
    SCOPED_TRACE(y);
    // The window is 90 pixels wide and a solid rule fills two of its rows, 180 pixels in all. A
    // dotted one would fall well short of 170.
    EXPECT_GT(cv.Count(kBlue, 5, y - 1, 95, y + 3), 170);  // solid although the pen asks for dots
  }
  EXPECT_EQ(cv.Count(kBlue, 0, 17, 120, 83), 0);
  EXPECT_EQ(cv.Count(kBlue, 101, 0, 120, 100), 0);
  CanvasCtx d(120, 40);
  // The result is the y just below what was drawn: 5 + 2 = 7 for a single line, and 20 + 3 * 2 =
  // 26 for a double one, whose lines are one pen width apart.
  EXPECT_EQ(Draw_LineByKind(d.ctx(), 0, &pen, 0, 5, 100, 1), 7);
  EXPECT_EQ(Draw_LineByKind(d.ctx(), 1, &pen, 0, 20, 100, 1), 26);
  EXPECT_GT(d.canvas().Count(kBlue, 5, 4, 95, 8), 170);
  EXPECT_GT(d.canvas().Count(kBlue, 5, 19, 95, 23), 170);
  EXPECT_GT(d.canvas().Count(kBlue, 5, 23, 95, 27), 170);
  EXPECT_EQ(d.canvas().Count(kBlue, 0, 9, 120, 18), 0);
}

// ---- Connectors ----

TEST(Connectors, PointsOnBoxSides) {
  // The box supplies only its size; its position comes from the anchor, so one box can stand at
  // several places in the same table.
  BoxFormat box{};
  box.width = 1000;
  box.height = 500;
  struct Case {
    const char* name;
    // After the box come its position, the side as a horizontal and a vertical sign, and then two
    // fractions, across and down, that move the point from the side's middle by a part of half its
    // length. With a height of 500, the fraction -1/2 gives 3000 + 250 - 125 = 3125. A zero
    // denominator keeps the middle.
    ConnectorAnchor anchor;
    bool ok;
    POINT point;
  };
  const Case cases[] = {
      {"free point", {nullptr, 5, 7, 1, 1, 0, 0, 0, 0}, true, {5, 7}},
      {"left middle", {&box, 2000, 3000, -1, 0, 0, 0, 0, 0}, true, {2000, 3250}},
      {"right middle", {&box, 2000, 3000, 1, 0, 0, 0, 0, 0}, true, {2999, 3250}},
      {"right, top end", {&box, 2000, 3000, 1, 0, 0, 0, -1, 1}, true, {2999, 3000}},
      {"right, bottom end", {&box, 2000, 3000, 1, 0, 0, 0, 1, 1}, true, {2999, 3500}},
      {"left, a quarter down", {&box, 2000, 3000, -1, 0, 0, 0, -1, 2}, true, {2000, 3125}},
      {"top middle", {&box, 2000, 3000, 0, -1, 0, 0, 0, 0}, true, {2500, 3000}},
      {"bottom middle", {&box, 2000, 3000, 0, 1, 0, 0, 0, 0}, true, {2500, 3499}},
      {"top, three quarters", {&box, 2000, 3000, 0, -1, 1, 2, 0, 0}, true, {2750, 3000}},
      {"left and top: no point", {&box, 2000, 3000, -1, -1, 0, 0, 0, 0}, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    POINT p{};
    // The far sides are inclusive, so x 2000 with width 1000 gives 2999. An anchor without a box
    // returns its own position and ignores the sides. One that names both a horizontal and a
    // vertical side has no point, so p is not checked then.
    EXPECT_EQ(Chart_ConnectorPoint(&k.anchor, &p), k.ok);
    if (k.ok) {
      EXPECT_EQ(p.x, k.point.x);
      EXPECT_EQ(p.y, k.point.y);
    }
  }
}

// Each bracket is two parallel paths of four points, 60 to either side of the centre path. From
// (999, 250) to (2000, 1250) the turn lies at x 1499, so the paths turn at 1559 and 1439. Going
// upwards these two swap, which keeps the paths from crossing.
TEST(Connectors, BracketsForEachPairOfSides) {
  BoxFormat box{};
  box.width = 1000;
  box.height = 500;
  using P = POINT;
  struct Case {
    // Paths that need fewer turns still fill all four points by repeating one: a straight line
    // doubles both ends, an L doubles its start.
    const char* name;
    ConnectorAnchor a, b;
    P first[4], second[4];
  };
  // Gap 100 and pen 20: the lines are 120 apart, 60 either side.
  const Case cases[] = {
      {"same x",
       {nullptr, 1000, 0, 0, 0, 0, 0, 0, 0},
       {nullptr, 1000, 500, 0, 0, 0, 0, 0, 0},
       {{1060, 0}, {1060, 0}, {1060, 500}, {1060, 500}},
       {{940, 0}, {940, 0}, {940, 500}, {940, 500}}},
      {"same y",
       {nullptr, 0, 800, 0, 0, 0, 0, 0, 0},
       {nullptr, 900, 800, 0, 0, 0, 0, 0, 0},
       {{0, 860}, {0, 860}, {900, 860}, {900, 860}},
       {{0, 740}, {0, 740}, {900, 740}, {900, 740}}},
      {"right side to left side, downwards",
       {&box, 0, 0, 1, 0, 0, 0, 0, 0},
       {&box, 2000, 1000, -1, 0, 0, 0, 0, 0},
       {{999, 190}, {1559, 190}, {1559, 1190}, {2000, 1190}},
       {{999, 310}, {1439, 310}, {1439, 1310}, {2000, 1310}}},
      {"right side to left side, upwards",
       {&box, 0, 1000, 1, 0, 0, 0, 0, 0},
       {&box, 2000, 0, -1, 0, 0, 0, 0, 0},
       {{999, 1190}, {1439, 1190}, {1439, 190}, {2000, 190}},
       {{999, 1310}, {1559, 1310}, {1559, 310}, {2000, 310}}},
      {"bottom to top",
       {&box, 0, 0, 0, 1, 0, 0, 0, 0},
       {&box, 2000, 1000, 0, -1, 0, 0, 0, 0},
       {{440, 499}, {440, 809}, {2440, 809}, {2440, 1000}},
       {{560, 499}, {560, 689}, {2560, 689}, {2560, 1000}}},
      {"right side to top: an L",
       {&box, 0, 0, 1, 0, 0, 0, 0, 0},
       {&box, 2000, 1000, 0, -1, 0, 0, 0, 0},
       {{999, 190}, {999, 190}, {2560, 190}, {2560, 1000}},
       {{999, 310}, {999, 310}, {2440, 310}, {2440, 1000}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const ConnectorAnchor anchors[2] = {k.a, k.b};
    P first[4], second[4];
    // The distance passed in is the gap plus one pen width, 100 + 20, measured between the centres
    // of the two lines.
    Chart_BracketLines(120, anchors, first, second);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(first[i].x, k.first[i].x);
      EXPECT_EQ(first[i].y, k.first[i].y);
      EXPECT_EQ(second[i].x, k.second[i].x);
      EXPECT_EQ(second[i].y, k.second[i].y);
    }
  }
}

TEST_F(TitledBorderTest, ConnectorsAndBracketsAreDrawnWhereTheirPointsSay) {
  BoxFormat box{};
  box.width = 40;
  box.height = 20;
  CanvasCtx c(200, 120);
  const LinePen pen{1, PS_SOLID, kRed};
  // Right side of a box at (10, 10) to the left side of one at (120, 10): one line at y 20.
  const ConnectorAnchor line[2] = {{&box, 10, 10, 1, 0, 0, 0, 0, 0},
                                   {&box, 120, 10, -1, 0, 0, 0, 0, 0}};
  // The right side of the first box is at 10 + 40 - 1 = 49 and its middle at y 20, so the line
  // covers about 70 pixels from 49 to 120 on that single row.
  Chart_DrawConnector(c.ctx(), &pen, line, 2);
  EXPECT_GE(c.canvas().Count(kRed, 49, 20, 120, 21), 70);
  EXPECT_EQ(c.canvas().Count(kRed, 0, 0, 200, 19), 0);
  // An anchor without a point draws no segment to it.
  CanvasCtx d(200, 120);
  // The second anchor names a horizontal and a vertical side at once, so it yields no point.
  const ConnectorAnchor broken[2] = {{&box, 10, 10, 1, 0, 0, 0, 0, 0},
                                     {&box, 120, 10, -1, 1, 0, 0, 0, 0}};
  Chart_DrawConnector(d.ctx(), &pen, broken, 2);
  EXPECT_EQ(d.canvas().Count(kRed), 0);
  // A bracket between anchors of equal x: two vertical lines 12 apart, either side of x 100.
  CanvasCtx e(200, 120);
  const LinePen wide{2, PS_SOLID, kBlue};
  const ConnectorAnchor up_down[2] = {{nullptr, 100, 10, 0, 0, 0, 0, 0, 0},
                                      {nullptr, 100, 100, 0, 0, 0, 0, 0, 0}};
  Chart_DrawBracket(e.ctx(), &wide, 10, up_down);
  EXPECT_GT(e.canvas().Count(kBlue, 105, 20, 108, 90), 60);
  EXPECT_GT(e.canvas().Count(kBlue, 93, 20, 96, 90), 60);
  EXPECT_EQ(e.canvas().Count(kBlue, 97, 0, 104, 120), 0);
}

}  // namespace
