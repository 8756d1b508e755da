/*
 * Runs a modal dialog that reads a view's sort field and direction from its style set, shows them,
 * and writes the new choice back on OK. The style set number picks one of three templates: two
 * hold radio buttons, each standing for one field and direction, and the custom report's holds two
 * lists of its columns. sort_box keeps the state on its stack and publishes it through one global
 * pointer, which the dialog procedure uses. OK opens an undo step before anything is stored;
 * Cancel writes nothing.
 */
#include "app/sources/tools/sort_options.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/field_text.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/view_items.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

// The style sets the captions and templates depend on.
constexpr int kSortSetKinship = 5;
constexpr int kSortSetCustomReport = 8;
constexpr int kSortSetLabels = 12;
constexpr int kSortSetScrapbook = 13;
constexpr int kSortSetKinshipRelOnly = 18;
constexpr int kSortSetMarriages = 23;
constexpr int kSortSetAlternateFacts = 49;
constexpr int kSortSetTimeline = 47;

constexpr unsigned kStrSortIndividualsBy = 1948;
constexpr unsigned kStrSortTimelineBy = 1949;
constexpr unsigned kStrSortKinship = 2285;
constexpr unsigned kStrSortReport = 2286;
constexpr unsigned kStrSortLabels = 2287;
constexpr unsigned kStrSortScrapbook = 2288;
constexpr unsigned kStrSortAlternate = 2349;
constexpr unsigned kStrSortTimeline = 2900;
constexpr unsigned kStrSortMarriageOldest = 4620;
constexpr unsigned kStrSortMarriageYoungest = 4621;
constexpr unsigned kStrSortNothing = 4622;

constexpr int kSortLabelForm = 5;
constexpr int kSortListTextMost = 50;

// One level of the custom sort as stored: the field at byte 0, the direction at byte 12.
struct SortLevel {
  std::uint32_t field;
  std::uint32_t unused1;
  std::uint32_t unused2;
  std::uint32_t ascending;
  std::uint8_t rest[40];
};
// Levels are read and written as an array of 56-byte elements, so the size must hold: four 32-bit
// fields make 16 bytes, and the rest makes 40.
static_assert(sizeof(SortLevel) == 56);

struct SortOptState {
  std::uint16_t magic = kSortOptTag;
  HWND dialog = nullptr;
  FamilyFile** file = nullptr;
  StyleSet set = 0;
  int styleSet = 0;
  std::uint32_t field = 0;
  std::uint32_t ascending = 1;
  int alternate = 0;
  SortLevel levels[2] = {};
  std::vector<std::uint32_t> columns;  // the custom report's field codes, in column order
};

// Set only while sort_box runs; messages that arrive without it go to the default procedure.
SortOptState* g_sort = nullptr;  // the dialog is modal: one at a time

// The alternate sort order has a field and a direction key of its own. Reading and storing both
// pick the keys here and in direction_key, so they cannot drift apart.
StyleKey field_key(const SortOptState* s) {
  return s->alternate != 0 ? kStyleKeySortFieldAlt : kStyleKeySortField;
}
StyleKey direction_key(const SortOptState* s) {
  return s->alternate != 0 ? kStyleKeySortDirectionAlt : kStyleKeySortDirection;
}

// The file is looked up through the caller's pointer at each use instead of being kept as a copy.
FamilyFile* file_of(const SortOptState* s) { return s->file != nullptr ? *s->file : nullptr; }

const char* nothing_text() { return String_Load(kStrSortNothing); }

unsigned caption_string(const SortOptState* s) {
  if (s->alternate != 0) return kStrSortAlternate;
  switch (s->styleSet) {
    case kSortSetKinship:
    case kSortSetKinshipRelOnly:
      return kStrSortKinship;
    case kSortSetCustomReport:
    case kSortSetAlternateFacts:
      return kStrSortReport;
    case kSortSetLabels:
      return kStrSortLabels;
    case kSortSetScrapbook:
      return kStrSortScrapbook;
    case kSortSetTimeline:
      return kStrSortTimeline;
    default:
      // The report caption also covers sets 19 to 26, the marriages set 23 among them. 0 means
      // that open_dialog leaves the template's caption alone.
      return s->styleSet >= 19 && s->styleSet <= 26 ? kStrSortReport : 0;
  }
}

// ---- The custom sort ----

std::string list_text(HWND dialog, int list) {
  char text[kSortListTextMost + 1] = "";
  HWND box = GetDlgItem(dialog, list);
  const auto at = static_cast<int>(SendMessage(box, CB_GETCURSEL, 0, 0));
  // CB_GETLBTEXT takes no buffer size, so the length is tested first: 50 characters fit with their
  // end zero. Longer text is not read and comes back empty, which is_nothing treats as no choice.
  if (at >= 0 &&
      SendMessage(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) <= kSortListTextMost) {
    SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  }
  std::string s(text);
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  // The blanks at both ends are cut: in " Name " the first letter is at 1 and the last at 4, which
  // gives 4 characters.
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool is_nothing(const std::string& text) { return text.empty() || text == nothing_text(); }

const char* column_label(FamilyFile* file, std::uint32_t code) {
  return Fact_LabelText(file, 0, 0, code, kSortLabelForm, 0, 0, 0, 0);
}

// The field whose label is the text: the first column that shows it, as two columns of one label
// cannot be told apart.
std::uint32_t field_of(const SortOptState* s, const std::string& text) {
  for (std::uint32_t code : s->columns) {
    if (Locale_StringCompare(Locale_Id(), 0, column_label(file_of(s), code), -1, text.c_str(),
                             -1) == 0) {
      return code;
    }
  }
  // 0 is also the value for no field, so a label that matches no column is stored as no sorting at
  // that level.
  return 0;
}

void fill_list(HWND dialog, const SortOptState* s, int list, std::uint32_t chosen) {
  HWND box = GetDlgItem(dialog, list);
  SendMessage(box, CB_RESETCONTENT, 0, 0);
  SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(nothing_text()));
  // Entry 0 is the text for nothing, so a field that is not among the columns shows as no choice.
  int selected = 0;
  for (std::uint32_t code : s->columns) {
    const auto at = static_cast<int>(SendMessage(
        box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(column_label(file_of(s), code))));
    // The first column with the chosen code wins, as selected leaves 0 only once. The position is
    // taken from the list's answer.
    if (code == chosen && selected == 0 && chosen != 0) selected = at;
  }
  SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void enable(HWND dialog, int id, bool on) {
  EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// A direction means something only beside a real field, so both buttons are disabled without one.
void second_list_changed(HWND dialog) {
  const bool real = !is_nothing(list_text(dialog, kSortOptSecondList));
  enable(dialog, kSortOptSecondUp, real);
  enable(dialog, kSortOptSecondDown, real);
}

// The second level depends on the first. Without a first field the second list goes back to
// nothing and everything that belongs to it is disabled; with one, the second list's own choice
// decides about its direction buttons.
void first_list_changed(HWND dialog) {
  const bool real = !is_nothing(list_text(dialog, kSortOptFirstList));
  if (!real) SendMessage(GetDlgItem(dialog, kSortOptSecondList), CB_SETCURSEL, 0, 0);
  enable(dialog, kSortOptSecondList, real);
  enable(dialog, kSortOptFirstUp, real);
  enable(dialog, kSortOptFirstDown, real);
  if (real) {
    second_list_changed(dialog);
  } else {
    enable(dialog, kSortOptSecondUp, false);
    enable(dialog, kSortOptSecondDown, false);
  }
}

void open_custom(HWND dialog, SortOptState* s) {
  FamilyFile* file = file_of(s);
  // The report's columns: item 0 from sub-index 1 on, as long as one follows the other. A
  // report that never stored its columns shows its own first ones, which its view hands over.
  if (s->columns.empty()) {
    for (std::uint32_t code = Style_EnumValues(file, s->set, 0, 0, StyleKey_Make(0, 1)); code != 0;
         code = Style_EnumValues(file, s->set, 0, 0, kStyleEnumNext)) {
      s->columns.push_back(code);
    }
    Style_EnumValues(file, s->set, 0, 0, 0);
  }
  if (Style_GetArray56(file, s->set, 0, 0, kStyleKeyCustomSort, s->levels, 0, 2) == 0) {
    // Never chosen: the report sorts by name, which the dialog shows when the name is a column.
    s->levels[0] = SortLevel{kSortFieldLastName, 0, 0, 1, {}};
    s->levels[1] = SortLevel{};
    // The empty second level starts as ascending, so its Up button is set once the user picks a
    // field.
    s->levels[1].ascending = 1;
  }
  // If the first stored field is no longer a column, its list shows nothing, and the second field
  // is dropped with it rather than shown under an empty first level.
  const bool first_known = [&] {
    for (std::uint32_t code : s->columns)
      if (code == s->levels[0].field) return true;
    return false;
  }();
  fill_list(dialog, s, kSortOptFirstList, s->levels[0].field);
  fill_list(dialog, s, kSortOptSecondList, first_known ? s->levels[1].field : 0);
  // A direction other than 0 counts as ascending.
  CheckRadioButton(dialog, kSortOptFirstUp, kSortOptFirstDown,
                   s->levels[0].ascending != 0 ? kSortOptFirstUp : kSortOptFirstDown);
  CheckRadioButton(dialog, kSortOptSecondUp, kSortOptSecondDown,
                   s->levels[1].ascending != 0 ? kSortOptSecondUp : kSortOptSecondDown);
  // Comes last because it reads the selections just made to decide which controls are enabled.
  first_list_changed(dialog);
}

// The lists hold only texts, so each choice is turned back into a field code by its label. Both
// levels start zeroed, which also clears the bytes of each level that have no use here.
int store_custom(HWND dialog, SortOptState* s) {
  FamilyFile* file = file_of(s);
  const std::string first = list_text(dialog, kSortOptFirstList);
  const std::string second = list_text(dialog, kSortOptSecondList);
  SortLevel levels[2] = {};
  levels[0].field = is_nothing(first) ? 0 : field_of(s, first);
  // A second field is kept only below a first one, the same rule the controls follow.
  levels[1].field = is_nothing(first) || is_nothing(second) ? 0 : field_of(s, second);
  levels[0].ascending = IsDlgButtonChecked(dialog, kSortOptFirstUp) == BST_CHECKED ? 1 : 0;
  levels[1].ascending = IsDlgButtonChecked(dialog, kSortOptSecondUp) == BST_CHECKED ? 1 : 0;
  // The first level is also written under the plain sort field and direction keys, so these agree
  // with the custom array.
  Style_SetValue(file, s->set, 0, 0, kStyleKeySortField, levels[0].field, 0);
  Style_SetValue(file, s->set, 0, 0, kStyleKeySortDirection, levels[0].ascending, 0);
  Style_SetArray56(file, s->set, 0, 0, kStyleKeyCustomSort, levels, 0, 2);
  return 1;
}

// ---- The radio-button templates ----

struct RadioPair {
  // The button's control number. In each table the numbers run upwards, as the first and last
  // entries give CheckRadioButton its range.
  int button;
  std::uint32_t field;
  std::uint32_t ascending;
};
// The last entry must stay the one for no sorting: store_radio picks it by index 4 when no button
// is set.
constexpr RadioPair kOrderButtons[] = {{200, kSortFieldLastName, 1},
                                       {201, kSortFieldLastName, 0},
                                       {202, kSortFieldBirthDate, 1},
                                       {203, kSortFieldBirthDate, 0},
                                       {204, kSortFieldNone, 0}};
constexpr RadioPair kScrapButtons[] = {{101, kSortFieldCaption, 1},  {102, kSortFieldCaption, 0},
                                       {103, kSortFieldCategory, 1}, {104, kSortFieldCategory, 0},
                                       {105, kSortFieldOrigin, 1},   {106, kSortFieldOrigin, 0}};

// The scrapbook's own buttons belong to its main sort order only; with alternate set, the general
// template and its buttons are used.
bool is_scrapbook(const SortOptState* s) {
  return s->styleSet == kSortSetScrapbook && s->alternate == 0;
}

// Sets the button for the stored pair and clears the others in the table's range. A pair that no
// button stands for leaves the buttons as they are.
template <std::size_t N>
void select_pair(HWND dialog, const RadioPair (&pairs)[N], std::uint32_t field,
                 std::uint32_t ascending) {
  for (const RadioPair& p : pairs) {
    // No sorting has one button whatever the direction.
    const bool match = p.field == field && (field == kSortFieldNone || p.ascending == ascending);
    if (match) {
      CheckRadioButton(dialog, pairs[0].button, pairs[N - 1].button, p.button);
      return;
    }
  }
}

// Null when no button of the table is set, which store_radio handles differently for its two
// tables.
template <std::size_t N>
const RadioPair* chosen_pair(HWND dialog, const RadioPair (&pairs)[N]) {
  for (const RadioPair& p : pairs) {
    if (IsDlgButtonChecked(dialog, p.button) == BST_CHECKED) return &p;
  }
  return nullptr;
}

int store_radio(HWND dialog, SortOptState* s) {
  const RadioPair* p =
      is_scrapbook(s) ? chosen_pair(dialog, kScrapButtons) : chosen_pair(dialog, kOrderButtons);
  // Nothing chosen: the sort order's means no sorting; the scrapbook's changes nothing.
  if (p == nullptr && !is_scrapbook(s)) p = &kOrderButtons[4];
  // No sorting has no direction: the stored one does not make it a change.
  const bool same = p != nullptr && p->field == s->field &&
                    (p->field == kSortFieldNone || p->ascending == s->ascending);
  // An unchanged choice writes no value but still answers 1, as OK was pressed. With no sorting
  // stored and direction 1, button 204 counts as unchanged although its own direction is 0.
  if (p == nullptr || same) return 1;
  FamilyFile* file = file_of(s);
  Style_SetValue(file, s->set, 0, 0, field_key(s), p->field, 0);
  Style_SetValue(file, s->set, 0, 0, direction_key(s), p->ascending, 0);
  return 1;
}

void open_dialog(HWND dialog, SortOptState* s) {
  s->dialog = dialog;
  FamilyFile* file = file_of(s);
  s->field = Style_GetValue(file, s->set, 0, 0, field_key(s));
  // Any direction other than 0 becomes 1, so it can be compared with the values in the button
  // tables.
  s->ascending = Style_GetValue(file, s->set, 0, 0, direction_key(s)) == 0 ? 0 : 1;
  if (s->styleSet == kSortSetCustomReport) {
    open_custom(dialog, s);
  } else if (is_scrapbook(s)) {
    select_pair(dialog, kScrapButtons, s->field, s->ascending);
  } else {
    select_pair(dialog, kOrderButtons, s->field, s->ascending);
    if (s->styleSet == kSortSetMarriages) {
      // Buttons 202 and 203 keep their birth date field here; only their texts change for the
      // marriages set.
      SetDlgItemText(dialog, 202, String_Load(kStrSortMarriageOldest));
      SetDlgItemText(dialog, 203, String_Load(kStrSortMarriageYoungest));
    }
    SetDlgItemText(
        dialog, kSortOptLabel,
        String_Load(s->styleSet == kSortSetTimeline ? kStrSortTimelineBy : kStrSortIndividualsBy));
  }
  if (const unsigned caption = caption_string(s); caption != 0) {
    SetWindowText(dialog, String_Load(caption));
  }
}

LRESULT sort_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  SortOptState* s = g_sort;
  if (message == WM_INITDIALOG && s != nullptr) {
    open_dialog(dialog, s);
    return TRUE;
  }
  // The dialog is compared as well, so commands are taken only after open_dialog has recorded this
  // window in the state.
  if (message == WM_COMMAND && s != nullptr && s->dialog == dialog) {
    const int id = LOWORD(wparam);
    // The notification code is in the high word and the list's number in the low word. Only the
    // custom template has lists to follow.
    if (HIWORD(wparam) == CBN_SELCHANGE && s->styleSet == kSortSetCustomReport) {
      if (id == kSortOptFirstList) first_list_changed(dialog);
      if (id == kSortOptSecondList) second_list_changed(dialog);
      return 0;
    }
    if (id == IDOK) {
      // The step is begun even when nothing changes, so Undo names this dialog.
      Undo_Begin(file_of(s), kUndoOpSortOrder);
      EndDialog(dialog, s->styleSet == kSortSetCustomReport ? store_custom(dialog, s)
                                                            : store_radio(dialog, s));
      return 0;
    }
    if (id == IDCANCEL) {
      EndDialog(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The choice must agree with the branches in open_dialog, which fill in the controls of the
// template named here.
const char* template_of(int style_set, int alternate) {
  if (style_set == kSortSetScrapbook && alternate == 0) return "GVXDlgScrapbookSort";
  if (style_set == kSortSetCustomReport) return "GVXDlgCustomSortOpt";
  return "GVXDlgSortOpt";
}

}  // namespace

namespace {

int sort_box(HWND owner, StyleSet settings, int style_set, FamilyFile** file, int alternate,
             std::vector<std::uint32_t> columns) {
  // Without an open file or a style set there is nothing to read or store, and the answer is the
  // same 0 as for Cancel.
  if (file == nullptr || *file == nullptr || settings == 0) return 0;
  SortOptState state;
  state.columns = std::move(columns);
  state.file = file;
  state.set = settings;
  state.styleSet = style_set;
  state.alternate = alternate;
  // The previous state is put back afterwards, so a call made while another box is open does not
  // leave that one without its state.
  SortOptState* outer = g_sort;
  g_sort = &state;
  const INT_PTR answer =
      GvxDlg_Box(template_of(style_set, alternate), owner, sort_proc, nullptr, 0);
  g_sort = outer;
  // Both store functions answer 1; Cancel's 0 and a negative answer from a failed box come out as
  // 0.
  return answer > 0 ? 1 : 0;
}

}  // namespace

int SortOpt_Box(HWND owner, StyleSet settings, int style_set, FamilyFile** file, int alternate) {
  // No columns are handed over, so open_custom reads the stored ones from the style set.
  return sort_box(owner, settings, style_set, file, alternate, {});
}

int SortOpt_ViewCommand(HWND view, StyleSet settings, int style_set, FrameDoc* doc, int) {
  if (doc == nullptr) return 0;
  // The columns the view shows, stored or its own first ones.
  std::vector<std::uint32_t> columns;
  if (ViewState* v = View_GetState(view); v != nullptr && style_set == kSortSetCustomReport) {
    // View items are numbered from 1, so the count itself is the last one. Items without a field
    // code are passed over, as 0 means no field in the lists.
    for (std::uint32_t n = 1; n <= v->items.count; ++n) {
      if (const ViewItem* item = View_GetItem(v, n); item != nullptr && item->FieldCode != 0) {
        columns.push_back(item->FieldCode);
      }
    }
  }
  // The address of the document's file pointer is passed, so the document must outlive the dialog.
  return sort_box(view, settings, style_set, &doc->file, 0, std::move(columns));
}
