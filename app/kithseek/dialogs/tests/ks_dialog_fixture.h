// The main frame as gvx has it after start-up, with a family file of seven named individuals
// opened as the program opens it, the report model of its research journal, and a volume table
// of three listed data collections, one unlisted and the online volume; a scripted user drives
// the dialogs through their controls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/kithseek/model/ks_model.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/tests/support/frame_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

class KsDialogTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    MakeFile(Path("ks.gvx"), 0);
    OpenFile(Path("ks.gvx"));
    file_ = State().current.file;
    ASSERT_NE(file_, nullptr);
    Undo_Begin(file_, 0);
    const char* const names[7] = {"Carl /Berg/", "Hans /Berg/", "Anna /Lind/", "Otto /Berg/",
                                  "Rosa /Kern/", "Emil /Lind/", "Ida /Holm/"};
    AddThreeGenerations(names);
    report_ = Style_GetSet(file_, kKsSetReport);
    journal_ = Style_GetSet(file_, kKsSetJournal);
    std::vector<TestVolume> volumes = TestVolumes(5);
    volumes[1].flags = "0";  // not listed
    volumes[3].titles = "";   // no title
    volumes[4].number = 1001;  // the online volume
    volumes[4].titles = "";
    TestVolumeTable(&volumes_.t, volumes);
    KsModel_Construct(&model_);
    KsModel_Attach(&model_, nullptr, &volumes_.t, file_);
    DB_Commit(file_);
  }
  void TearDown() override {
    KsModel_Destruct(&model_);
    FrameFixture::TearDown();
  }

  std::uint32_t Get(StyleSet set, StyleKey key) { return Style_GetValue(file_, set, 0, 0, key); }
  void Put(StyleSet set, StyleKey key, std::uint32_t value) {
    Style_SetValue(file_, set, 0, 0, key, value, 0);
  }

  // The bytes of the family file on disk.
  std::string DiskBytes() {
    std::ifstream in(Path("ks.gvx"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static HWND Active() { return GetActiveWindow(); }
  static void Post(int id) { PostMessage(Active(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  // A radio button or check box clicked as the user clicks it.
  static void Click(HWND dialog, int id) { SendDlgItemMessage(dialog, id, BM_CLICK, 0, 0); }
  static std::string Text(HWND window) {
    char text[600] = {};
    GetWindowText(window, text, sizeof text);
    return text;
  }
  static std::string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
  static std::string ComboText(HWND dialog, int id) {
    char text[128] = {};
    const auto at = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    if (at >= 0) SendDlgItemMessage(dialog, id, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    return text;
  }
  static std::vector<std::string> ComboItems(HWND dialog, int id) {
    std::vector<std::string> items;
    const auto n = SendDlgItemMessage(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[128] = {};
      SendDlgItemMessage(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    return items;
  }
  static std::vector<std::string> ListItems(HWND dialog, int id) {
    std::vector<std::string> items;
    const auto n = SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[300] = {};
      SendDlgItemMessage(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
      items.push_back(text);
    }
    return items;
  }

  FamilyFile* file_ = nullptr;
  StyleSet report_ = 0;
  StyleSet journal_ = 0;
  TestTable volumes_;
  KsModel model_{};
};
