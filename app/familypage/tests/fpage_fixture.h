// The Family Page in the real main frame on the headless display, for the page's tests: a family
// file opened on the page, keys and text fed to the display's input as a user types them, modal
// dialogs scripted step by step from inside their loops, and the file checker run over a closed
// file.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/familypage/fast_field.h"
#include "app/familypage/fpage.h"
#include "app/familypage/fpage_edit.h"
#include "app/familypage/mfc_prefs_services.h"
#include "app/familypage/relation_dialogs.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/prefs.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/bars/tool_bar.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/controls/superclassed_controls.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/history/history.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/check_run.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_frame.h"
#include "platform/win/button.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"

namespace fpage_test {

constexpr UINT kStep = WM_USER + 93;

// Steps run from inside a modal dialog's loop: a hidden window takes them one by one.
inline std::vector<std::function<void()>> steps;
inline LRESULT stepper(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kStep) {
    if (!steps.empty()) {
      const auto step = steps.front();
      steps.erase(steps.begin());
      step();
      PostMessage(window, kStep, 0, 0);
    }
    return 0;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

inline void press(HWND dialog, int id) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class FamilyPageFixture : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    FrameFixture::SetUpTestSuite();
    FastField_RegisterClass(Label(9), Edit_RouteKey, Edit_FilterChar, true);
    FastField_RegisterClass(Label(10), Edit_RouteKey, Edit_FilterChar, true);
    FastField_RegisterClass(Label(11), nullptr, Edit_TypeOverChar, false);
    FastField_RegisterClass(Label(12), Edit_RouteKey, Edit_FilterChar, true);
  }
  bool RealViews() const override { return true; }
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }
  void SetUp() override {
    Draw_Init();
    FrameFixture::SetUp();
  }
  void TearDown() override {
    FrameFixture::TearDown();
    Draw_Term();
    ErrorClear();
  }

  // A new empty family file, opened in the frame on the Family Page.
  void OpenEmpty() {
    FamilyFile* file = DB_CreateDefault(Path("Typed.gvx").c_str());
    ASSERT_NE(file, nullptr);
    DB_Close(file);
    OpenFile(Path("Typed.gvx"));
    ASSERT_NE(Record(), nullptr);
    // The names typed here are made up ("Kid0 Smith"): the checks after a typed name, on in a
    // new file, would stop each at the Data Entry Error dialog. Their own tests are Find Error's.
    Prefs_SetCheckNameErrors(File(), 0);
    Pump();
  }
  FamilyFile* File() { return State().current.file; }
  FamPageState* Record() { return FamPage_Record(State().view_window); }
  HWND Page() { return State().view_window; }
  HWND Item(int id) { return GetDlgItem(Page(), id); }
  // The text of a pane of the main window's status bar.
  std::string Pane(int pane) {
    const StatusBarRec* bar = StatusBar_Record(State().current.status_bar);
    return bar != nullptr && pane < bar->count ? bar->panes[pane].text : "<none>";
  }
  std::string Text(int id) {
    char text[300] = {};
    GetWindowText(Item(id), text, sizeof text);
    return text;
  }
  // A key pressed and released, fed to the display's input as the keyboard gives it.
  void Key(UINT vk, bool shift = false, bool control = false) {
    if (shift) input_key(VK_SHIFT, true);
    if (control) input_key(VK_CONTROL, true);
    input_key(vk, true);
    input_key(vk, false);
    if (control) input_key(VK_CONTROL, false);
    if (shift) input_key(VK_SHIFT, false);
    Pump();
  }
  void Type(const std::string& text) {
    input_type_text(text.c_str());
    Pump();
  }
  // Clicks into a field (the focus moves there, the one left is stored) and types over it.
  void Enter(int id, const std::string& text) {
    Focus(id);
    SendMessage(Item(id), EM_SETSEL, 0, -1);
    Type(text);
  }
  void Focus(int id) {
    SetFocus(Item(id));
    Pump();
  }
  std::string Name(std::uint32_t person) {
    return person != 0 ? Ind_GetFactText(File(), person, IND_NAME, 0) : "<none>";
  }
  std::string Fact(std::uint32_t person, unsigned code) {
    return Ind_GetFactText(File(), person, code, 0);
  }
  std::vector<std::string> Children(std::uint32_t m) {
    std::vector<std::string> names;
    for (std::uint32_t i = 1; i <= Mrg_GetChildCount(File(), m); ++i) {
      names.push_back(Name(Mrg_GetChild(File(), m, i)));
    }
    return names;
  }
  void Script(std::vector<std::function<void()>> list) {
    steps = std::move(list);
    if (stepper_ == nullptr) {
      stepper_ = Wnd_Create(0, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, stepper, nullptr);
    }
    PostMessage(stepper_, kStep, 0, 0);
  }
  HWND stepper_ = nullptr;

  // Clicks the button of a command on the frame's horizontal tool bar.
  void ClickToolButton(int command) {
    HWND bar = State().current.tool_bar;
    const ToolbarRec* rec = Tbar_Record(bar);
    ASSERT_NE(rec, nullptr);
    HWND button = nullptr;
    for (int i = 0; i < rec->count && button == nullptr; ++i) {
      if (rec->buttons[i].command == command) button = GetDlgItem(bar, rec->first_id + i);
    }
    ASSERT_NE(button, nullptr) << command;
    ASSERT_TRUE(IsWindowEnabled(button)) << command;
    // Pressed and released on the button itself, as the tool bar's own tests press it.
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    Pump();
  }

  // Runs the file checker over the closed file: the lines it logged.
  std::vector<std::string> CheckerFindings(const std::string& path) {
    int version = 0;
    FamilyFile* file = DB_OpenPath(path.c_str(), &version);
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {"cannot open"};
    const std::string log = Path("check.log");
    Check_OpenLog(file, log.c_str());
    DB_Close(file);
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

}  // namespace fpage_test
