// The archive-CD viewer in the real main frame on the search CD (app/kithseekcd/panes/tests/
// support/search_cd.h) in drive D:: the boxes a CD opening shows (the About box, the terms
// document) closed as they appear, Kithseek > Archive CD (219) chosen from the menu, and the tab
// shown (over the road fixture of archive_cd_road.h). The remembered CD positions and searches
// of GVX.INI are forgotten before and after.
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
#include "app/program/tests/support/archive_cd_road.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "wrapper/drives.h"
#include "wrapper/ini.h"

class ArchiveCdFrameFixture : public ArchiveCdRoadFixture {
 protected:
  // The search CD's entry tab, by the code that selects it (message 8193).
  static constexpr int kEntryTabCode = 6;

  void SetUp() override {
    ArchiveCdRoadFixture::SetUp();
    ForgetSettings();
  }
  void TearDown() override {
    ArchiveCdRoadFixture::TearDown();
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
  std::vector<std::vector<std::int32_t>> numbers_;
};
