/*
 * Runs the settings dialogs on real tree views over a small family file, with scripted answers in
 * place of a user. A test queues answers with Then and opens a dialog, for instance through
 * ViewCommand. Whenever the program waits for input, the idle handler takes the next answer, finds
 * its window by caption and runs its action. Answers must therefore be queued before the call that
 * opens the dialog, in the order the windows appear. TearDown fails the test if any are left.
 */
#include "app/trees/settings/tests/support/settings_fixture.h"

#include <strings.h>

#include <fstream>
#include <sstream>

#include "app/names/style_access.h"
#include "app/records/family_links.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/trees/ancestor/anc_view_window.h"
#include "app/trees/descendant/desc_view_window.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_cmd.h"
#include "app/views/window/view_frame.h"
#include "app/views/window/view_kinds.h"
#include "app/views/window/view_window.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

bool SettingsTest::RealViews() const { return true; }

void SettingsTest::SetUp() {
  ScrollPane_Register();
  Draw_Init();
  ASSERT_TRUE(AncTree_Register());
  ASSERT_TRUE(DescTreeView_Register());
  FrameFixture::SetUp();
  ViewSettings_Start();
  usage_record_to(Path("usage.log").c_str());
  MakeFile(Path("Tree.gvx"), 0);
  OpenFile(Path("Tree.gvx"));
  FamilyFile* file = File();
  // The second argument comes out as 1, 1, 2, 1, 2. With people numbered from 1, that gives 1 to
  // persons 2 and 4, the husbands below, and 2 to the wives 3 and 5.
  for (int i = 0; i < 5; ++i) Fam_NewIndividual(file, i == 0 || i % 2 == 1 ? 1 : 2);
  const auto couple = [&](std::uint32_t husband, std::uint32_t wife, std::uint32_t child) {
    const std::uint32_t family = Fam_NewMarriage(file);
    Fam_AttachSpouse(file, husband, family, 1, 1);
    Fam_AttachSpouse(file, wife, family, 0, 1);
    Ind_AddToParents(file, child, family, kParentLinkNatural, 0, 0);
  };
  // Person 1 is the child of 2 and 3, and 2 the child of 4 and 5, which makes three generations.
  couple(2, 3, 1);
  couple(4, 5, 2);
  headless_set_idle_handler([this] {
    if (script_.empty()) {
      ADD_FAILURE() << "a dialog waited with no answer left";
      // Ends the waiting message loop, so that a missing answer fails the test instead of hanging
      // it.
      PostQuitMessage(99);
      return;
    }
    // The answer leaves the queue before its action runs, because the action may open another
    // dialog whose wait enters this handler again and needs the next answer in front.
    Answer answer = std::move(script_.front());
    script_.pop_front();
    HWND window = FindWindow(nullptr, answer.caption.c_str());
    if (window == nullptr) {
      ADD_FAILURE() << "no window \"" << answer.caption << "\" came up";
      PostQuitMessage(99);
      return;
    }
    answer.action(window);
  });
}

void SettingsTest::TearDown() {
  // An answer left over means that an expected dialog did not come up.
  EXPECT_TRUE(script_.empty()) << "answers left: " << script_.size();
  usage_record_to(nullptr);
  View_SetSettingsDialogs(ViewSettingsDialogs{});
  ViewSettings_UnregisterAll();
  // From here on the steps undo SetUp in reverse order, the base fixture before the view classes
  // registered ahead of it.
  FrameFixture::TearDown();
  DescTreeView_Unregister();
  AncTree_Unregister();
  Draw_Term();
  ScrollPane_Unregister();
}

FamilyFile* SettingsTest::File() { return State().current.file; }

ViewState* SettingsTest::Show(int kind) {
  ShowView(kind);
  return View_GetState(State().view_window);
}

StyleSet SettingsTest::Props(int set) { return Style_GetSet(File(), set); }

std::uint32_t SettingsTest::Get(int set, StyleKey key) {
  return Style_GetValue(File(), Props(set), 0, 0, key);
}

void SettingsTest::Put(int set, StyleKey key, std::uint32_t value) {
  Style_SetValue(File(), Props(set), 0, 0, key, value, 0);
}

void SettingsTest::ViewCommand(int id) {
  // SendMessage returns after the command is handled, so a modal dialog it opens has been answered
  // and closed by then.
  SendMessage(State().view_window, WM_COMMAND, WPARAM(id), 0);
}

void SettingsTest::Then(const std::string& caption, std::function<void(HWND)> action) {
  script_.push_back({caption, std::move(action)});
}

void SettingsTest::Click(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  char name[32] = {};
  GetClassName(item, name, sizeof name);
  // A button is clicked so that it notifies the dialog itself. Any other control gets its command
  // sent directly, with notification code 0.
  if (strcasecmp(name, "Button") == 0) {
    SendMessage(item, BM_CLICK, 0, 0);
  } else {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(item));
  }
}

void SettingsTest::Type(HWND dialog, int id, const char* text) { SetDlgItemText(dialog, id, text); }

bool SettingsTest::Enabled(HWND dialog, int id) {
  return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

bool SettingsTest::On(HWND dialog, int id) {
  return (SendMessage(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) & BST_CHECKED) != 0;
}

std::string SettingsTest::UsageLog() const {
  // The log is opened afresh on each call, so a test can read it again after further steps.
  std::ifstream in(Path("usage.log"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
