// The two tool bars on a stand-in frame (the test's main window, which answers the frame's
// questions): button sets by view kind, width class and CD tree mode, the customised set kept in
// the registry, presses reaching the frame, tooltips, the name row, tool states from the view,
// the vertical bar's place, and a look at the drawn bars.
#include "app/shell/bars/tool_bar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/tests/support/bar_fixture.h"
#include "platform/win/button.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/tooltip.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"

namespace {

using CommandList = std::vector<int>;

constexpr int kSep = kTbarSeparator;
// The built-in horizontal set of 18 commands, in button order. Several tests rely on positions in
// it: 201 is at index 2 and 202 at index 4.
const CommandList kH0 = {200, 437, 201, 218, 202, 203, 247, 419, 204,
                         211, 207, 208, 420, 421, 423, 229, 219, 361};

int customize_answer = 0;
std::vector<int> customize_removes;  // commands the stand-in dialog takes out of the list
// Stands in for the customize dialog: drops the commands in customize_removes from the record's
// list, closes the gaps in place and writes a new -1 after the last one kept. Removing 437 and 361
// from kH0 leaves 16 commands, with -1 in slot 16. The list is edited even when the answer is 0,
// so a caller that ignored a cancel would show up.
int stand_in_dialog(HWND, ToolbarCustomizeRec* rec) {
  std::vector<std::int32_t> kept;
  for (int i = 0; i < kTbarMaxButtons && rec->toolbar[i] != -1; ++i) {
    if (std::find(customize_removes.begin(), customize_removes.end(), rec->toolbar[i]) ==
        customize_removes.end()) {
      kept.push_back(rec->toolbar[i]);
    }
  }
  for (std::size_t i = 0; i < kept.size(); ++i) rec->toolbar[i] = kept[i];
  rec->toolbar[kept.size()] = -1;
  return customize_answer;
}

// Both bars are created on the one doc_, so a test switches CD tree mode by changing
// doc_.cd_tree_mode and calling Tbar_SetView again. main_ plays the frame and view_ the current
// view.
class ToolBarTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    Tbar_Init();
    ToolbarCustomizeRec reset{};
    reset.use_defaults = 1;
    Tbar_SaveCustomization(&reset);  // each test starts with the built-in sets
    Tbar_SetCustomizeDialog(nullptr);
    view_ = Make("view", WS_CHILD | WS_VISIBLE, 0, 60, 500, 300, main_);
    // Answers the frame's window query: 0 gives the view, 1 the horizontal bar. doc_.tool_bar is
    // read when the message arrives, so the handler can be installed before the bars exist. The
    // lambda holds this, which is why TearDown removes it first.
    set_message_handler([this](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      if (w == main_ && m == kMsgFrameWindowOf && wp == 0) return reinterpret_cast<LRESULT>(view_);
      if (w == main_ && m == kMsgFrameWindowOf && wp == 1)
        return reinterpret_cast<LRESULT>(doc_.tool_bar);
      return std::nullopt;
    });
    doc_ = FrameDoc{};
    doc_.owner = main_;
    doc_.status_bar = StatusBar_Create(main_, 0, {100});
    ShowWindow(doc_.status_bar, SW_SHOW);
    StatusBar_Layout(doc_.status_bar);
    // The last argument tells the bars apart: 0 for the horizontal bar, 1 for the vertical one.
    bar_ = Tbar_Create(main_, "GVXDlgToolBar", &doc_, 0);
    vbar_ = Tbar_Create(main_, "GVXDlgVToolBar", &doc_, 1);
    ASSERT_NE(bar_, nullptr);
    ASSERT_NE(vbar_, nullptr);
    ShowWindow(bar_, SW_SHOW);
    // 1100 pixels falls in the widest class, so no button is left out for lack of room unless a
    // test narrows the bar.
    Tbar_Move(bar_, 0, 0, 1100);
    Pump();
    // Cleared after the pump, so messages posted during the set-up do not count in a test.
    message_log().Clear();
  }
  void TearDown() override {
    set_message_handler(nullptr);
    DestroyWindow(doc_.status_bar);
    Tbar_SetCustomizeDialog(nullptr);
    BarTest::TearDown();
    Tbar_Shutdown();
  }

  // The commands of a bar's set in button order, and those whose buttons show.
  static CommandList SetOf(HWND bar) {
    CommandList out;
    const ToolbarRec* rec = Tbar_Record(bar);
    for (int i = 0; i < rec->count; ++i) out.push_back(rec->buttons[i].command);
    return out;
  }
  // Walks all kTbarMaxButtons slots and not just the set's count, so a button left visible from a
  // longer earlier set is caught, such as a fifth one after the scrapbook page's set of four.
  static CommandList Shown(HWND bar) {
    CommandList out;
    const ToolbarRec* rec = Tbar_Record(bar);
    for (int i = 0; i < kTbarMaxButtons; ++i) {
      HWND b = GetDlgItem(bar, rec->first_id + i);
      if (b && IsWindowVisible(b)) out.push_back(rec->buttons[i].command);
    }
    return out;
  }
  // A button's control id is the bar's first_id plus its index in the set. The horizontal bar's
  // ids start at 100, so with kH0 loaded command 201 is control 102. Gives nullptr when the set
  // lacks the command.
  static HWND ButtonOf(HWND bar, int command) {
    const ToolbarRec* rec = Tbar_Record(bar);
    for (int i = 0; i < rec->count; ++i) {
      if (rec->buttons[i].command == command) return GetDlgItem(bar, rec->first_id + i);
    }
    return nullptr;
  }
  static CommandList Without(CommandList set, std::initializer_list<int> gone) {
    for (int g : gone) set.erase(std::remove(set.begin(), set.end(), g), set.end());
    return set;
  }
  // Sends the mouse messages straight to the button, past the input queue. What the bar posts in
  // answer is still waiting afterwards; FrameCommands pumps before it reads the log.
  void Click(HWND button) {
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  }
  // WM_COMMAND messages the frame heard, as (id, control).
  std::vector<std::pair<WPARAM, LPARAM>> FrameCommands() {
    Pump();
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const LoggedMessage& m : message_log().entries()) {
      if (m.window == main_ && m.message == WM_COMMAND) out.emplace_back(m.wparam, m.lparam);
    }
    return out;
  }

  FrameDoc doc_{};
  HWND bar_ = nullptr;
  HWND vbar_ = nullptr;
  HWND view_ = nullptr;
};

// The cases run in order and share the bars. Kind 1 means the remembered kind, so the third case
// expects the ancestor tree's sets because the second has just loaded kind 3. The closing check
// expects 3 because the last case loads kind 3 again.
TEST_F(ToolBarTest, EachViewKindLoadsItsSetsIntoBothBars) {
  struct Case {
    const char* what;
    int kind;
    int cd_tree_mode;
    CommandList horizontal;
    CommandList vertical;  // empty: the vertical bar hides
  } cases[] = {
      {"Family Page", 2, 0, kH0, {}},
      {"ancestor tree", 3, 0, kH0, {309, 290, 293, 308, 310, 311, 294, 233, 611, 610}},
      {"the remembered kind again", 1, 0, kH0, {309, 290, 293, 308, 310, 311, 294, 233, 611, 610}},
      {"all-in-one tree", 55, 0, kH0, {290, 293, 308, 310, 311, 294, 611, 610}},
      {"a report", 6, 0, kH0, {309, 311, 233, 611, 610}},
      {"the map", 56, 0, kH0, {309, 312, 315, 290, 295, 311, 139, 233, 611, 610}},
      {"scrapbook page", 12, 0, {437, 432, 106, 108}, {611, 610}},
      {"Family Page of a CD tree",
       2,
       1,
       {200, 201, 218, 202, 203, 247, 419, 204, 211, 207, 208, 420, 246, 206, kSep, 219},
       {}},
      {"ancestor tree of a CD tree, without the save-view tool",
       3,
       1,
       {200, 201, 218, 202, 203, 247, 419, 204, 211, 207, 208, 420, kSep, 219},
       {309, 290, 293, 308, 310, 311, 294, 611, 610}},
  };
  for (const Case& c : cases) {
    doc_.cd_tree_mode = c.cd_tree_mode != 0;
    Tbar_SetView(bar_, c.kind);
    Tbar_SetView(vbar_, c.kind);
    EXPECT_EQ(SetOf(bar_), c.horizontal) << c.what;
    // A separator takes a slot in the set but shows no button, so it is taken out of the expected
    // list.
    EXPECT_EQ(Shown(bar_), Without(c.horizontal, {kSep})) << c.what;
    EXPECT_EQ(IsWindowVisible(vbar_) != 0, !c.vertical.empty()) << c.what;
    if (!c.vertical.empty()) {
      EXPECT_EQ(SetOf(vbar_), c.vertical) << c.what;
    }
  }
  EXPECT_EQ(Tbar_RememberedKind(), 3);
}

TEST_F(ToolBarTest, NarrowWindowsLeaveOutTheWiderClassesUnlessTheSetIsTheUsersOwn) {
  struct Case {
    int width;
    CommandList shown;
  } cases[] = {
      {640, Without(kH0, {218, 204})},
      {799, Without(kH0, {218, 204})},
      {800, kH0},
      {1024, kH0},
  };
  for (const Case& c : cases) {
    // The width is set before the set is loaded, so that loading sees the width under test.
    // Commands 218 and 204 are gone at 799 and back at 800.
    Tbar_Move(bar_, 0, 0, c.width);
    Tbar_SetView(bar_, 2);
    EXPECT_EQ(Shown(bar_), c.shown) << "width " << c.width;
    EXPECT_EQ(Tbar_WidthClass(c.width), c.width < 800 ? 0 : c.width < 1024 ? 1 : 2);
  }
  // The user's own list holds the same 218 and 204, and at 640 pixels both must stay. The -1 ends
  // the list.
  ToolbarCustomizeRec mine{};
  const std::int32_t list[] = {238, 218, 204, 246, 206, 201, -1};
  std::copy(std::begin(list), std::end(list), mine.toolbar);
  Tbar_SaveCustomization(&mine);
  Tbar_Move(bar_, 0, 0, 640);
  Tbar_SetView(bar_, 2);
  EXPECT_EQ(Shown(bar_), (CommandList{238, 218, 204, 246, 206, 201}));
}

TEST_F(ToolBarTest, TheCustomisedSetIsKeptInTheRegistryAndTheBuiltInSetComesBackOnReset) {
  ToolbarCustomizeRec mine{};
  const std::int32_t list[] = {201, 200, 219, -1};
  std::copy(std::begin(list), std::end(list), mine.toolbar);
  Tbar_SaveCustomization(&mine);
  // A new start reads it back.
  Tbar_Init();
  ASSERT_TRUE(Tbar_CustomInForce());
  EXPECT_EQ(Tbar_CustomList()[0], 201);
  EXPECT_EQ(Tbar_CustomList()[2], 219);
  EXPECT_EQ(Tbar_CustomList()[3], -1);
  // Kind 3 would otherwise load kH0, so getting the three stored commands shows that the
  // customised set replaces the built-in one.
  Tbar_SetView(bar_, 3);
  EXPECT_EQ(SetOf(bar_), (CommandList{201, 200, 219}));
  doc_.cd_tree_mode = true;
  Tbar_SetView(bar_, 2);
  // 15 commands and one separator make 16, against the 3 of the customised set.
  EXPECT_EQ(SetOf(bar_).size(), 16u) << "CD tree mode keeps its own set";
  doc_.cd_tree_mode = false;

  ToolbarCustomizeRec reset{};
  reset.use_defaults = 1;
  Tbar_SaveCustomization(&reset);
  // Starting again after the reset shows that the reset itself was stored and did not just change
  // the set in memory.
  Tbar_Init();
  EXPECT_FALSE(Tbar_CustomInForce());
  Tbar_SetView(bar_, 2);
  EXPECT_EQ(SetOf(bar_), kH0);
}

TEST_F(ToolBarTest, AStoredButtonThatNoLongerExistsIsReportedOnceAndLeftOut) {
  ToolbarCustomizeRec mine{};
  // 999 belongs to no button. The commands around it must survive in their order, giving 201, 200.
  const std::int32_t list[] = {201, 999, 200, -1};
  std::copy(std::begin(list), std::end(list), mine.toolbar);
  Tbar_SaveCustomization(&mine);
  Tbar_Init();
  Tbar_SetView(bar_, 2);
  EXPECT_EQ(SetOf(bar_), (CommandList{201, 200}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find("no longer exists"), std::string::npos);
  // Loading another kind goes through the same stored list again, and the count of message boxes
  // must stay at 1.
  Tbar_SetView(bar_, 3);
  EXPECT_EQ(boxes_.size(), 1u) << "said once";
}

TEST_F(ToolBarTest, TheCustomizeCommandStoresTheDialogsListAndAsksTheViewToRebuild) {
  EXPECT_EQ(Tbar_Customize(main_, bar_, 2), 0) << "no dialog library: nothing changes";
  EXPECT_FALSE(Tbar_CustomInForce());

  Tbar_SetCustomizeDialog(stand_in_dialog);
  customize_removes = {437, 361};
  // In this round the dialog does shorten the list but answers 0, so its changes must be thrown
  // away.
  customize_answer = 0;
  EXPECT_EQ(Tbar_Customize(main_, bar_, 2), 0) << "cancelled";
  EXPECT_FALSE(Tbar_CustomInForce());

  customize_answer = 1;
  message_log().Clear();
  EXPECT_EQ(Tbar_Customize(main_, bar_, 2), 1);
  EXPECT_TRUE(Tbar_CustomInForce());
  EXPECT_EQ(SetOf(bar_), Without(kH0, {437, 361}));
  // Rebuilding the set must leave the current view's button pressed: 201 is the command of kind 2,
  // the kind given to Tbar_Customize.
  EXPECT_EQ(SendMessage(ButtonOf(bar_, 201), BM_GETCHECK, 0, 0), 1) << "the view's button";
  Pump();
  EXPECT_EQ(message_log().Count(view_, kMsgViewRebuild), 1);
}

TEST_F(ToolBarTest, TheCatalogueOffersTheUsersButtonsWithTheirTooltipsAndPictures) {
  ToolbarCustomizeRec* rec = Tbar_BuildCustomizeRec(bar_);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->buttons[0].command, 200);
  EXPECT_STREQ(rec->buttons[0].name, "Index of Individuals");
  int rows = 0;
  while (rows < kTbarMaxButtons && rec->buttons[rows].command != -1) {
    EXPECT_NE(rec->buttons[rows].bitmap, nullptr) << rec->buttons[rows].command;
    ++rows;
  }
  // More than the 18 commands of kH0, since the catalogue also offers buttons that are not on the
  // bar now.
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(rec->toolbar[0], 200);
  EXPECT_EQ(rec->use_defaults, 0);
  // Takes the address of the pointer, frees the record and sets the pointer to null.
  Tbar_FreeCustomizeRec(&rec);
  EXPECT_EQ(rec, nullptr);
}

TEST_F(ToolBarTest, EveryButtonNamesAPictureOfThePack) {
  for (int kind : {2, 3, 5, 6, 7, 8, 9, 10, 12, 25, 26, 41, 44, 45, 52, 53, 55, 56}) {
    for (HWND bar : {bar_, vbar_}) {
      Tbar_SetView(bar, kind);
      const ToolbarRec* rec = Tbar_Record(bar);
      for (int i = 0; i < rec->count; ++i) {
        const char* name = Label(rec->buttons[i].bitmap);
        // rfind with position 0 matches at the start or not at all, so this is a prefix test. The
        // bitmap field is a label number; the button's window text must be the name that label
        // gives.
        EXPECT_EQ(std::string(name).rfind("GVXBmp", 0), 0u) << kind << " " << i;
        char text[64] = {};
        GetWindowText(GetDlgItem(bar, rec->first_id + i), text, sizeof text);
        EXPECT_STREQ(text, name);
        EXPECT_STRNE(Tbar_BalloonText(rec->buttons[i].tooltip), "") << rec->buttons[i].command;
      }
    }
  }
}

TEST_F(ToolBarTest, APressIsPostedToTheFrameWhichAsksTheBarForTheCommand) {
  Tbar_SetView(bar_, 2);
  Click(ButtonOf(bar_, 201));
  const auto commands = FrameCommands();
  ASSERT_EQ(commands.size(), 1u);
  // The posted WM_COMMAND carries 0 in place of a command, with the bar's handle as the control.
  // The frame therefore has to ask the bar which command was pressed, as the last check does.
  EXPECT_EQ(commands[0].first, 0u);
  EXPECT_EQ(commands[0].second, reinterpret_cast<LPARAM>(bar_));
  EXPECT_EQ(SendMessage(bar_, kTbarMsgPressedCommand, 0, 0), 201);
}

TEST_F(ToolBarTest, ADropDownButtonOpensItsMenuAndNeverPostsItsOwnCommand) {
  Tbar_SetView(bar_, 2);
  // The scripted user closes the menu without choosing.
  headless_set_idle_handler([] {
    // The menu waits for input inside the Click below, so its closing keys have to come from the
    // idle handler, which must be in place before the click.
    input_key(VK_ESCAPE, true);
    input_key(VK_ESCAPE, false);
  });
  Click(ButtonOf(bar_, 202));
  headless_set_idle_handler(nullptr);
  EXPECT_TRUE(FrameCommands().empty());
  // Closing the menu without a choice leaves no pressed command, so the bar answers 0.
  EXPECT_EQ(SendMessage(bar_, kTbarMsgPressedCommand, 0, 0), 0);
  // The drop-down's commands are found through the button.
  EXPECT_EQ(Tbar_FindCommand(Tbar_Record(bar_), 412), 4);
  // 412 and 428 have no buttons of their own in kH0; both lead to index 4, the place of drop-down
  // button 202.
  EXPECT_EQ(Tbar_FindCommand(Tbar_Record(bar_), 428), 4);
}

TEST_F(ToolBarTest, TooltipsAnswerWithTheBalloonTextOfTheButton) {
  Tbar_SetView(bar_, 2);
  NMTTDISPINFO info{};
  info.hdr.hwndFrom = Tbar_Record(bar_)->tool_tip;
  // The tool is identified by the button's window handle, not by its control id.
  info.hdr.idFrom = reinterpret_cast<std::uintptr_t>(ButtonOf(bar_, 218));
  info.hdr.code = TTN_GETDISPINFO;
  SendMessage(bar_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ(info.lpszText, "Scrapbook");
  // A button beyond the set has no text.
  info.hdr.idFrom = reinterpret_cast<std::uintptr_t>(GetDlgItem(bar_, 124));
  // The same record is used again, so lpszText still holds the earlier answer unless the bar
  // overwrites it. kH0 takes up ids 100 to 117, which puts 124 past the end of the set.
  SendMessage(bar_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ(info.lpszText, "");
}

TEST_F(ToolBarTest, TheNameRowChangesTheBarsHeightAndItsKeysGoToTheView) {
  const int full = Tbar_Record(bar_)->height_at_creation;
  RECT r{};
  GetWindowRect(bar_, &r);
  // Without the name row the bar takes 23/40 of its full height. The multiplication comes first to
  // keep the integer division exact enough: a full height of 80 gives 46.
  EXPECT_EQ(r.bottom - r.top, full * 23 / 40);
  message_log().Clear();
  SendMessage(bar_, kTbarMsgSetFlags, kTbarFlagButtons | kTbarFlagNameRow, 0);
  EXPECT_EQ(message_log().Count(main_, WM_SIZE), 1) << "the frame lays the bars out again";
  // The buttons' flag and the name row's flag together, both bits set.
  EXPECT_EQ(SendMessage(bar_, kTbarMsgGetFlags, 0, 0), 3);
  // The flags alone only make the bar ask for a new layout through WM_SIZE. The test does the
  // frame's part and moves the bar, and then the new height shows.
  Tbar_Move(bar_, 0, 0, 900);
  GetWindowRect(bar_, &r);
  EXPECT_EQ(r.bottom - r.top, full);

  message_log().Clear();
  SendMessage(bar_, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(message_log().Count(view_, WM_KEYDOWN), 1) << "list keys move the view";
  HWND field = GetDlgItem(bar_, kTbarNameFieldId);
  SetWindowText(field, "Smi");
  SendMessage(bar_, WM_KEYDOWN, VK_ESCAPE, 1);
  char text[16] = {};
  GetWindowText(field, text, sizeof text);
  EXPECT_STREQ(text, "") << "Escape empties the field first";
  message_log().Clear();
  SendMessage(bar_, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(message_log().Count(main_, kMsgFrameFocusReport), 1)
      << "Enter gives the view the focus";
  // Enter has just handed the focus to the view, so the matching key-up must stop at the bar or
  // the view would get half a keystroke.
  SendMessage(bar_, WM_KEYUP, VK_RETURN, 1);
  EXPECT_EQ(message_log().Count(view_, WM_KEYUP), 0) << "its key-up is swallowed";
}

TEST_F(ToolBarTest, TheViewsCommandStateEnablesItsTools) {
  Tbar_SetView(vbar_, 3);
  ViewCommandState state{};
  // Of the tools checked here, this bit turns on just 309. The bits added further down turn on
  // 233, 290, 293 and 294, while 611 answers to none of them and goes off only through
  // Tbar_EnableAll.
  state.words[3] = 1u << 1;  // format on, the other tools off
  Tbar_UpdateFromState(vbar_, &state);
  EXPECT_TRUE(IsWindowEnabled(ButtonOf(vbar_, 309)));
  EXPECT_FALSE(IsWindowEnabled(ButtonOf(vbar_, 233)));
  EXPECT_FALSE(IsWindowEnabled(ButtonOf(vbar_, 290)));
  EXPECT_TRUE(IsWindowEnabled(ButtonOf(vbar_, 611))) << "a tool the record does not rule";
  state.words[0] = 1u << 12;
  state.words[2] = (1u << 26) | (1u << 29) | (1u << 30);
  Tbar_UpdateFromState(vbar_, &state);
  for (int command : {233, 290, 293, 294}) EXPECT_TRUE(IsWindowEnabled(ButtonOf(vbar_, command)));
  Tbar_EnableAll(vbar_, 0);
  EXPECT_FALSE(IsWindowEnabled(ButtonOf(vbar_, 611)));
}

TEST_F(ToolBarTest, TheVerticalBarSitsAtTheRightBetweenTheHorizontalBarAndTheStatusBar) {
  Tbar_SetView(vbar_, 3);
  RECT frame{};
  GetClientRect(main_, &frame);
  RECT v{};
  GetWindowRect(vbar_, &v);
  POINT corner{v.left, v.top};
  // GetWindowRect gives screen coordinates, so the corner is converted before it is compared with
  // the frame's client area.
  ScreenToClient(main_, &corner);
  RECT h{};
  GetWindowRect(bar_, &h);
  EXPECT_EQ(corner.x + (v.right - v.left), frame.right);
  // The horizontal bar was placed at 0, 0, so its height is also the y where the vertical bar must
  // begin.
  EXPECT_EQ(corner.y, h.bottom - h.top);
  const int room = frame.bottom - (h.bottom - h.top) - StatusBar_Height();
  EXPECT_LE(v.bottom - v.top, room);
  const int open = v.bottom - v.top;

  // The same command toggles the bar: the first one shrinks it and changes the button's picture,
  // the second must bring back exactly the height kept in open.
  SendMessage(vbar_, WM_COMMAND, kTbarMinMaxId, 0);
  GetWindowRect(vbar_, &v);
  EXPECT_LT(v.bottom - v.top, open / 4) << "minimised to its title strip";
  char text[32] = {};
  GetWindowText(GetDlgItem(vbar_, kTbarMinMaxId), text, sizeof text);
  EXPECT_STREQ(text, "GVXBmpLtbMax");
  SendMessage(vbar_, WM_COMMAND, kTbarMinMaxId, 0);
  GetWindowRect(vbar_, &v);
  EXPECT_EQ(v.bottom - v.top, open);

  // A short frame caps the bar at the room between the bars.
  MoveWindow(main_, 100, 80, 700, 250, TRUE);
  Tbar_PlaceVertical(vbar_);
  GetClientRect(main_, &frame);
  GetWindowRect(vbar_, &v);
  // Of h only the height is used, so the rectangle measured before the frame moved still serves.
  EXPECT_LE(v.bottom - v.top, frame.bottom - (h.bottom - h.top) - StatusBar_Height());
}

TEST_F(ToolBarTest, ASeparatorLeavesAGapOneButtonWide) {
  doc_.cd_tree_mode = true;
  Tbar_SetView(bar_, 2);
  const ToolbarRec* rec = Tbar_Record(bar_);
  ASSERT_EQ(rec->buttons[14].command, kSep);
  RECT before{};
  RECT after{};
  // Ids 113, 114 and 115 are slots 13, 14 and 15 of the CD tree set, with the separator in the
  // middle one.
  GetWindowRect(GetDlgItem(bar_, 113), &before);
  GetWindowRect(GetDlgItem(bar_, 115), &after);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(bar_, 114)));
  // The gap equals the width of the button before it: if that button spans 400 to 430, the next
  // one starts at 460.
  EXPECT_EQ(after.left - before.right, before.right - before.left);
}

TEST_F(ToolBarTest, CheckingAButtonThatIsAlreadyCheckedDoesNotRepaintIt) {
  Tbar_SetView(bar_, 2);
  HWND family_page = ButtonOf(bar_, 201);
  Tbar_SetViewChecked(bar_, 2, 1);
  EXPECT_EQ(SendMessage(family_page, BM_GETCHECK, 0, 0), 1);
  // Pumping lets the repaint of the first check finish, so an update region found after the second
  // check could come only from that check.
  Pump();
  EXPECT_FALSE(GetUpdateRect(family_page, nullptr, FALSE));
  Tbar_SetChecked(bar_, 201, 1);
  EXPECT_FALSE(GetUpdateRect(family_page, nullptr, FALSE));
  EXPECT_EQ(Tbar_ViewCommand(bar_), 201);
  // The lookup goes by kind alone and takes no bar: 392 and 236 have no button in kH0 and are
  // still found.
  EXPECT_EQ(Tbar_ViewCommandOfKind(15), 392);
  EXPECT_EQ(Tbar_ViewCommandOfKind(30), 208);
  EXPECT_EQ(Tbar_ViewCommandOfKind(37), 236);
}

TEST_F(ToolBarTest, SwitchedOffInTheIniFileNoBarIsMadeAndEveryCallAcceptsTheNullBar) {
  Ini_PutBool("Options", "ToolBar", 0);
  // The setting is read at initialisation, so changing the file must be followed by Tbar_Init,
  // here and again at the end where the bars are switched back on.
  Tbar_Init();
  // A separate document, since doc_ is in use by the two bars made in SetUp.
  FrameDoc doc{};
  doc.owner = main_;
  HWND none = Tbar_Create(main_, "GVXDlgToolBar", &doc, 0);
  EXPECT_EQ(none, nullptr);
  Tbar_SetView(none, 2);
  Tbar_Move(none, 0, 0, 800);
  Tbar_SetChecked(none, 201, 1);
  Tbar_EnableButton(none, 201, 0);
  Tbar_ShowIndex(none, 3, 1);
  EXPECT_EQ(Tbar_ViewCommand(none), 0);
  Ini_PutBool("Options", "ToolBar", 1);
  Tbar_Init();
}

TEST_F(ToolBarTest, TheBarsDrawTheirPictures) {
  ShowWindow(parent_, SW_HIDE);
  // A frame keeps its painting off its bars, as the main window does.
  SetWindowLong(main_, GWL_STYLE, GetWindowLong(main_, GWL_STYLE) | WS_CLIPCHILDREN);
  MoveWindow(main_, 0, 0, 1000, 600, TRUE);
  Tbar_Move(bar_, 0, 0, 1000);
  Tbar_SetView(bar_, 3);
  Tbar_SetView(vbar_, 3);
  Tbar_SetViewChecked(bar_, 3, 1);
  StatusBar_Layout(doc_.status_bar);
  StatusBar_SetText(doc_.status_bar, 0, "Ancestor tree of John Smith", 0);
  // The windows must have painted before the picture is saved, otherwise the file would show an
  // unfinished frame.
  UpdateWindow(main_);
  Pump();
  const char* home = std::getenv("GENVORA_HOME");
  // The saved picture is for looking at; the test judges the drawing by counting pixels of exact
  // colours on two buttons.
  const std::string path = std::string(home ? home : "/tmp") + "/tool_bars.png";
  EXPECT_TRUE(window_save_png(main_, path.c_str())) << path;
  // Probes: a picture's own colours on the first button, and the face between the pictures.
  auto index = Render(ButtonOf(bar_, 200));
  EXPECT_GT(index->Count(RGB(0, 0, 128)), 20) << "the index card's navy edge";
  EXPECT_GT(index->Count(RGB(255, 255, 255)), 100) << "the card";
  auto tree = Render(ButtonOf(vbar_, 309));
  EXPECT_GT(tree->Count(RGB(255, 0, 0)), 0) << "the palette's red dab";
}

}  // namespace
