// The settings dialogs in the real main frame on the headless display: a family file of three
// generations (1 the child of 2 and 3, 2 the child of 4 and 5), the ancestor and descendant tree
// views registered, the dispatchers installed in the view framework, and a user who answers the
// dialogs as they come up.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "app/names/style_set.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/trees/settings/view_settings.h"

struct FamilyFile;
struct ViewState;

class SettingsTest : public FrameFixture {
 protected:
  bool RealViews() const override;
  void SetUp() override;
  void TearDown() override;

  FamilyFile* File();
  // The open view's record after switching to kind (3 ancestor, 4 descendant).
  ViewState* Show(int kind);
  // The property set of style set n, and a value in it.
  StyleSet Props(int set);
  std::uint32_t Get(int set, StyleKey key);
  void Put(int set, StyleKey key, std::uint32_t value);
  // A command of the view, as the menu sends it to the frame.
  void ViewCommand(int id);

  // One answer to a modal dialog: when the loop goes idle with a window of that caption up, the
  // action runs with it. Answers are taken in order.
  void Then(const std::string& caption, std::function<void(HWND)> action);
  // A user's click: radio and check boxes through BM_CLICK, picture buttons and push buttons as
  // the command they send.
  static void Click(HWND dialog, int id);
  static void Type(HWND dialog, int id, const char* text);
  static bool Enabled(HWND dialog, int id);
  static bool On(HWND dialog, int id);

  // The usage log of the test, and whether it holds a line.
  std::string UsageLog() const;

 private:
  struct Answer {
    std::string caption;
    std::function<void(HWND)> action;
  };
  std::deque<Answer> script_;
};
