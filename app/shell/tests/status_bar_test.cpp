// The status bar: pane layout by percent and pixel widths with the key panes, the least free
// width, texts, colours and key indicators by pixel, bubble-help answers, and the INI switch.
#include "app/shell/bars/status_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/tests/support/bar_fixture.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/ini.h"

namespace {

int hook_on() { return 1; }
int insert_on() { return 1; }
int insert_off() { return 0; }

// Each test starts with a key source that reports the hook present and insert mode on, and with
// Caps Lock and Num Lock off. All three key indicators are therefore blank until a test turns one
// on.
class StatusBarTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    input_set_toggle(VK_CAPITAL, false);
    input_set_toggle(VK_NUMLOCK, false);
    StatusBar_SetKeySource(&with_hook_);
  }
  void TearDown() override {
    // The source is a member of this fixture, so it is unregistered before the fixture goes away.
    // This comes ahead of the base teardown, which still destroys windows.
    StatusBar_SetKeySource(nullptr);
    BarTest::TearDown();
  }
  // A bar on a parent of the given client width.
  HWND Bar(int width, int key_mask, std::initializer_list<std::int32_t> specs) {
    // The parent gets its size before the bar is made and laid out, because the bar takes its
    // width from it. The parent has no border, so its window width is also its client width.
    MoveWindow(parent_, 0, 0, width, 300, TRUE);
    HWND bar = StatusBar_Create(parent_, key_mask, specs);
    ShowWindow(bar, SW_SHOW);
    StatusBar_Layout(bar);
    return bar;
  }
  static int KeyWidth(const char* text) { return StatusBar_MeasureText(1, text); }

  StatusBarKeySource with_hook_{hook_on, insert_on};
  const int g_ = 8 * GetSystemMetrics(SM_CXBORDER);
};

// A gap stands before each text pane and after the last, fixed panes take their pixels, and
// percentages share what is left. With g_ at 8, two halves of 600 get (600 - 3 * 8) / 2 = 288
// each, and beside a fixed 120 the 100 percent pane gets 600 - 24 - 120 = 456. The literal 288
// holds only for a border of one pixel.
TEST_F(StatusBarTest, PanesTakeTheirShareOfTheFreeWidthAfterGapsKeysAndFixedPanes) {
  // Each key pane brings a gap of its own, so three text widths and three gaps come off the free
  // width.
  const int keys = KeyWidth("OVR") + KeyWidth("CAPS") + KeyWidth("NUM") + 3 * g_;
  // The floor under the free width comes from the screen, not the window. On a screen 1200 pixels
  // wide it would be 200, so two halves get 100 each although a 200 pixel window has less than
  // that left after its gaps.
  const int least = GetSystemMetrics(SM_CXSCREEN) / 6;
  struct Case {
    const char* what;
    int width;
    int mask;
    std::vector<std::int32_t> specs;
    std::vector<int> lefts, widths;
  } cases[] = {
      {"one pane, no keys", 600, 0, {100}, {g_}, {600 - 2 * g_}},
      {"halves", 600, 0, {50, 50}, {g_, g_ + 288 + g_}, {288, 288}},
      {"a fixed pane keeps its pixels",
       600,
       0,
       {-120, 100},
       {g_, g_ + 120 + g_},
       {120, 600 - 3 * g_ - 120}},
      {"key panes come off the free width", 800, kStatusKeyAll, {100}, {g_}, {800 - 2 * g_ - keys}},
      {"a narrow window keeps the least free width",
       200,
       kStatusKeyAll,
       {50, 50},
       {g_, g_ + least / 2 + g_},
       {least / 2, least / 2}},
  };
  for (const Case& c : cases) {
    MoveWindow(parent_, 0, 0, c.width, 300, TRUE);
    HWND bar = StatusBar_Create(parent_, c.mask, static_cast<int>(c.specs.size()), c.specs.data());
    StatusBar_Layout(bar);
    const StatusBarRec* rec = StatusBar_Record(bar);
    ASSERT_NE(rec, nullptr);
    for (std::size_t i = 0; i < c.specs.size(); ++i) {
      EXPECT_EQ(rec->panes[i].left, c.lefts[i]) << c.what << ", pane " << i;
      EXPECT_EQ(rec->panes[i].width, c.widths[i]) << c.what << ", pane " << i;
    }
    if (c.mask == kStatusKeyAll) {
      // The key panes are placed from the end of the last text pane, not from the window's right
      // edge, so the same sums hold when the floor pushes the panes wider than the window.
      const StatusPane& last = rec->panes[c.specs.size() - 1];
      EXPECT_EQ(rec->key_left[0], last.left + last.width + g_) << c.what;
      EXPECT_EQ(rec->key_left[1], rec->key_left[0] + KeyWidth("OVR") + g_) << c.what;
      EXPECT_EQ(rec->key_left[2], rec->key_left[1] + KeyWidth("CAPS") + g_) << c.what;
    }
    RECT r{};
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.right - r.left, c.width) << c.what;
    EXPECT_EQ(r.bottom - r.top, StatusBar_Height()) << c.what;
    DestroyWindow(bar);
  }
}

TEST_F(StatusBarTest, KeyPanesNeedTheKeyboardHookAndSetPanesStartsAfresh) {
  HWND bar = Bar(600, kStatusKeyAll, {100});
  EXPECT_EQ(StatusBar_Record(bar)->key_mask, kStatusKeyAll);
  StatusBar_SetText(bar, 0, "Ready", 0);
  StatusBar_SetPaneBrush(bar, 0, 0, 0, RGB(200, 0, 0), 0);
  // Without a key source the same mask must come out as 0. The text and the brush were set
  // beforehand so that the checks below can tell a fresh pane from one carried over.
  StatusBar_SetKeySource(nullptr);
  StatusBar_SetPanes(bar, kStatusKeyAll, {40, 60});
  const StatusBarRec* rec = StatusBar_Record(bar);
  EXPECT_EQ(rec->key_mask, 0);
  EXPECT_EQ(rec->count, 2);
  EXPECT_STREQ(rec->panes[0].text, "");
  EXPECT_EQ(rec->panes[0].default_colors, 1);
  EXPECT_EQ(rec->panes[0].brush, nullptr);
}

TEST_F(StatusBarTest, ATextKeepsItsFirst254CharactersAndPanesOutOfRangeAreIgnored) {
  HWND bar = Bar(600, 0, {100});
  StatusBar_SetText(bar, 0, std::string(300, 'x').c_str(), 1);
  EXPECT_EQ(std::string(StatusBar_Record(bar)->panes[0].text), std::string(254, 'x'));
  // The bar has one pane, so 0 is the only valid index; 1 and -1 try both sides of it.
  StatusBar_SetText(bar, 1, "nowhere", 1);
  StatusBar_SetText(bar, -1, "nowhere", 1);
  StatusBar_ClearText(bar, 0, 0);
  EXPECT_STREQ(StatusBar_Record(bar)->panes[0].text, "");
}

TEST_F(StatusBarTest, PaintsTextCustomColoursAndTheKeysThatAreOn) {
  HWND bar = Bar(600, kStatusKeyAll, {50, 50});
  const StatusBarRec* rec = StatusBar_Record(bar);
  StatusBar_SetText(bar, 0, "Smith", 0);
  StatusBar_SetPaneBrush(bar, 1, 0, 0, RGB(200, 0, 0), 0);
  const int h = StatusBar_Height();
  // Pixels of text inside a pane's sunken frame: anything but the face colour.
  auto count_ink = [&](const Canvas& c, int left, int width) {
    const int inside = (width - 2) * (h - 7);
    return inside - c.Count(Color(32532), left + 1, 4, left + width - 1, h - 3);
  };
  {
    auto canvas = Render(bar);
    EXPECT_GT(count_ink(*canvas, rec->panes[0].left, rec->panes[0].width), 0) << "the text";
    EXPECT_EQ(canvas->At(rec->panes[1].left + 10, h / 2), RGB(200, 0, 0)) << "the custom fill";
    EXPECT_EQ(canvas->At(rec->panes[0].left, h / 2), Color(32534)) << "the pane's dark edge";
    EXPECT_EQ(canvas->At(5, 0), Color(32531)) << "the top edge";
    const char* keys[3] = {"OVR", "CAPS", "NUM"};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(count_ink(*canvas, rec->key_left[k], KeyWidth(keys[k])), 0) << keys[k] << " off";
    }
  }
  input_set_toggle(VK_CAPITAL, true);
  // Insert mode off is what lights OVR. The hook answer stays 1, so the key panes themselves
  // remain.
  StatusBarKeySource overwrite{hook_on, insert_off};
  StatusBar_SetKeySource(&overwrite);
  {
    auto canvas = Render(bar);
    EXPECT_GT(count_ink(*canvas, rec->key_left[0], KeyWidth("OVR")), 0) << "overwrite";
    EXPECT_GT(count_ink(*canvas, rec->key_left[1], KeyWidth("CAPS")), 0) << "Caps Lock";
    EXPECT_EQ(count_ink(*canvas, rec->key_left[2], KeyWidth("NUM")), 0) << "Num Lock is off";
  }
  input_set_toggle(VK_CAPITAL, false);
}

TEST_F(StatusBarTest, RefreshingTheKeysReachesEveryListedBar) {
  HWND first = Bar(600, kStatusKeyAll, {100});
  HWND second = StatusBar_Create(parent_, kStatusKeyAll, {100});
  // Messages left from creating the bars are drained first, so that the counts below belong to the
  // refresh alone.
  Pump();
  message_log().Clear();
  StatusBar_RefreshAllKeys();
  int posted = 0;
  MSG msg{};
  while (
      PeekMessage(&msg, nullptr, kStatusBarMsgRefreshKeys, kStatusBarMsgRefreshKeys, PM_REMOVE)) {
    if (msg.hwnd == first || msg.hwnd == second) ++posted;
    DispatchMessage(&msg);
  }
  EXPECT_EQ(posted, 2);
  DestroyWindow(second);
  StatusBar_RefreshAllKeys();
  posted = 0;
  while (
      PeekMessage(&msg, nullptr, kStatusBarMsgRefreshKeys, kStatusBarMsgRefreshKeys, PM_REMOVE)) {
    // Here messages for any window count, unlike in the first loop, so one sent on behalf of the
    // destroyed bar would make the total 2.
    ++posted;
  }
  EXPECT_EQ(posted, 1) << "a destroyed bar leaves the list";
}

// Pane positions are relative to the bar while the request holds screen coordinates, hence the
// added window.left. Two pixels past a pane's left edge is inside it; two pixels past the bar's
// edge is still in the first gap, which is g_ wide. The last case uses the same point as the facts
// page, so only the view kind makes the answer differ.
TEST_F(StatusBarTest, AnswersBubbleHelpWithThePaneUnderThePoint) {
  HWND bar = Bar(600, kStatusKeyAll, {100});
  const StatusBarRec* rec = StatusBar_Record(bar);
  RECT window{};
  GetWindowRect(bar, &window);
  const int y = (window.top + window.bottom) / 2;
  struct Case {
    const char* what;
    int view_kind;
    int x;
    bool found;
    int id;
  } cases[] = {
      {"Num Lock on the Family Page", 2, window.left + rec->key_left[2] + 2, true, 100 + 91 + 3},
      {"the text pane of a facts page", 15, window.left + rec->panes[0].left + 2, true, 1491},
      {"the gap before the first pane", 2, window.left + 2, false, 0},
      {"a view without balloon texts", 12, window.left + rec->panes[0].left + 2, false, 0},
  };
  for (const Case& c : cases) {
    BubbleRequest request{0, c.x, y, 0, 0, 0, 0};
    EXPECT_EQ(StatusBar_BubbleQuery(bar, c.view_kind, &request), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(request.id, c.id) << c.what;
    // The rectangle handed back is half open: its left edge belongs to the pane, its right edge is
    // one past it.
    EXPECT_LE(request.left, c.x) << c.what;
    EXPECT_GT(request.right, c.x) << c.what;
    EXPECT_EQ(request.top, window.top + 3 * GetSystemMetrics(SM_CXBORDER)) << c.what;
  }
  BubbleRequest outside{0, window.left + 20, window.top - 5, 0, 0, 0, 0};
  EXPECT_FALSE(StatusBar_BubbleQuery(bar, 2, &outside));
  EnableWindow(bar, FALSE);
  BubbleRequest disabled{0, window.left + rec->panes[0].left + 2, y, 0, 0, 0, 0};
  EXPECT_FALSE(StatusBar_BubbleQuery(bar, 2, &disabled));
}

TEST_F(StatusBarTest, SwitchedOffInTheIniFileNoBarIsMadeAndEveryCallAcceptsTheNullBar) {
  Ini_PutBool("Options", "StatBar", 0);
  // The base SetUp has already registered the class with the switch as it was, so the font is
  // freed and the class registered again after the switch is turned off and before a bar is asked
  // for.
  StatusBar_FreeFont();
  StatusBar_RegisterClass();
  HWND bar = StatusBar_Create(parent_, kStatusKeyAll, {100});
  EXPECT_EQ(bar, nullptr);
  StatusBar_Layout(bar);
  StatusBar_SetText(bar, 0, "x", 1);
  StatusBar_SetPanes(bar, 0, {50, 50});
  StatusBar_ClearAll(bar, 1);
  EXPECT_EQ(StatusBar_MeasureText(1, "CAPS"), 0);
  BubbleRequest request{};
  EXPECT_FALSE(StatusBar_BubbleQuery(bar, 2, &request));
  // The checks above are all EXPECT, which lets the test run on after a failure, so the switch is
  // put back in that case too.
  Ini_PutBool("Options", "StatBar", 1);
}

}  // namespace
