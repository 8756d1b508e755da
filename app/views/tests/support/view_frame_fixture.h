// What every test of a view window through the real main frame starts from: the scrolling
// pane's class registered after the frame's classes, the program's views, the drawing started,
// then the view kinds under test registered, then the frame, as the program starts them.
#pragma once

#include <gtest/gtest.h>

#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/views/draw/draw_ctx.h"

class ViewFrameFixture : public FrameFixture {
 protected:
  static void SetUpTestSuite() {
    FrameFixture::SetUpTestSuite();
    ScrollPane_Register();
  }
  static void TearDownTestSuite() { ScrollPane_Unregister(); }
  bool RealViews() const override { return true; }

  // The view kinds (and anything else) a test needs before the frame opens.
  virtual void RegisterKinds() {}

  void SetUp() override {
    Draw_Init();
    RegisterKinds();
    FrameFixture::SetUp();
  }
};
