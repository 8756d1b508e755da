// The real main frame with its bars, on the headless display: the status bar and both tool bars
// made with the frame and laid out along its edges as it is resized, a tool-bar press travelling
// the command road, the view switch loading and checking the bars, the key panes following the
// keyboard hook, the menu prompts in the status bar, and the bars' answers to the bubble
// question.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/program/frame/frame_window.h"
#include "app/program/frame/view_creators.h"
#include "app/program/frame/view_switch.h"
#include "app/program/program_start.h"
#include "app/shell/bars/bubble_request.h"
#include "app/shell/bars/menu_ops.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/bars/tool_bar_sets.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/tests/support/bar_fixture.h"
#include "app/shell/view_kind_ids.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/button.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

int created_kind = 0;

HWND create_view(const ViewCreateContext& context) {
  created_kind = context.kind;
  RECT area{};
  SendMessage(context.frame, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
  return CreateWindowEx(0, "TestLogged", "view", WS_CHILD | WS_VISIBLE, area.left, area.top,
                        area.right - area.left, area.bottom - area.top, context.frame, nullptr,
                        nullptr, nullptr);
}

// A window's rectangle in its parent's client coordinates.
RECT place_of(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ScreenToClient(GetParent(window), &corners[0]);
  ScreenToClient(GetParent(window), &corners[1]);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

class FrameBarsTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    input_set_toggle(VK_CAPITAL, false);
    input_set_toggle(VK_NUMLOCK, false);
    // The rest of start-up's classes, in its order around those the bar fixture registered.
    Wnd_RegisterClass();
    // A suite that ran earlier in this process may have installed the hook in the window system
    // the bar fixture has just reset: it is installed afresh.
    KbHook_Remove();
    KbHook_Install();
    Key_SetInsertMode(true);
    Tbar_Init();
    created_kind = 0;
    Program_Start();
    Frame_SetViewStandIn(kViewKindFamilyPage, create_view);
    Frame_SetViewStandIn(kViewKindAncestorTree, create_view);
    frame_ = Wnd_Create(0, Gvx_GetAppName(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 600,
                        nullptr, Menu_Load(Instance(), Label(50)), Frame_WndProc, nullptr);
    ASSERT_NE(frame_, nullptr);
    SetGlobalWnd(frame_);
    Frame_ShowWithTools(frame_, SW_SHOW);
    Pump();
    doc_ = Frame_GetDoc(frame_);
  }
  void TearDown() override {
    if (IsWindow(frame_)) DestroyWindow(frame_);
    Pump();
    Frame_ClearViewStandIns();
    KbHook_Remove();
    Tbar_Shutdown();
    input_reset();
    BarTest::TearDown();
  }
  RECT Client() const {
    RECT r{};
    GetClientRect(frame_, &r);
    return r;
  }
  HWND ButtonOf(HWND bar, int command) const {
    const ToolbarRec* rec = Tbar_Record(bar);
    for (int i = 0; i < rec->count; ++i) {
      if (rec->buttons[i].command == command) return GetDlgItem(bar, rec->first_id + i);
    }
    return nullptr;
  }
  static int KeyWidth(unsigned string_id) {
    return StatusBar_MeasureText(1, String_Load(string_id));
  }

  HWND frame_ = nullptr;
  FrameDoc* doc_ = nullptr;
};

TEST_F(FrameBarsTest, TheFrameCarriesItsBarsAlongItsEdgesAsItIsResized) {
  ASSERT_NE(doc_->status_bar, nullptr);
  ASSERT_NE(doc_->tool_bar, nullptr);
  ASSERT_NE(doc_->vtool_bar, nullptr);
  EXPECT_NE(doc_->tooltip, nullptr);
  for (HWND bar : {doc_->status_bar, doc_->tool_bar, doc_->vtool_bar}) {
    EXPECT_EQ(GetParent(bar), frame_);
  }
  EXPECT_TRUE(IsWindowVisible(doc_->status_bar));
  EXPECT_TRUE(IsWindowVisible(doc_->tool_bar));
  EXPECT_FALSE(IsWindowVisible(doc_->vtool_bar)) << "the Family Page has no tools of its own";
  EXPECT_NE(GetWindowLong(frame_, GWL_STYLE) & WS_CLIPCHILDREN, 0);

  const int g = 8 * GetSystemMetrics(SM_CXBORDER);
  const int keys = KeyWidth(1692) + KeyWidth(1693) + KeyWidth(1694) + 3 * g;
  const int tool_height = Tbar_Record(doc_->tool_bar)->height_at_creation * 23 / 40;
  for (int width : {900, 1100, 700}) {
    MoveWindow(frame_, 0, 0, width, 600, TRUE);
    Pump();
    const RECT client = Client();
    const RECT status = place_of(doc_->status_bar);
    EXPECT_EQ(status.left, 0) << width;
    EXPECT_EQ(status.right, client.right) << width;
    EXPECT_EQ(status.bottom, client.bottom) << width;
    EXPECT_EQ(status.bottom - status.top, StatusBar_Height()) << width;
    // One full-width pane, then overwrite, Caps Lock and Num Lock.
    const StatusBarRec* rec = StatusBar_Record(doc_->status_bar);
    ASSERT_EQ(rec->count, 1);
    EXPECT_EQ(rec->key_mask, kStatusKeyAll);
    EXPECT_EQ(rec->panes[0].left, g);
    EXPECT_EQ(rec->panes[0].width, client.right - 2 * g - keys) << width;
    EXPECT_EQ(rec->key_left[0], g + rec->panes[0].width + g) << width;

    const RECT tools = place_of(doc_->tool_bar);
    EXPECT_EQ(tools.left, 0);
    EXPECT_EQ(tools.top, 0);
    EXPECT_EQ(tools.right, client.right) << width;
    EXPECT_EQ(tools.bottom, tool_height) << "no name row";
    EXPECT_EQ(Tbar_Record(doc_->tool_bar)->width, client.right);
    // The buttons of the wider classes come and go with the frame's width.
    EXPECT_EQ(ButtonOf(doc_->tool_bar, 218) != nullptr, client.right >= 800) << width;
    EXPECT_EQ(ButtonOf(doc_->tool_bar, 204) != nullptr, client.right >= 800) << width;

    // What is left between the bars is the views'.
    RECT area{};
    SendMessage(frame_, kMsgFrameViewArea, 0, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.top, tools.bottom);
    EXPECT_EQ(area.bottom, status.top);
  }

  // A tree brings its tools: the vertical bar at the right edge, between the two bars.
  Frame_SetSelection(frame_, 1, 0);
  Frame_SwitchView(frame_, kViewKindAncestorTree, true, false, false, true, false);
  ASSERT_EQ(created_kind, kViewKindAncestorTree);
  ASSERT_TRUE(IsWindowVisible(doc_->vtool_bar));
  const RECT vertical = place_of(doc_->vtool_bar);
  EXPECT_EQ(vertical.right, Client().right);
  EXPECT_EQ(vertical.top, tool_height);
  EXPECT_LE(vertical.bottom, place_of(doc_->status_bar).top);
  EXPECT_EQ(Tbar_Record(doc_->vtool_bar)->buttons[0].command, 309);
  EXPECT_EQ(SendMessage(ButtonOf(doc_->tool_bar, 202), BM_GETCHECK, 0, 0), 1)
      << "the ancestor tree's button shows pressed";
}

TEST_F(FrameBarsTest, AToolBarPressTravelsTheCommandRoad) {
  HWND family_page = ButtonOf(doc_->tool_bar, 201);
  ASSERT_NE(family_page, nullptr);
  ASSERT_EQ(Frame_GetViewWnd(frame_), nullptr);
  SendMessage(family_page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessage(family_page, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  // The bar posts its notice; the frame asks it which command it carries and runs that.
  EXPECT_EQ(created_kind, 0);
  Pump();
  EXPECT_EQ(created_kind, kViewKindFamilyPage);
  EXPECT_EQ(Frame_GetViewId(frame_), kViewKindFamilyPage);
  EXPECT_EQ(SendMessage(family_page, BM_GETCHECK, 0, 0), 1);
  // A file without individuals leaves only the Family Page, search and online buttons to press.
  EXPECT_TRUE(IsWindowEnabled(family_page));
  EXPECT_FALSE(IsWindowEnabled(ButtonOf(doc_->tool_bar, 202)));
  EXPECT_TRUE(IsWindowEnabled(ButtonOf(doc_->tool_bar, 219)));
  // The frame answers the bars' questions about it.
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(frame_, kMsgFrameWindowOf, 0, 0)),
            Frame_GetViewWnd(frame_));
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(frame_, kMsgFrameWindowOf, 1, 0)), doc_->tool_bar);
  // A narrower frame takes buttons away and keeps the others as they were.
  MoveWindow(frame_, 0, 0, 700, 600, TRUE);
  Pump();
  ASSERT_EQ(ButtonOf(doc_->tool_bar, 218), nullptr);
  family_page = ButtonOf(doc_->tool_bar, 201);
  EXPECT_EQ(SendMessage(family_page, BM_GETCHECK, 0, 0), 1);
  EXPECT_TRUE(IsWindowEnabled(family_page));
  EXPECT_FALSE(IsWindowEnabled(ButtonOf(doc_->tool_bar, 202)));
  // Switching to no view leaves nothing to press, also where a wider frame adds buttons.
  Frame_SwitchView(frame_, kViewKindNone, true, false, false, true, false);
  EXPECT_FALSE(IsWindowEnabled(family_page));
  MoveWindow(frame_, 0, 0, 900, 600, TRUE);
  Pump();
  ASSERT_NE(ButtonOf(doc_->tool_bar, 218), nullptr);
  EXPECT_FALSE(IsWindowEnabled(ButtonOf(doc_->tool_bar, 218)));
}

TEST_F(FrameBarsTest, CustomizeToolbarAndPreferencesOpenCentredOverTheFrame) {
  // The frame away from the screen's corner, as a user leaves it.
  MoveWindow(frame_, 160, 120, 900, 600, TRUE);
  Pump();
  RECT frame{};
  GetWindowRect(frame_, &frame);
  // File > Customize Toolbar, a dialog of the dialog library; File > Preferences, its sheet.
  for (const auto& [command, caption] :
       {std::pair{kCmdCustomizeToolbar, "Customize Toolbar"}, std::pair{330, "Preferences"}}) {
    SCOPED_TRACE(caption);
    RECT box{};
    std::string title;
    {
      DialogScript user({[&] {
        HWND d = GetActiveWindow();
        char text[128] = {};
        GetWindowText(d, text, sizeof text);
        title = text;
        GetWindowRect(d, &box);
        DialogScript::PressCancel();
      }});
      // The frame is the window in front, as it is when the user chooses from its menu.
      SetActiveWindow(frame_);
      SendMessage(frame_, WM_COMMAND, static_cast<WPARAM>(command), 0);
      Pump();
    }
    EXPECT_EQ(title, caption);
    EXPECT_NEAR((box.left + box.right) / 2, (frame.left + frame.right) / 2, 1);
    EXPECT_NEAR((box.top + box.bottom) / 2, (frame.top + frame.bottom) / 2, 1);
  }
}

TEST_F(FrameBarsTest, TheKeyPanesFollowTheInsertKeyAndTheLocks) {
  HWND bar = doc_->status_bar;
  const StatusBarRec* rec = StatusBar_Record(bar);
  const int h = StatusBar_Height();
  // Pixels of text inside a key pane: anything but the face colour.
  auto ink = [&](int k, unsigned string_id) {
    auto canvas = Render(bar);
    const int width = KeyWidth(string_id);
    const int left = rec->key_left[k];
    return (width - 2) * (h - 7) -
           canvas->Count(Color(32532), left + 1, 4, left + width - 1, h - 3);
  };
  EXPECT_EQ(ink(0, 1692), 0) << "inserting: no OVR";
  SetFocus(frame_);
  input_key(VK_INSERT, true);
  input_key(VK_INSERT, false);
  // The hook sees the key as it is taken from the queue and asks the bar to repaint its keys.
  MSG msg;
  while (PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_FALSE(Key_IsInsertMode());
  EXPECT_TRUE(
      PeekMessage(&msg, bar, kStatusBarMsgRefreshKeys, kStatusBarMsgRefreshKeys, PM_NOREMOVE));
  Pump();
  EXPECT_GT(ink(0, 1692), 0) << "typing over: OVR";
  EXPECT_EQ(ink(1, 1693), 0);
  input_set_toggle(VK_CAPITAL, true);
  EXPECT_GT(ink(1, 1693), 0) << "Caps Lock";
  input_key(VK_INSERT, true);
  input_key(VK_INSERT, false);
  Pump();
  EXPECT_TRUE(Key_IsInsertMode());
  EXPECT_EQ(ink(0, 1692), 0);
}

TEST_F(FrameBarsTest, MenuPromptsShowInTheStatusBarWhileTheMenuIsOpen) {
  HWND bar = doc_->status_bar;
  const StatusBarRec* rec = StatusBar_Record(bar);
  StatusBar_SetText(bar, 0, "Smith, John", 0);
  HMENU menu = GetMenu(frame_);
  SendMessage(frame_, WM_MENUSELECT, MAKEWPARAM(101, 0), reinterpret_cast<LPARAM>(menu));
  EXPECT_TRUE(rec->prompting);
  EXPECT_STREQ(rec->prompt, String_Load(3420 + 101));
  EXPECT_EQ(Frame_GetDoc(frame_)->last_menu_item, 101);
  // The Internet menu's prompts are the online layer's, kept in the INI file.
  Ini_PutString("InternetStatusBar", "5", "Visit the family forum");
  SendMessage(frame_, WM_MENUSELECT, MAKEWPARAM(470, 0), reinterpret_cast<LPARAM>(menu));
  EXPECT_STREQ(rec->prompt, "Visit the family forum");
  EXPECT_STREQ(rec->panes[0].text, "Smith, John") << "the pane keeps its own text";
  // The menu closes without a choice: the pane's own text shows again.
  SendMessage(frame_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_FALSE(rec->prompting);
  EXPECT_STREQ(rec->panes[0].text, "Smith, John");
}

TEST_F(FrameBarsTest, EveryItemAndPopupOfTheMainMenuHasAPrompt) {
  std::vector<std::string> silent;
  std::function<void(HMENU)> walk = [&](HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      if (HMENU sub = GetSubMenu(menu, i)) {
        const int number = Menu_GetPopupNumber(sub);
        if (number >= 0 &&
            Frame_MenuPromptText(Frame_MenuPromptId(2, 0, true, number, MF_POPUP)).empty()) {
          silent.push_back("popup " + std::to_string(number));
        }
        walk(sub);
        continue;
      }
      const int id = static_cast<int>(GetMenuItemID(menu, i));
      if (id <= 0 || id == -1) continue;  // separators
      const unsigned prompt = Frame_MenuPromptId(2, id, false, -1, 0);
      if (prompt != 0 && Frame_MenuPromptText(prompt).empty()) {
        silent.push_back("item " + std::to_string(id));
      }
    }
  };
  walk(GetMenu(frame_));
  EXPECT_TRUE(silent.empty()) << ::testing::PrintToString(silent);
}

// The prompt of an item says what that item does: each item of the View menu's pages and reports
// and of the Books menu pointed at in turn, as the menu loop does, and the words of its own
// subject read back from the status bar (the prompts had slid onto their neighbours' commands).
TEST_F(FrameBarsTest, EachItemsPromptSpeaksOfWhatThatItemDoes) {
  const StatusBarRec* rec = StatusBar_Record(doc_->status_bar);
  HMENU menu = GetMenu(frame_);
  const struct {
    int id;
    const char* words;
  } items[] = {
      {390, "facts of the individual"},  {391, "individual's notes"},
      {392, "address"},                  {393, "medical"},
      {394, "lineage"},                  {205, "related"},
      {248, "lay out yourself"},         {223, "addresses"},
      {249, "alternate facts"},          {222, "medical information"},
      {224, "birthdays"},                {225, "marriages"},
      {226, "parents"},                  {237, "sources"},
      {221, "errors"},                   {236, "facts that have sources"},
      {402, "settings of the book"},     {403, "header and footer"},
      {405, "Add an item"},              {406, "selected item"},
      {408, "settings of the selected item"}, {409, "Remove the selected item"},
  };
  for (const auto& item : items) {
    SendMessage(frame_, WM_MENUSELECT, MAKEWPARAM(item.id, 0), reinterpret_cast<LPARAM>(menu));
    ASSERT_TRUE(rec->prompting) << item.id;
    EXPECT_NE(std::string(rec->prompt).find(item.words), std::string::npos)
        << item.id << ": " << rec->prompt;
  }
  SendMessage(frame_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
}

TEST_F(FrameBarsTest, TheStatusBarAnswersTheBubbleQuestionForItsPanes) {
  SendMessage(frame_, WM_COMMAND, 201, 0);
  ASSERT_EQ(Frame_GetViewId(frame_), kViewKindFamilyPage);
  const StatusBarRec* rec = StatusBar_Record(doc_->status_bar);
  RECT bar{};
  GetWindowRect(doc_->status_bar, &bar);
  BubbleRequest request{};
  request.x = bar.left + rec->key_left[2] + 2;  // Num Lock
  request.y = (bar.top + bar.bottom) / 2;
  EXPECT_EQ(SendMessage(frame_, kMsgBubbleRequest, 0, reinterpret_cast<LPARAM>(&request)), 1);
  EXPECT_EQ(request.id, 100 + 91 + 3);
  EXPECT_EQ(request.left, bar.left + rec->key_left[2]);
  // Over the tool bar nobody answers: the bars show tooltips instead.
  RECT tools{};
  GetWindowRect(doc_->tool_bar, &tools);
  request = BubbleRequest{};
  request.x = tools.left + 5;
  request.y = tools.top + 5;
  EXPECT_EQ(SendMessage(frame_, kMsgBubbleRequest, 0, reinterpret_cast<LPARAM>(&request)), 0);
}

}  // namespace
