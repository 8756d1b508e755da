// A real index list in the stand-in viewer of the look tests, over a name-index CD written with
// the archive writer whose entry numbers are sparse: blocks of `per_block` numbers of which only
// the first `fill` are used, so numbers skip as they do on real CDs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_template.h"
#include "app/kithseekcd/indexlist/ks_index_list.h"
#include "app/kithseekcd/indexlist/ks_title.h"
#include "app/kithseekcd/viewer/tests/look_fixture.h"
#include "platform/win/input.h"
#include "platform/win/scroll_bar.h"

constexpr int kRow = 16;  // the list's line height in these tests

class IndexListTest : public LookTest {
 protected:
  void SetUp() override {
    LookTest::SetUp();
    KsView_RegisterIndexClass();
    KsView_RegisterTitleClass();
    KsView_InitMarkSets(&record_);
    record_.idxName = 0;
    record_.idxIndirect = 0;
    record_.tabOfIndex = 0;
    record_.curTab = 0;
    record_.indexPos = record_.indirectPos = record_.indirectPos2 = -1;
    record_.recordPos = record_.recordPos2 = -1;
  }
  void TearDown() override {
    if (list_ != nullptr) DestroyWindow(list_);
    for (KsIdSet& set : record_.markSets) KsIdSet_Release(&set);
    LookTest::TearDown();
  }
  // A CD whose field 0 holds `count` entries "N0000000"...; each entry's box is `tenths` tenths
  // of a line high in modes 1 and 2. entries_ receives their numbers in list order.
  void OpenField(int count, int per_block = 8, int fill = 5, int tenths = 10,
                 std::vector<AdbWriteInfo> info = {}) {
    const std::string source =
        "TEMPLATE\tentry\nLINE\t1\t0\t0\t0\t0\t1000\t" + std::to_string(tenths) + "\tName\t{key}\n";
    std::string table, error;
    ASSERT_TRUE(AdbTemplate_Compile(source, &table, &error)) << error;
    AdbDatabase db;
    db.info = std::move(info);
    AdbWriteField field;
    field.kind = 4;
    field.per_block = static_cast<std::uint32_t>(per_block);
    field.fill = static_cast<std::uint32_t>(fill);
    field.template_number = 0;
    char key[16];
    for (int i = 0; i < count; ++i) {
      std::snprintf(key, sizeof key, "N%07d", i);
      field.entries.push_back({key, "", -1, -1, static_cast<std::uint32_t>(i + 1), 0, {}});
    }
    db.fields = {field};
    db.range_field = -1;
    db.files.push_back({adbfmt::kTemplateFile, table});
    OpenWritten(db);
  }
  // Writes the database, opens it as the viewer's CD and takes field 0's entry numbers.
  void OpenWritten(const AdbDatabase& db) {
    std::string error;
    std::vector<std::vector<std::int32_t>> numbers;
    const std::string folder = scratch_ / ("cd" + std::to_string(++cds_));
    ASSERT_TRUE(AdbWrite(db, folder, &error, &numbers)) << error;
    if (record_.db != nullptr) AdbIndex_Close(&record_.db);
    ASSERT_EQ(AdbIndex_Open(&record_.db, folder.c_str(), viewer_, nullptr), kAdbOk);
    entries_ = numbers[0];
  }
  // The list of the mode over field 0, `rows` rows of kRow high, at (10, 10) in the viewer.
  HWND MakeList(std::uint32_t mode, int rows, int width = 300) {
    if (list_ != nullptr) DestroyWindow(list_);
    KsIndexList* list = KsIndex_NewRecord(&record_);
    // The list's field is the field of its mode's tab.
    record_.idxName = mode == 0 ? 0 : -1;
    record_.idxRecord = mode == 1 ? 0 : -1;
    record_.idxIndirect = mode == 2 ? 0 : -1;
    record_.recordStyle = mode == 1 ? 3 : 0;
    list->mode = mode;
    list->field = 0;
    list->marks = &record_.markSets[mode];
    list->lineHeight = kRow;
    list->normalBrush = list->normalBack = 29999;
    list->normalText = 29998;
    list->selBrush = list->selBack = 29998;
    list->selText = 29999;
    list_ = KsIndex_CreateWindow(list, 10, 10, 10 + width, 10 + 4 + rows * kRow);
    return list_;
  }
  // The list goes and the viewer forgets the positions it saved.
  void Forget() {
    if (list_ != nullptr) DestroyWindow(list_);
    list_ = nullptr;
    record_.indexPos = record_.indirectPos = record_.indirectPos2 = -1;
    record_.recordPos = record_.recordPos2 = -1;
  }
  KsIndexList* List() const { return KsIndex_Record(list_); }
  void Key(int key) { SendMessage(list_, WM_KEYDOWN, static_cast<WPARAM>(key), 0); }
  void Scroll(int code, int position = 0) {
    SendMessage(list_, WM_VSCROLL, MAKEWPARAM(code, position), 0);
  }
  // Client point of row r (from the top of the inner rectangle).
  static LPARAM RowPoint(int r, int x = 20) { return MAKELPARAM(x, 2 + r * kRow + kRow / 2); }
  void Press(int r) {
    SendMessage(list_, WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(r));
    SendMessage(list_, WM_LBUTTONUP, 0, RowPoint(r));
  }
  std::vector<std::int32_t> Marks(int set) const {
    std::vector<std::int32_t> marks;
    const KsIdSet* s = &record_.markSets[set];
    for (std::uint32_t i = 0; i < KsIdSet_Count(s); ++i) {
      marks.push_back(static_cast<std::int32_t>(KsIdSet_At(s, i)));
    }
    return marks;
  }
  // Pixels of the list that change when it is painted again whole.
  int ShownDiffersFromFullRepaint() {
    RECT client{};
    GetClientRect(list_, &client);
    HDC dc = GetDC(list_);
    std::vector<COLORREF> shown;
    for (int y = 0; y < client.bottom; ++y) {
      for (int x = 0; x < client.right; x += 3) shown.push_back(GetPixel(dc, x, y));
    }
    ReleaseDC(list_, dc);
    InvalidateRect(list_, nullptr, TRUE);
    UpdateWindow(list_);
    dc = GetDC(list_);
    std::size_t i = 0;
    int differ = 0;
    for (int y = 0; y < client.bottom; ++y) {
      for (int x = 0; x < client.right; x += 3) differ += GetPixel(dc, x, y) != shown[i++];
    }
    ReleaseDC(list_, dc);
    return differ;
  }
  int Thumb() const { return GetScrollPos(list_, SB_VERT); }
  // The index of an entry number in entries_.
  int IndexOf(std::int32_t entry) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i] == entry) return static_cast<int>(i);
    }
    return -1;
  }

  HWND list_ = nullptr;
  std::vector<std::int32_t> entries_;
};
