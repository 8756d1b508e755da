// The data-entry dialog run through its export over the tests' family, with a scripted user:
// each step runs when the dialog's loop runs dry.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gvxmfc/dataentry/data_entry_dlg.h"
#include "gvxmfc/dataentry/tests/support/family_model.h"
#include "gvxmfc/gvxmfc.h"
#include "platform/win/combo_box.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/property_sheet.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/tests/support/test_home.h"
#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/window.h"

class DataEntryTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    use_test_home();
    main_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 800, 600);
    SetActiveWindow(main_);
    family_ = Model_SampleFamily();
    model = &family_;
  }
  void TearDown() override {
    headless_set_idle_handler(nullptr);
    set_message_box_answerer(nullptr);
    model = nullptr;
    WindowTest::TearDown();
  }

  // The page the sheet shows.
  static HWND Page() {
    return reinterpret_cast<HWND>(
        SendMessage(Dialog()->m_sheet.m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
  }

  DataEntryContext Context(std::uint32_t individual, std::uint32_t marriage,
                           std::uint32_t parents) {
    DataEntryContext c{};
    std::snprintf(c.text, sizeof c.text, "the caller's own");
    c.file = kFile;
    c.individual = individual;
    c.marriage = marriage;
    c.parents_family = parents;
    c.view_window = main_;
    c.services = Model_Services();
    return c;
  }

  // Each step runs when the dialog's loop runs dry; a dialog still open when they have run out
  // fails the test and is cancelled.
  void Script(std::vector<std::function<void()>> steps) { LeftOpen_Script(std::move(steps)); }

  // Runs the dialog on Ann (marriage `marriage`, her parents' family 10) with page `page`
  // showing; `act` runs on the page, then the Facts page is asked for (the page is left),
  // `after` runs and the dialog ends with OK unless the page kept itself. The context as the
  // dialog left it is kept in context_.
  void ActOnPage(int page, std::uint32_t marriage, std::function<void()> act,
                 std::function<void()> after = nullptr) {
    DataEntryContext context = Context(1, marriage, 10);
    Script({[&] {
              Dialog()->m_sheet.SetActivePage(page);
              family_.log.clear();
              act();
              Next();
            },
            [&] {
              Dialog()->m_sheet.SetActivePage(0);
              if (after) after();
              Command(IDOK);
            }});
    ASSERT_EQ(DataEntryDialog(nullptr, &context), 0);
    context_ = context;
  }

  static HWND Frame() { return GetActiveWindow(); }
  static void Next() { PostMessage(Frame(), WM_NULL, 0, 0); }
  static CDataEntryDlg* Dialog() {
    return dynamic_cast<CDataEntryDlg*>(CWnd::FromHandlePermanent(Frame()));
  }
  static HWND List(int id) { return ::GetDlgItem(Frame(), id); }
  static std::vector<std::string> Entries(int id) {
    std::vector<std::string> out;
    HWND list = List(id);
    const auto count = SendMessage(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char text[128] = {};
      SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // The user picks the entry with that text (the heading is entry 0).
  static void Pick(int id, const std::string& text) {
    HWND list = List(id);
    const auto at = SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_GE(at, 0) << text;
    Choose(id, static_cast<int>(at));
  }
  static void Choose(int id, int index) {
    SendMessage(List(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(List(id)));
  }
  static void Command(int id) { PostMessage(Frame(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  static void Key(UINT key) {
    input_key(key, true);
    input_key(key, false);
  }
  std::vector<LPARAM> HelpAsked() const {
    const UINT help = RegisterWindowMessage("HelpHookMessage");
    std::vector<LPARAM> out;
    for (const LoggedMessage& m : message_log().entries()) {
      if (m.window == main_ && m.message == help && m.wparam == 0) out.push_back(m.lparam);
    }
    return out;
  }

  Model family_;
  HWND main_ = nullptr;
  DataEntryContext context_{};
};
