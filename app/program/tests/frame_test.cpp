// The main frame driven by messages: the menu's popups by anchor, the caption, the command
// road's decisions and the refusal exchange with a view, the view switch through the table of
// view creators, the keyboard hook's insert mode, overwrite typing and the occurrence counter.
#include <gtest/gtest.h>
#include <strings.h>

#include <string>
#include <vector>

#include "app/familypage/date_calc.h"
#include "app/program/frame/command_road.h"
#include "app/program/frame/frame_window.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/program/program_start.h"
#include "app/program/winmain.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/debug_message.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/hit_count.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/button.h"
#include "platform/win/debug_output.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"

namespace {

// What the test view heard.
struct Heard {
  UINT message;
  WPARAM wparam;
};
// File-level because a window procedure is a plain function with no pointer to the fixture. SetUp
// empties it before each test, and a test clears it again before the command whose traffic it
// wants to see alone.
std::vector<Heard> heard;
// The answer to the one question that decides whether a command may run; 0 makes the view refuse.
LRESULT view_may_act = 1;

// Records the view messages from 2024 to 2095 and the commands passed down to the view. Recording
// comes before any return, so a message is noted whatever the answer is.
LRESULT test_view_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message >= 2024 && message <= 2095) heard.push_back({message, wparam});
  if (message == WM_COMMAND) heard.push_back({message, wparam});
  // This must stand before the range check below, which would otherwise answer 0 and make the view
  // refuse each time. Only the form with wParam 0 asks; the forms with 1, 2 and 3 are recorded and
  // get 0.
  if (message == kMsgViewMayAct && wparam == 0) return view_may_act;
  if (message >= 2024 && message <= 2095) return 0;
  return DefWindowProc(window, message, wparam, lparam);
}

// The kind the last successful creator call was given. The failing creator leaves it alone, so
// after a fallback it names the view that really was built.
int created_kind = 0;
HWND create_test_view(const ViewCreateContext& context) {
  created_kind = context.kind;
  return Wnd_Create(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, context.frame, nullptr,
                    test_view_proc, nullptr);
}

HWND create_failing_view(const ViewCreateContext&) {
  Error(401, 0);  // level 4: the switch falls back to the Family Page
  return nullptr;
}

// The suite set-up registers what the whole process shares, once. Each test makes its own frame
// with MakeFrame when it needs one, so tests on menus or pure functions run without a window.
class FrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetInstance(GetModuleHandle(nullptr));
    Error_Initialize();
    Ini_Initialize(nullptr);
    String_Initialize();
    Bitmap_Initialize();
    Program_Start();
    // The frame's window classes and bars, as start-up registers them.
    App_StartWindowClasses();
    Help_Initialize();
  }
  // Released as shutdown releases them: a keyboard hook left behind would stay unanswered.
  static void TearDownTestSuite() { App_StopWindowClasses(); }
  void SetUp() override {
    // Each message box is answered with OK at once and its text kept, so no test waits for a user.
    // The lambda holds this fixture's address, which is why TearDown takes it out again.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
    heard.clear();
    view_may_act = 1;
    created_kind = 0;
    // Kind 2, the Family Page, gets a creator that works and kind 7 one that fails, so both
    // outcomes of a view switch can be reached without real views.
    Frame_SetViewStandIn(kViewKindFamilyPage, create_test_view);
    Frame_SetViewStandIn(7, create_failing_view);
  }
  void TearDown() override {
    // A test may have closed the frame itself, as the Exit test does, so the handle is checked
    // first. The window goes before the queue is emptied, because destroying it can post further
    // messages, WM_QUIT among them.
    if (frame_ != nullptr && IsWindow(frame_)) DestroyWindow(frame_);
    MSG msg;
    // Messages are dropped without being dispatched. A WM_QUIT left here would end the message
    // loop of a later test.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    Shell_SetHooks(Program_Hooks());
    Frame_ClearViewStandIns();
    set_message_box_answerer(nullptr);
    ErrorClear();
  }
  // Makes the frame without showing it and leaves it in frame_, from where TearDown destroys it.
  // Call it once per test: a second call would lose the first handle. The menu belongs to the
  // window and goes with it, so it is not destroyed separately, unlike menus that tests load for
  // themselves.
  HWND MakeFrame() {
    HMENU menu = Menu_Load(Instance(), Label(50));
    frame_ = Wnd_Create(0, Gvx_GetAppName(), WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, menu,
                        Frame_WndProc, nullptr);
    SetGlobalWnd(frame_);
    return frame_;
  }
  // Sent, not posted: when this returns the frame has handled the command, and what it sent to the
  // view is already in heard.
  void Command(int id) { SendMessage(frame_, WM_COMMAND, static_cast<WPARAM>(id), 0); }
  // Dispatches what is waiting in the queue and returns only the entries this added. The copy
  // taken first serves for its length: with 3 entries before and 5 after, the result is the last
  // 2. Copy heard before calling this to tell sent messages from posted ones.
  std::vector<Heard> Posted() {
    std::vector<Heard> before = heard;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return std::vector<Heard>(heard.begin() + static_cast<std::ptrdiff_t>(before.size()),
                              heard.end());
  }
  std::string Caption() {
    char text[256] = {};
    GetWindowText(frame_, text, sizeof text);
    return text;
  }

  HWND frame_ = nullptr;
  std::vector<std::string> boxes_;
};

TEST_F(FrameTest, EveryAnchorFindsItsPopupInTheMainMenu) {
  HMENU menu = Menu_Load(Instance(), Label(50));
  // Popups 12, 17 and 18 belong to other menus; the page popups 9 and 10 share one submenu
  // until the View menu's rules refill it.
  for (const MenuAnchor& a : Menu_AnchorTable()) {
    HMENU popup = Menu_FindPopup(menu, a.anchor);
    if (a.popup == 12 || a.popup == 17 || a.popup == 18) {
      EXPECT_EQ(popup, nullptr) << a.popup;
      continue;
    }
    ASSERT_NE(popup, nullptr) << "popup " << a.popup;
    // Popups 9 and 10 lead to the same submenu in the freshly loaded menu, and that submenu
    // carries the number 9.
    EXPECT_EQ(Menu_GetPopupNumber(popup), a.popup == 10 ? 9 : a.popup) << a.popup;
  }
  // Popup numbers without an anchor give -1.
  for (int none : {7, 13, 14}) EXPECT_EQ(Menu_GetAnchorId(none), -1);
  // The View popup's submenus stand where its rules expect them.
  HMENU view = GetSubMenu(menu, 2);
  const struct {
    int position;
    int popup;
  } places[] = {{4, kPopupIndividualPages}, {9, kPopupAncestorKinds}, {10, kPopupDescendantKinds},
                {11, kPopupHourglassKinds}, {17, kPopupReport},       {26, kPopupKithseek}};
  // Positions count from 0 and include separators, so adding or removing any entry above one of
  // these submenus shifts its place and fails here.
  for (const auto& p : places) {
    EXPECT_EQ(Menu_GetPopupNumber(GetSubMenu(view, p.position)), p.popup) << p.position;
  }
  // A popup's own entry is found where it stands, also beside an earlier submenu (File holds
  // Export View before Exit).
  Menu_GrayPopup(menu, kPopupFile);
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
  HMENU file = GetSubMenu(menu, 0);
  // An entry inside File must keep its state: only the entry in the menu bar that opens the popup
  // may turn gray.
  EXPECT_EQ(GetMenuState(file, 7, MF_BYPOSITION) & MF_GRAYED, 0u);
  DestroyMenu(menu);
}

TEST_F(FrameTest, MenuOperationsByCommandAndByPopup) {
  HMENU menu = Menu_Load(Instance(), Label(50));
  // Within the range 201 to 209 only the last argument ends up checked. Passing 0 below, which is
  // no command of the range, leaves them all unchecked.
  Menu_CheckRange(menu, 201, 209, 203);
  EXPECT_EQ(GetMenuState(menu, 203, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  Menu_CheckRange(menu, 201, 209, 0);
  for (int id = 201; id <= 209; ++id) {
    const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    // GetMenuState answers -1 for a command the menu does not hold. That value has all bits set
    // and would read as checked, so gaps in the range are skipped.
    if (state != static_cast<UINT>(-1)) {
      EXPECT_EQ(state & MF_CHECKED, 0u) << id;
    }
  }
  HMENU view = GetSubMenu(menu, 2);
  Menu_GrayAll(view);
  EXPECT_NE(GetMenuState(view, 4, MF_BYPOSITION) & MF_GRAYED, 0u);  // a submenu entry too
  Menu_EnableAll(view);
  EXPECT_EQ(GetMenuState(view, 4, MF_BYPOSITION) & MF_GRAYED, 0u);
  // A writable array, since with false as the last argument the text is cut at its tab in the
  // caller's own buffer. With true, as for the second item, the shortcut stays in the text.
  char text[] = "&Open Family File...\tCtrl+O";
  HMENU popup = CreatePopupMenu();
  Menu_AppendItemText(popup, MF_STRING, 1, text, false);
  EXPECT_STREQ(text, "&Open Family File...");
  char whole[] = "&Open\tCtrl+O";
  Menu_AppendItemText(popup, MF_STRING, 2, whole, true);
  EXPECT_STREQ(whole, "&Open\tCtrl+O");
  // This popup was never attached to the menu, so destroying the menu would not free it.
  DestroyMenu(popup);
  Menu_SetPopupText(menu, kPopupReport, "Reports");
  char read[32] = {};
  // Position 17 of the View popup is where the anchor test finds the Report submenu.
  GetMenuString(view, 17, read, sizeof read, MF_BYPOSITION);
  EXPECT_STREQ(read, "Reports");
  DestroyMenu(menu);
}

TEST_F(FrameTest, CaptionFormats) {
  // An empty detail and a null one give the same caption; any other detail goes in parentheses
  // between the file's title and the program's name.
  const struct {
    const char* title;
    const char* detail;
    const char* caption;
  } cases[] = {
      {"Smith.gvx", "", "Smith.gvx - Genvora"},
      {"Smith.gvx", nullptr, "Smith.gvx - Genvora"},
      {"Smith.gvx", "Book - Item", "Smith.gvx (Book - Item) - Genvora"},
      {"Copy of Smith.GVX", "private", "Copy of Smith.GVX (private) - Genvora"},
  };
  for (const auto& c : cases) EXPECT_EQ(Frame_FormatCaption(c.title, c.detail), c.caption);
  MakeFrame();
  // Without an open family file the text passed in is ignored and the program's name stands alone.
  EXPECT_EQ(Frame_CaptionText(frame_, "anything"), "Genvora");  // no family file
}

TEST_F(FrameTest, CommandRoadSortsCommands) {
  // The groups are not plain ranges: 364 is a help command but 365 is not, and 492 falls outside
  // the Internet group although 491 and 496 are in it. Commands such as 101 belong to neither.
  const struct {
    int id;
    bool help;
    bool internet;
  } groups[] = {{348, true, false},  {350, true, false},   {364, true, false},  {495, true, false},
                {1026, true, false}, {365, false, false},  {229, false, true},  {438, false, true},
                {449, false, true},  {491, false, true},   {492, false, false}, {496, false, true},
                {101, false, false}, {12001, false, false}};
  for (const auto& g : groups) {
    EXPECT_EQ(Frame_IsHelpCommand(g.id), g.help) << g.id;
    EXPECT_EQ(Frame_IsInternetCommand(g.id), g.internet) << g.id;
  }
  MakeFrame();
  FrameState& state = *Frame_GetState(frame_);
  // The view kind each command asks for, with -1 for commands that show no view. Several commands
  // may share a kind: 208 and 248 both give 9, 390 and 397 both give 13.
  const struct {
    int id;
    int view;
  } views[] = {{201, 2},  {202, 3},  {203, 4},  {205, 6},  {208, 9},   {209, 10},
               {211, 41}, {220, 24}, {228, 32}, {244, 46}, {248, 9},   {390, 13},
               {396, 19}, {397, 13}, {398, 18}, {412, 47}, {428, 61},  {433, 12},
               {238, 52}, {422, 58}, {420, 56}, {101, -1}, {12001, -1}};
  for (const auto& v : views) {
    EXPECT_EQ(Frame_CommandViewKind(state, v.id), v.view) << v.id;
    // The Family Page and kind 7 have stand-ins here and More About makes its pages (13, 18,
    // and the notes page 19); the trees (3, 4, 61), the fans (47), the map (56), the column
    // reports (6, 9, 24, 32), the genealogy report (41), the labels (10), the picture page (12),
    // the text item view (46) and the Kithseek report and journal (52, 58) are made while they
    // are registered, which the program's
    // start-up does and other tests of this program undo. Any other view is not built and is
    // refused.
    const bool registered = v.view == 3 || v.view == 4 || v.view == 61 || v.view == 47 ||
                            v.view == 56 || v.view == 6 || v.view == 9 || v.view == 24 ||
                            v.view == 32 || v.view == 41 || v.view == 10 || v.view == 12 ||
                            v.view == 46 || v.view == 52 || v.view == 58;
    const bool made = v.view == 2 || v.view == 7 || v.view == 13 || v.view == 18 || v.view == 19 ||
                      (registered && View_KindRoutines(v.view) != nullptr);
    // Three outcomes: -1 stays -1 for a command without a view, a kind that can be made is
    // returned as it is, and one that cannot gives 0. So 202 gives 3 while kind 3 is registered
    // and 0 otherwise, and 101 gives -1 either way.
    const int road = v.view < 0 || made ? v.view : 0;
    EXPECT_EQ(Frame_ViewForCommand(frame_, state, v.id), road) << v.id;
  }
}

TEST_F(FrameTest, MenuPromptIds) {
  // The usual prompt is 3420 plus the command or popup number: 101 gives 3521 and popup 2 gives
  // 3422. Some views replace it, so 101 in view 14 gives 1723, and 175 has 3580 instead of the
  // sum. The system menu and command 1026 have no prompt and give 0.
  const struct {
    int view;
    int item;
    bool popup;
    int number;
    UINT flags;
    unsigned prompt;
  } cases[] = {{2, 101, false, -1, 0, 3521},       {14, 101, false, -1, 0, 1723},
               {19, 103, false, -1, 0, 1724},      {52, 126, false, -1, 0, 1779},
               {2, 175, false, -1, 0, 3580},       {2, 0, true, 2, MF_POPUP, 3422},
               {2, 101, false, -1, MF_SYSMENU, 0}, {2, 1026, false, -1, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Frame_MenuPromptId(c.view, c.item, c.popup, c.number, c.flags), c.prompt) << c.item;
  }
}

TEST_F(FrameTest, ViewCommandsSwitchThroughTheCreatorTable) {
  MakeFrame();
  FrameState& state = *Frame_GetState(frame_);
  EXPECT_EQ(state.size, kFrameStateSize);
  EXPECT_EQ(state.last_ind_page, 13);
  EXPECT_EQ(state.last_mrg_page, 18);
  // With no family file and no individual, a chart shows no view.
  Command(202);
  EXPECT_NE(state.view, 3);
  EXPECT_EQ(state.view_window, nullptr);
  // The Family Page has a creator.
  Command(201);
  EXPECT_EQ(created_kind, kViewKindFamilyPage);
  EXPECT_EQ(state.view, kViewKindFamilyPage);
  ASSERT_NE(state.view_window, nullptr);
  EXPECT_EQ(Caption(), "Genvora");
  // A view whose creator raises an error below level 5 falls back to the Family Page (views
  // other than the Family Page need a current individual).
  Frame_SetSelection(frame_, 1, 0);
  // Zeroed so that the value checked below can only come from the fallback, not from the earlier
  // switch to the Family Page.
  created_kind = 0;
  Frame_SwitchView(frame_, 7, true, false, false, true, false);
  EXPECT_EQ(state.view, kViewKindFamilyPage);
  EXPECT_EQ(created_kind, kViewKindFamilyPage);
  // The switch has dealt with the error itself; a code left standing would be taken for a new
  // failure later.
  EXPECT_EQ(ErrorGet(), 0);
  // A kind without a creator is refused: the view shown stays, so that the user is never left
  // without one.
  HWND page = state.view_window;
  Frame_SwitchView(frame_, 50, true, false, false, true, false);
  EXPECT_EQ(state.view, kViewKindFamilyPage);
  EXPECT_EQ(state.view_window, page);
}

TEST_F(FrameTest, ARefusingViewLetsOnlyTheHelpGroupRun) {
  MakeFrame();
  Command(201);
  ASSERT_NE(Frame_GetViewWnd(frame_), nullptr);
  view_may_act = 0;
  // Drops what the view heard while it was being created and shown.
  heard.clear();
  Command(350);  // Help > Contents
  // The copy must be taken before Posted runs, because dispatching the queue adds to the same
  // list.
  std::vector<Heard> sent = heard;
  std::vector<Heard> posted = Posted();
  // Looks for one message with one wParam anywhere in the list; order and repeats do not matter.
  auto has = [](const std::vector<Heard>& list, UINT message, WPARAM w) {
    for (const Heard& h : list) {
      if (h.message == message && h.wparam == w) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(sent, kMsgViewMayAct, 3));
  EXPECT_TRUE(has(sent, kMsgViewMayAct, 2));
  // The posted form with 1 follows only when the command is held back. Help > Contents runs in
  // spite of the refusal, so it must be missing here, while File > Open below must bring it.
  EXPECT_FALSE(has(posted, kMsgViewMayAct, 1));
  heard.clear();
  Command(101);  // File > Open
  sent = heard;
  posted = Posted();
  EXPECT_TRUE(has(sent, kMsgViewMayAct, 3));
  EXPECT_TRUE(has(sent, kMsgViewMayAct, 2));
  EXPECT_TRUE(has(posted, kMsgViewMayAct, 1));
  // The view agrees again: a command the frame does not know travels on to the view.
  view_may_act = 1;
  heard.clear();
  Command(290);
  EXPECT_TRUE(has(heard, WM_COMMAND, 290));
}

TEST_F(FrameTest, HelpModeTurnsCommandsIntoHelpRequests) {
  MakeFrame();
  FrameState& state = *Frame_GetState(frame_);
  SendMessage(frame_, HelpMessage(), kHelpFromMenu, 0);
  EXPECT_EQ(state.current.help_mode, 1);
  Command(350);
  EXPECT_EQ(state.current.help_mode, 0);
  MSG msg;
  // The request is posted to the frame, so it is taken from the queue here. The filter picks out
  // this one message, and its lParam names the command the user wanted help on.
  ASSERT_TRUE(PeekMessage(&msg, frame_, HelpMessage(), HelpMessage(), PM_REMOVE));
  EXPECT_EQ(msg.lParam, 350);
  // A system command in help mode beeps and leaves help mode instead.
  SendMessage(frame_, HelpMessage(), kHelpFromMenu, 0);
  // The count runs on across tests, so only its growth means anything.
  const unsigned beeps = message_beep_count();
  SendMessage(frame_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_GT(message_beep_count(), beeps);
  EXPECT_FALSE(IsIconic(frame_));
  EXPECT_EQ(state.current.help_mode, 0);
}

TEST_F(FrameTest, ExitClosesTheFrameAndKeepsItsPlacement) {
  MakeFrame();
  // Values that differ from the size MakeFrame uses, so the numbers read back can only come from
  // this placement being saved.
  MoveWindow(frame_, 40, 30, 700, 500, FALSE);
  Command(109);
  EXPECT_FALSE(IsWindow(frame_));
  EXPECT_EQ(Ini_GetInt(Label(470), Label(466), 0), 40);
  EXPECT_EQ(Ini_GetInt(Label(470), Label(468), 0), 700);
  MSG msg;
  // Closing the main window also ends the message loop. The filter finds WM_QUIT whatever else is
  // waiting.
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(FrameTest, SavedPlacementIsUsedOnlyWhenItFitsTheDesktop) {
  const RECT desktop{0, 0, 1024, 768};
  const int unset = kPlacementUnset;
  // On a desktop of 1024 by 768 a window may be up to 8 larger each way: 1032 by 776 passes and a
  // width of 1033 does not. A top edge of -4 passes and -5 fails. A width of 319 is too narrow, a
  // left edge of 1025 lies beyond the desktop, and one unset value rejects the whole placement.
  const struct {
    int x, y, cx, cy;
    bool used;
  } cases[] = {{100, 100, 800, 600, true}, {100, 100, 319, 600, false}, {0, 0, 1033, 600, false},
               {0, 0, 1032, 776, true},    {0, -4, 800, 600, true},     {0, -5, 800, 600, false},
               {0, 0, unset, 600, false},  {1025, 0, 800, 600, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(App_PlacementIsUsable(desktop, c.x, c.y, c.cx, c.cy), c.used)
        << c.x << "," << c.y << " " << c.cx << "x" << c.cy;
  }
}

TEST_F(FrameTest, OccurrenceCommandsReachTheCounterOnlyFromTheProgram) {
  MakeFrame();
  // Sent to the main window, the commands arm nothing.
  Command(kHitCountReset);
  Command(kHitCountWatch);
  Command(kHitCountTarget);
  EXPECT_FALSE(HitCount_Hit(kHitEventFileFull));
  // The program's own call: the third watched occurrence is the hit, the fourth is not.
  HitCount_Command(kHitCountReset, 0);
  // The command carries only 16 bits, so the event is cut to its low word here and in the calls
  // below, or the two would not match.
  HitCount_Command(kHitCountWatch, static_cast<std::uint16_t>(kHitEventFileFull & 0xFFFF));
  HitCount_Command(kHitCountTarget, 3);
  EXPECT_FALSE(HitCount_Hit(kHitEventFileFull & 0xFFFF));
  // Another event does not count towards the target of 3. The two calls around this one are
  // occurrences 1 and 2, and the next is the third.
  EXPECT_FALSE(HitCount_Hit(kHitEventRecordGrowth & 0xFFFF));
  EXPECT_FALSE(HitCount_Hit(kHitEventFileFull & 0xFFFF));
  EXPECT_TRUE(HitCount_Hit(kHitEventFileFull & 0xFFFF));
  EXPECT_FALSE(HitCount_Hit(kHitEventFileFull & 0xFFFF));
  // The hit is remembered after the fourth occurrence has returned false, until the counter is
  // reset.
  EXPECT_TRUE(HitCount_IsHit());
  HitCount_Reset();
  EXPECT_FALSE(HitCount_IsHit());
}

TEST_F(FrameTest, InsertTogglesOncePerPressAndNotWithCtrl) {
  KbHook_Install();
  ASSERT_TRUE(KbHook_IsInstalled());
  // A known start, since the mode is shared by the process: one toggle must turn it off.
  Key_SetInsertMode(true);
  MakeFrame();
  // Key input goes to the window with the focus, and the keys reach it only when the queue is
  // pumped.
  SetFocus(frame_);
  auto pump = [] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  };
  input_key(VK_INSERT, true);
  // A second press without a release between them. If it toggled too, the mode would be back on
  // and the check below would fail.
  input_key(VK_INSERT, true);  // auto-repeat
  input_key(VK_INSERT, false);
  pump();
  EXPECT_FALSE(Key_IsInsertMode());
  input_key(VK_CONTROL, true);
  input_key(VK_INSERT, true);
  input_key(VK_INSERT, false);
  input_key(VK_CONTROL, false);
  pump();
  // Still off from the first part; a toggle by Ctrl+Insert would have turned it on.
  EXPECT_FALSE(Key_IsInsertMode());
  KbHook_Remove();
  EXPECT_FALSE(KbHook_IsInstalled());
  // Clears the simulated key state so that later tests start with no key held.
  input_reset();
}

TEST_F(FrameTest, OverwriteTypingRules) {
  // A character replaces the next one only in overwrite mode and in a field that can be edited.
  // Control characters never do: 8 is Backspace, 9 Tab, 13 Enter, 3 Ctrl+C and 22 Ctrl+V. The
  // period does so only with Num Lock on, whereas a digit does not need it.
  const struct {
    UINT character;
    bool insert_mode;
    bool num_lock;
    bool read_only;
    bool types_over;
  } cases[] = {{'7', false, false, false, true},  {'7', true, false, false, false},
               {'7', false, false, true, false},  {8, false, false, false, false},
               {13, false, false, false, false},  {9, false, false, false, false},
               {22, false, false, false, false},  {3, false, false, false, false},
               {'.', false, false, false, false}, {'.', false, true, false, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(Edit_TypesOver(c.character, c.insert_mode, c.num_lock, c.read_only), c.types_over)
        << c.character;
  }
}

TEST_F(FrameTest, ObnoxiousDebugTextAsksAndCancelContinues) {
  std::string caption;
  std::string message;
  ASSERT_TRUE(Debug_SplitObnoxious("!OBNOXIOUS!DISOBEYED!0 == _pleft[level]: tree.cpp(12)\n",
                                   &caption, &message));
  EXPECT_EQ(caption, "DISOBEYED");
  EXPECT_EQ(message, "0 == _pleft[level]: tree.cpp(12)\n");
  // With no further exclamation mark after the prefix, all the rest is the caption and the message
  // is empty.
  ASSERT_TRUE(Debug_SplitObnoxious("!OBNOXIOUS!rest", &caption, &message));
  EXPECT_EQ(caption, "rest");
  EXPECT_EQ(message, "");
  EXPECT_FALSE(Debug_SplitObnoxious("plain", &caption, &message));

  std::string logged;
  // The listener is a plain function pointer, so the string to fill travels as its context. It is
  // taken out again before logged goes out of scope.
  set_debug_output_listener(
      [](const char* text, void* context) { *static_cast<std::string*>(context) += text; },
      &logged);
  // Replaces the fixture's answer of OK for this test; TearDown clears whichever answerer is set.
  set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDCANCEL; });
  // The prefix arrives through an argument, so the text has to be formatted before it is split.
  // The caption and message are then logged with a colon between them.
  Debug_Message("%s: %s(%d)\n", "!OBNOXIOUS!DISOBEYED!0 == x", "tree.cpp", 12);
  Debug_Message("plain %d\n", 5);
  set_debug_output_listener(nullptr, nullptr);
  EXPECT_NE(logged.find("DISOBEYED: 0 == x: tree.cpp(12)"), std::string::npos) << logged;
  EXPECT_NE(logged.find("plain 5"), std::string::npos);
}

// The labels of a dialog that another of its visible controls covers, as "label / control".
std::vector<std::string> CoveredLabels(HWND dialog) {
  // The visible children are gathered first so that each label is compared with controls before
  // and after it in the window order. Visibility includes that of the dialog itself: while it is
  // hidden the list is empty and nothing counts as covered.
  std::vector<HWND> shown;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child)) shown.push_back(child);
  }
  std::vector<std::string> covered;
  for (HWND label : shown) {
    char cls[32] = {};
    char text[128] = {};
    GetClassName(label, cls, sizeof cls);
    GetWindowText(label, text, sizeof text);
    // Only static controls with text count as labels, so empty ones such as frames are passed over
    // as labels. They are still tested as the covering control.
    if (strcasecmp(cls, "static") != 0 || text[0] == '\0') continue;
    RECT a{};
    GetWindowRect(label, &a);
    for (HWND other : shown) {
      RECT b{};
      RECT both{};
      GetWindowRect(other, &b);
      // Rectangles that only touch do not intersect, because the right and bottom edges are
      // exclusive. Two labels lying over each other are reported twice, once from each side.
      if (other == label || !IntersectRect(&both, &a, &b)) continue;
      char other_text[128] = {};
      GetWindowText(other, other_text, sizeof other_text);
      covered.push_back(std::string(text) + " / " + other_text);
    }
  }
  return covered;
}

TEST_F(FrameTest, TheDateCalculatorCommandOpensTheCalculatorWithNoPresetValues) {
  MakeFrame();
  std::string caption;
  // The question marks stand for values not yet read. An empty string or list at the end therefore
  // proves that the script ran and found the fields empty.
  std::string event = "?";
  std::string birth = "?";
  std::vector<std::string> covered{"?"};
  HWND owner = nullptr;
  {
    // The fields can only be read while the calculator is open, so the script reads them from
    // inside it and the checks follow once the command has returned.
    DialogScript user({[&] {
                         HWND calc = GetActiveWindow();
                         char text[128] = {};
                         GetWindowText(calc, text, sizeof text);
                         caption = text;
                         owner = GetParent(calc);
                         GetDlgItemText(calc, kDateCalcEvent, text, sizeof text);
                         event = text;
                         GetDlgItemText(calc, kDateCalcBirth, text, sizeof text);
                         birth = text;
                         covered = CoveredLabels(calc);
                         // Posted, so that this step finishes before the calculator handles its
                         // Close button.
                         PostMessage(calc, WM_COMMAND, MAKEWPARAM(kDateCalcClose, BN_CLICKED), 0);
                       },
                       DialogScript::Nothing});
    Command(267);
  }
  EXPECT_EQ(caption, "Date Calculator");
  EXPECT_EQ(owner, frame_);
  EXPECT_EQ(event, "");
  EXPECT_EQ(birth, "");
  // Every label is read whole: no button or field lies over it ("d&ays" ran under Copy).
  EXPECT_EQ(covered, std::vector<std::string>{});
}

}  // namespace
