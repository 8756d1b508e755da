// The user at the found form of the Find and Replace dialog: what it shows (the location line and
// the context of the match) is noted, the form is checked to offer Replace, and a button pressed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/sources/replace/srch_rpl.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

struct FoundFormSeen {
  std::vector<std::string> locations;
  std::vector<std::string> contexts;
};

// A step of a dialog script at the found form: notes what it shows, then presses `button`.
inline std::function<void()> FoundFormStep(FoundFormSeen* seen, int button) {
  return [seen, button] {
    HWND dialog = GetActiveWindow();
    char text[512] = {};
    GetDlgItemText(dialog, kSrchRplLocationLabel, text, sizeof text);
    seen->locations.push_back(text);
    GetDlgItemText(dialog, kSrchRplContext, text, sizeof text);
    seen->contexts.push_back(text);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kSrchRplReplaceOne)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kSrchRplClose1)));
    PostMessage(dialog, WM_COMMAND, button, 0);
  };
}
