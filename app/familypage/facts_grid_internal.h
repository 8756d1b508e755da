// What the files of the facts grid share: the limits and texts of its cells, small accessors of
// the page's state, and the helpers one file keeps and others call.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/familypage/facts_grid.h"
#include "app/familypage/facts_list.h"
#include "app/familypage/more_about.h"
#include "app/records/fact_types.h"
#include "app/records/field_codes.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace facts_grid {

constexpr unsigned kStringNoDateFact = 15525;  // the Name fact, which has no date
constexpr unsigned kWarnNameWithoutText = 219;
constexpr int kDateTextSize = 50;
constexpr int kNameCommentLimit = 48;
constexpr int kCommentLimit = 256;
constexpr int kDateLimit = 49;
constexpr int kRefNumLimit = 11;
constexpr int kStatusTexts = 9;
// Saves the edited fact (the page posts it when a cell loses the focus).
constexpr UINT kMsgSaveAndCalc = 2185;
// Fast-fill lists of the comment cells: names, and places of individual and marriage facts.
constexpr unsigned kListNames = IND_NAME;
constexpr unsigned kListIndPlaces = 25;
constexpr unsigned kListMrgPlaces = 27;

inline FamilyFile* file_of(const MoreAboutState* s) {
  return s->pFile != nullptr ? *s->pFile : nullptr;
}
inline std::uint32_t ind_of(const MoreAboutState* s) { return *s->pCurInd; }
inline std::uint32_t mrg_of(const MoreAboutState* s) { return *s->pCurMrg; }
inline int& remembered(MoreAboutState* s) {
  return s->focusId[static_cast<std::size_t>(s->pageKind)];
}
inline HWND item(const MoreAboutState* s, int id) { return GetDlgItem(s->hwndPage, id); }

inline std::string text_of(HWND control, int size = 300) {
  std::string text(static_cast<std::size_t>(size), '\0');
  const int n = GetWindowText(control, text.data(), size);
  text.resize(static_cast<std::size_t>(std::max(0, n)));
  return text;
}

inline std::string trimmed(std::string text) {
  Text_RemoveTabs(text.data());
  text.resize(std::strlen(text.c_str()));
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

inline void set_text(MoreAboutState* s, int id, const char* text) {
  if (HWND control = item(s, id)) {
    SetWindowText(control, text);
    SendMessage(control, EM_SETMODIFY, 0, 0);
  }
}

inline void enable(MoreAboutState* s, int id, bool on) {
  if (HWND control = item(s, id)) EnableWindow(control, on ? TRUE : FALSE);
}

inline bool has_date_part(MoreAboutState* s, int type) {
  if (FactsGrid_IsMarriage(s)) return true;
  return type != IND_NAME && Field_IsIndFactPart(file_of(s), static_cast<FIELDCODE>(type));
}

inline void focus_on(MoreAboutState* s, int id) {
  HWND control = item(s, id);
  if (control == nullptr) return;
  remembered(s) = id;
  SetFocus(control);
}

inline bool in_grid(const MoreAboutState* s, int id) {
  const int first = FactsGrid_First(s);
  return id >= first && id < first + 5 * FactsGrid_Lines(s);
}

// The rows from topRow on fit the visible lines.
inline bool rest_fits(const MoreAboutState* s) {
  return s->factRowCount - s->topRow <= FactsGrid_Lines(s);
}

inline int current_row(MoreAboutState* s) {
  if (s->curFactType == 0) return -1;
  return MoreAbout_FindRow(s, s->curFactType, s->curValue);
}

void fill_line(MoreAboutState* s, int line);
void route_combo_keys(HWND combo);
void fill_entry_combo(MoreAboutState* s);
void fill_marriage_fields(MoreAboutState* s);
void fill(MoreAboutState* s);
void after_add(MoreAboutState* s, bool added, bool move_to_new);
bool entry_row_empty(MoreAboutState* s);
void add_entry(MoreAboutState* s, bool move_to_new);
void suggest_surname(MoreAboutState* s, HWND control);
void entry_name_left(MoreAboutState* s, HWND combo);
void combo_notify(MoreAboutState* s, int id, HWND combo, int code);
void box_clicked(MoreAboutState* s, int id);
void edit_notify(MoreAboutState* s, int id, HWND control, int code);

}  // namespace facts_grid
