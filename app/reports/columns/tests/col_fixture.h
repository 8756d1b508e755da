// What the column report tests share: the real main frame with the program's views, a small
// family of three generations made in the open file, and the rows of a report read back as the
// table walks them (every cell's text, columns from 1).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/program/frame/view_switch.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/reports/columns/col_report.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_messages.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_packed.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

// Sophie's relation to her adoptive parents.
inline constexpr std::uint8_t kParentLinkAdopted = ParentLink_Make(2, 2, 0, 0);

// The family, by its individuals' ids:
//   1 Gregor Vale = 2 Hanna Roth: 3 Felix Vale, 4 Agnes Vale
//   15 Otto Brandt = 16 Lotte Keller: 5 Maria Brandt, 10 Ulrich Brandt
//   3 Felix = 5 Maria: 6 Robert Vale (the root), 7 Sophie Vale
//   3 Felix = 8 Clara Stein: 9 Henry Vale (Robert's half brother)
//   4 Agnes = 10 Ulrich: 11 Carl Brandt (Robert's first cousin on both sides)
//   13 Paul Weber = 14 Ida Weber adopted 7 Sophie (her second parent family)
//   12 Nora Quist: no relative
class ColReportTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    MakeFile(Path("Columns.gvx"), 0);
    OpenFile(Path("Columns.gvx"));
    file_ = State().current.file;
    const struct {
      const char* name;
      int sex;
    } people[] = {
        {"Gregor Vale", 1},  {"Hanna Roth", 2},    {"Felix Vale", 1},  {"Agnes Vale", 2},
        {"Maria Brandt", 2}, {"Robert Vale", 1},   {"Sophie Vale", 2}, {"Clara Stein", 2},
        {"Henry Vale", 1},   {"Ulrich Brandt", 1}, {"Carl Brandt", 1}, {"Nora Quist", 2},
        {"Paul Weber", 1},   {"Ida Weber", 2},     {"Otto Brandt", 1}, {"Lotte Keller", 2}};
    for (const auto& p : people) {
      const std::uint32_t id = Fam_NewIndividual(file_, p.sex);
      StoredName name;
      Name_Parse(&name, p.name);
      Ind_SetName(file_, id, IND_NAME, name.bytes);
    }
    grandparents_ = Couple(1, 2, {3, 4});
    brandts_ = Couple(15, 16, {5, 10});
    parents_ = Couple(3, 5, {6, 7});
    second_ = Couple(3, 8, {9});
    aunts_ = Couple(10, 4, {11});
    adopters_ = Couple(13, 14, {});
    Ind_AddToParents(file_, 7, adopters_, kParentLinkAdopted, 0, 0);
    Ini_PutString("Options", "Warnings", "False");
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return answer_;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    Ini_PutString("Options", "Warnings", nullptr);
    FrameFixture::TearDown();
    Draw_Term();
    ErrorClear();
  }

  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife,
                       std::initializer_list<std::uint32_t> children) {
    const std::uint32_t family = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, family, 1, 0);
    if (wife != 0) Fam_AttachSpouse(file_, wife, family, 0, 0);
    for (std::uint32_t child : children) {
      Ind_AddToParents(file_, child, family, kParentLinkNatural, 0, 0);
    }
    return family;
  }
  void Born(std::uint32_t id, PackedDate date) {
    Ind_SetFactDate(file_, id, IND_DATE_0, date_low(date), date_high(date));
  }
  void Died(std::uint32_t id, PackedDate date) {
    Ind_SetFactDate(file_, id, IND_DATE_1, date_low(date), date_high(date));
  }
  StyleSet Settings(int kind) { return Style_GetSet(file_, ColReport_StyleSet(kind)); }
  void Set(int kind, std::uint32_t key, std::uint32_t value) {
    Style_SetValue(file_, Settings(kind), 0, 0, key, value, 0);
  }
  void SetFloat(int kind, std::uint32_t key, float value) {
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    Style_StoreValue(file_, Settings(kind), 0, 0, key, bits, 0);
  }
  // The report's columns: the view items' field codes, with the all-values switch.
  void Columns(int kind, std::vector<std::uint32_t> codes, std::vector<bool> all_values = {}) {
    const StyleSet set = Settings(kind);
    for (std::uint32_t n = 1; n <= codes.size(); ++n) {
      Style_SetValue(file_, set, 0, 0, StyleKey_Make(0, n), codes[n - 1], 0);
      if (n <= all_values.size() && all_values[n - 1]) {
        Style_SetValue(file_, set, 0, 0, StyleKey_Make(235, n), 1, 0);
      }
    }
    Style_SetValue(file_, set, 0, 0, StyleKey_Make(14, 0), static_cast<std::uint32_t>(codes.size()),
                   0);
  }

  // Shows the kind with the individual current, as the frame's command does.
  ColReportState* Show(int kind, std::uint32_t current = 6) {
    Frame_SetSelection(frame_, current, 0);
    Frame_SwitchView(frame_, kind, true, false, false, true, false);
    Pump();
    return ColReportView_Record(State().view_window);
  }

  // Every row the table walks, each as its cells' texts.
  std::vector<std::vector<std::string>> Rows(ColReportState* r) {
    std::vector<std::vector<std::string>> rows;
    if (r == nullptr || r->table == nullptr) return rows;
    ReportTable* t = r->table;
    std::vector<char> text(kColRowText + 1);
    ReportRow row{};
    t->cb.ResetRow(t, &row);
    for (t->cb.NextRow(t, &row); t->cb.IsRow(t, &row); t->cb.NextRow(t, &row)) {
      std::vector<std::string> cells;
      for (std::uint16_t c = 0; c < t->columnCount; ++c) {
        t->columns[c].CellText(t, &row, t->columns[c].columnId, 0, text.data());
        cells.emplace_back(text.data());
      }
      rows.push_back(cells);
      if (rows.size() > 10000) break;
    }
    return rows;
  }
  static std::string Joined(const std::vector<std::string>& cells) {
    std::string s;
    for (std::size_t i = 0; i < cells.size(); ++i) s += (i == 0 ? "" : "|") + cells[i];
    return s;
  }

  FamilyFile* file_ = nullptr;
  std::uint32_t grandparents_ = 0, brandts_ = 0, parents_ = 0, second_ = 0, aunts_ = 0,
                adopters_ = 0;
  int answer_ = IDOK;
};
