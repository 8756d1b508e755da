// What the tests of the report views and their dialogs share: the real main frame with the
// program's views, the narrative reports' text pool, a family file of three generations opened in
// it (1 Carl, his parents 2 Frank and 3 Mary, the grandparents 4 Gary and 5 Gina, 6 Otto and 7
// Olga), and a user who answers message boxes with OK.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program/frame/view_switch.h"
#include "app/reports/narrative/gen_report.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

class ReportFrameTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    GenRpt_InitMemory();
    MakeFile(Path("Reports.gvx"), 0);
    OpenFile(Path("Reports.gvx"));
    static const char* const names[7] = {"Carl Child",   "Frank Father", "Mary Mother",
                                         "Gary Grandpa", "Gina Grandma", "Otto Oldman",
                                         "Olga Oldman"};
    AddThreeGenerations(names);
    file_ = State().current.file;
    Ini_PutString("Options", "Warnings", "False");
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    Ini_PutString("Options", "Warnings", nullptr);
    FrameFixture::TearDown();
    GenRpt_FreeMemory();
    Draw_Term();
    ErrorClear();
  }
  // The command sent to the frame with an individual current (4: Gary, the grandfather).
  void Show(int command, std::uint32_t current = 4) {
    Frame_SetSelection(frame_, current, 0);
    Command(command);
    Pump();
  }

  FamilyFile* file_ = nullptr;
};
