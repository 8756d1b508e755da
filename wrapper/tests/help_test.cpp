#include "wrapper/help.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"
#include "wrapper/instance.h"

namespace {

class HelpTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_NE(Help_Initialize(), nullptr);
    main_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400);
    SetGlobalWnd(main_);
    Pump();
    message_log().Clear();
  }
  void TearDown() override {
    SetGlobalWnd(nullptr);
    Help_Uninitialize();
    while (HelpDepth() > 0) Help_PopContext();
    WindowTest::TearDown();
  }
  static int HelpDepth() {
    const int depth = Help_PushContext(0);
    Help_PopContext();
    return depth - 1;
  }
  // The help requests the main window has been posted: (wParam, lParam) each.
  std::vector<std::pair<WPARAM, LPARAM>> Requests() {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    MSG msg;
    while (PeekMessage(&msg, main_, 0, 0, PM_REMOVE)) {
      if (msg.message == HelpMessage()) out.emplace_back(msg.wParam, msg.lParam);
      if (msg.message == WM_KEYDOWN) out.emplace_back(WM_KEYDOWN, static_cast<LPARAM>(msg.wParam));
    }
    return out;
  }
  // A key as a modal loop of the kind `filter` offers it to the hooks; true when consumed.
  bool Offer(HWND to, UINT vk, int filter) {
    MSG msg{to, WM_KEYDOWN, vk, 0, 0, {}};
    return CallMsgFilter(&msg, filter) != FALSE;
  }
  void Hold(UINT vk, bool down) {
    input_key(vk, down);
    Pump();
  }
  HWND main_ = nullptr;
};

using RequestList = std::vector<std::pair<WPARAM, LPARAM>>;

TEST_F(HelpTest, TopicsComeFromTheMapThenFromTheViewKind) {
  const struct {
    std::uint32_t id;
    std::uint16_t kind;
    std::uint32_t topic;
  } cases[] = {
      {9, 0, 40015},         // key 900
      {9, 2, 40015},         // 902 is not in the map, 900 is
      {11, 0, 40020},        // 1100
      {100, 0, 40005},       // 10000
      {203100, 0, 60098},    // 20310000
      {20310000, 7, 60098},  // a large id is a key as it is
      {7010200, 0, 10000},   // ... and not multiplied: no row, and kind 0 has no topic
      {1, 1, 10015},        {1, 2, 20005},  {1, 4, 30005},  {1, 48, 30005}, {1, 61, 30005},
      {1, 25, 30020},       {1, 9, 30020},  {1, 7, 30015},  {1, 12, 30050}, {1, 19, 20400},
      {1, 42, 30022},       {1, 57, 31189}, {1, 59, 70459}, {1, 60, 10000}, {1, 50, 10000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateHelpMessage(c.id, c.kind), c.topic) << c.id << " kind " << c.kind;
  }
}

TEST_F(HelpTest, OnlyTheInnermostContextSteersTheTopic) {
  EXPECT_EQ(Help_PushContext(1), 1);
  EXPECT_EQ(TranslateHelpMessage(9, 0), kHelpTopicContext);
  EXPECT_EQ(TranslateHelpMessage(1, 2), kHelpTopicContext);
  Help_PushContext(0);
  EXPECT_EQ(TranslateHelpMessage(9, 0), 40015u);
  EXPECT_EQ(Help_PopContext(), 0);
  EXPECT_EQ(TranslateHelpMessage(9, 0), kHelpTopicContext);
  EXPECT_EQ(Help_PopContext(), 1);
  EXPECT_EQ(TranslateHelpMessage(9, 0), 40015u);

  // Beyond ten the values are not kept, and the context no longer counts.
  for (int i = 0; i < 10; ++i) Help_PushContext(1);
  EXPECT_EQ(Help_PushContext(1), 11);
  EXPECT_EQ(TranslateHelpMessage(9, 0), 40015u);
  Help_PopContext();
  EXPECT_EQ(TranslateHelpMessage(9, 0), kHelpTopicContext);
  for (int i = 0; i < 10; ++i) Help_PopContext();
  // Popping below zero is harmless: the next push starts from zero again.
  Help_PopContext();
  Help_PopContext();
  EXPECT_EQ(Help_PushContext(0), 1);
  Help_PopContext();
}

TEST_F(HelpTest, NameIndexTopicsGoByThePageShown) {
  KsViewPages v{0, 10, 11, 12, 13, 0};
  const struct {
    std::uint16_t shown;
    std::int32_t mode;
    std::uint32_t topic;
  } cases[] = {{10, 0, 70060}, {11, 2, 70075}, {13, 0, 70150}, {13, 2, 70175}, {13, 3, 70165},
               {12, 0, 7095},  {12, 2, 70175}, {12, 3, 70165}, {14, 0, 10000}};
  for (const auto& c : cases) {
    v.shown = c.shown;
    v.search_mode = c.mode;
    EXPECT_EQ(TranslateKSHelpMessage(1, v, 0), c.topic) << c.shown << " " << c.mode;
  }
  // The map comes first, and the help context is not asked.
  Help_PushContext(1);
  EXPECT_EQ(TranslateKSHelpMessage(9, v, 2), 40015u);
  Help_PopContext();
}

TEST_F(HelpTest, ADialogsRequestCarriesTheHelpIdOfTheFirstWindowThatHasOne) {
  HWND dialog = Make("dialog", WS_POPUP | WS_VISIBLE, 50, 50, 200, 100, main_);
  HWND edit = Make("edit", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, dialog, 112);
  EXPECT_TRUE(DlgBoxPostHelpMsg(dialog));
  EXPECT_EQ(Requests(), (RequestList{{0, 0}}));  // no 7501 anywhere: help id 0

  HWND id_text = Make("7501", WS_CHILD, 0, 0, 1, 1, dialog, kHelpIdControl);
  SetWindowText(id_text, "16100000");
  EXPECT_TRUE(DlgBoxPostHelpMsg(edit));  // from a control, up to its dialog
  EXPECT_EQ(Requests(), (RequestList{{0, 16100000}}));

  // A dialog inside a dialog that has no id of its own takes its owner's.
  HWND inner = Make("inner", WS_POPUP | WS_VISIBLE, 60, 60, 100, 50, dialog);
  DlgBoxPostHelpMsg(inner);
  EXPECT_EQ(Requests(), (RequestList{{0, 16100000}}));

  // The window that holds the id has no owner: 0.
  HWND lone = Make("lone", WS_POPUP, 0, 0, 100, 50);
  HWND lone_id = Make("7501", WS_CHILD, 0, 0, 1, 1, lone, kHelpIdControl);
  SetWindowText(lone_id, "17070000");
  DlgBoxPostHelpMsg(lone);
  EXPECT_EQ(Requests(), (RequestList{{0, 0}}));

  SetGlobalWnd(nullptr);
  EXPECT_FALSE(DlgBoxPostHelpMsg(dialog));
}

TEST_F(HelpTest, TheHookTurnsKeysOfModalLoopsIntoRequests) {
  HWND dialog = Make("dialog", WS_POPUP | WS_VISIBLE, 50, 50, 200, 100, main_);
  HWND id_text = Make("7501", WS_CHILD, 0, 0, 1, 1, dialog, kHelpIdControl);
  SetWindowText(id_text, "17070000");

  EXPECT_TRUE(Offer(dialog, VK_F1, MSGF_DIALOGBOX));
  EXPECT_TRUE(Offer(dialog, VK_HELP, MSGF_DIALOGBOX));
  EXPECT_EQ(Requests(), (RequestList{{0, 17070000}, {0, 17070000}}));

  // With Shift or Ctrl held the key is swallowed and nothing is asked.
  Hold(VK_SHIFT, true);
  EXPECT_TRUE(Offer(dialog, VK_F1, MSGF_DIALOGBOX));
  Hold(VK_SHIFT, false);
  Hold(VK_CONTROL, true);
  EXPECT_TRUE(Offer(main_, VK_F1, MSGF_MENU));
  Hold(VK_CONTROL, false);
  EXPECT_EQ(Requests(), RequestList{});

  // In a menu: the request, then Enter to close the menu.
  EXPECT_TRUE(Offer(main_, VK_F1, MSGF_MENU));
  EXPECT_EQ(Requests(), (RequestList{{kHelpFromMenu, 0}, {WM_KEYDOWN, VK_RETURN}}));

  // Escape anywhere is told and then goes on; other keys and loops are not the hook's.
  EXPECT_FALSE(Offer(dialog, VK_ESCAPE, MSGF_DIALOGBOX));
  EXPECT_FALSE(Offer(dialog, VK_F2, MSGF_DIALOGBOX));
  EXPECT_FALSE(Offer(dialog, VK_F1, MSGF_MESSAGEBOX));
  EXPECT_EQ(Requests(), (RequestList{{kHelpEscape, 0}}));

  // Without a main window a menu's F1 is left alone.
  SetGlobalWnd(nullptr);
  EXPECT_FALSE(Offer(main_, VK_F1, MSGF_MENU));

  // Once removed, the hook sees nothing.
  SetGlobalWnd(main_);
  Help_Uninitialize();
  EXPECT_FALSE(Offer(dialog, VK_F1, MSGF_DIALOGBOX));
  EXPECT_EQ(Requests(), RequestList{});
}

std::vector<std::string> opened;
bool record_open(const char* path) {
  opened.emplace_back(path);
  return true;
}

TEST_F(HelpTest, TopicsOpenTheirPageOfTheDataFolder) {
  const char* home = std::getenv("GENVORA_HOME");
  ASSERT_NE(home, nullptr);
  const std::filesystem::path data = std::filesystem::path(home) / "help_data";
  std::filesystem::create_directories(data / "Help");
  std::ofstream(data / "Help" / "40015.HTM") << "<html></html>";
  setenv("GENVORA_DATA", data.c_str(), 1);
  help_set_page_opener(record_open);
  opened.clear();

  EXPECT_TRUE(Help_ShowTopic(TranslateHelpMessage(9, 0)));
  EXPECT_FALSE(Help_ShowTopic(40020));  // no page
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (data / "Help" / "40015.HTM").string());

  help_set_page_opener(nullptr);
  unsetenv("GENVORA_DATA");
}

}  // namespace
