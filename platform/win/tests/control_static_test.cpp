// Static controls: where their text goes by style, frames and rectangles, images and their sizes,
// mouse clicks with and without SS_NOTIFY, colours from the parent and grey disabled text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win/bitmap.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/icon.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/static_control.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "support/control_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Most of these tests draw a control and look at the pixels, since a static has little other state
// to ask for.
class StaticTest : public ControlTest {
 protected:
  // Controls made here share one place on the parent, at 10, 10. Where two must not overlap, the
  // tests call Control with places of their own.
  HWND Static(const char* text, DWORD style, int id, int w = 120, int h = 40) {
    return Control("static", text, style, 10, 10, w, h, id);
  }
  // Leftmost and rightmost columns holding a pixel of `ink`, and the rows holding any.
  struct Ink {
    // The value -1 means that no ink was found. Tests that check an upper bound have to rule it
    // out first, since -1 would pass.
    int left = -1, right = -1, rows = 0, bottom = -1;
  };
  // Matches the colour exactly, so blended pixels at the edge of a letter would not count. The
  // rows are scanned downwards, which makes the last inked one the bottom.
  static Ink InkOf(const Canvas& c, COLORREF ink) {
    Ink r;
    for (int y = 0; y < c.height(); ++y) {
      bool row = false;
      for (int x = 0; x < c.width(); ++x) {
        if (c.At(x, y) != ink) continue;
        if (r.left < 0 || x < r.left) r.left = x;
        r.right = std::max(r.right, x);
        row = true;
      }
      if (row) {
        ++r.rows;
        r.bottom = y;
      }
    }
    return r;
  }
};

TEST_F(StaticTest, TextGoesWhereTheStyleSays) {
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  // The canvas is a temporary that lasts to the end of the statement; the Ink result holds plain
  // numbers and outlives it.
  const Ink left = InkOf(*Render(Static("Name", SS_LEFT, 1)), ink);
  const Ink center = InkOf(*Render(Static("Name", SS_CENTER, 2)), ink);
  const Ink right = InkOf(*Render(Static("Name", SS_RIGHT, 3)), ink);
  // Without this, a control that drew nothing would give -1 and pass the next check.
  ASSERT_GE(left.left, 0);
  EXPECT_LE(left.left, 2);
  // The columns run from 0 to 119, so right-aligned text has to end within the last four.
  EXPECT_GE(right.right, 116);
  const int width = left.right - left.left;
  // Half of the free space lies on the left: ink 30 wide would start near (120 - 30) / 2 = 45.
  EXPECT_NEAR(center.left, (120 - width) / 2, 2);
  EXPECT_EQ(right.right - right.left, width);
}

TEST_F(StaticTest, WrappingAndPrefixesFollowTheStyle) {
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  const char* text = "one two three four five six";
  // The text is too long for 100 pixels, so it must either wrap or be cut, and 60 pixels of height
  // leave room for more lines.
  const Ink wrapped = InkOf(*Render(Static(text, SS_LEFT, 1, 100, 60)), ink);
  const Ink single = InkOf(*Render(Static(text, SS_LEFTNOWORDWRAP, 2, 100, 60)), ink);
  const Ink simple = InkOf(*Render(Static(text, SS_SIMPLE, 3, 100, 60)), ink);
  // Row 20 serves as the border between one line of text and two.
  EXPECT_GT(wrapped.bottom, 20);  // a second line
  EXPECT_LT(single.bottom, 20);
  EXPECT_LT(simple.bottom, 20);
  EXPECT_GE(single.right, 98);  // cut at the edge

  // "&" marks the next letter, unless SS_NOPREFIX shows it as it is.
  const Ink prefixed = InkOf(*Render(Static("A&B", SS_LEFT, 4)), ink);
  const Ink plain = InkOf(*Render(Static("A&B", SS_LEFT | SS_NOPREFIX, 5)), ink);
  const Ink bare = InkOf(*Render(Static("AB", SS_LEFT, 6)), ink);
  // The ampersand itself is not drawn, so the text ends where "AB" does.
  EXPECT_NEAR(prefixed.right, bare.right, 1);
  // Shown as it is, the ampersand takes up room and pushes the "B" to the right.
  EXPECT_GT(plain.right, bare.right + 5);
  EXPECT_GT(prefixed.bottom, bare.bottom);  // the underline
}

TEST_F(StaticTest, RectanglesAndFramesInTheSystemColours) {
  struct Case {
    DWORD style;
    int color;
    bool filled;
  };
  const Case cases[] = {
      {SS_BLACKRECT, COLOR_3DDKSHADOW, true},  {SS_GRAYRECT, COLOR_3DSHADOW, true},
      {SS_WHITERECT, COLOR_3DHIGHLIGHT, true}, {SS_BLACKFRAME, COLOR_3DDKSHADOW, false},
      {SS_GRAYFRAME, COLOR_3DSHADOW, false},   {SS_WHITEFRAME, COLOR_3DHIGHLIGHT, false},
  };
  for (const Case& c : cases) {
    HWND s = Static("", c.style, 10, 20, 20);
    auto canvas = Render(s);
    EXPECT_EQ(canvas->At(0, 0), GetSysColor(c.color)) << c.style;
    EXPECT_EQ(canvas->At(19, 19), GetSysColor(c.color)) << c.style;
    // The middle tells the two kinds apart: a rectangle has its colour there, a frame must not.
    // The style is printed to show which case failed.
    EXPECT_EQ(canvas->At(10, 10) == GetSysColor(c.color), c.filled) << c.style;
    DestroyWindow(s);
  }
  // Two rows high, just enough for the dark line and the light one below it.
  auto etched = Render(Static("", SS_ETCHEDHORZ, 11, 30, 2));
  EXPECT_EQ(etched->At(5, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(etched->At(5, 1), GetSysColor(COLOR_3DHIGHLIGHT));
}

TEST_F(StaticTest, ImagesReplaceEachOtherAndSizeTheControl) {
  // Made 5 by 5 on purpose, so that a size of 32 can come only from the icon.
  HWND icon_static = Static("", SS_ICON, 20, 5, 5);
  HICON icon = LoadIcon(nullptr, IDI_INFORMATION);
  // Setting an image returns the one it replaces: 0 at first, and the icon itself when it is taken
  // away below.
  EXPECT_EQ(SendMessage(icon_static, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
  RECT r;
  GetClientRect(icon_static, &r);
  EXPECT_EQ(r.right, 32);
  EXPECT_EQ(r.bottom, 32);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(icon_static, STM_GETICON, 0, 0)), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(icon_static, STM_SETICON, 0, 0)), icon);

  // Width and height differ, so swapping them would show. The pixels are left unset, as no test
  // here looks at them.
  HBITMAP bitmap = CreateBitmap(12, 7, 1, 32, nullptr);
  HWND picture = Static("", SS_BITMAP, 21);
  EXPECT_EQ(SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
  GetClientRect(picture, &r);
  EXPECT_EQ(r.right, 12);
  EXPECT_EQ(r.bottom, 7);
  EXPECT_EQ(SendMessage(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
  // Centred images leave the size alone.
  HWND centred = Static("", SS_BITMAP | SS_CENTERIMAGE, 22, 40, 40);
  SendMessage(centred, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  GetClientRect(centred, &r);
  EXPECT_EQ(r.right, 40);
  // Both controls use the bitmap, and it stays the test's to delete, so they go first.
  DestroyWindow(picture);
  DestroyWindow(centred);
  DeleteObject(bitmap);
}

TEST_F(StaticTest, ClicksReachTheParentUnlessTheStaticAsksForThem) {
  HWND quiet = Static("quiet", SS_LEFT, 30, 100, 20);
  Click(quiet, 5, 5);
  // A static without SS_NOTIFY is transparent to the mouse, so the window beneath it gets the
  // press.
  EXPECT_EQ(message_log().Count(parent_, WM_LBUTTONDOWN), 1);  // the click went through
  EXPECT_EQ(message_log().Count(quiet, WM_LBUTTONDOWN), 0);
  message_log().Clear();
  // Placed at 40, below the quiet one, which ends at 30, so the click meets this control.
  HWND loud = Control("static", "loud", SS_LEFT | SS_NOTIFY, 10, 40, 100, 20, 31);
  Click(loud, 5, 5);
  EXPECT_THAT(Commands(), ElementsAre(Notification{31, STN_CLICKED, loud}));
  EXPECT_EQ(SendMessage(loud, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
  message_log().Clear();
  EnableWindow(loud, FALSE);
  // The log was cleared before disabling, so STN_DISABLE must be the single notification.
  EXPECT_THAT(Codes(loud), ElementsAre(STN_DISABLE));
}

TEST_F(StaticTest, ColoursComeFromTheParentAndDisabledTextIsGrey) {
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  // The parent sets the text colour in the device context passed in wParam and returns the brush
  // for the background.
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CTLCOLORSTATIC) {
      SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 255));
      return reinterpret_cast<LRESULT>(yellow);
    }
    return std::nullopt;
  });
  HWND s = Static("Coloured", SS_LEFT, 40);
  auto c = Render(s);
  // Near the bottom right corner of 120 by 40, well away from the text, so this is bare
  // background.
  EXPECT_EQ(c->At(118, 38), RGB(255, 255, 0));
  EXPECT_GT(c->Count(RGB(0, 0, 255)), 20);
  // Takes the parent's colours away, so that the grey below is the control's own choice.
  set_message_handler(nullptr);
  EnableWindow(s, FALSE);
  auto grey = Render(s);
  EXPECT_EQ(grey->Count(GetSysColor(COLOR_WINDOWTEXT)), 0);
  EXPECT_GT(grey->Count(GetSysColor(COLOR_GRAYTEXT)), 20);
  DestroyWindow(s);
  // The brush is deleted last, after the handler that returned it and the control that used it are
  // gone.
  DeleteObject(yellow);
}

TEST_F(StaticTest, OwnerDrawnStaticAsksItsParent) {
  DRAWITEMSTRUCT seen{};
  set_message_handler([&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    // Copied, since the structure behind lParam is gone once the message has been handled. If no
    // message came, seen would stay zero and the checks below would fail.
    if (m == WM_DRAWITEM) seen = *reinterpret_cast<DRAWITEMSTRUCT*>(l);
    return std::nullopt;
  });
  HWND s = Static("", SS_OWNERDRAW, 50, 30, 15);
  UpdateWindow(parent_);
  EXPECT_EQ(seen.CtlType, ODT_STATIC);
  EXPECT_EQ(seen.CtlID, 50u);
  EXPECT_EQ(seen.hwndItem, s);
  EXPECT_EQ(seen.rcItem.right, 30);
}

TEST_F(StaticTest, SettingTextRepaints) {
  HWND s = Static("before", SS_LEFT, 60);
  // Paints what creation left to be drawn, so that the update region is empty before the text
  // changes.
  UpdateWindow(parent_);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(s, &update, FALSE));
  SetWindowText(s, "after");
  // Setting the text marks the control for painting but does not paint it at once, so there is an
  // update region to find.
  EXPECT_TRUE(GetUpdateRect(s, &update, FALSE));
  EXPECT_EQ(GetWindowTextLength(s), 5);
}

TEST_F(StaticTest, GalleryRendersToPng) {
  // Laid out side by side, one style for each control, to be judged by eye in the picture.
  Control("static", "Left aligned text that wraps onto a second line", SS_LEFT, 10, 10, 150, 36, 1);
  Control("static", "Centred", SS_CENTER | WS_BORDER, 170, 10, 80, 20, 2);
  Control("static", "Right", SS_RIGHT, 260, 10, 80, 20, 3);
  Control("static", "&Prefix", SS_LEFT, 10, 50, 80, 20, 4);
  Control("static", "Disabled", SS_LEFT | WS_DISABLED, 100, 50, 80, 20, 5);
  Control("static", "Sunken", SS_LEFT | SS_SUNKEN, 190, 50, 80, 20, 6);
  Control("static", "", SS_BLACKFRAME, 10, 80, 40, 30, 7);
  Control("static", "", SS_GRAYRECT, 60, 80, 40, 30, 8);
  Control("static", "", SS_ETCHEDFRAME, 110, 80, 40, 30, 9);
  HWND icon = Control("static", "", SS_ICON, 170, 80, 10, 10, 10);
  // The control was made 10 by 10 and takes its size from the icon.
  SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_WARNING)), 0);
  EXPECT_FALSE(SavePng(parent_, "statics").empty());
}

}  // namespace
