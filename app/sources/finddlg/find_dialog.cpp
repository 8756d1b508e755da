/*
 * Runs the find dialog: modeless for stepping through matching individuals or scrapbook objects,
 * modal for marking a whole set of matches at once. A SearchContext carries it all:
 * FindDlg_Command creates, hides or destroys the window, on_command turns control input into
 * SearchCriteria, and the step functions move to a match. The criteria's state is the shared
 * thread: 0 means no search has been started, 1 that one is under way, 2 that its end was reached.
 * After a step the code calls FindDlg_SetState to refresh status and buttons, then
 * FindDlg_ShowMatch to send the match to the owner view, then keep_keyboard to win the focus back.
 * Changing the field or its value drops to state 0, so that the next step builds a new criterion.
 */
#include "app/sources/finddlg/find_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/familypage/fast_field.h"
#include "app/familypage/fast_field_lists.h"
#include "app/familypage/fast_list.h"
#include "app/records/data_hooks.h"
#include "app/records/fact_display.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/shell/frame/shell_hooks.h"
#include "app/shell/view_kind_ids.h"
#include "app/sources/find/find_values.h"
#include "app/sources/find/search.h"
#include "app/store/page_pool.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/rect.h"
#include "platform/win/window.h"
#include "wrapper/date_compare.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

// Ends a run in the field lists below; build_field_list drops it from the final list.
constexpr std::uint32_t L = FIELDCODE_LAST;
// The dialog's own message: take back the activation and put the focus on control wParam.
constexpr UINT kMsgFindKeepKeyboard = WM_USER + 101;
// With this at 3 the message is posted with lParam 0, reposts itself with 1, 2 and 3, and acts on
// the fourth delivery.
constexpr LPARAM kKeepKeyboardRounds = 3;

// The first group of the individual list; the add list puts the tree choices after
// IND_SOURCE_1.
constexpr std::uint32_t kIndFirst[] = {IND_NAME,     IND_NAME_SOURCE, IND_AKA,      IND_DATE_0,
                                       IND_LINE_0,   IND_SOURCE_0,    IND_DATE_1,   IND_LINE_1,
                                       IND_SOURCE_1, SRCH_DATES_ALL,  SRCH_TEXT_ALL};
constexpr std::uint32_t kAddTrees[] = {SRCH_ANC_TREE, SRCH_DEC_TREE_SP, SRCH_DEC_TREE};
// The middle run is this head, then the date, line and source triples of slots 2 to 14 that
// build_field_list generates, then the tail.
constexpr std::uint32_t kIndMiddleHead[] = {IND_DEATH_CAUSE, IND_DEATH_CAUSE_SOURCE, IND_CITY,
                                            IND_COUNTRY, IND_IN_CALENDAR};
constexpr std::uint32_t kIndMiddleTail[] = {IND_HEIGHT,
                                            MRG_DATE_0,
                                            MRG_LINE_0,
                                            MRG_SOURCE_0,
                                            MRG_REF_NUM,
                                            MRG_DATE_1,
                                            MRG_LINE_1,
                                            MRG_SOURCE_1,
                                            MRG_DATE_2,
                                            MRG_LINE_2,
                                            MRG_SOURCE_2,
                                            IND_MEDICAL,
                                            IND_MEDICAL_SOURCE,
                                            IND_IMPORT_STATUS,
                                            ATTCH_OBJ,
                                            SRCH_PARENTAGE,
                                            SRCH_NO_CHILDREN_OR_PARENTS,
                                            IND_PHONE,
                                            ATTCH_CAPTION,
                                            ATTCH_CATEGORY,
                                            ATTCH_DATE_ORIGIN,
                                            ATTCH_DESCRIPTION,
                                            ATTCH_OBJ_TYPE,
                                            SRCH_PREF_FAM_GRP,
                                            SRCH_PREF_LBL_CRD,
                                            SRCH_PREF_TREE_1,
                                            SRCH_PREF_TREE_2,
                                            SRCH_PREF_TREE_3,
                                            SRCH_PREF_HP,
                                            IND_REF_NUM,
                                            MRG_KIND,
                                            MRG_STATUS,
                                            IND_SEX,
                                            IND_STATE,
                                            IND_STREET_1,
                                            IND_STREET_2,
                                            IND_WEIGHT,
                                            IND_ZIP,
                                            IND_EMAIL};
// The first separator closes the run of real fields; the other two stand for the empty second and
// third runs.
constexpr std::uint32_t kObjectList[] = {ATTCH_NOT_IN_SHOW,
                                         ATTCH_IN_SCRAPBOOK,
                                         ATTCH_CAPTION,
                                         ATTCH_CATEGORY,
                                         ATTCH_DATE_ORIGIN,
                                         ATTCH_DESCRIPTION,
                                         ATTCH_OBJ_TYPE,
                                         SRCH_PREF_FAM_GRP,
                                         SRCH_PREF_LBL_CRD,
                                         SRCH_PREF_TREE_1,
                                         SRCH_PREF_TREE_2,
                                         SRCH_PREF_TREE_3,
                                         SRCH_PREF_HP,
                                         L,
                                         L,
                                         L};

// What differs between the kinds of dialog. The status strings are indexed by the search state 0,
// 1 or 2, and defaultIndex is the list entry selected when the stored field is not in the list.
struct FindKindEntry {
  const char* templateName;
  std::uint16_t ownFacts;
  std::uint16_t defaultIndex;
  unsigned status[3];
  unsigned notFound;
};

// Indexed by the kind through entry_of, so the row order must follow the kind values. The last two
// rows are alike; init_dialog gives the second of them its own caption.
constexpr FindKindEntry kKinds[] = {
    {"GVXDlgFindInd", 1, 0, {4271, 4272, 4273}, kMsgFindNoIndividual},
    {"GVXDlgFindObject", 0, 1, {4274, 4275, 4276}, kMsgFindNoObject},
    {"GVXDlgAddIndividuals", 1, 0, {4271, 4272, 4273}, kMsgFindNoIndividual},
    {"GVXDlgAddIndividuals", 1, 0, {4271, 4272, 4273}, kMsgFindNoIndividual},
};

// A kind above kFindKindAddOther is clamped to it, so an unexpected value cannot index past that
// row.
const FindKindEntry& entry_of(const SearchContext* c) {
  return kKinds[std::min<std::uint32_t>(c->kind, kFindKindAddOther)];
}

// Modal kinds run inside GvxDlg_Box and must end through EndDialog; the others live as created
// windows and end through destroy_dialog.
bool modal(const SearchContext* c) {
  return c->kind == kFindKindAdd || c->kind == kFindKindAddOther;
}

bool is_tree_field(std::uint32_t field) {
  return field == SRCH_ANC_TREE || field == SRCH_DEC_TREE_SP || field == SRCH_DEC_TREE;
}

// Relies on the codes from SRCH_PREF_TREE_1 to SRCH_PREF_FAM_GRP being consecutive; SRCH_PREF_HP
// is tested on its own.
bool is_pref_field(std::uint32_t field) {
  return (field >= SRCH_PREF_TREE_1 && field <= SRCH_PREF_FAM_GRP) || field == SRCH_PREF_HP;
}

// Change notifications are ignored while a value control is filled (one dialog fills at a time).
bool g_initialising = false;
// The view chosen for the last match shown, process-wide: a match in the view already shown is
// told to it without a switch.
int g_lastView = 1;

// The three runs of the kind's field list, the middle one merged with the file's own facts.
std::vector<std::uint32_t> build_field_list(SearchContext* c) {
  // The builder's input is one flat vector in which L marks the end of each run, so the separators
  // pushed below are part of the format.
  std::vector<std::uint32_t> runs;
  if (c->kind == kFindKindObject) {
    runs.assign(std::begin(kObjectList), std::end(kObjectList));
  } else {
    for (std::uint32_t code : kIndFirst) {
      runs.push_back(code);
      if (code == IND_SOURCE_1 && modal(c))
        runs.insert(runs.end(), std::begin(kAddTrees), std::end(kAddTrees));
    }
    runs.push_back(L);
    runs.insert(runs.end(), std::begin(kIndMiddleHead), std::end(kIndMiddleHead));
    // Slots 0 and 1 are already in the first run. Slot 2 gives IND_DATE_0 + 2, IND_LINE_0 + 2 and
    // IND_SOURCE_0 + 2, which works because each of these code families is numbered by slot.
    for (std::uint32_t slot = 2; slot <= 14; ++slot) {
      runs.push_back(IND_DATE_0 + slot);
      runs.push_back(IND_LINE_0 + slot);
      runs.push_back(IND_SOURCE_0 + slot);
    }
    runs.insert(runs.end(), std::begin(kIndMiddleTail), std::end(kIndMiddleTail));
    // One separator closes the middle run, the next leaves the third run empty.
    runs.push_back(L);
    runs.push_back(L);
  }
  const int own = entry_of(c).ownFacts;
  std::uint32_t count = 0;
  std::uint32_t* built = Fact_BuildTypeList(c->file, own, own, 1, 1, runs.data(), &count);
  std::vector<std::uint32_t> list;
  if (built != nullptr) {
    // The count goes in by address, so the copy loop must use the value it has after this call.
    Fact_ListDropSpouseVariant(c->file, built, &count);
    for (std::uint32_t i = 0; i < count; ++i) {
      // With the separators gone, an index into this list equals the index of the entry in the
      // field combo, which on_command depends on.
      if (built[i] != L) list.push_back(built[i]);
    }
    // Huge_Free takes the address of a void pointer, hence the extra variable. The codes have been
    // copied by now, so the block can go.
    void* p = built;
    Huge_Free(&p);
  }
  return list;
}

std::string field_label(FamilyFile* file, std::uint32_t code) {
  std::string text = Fact_LabelText(file, 0, 0, code, 1, 0, 0, 0, 0);
  // Labels start with a capital, except that IND_AKA keeps its text as it is. Just the ASCII
  // letters a to z are raised: 'b' - 'a' + 'A' gives 'B'.
  if (code != IND_AKA && !text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

// The value control of a field and the keyword list it offers.
struct ChoiceList {
  int control;
  FldValueTable table;
  // The range of keyword numbers offered, both ends included.
  int first;
  int last;
  // When set, the same keywords follow a second time in their negated wording, which doubles the
  // number of entries.
  bool negated;
  // The criteria member that holds the choice, so that one pair of functions can serve all the
  // combos.
  std::uint16_t SearchCriteria::*index;
  // The stored value of the first entry. When it is above 0, the negated values are shifted by it
  // a second time; see choice_value.
  int base;
};

constexpr ChoiceList kChoices[] = {
    {kFindYesNoCombo, FldValueTable::kYesNo, 0, 1, false, &SearchCriteria::yesNo, 0},
    {kFindPrefCombo, FldValueTable::kSearchYesNo, 0, 1, false, &SearchCriteria::prefYesNo, 0},
    {kFindParentageCombo, FldValueTable::kParentage, 0, 6, true, &SearchCriteria::parentage, 0},
    {kFindKindCombo, FldValueTable::kKind, 1, 7, true, &SearchCriteria::marriageKind, 1},
    {kFindStatusCombo, FldValueTable::kStatus, 0, 8, true, &SearchCriteria::marriageStatus, 0},
    {kFindObjectTypeCombo, FldValueTable::kObjectKind, 2, 9, true, &SearchCriteria::objectType, 2},
    {kFindSexCombo, FldValueTable::kSex, 0, 2, true, &SearchCriteria::sex, 0},
    {kFindImportCombo, FldValueTable::kImportStatus, 0, 2, true, &SearchCriteria::importStatus, 0},
};

// Null means that the control is not one of the keyword combos, which lets on_command use this as
// its catch-all test.
const ChoiceList* choice_of(int control) {
  for (const ChoiceList& c : kChoices) {
    if (c.control == control) return &c;
  }
  return nullptr;
}

// These share the place for the value: init_dialog hides them all, and show_value_control then
// shows at most one.
constexpr int kValueControls[] = {kFindValueEdit,  kFindNameEdit,    kFindCategoryCombo,
                                  kFindYesNoCombo, kFindPrefCombo,   kFindParentageCombo,
                                  kFindKindCombo,  kFindStatusCombo, kFindObjectTypeCombo,
                                  kFindSexCombo,   kFindImportCombo, kFindScopeText};

// The control that takes the field's value; -1 for a field without one.
int value_control_of(const SearchContext* c, std::uint32_t field) {
  // The tree fields and the category are recognised by their code before the value type is asked
  // for, so their type has no say here.
  if (is_tree_field(field)) return kFindScopeText;
  if (field == ATTCH_CATEGORY) return kFindCategoryCombo;
  switch (Field_GetValueType(c->file, field)) {
    case kValueDate:
    case kValueObject:
    case kValueMeasure:
    case kValueTextLine:
    case kValueRefNumber:
    case kValueCitationList:
      return kFindValueEdit;
    case kValuePersonalName:
      return kFindNameEdit;
    case kValueYesNo:
      // A preference field in an object search has no value to enter; step_scrapbook treats such a
      // hit as the single result.
      if (is_pref_field(field)) return c->kind == kFindKindObject ? -1 : kFindPrefCombo;
      return kFindYesNoCombo;
    case kValueParentRelation:
      return kFindParentageCombo;
    case kValueMarriageKind:
      return kFindKindCombo;
    case kValueMarriageStatus:
      return kFindStatusCombo;
    case kValueObjectType:
      return kFindObjectTypeCombo;
    case kValueSex:
      return kFindSexCombo;
    case kValueImportStatus:
      return kFindImportCombo;
    default:
      return -1;
  }
}

// Rebuilds the combo from its keyword table and selects the entry for the stored value.
// CB_SETCURSEL sends no CBN_SELCHANGE, so the selection made here does not come back as user
// input.
void fill_choice(HWND dialog, const ChoiceList& list, const SearchCriteria& v) {
  HWND combo = GetDlgItem(dialog, list.control);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  const int plain = list.last - list.first + 1;
  for (int n = list.first; n <= list.last; ++n) {
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FldValue_Text(list.table, n, 1)));
  }
  if (list.negated) {
    for (int n = list.first; n <= list.last; ++n) {
      const std::string text =
          osprintf_string(String_Load(kStrFindNotNegated), FldValue_Text(list.table, n, 1));
      // The combo keeps its own copy of the string, so the temporary may die at the end of the
      // pass.
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  const int stored = v.*list.index;
  int entry = stored - list.base;
  // Undoes choice_value. For kFindKindCombo (keywords 1 to 7, base 1, so plain is 7) a stored 3 is
  // entry 2, while a stored 9 reaches 1 + 7 and becomes entry 9 - 2 = 7, the first negated one.
  if (list.base > 0 && stored >= list.base + plain) entry = stored - 2 * list.base;
  const int entries = plain * (list.negated ? 2 : 1);
  // A stored value outside the list falls back to the first entry on screen; the criteria
  // themselves are not changed here.
  if (entry < 0 || entry >= entries) entry = 0;
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
}

// The stored index of a choice from the selected entry.
std::uint16_t choice_value(const ChoiceList& list, int selection) {
  int value = selection + list.base;
  // For kFindKindCombo entries 0 to 6 store 1 to 7. Entry 7 first gives 8, which is past the last
  // keyword 7, so the base is added again and 9 is stored. Lists with base 0 store the entry
  // number itself. Any change here must be mirrored in fill_choice.
  if (list.base > 0 && value > list.last) value += list.base;
  return static_cast<std::uint16_t>(value);
}

// Binds the edit to the completion list of the current field. It reads valueControl, so it has to
// run after show_value_control.
void attach_fast_fill(SearchContext* c) {
  HWND dialog = c->dialog;
  const std::uint32_t field = c->criteria.fieldCode;
  const FieldValueType type = Field_GetValueType(c->file, field);
  HWND edit = GetDlgItem(dialog, c->valueControl == kFindNameEdit ? kFindNameEdit : kFindValueEdit);
  // Dates, citation lists and fields whose value is entered in another control pass a null file
  // instead of the search's file.
  const bool attach =
      c->valueControl == kFindNameEdit ||
      (c->valueControl == kFindValueEdit && type != kValueDate && type != kValueCitationList);
  FastField_Attach(attach ? c->file : nullptr, edit, field);
}

void fill_categories(SearchContext* c, HWND combo) {
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (FastListSlot* slot = FastField_GetList(c->file, ATTCH_CATEGORY); slot != nullptr) {
    const FastList* list = slot->get();
    // Both the slot and the list in it can be null; the combo then has no entries but still shows
    // the stored category.
    const int n = list != nullptr ? FastList_Count(list) : 0;
    for (int i = 0; i < n; ++i) {
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FastList_GetText(list, i)));
    }
  }
  SetWindowText(combo, c->criteria.category);
}

// Swaps the visible value control for the one that suits the current field and fills it from the
// criteria. Callers set g_initialising around it, because SetWindowText on an edit raises
// EN_CHANGE, which would otherwise be taken for typing and reset the search.
void show_value_control(SearchContext* c) {
  HWND dialog = c->dialog;
  const std::uint32_t field = c->criteria.fieldCode;
  const int id = value_control_of(c, field);
  if (c->valueControl != -1 && c->valueControl != id) {
    ShowWindow(GetDlgItem(dialog, c->valueControl), SW_HIDE);
  }
  // Stored even when it is -1, since value_empty, focus_value and attach_fast_fill all decide by
  // this member.
  c->valueControl = static_cast<std::int16_t>(id);
  ShowWindow(GetDlgItem(dialog, kFindForLabel), id == -1 ? SW_HIDE : SW_SHOW);
  if (id == -1) return;
  HWND control = GetDlgItem(dialog, id);
  SearchCriteria& v = c->criteria;
  if (id == kFindValueEdit) {
    SetWindowText(control, v.text);
  } else if (id == kFindNameEdit) {
    SetWindowText(control, v.nameText);
  } else if (id == kFindCategoryCombo) {
    fill_categories(c, control);
  } else if (id == kFindScopeText) {
    const char* name = Ind_FormatName(c->file, c->scopeInd, 0, 0, 1, 0);
    SetWindowText(control,
                  osprintf_string(String_Load(kStrFindScope), name != nullptr ? name : "").c_str());
  } else if (const ChoiceList* list = choice_of(id)) {
    fill_choice(dialog, *list, v);
  }
  ShowWindow(control, SW_SHOW);
}

// Only the two edits count as empty. The combos and fields without a value control report false,
// so Find Next can be their default button.
bool value_empty(const SearchContext* c) {
  if (c->valueControl == kFindValueEdit) return c->criteria.text[0] == 0;
  if (c->valueControl == kFindNameEdit) return c->criteria.nameText[0] == 0;
  return false;
}

// The final 1 tells WM_NEXTDLGCTL that wParam is a window handle. Going through this message
// rather than SetFocus keeps the default button in step, and posting it lets the current message
// finish first.
void focus_to(HWND dialog, int id) {
  PostMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), 1);
}

// The scope text takes no input, so for it, as for a field without a value control, the focus goes
// to the field combo.
void focus_value(SearchContext* c) {
  if (c->dialog == nullptr) return;
  focus_to(c->dialog, c->valueControl != -1 && c->valueControl != kFindScopeText ? c->valueControl
                                                                                 : kFindFieldCombo);
}

// After a match is shown the dialog keeps the keyboard: the owner view may have taken the focus
// for the field it shows, and the user goes on with Enter.
void keep_keyboard(SearchContext* c, bool back_at_start) {
  HWND dialog = c->dialog;
  // A dialog that is hidden must not pull the activation away from the view.
  if (dialog == nullptr || !IsWindowVisible(dialog)) return;
  const SearchCriteria& v = c->criteria;
  // With nothing left to step to, Enter should land on Cancel and not on a disabled Find Next.
  const bool finished = v.state == 2 && v.position >= v.count;
  // Posted, so that it comes after the focus move the view posted for itself.
  PostMessage(dialog, kMsgFindKeepKeyboard, finished || back_at_start ? IDCANCEL : kFindNext, 0);
}

// DestroyWindow delivers WM_DESTROY before it returns, and find_proc then frees savedCriteria and
// empties the field list. Whoever needs the saved criteria must read them before this call.
void destroy_dialog(SearchContext* c) {
  if (c->dialog != nullptr && IsWindow(c->dialog)) DestroyWindow(c->dialog);
  c->dialog = nullptr;
}

// Positions count from 1 and the seek offset from 0, so position 1 asks for offset 0.
std::uint32_t nth_marked(SearchContext* c, std::uint32_t position) {
  return Cache_SeekRecord(c->file, 0, position - 1);
}

// A search of the whole file inside the progress box: the next match, or 0.
std::uint32_t find_next_in_box() {
  WaitBox_Begin();
  WaitBox_SetRange(0, 100);
  WaitBox_SetLabel(static_cast<int>(kStrFindSearching));
  // The destructor closes the progress box after the return value has been computed, so the box
  // stays up for the whole search.
  struct Close {
    ~Close() { WaitBox_End(); }
  } close;
  return Search_FindNext();
}

void show_not_found(SearchContext* c) {
  MsgBox_StringId(c->owner != nullptr ? c->owner : c->dialog, entry_of(c).notFound,
                  MB_OK | MB_ICONINFORMATION);
}

// Find Picture/Object: from the owner's position one step at a time, asking to go round at
// either end; the search is reset after a stop without a match.
void step_scrapbook(SearchContext* c, int direction) {
  SearchCriteria& v = c->criteria;
  // Find Previous can also be the first button pressed, so the criterion is built here too. A 0
  // from the builder abandons the step with the state still 0.
  if (v.state == 0) {
    if (FindDlg_BuildCriterion(c) == 0) return;
    FindDlg_SetState(c, 1);
  }
  // The individual in scope wins; the marriage is used when scopeInd is 0.
  const std::uint32_t count = c->scopeInd != 0 ? Ind_GetAttachCount(c->file, c->scopeInd)
                                               : Mrg_GetAttachCount(c->file, c->scopeMrg);
  // Common way out without a match. The state goes back to 0 before the focus moves, so that the
  // next attempt starts a new search.
  const auto stop = [&](bool tell) {
    if (tell) show_not_found(c);
    FindDlg_SetState(c, 0);
    focus_value(c);
  };
  // Valid object numbers run from kFindFirstObject to count, so a lower count means there is
  // nothing to step through.
  if (count < kFindFirstObject) return stop(true);
  // The owner is asked again on each step, so the search goes on from the object the user is at
  // now and not from the last match.
  const auto start = static_cast<std::uint32_t>(
      c->owner != nullptr ? SendMessage(c->owner, kMsgFindObjectPosition, 0, 0) : 0);
  std::uint32_t at = start;
  // The limit ends the walk even when start lies outside the valid numbers and at can therefore
  // never come back to it.
  for (std::uint32_t steps = 0; steps <= count; ++steps) {
    at = direction > 0 ? at + 1 : at - 1;
    if (at < kFindFirstObject) {
      if (MsgBox_StringId(c->dialog, kStrFindRestartAtStart, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return stop(false);
      at = count;
    } else if (at > count) {
      if (MsgBox_StringId(c->dialog, kStrFindRestartAtEnd, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return stop(false);
      at = kFindFirstObject;
    }
    if (Search_MatchScrapbookObject(c->file, c->scopeInd, c->scopeInd != 0 ? 0 : c->scopeMrg, at) !=
        0) {
      v.current = at;
      // These are not real totals but drive the buttons: 1 of 3 in state 1 leaves more to find,
      // while 3 of 3 in state 2 makes keep_keyboard choose Cancel.
      v.count = 3;
      const bool one = is_pref_field(v.fieldCode);
      v.position = one ? 3 : 1;
      FindDlg_SetState(c, one ? 2 : 1);
      FindDlg_ShowMatch(c);
      keep_keyboard(c, false);
      return;
    }
    // Checked after the match test, so the starting object itself is examined once before the walk
    // gives up.
    if (at == start) break;
  }
  stop(true);
}

// Moves one match forward. Going over matches already found needs no search; a new search runs
// when the position has reached the count.
void find_next(SearchContext* c) {
  SearchCriteria& v = c->criteria;
  if (v.state == 0) {
    if (FindDlg_BuildCriterion(c) == 0) return;
    FindDlg_SetState(c, 1);
  }
  // Placed after the state check, so step_scrapbook finds state 1 here and does not build the
  // criterion a second time.
  if (c->kind == kFindKindObject) return step_scrapbook(c, +1);
  // True after Find Previous or a deletion. With position 3 of 5 the position becomes 4 and the
  // record is fetched from the marked ones at offset 3.
  if (v.position < v.count) {
    ++v.position;
    v.current = nth_marked(c, v.position);
  } else {
    const std::uint32_t id = find_next_in_box();
    if (id == 0) {
      // The end after earlier matches keeps them: state 2 fixes the total and Find Previous still
      // works. Without a single match the search is reset and the user returns to the value.
      if (v.count > 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        FindDlg_SetState(c, 2);
      } else {
        show_not_found(c);
        FindDlg_SetState(c, 0);
        focus_value(c);
      }
      return;
    }
    // Position equalled count before the search, so raising both keeps the new match as the last
    // one known.
    v.current = id;
    ++v.position;
    ++v.count;
  }
  // Passing the present state again changes no state; it refreshes the status text and the buttons
  // from the new position.
  FindDlg_SetState(c, v.state);
  FindDlg_ShowMatch(c);
  keep_keyboard(c, false);
}

void find_previous(SearchContext* c) {
  SearchCriteria& v = c->criteria;
  if (c->kind == kFindKindObject) return step_scrapbook(c, -1);
  // At the first match, or with no match yet, there is nothing to go back to.
  if (v.position <= 1) return;
  --v.position;
  v.current = nth_marked(c, v.position);
  FindDlg_SetState(c, v.state);
  FindDlg_ShowMatch(c);
  keep_keyboard(c, v.position < 2);
}

// OK of Add Individuals: every match marked at once.
void mark_all(SearchContext* c) {
  // A tree choice needs no search here: the dialog just ends with OK, and the caller of
  // FindDlg_RunOnce can read the chosen field.
  if (!is_tree_field(c->criteria.fieldCode)) {
    if (FindDlg_BuildCriterion(c) == 0) return;
    WaitBox_Begin();
    WaitBox_SetRange(0, 100);
    WaitBox_SetLabel(static_cast<int>(kStrFindSearching));
    // Scoped to this block, so the progress box is closed before EndDialog is called.
    struct Close {
      ~Close() { WaitBox_End(); }
    } close;
    // The loop body is empty because the marks left by the search are the result; the returned ids
    // are not needed.
    while (Search_FindNext() != 0) {
    }
  }
  EndDialog(c->dialog, 1);
}

void cancel(SearchContext* c) {
  // With no search under way, edits made since the dialog opened are undone from the copy taken by
  // open_dialog. This must come before the dialog is destroyed, because WM_DESTROY frees that
  // copy.
  if (c->criteria.state == 0 && c->savedCriteria != nullptr) c->criteria = *c->savedCriteria;
  // Without this the next kFindViewAllows would open the dialog again.
  c->active = 0;
  if (modal(c)) {
    EndDialog(c->dialog, 0);
  } else {
    destroy_dialog(c);
  }
}

void on_command(SearchContext* c, int id, int code) {
  HWND dialog = c->dialog;
  SearchCriteria& v = c->criteria;
  const bool init = g_initialising;
  switch (id) {
    case kFindFieldCombo:
      if (code != CBN_SELCHANGE || init) return;
      if (const auto sel = SendMessage(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0);
          sel >= 0 && static_cast<std::size_t>(sel) < c->fieldList.size()) {
        v.listIndex = static_cast<std::uint16_t>(sel);
        v.fieldCode = c->fieldList[static_cast<std::size_t>(sel)];
        // Filling the new control raises change notifications that must not be mistaken for
        // typing.
        g_initialising = true;
        show_value_control(c);
        g_initialising = false;
        // Matches found for the former field no longer apply.
        FindDlg_SetState(c, 0);
        attach_fast_fill(c);
      }
      return;
    case kFindValueEdit:
    case kFindNameEdit:
      if (code != EN_CHANGE || init) return;
      FindDlg_SetState(c, 0);
      if (id == kFindValueEdit) {
        GetDlgItemText(dialog, id, v.text, sizeof v.text);
      } else {
        GetDlgItemText(dialog, id, v.nameText, sizeof v.nameText);
      }
      // Not redundant: FindDlg_SetState chooses the default button through value_empty, and v.text
      // or v.nameText has been read just now.
      FindDlg_SetState(c, 0);
      return;
    case kFindCategoryCombo:
      if (init) return;
      if (code == CBN_EDITCHANGE) {
        FindDlg_SetState(c, 0);
        GetDlgItemText(dialog, id, v.category, sizeof v.category);
      } else if (code == CBN_SELCHANGE) {
        FindDlg_SetState(c, 0);
        HWND combo = GetDlgItem(dialog, id);
        const auto sel = SendMessage(combo, CB_GETCURSEL, 0, 0);
        // On CBN_SELCHANGE the edit part of the combo still shows the former text, so the chosen
        // entry is read from the list itself.
        char text[kFindTextChars + 1] = "";
        // CB_GETLBTEXT takes no buffer size, so the length is checked first. An entry that is too
        // long leaves the text empty.
        if (sel >= 0 &&
            SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) <= kFindTextChars) {
          SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(sel),
                      reinterpret_cast<LPARAM>(text));
        }
        std::snprintf(v.category, sizeof v.category, "%s", text);
      }
      return;
    case IDOK:
      // The modeless kinds ignore OK; they work through Find Next and Cancel.
      if (modal(c)) mark_all(c);
      return;
    case IDCANCEL:
      cancel(c);
      return;
    case kFindRestart:
      // State 0 makes find_next rebuild the criterion and start from the beginning.
      FindDlg_SetState(c, 0);
      find_next(c);
      return;
    case kFindNext:
      find_next(c);
      return;
    case kFindPrevious:
      find_previous(c);
      return;
    default:
      if (const ChoiceList* list = choice_of(id);
          list != nullptr && code == CBN_SELCHANGE && !init) {
        const auto sel = SendMessage(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0);
        // A negative result means nothing is selected, and the stored choice then stays.
        if (sel >= 0) v.*list->index = choice_value(*list, static_cast<int>(sel));
        FindDlg_SetState(c, 0);
      }
      return;
  }
}

void init_dialog(SearchContext* c, HWND dialog) {
  // open_dialog takes this member, not the return value of GvxDlg_Create, as the sign that the
  // dialog exists.
  c->dialog = dialog;
  // find_proc reads the context back from this same offset; the two must change together.
  SetWindowLongPtr(dialog, 30, reinterpret_cast<LONG_PTR>(c));
  if (c->kind == kFindKindAddOther) SetWindowText(dialog, String_Load(kStrFindRemoveCaption));
  for (int id : kValueControls) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  // No control is showing yet, so show_value_control has none to hide.
  c->valueControl = -1;
  SendDlgItemMessage(dialog, kFindValueEdit, EM_LIMITTEXT, kFindTextChars, 0);
  SendDlgItemMessage(dialog, kFindNameEdit, EM_LIMITTEXT, kFindNameChars, 0);
  SendDlgItemMessage(dialog, kFindCategoryCombo, CB_LIMITTEXT, kFindTextChars, 0);
  // Built before the combo is filled, which takes its entries in the same order.
  c->fieldList = build_field_list(c);
  HWND combo = GetDlgItem(dialog, kFindFieldCombo);
  SearchCriteria& v = c->criteria;
  std::size_t selected = entry_of(c).defaultIndex;
  for (std::size_t i = 0; i < c->fieldList.size(); ++i) {
    SendMessage(combo, CB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(field_label(c->file, c->fieldList[i]).c_str()));
    // A field kept from an earlier use is selected again; otherwise the kind's default index
    // stands.
    if (c->fieldList[i] == v.fieldCode) selected = i;
  }
  // Also covers an empty list, for which the stored field code is then left alone.
  if (selected >= c->fieldList.size()) selected = 0;
  SendMessage(combo, CB_SETCURSEL, selected, 0);
  if (!c->fieldList.empty()) v.fieldCode = c->fieldList[selected];
  v.listIndex = static_cast<std::uint16_t>(selected);
  v.current = 0;
  g_initialising = true;
  show_value_control(c);
  g_initialising = false;
  // Applies the kept state to the new controls, so a search in progress shows its position again.
  FindDlg_SetState(c, v.state);
  attach_fast_fill(c);
}

INT_PTR find_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_INITDIALOG brings the context in lParam; later messages take it from the window. Messages
  // that arrive before it is stored find null and are left to the default handling.
  auto* c = reinterpret_cast<SearchContext*>(
      message == WM_INITDIALOG ? lparam : GetWindowLongPtr(dialog, 30));
  if (c == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      init_dialog(c, dialog);
      return TRUE;
    case WM_COMMAND:
      on_command(c, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case kMsgFindKeepKeyboard:
      // The view settles its own focus in a few posted steps: this waits behind them.
      if (lparam < kKeepKeyboardRounds) {
        // Goes to the back of the queue, behind whatever the view has posted in the meantime.
        PostMessage(dialog, kMsgFindKeepKeyboard, wparam, lparam + 1);
      } else if (IsWindowVisible(dialog)) {
        // The dialog is activated first, so that the focus move lands in the active window.
        SetActiveWindow(dialog);
        SendMessage(dialog, WM_NEXTDLGCTL,
                    reinterpret_cast<WPARAM>(GetDlgItem(dialog, static_cast<int>(wparam))), 1);
      }
      return TRUE;
    // Releases what belongs to one showing of the dialog. The criteria stay in the context, so a
    // search survives the window being destroyed and created again.
    case WM_DESTROY:
      c->fieldList.clear();
      delete c->savedCriteria;
      c->savedCriteria = nullptr;
      c->dialog = nullptr;
      // A finished object search does not carry over to the next opening, while an individual
      // search keeps its state 2 and its matches.
      if (c->kind == kFindKindObject && c->criteria.state == 2) c->criteria.state = 0;
      return FALSE;
    default:
      return FALSE;
  }
}

// Returns 1 when the modeless dialog exists or the modal one ended with OK, and 0 otherwise.
int open_dialog(SearchContext* c, int code) {
  // The copy is what cancel goes back to. One already there is reused and overwritten.
  if (c->savedCriteria == nullptr) c->savedCriteria = new SearchCriteria;
  *c->savedCriteria = c->criteria;
  const FindKindEntry& e = entry_of(c);
  // The owner's parent is preferred as the dialog's parent; an owner without a parent serves
  // itself.
  HWND parent =
      c->owner != nullptr && GetParent(c->owner) != nullptr ? GetParent(c->owner) : c->owner;
  if (modal(c)) {
    // Blocks until EndDialog. Cancel gives 0 and a failure gives another value than 1, so both are
    // reported as 0.
    const INT_PTR result =
        GvxDlg_Box(e.templateName, parent, nullptr, find_proc, reinterpret_cast<LPARAM>(c));
    // Normally null already after WM_DESTROY, and deleting null does nothing; this covers a box
    // that was never created.
    delete c->savedCriteria;
    c->savedCriteria = nullptr;
    c->dialog = nullptr;
    return result == 1 ? 1 : 0;
  }
  // A dialog that is already there, hidden or not, is used again with its contents.
  if (c->dialog == nullptr) {
    GvxDlg_Create(e.templateName, parent, nullptr, find_proc, reinterpret_cast<LPARAM>(c));
  }
  if (c->dialog == nullptr) return 0;
  // For kFindViewAllows a hidden dialog is not shown here; FindDlg_Reposition does that later
  // without taking the activation.
  if (code == kFindOpen && !IsWindowVisible(c->dialog)) {
    // Shown as the user asked for it, the dialog takes the activation, as a shown window does.
    ShowWindow(c->dialog, SW_SHOW);
    SetActiveWindow(c->dialog);
  }
  const SearchCriteria& v = c->criteria;
  // The focus follows the search: the value while nothing has been started, Find Next while more
  // may come, Cancel once the last match is reached.
  if (v.state == 0) {
    focus_value(c);
  } else if (v.state == 1 || v.position < v.count) {
    focus_to(c->dialog, kFindNext);
  } else {
    focus_to(c->dialog, IDCANCEL);
  }
  return 1;
}

}  // namespace

// Overwrites the members without releasing anything. A context that has a dialog or saved criteria
// must go through kFindFree instead.
void FindDlg_InitContext(SearchContext* context) { *context = SearchContext{}; }

int FindDlg_Open(SearchContext* context, HWND owner, FamilyFile* file, int code,
                 std::uint32_t kind) {
  context->owner = owner;
  context->file = file;
  context->busy = 0;
  return FindDlg_Command(context, owner, code, kind, 1);
}

// Two flags decide: active says that the user wants the dialog, shown that the current view allows
// it. They are set by different commands in either order, and the modeless dialog is opened when
// both are set.
int FindDlg_Command(SearchContext* context, HWND owner, int code, std::uint32_t kind, int hide) {
  SearchContext* c = context;
  if (owner != nullptr) c->owner = owner;
  // Another kind means another template and field list, so the search is dropped and the window
  // destroyed. The close and free commands leave the kind alone.
  if (kind != c->kind && (code == kFindOpen || code == kFindViewAllows)) {
    c->kind = kind;
    FindDlg_SetState(c, 0);
    destroy_dialog(c);
  }
  switch (code) {
    case kFindOpen:
      c->active = 1;
      // The wish is remembered in active, so the next kFindViewAllows opens the dialog.
      if (c->shown == 0) return 0;
      return open_dialog(c, code);
    case kFindViewAllows:
      c->shown = 1;
      if (c->active == 0) return 0;
      // An existing dialog is hidden for now and comes back through FindDlg_Reposition, once its
      // place can be worked out.
      if (c->dialog != nullptr && hide != 0) {
        ShowWindow(c->dialog, SW_HIDE);
        return 0;
      }
      return open_dialog(c, code);
    case kFindClose:
      // Destroyed first, so the reset that follows has no controls to update.
      destroy_dialog(c);
      c->active = 0;
      FindDlg_SetState(c, 0);
      return 1;
    case kFindViewForbids:
      // Active and the criteria are kept, so a later view that allows the dialog brings it back
      // with its search.
      destroy_dialog(c);
      c->shown = 0;
      return 1;
    // Unknown codes are handled as a free. The window goes first, since its WM_DESTROY handler
    // still uses the context that is cleared below.
    case kFindFree:
    default:
      destroy_dialog(c);
      delete c->savedCriteria;
      c->savedCriteria = nullptr;
      *c = SearchContext{};
      return 1;
  }
}

// A non-zero individual takes precedence over the marriage in step_scrapbook.
void FindDlg_SetScope(SearchContext* context, std::uint32_t individual, std::uint32_t marriage) {
  context->scopeInd = individual;
  context->scopeMrg = marriage;
}

int FindDlg_RunOnce(SearchContext* context, HWND owner, FamilyFile* file, std::uint32_t individual,
                    std::uint32_t kind, std::uint32_t* field) {
  SearchContext* c = context;
  c->owner = owner;
  c->file = file;
  c->scopeInd = individual;
  c->busy = 0;
  // Puts both flags back on return, whatever the command and cancel did to them. The member c must
  // stay first, because the other two initialisers read through it.
  struct Keep {
    SearchContext* c;
    std::uint32_t active = c->active;
    std::uint32_t shown = c->shown;
    ~Keep() {
      c->active = active;
      c->shown = shown;
    }
  } keep{c};
  // With both flags set the command goes straight on to open_dialog.
  c->active = 1;
  c->shown = 1;
  const int result = FindDlg_Command(c, owner, kFindOpen, kind, 0);
  // Filled in after a cancel as well, so callers must go by the result before they use it.
  if (field != nullptr) *field = c->criteria.fieldCode;
  return result;
}

bool FindDlg_IsPending(const SearchContext* context) {
  return context->shown != 0 && context->active == 0 && context->busy == 0 &&
         context->file != nullptr;
}

// Leaves the dialog where it is unless it overlaps the window; otherwise it is centred across the
// area and put at the top or bottom, whichever side of the window has more room. For an area of
// 800 by 600, a window from 100 to 300 down and a dialog of 300 by 200, above is 100 and below
// 300, so the dialog goes to left 250, top 400. Equal room chooses the bottom.
RECT FindDlg_Placement(const RECT& dialog, const RECT& window, const RECT& area) {
  RECT meet{};
  if (!IntersectRect(&meet, &dialog, &window)) return dialog;
  const int width = dialog.right - dialog.left;
  const int height = dialog.bottom - dialog.top;
  const int above = window.top - area.top;
  const int below = area.bottom - window.bottom;
  RECT out{};
  out.left = area.left + (area.right - area.left - width) / 2;
  out.top = above > below ? area.top : area.bottom - height;
  out.right = out.left + width;
  out.bottom = out.top + height;
  return out;
}

void FindDlg_Reposition(SearchContext* context, HWND window, const RECT* area) {
  SearchContext* c = context;
  // A request left by FindDlg_RequestNext is served first. The flag is cleared before the match is
  // shown, so a nested call does not show it again.
  if (c->nextRequested != 0) {
    c->nextRequested = 0;
    FindDlg_ShowMatch(c);
    return;
  }
  if (c->dialog == nullptr || c->active == 0 || c->shown == 0) return;
  if (window != nullptr && area != nullptr) {
    RECT d{};
    RECT w{};
    GetWindowRect(c->dialog, &d);
    GetWindowRect(window, &w);
    const RECT to = FindDlg_Placement(d, w, *area);
    // Moved only when the place differs. The size, the stacking order and the activation are left
    // as they are.
    if (to.left != d.left || to.top != d.top) {
      SetWindowPos(c->dialog, nullptr, to.left, to.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (!IsWindowVisible(c->dialog)) ShowWindow(c->dialog, SW_SHOWNOACTIVATE);
}

// Keeps position, count and current in step when a matched individual is deleted during a search.
// Records that do not carry the IND_TEMP_1 flag were no match and change nothing.
void FindDlg_OnRecordDeleted(SearchContext* context, FamilyFile* file, std::uint32_t id) {
  SearchContext* c = context;
  SearchCriteria& v = c->criteria;
  if (c->kind != kFindKindIndividual || (v.state != 1 && v.state != 2) || file != c->file ||
      Ind_GetFlag(file, id, IND_TEMP_1) == 0) {
    return;
  }
  if (v.count > 0) --v.count;
  if (v.count == 0) {
    FindDlg_SetState(c, 0);
    return;
  }
  // Matches are taken to lie in ascending id order, so a later one lowers the count alone. At
  // position 3 of 5, deleting an earlier match gives 2 of 4 with the same current record.
  if (id > v.current) return;
  if (v.position > 0) --v.position;
  // The match before the deleted one becomes current. If the first match was deleted, position
  // drops to 0 and the next Find Next goes to the new first match.
  if (id == v.current && v.position > 0) v.current = nth_marked(c, v.position);
  // The count never falls below the position: the matches after it are still to be stepped to.
  v.position = std::min(v.position, v.count);
  FindDlg_SetState(c, v.state);
}

// Only leaves a note and posts a command to the frame; the match is shown when FindDlg_Reposition
// next runs.
void FindDlg_RequestNext(SearchContext* context) {
  context->nextRequested = 1;
  if (context->owner != nullptr) PostMessage(GetParent(context->owner), WM_COMMAND, 201, 0);
}

// The one place where the state changes during use, and also the refresh for status and buttons:
// callers pass the present state when only the position or count has moved. It works without a
// dialog too and then updates just the data.
void FindDlg_SetState(SearchContext* context, std::uint32_t state) {
  SearchContext* c = context;
  SearchCriteria& v = c->criteria;
  v.state = state;
  if (state == 0) {
    v.position = 0;
    v.count = 0;
    if (c->kind == kFindKindObject) {
      v.current = 9;
    } else {
      if (c->file != nullptr) Cache_ResetKind9(c->file, 0);
      // Cancel may restore this copy, and it must not bring back a search whose matches have been
      // dropped.
      if (c->savedCriteria != nullptr) c->savedCriteria->state = 0;
    }
  }
  HWND dialog = c->dialog;
  // The modal kinds stop here; the status text and the stepping buttons below belong to the
  // modeless ones.
  if (dialog == nullptr || (c->kind != kFindKindIndividual && c->kind != kFindKindObject)) return;
  const FindKindEntry& e = entry_of(c);
  if (c->kind == kFindKindIndividual) {
    std::string status = String_Load(e.status[0]);
    // While the search is under way the total is not known, so just the position is given; state 2
    // adds the count.
    if (state == 1) status = osprintf_string(String_Load(e.status[1]), v.position);
    if (state == 2) status = osprintf_string(String_Load(e.status[2]), v.position, v.count);
    SetDlgItemText(dialog, kFindStatus, status.c_str());
    EnableWindow(GetDlgItem(dialog, kFindPrevious), v.position > 1);
    // Still enabled at the last match found in state 1, because a further search may turn up more.
    EnableWindow(GetDlgItem(dialog, kFindNext), !(state == 2 && v.position == v.count));
  } else {
    // For objects position and count are made-up values, so the state alone decides.
    EnableWindow(GetDlgItem(dialog, kFindPrevious), state != 2);
    EnableWindow(GetDlgItem(dialog, kFindNext), state != 2);
  }
  // Enter means Find Next when there is a value to look for or a match may follow. In state 2 at 3
  // of 5 that is still so, at 5 of 5 Enter means Cancel.
  const bool next =
      (state == 0 && !value_empty(c)) || state == 1 || (state == 2 && v.position < v.count);
  SendMessage(dialog, DM_SETDEFID, next ? kFindNext : IDCANCEL, 0);
  if (state == 2) focus_to(dialog, IDCANCEL);
}

namespace {

// Chooses the view that displays the field searched for. The tests run in order and the first hit
// wins; whatever matches none of them gets view 2.
int view_of(SearchContext* c) {
  const std::uint32_t f = c->criteria.fieldCode;
  // Find Picture/Object steps through the scrapbook shown, which shows every match: leaving it
  // for the Family Page would send the match to a scrapbook that is gone.
  if (c->kind == kFindKindObject) return kViewKindScrapbook;
  if (f == IND_AKA || f == IND_REF_NUM || f == IND_IN_CALENDAR || f == SRCH_PARENTAGE) return 17;
  if (f == IND_DATE_0 || f == IND_DATE_1 || f == IND_LINE_0 || f == IND_LINE_1 ||
      f == IND_SOURCE_0 || f == IND_SOURCE_1) {
    // A hit in the line or source of slot 0 or 1 is judged by the date of the same slot, so the
    // three fields lead to the same view.
    const unsigned date_field =
        f == IND_DATE_0 || f == IND_LINE_0 || f == IND_SOURCE_0 ? IND_DATE_0 : IND_DATE_1;
    const PackedDate date = Ind_GetFactDate(c->file, c->criteria.current, date_field);
    return DateOverlap(date, c->criteria.lastDate) != 0 ? 2 : 13;
  }
  // Relies on the slot codes 2 to 14 being consecutive within each family.
  if ((f >= IND_DATE_2 && f <= IND_DATE_14) || (f >= IND_LINE_2 && f <= IND_LINE_14) ||
      (f >= IND_SOURCE_2 && f <= IND_SOURCE_14)) {
    return 13;
  }
  if (f >= IND_DEATH_CAUSE && f <= IND_WEIGHT) return 16;
  if ((f >= IND_STREET_1 && f <= IND_PHONE) || f == IND_EMAIL) return 15;
  if (Field_IsCustom(c->file, f) && Field_GetRecordClass(c->file, f) == kRecordClassIndividual)
    return 13;
  return 2;
}

}  // namespace

void FindDlg_ShowMatch(SearchContext* context) {
  SearchContext* c = context;
  SearchCriteria& v = c->criteria;
  const int view = view_of(c);
  HWND frame = c->owner != nullptr ? GetParent(c->owner) : nullptr;
  bool switched = false;
  // Without a frame there is nobody to switch, and g_lastView then stays as it was.
  if (view != g_lastView && frame != nullptr) {
    g_lastView = view;
    if (const auto switch_view = Shell_Hooks().switch_view; switch_view != nullptr) {
      switch_view(frame, view);
      switched = true;
    }
    if (c->kind != kFindKindIndividual && view == 2) v.current = c->scopeInd;
  }
  // Read after the switch, because a switch that calls FindDlg_Command can put a new owner into
  // the context.
  HWND owner = c->owner;
  if (owner == nullptr) return;
  const std::uint32_t f = v.fieldCode;
  if (c->kind == kFindKindObject) {
    SendMessage(owner, kMsgFindShowObject, f, v.current);
  } else if (Field_GetRecordClass(c->file, f) == kRecordClassMarriage) {
    // Prefers the marriage that met the criterion, then the individual's preferred one. With
    // neither, the individual is shown at the name.
    std::uint32_t m = Search_FirstMatchingMarriage(v.current);
    if (m == 0) m = Ind_GetPreferredMarriage(c->file, v.current);
    if (m != 0) {
      // The current individual may be either spouse, and the message tells the view on which side
      // the match stands.
      const bool husband = Mrg_GetLink(c->file, m, MRG_HUSBAND, 1) == v.current;
      SendMessage(owner, husband ? kMsgFindShowMarriageHusband : kMsgFindShowMarriageWife, f, m);
    } else {
      SendMessage(owner, kMsgFindShowIndividual, IND_NAME, v.current);
    }
  } else if (Field_GetRecordClass(c->file, f) == kRecordClassIndividual) {
    SendMessage(owner, kMsgFindShowIndividual, f, v.current);
  } else {
    SendMessage(owner, kMsgFindShowIndividual, IND_NAME, v.current);
  }
  // A view just switched to is painted at once instead of when the queue next runs empty.
  if (switched) {
    InvalidateRect(owner, nullptr, TRUE);
    UpdateWindow(owner);
  }
}

// Registers the deletion handler with the record layer. The hook brings no file, so the context's
// own is passed on, and a context without a file is skipped.
void FindDlg_Start() {
  Data_Hooks().FindDlg_OnRecordDeleted = [](SearchContext* context, std::uint32_t id) {
    if (context != nullptr && context->file != nullptr) {
      FindDlg_OnRecordDeleted(context, context->file, id);
    }
  };
}
