// The program's frame with a family file open and a data CD in drive D:, for tests that reach the
// archive-CD viewer on the user's road (Kithseek > Archive CD, 219). The CD's About box and terms
// document are closed as they appear. A test writes its CD into `Path(name)` and calls InsertCd.
#pragma once

#include <memory>
#include <string>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/kithseekcd/viewer/ks_about.h"
#include "app/shell/frame/frame_state.h"
#include "app/textviewer/text_viewer.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "wrapper/drives.h"
#include "wrapper/ini.h"

class ArchiveCdRoadFixture : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    Ini_PutSection("KithseekCD", "");
    KsAbout_SetShownHook([](HWND box) { PostMessage(box, WM_COMMAND, IDOK, 0); });
    TextViewer_SetOpenedHook(
        [](const TextViewerRecord& viewer) { PostMessage(viewer.dialog, WM_COMMAND, IDOK, 0); });
  }
  void TearDown() override {
    KsAbout_SetShownHook(nullptr);
    TextViewer_SetOpenedHook(nullptr);
    FrameFixture::TearDown();
    Draw_Term();
    drive_.reset();
    drives_count();
    Ini_PutSection("KithseekCD", "");
  }
  // The CD written into Path(name) goes into drive D:, then the family file opens.
  void InsertCd(const std::string& name, const std::string& label) {
    drive_ = std::make_unique<TestCdDrive>(Path(name), label);
    // The program counts its drives as it starts; this one came after.
    drives_count();
    MakeFile(Path("People.gvx"), 4, 1);
    OpenFile(Path("People.gvx"));
  }
  KsViewRecord* Viewer() { return KsView_FromState(View_GetState(State().view_window)); }

  std::unique_ptr<TestCdDrive> drive_;
};
