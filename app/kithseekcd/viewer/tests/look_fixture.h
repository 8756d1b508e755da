// A stand-in of the archive-CD viewer for the look, layout, tab and hit-bar tests: a white window
// of the program's window class holding a viewer record in its state word (so the engine
// wrappers find it), with the program's bitmap pack, the bitmap-button class and an entry-field
// class standing in for the fast-fill field. Small CDs are written with the archive writer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/archivedb/adb_template.h"
#include "app/archivedb/adb_writer.h"
#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/viewer/archcd_design.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/shapes.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/label_table.h"
#include "wrapper/tests/support/program_fixture.h"

class LookTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Bitmap_Initialize();
    Wnd_RegisterClass();
    BmButton_RegisterClass();
    // The entry field's class is the fast-fill field of the Family Page; an edit stands in.
    WNDCLASS edit{};
    if (!GetClassInfo(nullptr, Label(9), &edit)) {
      GetClassInfo(nullptr, "EDIT", &edit);
      edit.lpszClassName = Label(9);
      edit.style |= CS_GLOBALCLASS;
      RegisterClass(&edit);
    }
    ArchCD_Init(&record_, &doc_);
    doc_.owner = main_;
    viewer_ = Wnd_Create(
        0, "viewer", WS_CHILD | WS_VISIBLE, 0, 0, 640, 400, main_, nullptr,
        [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          if (m == WM_COMMAND) last_command = static_cast<int>(wp);
          if (m == WM_ERASEBKGND) return 1;
          return DefWindowProc(w, m, wp, lp);
        },
        nullptr);
    Wnd_SetState(viewer_, &record_.head);
    record_.hwnd = viewer_;
    record_.lookNumber = 0;
    record_.look = ArchCDDesign_Get(0);
    record_.paneRect = RECT{0, 0, 600, 400};
    record_.idxName = record_.idxSearch = record_.idxIndirect = record_.idxRecord =
        record_.idxVolume = -1;
    last_command = 0;
    Clear(RGB(255, 255, 255));
  }
  void TearDown() override {
    if (record_.db != nullptr) AdbIndex_Close(&record_.db);
    AdbText_Free(&record_.fmtText1);
    AdbText_Free(&record_.fmtText2);
    if (viewer_ != nullptr) DestroyWindow(viewer_);
    BmButton_Shutdown();
    Wnd_UnregisterClass();
    Bitmap_Uninitialize();
    ProgramTest::TearDown();
  }
  // One tab of the pane kind, current.
  void OnPane(std::int32_t kind, int style = 0) {
    record_.tabCount = 1;
    record_.curTab = 0;
    record_.tabs[0] = KsTab{};
    record_.tabs[0].kind = kind;
    record_.recordStyle = style;
  }
  // Opens a written database as the viewer's CD.
  void OpenDb(const AdbDatabase& db) {
    std::string error;
    const std::string folder = scratch_ / ("cd" + std::to_string(++cds_));
    ASSERT_TRUE(AdbWrite(db, folder, &error)) << error;
    if (record_.db != nullptr) AdbIndex_Close(&record_.db);
    ASSERT_EQ(AdbIndex_Open(&record_.db, folder.c_str(), viewer_, nullptr), kAdbOk);
  }
  // The child's rectangle in the viewer's coordinates.
  RECT ChildRect(int id) const {
    RECT r{};
    HWND child = GetDlgItem(viewer_, id);
    if (child == nullptr) return RECT{-1, -1, -1, -1};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, viewer_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  void Clear(COLORREF colour) {
    HDC dc = GetDC(viewer_);
    RECT all{0, 0, 640, 400};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(viewer_, dc);
  }
  COLORREF Pixel(int x, int y) const {
    HDC dc = GetDC(viewer_);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(viewer_, dc);
    return c;
  }
  // Pixels in the rectangle that are not the colour.
  int Inked(const RECT& r, COLORREF background) const {
    HDC dc = GetDC(viewer_);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) != background;
    }
    ReleaseDC(viewer_, dc);
    return n;
  }

  static inline int last_command = 0;
  ScratchFolder scratch_;
  FrameDoc doc_;
  KsViewRecord record_{};
  HWND viewer_ = nullptr;
  int cds_ = 0;
};
