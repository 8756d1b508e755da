// Painting: update regions and when WM_PAINT comes, erasing with the class brush, clipping to the
// update region and to other windows, UpdateWindow, WM_SETREDRAW, scrolling pixels, the frame,
// the caret and saving a window as PNG. Pixels are read back through a window context.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/win/caret.h"
#include "platform/win/dc.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/region.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "support/window_fixture.h"

namespace {

using ::testing::ElementsAre;

// Pixel and Fill work outside WM_PAINT with a context of their own, so they neither need nor
// change the update region. The tests pump first, so that the painting left from creating the
// windows cannot overwrite what they draw or add to the counts.
class WindowPaintTest : public WindowTest {
 protected:
  // The colour of a client pixel (or, with whole, a window pixel) as it is on the surface.
  static COLORREF Pixel(HWND w, int x, int y, bool whole = false) {
    // The window context has its origin at the corner of the frame and the client context at the
    // corner of the client area, so the same x and y mean different pixels.
    HDC dc = whole ? GetWindowDC(w) : GetDC(w);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  }
  // Clipping to other windows applies here as in any client context. The right and bottom edges of
  // the rectangle are not filled.
  static void Fill(HWND w, const RECT& r, COLORREF color) {
    HDC dc = GetDC(w);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(w, dc);
  }
};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST_F(WindowPaintTest, BackgroundIsErasedWithTheClassBrush) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  Pump();
  EXPECT_EQ(Pixel(w, 5, 5), GetSysColor(COLOR_WINDOW));
  // The brush belongs to the system, so it is not deleted after use.
  SetClassLongPtr(w, GCLP_HBRBACKGROUND,
                  reinterpret_cast<std::intptr_t>(GetSysColorBrush(COLOR_3DFACE)));
  // FALSE still brings a WM_PAINT, but without an erase the old background stays although the
  // class brush is now another.
  InvalidateRect(w, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Pixel(w, 5, 5), GetSysColor(COLOR_WINDOW)) << "no erase asked: nothing changed";
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  EXPECT_EQ(Pixel(w, 5, 5), GetSysColor(COLOR_3DFACE));
}

TEST_F(WindowPaintTest, PaintingIsClippedToTheUpdateRegion) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  Pump();
  RECT painted{};
  // Neither TRUE nor FALSE, so the check for FALSE fails if the handler never ran.
  BOOL erase_asked = -1;
  set_message_handler([&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // A result other than zero says the background is done, so BeginPaint reports fErase as FALSE
    // although the erase was asked for.
    if (m == WM_ERASEBKGND) return 1;  // erased already, as far as the system knows
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    painted = ps.rcPaint;
    erase_asked = ps.fErase;
    // Covers the whole client area on purpose. The context from BeginPaint lets through x 10 to 20
    // and y 5 to 15, so the pixel at (12, 7) turns red and the one at (25, 7) does not.
    RECT all{0, 0, 40, 30};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &all, red);
    DeleteObject(red);
    EndPaint(h, &ps);
    return 0;
  });
  const RECT part{10, 5, 20, 15};
  InvalidateRect(w, &part, TRUE);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
  EXPECT_EQ(update.left, 10);
  Pump();
  EXPECT_EQ(painted.left, 10);
  EXPECT_EQ(painted.bottom, 15);
  EXPECT_EQ(erase_asked, FALSE);
  EXPECT_EQ(Pixel(w, 12, 7), kRed);
  EXPECT_EQ(Pixel(w, 25, 7), GetSysColor(COLOR_WINDOW));
  // BeginPaint has emptied the update region; a handler that skipped it would be sent WM_PAINT
  // again and again.
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));

  // Validating takes parts away; the region can be read back.
  InvalidateRect(w, nullptr, FALSE);
  ValidateRect(w, &part);
  // GetUpdateRgn fills a region that already exists, so an empty one is made first. The client
  // area with a hole in it takes several rectangles, hence COMPLEXREGION.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(w, region, FALSE), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(region, 12, 7));
  EXPECT_TRUE(PtInRegion(region, 30, 7));
  DeleteObject(region);
}

TEST_F(WindowPaintTest, ParentsPaintBeforeChildrenAndClipChildrenKeepsThemOut) {
  HWND main = Make("main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, main, 1);
  Pump();
  message_log().Clear();
  InvalidateRect(main, nullptr, TRUE);
  Pump();
  // Without WS_CLIPCHILDREN, invalidating the parent invalidates the child under the same area,
  // and the child paints second, over the parent's background.
  EXPECT_THAT(message_log().Trace({WM_PAINT}), ElementsAre("main:WM_PAINT", "child:WM_PAINT"));

  SetWindowLong(
      main, GWL_STYLE,
      static_cast<LONG>(GetWindowLong(main, GWL_STYLE)) | static_cast<LONG>(WS_CLIPCHILDREN));
  message_log().Clear();
  InvalidateRect(main, nullptr, TRUE);
  Pump();
  EXPECT_THAT(message_log().Trace({WM_PAINT}), ElementsAre("main:WM_PAINT"));
  // And the parent's drawing stays out of the child.
  Fill(child, RECT{0, 0, 30, 30}, kBlue);
  // Filled after the child: if the parent's drawing were not clipped, the child's blue would now
  // be red.
  Fill(main, RECT{0, 0, 100, 100}, kRed);
  EXPECT_EQ(Pixel(child, 5, 5), kBlue);
  EXPECT_EQ(Pixel(main, 5, 5), kRed);
}

TEST_F(WindowPaintTest, SiblingsInFrontClipThoseBehind) {
  HWND main = Make("main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND behind = Make("behind", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 60, 60, main, 1);
  HWND front = Make("front", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 30, 30, 60, 60, main, 2);
  // Sets the order outright, so that the test does not rest on where new children are placed. The
  // flags make the zero position and size ignored.
  SetWindowPos(front, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Pump();
  Fill(front, RECT{0, 0, 60, 60}, kBlue);
  // The two overlap from 30 to 60. The window behind draws last, so the blue at (40, 40) survives
  // only through clipping.
  Fill(behind, RECT{0, 0, 60, 60}, kRed);
  EXPECT_EQ(Pixel(main, 40, 40), kBlue);
  EXPECT_EQ(Pixel(main, 10, 10), kRed);
}

TEST_F(WindowPaintTest, UpdateWindowPaintsNowAndRedrawCanBeSwitchedOff) {
  HWND main = Make("main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, main, 1);
  Pump();
  message_log().Clear();
  InvalidateRect(main, nullptr, TRUE);
  // Sends WM_PAINT straight to the windows without going through the queue, which is why no paint
  // message is left to find afterwards.
  UpdateWindow(main);
  EXPECT_THAT(message_log().Trace({WM_PAINT}), ElementsAre("main:WM_PAINT", "child:WM_PAINT"));
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));

  SendMessage(main, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(main, nullptr, TRUE);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  // Switching drawing on again is followed by a new invalidation, so the test does not depend on
  // what became of the one made while it was off.
  SendMessage(main, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(main, nullptr, TRUE);
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  (void)child;
}

TEST_F(WindowPaintTest, ShowingMovingAndHidingInvalidateWhatChanged) {
  HWND main = Make("main", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Make("child", WS_CHILD, 10, 10, 30, 30, main, 1);
  Pump();
  message_log().Clear();
  ShowWindow(child, SW_SHOW);
  Pump();
  EXPECT_EQ(message_log().Count(child, WM_PAINT), 1);
  message_log().Clear();
  // The child leaves the square from 10 to 40 for the one from 50 to 80, so the parent has to
  // paint where it was.
  MoveWindow(child, 50, 50, 30, 30, TRUE);
  Pump();
  EXPECT_EQ(message_log().Count(child, WM_PAINT), 1);
  EXPECT_EQ(message_log().Count(main, WM_PAINT), 1) << "the place it left is drawn again";
  message_log().Clear();
  ShowWindow(child, SW_HIDE);
  Pump();
  EXPECT_EQ(message_log().Count(child, WM_PAINT), 0);
  EXPECT_EQ(message_log().Count(main, WM_PAINT), 1);
}

TEST_F(WindowPaintTest, ScrollingMovesPixelsAndInvalidatesWhatIsUncovered) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
  Pump();
  Fill(w, RECT{0, 0, 40, 20}, kRed);
  Fill(w, RECT{0, 20, 40, 40}, kBlue);
  RECT uncovered{};
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // The red half now ends at 10 and the blue runs from 10 to 30, so row 12 shows what was in row
  // 22. The strip from 30 to 40 has no source and is a single rectangle, hence SIMPLEREGION.
  EXPECT_EQ(ScrollWindowEx(w, 0, -10, nullptr, nullptr, region, &uncovered, SW_INVALIDATE),
            SIMPLEREGION);
  EXPECT_EQ(uncovered.top, 30);
  EXPECT_EQ(uncovered.bottom, 40);
  EXPECT_TRUE(PtInRegion(region, 5, 35));
  EXPECT_EQ(Pixel(w, 5, 5), kRed);
  EXPECT_EQ(Pixel(w, 5, 12), kBlue) << "the blue half moved up by 10";
  RECT update;
  ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
  EXPECT_EQ(update.top, 30);
  DeleteObject(region);
  // Scrolling a part to the right.
  ValidateRect(w, nullptr);
  Fill(w, RECT{0, 0, 10, 40}, kRed);
  Fill(w, RECT{10, 0, 40, 40}, kBlue);
  const RECT part{0, 0, 20, 40};
  // Red moves from 0 to 10 over to 5 to 15, so column 12 is red, and column 17 shows the blue that
  // was at 12. Columns 0 to 5 are uncovered.
  ScrollWindowEx(w, 5, 0, &part, &part, nullptr, &uncovered, 0);
  EXPECT_EQ(Pixel(w, 12, 5), kRed);
  EXPECT_EQ(Pixel(w, 17, 5), kBlue);
  EXPECT_EQ(Pixel(w, 22, 5), kBlue) << "outside the clip nothing moved";
  EXPECT_EQ(uncovered.left, 0);
  EXPECT_EQ(uncovered.right, 5);
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE)) << "without SW_INVALIDATE nothing is invalid";
}

TEST_F(WindowPaintTest, FrameShowsCaptionColoursByActivation) {
  HWND a = Make("Alpha", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND b = Make("Beta", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 0, 300, 200);
  Pump();
  const int frame = GetSystemMetrics(SM_CXFRAME);
  const int y = frame + 3;
  const int x = 200;  // past the title, before the buttons
  EXPECT_EQ(Pixel(b, x, y, true), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(Pixel(a, x, y, true), GetSysColor(COLOR_INACTIVECAPTION));
  SetActiveWindow(a);
  Pump();
  EXPECT_EQ(Pixel(a, x, y, true), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(Pixel(b, x, y, true), GetSysColor(COLOR_INACTIVECAPTION));
  // The outermost frame pixel is the raised edge's light colour.
  EXPECT_EQ(Pixel(a, 0, 100, true), GetSysColor(COLOR_3DLIGHT));
  // The title's text is drawn in the caption: some pixels of the caption text colour.
  int text = 0;
  for (int px = frame; px < 80; ++px) {
    for (int py = frame; py < frame + 18; ++py) {
      // Counts exact matches alone, so pixels blended at the edges of letters are left out; the
      // limit below is low for that reason.
      if (Pixel(a, px, py, true) == GetSysColor(COLOR_CAPTIONTEXT)) ++text;
    }
  }
  EXPECT_GT(text, 10);
}

TEST_F(WindowPaintTest, CaretInvertsItsPlaceAndStepsAsideForPainting) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
  Pump();
  const COLORREF white = GetSysColor(COLOR_WINDOW);
  // A null bitmap gives a solid block, here 2 by 10 pixels. At (5, 5) it covers columns 5 and 6,
  // so column 8 is outside it.
  ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
  SetCaretPos(5, 5);
  EXPECT_FALSE(caret_showing()) << "a new caret starts hidden";
  EXPECT_EQ(Pixel(w, 5, 5), white);
  ShowCaret(w);
  EXPECT_TRUE(caret_showing());
  EXPECT_EQ(Pixel(w, 5, 5), RGB(0, 0, 0));
  HideCaret(w);
  // Hiding adds up, so as many calls to ShowCaret are needed as there were to HideCaret.
  HideCaret(w);
  ShowCaret(w);
  EXPECT_FALSE(caret_showing()) << "hidden twice needs showing twice";
  ShowCaret(w);
  // Painting over the caret does not leave a stale inverted block behind.
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  EXPECT_TRUE(caret_showing());
  EXPECT_EQ(Pixel(w, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(w, 8, 5), white);
  SetCaretPos(20, 5);
  // The old place is inverted back to white before the caret is drawn at the new one.
  EXPECT_EQ(Pixel(w, 5, 5), white);
  EXPECT_EQ(Pixel(w, 20, 5), RGB(0, 0, 0));
  POINT p;
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 20);
  DestroyCaret();
  EXPECT_EQ(Pixel(w, 20, 5), white);
  // There is no caret left to show.
  EXPECT_FALSE(ShowCaret(w));
}

TEST_F(WindowPaintTest, AnExceptionOutOfWmPaintEndsThePaintItBegan) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
  Pump();
  CreateCaret(w, nullptr, 2, 10);
  ShowCaret(w);
  ASSERT_TRUE(caret_showing());
  set_message_handler([](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      // Leaves the handler before EndPaint. BeginPaint has hidden the caret, so whether it shows
      // again tells if someone ended the paint on the way out.
      throw std::runtime_error("while painting");
    }
    return std::nullopt;
  });
  InvalidateRect(w, nullptr, TRUE);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_THROW(DispatchMessage(&msg), std::runtime_error);
  EXPECT_TRUE(caret_showing()) << "the caret came back: the paint was ended";
  // The same again for a paint sent directly, which does not pass through DispatchMessage in the
  // test.
  InvalidateRect(w, nullptr, TRUE);
  EXPECT_THROW(UpdateWindow(w), std::runtime_error);
  EXPECT_TRUE(caret_showing());
  // With the handler gone, default handling paints the window. The empty update region shows that
  // the two broken paints left nothing behind that blocks a normal one.
  set_message_handler(nullptr);
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
}

TEST_F(WindowPaintTest, SavesAWindowAsPng) {
  HWND w = Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 120, 90);
  Pump();
  const std::string path = std::string(GVX_BINARY_DIR) + "/window_paint_test.png";
  // A file from an earlier run must not be able to pass the checks below.
  std::remove(path.c_str());
  ASSERT_TRUE(window_save_png(w, path.c_str()));
  std::ifstream file(path, std::ios::binary);
  // Enough to reach the size: 8 bytes of signature, 4 of chunk length and 4 of chunk type put the
  // width at 16 and the height at 20.
  unsigned char header[24] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  ASSERT_EQ(header[1], 'P');
  // PNG stores numbers with the highest byte first, so a width of 120 is the bytes 0, 0, 0, 0x78.
  const auto be32 = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  EXPECT_EQ(be32(16), 120);
  EXPECT_EQ(be32(20), 90);
}

}  // namespace
