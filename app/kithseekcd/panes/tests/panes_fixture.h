// The real archive-CD viewer with its pane sets, on test CDs in drive D:: the viewer window
// fixture with the index list's classes and the panes' start-up, a stand-in frame that also
// counts the trees handed to it (message 2081), and two CDs written for the pages: an archive of
// volumes, items and pages, and an archive of tree documents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_template.h"
#include "app/archivedb/adb_writer.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/indexlist/ks_title.h"
#include "app/kithseekcd/panes/archcd_panes.h"
#include "app/kithseekcd/panes/tests/support/tree_cd.h"
#include "app/kithseekcd/viewer/ks_pane_calls.h"
#include "app/kithseekcd/viewer/tests/viewer_window_fixture.h"
#include "app/online/oms_submit_packed.h"
#include "app/shell/controls/bm_button.h"
#include "app/shell/vlist/ind_ctrl.h"
#include "platform/win/window_class.h"
#include "wrapper/label_table.h"

class PanesTest : public ViewerWindowTest {
 protected:
  void SetUp() override {
    ViewerWindowTest::SetUp();
    BmButton_RegisterClass();
    // The Search Expert's picture and individuals list, as the program registers them.
    BmCtrl_RegisterClass();
    IndCtrl_RegisterClass();
    // The entry field's class is the fast-fill field of the Family Page; an edit stands in.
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
    trees.clear();
    tree_frame_ = Wnd_Create(
        0, "frame", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, main_, nullptr,
        [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          if (m == kKsMsgFrameViewArea) {
            *reinterpret_cast<RECT*>(lp) = area;
            return 0;
          }
          if (m == kKsMsgOpenTree) trees.push_back(static_cast<std::uint32_t>(lp));
          return DefWindowProc(w, m, wp, lp);
        },
        nullptr);
    doc_.owner = tree_frame_;
  }
  void TearDown() override {
    if (record_->hwnd != nullptr) DestroyWindow(record_->hwnd);
    BmButton_Shutdown();
    IndCtrl_UnregisterClass();
    ViewerWindowTest::TearDown();
    ArchCD_SetPaneSetCalls({});
  }

  static std::string Template(const std::vector<std::pair<int, std::string>>& lines) {
    std::string table, error;
    EXPECT_TRUE(TreeCd_Template(lines, &table, &error)) << error;
    return table;
  }

  // An archive CD (CD number) of two volumes: volume A with items A1 and A2, volume B with item
  // B1, each item two pages. Fields: 0 names of the pages, 1 the items (volume index), 2 the
  // entries (each naming its page by its tag-20 line), 3 the pages (record style 1).
  // Item 160 as given (-1 leaves it out).
  void VolumeCdInDrive(std::uint32_t number, long long item160 = 0,
                       const std::string& first_item_number = "") {
    AdbDatabase db;
    db.info = {{8, 1, number, ""},           {111, 1, 1, ""},          {149, 3, 0, "Volumes"},
               {157, 2, 10500, ""},          {184, 1, 2, ""},          {153, 3, 0, "Volume"},
               {154, 3, 0, "Part"},          {155, 3, 0, "Item"},      {156, 3, 0, "Page"}};
    if (item160 >= 0) db.info.push_back({160, 1, static_cast<std::uint32_t>(item160), ""});
    db.records.push_back({-1, {{1, "Collection"}}, false, ""});
    AdbWriteField names, items, entries, pages;
    names.kind = kAdbFieldName;
    names.template_number = 0;
    items.kind = kAdbFieldVolume;
    entries.kind = kAdbFieldIndirect;
    entries.template_number = 0;
    pages.kind = kAdbFieldRecord;
    pages.style = 1;
    pages.template_number = 0;
    const char* volumes[] = {"A", "B"};
    int page_number = 0;
    for (int v = 0; v < 2; ++v) {
      const auto volume = static_cast<std::int32_t>(db.records.size());
      db.records.push_back({0, {{1, std::string("Volume ") + volumes[v]}, {4, volumes[v]}}, false, ""});
      for (int i = 0; i < (v == 0 ? 2 : 1); ++i) {
        const std::string name = std::string(volumes[v]) + std::to_string(i + 1);
        const auto item = static_cast<std::int32_t>(db.records.size());
        const std::string shown =
            v == 0 && i == 0 && !first_item_number.empty() ? first_item_number : name;
        db.records.push_back({volume, {{1, "Item " + name}, {4, shown}}, false, ""});
        items.entries.push_back({"Item " + name, "", item, -1, 0, 0, {}});
        for (int p = 0; p < 2; ++p) {
          const auto page = static_cast<std::int32_t>(db.records.size());
          const std::string title = "Page " + name + "-" + std::to_string(p + 1);
          db.records.push_back({item, {{1, title}}, false, ""});
          pages.entries.push_back({title, "", page, -1, 0, 0, {}});
          names.entries.push_back({"Name" + std::to_string(page_number), title, page, -1, 0, 0, {}});
          entries.entries.push_back({"Entry" + std::to_string(page_number), "", page, -1, 0, 0,
                                     {{20, std::to_string(page_number)}}});
          ++page_number;
        }
      }
    }
    db.fields = {names, items, entries, pages};
    db.files.push_back({adbfmt::kTemplateFile, Template({{1, "{key}"}, {13, "Page {key}"},
                                                         {20, "{20}"}})});
    Write(db, "volumes");
  }

  // The tree CD (support/tree_cd.h) of the trees' bytes in drive D:.
  void TreeCdInDrive(const std::vector<std::string>& trees_bytes) {
    std::vector<std::string> packed;
    for (const std::string& bytes : trees_bytes) packed.push_back(Packed(bytes));
    const std::string folder = scratch_ / ("trees" + std::to_string(++cds_));
    std::string error;
    ASSERT_TRUE(TreeCd_Write(folder, packed, &error)) << error;
    Insert(folder);
  }

  // The packed transfer file of the bytes, as the production line writes it.
  std::string Packed(const std::string& bytes) {
    const std::string plain = scratch_ / ("plain" + std::to_string(++packed_));
    WriteTextFile(plain, bytes);
    return TreeCd_Pack(plain, plain);
  }

  void Write(const AdbDatabase& db, const std::string& name) {
    const std::string folder = scratch_ / (name + std::to_string(++cds_));
    std::string error;
    ASSERT_TRUE(AdbWrite(db, folder, &error)) << error;
    Insert(folder);
  }

  void SelectTab(int tab) {
    SendMessage(record_->hwnd, kKsMsgSelectTab, static_cast<WPARAM>(tab), 0);
    Pump();
  }
  // Everything queued is handled; a queue that never empties (a paint that invalidates again,
  // say) fails the test instead of hanging it.
  static void Pump() {
    MSG msg;
    for (int handled = 0; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++handled) {
      if (handled == kPumpMost) {
        ADD_FAILURE() << "the queue never empties: message " << msg.message;
        return;
      }
      DispatchMessage(&msg);
    }
  }
  static constexpr int kPumpMost = 2000;
  // The index list's current entry, as a click would make it.
  void GoToEntry(std::int32_t entry) {
    HWND list = GetDlgItem(record_->hwnd, kKsIndexList);
    ASSERT_NE(list, nullptr);
    SendMessage(list, kKsMsgGoToEntry, 1, entry);
  }
  bool Has(int id) const { return GetDlgItem(record_->hwnd, id) != nullptr; }

  static inline std::vector<std::uint32_t> trees;
  HWND tree_frame_ = nullptr;
  int packed_ = 0;
};
