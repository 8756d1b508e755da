// The facts pages' grid: control tables, filling, scrolling, keys, cell notifications, the
// preferred value, deleting a value, sources, going to a fact, the date calculator, release and
// undo.
#include "app/familypage/facts_grid.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/familypage/date_calc.h"
#include "app/familypage/facts_dialogs.h"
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
#include "app/views/key_navigate.h"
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

// Runs the individual's and the marriage's facts pages with one set of routines, which take their
// control ids and line counts from the page kind. The visible lines are a window onto s->factRows
// starting at s->topRow: fill writes rows into controls, and MoreAbout_RowOfControl leads from a
// control back to its row. A change goes to the family file first, then the rows are rebuilt, then
// the grid is filled, because row numbers shift when values move. Notifications and keys share the
// record's flags: entryPending for an unsaved entry line, editPending with editCtlId for an edited
// cell, and refilling for the page's own writes.
constexpr unsigned kStringNoDateFact = 15525;  // the Name fact, which has no date
constexpr unsigned kWarnNameWithoutText = 219;
constexpr int kDateTextSize = 50;
constexpr int kNameCommentLimit = 48;
constexpr int kCommentLimit = 256;
constexpr int kDateLimit = 49;
constexpr int kRefNumLimit = 11;
constexpr int kStatusTexts = 9;
constexpr int kHistoryKindFacts = 13;
// Saves the edited fact (the page posts it when a cell loses the focus).
constexpr UINT kMsgSaveAndCalc = 2185;
// Fast-fill lists of the comment cells: names, and places of individual facts.
constexpr unsigned kListNames = IND_NAME;
constexpr unsigned kListIndPlaces = 25;

constexpr std::array<MoreControlDef, kIndFactControls> make_ind_controls() {
  std::array<MoreControlDef, kIndFactControls> t{};
  for (int line = 0; line < kIndLines; ++line) {
    const int base = kIndGridFirst + 5 * line;
    const int mark = base + kColMark;
    const auto at = static_cast<std::size_t>(5 * line);
    // A fact name is at most 25 characters wherever it is typed.
    t[at] = {base, 0, mark, kRoleEdit, kFactNameChars, 0};
    t[at + 1] = {base + 1, 0, mark, kRoleEdit, kDateLimit, 0};
    t[at + 2] = {base + 2, 0, mark, kRoleEdit, kCommentLimit, 0};
    t[at + 3] = {mark, 0, -1, kRoleMark, 0, 0};
    t[at + 4] = {base + 4, 0, -1, kRoleCheck, 0, 0};
  }
  // From here k runs on through the remaining slots. Because the table is built at compile time, a
  // control more than kIndFactControls allows fails to compile, while one too few leaves a zeroed
  // entry at the end.
  std::size_t k = 5 * kIndLines;
  for (int id = 1066; id <= kIndGridBackground; ++id) t[k++] = {id, 0, -1, kRoleStatic, 0, 0};
  t[k++] = {kIndScroll, 0, -1, kRoleScroll, 0, 0};
  t[k++] = {kIndEntryCombo, 0, 1064, kRoleCombo, 0, 0};
  t[k++] = {kIndEntryDate, 0, 1064, kRoleEdit, kDateLimit, 0};
  t[k++] = {kIndEntryComment, 22, 1064, kRoleEdit, kCommentLimit, 0};
  t[k++] = {kIndEntryBox, 0, -1, kRoleCheck, 0, 0};
  return t;
}

// The line layout matches the individual's page, so the same id arithmetic serves both. The
// reference number and the ending status are added as controls outside the grid, with their own
// field codes.
constexpr std::array<MoreControlDef, kMrgFactControls> make_mrg_controls() {
  std::array<MoreControlDef, kMrgFactControls> t{};
  for (int line = 0; line < kMrgLines; ++line) {
    const int base = kMrgGridFirst + 5 * line;
    const int mark = base + kColMark;
    const auto at = static_cast<std::size_t>(5 * line);
    t[at] = {base, 0, mark, kRoleEdit, kFactNameChars, 0};
    t[at + 1] = {base + 1, 0, mark, kRoleEdit, kDateLimit, 0};
    t[at + 2] = {base + 2, 0, mark, kRoleEdit, kCommentLimit, 0};
    t[at + 3] = {mark, 0, -1, kRoleMark, 0, 0};
    t[at + 4] = {base + 4, 0, -1, kRoleCheck, 0, 0};
  }
  std::size_t k = 5 * kMrgLines;
  t[k++] = {kMrgRefNum, MRG_REF_NUM, -1, kRoleEdit, kRefNumLimit, 0};
  t[k++] = {2052, 0, -1, kRoleStatic, 0, 0};
  t[k++] = {kMrgStatus, MRG_STATUS, -1, kRoleCombo, 0, 0};
  t[k++] = {2054, MRG_STATUS, -1, kRoleStatic, 0, 0};
  for (int id = 2055; id <= kMrgGridBackground; ++id) t[k++] = {id, 0, -1, kRoleStatic, 0, 0};
  t[k++] = {kMrgScroll, 0, -1, kRoleScroll, 0, 0};
  t[k++] = {kMrgEntryCombo, 0, 2049, kRoleCombo, 0, 0};
  t[k++] = {kMrgEntryDate, 0, 2049, kRoleEdit, kDateLimit, 0};
  t[k++] = {kMrgEntryComment, 19, 2049, kRoleEdit, kCommentLimit, 0};
  t[k++] = {kMrgEntryBox, 0, -1, kRoleCheck, 0, 0};
  return t;
}

constexpr auto kIndControls = make_ind_controls();
constexpr auto kMrgControls = make_mrg_controls();

// A null pFile gives a null file, which fill and several commands take as nothing to do. The
// individual and marriage pointers below have no such test and must be set before the page is
// used.
FamilyFile* file_of(const MoreAboutState* s) { return s->pFile != nullptr ? *s->pFile : nullptr; }
std::uint32_t ind_of(const MoreAboutState* s) { return *s->pCurInd; }
std::uint32_t mrg_of(const MoreAboutState* s) { return *s->pCurMrg; }
// Returns a reference, so assigning to it changes the record. Each page kind has its own slot and
// finds its own last focused control again.
int& remembered(MoreAboutState* s) { return s->focusId[static_cast<std::size_t>(s->pageKind)]; }
HWND item(const MoreAboutState* s, int id) { return GetDlgItem(s->hwndPage, id); }

// The size includes the terminator, so at most 299 characters come back by default. A missing
// control yields an empty string.
std::string text_of(HWND control, int size = 300) {
  std::string text(static_cast<std::size_t>(size), '\0');
  const int n = GetWindowText(control, text.data(), size);
  text.resize(static_cast<std::size_t>(std::max(0, n)));
  return text;
}

// The tab removal works inside the buffer and may shorten the text, so the string's length is
// taken again from the terminator. Only spaces are then cut at the ends: "  Birth " becomes
// "Birth", and a text of nothing but spaces becomes empty.
std::string trimmed(std::string text) {
  Text_RemoveTabs(text.data());
  text.resize(std::strlen(text.c_str()));
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

void set_text(MoreAboutState* s, int id, const char* text) {
  if (HWND control = item(s, id)) {
    SetWindowText(control, text);
    // Text written by the page must not look like typing; the reference number, for example, is
    // committed on leaving only when its modify flag is set.
    SendMessage(control, EM_SETMODIFY, 0, 0);
  }
}

void enable(MoreAboutState* s, int id, bool on) {
  if (HWND control = item(s, id)) EnableWindow(control, on ? TRUE : FALSE);
}

bool has_date_part(MoreAboutState* s, int type) {
  if (FactsGrid_IsMarriage(s)) return true;
  return type != IND_NAME && Field_IsIndFactPart(file_of(s), static_cast<FIELDCODE>(type));
}

// The source mark of a fact value. join (sources): the source tools' marker shows its own text;
// until they come, a value with citations shows this one.
constexpr const char* kCitationMarkText = "s";

void fill_line(MoreAboutState* s, int line) {
  FamilyFile* file = file_of(s);
  const bool marriage = FactsGrid_IsMarriage(s);
  const int base = FactsGrid_First(s) + 5 * line;
  const int index = s->topRow + line;
  FactRow* row = FactsGrid_Row(s, index);
  HWND name = item(s, base);
  HWND date = item(s, base + kColDate);
  HWND comment = item(s, base + kColComment);
  HWND box = item(s, base + kColBox);
  for (HWND cell : {name, date, comment}) {
    if (cell != nullptr) SendMessage(cell, EM_SETREADONLY, s->readOnly ? 1 : 0, 0);
  }
  if (name != nullptr) SendMessage(name, EM_LIMITTEXT, kFactNameChars, 0);
  if (date != nullptr) SendMessage(date, EM_LIMITTEXT, kDateLimit, 0);
  if (row == nullptr) {
    for (int col : {kColName, kColDate, kColComment}) {
      set_text(s, base + col, "");
      enable(s, base + col, false);
    }
    set_text(s, base + kColMark, "");
    // An unused line hides its check box altogether, and the filled branch has to show it again.
    if (box != nullptr) {
      CheckDlgButton(s->hwndPage, base + kColBox, BST_UNCHECKED);
      EnableWindow(box, FALSE);
      ShowWindow(box, SW_HIDE);
    }
    return;
  }
  set_text(s, base, row->name);
  enable(s, base, true);
  if (has_date_part(s, row->factType)) {
    char text[kDateTextSize + 1] = {};
    DateToString(file, row->date, text, sizeof text);
    set_text(s, base + kColDate, text);
    enable(s, base + kColDate, true);
  } else {
    set_text(s, base + kColDate, "");
    enable(s, base + kColDate, false);
  }
  // On the individual's page a Name row keeps the name itself in the comment column, which is why
  // it gets the shorter limit and the list of names.
  const bool name_row = !marriage && row->factType == IND_NAME;
  if (comment != nullptr) {
    SendMessage(comment, EM_LIMITTEXT, name_row ? kNameCommentLimit : kCommentLimit, 0);
    // Attached again on every fill, because after scrolling the same control may hold a place
    // where it held a name before.
    if (!marriage) FastField_Attach(file, comment, name_row ? kListNames : kListIndPlaces);
  }
  set_text(s, base + kColComment, row->comment);
  enable(s, base + kColComment, true);
  const bool cited = FactsGrid_Citations(s, row->factType, row->valueIndex) != 0;
  set_text(s, base + kColMark, cited ? kCitationMarkText : "");
  if (box != nullptr) {
    ShowWindow(box, SW_SHOW);
    int type = row->factType;
    // A marriage type that pairs with MRG_DATE_0 or MRG_DATE_1 is counted under that type, so the
    // check box follows the number of values of the pair and not of the row's own type.
    if (marriage) {
      const FIELDCODE pair = Fact_CustomPairType(file, static_cast<FIELDCODE>(type));
      if (pair == MRG_DATE_0 || pair == MRG_DATE_1) type = pair;
    }
    // A fact's only value is preferred by necessity: its box is checked and disabled, and the row
    // is corrected to match. The box can be clicked only from two values on, and never on a
    // read-only page.
    const bool single = MoreAbout_FactValueCount(s, type) < 2;
    if (single) row->preferred = 1;
    CheckDlgButton(s->hwndPage, base + kColBox, row->preferred ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(box, single || s->readOnly ? FALSE : TRUE);
  }
}

// The entry combo's edit hands the navigation keys to the page first, as the grid's cells do,
// so that Tab, Enter and the scrolling keys act on the entry row as on the cells.
WNDPROC combo_edit_proc = nullptr;

LRESULT combo_edit_wndproc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN) {
    switch (wparam) {
      case VK_TAB:
      case VK_RETURN:
      case VK_PRIOR:
      case VK_NEXT:
        // The edit's parent is the combo and the combo's parent is the page. A non-zero answer
        // means that the page used the key, so the edit must not act on it as well.
        if (SendMessage(GetParent(GetParent(edit)), WM_KEYDOWN, wparam, lparam) != 0) return 0;
        break;
      default:
        break;
    }
  }
  // The character message for Tab and Enter follows the key message even when the page has used
  // the key, so it is dropped here.
  if (message == WM_CHAR && (wparam == '\t' || wparam == '\r')) return 0;
  return CallWindowProc(combo_edit_proc, edit, message, wparam, lparam);
}

void route_combo_keys(HWND combo) {
  HWND edit = GetWindow(combo, GW_CHILD);
  if (edit == nullptr) return;
  const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(edit, GWLP_WNDPROC));
  // This runs on every fill. Without the test a second call would store combo_edit_wndproc as its
  // own predecessor, and each message would then call itself without end.
  if (proc == combo_edit_wndproc) return;
  combo_edit_proc = proc;
  SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&combo_edit_wndproc));
}

// Offers the fact names that may be picked for a new fact. Emptying the list can also empty the
// edit part, so the name of a pending entry is written back afterwards.
void fill_entry_combo(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  HWND combo = item(s, FactsGrid_EntryCombo(s));
  if (combo == nullptr) return;
  route_combo_keys(combo);
  EnableWindow(combo, FALSE);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  const bool every = DB_GetStringsMatch(file) != 0;
  for (std::uint32_t k = 0; k < s->factTypeCount; ++k) {
    const std::uint32_t type = s->factTypes[k];
    if (type == FIELDCODE_LAST) continue;
    // Built-in facts are always offered; user facts when their label says they are listed.
    const bool listed = type < kFirstCustomFieldCode || every ||
                        Fact_CustomIsListed(file, static_cast<FIELDCODE>(type)) != 0;
    if (!listed) continue;
    const std::string label =
        Fact_LabelText(file, ind_of(s), mrg_of(s), type, kFactLabelForm, 0, 0, 0, 0);
    // Types without a label and reserved names stay out of the list even when every type is to be
    // shown.
    if (label.empty() || FactName_IsReserved(label.c_str())) continue;
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
  }
  SendMessage(combo, CB_LIMITTEXT, kFactNameChars, 0);
  if (s->entryPending && !s->readOnly) {
    SetWindowText(combo, s->entryName);
    enable(s, FactsGrid_EntryDate(s), true);
    enable(s, FactsGrid_EntryComment(s), true);
  } else if (FactsGrid_IsMarriage(s)) {
    SetWindowText(combo, "");
  }
  EnableWindow(combo, s->readOnly ? FALSE : TRUE);
}

void fill_marriage_fields(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  const std::uint32_t mrg = mrg_of(s);
  if (HWND ref = item(s, kMrgRefNum)) {
    SendMessage(ref, EM_LIMITTEXT, kRefNumLimit, 0);
    SendMessage(ref, EM_SETREADONLY, s->readOnly ? 1 : 0, 0);
    set_text(s, kMrgRefNum, Mrg_GetFactText(file, mrg, MRG_REF_NUM, 0));
    s->refNumMissing = Mrg_RefNumIsEmpty(file, mrg, MRG_REF_NUM) ? 1 : 0;
  }
  if (HWND status = item(s, kMrgStatus)) {
    EnableWindow(status, FALSE);
    SendMessage(status, CB_RESETCONTENT, 0, 0);
    // The texts go in by status number because the list position is selected straight from
    // Mrg_GetStatus below; another order would show the wrong status.
    for (int k = 0; k < kStatusTexts; ++k) {
      SendMessage(status, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FldValue_StatusText(k, 0)));
    }
    SendMessage(status, CB_SETCURSEL, static_cast<WPARAM>(Mrg_GetStatus(file, mrg, MRG_STATUS)), 0);
    // With two or more MRG_DATE_1 values the status cannot be changed here.
    const bool one_ending = Fact_ValueCount(file, 0, mrg, MRG_DATE_1) <= 1;
    EnableWindow(status, !s->readOnly && one_ending ? TRUE : FALSE);
  }
}

// Brings the page in line with the record, loading the rows first when reloadRows asks for it. It
// is the one place that paints the lines, so code that moves topRow or rebuilds the rows calls it
// afterwards.
void fill(MoreAboutState* s) {
  if (s->hwndPage == nullptr || file_of(s) == nullptr) return;
  const bool marriage = FactsGrid_IsMarriage(s);
  if (s->reloadRows) {
    MoreAbout_LoadFactTypes(s, 0, marriage ? 0 : 1, marriage ? 1 : 0);
    MoreAbout_RebuildRows(s);
    s->reloadRows = 0;
    s->releaseRows = 0;
    s->deletingRow = 0;
    if (marriage) {
      s->editPending = 0;
      s->entryFromList = 0;
    }
    // Rows loaded afresh need not match the old ones, so the view starts again at the top.
    s->topRow = 0;
  }
  // A prompt, a name dialog or a cancelled add leaves the controls as they are, and refilling
  // keeps a nested call out. The reload above has still taken place by then, so the rows may be
  // newer than what the grid shows.
  if (s->promptUp || s->nameDialogUp || s->addCancelled || s->refilling) return;
  const int lines = FactsGrid_Lines(s);
  MorePageDef& def = MoreAbout_PageDef(s->pageKind);
  def.rowTotal = static_cast<std::uint32_t>(s->factRowCount);
  // The cells' change notifications are not edits while the page writes them.
  s->refilling = 1;
  for (int line = 0; line < lines; ++line) fill_line(s, line);
  const bool entry = s->entryPending != 0;
  for (int id : {FactsGrid_EntryDate(s), FactsGrid_EntryComment(s)}) {
    enable(s, id, entry);
    if (HWND control = item(s, id)) {
      SendMessage(control, EM_LIMITTEXT,
                  id == FactsGrid_EntryDate(s) ? kDateTextSize : kCommentLimit, 0);
    }
  }
  enable(s, FactsGrid_EntryBox(s), entry);
  fill_entry_combo(s);
  if (marriage) fill_marriage_fields(s);
  if (HWND bar = item(s, marriage ? kMrgScroll : kIndScroll)) {
    const bool scrolls = s->factRowCount > lines;
    if (scrolls) {
      // The bar counts from 1 and topRow from 0: topRow 3 is shown as position 4, and
      // MoreAbout_ScrollRows takes the 1 off again.
      GVX_SetScrollInfo(bar, SB_CTL, s->topRow + 1, 1, s->factRowCount, static_cast<UINT>(lines),
                        kScrollSetPosition | kScrollSetRange | kScrollSetPage, TRUE);
    }
    ShowWindow(bar, scrolls ? SW_SHOW : SW_HIDE);
  }
  s->refilling = 0;
}

// The id is remembered before SetFocus because the focus notification runs inside that call and
// may send the focus on, as the entry date does for a Name. Remembering it afterwards would
// overwrite the control finally reached.
void focus_on(MoreAboutState* s, int id) {
  HWND control = item(s, id);
  if (control == nullptr) return;
  remembered(s) = id;
  SetFocus(control);
}

// Covers all five controls of each line, the mark and the check box included; FactsGrid_IsCell is
// the narrower test for the three text cells.
bool in_grid(const MoreAboutState* s, int id) {
  const int first = FactsGrid_First(s);
  return id >= first && id < first + 5 * FactsGrid_Lines(s);
}

// The rows from topRow on fit the visible lines.
bool rest_fits(const MoreAboutState* s) {
  return s->factRowCount - s->topRow <= FactsGrid_Lines(s);
}

// Type 0 means that no grid value is current, as after entering the entry combo. The row is
// searched by type and value index, so it is right even after the rows were rebuilt.
int current_row(MoreAboutState* s) {
  if (s->curFactType == 0) return -1;
  return MoreAbout_FindRow(s, s->curFactType, s->curValue);
}

// What follows adding the entry row's fact by a key or a focus change: the new value shown or,
// when nothing was added, the entry row as it was.
void after_add(MoreAboutState* s, bool added, bool move_to_new) {
  if (!added) {
    // The typed name, date and comment stay available for another try. After a cancelled add
    // entryPending is cleared, so that moving the focus does not ask the same question again.
    SetWindowText(item(s, FactsGrid_EntryCombo(s)), s->entryName);
    enable(s, FactsGrid_EntryDate(s), true);
    enable(s, FactsGrid_EntryComment(s), true);
    s->entryPending = s->addCancelled ? 0 : 1;
    return;
  }
  MoreAbout_RebuildRows(s);
  if (move_to_new) {
    const int row = MoreAbout_FindRow(s, s->curFactType, 0);
    // MoreAbout_ShowRow only moves topRow; the fill at the end makes the row visible.
    if (row >= 0) MoreAbout_ShowRow(s, row, kColName);
  }
  MoreAbout_ClearEntryRow(s);
  // Cleared before the fill, because fill_entry_combo would otherwise write the stored name back
  // into the emptied combo.
  s->entryPending = 0;
  fill(s);
}

bool entry_row_empty(MoreAboutState* s) { return MoreAbout_RowIsEmpty(s, 0) != 0; }

void add_entry(MoreAboutState* s, bool move_to_new) {
  const int added = FactsGrid_IsMarriage(s) ? MoreAbout_AddFactMarriage(s) : MoreAbout_AddFact(s);
  after_add(s, added != 0, move_to_new);
}

// Completes a name with the individual's surname at its first letter. Typing "J" into an empty
// cell with the surname "Smith" gives "J Smith" with the caret after the J, and commentLen becomes
// 7. The next letter finds a length other than 0 and adds nothing. Once the cell has been emptied,
// the following first letter suggests again.
void suggest_surname(MoreAboutState* s, HWND control) {
  const std::string text = text_of(control);
  const int was = s->commentLen;
  s->commentLen = static_cast<int>(text.size());
  if (was != 0 || text.size() != 1) return;
  FamilyFile* file = file_of(s);
  if (!FastField_IsEnabled(file, kListNames)) return;
  StoredName name{};
  char surname[kNameSurnameTextSize] = {};
  Ind_GetName(file, ind_of(s), IND_NAME, name.bytes);
  Name_GetSurnameText(&name, surname);
  if (surname[0] == '\0') return;
  std::string suggested = text + " " + surname;
  if (suggested.size() > static_cast<std::size_t>(kNameCommentLimit)) {
    suggested.resize(kNameCommentLimit);
  }
  // Writing the text raises another change notification, which refilling makes
  // MoreAbout_FactsNotify ignore.
  s->refilling = 1;
  SetWindowText(control, suggested.c_str());
  s->refilling = 0;
  SendMessage(control, EM_SETSEL, 1, 1);
  // The completed text counts as the user's edit, so the flag is set by hand.
  SendMessage(control, EM_SETMODIFY, 1, 0);
  s->commentLen = static_cast<int>(suggested.size());
}

// Decides what the name in the entry combo means when the user is done with it. An accepted name
// is kept in entryName in its normalized form and the entry stays pending; an empty or refused one
// ends the entry, and a refused one is also erased.
void entry_name_left(MoreAboutState* s, HWND combo) {
  const bool marriage = FactsGrid_IsMarriage(s);
  std::string name = trimmed(text_of(combo));
  if (!name.empty() && FactName_CheckKind(s->hwndPage, file_of(s), ind_of(s), mrg_of(s),
                                          name.c_str(), marriage ? 0 : 1, s->factTypeCount)) {
    s->entryPending = 1;
    s->addCancelled = 0;
    std::strncpy(s->entryName, name.c_str(), kFactNameChars);
    // strncpy writes no terminator when the name fills the whole limit.
    s->entryName[kFactNameChars] = '\0';
    FactName_Normalize(s->entryName, marriage);
    const bool has_values = MoreAbout_EntryFactHasValues(s, marriage ? 1 : 0, marriage ? 1 : 0);
    // A fact's first value is necessarily preferred.
    CheckDlgButton(s->hwndPage, FactsGrid_EntryBox(s), has_values ? BST_UNCHECKED : BST_CHECKED);
    enable(s, FactsGrid_EntryBox(s), has_values);
    return;
  }
  enable(s, FactsGrid_EntryComment(s), false);
  enable(s, FactsGrid_EntryBox(s), false);
  if (!name.empty()) SetWindowText(combo, "");
  s->entryPending = 0;
}

void combo_notify(MoreAboutState* s, int id, HWND combo, int code) {
  const bool marriage = FactsGrid_IsMarriage(s);
  switch (code) {
    case CBN_SELCHANGE: {
      // When this notification arrives the edit part does not yet show the new choice, so the text
      // is taken from the list and written there.
      const LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
      if (at >= 0) {
        char label[kFactCommentChars + 1] = {};
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(label));
        SetWindowText(combo, label);
      }
      enable(s, FactsGrid_EntryDate(s), true);
      enable(s, FactsGrid_EntryComment(s), true);
      s->entryPending = 1;
      // Tells the next CBN_SETFOCUS to select the whole text, so that typing replaces the picked
      // name.
      s->entryFromList = 1;
      break;
    }
    case CBN_SETFOCUS:
      MoreAbout_SetCurrent(s, id);
      remembered(s) = id;
      // Returning to the combo ends the cancelled state, which until then keeps fill and the
      // saving of an edited cell from running.
      s->addCancelled = 0;
      if (s->entryFromList) {
        SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        s->entryFromList = 0;
      }
      break;
    case CBN_EDITCHANGE: {
      const std::string name = trimmed(text_of(combo));
      if (name.empty()) {
        enable(s, FactsGrid_EntryDate(s), false);
        enable(s, FactsGrid_EntryComment(s), false);
        if (!marriage) enable(s, FactsGrid_EntryBox(s), false);
        s->entryPending = 0;
        break;
      }
      enable(s, FactsGrid_EntryComment(s), true);
      // On the individual's page the date stays closed for the Name fact; a marriage fact can be
      // dated whatever its name.
      enable(s, FactsGrid_EntryDate(s), marriage || name != String_Load(kStringNoDateFact));
      s->entryPending = 1;
      break;
    }
    // The individual's page judges the name as soon as the list closes, while the marriage page
    // waits until the focus leaves the combo.
    case CBN_CLOSEUP:
      if (marriage) break;
      entry_name_left(s, combo);
      break;
    case CBN_KILLFOCUS:
      if (marriage) {
        // The marriage page commits the name like its other fields, but not before the page is
        // ready, since focus may also move while it is being set up.
        if (s->pageReady) MoreAbout_CommitField(s, combo, id, 1);
      } else {
        entry_name_left(s, combo);
      }
      break;
    default:
      break;
  }
}

void box_clicked(MoreAboutState* s, int id) {
  MoreAbout_SetCurrent(s, id);
  remembered(s) = id;
  if (!in_grid(s, id)) return;
  const int row_index = MoreAbout_RowOfControl(s, id);
  FactRow* row = FactsGrid_Row(s, row_index);
  if (row == nullptr) return;
  // The control has already switched its state when the click is reported, so this reads the new
  // state, and a refused click has to be reversed by hand.
  const bool checked = IsDlgButtonChecked(s->hwndPage, id) == BST_CHECKED;
  if (!checked) {
    // A preferred value stays until another is chosen.
    CheckDlgButton(s->hwndPage, id, BST_CHECKED);
    return;
  }
  if (!FactsGrid_IsMarriage(s) && row->factType == IND_NAME && row->comment[0] == '\0') {
    // The message box takes the focus from the page; promptUp makes the notifications this causes
    // pass without effect.
    s->promptUp = 1;
    MsgBox_Warning(s->hwndPage, kWarnNameWithoutText);
    s->promptUp = 0;
    CheckDlgButton(s->hwndPage, id, BST_UNCHECKED);
    return;
  }
  MoreAbout_MakePreferred(s, row_index);
}

void edit_notify(MoreAboutState* s, int id, HWND control, int code) {
  const bool marriage = FactsGrid_IsMarriage(s);
  const bool entry_date = id == FactsGrid_EntryDate(s);
  const bool entry_comment = id == FactsGrid_EntryComment(s);
  switch (code) {
    case EN_KILLFOCUS:
      if (marriage && id == kMrgRefNum) {
        if (SendMessage(control, EM_GETMODIFY, 0, 0) != 0) MoreAbout_CommitField(s, control, id, 1);
      } else if (!FactsGrid_IsEntry(s, id) && s->editPending && !s->addCancelled) {
        // The save is posted so that the focus change can finish first. The entry row is left out
        // because its fact is added as a whole, and a cancelled add holds the save back.
        PostMessage(s->hwndPage, kMsgSaveAndCalc, static_cast<WPARAM>(id), 0);
      }
      SendMessage(control, EM_SETSEL, 0, 0);
      break;
    case EN_SETFOCUS: {
      MoreAbout_SetCurrent(s, id);
      remembered(s) = id;
      const std::string text = text_of(control);
      // Keeps the text the cell had on entry; MoreAbout_SourceCommand puts it back when the cell
      // was blanked.
      std::strncpy(s->focusText, text.c_str(), sizeof s->focusText - 1);
      // A Name has no date, so when the focus lands here the date is closed and the focus goes on
      // to the comment.
      if (entry_date && !marriage && s->entryFactType == IND_NAME) {
        enable(s, id, false);
        focus_on(s, FactsGrid_EntryComment(s));
        break;
      }
      if (entry_comment) {
        s->commentLen = static_cast<int>(text.size());
        break;
      }
      if (entry_date || id == FactsGrid_EntryBox(s)) break;
      // Stepping from a filled entry row into the grid stores the entry. The view is not moved to
      // the new fact, since the user has just chosen another cell.
      if (s->entryPending && !s->promptUp && in_grid(s, id)) {
        if (entry_row_empty(s)) break;
        add_entry(s, false);
      }
      break;
    }
    case EN_CHANGE:
      if (marriage && id == kMrgRefNum) {
        s->refNumMissing = 0;
        break;
      }
      // The surname suggestion belongs to names only: the comment cell of a Name row, or the entry
      // comment while a Name is being entered.
      if (!marriage) {
        FactRow* row = in_grid(s, id) && MoreAbout_ColumnOf(s, id) == kColComment
                           ? FactsGrid_Row(s, MoreAbout_RowOfControl(s, id))
                           : nullptr;
        const bool name_cell = row != nullptr && row->factType == IND_NAME;
        if (name_cell || (entry_comment && s->entryFactType == IND_NAME)) {
          suggest_surname(s, control);
        }
      }
      // Changes in the entry row do not mark a cell as edited; entryPending stands for them.
      if (!entry_date && !entry_comment) {
        s->editPending = 1;
        s->editCtlId = id;
      }
      break;
    default:
      break;
  }
}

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
  return in_grid(s, id) && MoreAbout_ColumnOf(s, id) <= kColComment;
}
bool FactsGrid_IsEntry(const MoreAboutState* s, int id) {
  return id == FactsGrid_EntryCombo(s) || id == FactsGrid_EntryDate(s) ||
         id == FactsGrid_EntryComment(s) || id == FactsGrid_EntryBox(s);
}

// Finds a row by number and answers null outside the list, which fill_line uses to blank unused
// lines. The pointer leads into the row list, so callers copy the type and value they need before
// rebuilding or freeing the rows.
FactRow* FactsGrid_Row(MoreAboutState* s, int row) {
  // The rows freed by a release (2026) while the page stays up are made again when needed, so
  // that a cell typed into afterwards is still stored.
  if (s->factRows == nullptr && s->hwndPage != nullptr && file_of(s) != nullptr) {
    MoreAbout_RebuildRows(s);
  }
  if (s->factRows == nullptr || row < 0 || row >= s->factRowCount) return nullptr;
  if (static_cast<std::size_t>(row) >= s->factRows->rows.size()) return nullptr;
  return &s->factRows->rows[static_cast<std::size_t>(row)];
}

void FactsGrid_Focus(MoreAboutState* s, int id) { focus_on(s, id); }

void MoreAbout_FillFactRows(MoreAboutState* s) { fill(s); }
void MoreAbout_FillFactRowsMarriage(MoreAboutState* s) { fill(s); }

// Makes the rows from what the family file now holds. Types already loaded are used as they are,
// so a step that may change them calls MoreAbout_LoadFactTypes first, as undo does. The view is
// not moved and nothing is painted.
void MoreAbout_RebuildRows(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  if (file == nullptr) return;
  if (s->factRows == nullptr) s->factRows = new FactRowList;
  if (s->factTypes == nullptr) {
    const bool marriage = FactsGrid_IsMarriage(s);
    MoreAbout_LoadFactTypes(s, 0, marriage ? 0 : 1, marriage ? 1 : 0);
  }
  s->factRowCount =
      FactsGrid_IsMarriage(s)
          ? MoreAbout_SortFactsMarriage(s->factRows, file, ind_of(s), mrg_of(s), s->factTypeCount,
                                        s->factTypes)
          : MoreAbout_SortFacts(s->factRows, file, ind_of(s), 0, s->factTypeCount, s->factTypes);
}

// The null pointer is what tells FactsGrid_Row to make the rows again. The fact types go too, so
// the next rebuild loads both.
void MoreAbout_FreeRows(MoreAboutState* s) {
  delete s->factRows;
  s->factRows = nullptr;
  s->factRowCount = 0;
  MoreAbout_FreeFactTypes(s);
}

// Scrolls for a key, or for key 0 to a scroll bar position. With perform 0 it only tells whether
// the move is possible. The answer 0 means there is nothing to scroll, so the caller may use the
// key otherwise; 1 means the key is dealt with, even when a refused commit kept the view still.
int MoreAbout_ScrollRows(MoreAboutState* s, int key, int perform, int position, int allowCommit) {
  if (perform && s->editPending) {
    MoreAbout_SaveFact(s, s->editCtlId);
    s->editPending = 0;
  }
  const int lines = FactsGrid_Lines(s);
  int step = 0;
  switch (key) {
    case 0:
      // Position 6 with topRow 3 gives a step of 2 and so topRow 5, which the bar shows as 6
      // again.
      step = position - s->topRow - 1;
      break;
    case VK_UP:
      step = -1;
      break;
    case VK_DOWN:
    case VK_RETURN:
      step = 1;
      break;
    case VK_NEXT:
      // A page moves one line less than is visible, so one row of the old view stays in sight.
      step = lines - 1;
      break;
    case VK_PRIOR:
      step = -(lines - 1);
      break;
    case VK_HOME:
      step = -s->topRow;
      break;
    case VK_END:
      // Overshoots on purpose; the limit applied below brings it back to the last full view.
      step = s->factRowCount;
      break;
    default:
      return 0;
  }
  const int focus = remembered(s);
  if (perform && allowCommit && in_grid(s, focus)) {
    if (HWND control = item(s, focus)) {
      // A refused value keeps its cell in view, and 1 stops the caller from passing the key on.
      if (MoreAbout_CommitField(s, control, focus, 1) == 0) return 1;
    }
  }
  if (step <= 0) {
    // Home goes on even at the top, since it also has to bring the focus to the first cell.
    if (s->topRow == 0 && key != VK_HOME) return 0;
    if (!perform) return 1;
    s->topRow = std::max(0, s->topRow + step);
    if (step != 0) fill(s);
    if (key == VK_HOME) {
      focus_on(s, FactsGrid_First(s));
    } else if (in_grid(s, focus)) {
      focus_on(s, focus);
    }
    return 1;
  }
  if (rest_fits(s) && key != VK_END) return 0;
  if (!perform) return 1;
  // With 20 rows and 8 lines topRow can be at most 12, so End from the top asks for 20 and gets
  // 12. When the rows all fit, the limit is 0.
  s->topRow = std::min(s->topRow + step, std::max(0, s->factRowCount - lines));
  fill(s);
  if (key == VK_END) {
    const int last_line = std::min(lines, s->factRowCount - s->topRow) - 1;
    if (last_line >= 0) focus_on(s, FactsGrid_First(s) + 5 * last_line);
  } else if (in_grid(s, focus)) {
    focus_on(s, focus);
  }
  return 1;
}

// Turns the bar's codes into the keys MoreAbout_ScrollRows knows. Dragging the thumb sends many
// positions in a row, so the focused cell is committed only when it is released and not on each of
// them.
void MoreAbout_VScroll(MoreAboutState* s, HWND bar, int code, int position) {
  if (bar == nullptr || GetDlgCtrlID(bar) != (FactsGrid_IsMarriage(s) ? kMrgScroll : kIndScroll)) {
    return;
  }
  int key = -1;
  switch (code) {
    case SB_LINEUP:
      key = VK_UP;
      break;
    case SB_LINEDOWN:
      key = VK_DOWN;
      break;
    case SB_PAGEUP:
      key = VK_PRIOR;
      break;
    case SB_PAGEDOWN:
      key = VK_NEXT;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      key = 0;
      break;
    case SB_TOP:
      key = VK_HOME;
      break;
    case SB_BOTTOM:
      key = VK_END;
      break;
    default:
      return;
  }
  MoreAbout_ScrollRows(s, key, 1, position, code != SB_THUMBTRACK);
}

int MoreAbout_ShowRow(MoreAboutState* s, int row, int column) {
  const int lines = FactsGrid_Lines(s);
  if (s->factRowCount > lines) {
    s->topRow = row - std::max(0, row - (s->factRowCount - lines));
  } else {
    s->topRow = 0;
  }
  return FactsGrid_First(s) + 5 * (row - s->topRow) + column;
}

int MoreAbout_RowOfControl(const MoreAboutState* s, int id) {
  return s->topRow + (id - FactsGrid_First(s)) / 5;
}
// The answer is a grid control only when the row is in view at the current topRow.
int MoreAbout_ControlOfRow(const MoreAboutState* s, int row) {
  return FactsGrid_First(s) + 5 * (row - s->topRow);
}
int MoreAbout_ColumnOf(const MoreAboutState* s, int id) { return (id - FactsGrid_First(s)) % 5; }

// A fact value is known by its type and value index, which outlast the row number when rows are
// rebuilt or sorted. Answers -1 when there is no such row.
int MoreAbout_FindRow(MoreAboutState* s, int factType, int valueIndex) {
  for (int k = 0; k < s->factRowCount; ++k) {
    const FactRow* row = FactsGrid_Row(s, k);
    if (row != nullptr && row->factType == factType && row->valueIndex == valueIndex) return k;
  }
  return -1;
}

// Records which fact value later commands act on. A grid control takes it from its row; the entry
// combo clears it, while on the individual's page the other entry controls leave it as it was.
void MoreAbout_SetCurrent(MoreAboutState* s, int id) {
  if (FactsGrid_IsEntry(s, id)) {
    if (FactsGrid_IsMarriage(s) || id == FactsGrid_EntryCombo(s)) {
      s->curFactType = 0;
      s->curValue = 0;
    }
  } else if (in_grid(s, id)) {
    if (const FactRow* row = FactsGrid_Row(s, MoreAbout_RowOfControl(s, id))) {
      s->curFactType = row->factType;
      s->curValue = row->valueIndex;
    }
    // Leaving the entry row forgets its fact type, since edit_notify would otherwise go on
    // treating the entry as a Name.
    if (!FactsGrid_IsMarriage(s)) s->entryFactType = 0;
  }
  s->editCtlId = id;
}

int MoreAbout_FactValueCount(MoreAboutState* s, int factType) {
  return Fact_ValueCount(file_of(s), FactsGrid_IsMarriage(s) ? 0 : ind_of(s),
                         FactsGrid_IsMarriage(s) ? mrg_of(s) : 0, static_cast<FIELDCODE>(factType));
}

void MoreAbout_MakePreferred(MoreAboutState* s, int row_index) {
  FactRow* row = FactsGrid_Row(s, row_index);
  if (row == nullptr) return;
  FamilyFile* file = file_of(s);
  // Type and value are copied because the row cannot be relied on once the rows are rebuilt.
  const int type = row->factType;
  const int value = row->valueIndex;
  // Opened before the file changes, so that the move falls into this undo step.
  MoreAbout_BeginStep(s, kFactOpChange, false);
  if (FactsGrid_IsMarriage(s)) {
    Fact_MrgMoveToFirst(file, mrg_of(s), static_cast<FIELDCODE>(type),
                        static_cast<std::uint32_t>(value));
  } else {
    Fact_IndMoveToFirst(file, ind_of(s), static_cast<FIELDCODE>(type),
                        static_cast<std::uint32_t>(value));
  }
  MoreAbout_RebuildRows(s);
  // The moved value is now its fact's first, so it is searched under index 0 and not under its old
  // one.
  const int shown = MoreAbout_FindRow(s, type, 0);
  const int id = shown >= 0 ? MoreAbout_ShowRow(s, shown, kColName) : FactsGrid_EntryCombo(s);
  fill(s);
  focus_on(s, id);
  // Another name became the individual's name everywhere.
  if (!FactsGrid_IsMarriage(s) && type == IND_NAME && value != 0 && s->hwndContainer != nullptr) {
    SendMessage(s->hwndContainer, kMsgViewRebuild, 0, 0);
  }
}

// Removes the value from the file and adjusts the count and the view, but neither opens an undo
// step nor rebuilds the rows; the caller does both. Until it does, the list still holds the
// deleted row.
void MoreAbout_DeleteRow(MoreAboutState* s, int row_index) {
  FactRow* row = FactsGrid_Row(s, row_index);
  if (row == nullptr) return;
  const bool marriage = FactsGrid_IsMarriage(s);
  // The individual's primary name is never deleted here.
  if (!marriage && row->factType == IND_NAME && row->valueIndex == 0) return;
  FamilyFile* file = file_of(s);
  if (marriage) {
    Fact_MrgDeleteValue(file, mrg_of(s), static_cast<FIELDCODE>(row->factType),
                        static_cast<std::uint32_t>(row->valueIndex));
  } else {
    Fact_IndDeleteValue(file, ind_of(s), static_cast<FIELDCODE>(row->factType),
                        static_cast<std::uint32_t>(row->valueIndex));
  }
  s->factRowCount -= 1;
  // Keeps the grid from showing an empty line at the bottom. With 8 lines, topRow 2 and 10 rows, a
  // deletion leaves 9 rows, only 7 of them from topRow on, so topRow goes back to 1.
  if (s->topRow != 0 && s->factRowCount - s->topRow <= FactsGrid_Lines(s)) s->topRow -= 1;
}

void MoreAbout_DeleteFactCommand(MoreAboutState* s) {
  const int row = current_row(s);
  if (row < 0) return;
  const FactRow* r = FactsGrid_Row(s, row);
  // MoreAbout_DeleteRow makes the same test, but here it comes before an undo step is opened for
  // nothing.
  if (!FactsGrid_IsMarriage(s) && r->factType == IND_NAME && r->valueIndex == 0) return;
  // Taken before the deletion changes the count. When a row in the middle goes, the next row moves
  // up under the focus; when the last one goes, the focus has to be moved.
  const bool was_last = row == s->factRowCount - 1;
  MoreAbout_BeginStep(s, kFactOpDelete, false);
  s->deletingRow = 1;
  MoreAbout_DeleteRow(s, row);
  MoreAbout_RebuildRows(s);
  fill(s);
  s->deletingRow = 0;
  if (s->factRowCount == 0) {
    focus_on(s, FactsGrid_EntryCombo(s));
  } else if (was_last) {
    focus_on(s, MoreAbout_ControlOfRow(s, s->factRowCount - 1));
  }
}

void MoreAbout_SourceCommand(MoreAboutState* s) {
  // A cell that was just blanked gets back the text it had on entry, so the command works on the
  // fact as it stood.
  if (s->editPending && MoreAbout_CellIsBlank(s, s->editCtlId)) {
    set_text(s, s->editCtlId, s->focusText);
  }
  const int focus = remembered(s);
  MoreAbout_SetCurrent(s, focus);
  const int combo = FactsGrid_EntryCombo(s);
  if (focus == combo && !s->entryPending) return;
  bool adding = false;
  if (FactsGrid_IsEntry(s, focus) && s->entryPending) {
    // The name is normally stored when the combo loses the focus; if the command comes sooner, it
    // is read from the control.
    if (s->entryName[0] == '\0') {
      const std::string name = trimmed(text_of(item(s, combo)));
      std::strncpy(s->entryName, name.c_str(), kFactNameChars);
    }
    s->addingFact = 1;
    // Asked before the add, while the entry row still shows what the user typed.
    const bool held = !entry_row_empty(s);
    const int added = FactsGrid_IsMarriage(s) ? MoreAbout_AddFactMarriage(s) : MoreAbout_AddFact(s);
    if (added == 0) {
      s->addingFact = 0;
      return;
    }
    adding = true;
    // join (source citation dialog): the citations of the new value are edited here, over the
    // page, with the new row's name cell and its source mark. Until the dialog is in the
    // program the new value keeps only what the entry row held.
    if (held || FactsGrid_Citations(s, s->curFactType, s->curValue) != 0) {
      MoreAbout_ClearEntryRow(s);
      s->entryPending = 0;
      MoreAbout_RebuildRows(s);
      fill(s);
    } else {
      FamilyFile* file = file_of(s);
      // The new value has neither text nor citations, so adding it is undone again, and the name
      // goes back into the entry row as a pending entry.
      Undo_Toggle(file);
      DB_Commit(file);
      SetWindowText(item(s, combo), s->entryName);
      s->entryPending = 1;
      // The undone add may have changed which types there are, so the list is loaded again before
      // the rows are made from it.
      MoreAbout_LoadFactTypes(s, 0, FactsGrid_IsMarriage(s) ? 0 : 1,
                              FactsGrid_IsMarriage(s) ? 1 : 0);
      MoreAbout_RebuildRows(s);
    }
    s->addingFact = 0;
    remembered(s) = combo;
    focus_on(s, combo);
    s->entryFromList = 1;
  }
  if (adding) return;
  const MoreControlDef* def = MoreAbout_ControlEntry(s, focus);
  if (def != nullptr && def->markId >= 0) {
    MoreAbout_BeginStep(s, kFactOpSource, false);
    // join (source citation dialog): Source_Box for the current fact and value over the page,
    // read-only in a data-CD tree or a read-only file.
  }
  if (in_grid(s, focus) && MoreAbout_RowIsEmpty(s, 1)) MoreAbout_DeleteFactCommand(s);
}

// Looks for the first value of the fact under its date part, and when there is no such row, under
// the code itself. With neither found, the page stays as it is and nothing enters the history.
void MoreAbout_GoToFact(MoreAboutState* s, unsigned fieldCode) {
  FamilyFile* file = file_of(s);
  if (file == nullptr) return;
  const FIELDCODE date = Field_FactPart(file, static_cast<FIELDCODE>(fieldCode), kValueDate);
  int row = MoreAbout_FindRow(s, date, 0);
  if (row < 0) row = MoreAbout_FindRow(s, static_cast<int>(fieldCode), 0);
  if (row < 0) return;
  const int id = MoreAbout_ShowRow(s, row, kColName);
  fill(s);
  // Posted so that the focus moves after the current message is done; TRUE says that the first
  // parameter is a window handle.
  PostMessage(s->hwndPage, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(s, id)), TRUE);
  if (s->owner != nullptr) {
    HistoryEntry entry;
    entry.kind = kHistoryKindFacts;
    entry.ind = ind_of(s);
    entry.mrg = mrg_of(s);
    History_Push(s->owner, entry);
  }
}

// Starts the date calculator from the date cell with the focus, or without any fact when the focus
// is elsewhere. On the individual's page a row is set against IND_DATE_0; the first IND_DATE_0
// value cannot be set against itself, so when preferred it is paired with IND_DATE_1.
void MoreAbout_OpenDateCalc(MoreAboutState* s, int id) {
  const bool marriage = FactsGrid_IsMarriage(s);
  const FactRow* row = in_grid(s, id) && MoreAbout_ColumnOf(s, id) == kColDate
                           ? FactsGrid_Row(s, MoreAbout_RowOfControl(s, id))
                           : nullptr;
  HWND page = s->hwndPage;
  if (row == nullptr) {
    DateCalc_Run(page, marriage ? mrg_of(s) : ind_of(s), marriage, 0, 0, 0, 0);
    return;
  }
  const auto type = static_cast<unsigned>(row->factType);
  const auto value = static_cast<unsigned>(row->valueIndex);
  if (marriage) {
    DateCalc_Run(page, mrg_of(s), true, 0, type, 0, value);
  } else if (type == IND_DATE_0 && value == 0) {
    if (row->preferred) {
      DateCalc_Run(page, ind_of(s), false, IND_DATE_0, IND_DATE_1, 0, 0);
    } else {
      DateCalc_Run(page, ind_of(s), false, 0, 0, 0, 0);
    }
  } else {
    DateCalc_Run(page, ind_of(s), false, IND_DATE_0, type, 0, value);
  }
}

// Stores what is still unsaved and then lets the rows go, in that order, because saving a cell
// needs its row.
void MoreAbout_Release(MoreAboutState* s) {
  if (s->entryPending) {
    const int added = FactsGrid_IsMarriage(s) ? MoreAbout_AddFactMarriage(s) : MoreAbout_AddFact(s);
    // The entry is finished whether or not it was added, and the fill below must not write its
    // name back.
    s->entryPending = 0;
    if (added) {
      MoreAbout_RebuildRows(s);
      fill(s);
      MoreAbout_ClearEntryRow(s);
    }
  }
  if (s->editPending) {
    MoreAbout_SaveFact(s, s->editCtlId);
    s->editPending = 0;
  }
  // A late notification can make FactsGrid_Row build the rows again; this flag lets
  // MoreAbout_FactsNotify free them once more. The next fill with reloadRows set clears both.
  s->releaseRows = 1;
  s->reloadRows = 1;
  MoreAbout_FreeRows(s);
}

// One command both undoes and redoes, and the file's mode before and after tells which happened.
// Types, rows and view are then brought back in line with the file before the focus is placed.
void MoreAbout_UndoFacts(MoreAboutState* s) {
  FamilyFile* file = file_of(s);
  if (file == nullptr) return;
  const bool was_undone = DB_GetMode(file) == kModeUndone;
  // Only an undo notes the focus; the redo that follows returns to the same control.
  if (!was_undone) s->undoFocusId = remembered(s);
  Undo_Toggle(file);
  const bool undone = DB_GetMode(file) == kModeUndone;
  if (s->refilling && s->hwndContainer != nullptr) {
    SendMessage(s->hwndContainer, kMsgViewRebuild, 0, 0);
  }
  const bool marriage = FactsGrid_IsMarriage(s);
  MoreAbout_LoadFactTypes(s, 0, marriage ? 0 : 1, marriage ? 1 : 0);
  MoreAbout_RebuildRows(s);
  // Undoing an add and redoing a delete both take a row away, so the view may have to step back.
  const bool fewer =
      (s->lastUndoOp == kFactOpAdd && undone) || (s->lastUndoOp == kFactOpDelete && !undone);
  if (fewer && s->factRowCount - s->topRow < FactsGrid_Lines(s) && s->topRow > 0) s->topRow -= 1;
  // Whatever changed, topRow must not pass the last full view: 9 rows on 8 lines allow 1 at most.
  s->topRow = std::min(s->topRow, std::max(0, s->factRowCount - FactsGrid_Lines(s)));
  fill(s);
  if (undone && s->fieldUndoCtl != 0) {
    if (s->fieldUndoCtl == FactsGrid_EntryCombo(s)) {
      enable(s, FactsGrid_EntryDate(s), true);
      enable(s, FactsGrid_EntryComment(s), true);
    }
    focus_on(s, s->fieldUndoCtl);
  } else if (s->undoFocusId != 0) {
    focus_on(s, s->undoFocusId);
  }
  s->fieldUndoCtl = 0;
}

// The emptied controls report changes, which would otherwise be handled as typing, hence
// refilling. It is lowered at the end whatever it was before, so this must not be called in the
// middle of a fill. The caller clears entryPending.
void MoreAbout_ClearEntryRow(MoreAboutState* s) {
  s->refilling = 1;
  SetWindowText(item(s, FactsGrid_EntryCombo(s)), "");
  set_text(s, FactsGrid_EntryDate(s), "");
  set_text(s, FactsGrid_EntryComment(s), "");
  CheckDlgButton(s->hwndPage, FactsGrid_EntryBox(s), BST_UNCHECKED);
  s->refilling = 0;
}

// Gives the page first choice of a key and hands what it does not use to Key_Navigate. It starts
// from the remembered control, not from the window that has the focus. A non-zero answer tells the
// sender, such as the combo's edit, to drop the key.
int MoreAbout_KeyDown(MoreAboutState* s, int key) {
  int used = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    const bool marriage = FactsGrid_IsMarriage(s);
    const int id = remembered(s);
    const int lines = FactsGrid_Lines(s);
    const int first = FactsGrid_First(s);
    const bool grid = in_grid(s, id);
    const int line = grid ? (id - first) / 5 : -1;
    const int column = grid ? MoreAbout_ColumnOf(s, id) : -1;
    const int combo = FactsGrid_EntryCombo(s);
    const bool last_row_shown = s->topRow + lines >= s->factRowCount;
    auto scroll = [&](int k) { return MoreAbout_ScrollRows(s, k, 1, 0, 1); };
    if (!ctrl && !shift && !alt) {
      if ((key == VK_DOWN && line == lines - 1) ||
          (key == VK_RETURN && line == lines - 1 && column == kColComment)) {
        // When there are no more rows below, the key is not used up here and goes on to the later
        // cases.
        if (scroll(VK_DOWN)) {
          used = 1;
          return;
        }
      }
      if (key == VK_UP && grid && line == 0 && scroll(VK_UP)) {
        used = 1;
        return;
      }
      if (key == VK_PRIOR || key == VK_NEXT) {
        scroll(key);
        used = 1;
        return;
      }
      if (key == VK_TAB) {
        if (id == combo) {
          const bool empty = trimmed(text_of(item(s, combo))).empty();
          if (empty) {
            // Tab in an empty entry combo goes round to the first cell; without rows it goes to
            // the status on the marriage page and stays in the combo on the individual's.
            const int to = s->factRowCount > 0 ? first : (marriage ? kMrgStatus : combo);
            focus_on(s, to);
            used = 1;
            return;
          }
          if (!marriage) {
            // The date is disabled for the Name fact, and the focus then goes straight to the
            // comment.
            focus_on(s, IsWindowEnabled(item(s, FactsGrid_EntryDate(s)))
                            ? FactsGrid_EntryDate(s)
                            : FactsGrid_EntryComment(s));
            used = 1;
            return;
          }
        } else if (grid && column <= kColComment && MoreAbout_CellIsBlank(s, id)) {
          focus_on(s, combo);
          used = 1;
          return;
        } else if (grid && column == kColComment && line == lines - 1) {
          // At the end of the last line Tab leaves the grid only when no row is hidden below;
          // otherwise the view moves one row and the focus goes to the name cell of the last line.
          if (last_row_shown) {
            focus_on(s, marriage ? kMrgStatus : combo);
          } else if (scroll(VK_DOWN)) {
            focus_on(s, first + 5 * (lines - 1));
          }
          used = 1;
          return;
        } else if (id == FactsGrid_EntryComment(s) && s->factRowCount == 0) {
          if (!entry_row_empty(s)) add_entry(s, true);
          focus_on(s, combo);
          used = 1;
          return;
        }
      }
      if (key == VK_RETURN) {
        if (id == combo) {
          MoreAbout_EnterCommand(s);
          used = 1;
          return;
        }
        if (id == FactsGrid_EntryDate(s)) {
          focus_on(s, FactsGrid_EntryComment(s));
          used = 1;
          return;
        }
        if (id == FactsGrid_EntryComment(s)) {
          if (!entry_row_empty(s)) {
            add_entry(s, true);
            if (marriage) CheckDlgButton(s->hwndPage, FactsGrid_EntryBox(s), BST_UNCHECKED);
          }
          // Cleared before the focus moves, so that Enter on an empty entry row ends the entry and
          // a stored one is not added again.
          s->entryPending = 0;
          focus_on(s, combo);
          used = 1;
          return;
        }
        if (grid && column == kColComment && MoreAbout_RowOfControl(s, id) == s->factRowCount - 1) {
          focus_on(s, combo);
          used = 1;
          return;
        }
      }
    } else if (ctrl && !shift && !alt) {
      // Ctrl+Home in the first cell of the individual's page is already where it would lead, so it
      // is left to Key_Navigate.
      if ((key == VK_HOME && !(id == first && !marriage)) || key == VK_DOWN || key == VK_UP ||
          key == VK_END) {
        used = scroll(key == VK_DOWN ? VK_DOWN : key);
        return;
      }
    } else if (shift && !ctrl && !alt && key == VK_TAB) {
      if (grid && column <= kColComment && MoreAbout_CellIsBlank(s, id)) {
        focus_on(s, combo);
        used = 1;
        return;
      }
      // Going backwards from the first cell brings the row above into view and lands on its
      // comment, or on the entry combo when the list is at its top.
      if (id == first) {
        if (scroll(VK_UP)) {
          focus_on(s, first + kColComment);
        } else {
          focus_on(s, combo);
        }
        used = 1;
        return;
      }
    }
    used = Key_Navigate(s->hwndPage, GetFocus(), static_cast<UINT>(key), 1, 0);
  });
  // A full fact list ends the key press quietly with the key used up. Other errors are raised
  // again once the frame has been left.
  if (code == kErrIndFactsFull || code == kErrMrgFactsFull) {
    ErrorClear();
    return 1;
  }
  if (code != 0) ErrorLongJmp(code);
  return used;
}

void MoreAbout_EnterCommand(MoreAboutState* s) {
  const std::string name = trimmed(text_of(item(s, FactsGrid_EntryCombo(s))));
  if (name.empty()) return;
  // The choice is made from the name, not from whether the date is enabled, so it also holds
  // before the name has been checked.
  const bool no_date = !FactsGrid_IsMarriage(s) && name == String_Load(kStringNoDateFact);
  focus_on(s, no_date ? FactsGrid_EntryComment(s) : FactsGrid_EntryDate(s));
}

// Sorts the controls' notifications by role. Those that come while the page fills itself or a
// prompt is up are dropped, since they do not stem from the user; ids outside the control table
// are ignored.
void MoreAbout_FactsNotify(MoreAboutState* s, int id, HWND control, int code) {
  if (s->nameDialogUp || s->promptUp || s->refilling) return;
  const MoreControlDef* def = MoreAbout_ControlEntry(s, id);
  if (def == nullptr) return;
  if (def->role == kRoleCheck) {
    if (code == BN_CLICKED) box_clicked(s, id);
    if (code == BN_SETFOCUS) remembered(s) = id;
  } else if (id == FactsGrid_EntryCombo(s)) {
    combo_notify(s, id, control, code);
  } else if (def->role == kRoleCombo) {
    // The marriage's ending status: stored when the choice changes.
    if (code == CBN_SELCHANGE) MoreAbout_CommitField(s, control, id, 1);
    if (code == CBN_SETFOCUS) remembered(s) = id;
  } else if (def->role == kRoleEdit) {
    edit_notify(s, id, control, code);
  }
  if (s->releaseRows) MoreAbout_FreeRows(s);
}

// Opens the edit menu over a text cell of the grid; the source marks, the check boxes and the rest
// of the page have none.
void MoreAbout_ContextMenu(MoreAboutState* s, POINT screen) {
  HWND page = s->hwndPage;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    POINT client = screen;
    ScreenToClient(page, &client);
    HWND child = ChildWindowFromPoint(page, client);
    const int id = child != nullptr && child != page ? GetDlgCtrlID(child) : 0;
    const int first = FactsGrid_First(s);
    const int last = first + 5 * (FactsGrid_Lines(s) - 1) + kColComment;
    if (id < first || id > last || MoreAbout_ColumnOf(s, id) > kColComment) return;
    s->menuUp = 1;
    HMENU menu = CreatePopupMenu();
    const auto add = [&](UINT command, unsigned text) {
      AppendMenu(menu, MF_STRING, command, String_Load(text));
    };
    add(120, kStringUndo);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(121, 1705);
    add(122, 1703);
    add(123, 1704);
    add(650, 1829);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(651, 1830);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(652, 1831);
    // The cell under the mouse becomes the current one before the menu opens, because the commands
    // act on the current fact. The choice goes to the frame window as a command message.
    focus_on(s, id);
    MoreAbout_SetCurrent(s, id);
    HWND frame_window = s->owner != nullptr ? s->owner->owner : page;
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, frame_window,
                   nullptr);
    DestroyMenu(menu);
  });
  // Stands outside the guarded block, so the flag is lowered even when an error cut the menu
  // short.
  s->menuUp = 0;
  if (code != 0) ErrorLongJmp(code);
}

int MoreAbout_CommitFactsField(MoreAboutState*, HWND, int, int) {
  // The individual page's cells are stored as facts when they are saved, not field by field.
  return 1;
}

// Stores one of the marriage page's own controls. The answer 0 means that the value was refused,
// on which MoreAbout_ScrollRows keeps the view still; an id not handled here answers 1.
int MoreAbout_CommitMarriageField(MoreAboutState* s, HWND control, int id, int mayPrompt) {
  FamilyFile* file = file_of(s);
  const std::uint32_t mrg = mrg_of(s);
  if (id == kMrgRefNum) {
    const int result = Mrg_FactEditSync(file, mrg, MRG_REF_NUM, 0, control, mayPrompt);
    s->refNumMissing = Mrg_RefNumIsEmpty(file, mrg, MRG_REF_NUM) ? 1 : 0;
    return result;
  }
  if (id == kMrgStatus) {
    const LRESULT at = SendMessage(control, CB_GETCURSEL, 0, 0);
    if (at < 0) return 1;
    const std::string chosen = FldValue_StatusText(static_cast<int>(at), 0);
    const std::string now = FldValue_StatusText(Mrg_GetStatus(file, mrg, MRG_STATUS), 0);
    // Choosing the same status again opens no undo step.
    if (chosen == now) return 1;
    MoreAbout_BeginStep(s, kFactOpChangeMarriage, false);
    char text[kFactEntryTextSize] = {};
    std::strncpy(text, chosen.c_str(), sizeof text - 1);
    const int result = Mrg_SetFieldFromText(file, mrg, MRG_STATUS, 0, text, s->hwndPage, mayPrompt);
    // The status may change which facts the marriage has, so the rows are made anew and not just
    // repainted.
    MoreAbout_RebuildRows(s);
    fill(s);
    return result;
  }
  if (id == kMrgEntryCombo) {
    const std::string name = trimmed(text_of(control));
    std::strncpy(s->entryName, name.c_str(), kFactNameChars);
    s->entryName[kFactNameChars] = '\0';
    if (!name.empty() &&
        FactName_CheckKind(s->hwndPage, file, ind_of(s), mrg, name.c_str(), 0, s->factTypeCount)) {
      s->entryPending = 1;
      const bool has_values = MoreAbout_EntryFactHasValues(s, 1, 1) != 0;
      // The first value of a fact is always the preferred one, so the box is checked and closed;
      // with values already there the user may choose.
      CheckDlgButton(s->hwndPage, kMrgEntryBox, has_values ? BST_UNCHECKED : BST_CHECKED);
      enable(s, kMrgEntryBox, has_values);
      return 1;
    }
    enable(s, kMrgEntryDate, false);
    enable(s, kMrgEntryComment, false);
    if (!name.empty()) SetWindowText(control, "");
    s->entryPending = 0;
  }
  return 1;
}
