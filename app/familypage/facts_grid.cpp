// The facts grid's control tables, and the lookups between rows, lines and controls.
#include "app/familypage/facts_grid.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/familypage/date_calc.h"
#include "app/familypage/facts_dialogs.h"
#include "app/familypage/facts_grid_internal.h"
#include "app/familypage/facts_list.h"
#include "app/familypage/fast_field.h"
#include "app/familypage/fast_field_lists.h"
#include "app/names/citation.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_map.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/history/history.h"
#include "app/store/family_file.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"
#include "app/views/window/key_navigate.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr std::array<MoreControlDef, kIndFactControls> make_ind_controls() {
  std::array<MoreControlDef, kIndFactControls> t{};
  for (int line = 0; line < kIndLines; ++line) {
    const int base = kIndGridFirst + 5 * line;
    const int mark = base + kColMark;
    const auto at = static_cast<std::size_t>(5 * line);
    // A fact name is at most 25 characters wherever it is typed.
    t[at] = {base, 0, mark, kRoleEdit, kFactNameChars, 0};
    t[at + 1] = {base + 1, 0, mark, kRoleEdit, facts_grid::kDateLimit, 0};
    t[at + 2] = {base + 2, 0, mark, kRoleEdit, facts_grid::kCommentLimit, 0};
    t[at + 3] = {mark, 0, -1, kRoleMark, 0, 0};
    t[at + 4] = {base + 4, 0, -1, kRoleCheck, 0, 0};
  }
  std::size_t k = 5 * kIndLines;
  for (int id = 1066; id <= kIndGridBackground; ++id) t[k++] = {id, 0, -1, kRoleStatic, 0, 0};
  t[k++] = {kIndScroll, 0, -1, kRoleScroll, 0, 0};
  t[k++] = {kIndEntryCombo, 0, 1064, kRoleCombo, 0, 0};
  t[k++] = {kIndEntryDate, 0, 1064, kRoleEdit, facts_grid::kDateLimit, 0};
  t[k++] = {kIndEntryComment, 22, 1064, kRoleEdit, facts_grid::kCommentLimit, 0};
  t[k++] = {kIndEntryBox, 0, -1, kRoleCheck, 0, 0};
  return t;
}

constexpr std::array<MoreControlDef, kMrgFactControls> make_mrg_controls() {
  std::array<MoreControlDef, kMrgFactControls> t{};
  for (int line = 0; line < kMrgLines; ++line) {
    const int base = kMrgGridFirst + 5 * line;
    const int mark = base + kColMark;
    const auto at = static_cast<std::size_t>(5 * line);
    t[at] = {base, 0, mark, kRoleEdit, kFactNameChars, 0};
    t[at + 1] = {base + 1, 0, mark, kRoleEdit, facts_grid::kDateLimit, 0};
    t[at + 2] = {base + 2, 0, mark, kRoleEdit, facts_grid::kCommentLimit, 0};
    t[at + 3] = {mark, 0, -1, kRoleMark, 0, 0};
    t[at + 4] = {base + 4, 0, -1, kRoleCheck, 0, 0};
  }
  std::size_t k = 5 * kMrgLines;
  t[k++] = {kMrgRefNum, MRG_REF_NUM, -1, kRoleEdit, facts_grid::kRefNumLimit, 0};
  t[k++] = {2052, 0, -1, kRoleStatic, 0, 0};
  t[k++] = {kMrgStatus, MRG_STATUS, -1, kRoleCombo, 0, 0};
  t[k++] = {2054, MRG_STATUS, -1, kRoleStatic, 0, 0};
  for (int id = 2055; id <= kMrgGridBackground; ++id) t[k++] = {id, 0, -1, kRoleStatic, 0, 0};
  t[k++] = {kMrgScroll, 0, -1, kRoleScroll, 0, 0};
  t[k++] = {kMrgEntryCombo, 0, 2049, kRoleCombo, 0, 0};
  t[k++] = {kMrgEntryDate, 0, 2049, kRoleEdit, facts_grid::kDateLimit, 0};
  t[k++] = {kMrgEntryComment, 19, 2049, kRoleEdit, facts_grid::kCommentLimit, 0};
  t[k++] = {kMrgEntryBox, 0, -1, kRoleCheck, 0, 0};
  return t;
}

constexpr auto kIndControls = make_ind_controls();
constexpr auto kMrgControls = make_mrg_controls();

}  // namespace

const MoreControlDef* FactsGrid_IndControls() { return kIndControls.data(); }
const MoreControlDef* FactsGrid_MrgControls() { return kMrgControls.data(); }

bool FactsGrid_IsMarriage(const MoreAboutState* s) { return s->pageKind == kPageMrgFacts; }
int FactsGrid_EntryCombo(const MoreAboutState* s) {
  return FactsGrid_IsMarriage(s) ? kMrgEntryCombo : kIndEntryCombo;
}
int FactsGrid_EntryDate(const MoreAboutState* s) {
  return FactsGrid_IsMarriage(s) ? kMrgEntryDate : kIndEntryDate;
}
int FactsGrid_EntryComment(const MoreAboutState* s) {
  return FactsGrid_IsMarriage(s) ? kMrgEntryComment : kIndEntryComment;
}
int FactsGrid_EntryBox(const MoreAboutState* s) {
  return FactsGrid_IsMarriage(s) ? kMrgEntryBox : kIndEntryBox;
}
int FactsGrid_Lines(const MoreAboutState* s) {
  return FactsGrid_IsMarriage(s) ? kMrgLines : kIndLines;
}
int FactsGrid_First(const MoreAboutState* s) {
  return FactsGrid_IsMarriage(s) ? kMrgGridFirst : kIndGridFirst;
}
bool FactsGrid_IsCell(const MoreAboutState* s, int id) {
  return facts_grid::in_grid(s, id) && MoreAbout_ColumnOf(s, id) <= kColComment;
}
bool FactsGrid_IsEntry(const MoreAboutState* s, int id) {
  return id == FactsGrid_EntryCombo(s) || id == FactsGrid_EntryDate(s) ||
         id == FactsGrid_EntryComment(s) || id == FactsGrid_EntryBox(s);
}

FactRow* FactsGrid_Row(MoreAboutState* s, int row) {
  // The rows freed by a release (2026) while the page stays up are made again when needed, so
  // that a cell typed into afterwards is still stored.
  if (s->factRows == nullptr && s->hwndPage != nullptr && facts_grid::file_of(s) != nullptr) {
    MoreAbout_RebuildRows(s);
  }
  if (s->factRows == nullptr || row < 0 || row >= s->factRowCount) return nullptr;
  if (static_cast<std::size_t>(row) >= s->factRows->rows.size()) return nullptr;
  return &s->factRows->rows[static_cast<std::size_t>(row)];
}

void FactsGrid_Focus(MoreAboutState* s, int id) { facts_grid::focus_on(s, id); }

int MoreAbout_RowOfControl(const MoreAboutState* s, int id) {
  return s->topRow + (id - FactsGrid_First(s)) / 5;
}
int MoreAbout_ControlOfRow(const MoreAboutState* s, int row) {
  return FactsGrid_First(s) + 5 * (row - s->topRow);
}
int MoreAbout_ColumnOf(const MoreAboutState* s, int id) { return (id - FactsGrid_First(s)) % 5; }

int MoreAbout_FindRow(MoreAboutState* s, int factType, int valueIndex) {
  for (int k = 0; k < s->factRowCount; ++k) {
    const FactRow* row = FactsGrid_Row(s, k);
    if (row != nullptr && row->factType == factType && row->valueIndex == valueIndex) return k;
  }
  return -1;
}

void MoreAbout_SetCurrent(MoreAboutState* s, int id) {
  if (FactsGrid_IsEntry(s, id)) {
    if (FactsGrid_IsMarriage(s) || id == FactsGrid_EntryCombo(s)) {
      s->curFactType = 0;
      s->curValue = 0;
    }
  } else if (facts_grid::in_grid(s, id)) {
    if (const FactRow* row = FactsGrid_Row(s, MoreAbout_RowOfControl(s, id))) {
      s->curFactType = row->factType;
      s->curValue = row->valueIndex;
    }
    if (!FactsGrid_IsMarriage(s)) s->entryFactType = 0;
  }
  s->editCtlId = id;
}

int MoreAbout_FactValueCount(MoreAboutState* s, int factType) {
  return Fact_ValueCount(
      facts_grid::file_of(s), FactsGrid_IsMarriage(s) ? 0 : facts_grid::ind_of(s),
      FactsGrid_IsMarriage(s) ? facts_grid::mrg_of(s) : 0, static_cast<FIELDCODE>(factType));
}
