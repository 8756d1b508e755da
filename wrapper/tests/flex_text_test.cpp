// The self-fitting text control and the percentage bar, on visible windows of the headless
// display, their pixels read back from the window surfaces.
#include "wrapper/flex_text.h"

#include <gtest/gtest.h>

#include "platform/win/dc.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"
#include "wrapper/label_table.h"
#include "wrapper/mercury.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class CustomControlTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_NE(FlexText_Initialize(), 0);
    ASSERT_NE(Mercury_Initialize(), 0);
    parent_ = Make("parent", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200);
  }
  HWND Flex(const char* text, int id, int width = 200, int height = 60, DWORD style = 0) {
    return CreateWindowEx(0, Label(37), text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                          parent_, menu_from_id(id), nullptr, nullptr);
  }
  // Painted once with the parent, as a bar in a dialog is before it reports progress.
  HWND Bar(int width = 200, int height = 20) {
    HWND bar = CreateWindowEx(0, Label(823), "", WS_CHILD | WS_VISIBLE, 0, 100, width, height,
                              parent_, menu_from_id(101), nullptr, nullptr);
    Pump();
    return bar;
  }
  // Pixels of a colour in a window's client rectangle [x0, x1) × [y0, y1), as the surface shows
  // them now.
  static int Count(HWND w, COLORREF color, int x0, int y0, int x1, int y1) {
    HDC dc = GetDC(w);
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += GetPixel(dc, x, y) == color ? 1 : 0;
    }
    ReleaseDC(w, dc);
    return n;
  }
  static bool NeedsPaint(HWND w) {
    RECT r;
    return GetUpdateRect(w, &r, FALSE) != FALSE;
  }
  HWND parent_ = nullptr;
};

TEST_F(CustomControlTest, FontHeightsFollowThePointSize) {
  HWND t = Flex("Title", 100);
  const struct {
    int points;
    LONG height;
    BOOL bold;
  } cases[] = {{10, -13, FALSE}, {12, -16, TRUE}, {18, -24, TRUE}, {1, -1, FALSE}};
  for (const auto& c : cases) {
    FlexText_SetFont(t, "Times New Roman", c.points, c.bold, TRUE, FALSE);
    LOGFONT lf{};
    ASSERT_GT(GetObject(FlexText_GetFont(t), sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfHeight, c.height) << c.points;
    EXPECT_EQ(lf.lfWeight, c.bold ? 700 : 400);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
  }
  // Handing the font over does not ask for a repaint.
  Pump();
  FlexText_SetFont(t, "Arial", 10, FALSE, FALSE, FALSE);
  EXPECT_FALSE(NeedsPaint(t));
  // A WM_SETFONT with the redraw flag does.
  SendMessage(t, WM_SETFONT, reinterpret_cast<WPARAM>(FlexText_GetFont(t)), TRUE);
  EXPECT_TRUE(NeedsPaint(t));
}

TEST_F(CustomControlTest, TextIsDrawnOnlyWhenThereIsSomeInItsColour) {
  HWND empty = Flex("", 100);
  Pump();
  EXPECT_EQ(Count(empty, kWhite, 0, 0, 200, 60), 200 * 60);

  HWND text = Flex("Family Page", 101, 200, 60);
  FlexText_SetColor(text, kBlue);
  FlexText_SetFont(text, "Arial", 12, TRUE, FALSE, FALSE);
  Pump();
  EXPECT_GT(Count(text, kBlue, 0, 0, 200, 60), 20);

  // Setting the text or the colour repaints nothing by itself.
  FlexText_SetText(text, "");
  FlexText_SetColor(text, RGB(255, 0, 0));
  EXPECT_FALSE(NeedsPaint(text));
  // The control has no background of its own: the parent's shows through.
  InvalidateRect(parent_, nullptr, TRUE);
  Pump();
  EXPECT_EQ(Count(text, kBlue, 0, 0, 200, 60), 0);
}

TEST_F(CustomControlTest, FitHeightGrowsWithTheLinesTheTextNeeds) {
  HWND t = Flex("One line", 100, 120, 10);
  FlexText_SetFont(t, "Arial", 10, FALSE, FALSE, FALSE);
  const int one = FlexText_FitHeight(t);
  EXPECT_GT(one, 8);
  FlexText_SetText(t, "A much longer text that cannot fit on one line of this narrow control");
  const int many = FlexText_FitHeight(t);
  EXPECT_GE(many, 3 * one);
  RECT r{};
  FlexText_FitRect(t, &r);
  EXPECT_EQ(r.bottom - r.top, many);
  EXPECT_LE(r.right - r.left, 120);
}

TEST_F(CustomControlTest, AClickTellsTheParentWithNotificationTwo) {
  HWND t = Flex("click me", 1003);
  message_log().Clear();
  SendMessage(t, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  const auto& entries = message_log().entries();
  int commands = 0;
  for (const LoggedMessage& m : entries) {
    if (m.window != parent_ || m.message != WM_COMMAND) continue;
    ++commands;
    EXPECT_EQ(m.wparam, 0x000203EBu);
    EXPECT_EQ(m.lparam, reinterpret_cast<LPARAM>(t));
  }
  EXPECT_EQ(commands, 1);
}

TEST_F(CustomControlTest, TheBarRepaintsOnlyWhenItGrowsOrFallsToZero) {
  HWND bar = Bar(200, 20);
  Mercury_SetColors(bar, kBlue, kWhite);
  Mercury_SetPercent(bar, 40, 1);
  Pump();
  EXPECT_EQ(Count(bar, kBlue, 0, 0, 80, 2), 160);
  EXPECT_EQ(Count(bar, kWhite, 80, 0, 200, 2), 240);

  Mercury_SetPercent(bar, 50, 1);  // grew: painted at once, no pump needed
  EXPECT_FALSE(NeedsPaint(bar));
  EXPECT_EQ(Count(bar, kBlue, 80, 0, 100, 2), 40);

  Mercury_SetPercent(bar, 60, 1);
  Mercury_SetPercent(bar, 50, 1);  // smaller: stored, not shown
  EXPECT_EQ(Mercury_Percent(bar), 50);
  EXPECT_FALSE(NeedsPaint(bar));
  EXPECT_EQ(Count(bar, kBlue, 100, 0, 120, 2), 40);

  Mercury_SetPercent(bar, 0, 0);  // zero without repainting
  EXPECT_EQ(Mercury_Percent(bar), 0);
  EXPECT_EQ(Count(bar, kBlue, 100, 0, 120, 2), 40);
  Mercury_SetPercent(bar, 30, 1);
  Mercury_SetPercent(bar, 0, 1);  // fell to zero: shown
  EXPECT_EQ(Count(bar, kBlue, 0, 0, 200, 2), 0);

  Mercury_SetPercent(bar, 5, 0);  // no total: nothing changes
  EXPECT_EQ(Mercury_Percent(bar), 0);
}

TEST_F(CustomControlTest, AtFiftyPercentTheTextIsInvertedOnEachHalf) {
  HWND bar = Bar(200, 24);
  Mercury_SetColors(bar, kBlue, kWhite);
  Mercury_SetPercent(bar, 50, 1);
  // The text "50%" straddles the middle: light letters on the blue half, blue ones on the white.
  EXPECT_GT(Count(bar, kWhite, 60, 0, 100, 24), 5);
  EXPECT_GT(40 * 24 - Count(bar, kWhite, 100, 0, 140, 24), 5);
  // Away from the text each half is plain.
  EXPECT_EQ(Count(bar, kBlue, 0, 0, 40, 24), 40 * 24);
  EXPECT_EQ(Count(bar, kWhite, 160, 0, 200, 24), 40 * 24);
}

}  // namespace
