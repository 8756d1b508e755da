// The common controls on their own: image lists probed pixel by pixel, the up-down control with
// its buddy, the list view driven by the mouse and keys, and the rich-edit control the clipboard
// passes through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/bitmap.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/image_list.h"
#include "platform/win/input.h"
#include "platform/win/list_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rich_edit_min.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/timer.h"
#include "platform/win/up_down.h"
#include "platform/win/window.h"
#include "support/canvas.h"
#include "support/control_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Magenta is the backdrop the mask should remove. Green is 160 and not 255, a value the blending
// check of the list view counts on.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A strip of `n` pictures of 6 x 6: a background of `back` with a 2 x 2 centre in the colours
// given, one after another.
HBITMAP strip(COLORREF back, std::vector<COLORREF> centres) {
  // Picture i starts at x = 6 * i. At x = 8, y = 2 the remainder 8 % 6 is 2, so the pixel is in a
  // centre, and 8 / 6 picks colour 1. The caller owns the bitmap and has to delete it.
  const int n = static_cast<int>(centres.size());
  HDC screen = GetDC(nullptr);
  // Made to match the screen, because a bitmap made to match a fresh memory DC would be black and
  // white.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 6 * n, 6);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int x = 0; x < 6 * n; ++x) {
    for (int y = 0; y < 6; ++y) {
      const bool centre = (x % 6 == 2 || x % 6 == 3) && (y == 2 || y == 3);
      SetPixel(dc, x, y, centre ? centres[static_cast<std::size_t>(x / 6)] : back);
    }
  }
  // The bitmap has to leave the DC before the DC is deleted, as a bitmap still selected can't be
  // used elsewhere.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

COLORREF pixel_of(HBITMAP bitmap, int x, int y) {
  // A bitmap can be selected into one DC at a time, so the one passed in must not be in use by
  // another.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

int bitmap_width(HBITMAP bitmap) {
  // Cleared first, so a handle GetObject can't read gives a width of 0.
  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  return info.bmWidth;
}

// ---- Image lists ----

TEST(ImageListTest, TheTopLeftColourBecomesTransparentAndTheCallersBitmapIsKept) {
  HIMAGELIST list = ImageList_Create(6, 6, ILC_COLOR8 | ILC_MASK, 0, 25);
  HBITMAP pictures = strip(kMagenta, {kRed, kGreen});
  // The result is the index of the first picture added. The strip is 12 wide, which at 6 a picture
  // makes two.
  ASSERT_EQ(ImageList_AddMasked(list, pictures, CLR_DEFAULT), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  EXPECT_EQ(pixel_of(pictures, 0, 0), kMagenta);  // not blacked out

  // Four ways to treat the backdrop: masked out, filled with the list's own colour, masked out
  // although such a colour is set, or drawn as it is. Only the corners tell them apart; the
  // centres look the same in all four.
  struct Case {
    const char* what;
    COLORREF background;
    UINT style;
    COLORREF corner;
  } const cases[] = {
      {"drawn through the mask", CLR_NONE, ILD_NORMAL, kBlue},
      {"on the list's background", RGB(255, 255, 0), ILD_NORMAL, RGB(255, 255, 0)},
      {"transparent whatever the background", RGB(255, 255, 0), ILD_TRANSPARENT, kBlue},
      {"the picture alone", CLR_NONE, ILD_IMAGE, kMagenta},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageList_SetBkColor(list, c.background);
    // Picture 0 at (2, 2) covers 2 to 7 both ways and its centre begins at 4. Picture 1 starts at
    // x = 10, so its centre includes (10 + 3, 2 + 3) = (13, 5).
    Canvas canvas(20, 10, kBlue);
    ASSERT_TRUE(ImageList_Draw(list, 0, canvas.dc(), 2, 2, c.style));
    ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc(), 10, 2, c.style));
    EXPECT_EQ(canvas.At(2, 2), c.corner);
    EXPECT_EQ(canvas.At(7, 7), c.corner);
    EXPECT_EQ(canvas.At(4, 4), kRed);
    EXPECT_EQ(canvas.At(13, 5), kGreen);
    EXPECT_EQ(canvas.At(0, 0), kBlue);  // nothing outside the picture
  }
  // The mask alone: white where transparent, black where the picture shows.
  Canvas mask(6, 6, kBlue);
  ImageList_Draw(list, 0, mask.dc(), 0, 0, ILD_MASK);
  EXPECT_EQ(mask.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(mask.At(2, 3), RGB(0, 0, 0));
  // Selected pictures are mixed half and half with the colour given.
  Canvas blend(6, 6, kBlue);
  // Red (255, 0, 0) mixed with blue (0, 0, 255) gives 255 / 2 = 127 in both channels, rounded
  // down. The masked corner is not mixed and keeps the canvas colour.
  ImageList_DrawEx(list, 0, blend.dc(), 0, 0, 6, 6, CLR_NONE, RGB(0, 0, 255), ILD_SELECTED);
  EXPECT_EQ(blend.At(2, 2), RGB(127, 0, 127));
  EXPECT_EQ(blend.At(0, 0), kBlue);

  DeleteObject(pictures);
  EXPECT_TRUE(ImageList_Destroy(list));
}

TEST(ImageListTest, GrowsInStepsAndRemovesPictures) {
  // Room for one picture at first, growing by three when full.
  HIMAGELIST list = ImageList_Create(6, 6, ILC_COLOR8 | ILC_MASK, 1, 3);
  IMAGEINFO info{};
  HBITMAP one = strip(kMagenta, {kRed});
  ImageList_AddMasked(list, one, CLR_DEFAULT);
  ASSERT_TRUE(ImageList_GetImageInfo(list, 0, &info));
  EXPECT_EQ(bitmap_width(info.hbmImage), 6);  // room for the one it was made with
  HBITMAP two = strip(kMagenta, {kGreen, kBlue});
  // The list holds one picture, so the first of the two new ones gets index 1. Three pictures
  // don't fit into one place, so the room becomes 1 + 3 = 4.
  EXPECT_EQ(ImageList_AddMasked(list, two, kMagenta), 1);
  // Asked again after each growth, since growing may replace the bitmap behind the earlier handle.
  ImageList_GetImageInfo(list, 2, &info);
  EXPECT_EQ(bitmap_width(info.hbmImage), 4 * 6);  // grown by one step of three
  EXPECT_EQ(info.rcImage.left, 12);
  // Three and two make five, more than four, so the room grows to seven. The next two fill it
  // exactly and must not make it grow again.
  ImageList_AddMasked(list, two, CLR_DEFAULT);
  ImageList_AddMasked(list, two, CLR_DEFAULT);
  ImageList_GetImageInfo(list, 0, &info);
  EXPECT_EQ(ImageList_GetImageCount(list), 7);
  EXPECT_EQ(bitmap_width(info.hbmImage), 7 * 6);  // 4, then 7

  // Taking the first out moves the others down.
  ASSERT_TRUE(ImageList_Remove(list, 0));
  Canvas canvas(6, 6, kBlue);
  ImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_NORMAL);
  EXPECT_EQ(canvas.At(3, 3), kGreen);
  EXPECT_EQ(canvas.At(0, 0), kBlue);
  EXPECT_EQ(ImageList_GetImageCount(list), 6);
  // Six pictures are left, numbered 0 to 5, so 6 is the first index out of range.
  EXPECT_FALSE(ImageList_Remove(list, 6));
  EXPECT_TRUE(ImageList_RemoveAll(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_FALSE(ImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_NORMAL));

  // A list destroyed twice, or used after, fails without harm.
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_Add(list, one, nullptr), -1);
  // A picture size of zero is refused with a null list.
  EXPECT_EQ(ImageList_Create(0, 6, ILC_MASK, 1, 1), nullptr);
  DeleteObject(one);
  DeleteObject(two);
}

// ---- Up-down ----

class UpDownTest : public ControlTest {
 protected:
  // The handler plays the parent. For UDN_DELTAPOS it notes the proposed step and answers nonzero
  // to refuse it or 0 to let it through; for WM_VSCROLL it notes the position reached, carried in
  // the high word. Other messages get the default handling.
  void SetUp() override {
    ControlTest::SetUp();
    set_message_handler([this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (m == WM_NOTIFY) {
        const auto* nm = reinterpret_cast<const NMUPDOWN*>(l);
        if (nm->hdr.code != UDN_DELTAPOS) return std::nullopt;
        asked_.push_back(nm->iDelta);
        return refuse_ ? 1 : 0;
      }
      if (m == WM_VSCROLL && LOWORD(w) == SB_THUMBPOSITION) told_.push_back(HIWORD(w));
      return std::nullopt;
    });
  }
  void TearDown() override {
    // The handler holds a pointer to this fixture, so it is taken away before the windows go and
    // messages sent during their destruction can't reach it.
    set_message_handler(nullptr);
    ControlTest::TearDown();
  }
  // An edit with an up-down control made after it, which takes it as its buddy.
  void Make(DWORD style) {
    // The edit has to come first: UDS_AUTOBUDDY takes the window just before the control in the
    // stacking order. UDS_SETBUDDYINT makes the control write its position into the edit, which
    // Shown reads.
    edit_ = Control("edit", "", WS_BORDER | ES_NUMBER, 10, 10, 80, 20, 11);
    spin_ = Control(UPDOWN_CLASS, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | style, 0, 0, 16, 20, 12);
  }
  void ClickArrow(bool up) {
    RECT r{};
    GetClientRect(spin_, &r);
    // Up is the upper half and down the lower, so a quarter from either end hits the middle of an
    // arrow: y = 5 and y = 15 at a height of 20.
    Click(spin_, r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
  }
  // The low word is the position, turned into a short so that negative ones survive. The high word
  // is an error flag and is dropped here; the test of wrong texts sends the message itself to see
  // it.
  int Pos() const { return static_cast<short>(LOWORD(SendMessage(spin_, UDM_GETPOS, 0, 0))); }
  std::string Shown() const { return control_text(edit_); }
  static std::string control_text(HWND w) {
    char text[32] = {};
    GetWindowText(w, text, sizeof text);
    return text;
  }

  HWND edit_ = nullptr;
  HWND spin_ = nullptr;
  // Steps proposed to the parent in order, including those that are refused or come to nothing at
  // the end of the range.
  std::vector<int> asked_;
  // Positions reported after a step was really taken.
  std::vector<int> told_;
  bool refuse_ = false;
};

TEST_F(UpDownTest, ArrowsStepThePositionWithinTheRangeAndTheBuddyShowsIt) {
  Make(UDS_ALIGNRIGHT | UDS_ARROWKEYS);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin_, UDM_GETBUDDY, 0, 0)), edit_);
  // Aligned on the buddy's right edge, which gives up the room.
  RECT e{}, s{};
  GetWindowRect(edit_, &e);
  GetWindowRect(spin_, &s);
  // The edit was put at x = 10 in the parent, so e.left - 10 is where the parent's client area
  // starts on the screen. If that is 100, the right edge of the pair must be 10 + 80 + 100 = 190,
  // just where the edit alone used to end.
  EXPECT_EQ(s.right, 10 + 80 + (e.left - 10));
  EXPECT_EQ(e.right, s.left);

  // UDM_SETRANGE carries the upper end in the low word and the lower end in the high word, so this
  // is 1 to 5.
  SendMessage(spin_, UDM_SETRANGE, 0, MAKELPARAM(5, 1));
  EXPECT_EQ(SendMessage(spin_, UDM_GETRANGE, 0, 0), MAKELONG(5, 1));
  // The position moved into the new range.
  EXPECT_EQ(SendMessage(spin_, UDM_SETPOS, 0, MAKELPARAM(4, 0)), 1);
  EXPECT_EQ(Shown(), "4");
  ClickArrow(true);
  ClickArrow(true);  // stops at the top
  EXPECT_EQ(Pos(), 5);
  EXPECT_EQ(Shown(), "5");
  // The first click goes from 4 to 5. The second is still proposed to the parent, but the position
  // can't rise, so nothing is reported for it.
  EXPECT_THAT(asked_, ElementsAre(1, 1));
  EXPECT_THAT(told_, ElementsAre(5));
  ClickArrow(false);
  EXPECT_EQ(Shown(), "4");

  // The parent may refuse a step.
  refuse_ = true;
  ClickArrow(false);
  EXPECT_EQ(Pos(), 4);
  refuse_ = false;

  // The arrow keys in the buddy step it too.
  SetFocus(edit_);
  // From 4 the keys reach 3, 2 and 1; the fourth press stays at the lower end.
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Shown(), "1");
  Key(VK_UP);
  EXPECT_EQ(Pos(), 2);

  // Positions set from outside are held to the range.
  SendMessage(spin_, UDM_SETPOS, 0, MAKELPARAM(99, 0));
  EXPECT_EQ(Pos(), 5);
  SendMessage(spin_, UDM_SETPOS, 0, MAKELPARAM(-3, 0));
  EXPECT_EQ(Shown(), "1");
}

TEST_F(UpDownTest, TheBuddysTextIsReadBackAndAWrongOneIsReported) {
  Make(0);
  SendMessage(spin_, UDM_SETRANGE32, 0, 5000);
  // The 32-bit messages take numbers as they are, not packed in words, and the text gets a
  // thousands separator as UDS_NOTHOUSANDS is not set.
  SendMessage(spin_, UDM_SETPOS32, 0, 1234);
  EXPECT_EQ(Shown(), "1,234");
  // A text that is no number, lies beyond 5000 or is empty sets the error word and leaves the last
  // good position. The rows depend on their order: the three wrong texts answer 2500 because
  // "2,500" came before them.
  struct Case {
    const char* typed;
    int pos;
    bool error;
  } const cases[] = {{"17", 17, false},
                     {"2,500", 2500, false},
                     {"x1", 2500, true},
                     {"6000", 2500, true},
                     {"", 2500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetWindowText(edit_, c.typed);
    const LRESULT got = SendMessage(spin_, UDM_GETPOS, 0, 0);
    EXPECT_EQ(LOWORD(got), c.pos);
    EXPECT_EQ(HIWORD(got) != 0, c.error);
  }
  // Stepping starts from what the buddy shows.
  SetWindowText(edit_, "17");
  ClickArrow(true);
  EXPECT_EQ(Shown(), "18");
}

TEST_F(UpDownTest, ANewControlCountsDownFromAHundredAndWrapsWhenAsked) {
  Make(UDS_NOTHOUSANDS);
  SendMessage(spin_, UDM_SETPOS, 0, MAKELPARAM(50, 0));
  // With the upper end at 0 and the lower at 100, a step towards the upper end is -1, and 50
  // becomes 49.
  ClickArrow(true);  // the range runs from 100 down to 0: up is down
  EXPECT_EQ(Pos(), 49);
  EXPECT_THAT(asked_, ElementsAre(-1));
  DestroyWindow(spin_);
  spin_ =
      Control(UPDOWN_CLASS, "", UDS_WRAP | UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 100, 10, 16, 20, 13);
  // This control is made without UDS_AUTOBUDDY, so it has to be told its buddy before the position
  // can appear there.
  SendMessage(spin_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 0);
  SendMessage(spin_, UDM_SETRANGE32, 0, 1500);
  SendMessage(spin_, UDM_SETPOS32, 0, 1500);
  // A step past one end comes out at the other: up from 1500 gives 0, and down from 0 gives 1500
  // again.
  ClickArrow(true);
  EXPECT_EQ(Shown(), "0");
  ClickArrow(false);
  EXPECT_EQ(Shown(), "1500");
}

TEST_F(UpDownTest, AHeldArrowRepeatsAndSpeedsUpAndLettingGoEndsTheScroll) {
  // The clock moves only when the test moves it; with a running clock the exact counts below would
  // not hold.
  ASSERT_TRUE(tick_count_is_manual());
  Make(UDS_NOTHOUSANDS);
  SendMessage(spin_, UDM_SETRANGE32, 0, 1000);
  RECT r{};
  GetClientRect(spin_, &r);
  // The press itself makes the first step. The button stays down, so MouseUp must come later to
  // end the repeat.
  MouseDown(spin_, r.right / 2, r.bottom / 4);
  EXPECT_EQ(Pos(), 1);
  // The first repeat is due 500 ms after the press, so at 499 nothing has moved. From then on one
  // step follows every 100 ms: three of them take the position from 2 to 5.
  tick_count_advance(499);
  Pump();
  EXPECT_EQ(Pos(), 1);  // not yet
  tick_count_advance(1);
  Pump();
  EXPECT_EQ(Pos(), 2);
  for (int i = 0; i < 3; ++i) {
    tick_count_advance(100);
    Pump();
  }
  EXPECT_EQ(Pos(), 5);
  // After two seconds held each step is five.
  tick_count_advance(1400);
  Pump();
  tick_count_advance(100);
  Pump();
  EXPECT_EQ(Pos(), 15);
  told_.clear();
  int ended = 0;
  // This replaces the fixture's handler, so steps are no longer refused or noted; just the end of
  // the scroll is counted.
  set_message_handler([&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_VSCROLL && LOWORD(w) == SB_ENDSCROLL) ++ended;
    return std::nullopt;
  });
  MouseUp(spin_, r.right / 2, r.bottom / 4);
  // Time enough for several repeats, so an unchanged 15 proves that the timer stopped with the
  // release.
  tick_count_advance(500);
  Pump();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(Pos(), 15);
}

// ---- List view ----

class ListViewTest : public ControlTest {
 protected:
  // The handler notes clicks and changes for the tests and can refuse a change. The list gets
  // seven items, with picture i % 2 and data 100 + i, so that an item can be told by its picture
  // or data after others are deleted.
  void SetUp() override {
    ControlTest::SetUp();
    set_message_handler([this](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
      if (m != WM_NOTIFY) return std::nullopt;
      const auto* nm = reinterpret_cast<const NMHDR*>(l);
      if (nm->code == NM_CLICK) {
        clicks_.push_back(reinterpret_cast<const NMITEMACTIVATE*>(l)->iItem);
      } else if (nm->code == LVN_ITEMCHANGING) {
        // Asked before the state changes; a nonzero answer keeps the old state, and then no
        // LVN_ITEMCHANGED follows.
        return refuse_changes_ ? 1 : 0;
      } else if (nm->code == LVN_ITEMCHANGED) {
        const auto* lv = reinterpret_cast<const NMLISTVIEW*>(l);
        // Written as item:old>new. LVIS_FOCUSED is 1 and LVIS_SELECTED is 2, so "2:0>3" says that
        // item 2 gained both at once.
        changes_.push_back(std::to_string(lv->iItem) + ":" + std::to_string(lv->uOldState) + ">" +
                           std::to_string(lv->uNewState));
      }
      return std::nullopt;
    });
    images_ = ImageList_Create(6, 6, ILC_COLOR8 | ILC_MASK, 0, 25);
    HBITMAP pictures = strip(kMagenta, {kRed, kGreen});
    ImageList_AddMasked(images_, pictures, CLR_DEFAULT);
    // The image list keeps its own copy of the pictures, so the strip can go at once.
    DeleteObject(pictures);
    list_ = Control(WC_LISTVIEW, "DefList", LVS_SMALLICON | LVS_SINGLESEL | WS_BORDER, 10, 10, 150,
                    80, 1099);
    SendMessage(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
    const char* names[] = {"Pedigree", "Family", "Index", "Search", "Print", "Merge", "Notes"};
    for (int i = 0; i < 7; ++i) {
      LVITEM item{};
      item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
      item.iItem = i;
      item.pszText = const_cast<LPSTR>(names[i]);
      item.iImage = i % 2;
      item.lParam = 100 + i;
      EXPECT_EQ(SendMessage(list_, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), i);
    }
    // Inserting items may report changes too; the tests should start with none.
    changes_.clear();
  }
  void TearDown() override {
    set_message_handler(nullptr);
    ControlTest::TearDown();
  }
  POINT Centre(int index, int part = LVIR_LABEL) const {
    RECT r{};
    // LVM_GETITEMRECT reads the wanted part from the left field and then overwrites it with the
    // answer, so the part has to be set before each call.
    r.left = part;
    SendMessage(list_, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ClickItem(int index) {
    const POINT p = Centre(index);
    Click(list_, p.x, p.y);
  }
  UINT State(int index) const {
    // The reply holds just the states asked for, so tests can compare it with exact values.
    return static_cast<UINT>(SendMessage(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(index),
                                         LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED));
  }
  int Next(int from, UINT flags) const {
    // The search starts after the given item, and -1 starts it at the first. The result is -1 if
    // no item fits.
    return static_cast<int>(SendMessage(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(from), flags));
  }
  void SetState(int index, UINT state, UINT mask) {
    // Only the states in the mask change, the others stay. An index of -1 applies it to every
    // item.
    LVITEM item{};
    item.state = state;
    item.stateMask = mask;
    SendMessage(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(&item));
  }

  // Once set, this list belongs to the control, which destroys it along with itself, so TearDown
  // does not.
  HIMAGELIST images_ = nullptr;
  HWND list_ = nullptr;
  std::vector<int> clicks_;
  std::vector<std::string> changes_;
  bool refuse_changes_ = false;
};

constexpr UINT kSelFocus = LVIS_SELECTED | LVIS_FOCUSED;

TEST_F(ListViewTest, ClicksSelectAndFocusOneItemAndTellTheParent) {
  ClickItem(2);
  EXPECT_EQ(GetFocus(), list_);
  EXPECT_EQ(State(2), kSelFocus);
  EXPECT_THAT(clicks_, ElementsAre(2));
  EXPECT_THAT(changes_, ElementsAre("2:0>3"));
  EXPECT_EQ(Next(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(SendMessage(list_, LVM_GETSELECTIONMARK, 0, 0), 2);

  changes_.clear();
  // The old item is told first, "2:3>0", and then the new one, so at no moment are two items
  // selected.
  ClickItem(3);
  EXPECT_EQ(State(2), 0u);
  EXPECT_EQ(State(3), kSelFocus);
  // The old item loses its selection and its focus in one change.
  EXPECT_THAT(changes_, ElementsAre("2:3>0", "3:0>3"));

  // A click below the last item leaves nothing selected; the parent hears of it with no item.
  RECT client{};
  GetClientRect(list_, &client);
  Click(list_, client.right - 4, client.bottom - 2);
  EXPECT_EQ(SendMessage(list_, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  EXPECT_EQ(clicks_.back(), -1);

  // The parent may refuse a change.
  refuse_changes_ = true;
  ClickItem(1);
  EXPECT_EQ(State(1), 0u);
}

TEST_F(ListViewTest, KeysMoveTheFocusAndTheSelectionAndScrollItIntoView) {
  ClickItem(0);
  const int per_page = static_cast<int>(SendMessage(list_, LVM_GETCOUNTPERPAGE, 0, 0));
  // With all seven items in view nothing would scroll, and the checks of the top index would prove
  // nothing.
  ASSERT_LT(per_page, 7);
  Key(VK_DOWN);
  EXPECT_EQ(Next(-1, LVNI_SELECTED | LVNI_FOCUSED), 1);
  Key(VK_END);
  EXPECT_EQ(Next(-1, LVNI_SELECTED), 6);
  // End brings the last item to the bottom row: with four items a page the top one is 7 - 4 = 3.
  EXPECT_EQ(SendMessage(list_, LVM_GETTOPINDEX, 0, 0), 7 - per_page);
  Key(VK_HOME);
  EXPECT_EQ(Next(-1, LVNI_FOCUSED), 0);
  EXPECT_EQ(SendMessage(list_, LVM_GETTOPINDEX, 0, 0), 0);
  Key(VK_UP);  // already at the top
  EXPECT_EQ(State(0), kSelFocus);
  EXPECT_EQ(SendMessage(list_, LVM_GETSELECTEDCOUNT, 0, 0), 1);

  // Showing an item scrolls without selecting it. Item 5 was below the view, so the top can't stay
  // at 0.
  EXPECT_TRUE(SendMessage(list_, LVM_ENSUREVISIBLE, 5, FALSE));
  EXPECT_GT(SendMessage(list_, LVM_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListViewTest, StatesFollowTheRulesOfOneSelectionOneFocusAndManyDropHighlights) {
  SetState(1, kSelFocus | LVIS_DROPHILITED, kSelFocus | LVIS_DROPHILITED);
  SetState(3, LVIS_SELECTED, LVIS_SELECTED);  // single selection: 1 loses it
  SetState(5, LVIS_FOCUSED, LVIS_FOCUSED);    // one focus: 1 loses it
  SetState(6, LVIS_DROPHILITED, LVIS_DROPHILITED);
  // Item 1 lost its selection to 3 and its focus to 5, but drop highlights are not exclusive and
  // it shares them with 6.
  EXPECT_EQ(State(1), LVIS_DROPHILITED);
  EXPECT_EQ(State(3), LVIS_SELECTED);
  EXPECT_EQ(State(5), LVIS_FOCUSED);
  EXPECT_EQ(Next(-1, LVNI_DROPHILITED), 1);
  EXPECT_EQ(Next(1, LVNI_DROPHILITED), 6);
  EXPECT_EQ(Next(5, LVNI_ABOVE), 4);
  // Every item at once (-1): the drop highlights go.
  SetState(-1, 0, LVIS_DROPHILITED);
  EXPECT_EQ(Next(-1, LVNI_DROPHILITED), -1);

  // Items keep their text, picture and data; deleting moves the later ones up.
  char text[16] = {};
  LVITEM item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = 4;
  item.pszText = text;
  // The caller supplies the buffer, and its size here limits how much text is copied.
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(SendMessage(list_, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_STREQ(text, "Print");
  // Item 4 is even and so has picture 0, and its data is 100 + 4.
  EXPECT_EQ(item.iImage, 0);
  EXPECT_EQ(item.lParam, 104);
  SendMessage(list_, LVM_DELETEITEM, 0, 0);
  // The selection moves with its item: the one that was 3 is now 2. In the same way the item with
  // data 106 is found at 5 instead of 6.
  EXPECT_EQ(State(2), LVIS_SELECTED);
  LVFINDINFO find{};
  find.flags = LVFI_PARAM;
  find.lParam = 106;
  EXPECT_EQ(
      SendMessage(list_, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)),
      5);
}

TEST_F(ListViewTest, PicturesAreDrawnThroughTheirMaskAndTheFocusedSelectionIsHighlighted) {
  ClickItem(1);
  std::unique_ptr<Canvas> canvas = Render(list_);
  // The selected item's picture is mixed half and half with the highlight.
  const COLORREF lit = GetSysColor(COLOR_HIGHLIGHT);
  const POINT icon = Centre(1, LVIR_ICON);
  // Item 1 has the green picture (0, 160, 0). Halving its sum with the highlight leaves just the
  // highlight's share in red and blue, and 160 plus its green, halved, in the middle.
  EXPECT_EQ(canvas->At(icon.x, icon.y),
            RGB(GetRValue(lit) / 2, (160 + GetGValue(lit)) / 2, GetBValue(lit) / 2));
  RECT r{};
  r.left = LVIR_ICON;
  SendMessage(list_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
  // The picture's corner shows the list's background, not the magenta it was drawn on.
  const int top = r.top + (r.bottom - r.top - 6) / 2;
  EXPECT_EQ(canvas->At(r.left, top), GetSysColor(COLOR_WINDOW));
  RECT label{};
  label.left = LVIR_LABEL;
  SendMessage(list_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
  EXPECT_GT(
      canvas->Count(GetSysColor(COLOR_HIGHLIGHT), label.left, label.top, label.right, label.bottom),
      0);
  // An unselected item's label is on the window colour.
  SendMessage(list_, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&label));
  EXPECT_EQ(
      canvas->Count(GetSysColor(COLOR_HIGHLIGHT), label.left, label.top, label.right, label.bottom),
      0);
  SavePng(parent_, "list_view");
}

TEST_F(ListViewTest, TheControlDestroysItsImageListUnlessShared) {
  DestroyWindow(list_);
  // The list went with the control: the owner's own destroy now fails harmlessly.
  EXPECT_EQ(ImageList_GetImageCount(images_), 0);
  EXPECT_FALSE(ImageList_Destroy(images_));

  HIMAGELIST shared = ImageList_Create(6, 6, ILC_MASK, 1, 1);
  HWND keeper =
      Control(WC_LISTVIEW, "", LVS_SMALLICON | LVS_SHAREIMAGELISTS, 10, 10, 100, 50, 1100);
  SendMessage(keeper, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(shared));
  DestroyWindow(keeper);
  // With LVS_SHAREIMAGELISTS the owner keeps the list, so this destroy is the first one and
  // succeeds.
  EXPECT_TRUE(ImageList_Destroy(shared));
}

// ---- The rich-edit control and the clipboard ----

class RichEditTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // The clipboard outlives a single test, so what the last one left there has to be cleared.
    clipboard_reset();
    rtf_ = RegisterClipboardFormat(CF_RTF);
  }
  // Needs the clipboard open and emptied by the caller. SetClipboardData takes over the block, so
  // it is unlocked but not freed here. The extra byte is the terminator that ends the text.
  void Put(UINT format, const std::string& s) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    std::memcpy(GlobalLock(block), s.c_str(), s.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(format, block);
  }
  // Opens the clipboard itself, so the caller must have closed it. The block stays the clipboard's
  // and is not freed; a format that is not there gives an empty string.
  std::string Get(UINT format) {
    OpenClipboard(nullptr);
    auto block = static_cast<HGLOBAL>(GetClipboardData(format));
    std::string s;
    if (block != nullptr) {
      const char* p = static_cast<const char*>(GlobalLock(block));
      // The block may be larger than the text, so the copy ends at the terminator, or at the end
      // of the block if there is none.
      s.assign(p, strnlen(p, GlobalSize(block)));
      GlobalUnlock(block);
    }
    CloseClipboard();
    return s;
  }
  // What the clipboard re-render does: paste into a hidden control, select all, copy.
  void PassThrough() {
    HWND edit = CreateWindowEx(0, RICHEDIT_CLASS10A, "", WS_CHILD | ES_MULTILINE, 0, 0, 100, 100,
                               parent_, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    SendMessage(edit, WM_PASTE, 0, 0);
    // From 0 to -1 stands for the whole text.
    CHARRANGE all{0, -1};
    SendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
    SendMessage(edit, WM_COPY, 0, 0);
    // The control is gone before the tests read the clipboard, so the copied data must be complete
    // by then and not depend on the control.
    DestroyWindow(edit);
  }
  UINT rtf_ = 0;
};

TEST_F(RichEditTest, PlainTextComesBackAsPlainTextAndAsEscapedRichText) {
  OpenClipboard(parent_);
  EmptyClipboard();
  Put(CF_TEXT, "Smith {John}\r\nC:\\tree\tJos\xE9");
  CloseClipboard();
  PassThrough();
  EXPECT_EQ(Get(CF_TEXT), "Smith {John}\r\nC:\\tree\tJos\xE9");
  const std::string rtf = Get(rtf_);
  EXPECT_THAT(rtf, HasSubstr("{\\rtf1"));
  // Braces and backslashes are part of the format's own syntax and get a backslash in front. The
  // line end becomes \par, the tab \tab, and the byte E9 is written in hex as \'e9.
  EXPECT_THAT(rtf, HasSubstr("Smith \\{John\\}\\par"));
  EXPECT_THAT(rtf, HasSubstr("C:\\\\tree\\tab Jos\\'e9"));
  // The rich text reads back as the same text.
  OpenClipboard(parent_);
  EmptyClipboard();
  // Only the rich text is offered this time, so the plain text read afterwards must have been made
  // from it.
  Put(rtf_, rtf);
  CloseClipboard();
  PassThrough();
  EXPECT_EQ(Get(CF_TEXT), "Smith {John}\r\nC:\\tree\tJos\xE9");
}

TEST_F(RichEditTest, RichTextKeepsItsFormattingAndGivesItsText) {
  const std::string formatted =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\*\\generator Writer;}\\f0\\b Born\\b0  in \\cf1 Ulm\\cf0\\par\r\n\\u252?ber\\par}";
  OpenClipboard(parent_);
  EmptyClipboard();
  Put(rtf_, formatted);
  // Offered next to the rich text to show which one is pasted: had the plain text been taken,
  // "stale" would come back.
  Put(CF_TEXT, "stale");
  CloseClipboard();
  PassThrough();
  // Written afresh from the document: bold, the red colour and the character outside ASCII.
  const std::string rtf = Get(rtf_);
  EXPECT_THAT(rtf, HasSubstr("\\b Born"));
  EXPECT_THAT(rtf, HasSubstr("\\red255\\green0\\blue0;"));
  EXPECT_THAT(rtf, HasSubstr("\\cf1 Ulm}"));
  // Character 252 is FC in hex, so it comes out in the short \' form.
  EXPECT_THAT(rtf, HasSubstr("\\'fcber"));
  // The string is split in two because the hex escape would otherwise swallow the "be" of "ber" as
  // further digits.
  EXPECT_EQ(Get(CF_TEXT),
            "Born in Ulm\r\n\xFC"
            "ber");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));

  // Part of it copied is written out afresh.
  HWND edit = CreateWindowEx(0, RICHEDIT_CLASS10A, "", WS_CHILD, 0, 0, 100, 100, parent_, nullptr,
                             nullptr, nullptr);
  SendMessage(edit, WM_PASTE, 0, 0);
  // From 0 up to but not including 4, which is "Born"; the group closes right after the word, so
  // the bold doesn't run on.
  CHARRANGE first{0, 4};
  SendMessage(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&first));
  SendMessage(edit, WM_COPY, 0, 0);
  EXPECT_EQ(Get(CF_TEXT), "Born");
  EXPECT_THAT(Get(rtf_), HasSubstr("\\b Born}"));
  DestroyWindow(edit);
}

}  // namespace
