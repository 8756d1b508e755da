/*
 * Brings the wrapper up before each test and takes it down after, on top of WindowTest, whose own
 * SetUp runs first. Settings and strings are started before the layers from Brush_Initialize on,
 * and the main window is made after all of them and set as the global window.
 */
#include "program_fixture.h"

#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "wrapper/color_table.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/flex_text.h"
#include "wrapper/help.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/mercury.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

void ProgramTest::SetUp() {
  WindowTest::SetUp();
  SetInstance(GetModuleHandle(nullptr));
  Ini_Initialize(nullptr);
  String_Initialize();
  Error_FlushBuffers();
  ErrorClear();
  Cursor_FlushStack();
  set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR caption, UINT type) {
    boxes_.push_back({text, caption, type});
    // Runs after the box is recorded and before answers_ is looked at, so it can still queue the
    // answer for this very box.
    if (on_box_) on_box_();
    if (!answers_.empty()) {
      const int answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    }
    return message_box_cancel_answer(type);
  });
  Brush_Initialize();
  FlexText_Initialize();
  Mercury_Initialize();
  GvxDlg_Initialize();
  MsgBox_Initialize();
  Help_Initialize();
  main_ = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 700, 500);
  SetGlobalWnd(main_);
  Pump();
}

void ProgramTest::TearDown() {
  // The answerer holds this, so it must be gone before the fixture is.
  set_message_box_answerer(nullptr);
  SetGlobalWnd(nullptr);
  Help_Uninitialize();
  WindowTest::TearDown();
  // Every dialog left its registry entry as it went.
  EXPECT_EQ(Dialog_RegisteredCount(), 0);
  ErrorClear();
  Error_FlushBuffers();
}
