// Bubble help and cue cards through the real frame on the manual clock, with injected mouse and
// key input: the note after the delay over a stand-in view's element and a status pane, the next
// element's at once, hidden by a click, a key or a menu and not back until the mouse moves, kept
// on the screen near its corner, painted in its fill and shadow; the idle time recorded; the help
// items' masks written to the INI file and read back; cue cards fitted to their text and turned
// off by their check box; a start without the balloon texts leaving both aids off.
#include "app/shell/bars/bubble_help.h"
#include "app/shell/bars/tool_bar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/bars/cue_card.h"
#include "app/shell/bars/help_prefs.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/flex_text.h"
#include "wrapper/ini.h"
#include "wrapper/string_res.h"

namespace {

namespace fs = std::filesystem;

// The INI file's value of a key, read as text without the program's own reader.
std::string IniFileValue(const std::string& section, const std::string& key) {
  std::ifstream in(Ini_GetIniName());
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inside = line == "[" + section + "]";
    } else if (inside && line.rfind(key + "=", 0) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return {};
}

std::uint32_t Bits(std::initializer_list<int> bits) {
  std::uint32_t mask = 0;
  for (int b : bits) mask |= 1u << b;
  return mask;
}

// The items that have bubble help and those that have a cue card, by their mask bits.
const std::uint32_t kBubbleBits = Bits({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 19, 24, 25});
const std::uint32_t kCueBits =
    Bits({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25});

TEST(HelpPrefsTest, MasksAreWrittenAndReadBack) {
  Ini_Initialize(nullptr);
  ASSERT_EQ(HelpPrefs_SetAllBubble(0), 1);
  ASSERT_EQ(HelpPrefs_SetAllCueCards(0), 1);
  EXPECT_EQ(IniFileValue("Preferences", "BubbleHelp"), std::to_string(kBubbleBits));
  EXPECT_EQ(IniFileValue("Preferences", "CueCards"), std::to_string(kCueBits));
  EXPECT_EQ(HelpPrefs_BubbleState(), 0);
  EXPECT_EQ(HelpPrefs_CueCardState(), 0);
  // Anything but 0 or 1 changes nothing.
  EXPECT_EQ(HelpPrefs_SetAllBubble(2), 0);
  EXPECT_EQ(HelpPrefs_BubbleState(), 0);

  // One card back on: mixed, and its bit leaves the mask.
  HelpPrefs_Set(4, true);
  EXPECT_EQ(HelpPrefs_CueCardState(), 2);
  EXPECT_EQ(IniFileValue("Preferences", "CueCards"), std::to_string(kCueBits & ~Bits({3})));

  // Read back at the next start: cards off but card 4, bubbles as written by the user's hand.
  Ini_PutString("Preferences", "BubbleHelp", std::to_string(Bits({0, 13})).c_str());
  HelpPrefs_Load();
  EXPECT_TRUE(HelpPrefs_Get(4));
  for (int card : {1, 2, 3, 5, 11, 27, 28, 29}) EXPECT_FALSE(HelpPrefs_Get(card)) << card;
  EXPECT_FALSE(HelpPrefs_Get(12)) << "no item has card 12";
  const struct {
    int id;
    bool on;
  } balloons[] = {{191, false}, {1299, false}, {1201, false}, {291, true},
                  {1599, true}, {50, false},   {2150, false}};
  for (const auto& b : balloons) EXPECT_EQ(HelpPrefs_BubbleOn(b.id), b.on) << b.id;

  ASSERT_EQ(HelpPrefs_SetAllBubble(1), 1);
  ASSERT_EQ(HelpPrefs_SetAllCueCards(1), 1);
  EXPECT_EQ(IniFileValue("Preferences", "BubbleHelp"), "0");
  EXPECT_EQ(HelpPrefs_BubbleState(), 1);
  EXPECT_EQ(HelpPrefs_CueCardState(), 1);
}

TEST(HelpPrefsTest, EveryCardOffIsRecordedAtStart) {
  Ini_Initialize(nullptr);
  const fs::path log = fs::temp_directory_path() / ("gvx_help_usage_" + std::to_string(getpid()));
  fs::remove(log);
  usage_record_to(log.c_str());
  Ini_PutString("Preferences", "CueCards", std::to_string(kCueBits).c_str());
  Ini_PutString("Preferences", "BubbleHelp", "0");
  HelpPrefs_Load();
  usage_record_to(nullptr);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Cue Card->Off"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Bubble Help->On"), std::string::npos) << text.str();
  for (int card : {1, 2, 13, 27, 29}) EXPECT_FALSE(HelpPrefs_Get(card)) << card;
  HelpPrefs_SetAllCueCards(1);
  fs::remove(log);
}

// A stand-in view with two elements that explain themselves.
struct Element {
  int id;
  RECT rect;  // in the view's client coordinates
};
const Element kElements[] = {{101, {10, 10, 60, 30}}, {102, {200, 10, 260, 30}}};

class BubbleHelpTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    tick_count_use_manual(100000);
    Ini_PutString("Options", "BubbleHelp", "True");
    Ini_PutString("Options", "BubbleDelay", "2000");
    Ini_PutString("Options", "BubbleColor", "255,255,0");
    Ini_PutString("Options", "BubbleShadowColor", "0,0,128");
    HelpPrefs_SetAllBubble(1);
    HelpPrefs_SetAllCueCards(1);
    MakeFile(Path("Bubbles.gvx"), 3);
    OpenFile(Path("Bubbles.gvx"));
    view_ = State().view_window;
    on_message_ = [](HWND view, UINT message, WPARAM, LPARAM lparam) {
      if (message != kMsgBubbleRequest) return;
      auto* request = reinterpret_cast<BubbleRequest*>(lparam);
      POINT p{request->x, request->y};
      ScreenToClient(view, &p);
      for (const Element& e : kElements) {
        if (p.x >= e.rect.left && p.x < e.rect.right && p.y >= e.rect.top && p.y < e.rect.bottom)
          Bubble_SetRect(view, request, e.id, e.rect);
      }
    };
    view_answers_[kMsgBubbleRequest] = 1;
    Bubble_Init(frame_);
    ASSERT_TRUE(Bubble_IsOn());
    SetFocus(frame_);
  }
  void TearDown() override {
    Bubble_Shutdown();
    tick_count_use_system();
    FrameFixture::TearDown();
  }
  // The program's message loop for ms on the manual clock.
  static void RunFor(DWORD ms) {
    static bool done;
    done = false;
    SetTimer(nullptr, 0, ms, [](HWND, UINT, std::uintptr_t id, DWORD) {
      KillTimer(nullptr, id);
      done = true;
    });
    MSG msg;
    while (!done && GetMessage(&msg, nullptr, 0, 0) > 0) {
      if (!Message_IsDialog(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }
  POINT InView(const Element& e) const {
    POINT p{(e.rect.left + e.rect.right) / 2, (e.rect.top + e.rect.bottom) / 2};
    ClientToScreen(view_, &p);
    return p;
  }
  static RECT NoteRect() {
    RECT r{};
    GetWindowRect(Bubble_Window(), &r);
    return r;
  }
  static std::string Balloon(int id) { return Bubble_LoadText(id); }
  HWND view_ = nullptr;
};

TEST_F(BubbleHelpTest, ShowsAfterTheDelayAndTheNextElementAtOnce) {
  const POINT a = InView(kElements[0]);
  input_mouse_move(a);
  RunFor(1500);
  EXPECT_FALSE(Bubble_IsShown()) << "shown before the mouse rested for the delay";
  RunFor(1000);
  ASSERT_TRUE(Bubble_IsShown());
  EXPECT_TRUE(IsWindowVisible(Bubble_Window()));
  EXPECT_EQ(Bubble_Text(), Balloon(101));
  const RECT note = NoteRect();
  EXPECT_EQ(note.left, a.x);
  EXPECT_EQ(note.top, a.y + GetSystemMetrics(SM_CYCURSOR) / 2);
  EXPECT_NE(GetActiveWindow(), Bubble_Window()) << "the note took the activation";

  // Within the element the note stays; onto the next element it goes, and that one's shows at
  // the next tick without a new wait.
  input_mouse_move(POINT{a.x + 3, a.y});
  RunFor(600);
  EXPECT_TRUE(Bubble_IsShown());
  input_mouse_move(InView(kElements[1]));
  RunFor(10);
  EXPECT_FALSE(Bubble_IsShown());
  RunFor(500);
  ASSERT_TRUE(Bubble_IsShown());
  EXPECT_EQ(Bubble_Text(), Balloon(102));
}

TEST_F(BubbleHelpTest, AClickAKeyOrAMenuHidesItUntilTheMouseMoves) {
  const POINT a = InView(kElements[0]);
  struct Case {
    const char* what;
    void (*act)(POINT);
  };
  const Case cases[] = {
      {"click",
       [](POINT p) {
         input_mouse_button(VK_LBUTTON, true, p);
         input_mouse_button(VK_LBUTTON, false, p);
       }},
      {"key",
       [](POINT) {
         input_key(VK_SHIFT, true);
         input_key(VK_SHIFT, false);
       }},
  };
  int step = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const POINT p{a.x + (++step % 2), a.y};
    input_mouse_move(p);
    RunFor(2500);
    ASSERT_TRUE(Bubble_IsShown());
    c.act(p);
    RunFor(10);
    EXPECT_FALSE(Bubble_IsShown());
    RunFor(6000);
    EXPECT_FALSE(Bubble_IsShown()) << "back without the mouse moving";
    // The mouse moves: the note comes back after a whole delay.
    input_mouse_move(POINT{p.x + 1, p.y});
    RunFor(1500);
    EXPECT_FALSE(Bubble_IsShown());
    RunFor(1000);
    EXPECT_TRUE(Bubble_IsShown());
    input_mouse_move(POINT{0, 0});
    RunFor(3000);
  }
  // A menu being tracked: its loop's messages pass the filter, and the mouse that rests after it
  // brings no note until it moves again.
  input_mouse_move(a);
  RunFor(500);
  MSG msg{};
  msg.hwnd = frame_;
  CallMsgFilter(&msg, MSGF_MENU);
  RunFor(6000);
  EXPECT_FALSE(Bubble_IsShown()) << "shown after a menu";
  input_mouse_move(POINT{a.x + 1, a.y});
  RunFor(2500);
  EXPECT_TRUE(Bubble_IsShown());
}

TEST_F(BubbleHelpTest, AStatusPaneExplainsItselfAndAToolBarButtonGivesNoNote) {
  RECT status{};
  GetWindowRect(State().current.status_bar, &status);
  input_mouse_move(POINT{(status.left + status.right) / 3, (status.top + status.bottom) / 2});
  RunFor(2500);
  ASSERT_TRUE(Bubble_IsShown());
  EXPECT_EQ(Bubble_Text(), Balloon(100 + 91));
  // The note is kept within the main window: it ends by the frame's bottom.
  RECT frame{};
  GetWindowRect(frame_, &frame);
  EXPECT_LE(NoteRect().bottom, frame.bottom);

  input_mouse_move(POINT{0, 0});
  RunFor(3000);
  ASSERT_FALSE(Bubble_IsShown());
  // The stand-in view lies under the tool bar: it explains nothing for this part.
  view_answers_[kMsgBubbleRequest] = 0;
  RECT bar{};
  GetWindowRect(State().current.tool_bar, &bar);
  input_mouse_move(POINT{bar.left + 12, (bar.top + bar.bottom) / 2});
  RunFor(3000);
  EXPECT_FALSE(Bubble_IsShown()) << "tool bars explain their buttons with tooltips";
}

TEST_F(BubbleHelpTest, NearTheScreensCornerTheNoteStaysOnTheScreen) {
  RECT screen{};
  GetWindowRect(GetDesktopWindow(), &screen);
  SetWindowPos(frame_, nullptr, screen.right - 240, screen.bottom - 150, 800, 600,
               SWP_NOZORDER | SWP_NOACTIVATE);
  const POINT a = InView(kElements[0]);
  ASSERT_LT(a.x, screen.right);
  ASSERT_LT(a.y, screen.bottom);
  input_mouse_move(a);
  RunFor(2500);
  ASSERT_TRUE(Bubble_IsShown());
  const RECT note = NoteRect();
  EXPECT_GE(note.left, 0);
  EXPECT_GE(note.top, 0);
  EXPECT_EQ(note.right, screen.right) << "moved left just enough";
  EXPECT_LE(note.bottom, screen.bottom);
}

TEST_F(BubbleHelpTest, TheNoteIsPaintedInItsFillWithAShadow) {
  input_mouse_move(InView(kElements[0]));
  RunFor(2500);
  ASSERT_TRUE(Bubble_IsShown());
  HWND note = Bubble_Window();
  UpdateWindow(note);
  RECT client{};
  GetClientRect(note, &client);
  HDC dc = GetDC(note);
  EXPECT_EQ(GetPixel(dc, 2, client.bottom - 5), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(dc, client.right - 2, client.bottom / 2), RGB(0, 0, 128));
  EXPECT_EQ(GetPixel(dc, client.right / 2, client.bottom - 1), RGB(0, 0, 128));
  ReleaseDC(note, dc);
}

TEST_F(BubbleHelpTest, InputAfterElevenIdleMinutesRecordsThem) {
  const fs::path log = fs::temp_directory_path() / ("gvx_idle_usage_" + std::to_string(getpid()));
  fs::remove(log);
  usage_record_to(log.c_str());
  input_mouse_move(POINT{5, 5});
  RunFor(100);
  tick_count_advance(11 * 60000 + 30000);
  input_mouse_move(POINT{6, 5});
  RunFor(100);
  usage_record_to(nullptr);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("User Time"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Idle(min)\t11"), std::string::npos) << text.str();
  fs::remove(log);
}

// What the scripted user saw of a cue card.
struct CardSeen {
  bool shown = false;
  std::string caption;
  int height = 0;
  bool fitted = false;
  bool laid_out = false;
};

// Shows the card through the frame, as a view that opens does; the user checks the box (or
// not) and presses OK.
CardSeen ShowCard(HWND frame, int card, bool turn_off) {
  CardSeen seen;
  headless_set_idle_handler([&] {
    HWND dialog = CueCard_Window();
    if (dialog == nullptr) {
      PostQuitMessage(1);
      return;
    }
    seen.shown = true;
    char caption[64] = {};
    GetWindowText(dialog, caption, sizeof caption);
    seen.caption = caption;
    auto rect_of = [&](int id) {
      RECT r{};
      GetWindowRect(GetDlgItem(dialog, id), &r);
      return r;
    };
    const RECT note = rect_of(kCueCardText);
    const RECT group = rect_of(kCueCardGroup);
    const RECT check = rect_of(kCueCardDontShow);
    const RECT ok = rect_of(IDOK);
    RECT client{};
    GetClientRect(dialog, &client);
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
    seen.height = note.bottom - note.top;
    seen.fitted = note.bottom - note.top == FlexText_FitHeight(GetDlgItem(dialog, kCueCardText));
    seen.laid_out = group.top <= note.top && note.bottom <= group.bottom &&
                    check.top >= group.bottom && ok.top >= check.bottom &&
                    ok.bottom <= client.bottom;
    if (turn_off) CheckDlgButton(dialog, kCueCardDontShow, BST_CHECKED);
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  SendMessage(frame, kMsgFrameCueCard, static_cast<WPARAM>(card), 0);
  headless_set_idle_handler(nullptr);
  return seen;
}

TEST_F(BubbleHelpTest, CueCardsAreFittedToTheirTextAndTurnedOffByTheirBox) {
  const CardSeen family = ShowCard(frame_, 1, false);
  ASSERT_TRUE(family.shown);
  EXPECT_EQ(family.caption, std::string("Cue Card for ") + String_Load(1250));
  EXPECT_GT(family.height, 0);
  EXPECT_TRUE(family.fitted);
  EXPECT_TRUE(family.laid_out);
  EXPECT_TRUE(HelpPrefs_Get(1));

  // The second form, with its second note.
  const CardSeen sharing = ShowCard(frame_, 33, false);
  ASSERT_TRUE(sharing.shown);
  EXPECT_TRUE(sharing.fitted);
  EXPECT_TRUE(sharing.laid_out);

  // Turned off: the box checked and OK; the card stays closed from then on.
  ASSERT_TRUE(ShowCard(frame_, 3, true).shown);
  EXPECT_FALSE(HelpPrefs_Get(3));
  EXPECT_EQ(IniFileValue("Preferences", "CueCards"), std::to_string(Bits({2})));
  EXPECT_FALSE(ShowCard(frame_, 3, false).shown);
  // A card no help item holds never shows.
  EXPECT_FALSE(ShowCard(frame_, 12, false).shown);
  // With bubble help off, no card shows.
  Bubble_Shutdown();
  EXPECT_FALSE(ShowCard(frame_, 1, false).shown);
}

// Each card's text speaks of the view its caption names. Cards 28 and 29 share the outline
// tree's text, the kinship report's card has the reports' own, and card 33, the sharing card,
// speaks of the collection.
TEST_F(BubbleHelpTest, EachCardsTextNamesTheViewOfItsCaption) {
  for (int card = 2; card <= 33; ++card) {
    const CueCardTexts texts = CueCard_Texts(card);
    if (texts.caption == 1250 || card == 5 || card == 28 || card == 29 || card == 33) continue;
    const std::string caption = String_Load(static_cast<unsigned>(texts.caption));
    std::string text;
    for (int i = 0; i < 3; ++i) text += Bubble_LoadText(texts.text_base + i);
    EXPECT_NE(text.find(caption), std::string::npos) << card << ": " << caption << " / " << text;
  }
}

TEST_F(BubbleHelpTest, AStartWithoutTheBalloonTextsLeavesBothAidsOff) {
  Bubble_Shutdown();
  // As at a start: the tool bars' tooltips, which an earlier test of this process may have
  // shown, do not hold the texts loaded either.
  Tbar_Shutdown();
  const fs::path empty =
      fs::temp_directory_path() / ("gvx_no_balloons_" + std::to_string(getpid()));
  fs::create_directories(empty);
  const char* data = std::getenv("GENVORA_DATA");
  const std::string kept = data != nullptr ? data : "";
  ::setenv("GENVORA_DATA", empty.c_str(), 1);
  boxes_.clear();
  Bubble_Init(frame_);
  if (kept.empty()) {
    ::unsetenv("GENVORA_DATA");
  } else {
    ::setenv("GENVORA_DATA", kept.c_str(), 1);
  }
  fs::remove_all(empty);
  EXPECT_FALSE(Bubble_IsOn());
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "Cannot load GVXBUB32.DLL");
  EXPECT_TRUE(Says(boxes_[1], kMsgBubbleWarning));
  EXPECT_FALSE(ShowCard(frame_, 1, false).shown);
  input_mouse_move(InView(kElements[0]));
  RunFor(3000);
  EXPECT_FALSE(Bubble_IsShown());
}

}  // namespace
