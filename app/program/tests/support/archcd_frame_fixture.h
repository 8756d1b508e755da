// The archive-CD viewer in the real main frame on the search CD (app/kithseekcd/panes/tests/
// support/search_cd.h) in drive D:: the boxes a CD opening shows (the About box, the terms
// document) closed as they appear, Kithseek > Archive CD (219) chosen from the menu, and the tab
// shown. The remembered CD positions and searches of GVX.INI are forgotten before and after.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/kithseekcd/panes/tests/support/search_cd.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_about.h"
#include "app/shell/frame/frame_state.h"
#include "app/textviewer/text_viewer.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "wrapper/drives.h"
#include "wrapper/ini.h"

class ArchiveCdFrameFixture : public ViewFrameFixture {
 protected:
  // The search CD's entry tab, by the code that selects it (message 8193).
  static constexpr int kEntryTabCode = 6;

  void SetUp() override {
    ViewFrameFixture::SetUp();
    ForgetSettings();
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
    ForgetSettings();
  }
  static void ForgetSettings() {
    Ini_PutSection("KithseekCD", "");
    Ini_PutSection("ADVSRCH", "");
    Ini_PutString("Preferences", "ProximitySpan", nullptr);
  }

  // The search CD of five searchable fields and the record style into the drive.
  void SearchCdInDrive(int record_style = 1) {
    std::string error;
    const std::string cd = Path("searchcd" + std::to_string(record_style));
    ASSERT_TRUE(SearchCd_Write(cd, 5, record_style, &numbers_, &error)) << error;
    drive_ = std::make_unique<TestCdDrive>(cd, "SEARCHCD");
    drives_count();
  }
  // Kithseek > Archive CD, then the tab. The CD watch's timer is stopped: the scripted user
  // answers when the program waits for nothing but input, and the timer would keep it waiting.
  KsViewRecord* OpenViewer(int tab) {
    if (!Choose(219)) return nullptr;
    Pump();
    KsViewRecord* viewer = Viewer();
    if (viewer == nullptr) return nullptr;
    KillTimer(viewer->hwnd, kKsTimerCd);
    SendMessage(viewer->hwnd, kKsMsgSelectTab, static_cast<WPARAM>(tab), 0);
    Pump();
    return viewer;
  }
  KsViewRecord* Viewer() { return KsView_FromState(View_GetState(State().view_window)); }

  std::unique_ptr<TestCdDrive> drive_;
  std::vector<std::vector<std::int32_t>> numbers_;
};
