// A stand-in of the archive-CD viewer window for the engine's tests: a child of the program's
// main window holding a viewer record, counting the "open the CD" messages posted to it, with
// the index list (1018, answering its current entry) and the volume list box (1020) the CD jump
// reads; and small name-index CDs whose entries refer to other CDs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/archivedb/adb_writer.h"
#include "app/archivedb/tests/support/cd_fixture.h"
#include "app/kithseekcd/engine/cd_identity.h"
#include "app/kithseekcd/engine/cd_open.h"
#include "app/kithseekcd/engine/ks_view_record.h"
#include "app/kithseekcd/engine/tests/support/test_cd.h"
#include "app/shell/controls/gvx_window.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/ini.h"
#include "wrapper/tests/support/program_fixture.h"

// A reference from an entry to another CD: the CD's number (item 7) and title (item 17).
struct RefEntry {
  std::string key;
  std::uint32_t cd;
  std::string title;
};

// A small name-index CD: field 0 the entries (kind 4), field 1 the volumes (kind 1), each entry
// of both referring to a CD. version is item 157; kind item 184 (1 name index, 2 archive).
inline bool MakeRefCd(const std::string& folder, std::uint32_t cd, const std::string& title,
                      const std::vector<RefEntry>& refs, std::uint32_t version = 10500,
                      std::uint32_t kind = 1, const std::string& vu_ini = "") {
  AdbDatabase db;
  db.info = {{8, 1, cd, ""},
             {111, 1, 1, ""},
             {149, 3, 0, title},
             {157, 2, version, ""},
             {184, 1, kind, ""}};
  AdbWriteField entries;
  entries.kind = 4;
  AdbWriteField volumes;
  volumes.kind = 1;
  for (const RefEntry& ref : refs) {
    const AdbWriteEntry entry{
        ref.key, "", -1, -1, 0, 0, {{7, std::to_string(ref.cd)}, {17, ref.title}}};
    entries.entries.push_back(entry);
    volumes.entries.push_back(entry);
  }
  db.fields = {entries, volumes};
  db.range_field = -1;
  if (!vu_ini.empty()) db.files.push_back({"VU.INI", "[VUPaths]\r\n" + vu_ini});
  std::string error;
  const bool written = AdbWrite(db, folder, &error);
  EXPECT_TRUE(written) << error;
  return written;
}

class ViewerTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Wnd_RegisterClass();
    Ini_PutSection("KithseekCD", "");
    opens = 0;
    current_entry = 0;
  }
  void TearDown() override {
    if (record_.db != nullptr) AdbIndex_Close(&record_.db);
    FreeTexts();
    if (viewer_ != nullptr) DestroyWindow(viewer_);
    Ini_PutSection("KithseekCD", "");
    Wnd_UnregisterClass();
    ProgramTest::TearDown();
  }
  // The viewer on cd_path, its record fresh: entry tab 0 (field 0), volume tab 1 (field 1).
  void OpenViewer(const char* cd_path) {
    FreeTexts();
    ArchCD_Init(&record_, &doc_);
    std::snprintf(record_.cdPath, sizeof record_.cdPath, "%s", cd_path);
    record_.idxIndirect = 0;
    record_.idxSearch = 1;
    record_.idxRecord = -1;
    record_.idxVolume = 1;
    record_.tabOfIndirect = 0;
    record_.tabOfSearch = 1;
    record_.tabOfIndex = -1;
    record_.tabOfRecord = -1;
    record_.tabCount = 2;
    viewer_ = Wnd_Create(
        0, "viewer", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, main_, nullptr,
        [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          if (m == kKsMsgOpenCd) ++opens;
          return DefWindowProc(w, m, wp, lp);
        },
        nullptr);
    Wnd_SetState(viewer_, &record_.head);
    record_.hwnd = viewer_;
    Wnd_Create(
        0, "list", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, viewer_,
        reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsIndexList)),
        [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          if (m == kKsMsgCurrentEntry) return current_entry;
          return DefWindowProc(w, m, wp, lp);
        },
        nullptr);
    volumes_ = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, viewer_,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kKsVolumeList)),
                            nullptr, nullptr);
  }
  // The engine texts the template lookups fill belong to the viewer, which frees them as it
  // closes.
  void FreeTexts() {
    AdbText_Free(&record_.fmtText1);
    AdbText_Free(&record_.fmtText2);
  }
  // Selects the volume list's entry.
  void SelectVolume(std::int32_t entry) {
    SendMessage(volumes_, LB_RESETCONTENT, 0, 0);
    const LRESULT at = SendMessage(volumes_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("volume"));
    SendMessage(volumes_, LB_SETITEMDATA, at, entry);
    SendMessage(volumes_, LB_SETCURSEL, at, 0);
  }
  // What the viewer's handler of "open the CD" does here: takes the open CD's identity.
  void Reopened() {
    record_.flags &= ~kKsFlagReopen;
    ASSERT_EQ(KsCd_VolumeName(record_.cdPath, record_.cdVolume), 1);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : boxes_) texts.push_back(box.text);
    return texts;
  }

  static inline int opens = 0;
  static inline std::int32_t current_entry = 0;
  ScratchFolder scratch_;
  FrameDoc doc_;
  KsViewRecord record_{};
  HWND viewer_ = nullptr;
  HWND volumes_ = nullptr;
};
