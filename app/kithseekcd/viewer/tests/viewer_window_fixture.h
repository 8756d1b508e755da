// The real archive-CD viewer window on test CDs in drive D: of the drive layer's test seam, its
// parent a stand-in of the main frame that answers the view area (message 2030) and records the
// tool bar the viewer names (2079). The modal boxes a CD opening shows (the About box, the terms
// document) are recorded by their captions and closed as they appear.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_about.h"
#include "app/kithseekcd/viewer/ks_bitmap.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_state.h"
#include "app/textviewer/text_viewer.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"
#include "wrapper/bitmaps.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/program_fixture.h"

class ViewerWindowTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Bitmap_Initialize();
    Wnd_RegisterClass();
    KsView_RegisterBmpClass();
    Ini_PutSection("KithseekCD", "");
    area = RECT{0, 0, 640, 420};
    toolbars.clear();
    frame_ = Wnd_Create(
        0, "frame", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, main_, nullptr,
        [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          if (m == kKsMsgFrameViewArea) {
            *reinterpret_cast<RECT*>(lp) = area;
            return 0;
          }
          if (m == kKsMsgFrameToolbar) toolbars.push_back(static_cast<int>(wp));
          return DefWindowProc(w, m, wp, lp);
        },
        nullptr);
    doc_.owner = frame_;
    record_ = std::make_unique<KsViewRecord>();
    ArchCD_Init(record_.get(), &doc_);
    // The About box and the terms document are recorded by their captions (and the About box's
    // picture name), then closed.
    current = this;
    KsAbout_SetShownHook([](HWND box) {
      current->Record(box);
      PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    TextViewer_SetOpenedHook([](const TextViewerRecord& viewer) {
      current->Record(viewer.dialog, viewer.caption);
      PostMessage(viewer.dialog, WM_COMMAND, IDOK, 0);
    });
  }
  void Record(HWND box, const char* text = nullptr) {
    char caption[256] = {};
    GetWindowText(box, caption, sizeof caption);
    if (text != nullptr) std::snprintf(caption, sizeof caption, "%s", text);
    char picture[512] = {};
    GetDlgItemText(box, 100, picture, sizeof picture);
    shown_.push_back({caption, picture});
    if (on_shown_) {
      // The box paints once it is up: what it shows is looked at after the first paint.
      ShowWindow(box, SW_SHOW);
      UpdateWindow(box);
      on_shown_(box);
    }
  }
  void TearDown() override {
    KsAbout_SetShownHook(nullptr);
    TextViewer_SetOpenedHook(nullptr);
    current = nullptr;
    if (record_->hwnd != nullptr) DestroyWindow(record_->hwnd);
    drive_.reset();
    Ini_PutSection("KithseekCD", "");
    KsView_UnregisterBmpClass();
    Wnd_UnregisterClass();
    Bitmap_Uninitialize();
    ProgramTest::TearDown();
  }

  // The name-index CD in drive D: with the loose files given.
  void NameCdInDrive(const TestCdFiles& files = {}) {
    const std::string folder = scratch_ / ("name" + std::to_string(++cds_));
    std::string message;
    ASSERT_TRUE(TestCd_MakeNameCd(folder, files, &message)) << message;
    Insert(folder + "/cd");
  }
  // An archive CD of the number in drive D:.
  void ArchiveCdInDrive(std::uint32_t number, const TestCdFiles& files = {}) {
    const std::string folder = scratch_ / ("archive" + std::to_string(++cds_));
    std::string message;
    ASSERT_TRUE(TestCd_MakeArchiveCd(folder, number, 1, 3, files, &message)) << message;
    Insert(folder);
  }
  void Insert(const std::string& disc) {
    if (drive_ == nullptr) {
      drive_ = std::make_unique<TestCdDrive>(disc, "TESTCD" + std::to_string(cds_));
    } else {
      drive_->Insert(disc, "TESTCD" + std::to_string(cds_));
    }
  }
  HWND Create(int recreate = 0) {
    HWND window = nullptr;
    const ErrorCode code = Raised([&] { window = ArchCD_Create(record_.get(), recreate); });
    EXPECT_EQ(code, 0);
    // What the viewer posted to the frame arrives.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return window;
  }
  void Destroy() {
    if (record_->hwnd != nullptr) DestroyWindow(record_->hwnd);
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const auto& box : shown_) captions.push_back(box.caption);
    return captions;
  }
  static std::string TestPack() {
    std::ifstream in(GVX_KS_TEST_PACK, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  struct Shown {
    std::string caption;
    std::string picture;  // the text of control 100
  };
  static inline ViewerWindowTest* current = nullptr;
  static inline RECT area{};
  static inline std::vector<int> toolbars;
  ScratchFolder scratch_;
  FrameDoc doc_;
  std::unique_ptr<KsViewRecord> record_;
  std::unique_ptr<TestCdDrive> drive_;
  HWND frame_ = nullptr;
  std::vector<Shown> shown_;
  std::function<void(HWND)> on_shown_;
  int cds_ = 0;
};
