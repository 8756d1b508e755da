// The System Information dialog run as the Help menu runs it: the facts in their controls, the
// Run list filled with its first entry selected, and OK or Cancel ending it with OK.
#include "wrapper/system_info_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/system_info.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

using SysInfoDialogTest = ProgramTest;

TEST_F(SysInfoDialogTest, ShowsTheFactsAndEndsWithOk) {
  std::map<int, std::string> shown;
  LRESULT entries = -1;
  LRESULT selected = -1;
  bool answered = false;
  // The scripted user reads the dialog once it waits for input, then presses Cancel.
  headless_set_idle_handler([&] {
    if (answered) {
      ADD_FAILURE() << "the dialog did not end";
      PostQuitMessage(99);
      return;
    }
    answered = true;
    HWND dialog = GetActiveWindow();
    ASSERT_NE(dialog, nullptr);
    for (int control : {kSysInfoVersion, kSysInfoProgramFolder, kSysInfoSaveFolder,
                        kSysInfoPlatform, kSysInfoResolution}) {
      char text[256] = {};
      GetDlgItemText(dialog, control, text, sizeof text);
      shown[control] = text;
    }
    entries = SendDlgItemMessage(dialog, kSysInfoRunList, LB_GETCOUNT, 0, 0);
    selected = SendDlgItemMessage(dialog, kSysInfoRunList, LB_GETCURSEL, 0, 0);
    PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  });

  EXPECT_EQ(
      Dlg_SysInfo(main_, "11.0", "/opt/genvora", "/home/me/family", nullptr, nullptr, nullptr),
      IDOK);
  EXPECT_TRUE(answered);
  EXPECT_EQ(shown[kSysInfoVersion], "11.0");
  EXPECT_EQ(shown[kSysInfoProgramFolder], "/opt/genvora");
  EXPECT_EQ(shown[kSysInfoSaveFolder], "/home/me/family");
  EXPECT_EQ(shown[kSysInfoPlatform].rfind("Linux ", 0), 0u) << shown[kSysInfoPlatform];
  EXPECT_NE(shown[kSysInfoResolution].find(" x "), std::string::npos);
  EXPECT_GE(entries, 1);
  EXPECT_EQ(selected, 0);
}

}  // namespace
