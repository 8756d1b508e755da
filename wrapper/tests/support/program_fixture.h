// Tests of the wrapper's dialogs and progress box: the program as it is after its start-up (its
// module as the instance, GVX.INI, the string library, the colour table, the custom controls,
// the dialog class, message boxes and help) with a visible main window, on the headless display
// with the manual clock. Message boxes are recorded and answered from a script, then with their
// cancelling button.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/tests/support/window_fixture.h"
#include "platform/win/types.h"
#include "wrapper/error.h"

struct ShownBox {
  std::string text;
  std::string caption;
  UINT type;
};

class ProgramTest : public WindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs work inside an error frame: the code it unwound with (0 if none), left pending.
  template <typename Work>
  ErrorCode Raised(Work work) {
    ErrorFrame frame;
    return frame.Run(work);
  }

  HWND main_ = nullptr;
  std::vector<ShownBox> boxes_;
  std::vector<int> answers_;
  // Called as each box shows, before it is answered.
  std::function<void()> on_box_;
};
