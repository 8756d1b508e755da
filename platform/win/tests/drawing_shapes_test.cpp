// Lines, figures, mixes and brushes drawn on small bitmaps and read back pixel by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/bitmap.h"
#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "support/canvas.h"

namespace {

// Checks exact raster results of GDI drawing calls, most of them as single pixels or pixel counts.
// Each test builds its own Canvas, draws through dc() and reads the bitmap back with At, Count or
// Picture; a canvas made without a colour starts out white. The line cases go through pixels_of,
// same and show, which list the pixels of one colour, compare them with the expected list and
// print them on failure. Where no pen is selected, the expected black outlines come from the
// context's initial black pen. Right and bottom edges of boxes are exclusive throughout.
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kRed = RGB(255, 0, 0);

// Scans row by row, so the points come out by increasing y, then x, whatever direction the line
// was drawn in. Expected lists must be in that order too, because same() compares by position.
std::vector<POINT> pixels_of(const Canvas& c, COLORREF color) {
  std::vector<POINT> out;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      if (c.At(x, y) == color) out.push_back({x, y});
    }
  }
  return out;
}

// The same points in another order count as different. The size check comes first so that b[i]
// stays in range.
bool same(const std::vector<POINT>& a, const std::vector<POINT>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  }
  return true;
}

std::string show(const std::vector<POINT>& pts) {
  std::string s;
  for (const POINT& p : pts) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return s;
}

TEST(DrawingLines, OnePixelPenLandsOnTheLinePixelsWithoutTheEndPoint) {
  struct Case {
    POINT from, to;
    std::vector<POINT> expect;  // in the order of increasing y, then x
  } cases[] = {
      {{2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
      {{6, 5}, {2, 5}, {{3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {{4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}}},
      {{0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {{5, 0}, {1, 4}, {{5, 0}, {4, 1}, {3, 2}, {2, 3}}},
      // Slope 1/3: y = x / 3 rounded, with no point exactly between two rows.
      {{0, 0}, {9, 3}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 3}}},
      {{3, 3}, {3, 3}, {}},
  };
  // A fresh canvas for each case keeps one line's pixels out of the next one's list. Direction
  // matters: (2,5) to (6,5) covers x 2 to 5, while the way back covers x 3 to 6, since it is the
  // end point that is left out.
  for (const auto& c : cases) {
    Canvas canvas(12, 8);
    MoveToEx(canvas.dc(), c.from.x, c.from.y, nullptr);
    LineTo(canvas.dc(), c.to.x, c.to.y);
    EXPECT_TRUE(same(pixels_of(canvas, kBlack), c.expect))
        << "line (" << c.from.x << "," << c.from.y << ")-(" << c.to.x << "," << c.to.y << ") drew "
        << show(pixels_of(canvas, kBlack)) << "\n"
        << canvas.Picture(kBlack);
  }
}

TEST(DrawingLines, PolylineJoinsSegmentsAndLineToMovesTheCurrentPosition) {
  Canvas canvas(10, 10);
  const POINT pts[] = {{1, 1}, {5, 1}, {5, 5}};
  Polyline(canvas.dc(), pts, 3);
  EXPECT_EQ(canvas.Count(kBlack), 8);  // 4 + 4, the last point left out
  // The corner is the left-out end of the first segment but the start of the second, so it is
  // drawn: x 1 to 4 on row 1, then y 1 to 4 in column 5.
  EXPECT_EQ(canvas.At(5, 1), kBlack);
  EXPECT_EQ(canvas.At(5, 5), kWhite);

  MoveToEx(canvas.dc(), 0, 8, nullptr);
  LineTo(canvas.dc(), 3, 8);
  // The position moves to the end point even though that pixel is not drawn, so a following LineTo
  // would start there and leave no gap.
  POINT pos{};
  GetCurrentPositionEx(canvas.dc(), &pos);
  EXPECT_EQ(pos.x, 3);
  EXPECT_EQ(pos.y, 8);
}

TEST(DrawingLines, FarEndsAreClippedWithoutWalkingTheWholeLine) {
  Canvas canvas(20, 10);
  // The two ends lie 4,000,000,000 apart, more than a signed 32-bit integer holds, so the line's
  // length has to be worked out in a wider type.
  MoveToEx(canvas.dc(), -2000000000, 4, nullptr);
  LineTo(canvas.dc(), 2000000000, 4);
  EXPECT_EQ(canvas.Count(kBlack), 20);
  // The same 20 inside row 4 as on the whole canvas shows that no pixel strayed to another row.
  EXPECT_EQ(canvas.Count(kBlack, 0, 4, 20, 5), 20);
}

TEST(DrawingMix, XorPenTwiceRestoresThePixelsAndNotInverts) {
  Canvas canvas(16, 16, RGB(10, 200, 30));
  HBRUSH stripe = CreateSolidBrush(RGB(90, 20, 250));
  // Only the upper half is striped, so the pen crosses two different backgrounds.
  RECT half{0, 0, 16, 8};
  FillRect(canvas.dc(), &half, stripe);
  DeleteObject(stripe);
  std::vector<COLORREF> before;
  for (int y = 0; y < 16; ++y) before.push_back(canvas.At(3, y));

  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x55, 0xAA, 0x0F));
  HGDIOBJ old = SelectObject(canvas.dc(), pen);
  SetROP2(canvas.dc(), R2_XORPEN);
  MoveToEx(canvas.dc(), 3, 0, nullptr);
  // Row 16 is one past the canvas; as the end point is left out, this covers rows 0 to 15.
  LineTo(canvas.dc(), 3, 16);
  // 0x5A ^ 0x55 is 15, 0x14 ^ 0xAA is 190 and 0xFA ^ 0x0F is 245, so the stripe turns into RGB(15,
  // 190, 245).
  EXPECT_EQ(canvas.At(3, 2), RGB(90 ^ 0x55, 20 ^ 0xAA, 250 ^ 0x0F));
  EXPECT_EQ(canvas.At(3, 12), RGB(10 ^ 0x55, 200 ^ 0xAA, 30 ^ 0x0F));
  // The first LineTo left the position at (3,16), so it must be set back to retrace the same
  // pixels.
  MoveToEx(canvas.dc(), 3, 0, nullptr);
  LineTo(canvas.dc(), 3, 16);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(canvas.At(3, y), before[y]) << "y " << y;

  SetROP2(canvas.dc(), R2_NOT);
  Rectangle(canvas.dc(), 0, 0, 4, 4);  // the outline inverts, the white brush inverts too
  // Two edges of the outline meet at this corner. It must be inverted once only, since a second
  // inversion would bring the old colour back.
  EXPECT_EQ(canvas.At(0, 0), RGB(255 - 90, 255 - 20, 255 - 250));
  SelectObject(canvas.dc(), old);
  DeleteObject(pen);
}

TEST(DrawingFigures, RectangleOutlineAndFillFollowThePixelRules) {
  Canvas canvas(10, 10);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(canvas.dc(), red);
  Rectangle(canvas.dc(), 1, 1, 6, 5);
  EXPECT_EQ(canvas.Picture(kBlack),
            "..........\n"
            ".#####....\n"
            ".#...#....\n"
            ".#...#....\n"
            ".#####....\n"
            "..........\n..........\n..........\n..........\n..........\n");
  // The box covers x 1 to 5 and y 1 to 4; inside the outline x 2 to 4 and y 2 to 3 remain for the
  // brush.
  EXPECT_EQ(canvas.Count(kRed), 3 * 2);

  // Without a pen the fill is one pixel smaller on the right and at the bottom.
  Canvas bare(10, 10);
  SelectObject(bare.dc(), GetStockObject(NULL_PEN));
  SelectObject(bare.dc(), red);
  Rectangle(bare.dc(), 1, 1, 6, 5);
  EXPECT_EQ(bare.Count(kRed), 4 * 3);
  EXPECT_EQ(bare.Count(kRed, 1, 1, 5, 4), 12);
  // The red brush is selected in both contexts, and both have to let it go before it is deleted.
  SelectObject(bare.dc(), GetStockObject(WHITE_BRUSH));
  SelectObject(canvas.dc(), old);
  DeleteObject(red);
}

TEST(DrawingFigures, InsideFramePenStaysInTheBoxAndWidePensScale) {
  Canvas canvas(40, 40);
  HPEN inside = CreatePen(PS_INSIDEFRAME, 6, kBlack);
  HGDIOBJ old = SelectObject(canvas.dc(), inside);
  SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
  Ellipse(canvas.dc(), 5, 5, 35, 35);
  Rectangle(canvas.dc(), 10, 10, 30, 30);
  // These four strips surround the ellipse's box. A pen centred on the edge would reach about 3
  // pixels into them.
  EXPECT_EQ(canvas.Count(kBlack, 0, 0, 40, 5), 0);
  EXPECT_EQ(canvas.Count(kBlack, 0, 35, 40, 40), 0);
  EXPECT_EQ(canvas.Count(kBlack, 0, 0, 5, 40), 0);
  EXPECT_EQ(canvas.Count(kBlack, 35, 0, 40, 40), 0);
  EXPECT_EQ(canvas.At(10, 20), kBlack);  // the rectangle's pen fills its outer band
  // Six pixels inwards from the left edge at 10 are columns 10 to 15, so this is the band's last
  // column.
  EXPECT_EQ(canvas.At(15, 20), kBlack);
  EXPECT_EQ(canvas.At(17, 20), kWhite);
  SelectObject(canvas.dc(), old);
  DeleteObject(inside);

  // A pen 2 logical units wide at a 3:1 zoom is 6 pixels wide.
  Canvas zoom(40, 20);
  // The mode has to be set before the extents, because MM_TEXT ignores extent changes.
  SetMapMode(zoom.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(zoom.dc(), 1, 1, nullptr);
  SetViewportExtEx(zoom.dc(), 3, 3, nullptr);
  HPEN wide = CreatePen(PS_SOLID, 2, kBlack);
  old = SelectObject(zoom.dc(), wide);
  MoveToEx(zoom.dc(), 2, 3, nullptr);
  LineTo(zoom.dc(), 10, 3);
  SetMapMode(zoom.dc(), MM_TEXT);  // probe in pixels
  // The line runs from pixel 6 to pixel 30, so column 20 crosses it well away from the pen's round
  // ends and counts its plain thickness.
  EXPECT_EQ(zoom.Count(kBlack, 20, 0, 21, 20), 6);
  SelectObject(zoom.dc(), old);
  DeleteObject(wide);
}

TEST(DrawingFigures, PolygonFillsByTheFillModeAndFiguresFillTheirInside) {
  // A five-pointed star: its centre is outside by ALTERNATE and inside by WINDING.
  const POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas canvas(40, 40);
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
    SetPolyFillMode(canvas.dc(), mode);
    Polygon(canvas.dc(), star, 5);
    // The outline goes round the centre twice: an even count is outside for ALTERNATE, a nonzero
    // one inside for WINDING. The tip tested next is enclosed once and is filled in both modes.
    EXPECT_EQ(canvas.At(20, 20), mode == WINDING ? kBlack : kWhite) << "mode " << mode;
    EXPECT_EQ(canvas.At(20, 6), kBlack);
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  }

  Canvas canvas(40, 40);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(canvas.dc(), red);
  Ellipse(canvas.dc(), 0, 0, 40, 20);
  RoundRect(canvas.dc(), 0, 22, 40, 40, 10, 10);
  EXPECT_EQ(canvas.At(20, 10), kRed);
  EXPECT_EQ(canvas.At(1, 1), kWhite);   // outside the ellipse's corner
  EXPECT_EQ(canvas.At(0, 22), kWhite);  // the rounded corner is cut
  EXPECT_EQ(canvas.At(20, 30), kRed);
  EXPECT_EQ(canvas.At(20, 22), kBlack);
  // The radials run from the centre (20,10) to the right and straight up, and the arc goes
  // counterclockwise from the first to the second.
  Pie(canvas.dc(), 0, 0, 40, 20, 40, 10, 20, 0);  // the upper right quarter
  SelectObject(canvas.dc(), old);
  DeleteObject(red);
}

TEST(DrawingFills, BrushesHatchesPatternsAndSystemColours) {
  Canvas canvas(16, 16);
  RECT r{0, 0, 16, 16};
  // A monochrome 2x2 checker pattern takes the text colour for black and the background colour
  // for white, tiled from the brush origin.
  const unsigned char bits[] = {0x40, 0, 0x80, 0};  // rows ".#", "#."
  // Each row fills a 16-bit word, hence the zero byte after each pattern byte. 0x40 starts with
  // the bits 0 and 1, so pixel (0,0) takes the text colour and (1,0) the background colour.
  HBITMAP checker = CreateBitmap(2, 2, 1, 1, bits);
  HBRUSH pattern = CreatePatternBrush(checker);
  SetTextColor(canvas.dc(), kRed);
  SetBkColor(canvas.dc(), kWhite);
  FillRect(canvas.dc(), &r, pattern);
  EXPECT_EQ(canvas.At(0, 0), kRed);
  EXPECT_EQ(canvas.At(1, 0), kWhite);
  EXPECT_EQ(canvas.Count(kRed), 128);
  // Moving the origin one pixel right puts the tile's second column at x 0, which swaps the
  // colours there.
  SetBrushOrgEx(canvas.dc(), 1, 0, nullptr);
  FillRect(canvas.dc(), &r, pattern);
  EXPECT_EQ(canvas.At(0, 0), kWhite);
  DeleteObject(pattern);
  DeleteObject(checker);

  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlack);
  SetBkMode(canvas.dc(), TRANSPARENT);
  FillRect(canvas.dc(), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(canvas.dc(), &r, hatch);
  // The hatch repeats every 8 pixels, so 16 pixels hold two lines each way even with the brush
  // origin still at x 1. The four crossings belong to a row and a column and are subtracted once:
  // 32 + 32 - 4 = 60.
  EXPECT_EQ(canvas.Count(kBlack), 16 * 2 + 16 * 2 - 4);  // two rows and two columns of a 16x16
  DeleteObject(hatch);

  // COLOR_x + 1 stands for the system colour brush.
  FillRect(canvas.dc(), &r,
           reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(canvas.At(5, 5), GetSysColor(COLOR_BTNFACE));
}

TEST(DrawingFills, InvertAndFocusRectanglesUndoThemselves) {
  Canvas canvas(12, 12, RGB(30, 60, 90));
  RECT r{2, 2, 10, 9};
  InvertRect(canvas.dc(), &r);
  EXPECT_EQ(canvas.At(2, 2), RGB(225, 195, 165));
  // (10,9) is the box's exclusive corner, so it keeps its colour.
  EXPECT_EQ(canvas.At(10, 9), RGB(30, 60, 90));
  InvertRect(canvas.dc(), &r);
  EXPECT_EQ(canvas.Count(RGB(30, 60, 90)), 144);

  DrawFocusRect(canvas.dc(), &r);
  // The border of this 8 by 7 box has 26 pixels, and only some are inverted to make the dots. A
  // lower bound leaves open which ones.
  EXPECT_GT(canvas.Count(RGB(225, 195, 165)), 8);
  EXPECT_EQ(canvas.At(5, 5), RGB(30, 60, 90));
  DrawFocusRect(canvas.dc(), &r);
  EXPECT_EQ(canvas.Count(RGB(30, 60, 90)), 144);
}

TEST(DrawingPixels, SetAndGetPixelRespectTheClip) {
  Canvas canvas(8, 8);
  EXPECT_EQ(SetPixel(canvas.dc(), 3, 4, kRed), kRed);
  EXPECT_EQ(canvas.At(3, 4), kRed);
  EXPECT_EQ(SetPixel(canvas.dc(), 30, 4, kRed), CLR_INVALID);
  EXPECT_EQ(GetPixel(canvas.dc(), -1, 0), CLR_INVALID);
  // Palette indexes go through the selected (default) palette: entry 13 is pure red.
  SetPixel(canvas.dc(), 0, 0, PALETTEINDEX(13));
  EXPECT_EQ(canvas.At(0, 0), kRed);
}

TEST(DrawingObjects, StockObjectsSelectionAndDeferredDelete) {
  Canvas canvas(4, 4);
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
  EXPECT_EQ(GetObjectType(GetStockObject(ANSI_VAR_FONT)), OBJ_FONT);
  // No stock object has the number 9.
  EXPECT_EQ(GetStockObject(9), nullptr);
  // Deleting a stock object reports success but leaves it usable.
  EXPECT_EQ(DeleteObject(GetStockObject(WHITE_BRUSH)), TRUE);
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);

  HPEN pen = CreatePen(PS_DASH, 0, kRed);
  LOGPEN lp{};
  EXPECT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(lp.lopnColor, kRed);
  EXPECT_EQ(SelectObject(canvas.dc(), pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), pen);
  // Deleted while selected: it lives until it is let go.
  EXPECT_EQ(DeleteObject(pen), TRUE);
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  // Selecting another pen completes the pending deletion: the handle then has no type, and a
  // second delete fails.
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetObjectType(pen), 0u);
  EXPECT_EQ(DeleteObject(pen), FALSE);

  // A bitmap can be in one memory context at a time.
  HDC other = CreateCompatibleDC(canvas.dc());
  // The canvas's own context still holds the bitmap, so the second context refuses it.
  EXPECT_EQ(SelectObject(other, canvas.bitmap()), nullptr);
  DeleteDC(other);
  EXPECT_EQ(DeleteDC(other), FALSE);
}

}  // namespace
