// What the tests of the picture dialogs share (the picture open and scan dialogs, the small
// picture dialogs, the picture viewer and editor, the Photo CD picker): the object storage, the
// picture cache and the scrapbook's layer started over a family file (the clipboard's and the
// menus' tests start the same layers), the program's dialog class, a plain main window that owns
// the dialogs, message boxes answered with answer_ (their texts kept in boxes_), and a user who
// takes one step an idle turn on the active dialog.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/scrapbook/obj_module.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/scrapbook_start.h"
#include "app/store/tests/support/object_fixture.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"

// The layers a picture test starts over its family files: the program's instance, dialog class
// and strings, the scrapbook's layer, the object storage and the picture cache; and their end.
inline void PictureTest_StartLayers() {
  SetInstance(GetModuleHandle(nullptr));
  GvxDlg_Initialize();
  String_Initialize();
  Scrapbook_Start();
  Obj_Initialize();
  Pic_InitCache();
}
inline void PictureTest_StopLayers() {
  Pic_Shutdown();
  Obj_Uninitialize();
}

class PictureDialogTest : public ObjectFileTest {
 protected:
  using Step = std::function<void(HWND active)>;

  // The test's own SetUp registers the classes its dialogs need and makes file_.
  void SetUp() override {
    ObjectFileTest::SetUp();
    PictureTest_StartLayers();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "PictureDialogTestMain";
    RegisterClass(&wc);
    main_ = CreateWindowEx(0, "PictureDialogTestMain", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                           nullptr, nullptr, nullptr, nullptr);
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return answer_;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    headless_set_idle_handler(nullptr);
    if (file_ != nullptr) {
      Style_FlushCache(file_);
      Obj_CloseFile(file_);
    }
    DestroyWindow(main_);
    PictureTest_StopLayers();
    ObjectFileTest::TearDown();
  }

  // A new family file with the pictures' style set, which a new family file of the program has
  // and the store's bare file has not.
  FamilyFile* CreateWithPictureSet(const std::string& name) {
    FamilyFile* file = Create(name);
    if (Style_GetSet(file, 13) == 0) Style_PutSet(file, 13, Style_NewSet(file, 0));
    return file;
  }

  // Runs the steps one an idle turn on the active dialog; a dialog left open at the end is
  // cancelled, so that no test can hang. A dialog that Answered takes is not given a step.
  void Drive(std::vector<Step> steps) {
    std::size_t next = 0;
    headless_set_idle_handler([this, steps, next]() mutable {
      HWND active = GetActiveWindow();
      if (active == nullptr || active == main_) return;
      if (Answered(active)) return;
      if (next < steps.size()) {
        steps[next++](active);
      } else {
        PostMessage(active, WM_COMMAND, IDCANCEL, 0);
      }
    });
  }
  // A dialog the test answers by itself, whatever the steps are (none by default).
  virtual bool Answered(HWND /*active*/) { return false; }

  static std::string Text(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }

  HWND main_ = nullptr;
  std::vector<std::string> boxes_;
  int answer_ = IDOK;
};
