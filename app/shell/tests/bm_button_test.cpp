// Picture buttons and the bitmap control: clicks from the mouse and the space key, auto-repeat
// on the manual clock, check and focus styles, strips built from one picture, and where the
// picture lands on faces of different sizes.
#include "app/shell/controls/bm_button.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/tests/support/bar_fixture.h"
#include "platform/win/button.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kId = 77;

// Mouse and key messages are sent, not posted, so the button has handled each one when the helper
// returns. Commands() lists the WM_COMMAND messages that reached the parent as pairs of wParam and
// lParam.
class BmButtonTest : public BarTest {
 protected:
  // "TestSquare": a 16 x 16 red picture whose top-left pixel is the key colour; "TestPair": a
  // 20 x 20 red image beside its all-white mask; the checked-face pattern.
  std::map<std::string, std::vector<unsigned char>> Pictures() override {
    // x + y is 0 at a single pixel, so "TestSquare" holds 255 red pixels and one of the key
    // colour. The pixel counts in the tests below rely on that.
    return {
        {"TestSquare", rgb_dib(16, 16, [](int x, int y) { return x + y == 0 ? kKey : kRed; })},
        {"TestPair",
         rgb_dib(40, 20, [](int x, int) { return x < 20 ? kRed : RGB(255, 255, 255); })},
        {"BMSelectedBrush", rgb_dib(8, 8, [](int, int) { return RGB(255, 255, 255); })},
        {"Events", rgb_dib(40, 30, [](int, int) { return kRed; })},
        {"TestWide", rgb_dib(40, 30, [](int, int) { return kRed; })},
    };
  }

  // The window text names the picture to load. For a child window the menu argument carries the
  // control id, which comes back in the low word of WM_COMMAND.
  HWND Button(DWORD style, int width = 36, int height = 36, const char* name = "TestSquare") {
    return CreateWindowEx(0, "BMButton", name, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                          parent_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kId)),
                          Instance(), nullptr);
  }

  static void Press(HWND b, int x = 5, int y = 5) {
    SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  }
  static void Move(HWND b, int x, int y) {
    SendMessage(b, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
  }
  static void Release(HWND b, int x = 5, int y = 5) {
    SendMessage(b, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  static bool Down(HWND b) { return (SendMessage(b, BM_GETSTATE, 0, 0) & kBmStateDown) != 0; }
  // Advancing the clock alone delivers nothing: the timer messages that have become due reach the
  // button only through the pump.
  void Wait(DWORD ms) {
    tick_count_advance(ms);
    Pump();
  }
};

TEST_F(BmButtonTest, AClickReachesTheParentOnlyWhenReleasedInside) {
  HWND b = Button(kBmsFromPicture);
  ASSERT_NE(b, nullptr);
  Press(b);
  EXPECT_TRUE(Down(b));
  // The capture keeps mouse messages coming to the button after the pointer has left it, which the
  // dragging below depends on.
  EXPECT_EQ(GetCapture(), b);
  Release(b);
  ASSERT_EQ(Commands().size(), 1u);
  // The low word is the control id and the high word the notification code, 0 being BN_CLICKED.
  EXPECT_EQ(Commands()[0].first, MAKEWPARAM(kId, 0));
  EXPECT_EQ(Commands()[0].second, reinterpret_cast<LPARAM>(b));
  EXPECT_FALSE(Down(b));
  EXPECT_EQ(GetCapture(), nullptr);

  // Dragged out the button comes up; back in it goes down again; let go outside: no click.
  message_log().Clear();
  Press(b);
  // The button is 36 pixels wide, so x = 50 lies past its right edge, and x = -3 further down lies
  // past its left one.
  Move(b, 50, 5);
  EXPECT_FALSE(Down(b));
  Move(b, 6, 6);
  EXPECT_TRUE(Down(b));
  Move(b, -3, 6);
  Release(b, -3, 6);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(BmButtonTest, AHeldAutoRepeatButtonClicksAfterTheDelayThenAtTheRepeatInterval) {
  // The expected counts in the table hold only for an interval of 50 ms. Held for 600 ms, the
  // button clicks at 500, 550 and 600, which makes 3.
  ASSERT_EQ(BmButton_GetRepeatDelay(), 50);
  struct Case {
    const char* what;
    DWORD held_ms;
    std::size_t clicks_while_held;
    std::size_t clicks_after_release;
  } cases[] = {
      {"released before the delay: one click on release", 300, 0, 1},
      {"just before the first repeat", 499, 0, 1},
      {"first repeat at 500 ms, nothing more on release", 500, 1, 1},
      {"then every 50 ms", 600, 3, 3},
  };
  for (const Case& c : cases) {
    HWND b = Button(kBmsFromPicture | kBmsAutoRepeat);
    message_log().Clear();
    Press(b);
    // Small steps let each repeat fall due and be handled in its turn. The minimum shortens the
    // last step so that the hold is exact: 499 ms ends with a step of 9.
    for (DWORD t = 0; t < c.held_ms; t += 10) Wait(std::min<DWORD>(10, c.held_ms - t));
    EXPECT_EQ(Commands().size(), c.clicks_while_held) << c.what;
    Release(b);
    // A timer still running after the release would add about four clicks in this time.
    Wait(200);
    EXPECT_EQ(Commands().size(), c.clicks_after_release) << c.what;
    DestroyWindow(b);
  }
}

TEST_F(BmButtonTest, RepeatsPauseWhileThePointerIsOutsideAndGoOnWhenItComesBack) {
  HWND b = Button(kBmsFromPicture | kBmsAutoRepeat);
  Press(b);
  Wait(500);
  ASSERT_EQ(Commands().size(), 1u);
  Move(b, 80, 5);
  // The pause covers four intervals, so a repeat that ignored the pointer would show.
  Wait(200);
  EXPECT_EQ(Commands().size(), 1u);
  Move(b, 5, 5);
  // One interval is enough after the return: the long first delay does not start again.
  Wait(50);
  EXPECT_EQ(Commands().size(), 2u);
  Release(b);
  EXPECT_EQ(Commands().size(), 2u);
}

TEST_F(BmButtonTest, SpaceClicksOnKeyUpAndCheckStateFollowsOnlyCheckButtons) {
  HWND plain = Button(kBmsFromPicture);
  SendMessage(plain, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_TRUE(Down(plain));
  // The key going down only presses the face; the click waits for the key to come up, as with the
  // mouse.
  EXPECT_TRUE(Commands().empty());
  SendMessage(plain, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(Commands().size(), 1u);
  SendMessage(plain, WM_KEYDOWN, 'A', 0);
  SendMessage(plain, WM_KEYUP, 'A', 0);
  EXPECT_EQ(Commands().size(), 1u);

  SendMessage(plain, BM_SETCHECK, 1, 0);
  // Without the check style the button ignores the request and goes on reporting 0.
  EXPECT_EQ(SendMessage(plain, BM_GETCHECK, 0, 0), 0);
  HWND check = Button(kBmsFromPicture | kBmsCheck);
  SendMessage(check, BM_SETCHECK, 1, 0);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), 1);
  // A click does not toggle it.
  Press(check);
  // The check state changes only through BM_SETCHECK, so an owner that wants a toggle has to set
  // it when the click arrives.
  Release(check);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), 1);
}

TEST_F(BmButtonTest, ANoFocusButtonPassesTheFocusToItsParent) {
  HWND keeps = Button(kBmsFromPicture);
  HWND passes = Button(kBmsFromPicture | kBmsNoFocus);
  SetFocus(keeps);
  EXPECT_EQ(GetFocus(), keeps);
  SetFocus(passes);
  EXPECT_EQ(GetFocus(), parent_);
  Press(passes);
  Release(passes);
  EXPECT_EQ(GetFocus(), parent_);
}

TEST_F(BmButtonTest, LosingTheCaptureMidPressEndsThePressWithoutAClick) {
  HWND first = Button(kBmsFromPicture);
  HWND second = Button(kBmsFromPicture);
  Press(first);
  SetCapture(parent_);  // a menu or a dialog takes the mouse
  EXPECT_FALSE(Down(first));
  ReleaseCapture();
  // This release belongs to a press that has already ended, so it must not count as a click.
  Release(first);
  EXPECT_TRUE(Commands().empty());
  // No button is left tracking: the next one hears the mouse.
  Press(second);
  Release(second);
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(BmButtonTest, ThePictureIsDoubledCentredOrShrunkByTheFaceSize) {
  struct Case {
    int width, height;
    // The last number is the pixel count, which is not compared here. At 36 pixels the doubled
    // picture leaves 36 - 32 = 4, so it starts at 2. At 35 it stays at 16 and starts at (35 - 16)
    // / 2 = 9 across and (36 - 16) / 2 = 10 down.
    ColorBox expect;
  } cases[] = {
      {36, 36, {2, 2, 34, 34, 0}},   // room for twice 16 inside the edges: 32 x 32
      {35, 36, {9, 10, 25, 26, 0}},  // one pixel short: 16 x 16, centred
      {12, 12, {0, 0, 12, 12, 0}},   // smaller than the picture: shrunk over the face
  };
  for (const Case& c : cases) {
    HWND b = Button(kBmsFromPicture, c.width, c.height);
    // The key-coloured corner pixel does not shrink the box, since the rest of its row and column
    // is red.
    const ColorBox red = box_of(*Render(b), kRed);
    EXPECT_EQ(red.left, c.expect.left) << c.width << "x" << c.height;
    EXPECT_EQ(red.top, c.expect.top) << c.width << "x" << c.height;
    EXPECT_EQ(red.right, c.expect.right) << c.width << "x" << c.height;
    EXPECT_EQ(red.bottom, c.expect.bottom) << c.width << "x" << c.height;
    DestroyWindow(b);
  }
}

TEST_F(BmButtonTest, APictureOfTheCaptionTableGetsItsCaptionDrawnInBlackAndOthersNone) {
  // "Events" is a row of the caption table; "TestWide", the same picture, is not.
  HWND captioned = Button(kBmsFromPicture | kBmsCaption, 44, 34, "Events");
  // A face of 44 x 34 leaves 2 pixels on each side of the 40 x 30 picture, so it is neither
  // doubled nor shrunk.
  HWND plain = Button(kBmsFromPicture | kBmsCaption, 44, 34, "TestWide");
  ASSERT_NE(captioned, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_GT(box_of(*Render(captioned), RGB(0, 0, 0)).count,
            box_of(*Render(plain), RGB(0, 0, 0)).count + 10)
      << "the caption's black ink over the edges both have";
  DestroyWindow(captioned);
  DestroyWindow(plain);
}

TEST_F(BmButtonTest, FacesShowTheirStateInEdgesImageAndColours) {
  // A width of 35 keeps the picture at its single size with its corner at (9, 10), the position
  // the pixel checks below are built on.
  HWND b = Button(kBmsFromPicture | kBmsCheck, 35, 36);
  {
    auto up = Render(b);
    EXPECT_EQ(up->At(0, 0), Color(32525)) << "raised: light top-left";
    EXPECT_EQ(up->At(34, 35), Color(32527)) << "raised: dark bottom-right";
    // (8, 9) is the pixel diagonally outside the picture's corner.
    EXPECT_EQ(up->At(8, 9), Color(32528)) << "the face around the picture";
    EXPECT_EQ(box_of(*up, kRed).left, 9);
    // The key-coloured pixel shows the face, not the key colour.
    EXPECT_EQ(box_of(*up, kKey).count, 0);
    // This is where the picture's key-coloured pixel lands.
    EXPECT_EQ(up->At(9, 10), Color(32528));
  }
  SendMessage(b, BM_SETCHECK, 1, 0);
  {
    auto checked = Render(b);
    EXPECT_EQ(checked->At(0, 0), Color(32527)) << "sunken: dark top-left";
    EXPECT_EQ(box_of(*checked, kRed).left, 10) << "the picture moves one pixel";
    // The point lies left of the picture, where only the face itself is drawn.
    EXPECT_EQ(checked->At(5, 20), RGB(255, 255, 255)) << "the checked face pattern";
  }
  EnableWindow(b, FALSE);
  {
    auto disabled = Render(b);
    EXPECT_EQ(box_of(*disabled, kRed).count, 0);
    // The rectangle is the place of the unmoved picture, although the button is still checked. Of
    // its 256 pixels all but the key-coloured one turn grey, which gives 255.
    EXPECT_EQ(disabled->Count(Color(29996), 9, 10, 25, 26), 16 * 16 - 1) << "a grey shape";
    EXPECT_EQ(disabled->At(0, 0), Color(32525)) << "a disabled checked button is raised";
  }
}

TEST_F(BmButtonTest, ANewNameRebuildsTheStripAndAMissingPictureFailsTheCreation) {
  HWND b = Button(kBmsFromPicture, 36, 36, "");
  EXPECT_EQ(box_of(*Render(b), kRed).count, 0) << "no picture without a name";
  EXPECT_EQ(BmButton_SetText(b, "TestSquare"), 1);
  // Doubling turns the one key pixel into a block of 2 x 2, so 1024 - 4 = 1020 red pixels remain.
  EXPECT_EQ(box_of(*Render(b), kRed).count, 32 * 32 - 4) << "all but the doubled key pixel";
  // Setting the name it already has changes nothing and answers 0.
  EXPECT_EQ(BmButton_SetText(b, "TestSquare"), 0);

  // Clearing first makes sure the code read below comes from this creation; clearing again
  // afterwards keeps it from reaching a later test.
  ErrorClear();
  EXPECT_EQ(Button(kBmsFromPicture, 36, 36, "NoSuchPicture"), nullptr);
  EXPECT_EQ(ErrorGet(), kErrBitmapLoad);
  ErrorClear();
}

TEST_F(BmButtonTest, ClicksGoToTheNotifyTargetWhenOneIsSet) {
  HWND b = BmButton_Create(parent_, "TestSquare", 0, 0, 36, 36, kId, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(IsWindowVisible(b));
  // The low 16 bits of a window style belong to the control class, so the mask drops WS_CHILD,
  // WS_VISIBLE and the other general styles.
  EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & 0xFFFF, static_cast<LONG>(kBmsFromPicture | kBmsNoFocus));
  HWND other = Make("other", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent_);
  BmButton_SetNotifyTarget(b, other);
  Press(b);
  Release(b);
  // The target takes the place of the parent and does not merely hear the click as well. Setting
  // it back to null returns the clicks to the parent.
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(message_log().Count(other, WM_COMMAND), 1);
  BmButton_SetNotifyTarget(b, nullptr);
  Press(b);
  Release(b);
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(BmButtonTest, TheBitmapControlShowsItsImageThroughItsMaskAndReportsClicksWhenAsked) {
  HWND big = CreateWindowEx(0, "GVXClassBmpCtrl", "TestPair", WS_CHILD | WS_VISIBLE, 0, 0, 30, 30,
                            parent_, reinterpret_cast<HMENU>(5), Instance(), nullptr);
  ASSERT_NE(big, nullptr);
  // "TestPair" is 40 pixels wide, but its right half is the mask, so the image shown is 20 x 20
  // and starts at (30 - 20) / 2 = 5. The all-white mask lets all 400 pixels through.
  const ColorBox centred = box_of(*Render(big), kRed);
  EXPECT_EQ(centred.left, 5);
  EXPECT_EQ(centred.count, 20 * 20);
  HWND small = CreateWindowEx(0, "GVXClassBmpCtrl", "TestPair", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                              parent_, reinterpret_cast<HMENU>(6), Instance(), nullptr);
  EXPECT_EQ(box_of(*Render(small), kRed).count, 10 * 10) << "shrunk into the client area";

  SendMessage(big, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  // The pump delivers a report that might have been posted, so an empty list means none was made.
  Pump();
  EXPECT_TRUE(Commands().empty());
  HWND reporting =
      CreateWindowEx(0, "GVXClassBmpCtrl", "TestPair", WS_CHILD | WS_VISIBLE | kBmCtrlReportClicks,
                     0, 0, 30, 30, parent_, reinterpret_cast<HMENU>(7), Instance(), nullptr);
  SendMessage(reporting, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  Pump();
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].first, 7u);
  EXPECT_EQ(BmCtrl_SetText(reporting, ""), 1);
  EXPECT_EQ(box_of(*Render(reporting), kRed).count, 0);
}

}  // namespace
