/*
 * Checks the window helpers, the scroll position conversions and the superclass table against
 * small windows made by the test fixture. A replaceable message handler plays the receiving window
 * procedure, so a test can raise an error while a message is being handled and watch where it
 * surfaces. Two channels matter throughout: the code a frame's Run returns when work unwinds, and
 * the pending error that ErrorGet reports afterwards. The superclass tests share one global index,
 * which must be assigned before a window of that class is created.
 */
#include "wrapper/window_wrappers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/superclass.h"

namespace {

constexpr UINT kRaise = WM_USER + 1;

class WindowWrapperTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ErrorClear();
    // Error puts up a message box, so each one is answered here without a user.
    set_message_box_answerer(
        [](HWND, LPCSTR, LPCSTR, UINT type) { return message_box_cancel_answer(type); });
    // kRaise: the window procedure raises the code in wParam inside its own frame, as the
    // wrapper's class procedures do, so that the error stays pending when the send returns.
    set_message_handler([](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      if (m != kRaise) return std::nullopt;
      ErrorFrame frame;
      frame.Run([&] { Error(static_cast<ErrorCode>(wp), 0); });
      // The tests look for this 7 to tell that the send returned normally with the receiver's own
      // result.
      return 7;
    });
  }
  void TearDown() override {
    ErrorClear();
    set_message_box_answerer(nullptr);
    WindowTest::TearDown();
  }
};

TEST_F(WindowWrapperTest, AnErrorRaisedInTheReceiverCarriesOnInTheSenderOnlyWhenItIsNew) {
  HWND w = Make("w", WS_POPUP, 0, 0, 50, 50);
  ErrorFrame frame;
  // Nothing is pending before the send. The receiver's frame catches 512 and leaves it pending,
  // and the send raises it again on this side, so the outer frame reports it.
  EXPECT_EQ(frame.Run([&] { Window_SendMessage(w, kRaise, 512, 0); }), 512);
  EXPECT_EQ(ErrorGet(), 512);

  // Already pending: the receiver's error is no news, and the send returns its answer.
  ErrorClear();
  ErrorSet(620);
  LRESULT answer = 0;
  ErrorFrame frame2;
  EXPECT_EQ(frame2.Run([&] { answer = Window_SendMessage(w, kRaise, 512, 0); }), 0);
  EXPECT_EQ(answer, 7);
  // The older code survives: 512 does not replace 620.
  EXPECT_EQ(ErrorGet(), 620);
}

TEST_F(WindowWrapperTest, DestroyClearsTheVariableAndCarriesAnErrorOfTheTeardown) {
  HWND none = nullptr;
  EXPECT_EQ(Window_Destroy(&none), 0);
  EXPECT_EQ(none, nullptr);

  HWND w = Make("w", WS_POPUP, 0, 0, 50, 50);
  // Window_Destroy clears the variable it is given, so a copy of the handle is needed to ask
  // whether the window is gone.
  HWND keep = w;
  EXPECT_EQ(Window_Destroy(&w), 0);
  EXPECT_EQ(w, nullptr);
  EXPECT_FALSE(IsWindow(keep));

  // Takes the place of the handler from SetUp for the rest of this test.
  set_message_handler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY) {
      ErrorFrame frame;
      frame.Run([] { Error(513, 0); });
    }
    return std::nullopt;
  });
  HWND v = Make("v", WS_POPUP, 0, 0, 50, 50);
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([&] { Window_Destroy(&v); }), 513);
  // The variable is cleared even though the call left by unwinding.
  EXPECT_EQ(v, nullptr);
}

TEST_F(WindowWrapperTest, PositionsAreInTheReferenceWindowsClientCoordinates) {
  // The offsets add up through the parents: the child at (5, 6) in a panel at (20, 30) lies at
  // (25, 36) in the top window, and its height of 20 puts its bottom at 56.
  HWND top = Make("top", WS_POPUP | WS_VISIBLE, 100, 50, 400, 300);
  HWND panel = Make("panel", WS_CHILD | WS_VISIBLE, 20, 30, 200, 150, top);
  HWND child = Make("child", WS_CHILD | WS_VISIBLE, 5, 6, 40, 20, panel);

  RECT r{};
  Window_Position(child, nullptr, &r);  // the parent's coordinates
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
  EXPECT_EQ(r.right, 45);
  Window_Position(child, top, &r);
  EXPECT_EQ(r.left, 25);
  EXPECT_EQ(r.top, 36);
  Window_Position(top, nullptr, &r);  // no parent: the screen
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(Window_Top(child, top), 36);
  EXPECT_EQ(Window_Bottom(child, top), 56);
  EXPECT_EQ(Window_Width(panel), 200);
  EXPECT_EQ(Window_Height(panel), 150);

  POINT p{1, 2};
  Point_WindowToParent(child, &p);
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 8);

  // Moves by an offset instead of to a position: (5, 6) becomes (15, 4) and the size stays.
  Window_ShiftMove(child, 10, -2, FALSE);
  Window_Position(child, nullptr, &r);
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.right - r.left, 40);

  // Empties the update region first, so that the rectangle read below comes from the invalidation
  // alone: the child's area in panel coordinates, with its bottom at 4 + 20 = 24.
  ValidateRect(panel, nullptr);
  Window_InvalidateRel(panel, child, FALSE, FALSE);
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(panel, &update, FALSE));
  EXPECT_EQ(update.left, 15);
  EXPECT_EQ(update.bottom, 24);
}

TEST_F(WindowWrapperTest, TextTokensAreExpandedInTheWindowText) {
  HWND w = Make("w", WS_POPUP, 0, 0, 50, 50);
  SetWindowText(w, "About #A");
  Window_ReplaceTextTokens(w);
  char text[64];
  Window_GetText(w, text, sizeof text);
  EXPECT_EQ(std::string(text).find('#'), std::string::npos) << text;
}

TEST(ScrollConversionTest, ProportionalPositions) {
  // The first conversion scales by (maximum - page) / maximum, the second by the inverse, and
  // fractions are dropped: 62.5 gives 62. In the last row the products exceed 32 bits and the way
  // back would be 4000000000, so it stops at the largest int.
  const struct {
    int position, maximum, page, to, from;
  } cases[] = {
      {50, 100, 20, 40, 62},  // 50 × 80 / 100; 50 / 80 × 100
      {40, 100, 20, 32, 50},  // and 40 back is 50
      {0, 0, 0, 0, 0},        // maximum 0 and maximum = page
      {7, 10, 10, 0, 0},      // nothing to scroll
      {2000000000, 2000000000, 1000000000, 1000000000, 2147483647},  // stops at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GVX_ConvertScrollPosToProportional(c.position, c.maximum, c.page), c.to)
        << c.position << " " << c.maximum << " " << c.page;
    EXPECT_EQ(GVX_ConvertScrollPosFromProportional(c.position, c.maximum, c.page), c.from)
        << c.position << " " << c.maximum << " " << c.page;
  }
}

TEST_F(WindowWrapperTest, SetScrollInfoReplacesOnlyTheSelectedParts) {
  HWND w = Make("w", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 100);
  // The values are too large for 16 bits, so a position cut to a message's word would show. With
  // this range and page the highest position is 3000000 - 100000 + 1 = 2900001.
  EXPECT_EQ(GVX_SetScrollInfo(w, SB_VERT, 1000, 0, 3000000, 100000,
                              kScrollSetPosition | kScrollSetRange | kScrollSetPage, FALSE),
            1000);
  // The range of -5 to -5 and the page of 7 must be ignored, because the flags select the position
  // alone.
  EXPECT_EQ(GVX_SetScrollInfo(w, SB_VERT, 2500000, -5, -5, 7, kScrollSetPosition, FALSE), 2500000);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &info));
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, 3000000);
  EXPECT_EQ(info.nPage, 100000u);
  EXPECT_EQ(GVX_GetScrollPos(w, SB_VERT), 2500000);
  // Past the end: the position is kept within the range less the page.
  EXPECT_EQ(GVX_SetScrollInfo(w, SB_VERT, 2950000, 0, 0, 0, kScrollSetPosition, FALSE), 2900001);
  EXPECT_EQ(GVX_GetScrollPos(nullptr, SB_VERT), 0);
}

// ---- Superclasses ----

int g_superclass = 0;

// Answers one message itself and hands the rest to the base class through the index, which is read
// afresh for each message.
LRESULT super_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 2) return 42;
  return SuperClass_WndProc(g_superclass, w, m, wp, lp);
}

TEST_F(WindowWrapperTest, SuperclassesHandOnToTheBaseAndKeepItsExtraBytes) {
  WNDCLASS base{};
  ASSERT_TRUE(GetClassInfo(nullptr, kClass, &base));
  // A base with extra bytes of its own.
  WNDCLASS wc = base;
  // Keeps the logging window procedure copied from the fixture's class, so messages handed on can
  // be observed.
  wc.lpszClassName = "TestLoggedWithBytes";
  wc.cbWndExtra = 12;
  wc.cbClsExtra = 4;
  ASSERT_NE(RegisterClass(&wc), 0);

  // The superclass asks for 8 class bytes and 16 window bytes of its own. They follow the base's,
  // so they start at offsets 4 and 12 and the totals are 12 and 28.
  g_superclass =
      SuperClass_Register("TestSuper", "TestLoggedWithBytes", CS_DBLCLKS, 8, 16, super_proc);
  ASSERT_GT(g_superclass, 0);
  // Registering the same name again returns the existing index, even with a different style.
  EXPECT_EQ(SuperClass_Register("TestSuper", "TestLoggedWithBytes", 0, 8, 16, super_proc),
            g_superclass);
  EXPECT_EQ(SuperClass_WindowDataOffset(g_superclass), 12);
  EXPECT_EQ(SuperClass_ClassDataOffset(g_superclass), 4);

  HWND w = CreateWindowEx(0, "TestSuper", "s", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
  ASSERT_NE(w, nullptr);
  message_log().Name(w, "s");
  EXPECT_EQ(GetClassLong(w, GCL_CBWNDEXTRA), 28u);
  EXPECT_EQ(GetClassLong(w, GCL_CBCLSEXTRA), 12u);
  EXPECT_EQ(SendMessage(w, WM_USER + 2, 0, 0), 42);
  // Handed on: the base procedure (the logging one) sees it.
  EXPECT_EQ(SendMessage(w, kRaise, 0, 0), 7);
  EXPECT_GE(message_log().Count(w, WM_CREATE), 1);

  // An error in the base procedure is absorbed there and stays pending.
  set_message_handler([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Raised without a frame in the handler, unlike kRaise, so SuperClass_WndProc has to catch it.
    // The send then returns 0 and 514 is left pending.
    if (m == WM_USER + 3) Error(514, 0);
    return std::nullopt;
  });
  ErrorFrame frame;
  LRESULT answer = -1;
  EXPECT_EQ(frame.Run([&] { answer = SendMessage(w, WM_USER + 3, 0, 0); }), 0);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(ErrorGet(), 514);
  DestroyWindow(w);
}

TEST_F(WindowWrapperTest, TheSuperclassTableRefusesTheThirtyFourthEntry) {
  int last = 0;
  ErrorCode code = 0;
  // The limit of 40 merely keeps the loop finite; the first refusal ends it. The refused call
  // unwinds before its assignment, so last keeps the index of the last successful registration.
  for (int i = 0; i < 40 && code == 0; ++i) {
    const std::string name = "TestMany" + std::to_string(i);
    ErrorFrame frame;
    code =
        frame.Run([&] { last = SuperClass_Register(name.c_str(), kClass, 0, 0, 0, super_proc); });
  }
  EXPECT_EQ(code, kErrTooManySuperClasses);
  EXPECT_EQ(last, kMaxSuperClasses);
  // An index past the table gives offset 0.
  EXPECT_EQ(SuperClass_WindowDataOffset(kMaxSuperClasses + 1), 0);
}

}  // namespace
