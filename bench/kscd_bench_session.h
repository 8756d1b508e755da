// What the archive-CD viewer's benchmarks start from: the viewer as gvx starts it, without the
// frame, on the headless display (its classes and those of its panes, the dialogs, the drawing
// layer, the engine; a stand-in frame that answers the view area), and the message pump. A
// benchmark of the viewer alone, without its panes, starts the layers and makes the frame itself.
#pragma once

#include <cstdlib>
#include <string>

#include "app/kithseekcd/engine/engine_start.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/indexlist/ks_title.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/viewer/archcd_window.h"
#include "app/kithseekcd/viewer/ks_bitmap.h"
#include "app/reports/narrative/gen_report.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/controls/scroll_pane.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/draw/draw_ctx.h"
#include "bench/family_gen.h"
#include "platform/win/display.h"
#include "platform/win/drives.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/bitmaps.h"
#include "wrapper/color_table.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

inline constexpr int kKsBenchWidth = 1280;
inline constexpr int kKsBenchHeight = 1024;

// The layers under the viewer: the headless display, the data layer (FamilyGen_Init), the
// wrapper's tables, the window and picture classes, the engine and a fixed mount table.
inline void KsBench_StartLayers() {
  ::setenv("GENVORA_DISPLAY", "headless", 1);
  display_set(make_headless_display(kKsBenchWidth + 64, kKsBenchHeight + 64));
  SetInstance(GetModuleHandle(nullptr));
  FamilyGen_Init();
  Ini_Initialize(nullptr);
  String_Initialize();
  Locale_Initialize();
  Brush_Initialize();
  Bitmap_Initialize();
  Wnd_RegisterClass();
  KsView_RegisterBmpClass();
  Kithseek_StartEngine();
  drives_use_mount_table("/dev/sda1 / ext4 rw 0 0\n");
}

// The stand-in frame, answering the view area, made the document's owner.
inline HWND KsBench_MakeFrame(FrameDoc* doc) {
  static RECT view_area{0, 0, kKsBenchWidth, kKsBenchHeight};
  HWND frame = Wnd_Create(
      0, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kKsBenchWidth, kKsBenchHeight, nullptr,
      nullptr,
      [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == kKsMsgFrameViewArea) {
          *reinterpret_cast<RECT*>(lp) = view_area;
          return 0;
        }
        return DefWindowProc(w, m, wp, lp);
      },
      nullptr);
  doc->owner = frame;
  return frame;
}

// Starts the program's parts once, the panes and dialogs with them, and makes the stand-in frame
// the document's owner.
inline HWND KsBench_StartViewer(FrameDoc* doc) {
  KsBench_StartLayers();
  GvxDlg_Initialize();
  MsgBox_Initialize();
  BmButton_RegisterClass();
  ScrollPane_Register();
  Draw_Init();
  GenRpt_InitMemory();
  WNDCLASS edit{};
  if (!GetClassInfo(nullptr, Label(9), &edit)) {
    GetClassInfo(nullptr, "EDIT", &edit);
    edit.lpszClassName = Label(9);
    edit.style |= CS_GLOBALCLASS;
    RegisterClass(&edit);
  }
  KsView_RegisterIndexClass();
  KsView_RegisterTitleClass();
  ArchPanes_Start();
  return KsBench_MakeFrame(doc);
}

inline void KsBench_Drain() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

// The one viewer a benchmark keeps open: on the CD in `folder` (in the CD drive), its CD watch
// stopped and tab `tab` (a tab code of kKsMsgSelectTab) shown. The same folder again gives the
// same viewer; another closes it and opens one there. Null when the viewer does not open.
inline KsViewRecord* KsBench_KeptViewer(FrameDoc* doc, const std::string& folder, int tab) {
  static KsViewRecord* record = nullptr;
  static std::string open;
  if (open == folder) return record;
  if (record != nullptr) {
    DestroyWindow(record->hwnd);
    delete record;
    record = nullptr;
  }
  drives_clear_media_folders();
  drives_use_cd_folder(folder, "BENCH");
  record = new KsViewRecord;
  ArchCD_Init(record, doc);
  ErrorFrame error;
  HWND window = nullptr;
  if (error.Run([&] { window = ArchCD_Create(record, 0); }) != 0 || window == nullptr) {
    return nullptr;
  }
  KillTimer(window, kKsTimerCd);
  KsBench_Drain();
  SendMessage(window, kKsMsgSelectTab, static_cast<WPARAM>(tab), 0);
  KsBench_Drain();
  open = folder;
  return record;
}
