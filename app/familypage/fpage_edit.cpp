// Storing what was typed on the Family Page, creating the people and marriages it names, and
// the page's Undo. Every change is one step of the family file's undo; the page copies its own
// record when a step begins so that undoing the step also brings back the couple it showed.
#include "app/familypage/fpage_edit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/familypage/fast_field.h"
#include "app/familypage/fast_field_lists.h"
#include "app/familypage/merge_two.h"
#include "app/names/stored_name.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/reports/find_error.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/internet/submit_hint.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/win/caret.h"
#include "platform/win/combo_box.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStringBurialLabel = 18506;  // the label of the burial fact
// The default of [Options] OMSSubmitHint, as a number.
constexpr unsigned kStringSubmitHintDefault = 1944;
// The main window's Contribute command, which the submission hint leads to.
constexpr int kCmdContribute = 111;

FamilyFile* file_of(const FamPageState* r) { return FamPage_File(r); }

bool is_child_name(int id) { return id == 170 || id == 180 || id == 190 || id == 200; }
bool is_name_field(int id) {
  return id == kFpHusbandName || id == kFpWifeName || is_child_name(id);
}

int who_of(int id) { return FamPage_WhoOf(id); }

std::uint8_t link_byte(FamPageState* r) {
  return ParentLink_Make(r->nextFatherRel & 7, r->nextMotherRel & 7, 0, 0);
}

void link_child(FamPageState* r, std::uint32_t child) {
  Mrg_InsertChild(file_of(r), r->marriage, link_byte(r), child, 0, 0);
  r->nextFatherRel = r->nextMotherRel = 1;
}

void set_modify(HWND edit, bool on) { SendMessage(edit, EM_SETMODIFY, on ? 1 : 0, 0); }

// The couple, children and typing state of the record, without its windows, fonts and copies:
// what a copy brings back when a step is undone. The handles stay those of the page as it is.
void restore_page(FamPageState* r, const FamPageState* copy) {
  r->marriage = copy->marriage;
  r->husband = copy->husband;
  r->wife = copy->wife;
  r->loneChild = copy->loneChild;
  r->firstChild = copy->firstChild;
  r->childCount = copy->childCount;
  r->focusId = copy->focusId;
  r->focusTextLen = copy->focusTextLen;
  r->fieldUndoToggle = copy->fieldUndoToggle;
  r->editedId = copy->editedId;
  r->prevEditedId = copy->prevEditedId;
  std::memcpy(r->textBeforeEdit, copy->textBeforeEdit, sizeof r->textBeforeEdit);
  std::memcpy(r->textAtFocus, copy->textAtFocus, sizeof r->textAtFocus);
  r->undoOp = copy->undoOp;
  r->lastSaved = copy->lastSaved;
  r->keepRelations = copy->keepRelations;
  r->nextFatherRel = copy->nextFatherRel;
  r->nextMotherRel = copy->nextMotherRel;
}

void copy_record(FamPageState* to, const FamPageState* from) {
  if (to == nullptr || to == from) return;
  FamPageState* keep_before = from->snapBefore;
  FamPageState* keep_undo = from->snapUndo;
  std::memcpy(static_cast<void*>(to), from, sizeof *to);
  to->snapBefore = keep_before;
  to->snapUndo = keep_undo;
}

void rebuild(FamPageState* r) {
  r->busy = 1;
  SendMessage(r->hwndPage, kMsgViewRebuild, 0, 0);
  if (HWND field = GetDlgItem(r->hwndPage, r->focusId)) {
    PostMessage(r->hwndPage, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
  }
  r->busy = 0;
}

// A marriage for a typed partner or child when none is shown but someone it would link is.
void make_marriage_if_needed(FamPageState* r, bool wanted) {
  if (r->marriage != 0 || !wanted) return;
  r->marriage = Fam_NewMarriage(file_of(r));
}

// A new husband or wife in the empty place, with the marriage when the other partner or a lone
// child is shown.
std::uint32_t new_partner(FamPageState* r, bool husband) {
  const std::uint32_t made = Fam_NewIndividual(file_of(r), husband ? kSexMale : kSexFemale);
  (husband ? r->husband : r->wife) = made;
  make_marriage_if_needed(r, (husband ? r->wife : r->husband) != 0 || r->loneChild != 0);
  return made;
}

// A new child after the children shown: linked into the marriage (made when a partner or a lone
// child is shown, the lone child linked first), else the lone child of an empty couple. Its sex
// is unknown until the user types it into the row's sex field: a name alone does not say it.
std::uint32_t new_child(FamPageState* r) {
  FamilyFile* file = file_of(r);
  const std::uint32_t made = Fam_NewIndividual(file, kSexUnknown);
  make_marriage_if_needed(r, r->husband != 0 || r->wife != 0 || r->loneChild != 0);
  if (r->marriage != 0) {
    if (r->loneChild != 0 && Mrg_GetChildCount(file, r->marriage) == 0) {
      link_child(r, r->loneChild);
    }
    link_child(r, made);
    if (r->loneChild == 0) r->loneChild = Mrg_GetChild(file, r->marriage, 1);
  } else {
    r->loneChild = made;
    r->firstChild = 1;
  }
  ++r->childCount;
  return made;
}

// Creates the person of an empty name slot (step 3 of storing). Returns the person made.
std::uint32_t create_for_slot(FamPageState* r, int id) {
  const int who = who_of(id);
  std::uint32_t made = 0;
  if (who == kWhoHusband || who == kWhoWife) {
    const bool husband = who == kWhoHusband;
    FamPage_EndEdit(r, husband ? kFpOpNewHusband : kFpOpNewWife, false, true);
    made = new_partner(r, husband);
  } else {
    FamPage_EndEdit(r, kFpOpNewChild, false, true);
    made = new_child(r);
    r->busy = 1;
    if (HWND sex = GetDlgItem(r->hwndPage, id + 1)) {
      // As the page fills it: an unknown sex shows nothing.
      SetWindowText(sex, "");
      SendMessage(sex, EM_SETSEL, 0, -1);
    }
    r->busy = 0;
  }
  r->lastSaved = made;
  const std::uint32_t shown = who == kWhoHusband || who == kWhoWife ? made : r->loneChild;
  FamPage_PushHistory(r, shown, r->marriage);
  return made;
}

// The sex field holds one letter, the first of the sex's keyword: the letter typed stands for the
// keyword it begins, which is what the record layer reads. Anything else is left as typed.
void sex_from_letter(char* text, std::size_t size) {
  if (text[0] == '\0' || text[1] != '\0') return;
  for (const FldValueEntry& row : FldValue_Table(FldValueTable::kSex)) {
    const char* keyword = FldValue_SexText(row.value, 0);
    if (keyword[0] != '\0' &&
        Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, text, 1, keyword, 1) == 0) {
      std::snprintf(text, size, "%s", keyword);
      return;
    }
  }
}

bool program_active() {
  HWND active = GetActiveWindow();
  return active != nullptr;
}

}  // namespace

FamilyFile* FamPage_File(const FamPageState* r) {
  return r != nullptr && r->owner != nullptr ? r->owner->file : nullptr;
}

int FamPage_WhoOf(int id) {
  const FamPageControl* row = FamPage_Control(id);
  return row != nullptr ? row->who : kWhoNone;
}

int FamPage_FieldIsBlank(HWND page, int id) {
  HWND field = GetDlgItem(page, id);
  if (field == nullptr) return 1;
  char text[kFactEntryTextSize] = {};
  GetWindowText(field, text, static_cast<int>(sizeof text));
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c != ' ' && *c != '\t') return 0;
  }
  if (text[0] != '\0') SetWindowText(field, "");
  return 1;
}

int FamPage_EndEdit(FamPageState* r, int op, bool only_after_undo, bool begin_step) {
  FamilyFile* file = file_of(r);
  if (only_after_undo) {
    const std::uint32_t mode = file != nullptr ? DB_GetMode(file) : kModeClean;
    if (mode != kModeUndone && mode != kModeRedone && mode != kModeMaintenance) return 0;
  } else {
    r->editedId = 0;
    copy_record(r->snapBefore, r);
  }
  if (begin_step && file != nullptr) {
    const std::int32_t was = r->saving;
    r->saving = 1;
    Undo_Begin(file, op);
    r->saving = was;
  }
  r->undoOp = static_cast<std::uint16_t>(op);
  if (r->snapBefore != nullptr) r->snapBefore->undoOp = r->undoOp;
  if (r->snapUndo != nullptr) r->snapUndo->undoOp = r->undoOp;
  return 1;
}

int FamPage_DropEmptyFact(FamPageState* r, int id, std::uint32_t code, std::uint32_t ind,
                          std::uint32_t mrg) {
  FamilyFile* file = file_of(r);
  HWND field = GetDlgItem(r->hwndPage, id);
  char text[kFactEntryTextSize] = {};
  if (field != nullptr) GetWindowText(field, text, static_cast<int>(sizeof text));
  if (text[0] != '\0' || code == 0) return 0;
  static constexpr int kDates[] = {112, 118, 124, 141, 147, 153, 172, 182, 192, 202, 159};
  static constexpr int kPlaces[] = {114, 120, 126, 143, 149, 155, 165};
  bool date = false;
  bool place = false;
  for (int d : kDates) date = date || d == id;
  for (int p : kPlaces) place = place || p == id;
  if (!date && !place) return 0;
  if ((mrg != 0) != (id == 159 || id == 165)) return 0;
  const FIELDCODE other =
      Field_FactPart(file, static_cast<FIELDCODE>(code), date ? kValueTextLine : kValueDate);
  const FIELDCODE citations =
      Field_FactPart(file, static_cast<FIELDCODE>(code), kValueCitationList);
  if (other == 0 || other == kNoSuchFact) return 0;
  const char* other_text =
      mrg != 0 ? Mrg_GetFactText(file, mrg, other, 0) : Ind_GetFactText(file, ind, other, 0);
  if (other_text[0] != '\0') return 0;
  if (citations != 0 && citations != kNoSuchFact) {
    const std::uint16_t cited = mrg != 0 ? Mrg_FieldCitationCount(file, mrg, citations, 0)
                                         : Ind_FieldCitationCount(file, ind, citations, 0);
    if (cited != 0) return 0;
  }
  const FIELDCODE date_code = date ? static_cast<FIELDCODE>(code) : other;
  const std::uint16_t values = mrg != 0 ? Fact_ValueCount(file, 0, mrg, date_code)
                                        : Fact_ValueCount(file, ind, 0, date_code);
  if (values > 1 && MsgBox_StringIdExt(r->hwndPage, kStringRemoveFirstValue, 0,
                                       MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
    return 1;
  }
  Undo_Begin(file, kUndoOpRemoveFact);
  if (mrg != 0) {
    Fact_MrgDeleteValue(file, mrg, date_code, 0);
  } else {
    Fact_IndDeleteValue(file, ind, date_code, 0);
  }
  return 1;
}

void FamPage_SettleLinks(FamPageState* r) {
  FamilyFile* file = file_of(r);
  if (file == nullptr || r->marriage == 0) return;
  const std::uint32_t m = r->marriage;
  const auto attach = [&](std::uint32_t person, bool husband) {
    if (person == 0 || (husband ? Mrg_GetHusband(file, m) : Mrg_GetWife(file, m)) != 0) return;
    // A child with other parents keeps this partner as a step-parent unless it is the natural
    // one.
    const std::uint32_t n = Mrg_GetChildCount(file, m);
    for (std::uint32_t i = 1; i <= n; ++i) {
      const std::uint32_t child = Mrg_GetChild(file, m, i);
      if (Ind_GetParentsCount(file, child) < 2) continue;
      const std::uint32_t natural =
          husband ? Ind_GetFather(file, child, 1) : Ind_GetMother(file, child, 1);
      if (natural == person) continue;
      const std::uint32_t at = Ind_FindParents(file, m, child);
      if (at == 0) continue;
      const ParentLink link = Ind_GetParentLink(file, child, at);
      std::uint8_t b = link.relation;
      const int rel = husband ? ParentLink_FatherRelation(b) : ParentLink_MotherRelation(b);
      if (rel != 1) continue;
      b = husband ? ParentLink_Make(4, ParentLink_MotherRelation(b), ParentLink_FatherFlag(b),
                                    ParentLink_MotherFlag(b))
                  : ParentLink_Make(ParentLink_FatherRelation(b), 4, ParentLink_FatherFlag(b),
                                    ParentLink_MotherFlag(b));
      Ind_SetParentLink(file, child, at, m, b);
    }
    Fam_AttachSpouse(file, person, m, husband ? 1 : 0, 0);
  };
  attach(r->wife, false);
  attach(r->husband, true);
  if (r->loneChild != 0 && Mrg_GetChildCount(file, m) == 0) link_child(r, r->loneChild);
}

namespace {

// The unlikely-date check of the person whose birth, death or burial date was just stored, or of
// the husband and then the wife after the marriage date; each problem found is shown for
// correction when the file's preferences ask for the check.
void check_dates_after_entry(FamPageState* r, unsigned code) {
  FamilyFile* file = file_of(r);
  std::uint32_t people[2] = {0, 0};
  if (code == MRG_DATE_0 && r->marriage != 0) {
    people[0] = Mrg_GetHusband(file, r->marriage);
    people[1] = Mrg_GetWife(file, r->marriage);
  } else if (r->lastSaved != 0 &&
             (code == IND_DATE_0 || code == IND_DATE_1 ||
              code == Fact_FindCustomInd(file, String_Load(kStringBurialLabel), kValueDate))) {
    people[0] = r->lastSaved;
  }
  for (std::uint32_t person : people) {
    if (person != 0) FindError_CheckEntry(r->hwndPage, file, person, false, true);
  }
}

}  // namespace

int FamPage_SaveField(FamPageState* r, HWND edit, int id, bool interactive_flag) {
  FamilyFile* file = file_of(r);
  if (id == 0 || file == nullptr || r->hwndPage == nullptr) return 1;
  if (r->saving != 0) return 0;
  const FamPageControl* row = FamPage_Control(id);
  if (row == nullptr || row->kind != kFpEdit) return 1;
  HWND page = r->hwndPage;
  if (edit == nullptr) edit = GetDlgItem(page, id);
  if (edit == nullptr || SendMessage(edit, EM_GETMODIFY, 0, 0) == 0) return 1;
  const std::uint32_t code = FamPage_FieldCode(file, id);
  if (code == 0) {
    // A field without a fact in this file (the burial fields) stores nothing.
    set_modify(edit, false);
    return 1;
  }
  r->saving = 1;
  HideCaret(nullptr);
  FamPage_EndEdit(r, kFpOpSettle, true, true);
  const int who = row->who;
  bool created = false;
  bool blank = false;
  ErrorFrame frame;
  const ErrorCode failed = frame.Run([&] {
    const bool empty_slot = (id == kFpHusbandName && r->husband == 0) ||
                            (id == kFpWifeName && r->wife == 0) ||
                            (is_child_name(id) && FamPage_ChildAt(r, who) == 0 &&
                             !(r->marriage == 0 && who == kWhoChildRow1 && r->loneChild != 0));
    if (!empty_slot) return;
    if (FamPage_FieldIsBlank(page, id) != 0) {
      blank = true;
      return;
    }
    create_for_slot(r, id);
    created = true;
  });
  if (failed != 0) {
    ShowCaret(nullptr);
    r->saving = 0;
    if (failed != 303 && failed != 308) ErrorLongJmp(failed);
    ErrorClear();
    FamPage_Undo(r);
    return 0;
  }
  if (blank) {
    set_modify(edit, false);
    ShowCaret(nullptr);
    r->saving = 0;
    return 1;
  }
  // A store that made nobody is a step of its own, named as the typing it keeps: the step the
  // typing began in has no name, and a step that holds nothing yet (a deletion that found no
  // value, say) must not lend the typing its name.
  if (!created && (Undo_GetOp(file) == kFpOpSettle || DB_GetMode(file) == kModeClean)) {
    FamPage_EndEdit(r, kFpOpTyping, false, true);
  }
  FamPage_SettleLinks(r);
  int result = 1;
  const bool interactive = interactive_flag && r->interactive != 0 && program_active();
  char text[kFactEntryTextSize] = {};
  GetWindowText(edit, text, static_cast<int>(sizeof text));
  if (code == IND_SEX) sex_from_letter(text, sizeof text);
  char old_given[kNamePartSize] = {};
  char old_surname[kNamePartSize] = {};
  bool agreed = false;
  const std::uint32_t person = FamPage_PersonOf(r, who);
  std::uint32_t stored_person = 0;  // whose name or birth may now make a duplicate
  if (who == kWhoMarriage) {
    if (r->marriage != 0) {
      if (FamPage_DropEmptyFact(r, id, code, 0, r->marriage) == 0) {
        result = Mrg_SetFieldFromText(file, r->marriage, code, 0, text, page, interactive) != 0;
      }
      FamPage_Fill(r, kFillMarriage);
    }
  } else if ((who == kWhoHusband || who == kWhoWife ||
              (who >= kWhoChildRow1 && who <= kWhoChildRow4)) &&
             person != 0) {
    const bool child = who >= kWhoChildRow1;
    const int mask = child ? who : (who == kWhoHusband ? kFillHusband : kFillWife);
    if (FamPage_ConfirmNameChange(r, id, person, edit, interactive)) {
      agreed = true;
      char middle[kNamePartSize];
      char suffix[kNamePartSize];
      Ind_GetNameParts(file, person, 0, 0, 0, old_given, middle, old_surname, suffix);
      r->lastSaved = person;
      if (FamPage_DropEmptyFact(r, id, code, person, 0) == 0) {
        result = Ind_SetFieldFromText(file, person, code, 0, text, page, interactive) != 0;
      }
      if (result != 0 || interactive) FamPage_Fill(r, mask);
      if (result != 0 && child && code == IND_SEX) Ind_FixSpouseOrderAll(file, person);
      if (result != 0) stored_person = person;
    } else {
      if (interactive) FamPage_Fill(r, mask);
      result = 0;
    }
  }
  // After an interactive store the dates of the person just stored are checked (both spouses
  // after a marriage date), and the name checks after a name, which know titles by the page's
  // titles list: without it the page checks nothing.
  const bool check = result == 1 && interactive && r->titleKeys != nullptr;
  if (check) check_dates_after_entry(r, code);
  if (check && is_name_field(id) && r->lastSaved != 0) {
    FindError_CheckEntry(page, file, r->lastSaved, true, false, 0, r->titleKeys);
  }
  if ((created || agreed) && is_name_field(id) && result == 1) {
    // The name as typed, cut to the longest a name holds.
    char typed[kNamePartSize] = {};
    std::memcpy(typed, text, std::min(std::strlen(text), std::size_t{kNameMaxLength}));
    NameEdit_WarnSpouseSurname(page, file, r->lastSaved, code, typed, old_surname, 0);
    NameEdit_WarnGivenNames(page, file, r->lastSaved, code, old_given, 0);
  }
  // After the warnings about the stored name: a merge may take the person off the page.
  if (stored_person != 0) MergeInd_CheckDuplicates(r, id, stored_person);
  if (result == 1) {
    set_modify(edit, false);
    if (created) FamPage_UpdateEnabling(r);
  }
  if (is_name_field(id)) FamPage_RedrawTabs(r, who, false);
  ShowCaret(nullptr);
  r->saving = 0;
  if (created && FamPage_SubmitHintDue(file) &&
      OmsSubmit_HintDialog(r->hwndPage, 1, Ind_InUseCount(file)) == 1 && r->owner != nullptr) {
    PostMessage(r->owner->owner, WM_COMMAND, kCmdContribute, 0);
  }
  return result;
}

bool FamPage_SubmitHintDue(FamilyFile* file) {
  if (file == nullptr) return false;
  const std::uint32_t count = Ind_InUseCount(file);
  if (count == 0 || count % 100 != 0) return false;
  return Ini_GetBool("Options", "OMSSubmitHint",
                     std::atoi(String_Load(kStringSubmitHintDefault))) != 0;
}

int FamPage_SaveCurrent(FamPageState* r, bool interactive) {
  if (r == nullptr || r->hwndPage == nullptr || r->focusId == 0) return 1;
  return FamPage_SaveField(r, nullptr, r->focusId, interactive);
}

std::uint32_t FamPage_NewForFocus(FamPageState* r) {
  if (file_of(r) == nullptr || r->focusId == 0) return 0;
  const int who = who_of(r->focusId);
  const std::uint32_t made =
      who == kWhoHusband || who == kWhoWife ? new_partner(r, who == kWhoHusband) : new_child(r);
  r->lastSaved = made;
  FamPage_SettleLinks(r);
  return made;
}

void FamPage_Undo(FamPageState* r) {
  FamilyFile* file = file_of(r);
  if (file == nullptr) return;
  if (r->editedId != 0 && DB_GetMode(file) == kModeClean) {
    FamPage_UndoTyping(r);
    return;
  }
  if (Undo_GetOp(file) == r->undoOp && DB_GetMode(file) != kModeUndone) {
    copy_record(r->snapUndo, r);
  }
  Undo_Toggle(file);
  if (Undo_GetOp(file) == r->undoOp) {
    const FamPageState* copy = DB_GetMode(file) == kModeRedone ? r->snapUndo : r->snapBefore;
    if (copy != nullptr) restore_page(r, copy);
    r->saving = 0;
  }
  if (r->hwndPage != nullptr) rebuild(r);
  r->editedId = 0;
}

void FamPage_UndoTyping(FamPageState* r) {
  if (r->hwndPage == nullptr || r->editedId == 0) return;
  HWND page = r->hwndPage;
  r->busy = 1;
  if (HWND field = GetDlgItem(page, r->editedId)) {
    char now[sizeof r->textBeforeEdit] = {};
    GetWindowText(field, now, static_cast<int>(sizeof now));
    SetWindowText(field, r->textBeforeEdit);
    std::memcpy(r->textBeforeEdit, now, sizeof now);
    set_modify(field, true);
  }
  // The completion the current field offered is gone with the text: so is its trash button.
  const FamPageControl* current = FamPage_Control(r->focusId);
  if (current != nullptr && current->kind == kFpEdit) {
    FastField_RemoveTrashButton(GetDlgItem(page, r->focusId));
  }
  r->fieldUndoToggle = r->fieldUndoToggle != 0 ? 0 : 1;
  const int target =
      r->focusId == r->editedId && r->prevEditedId != 0 ? r->prevEditedId : r->editedId;
  if (target != r->focusId) r->prevEditedId = r->focusId;
  const FamPageState* before = r->snapBefore;
  if (before == nullptr ||
      (before->firstChild == r->firstChild && before->childCount == r->childCount)) {
    if (target != r->focusId) {
      PostMessage(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(page, target)), TRUE);
    }
  } else {
    const int edited = r->editedId;
    char typed[sizeof r->textBeforeEdit];
    std::memcpy(typed, r->textBeforeEdit, sizeof typed);
    restore_page(r, before);
    r->editedId = edited;
    std::memcpy(r->textBeforeEdit, typed, sizeof typed);
    r->saving = 0;
    rebuild(r);
    copy_record(r->snapBefore, r);
  }
  r->busy = 0;
}

namespace {

// Typing after a surname offered to a new child: a character that is the next one of the offer
// steps over it, so that typing the whole name ("Thomas Smith") does not give the surname twice;
// any other character goes in before the offer, which stays whole after the caret (a middle
// name typed after the blank, say). Anything but one character typed at the caret ends it.
void follow_offer(FamPageState* r, HWND field, const char* text, int before) {
  const int offer_length = static_cast<int>(std::strlen(r->offer));
  if (offer_length == 0) return;
  const int length = static_cast<int>(std::strlen(text));
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const int caret = static_cast<int>(end);
  const char* rest = r->offer + r->offerMatched;
  const bool typed_one = start == end && length == before + 1 &&
                         caret == r->offerAt + r->offerMatched + 1 &&
                         std::strcmp(text + caret, rest) == 0;
  if (!typed_one) {
    r->offer[0] = '\0';
    return;
  }
  const auto typed = static_cast<unsigned char>(text[caret - 1]);
  std::string now = text;
  if (std::tolower(typed) == std::tolower(static_cast<unsigned char>(*rest))) {
    // The offer's own character stays (its case too); the caret moves past it.
    now.erase(static_cast<std::size_t>(caret - 1), 1);
    ++r->offerMatched;
  } else {
    now.insert(static_cast<std::size_t>(caret), r->offer,
               static_cast<std::size_t>(r->offerMatched));
    r->offerAt = caret;
    r->offerMatched = 0;
  }
  if (now != text) {
    r->busy = 1;
    SetWindowText(field, now.c_str());
    SendMessage(field, EM_SETSEL, static_cast<WPARAM>(caret), caret);
    set_modify(field, true);
    r->busy = 0;
  }
  r->focusTextLen = static_cast<int>(now.size());
  if (r->offerMatched == offer_length) r->offer[0] = '\0';
}

}  // namespace

void FamPage_OnFieldChange(FamPageState* r, int id) {
  FamilyFile* file = file_of(r);
  if (file == nullptr || r->busy != 0 || r->saving != 0 || id != r->focusId) return;
  const FamPageControl* row = FamPage_Control(id);
  if (row == nullptr || row->kind != kFpEdit) return;
  HWND page = r->hwndPage;
  if (r->editedId != id) {
    if (DB_GetMode(file) != kModeClean) FamPage_EndEdit(r, kFpOpSettle, false, true);
    r->fieldUndoToggle = 1;
    r->editedId = id;
    r->prevEditedId = 0;
    std::memcpy(r->textBeforeEdit, r->textAtFocus, sizeof r->textBeforeEdit);
    copy_record(r->snapBefore, r);
  }
  if (!is_name_field(id)) return;
  const int who = row->who;
  const bool child = is_child_name(id);
  if (child) {
    // The surname offered for a new child on its first letter.
    char text[kFactEntryTextSize] = {};
    GetWindowText(GetDlgItem(page, id), text, static_cast<int>(sizeof text));
    const int length = static_cast<int>(std::strlen(text));
    const int before = r->focusTextLen;
    r->focusTextLen = length;
    follow_offer(r, GetDlgItem(page, id), text, before);
    if (length == 1 && before == 0 && FamPage_ChildAt(r, who) == 0 &&
        FastField_IsEnabled(file, IND_NAME)) {
      std::uint32_t source = r->husband != 0 ? r->husband : r->wife;
      if (r->marriage != 0 && r->childCount != 0 && !(who == kWhoChildRow1 && r->firstChild == 1)) {
        source = Mrg_GetChild(file, r->marriage, 1);
      } else if (r->marriage == 0 && r->loneChild != 0 && who == kWhoChildRow1 + 1) {
        source = r->loneChild;
      }
      char surname[kNamePartSize] = {};
      if (source != 0) {
        char first[kNamePartSize];
        char middle[kNamePartSize];
        char suffix[kNamePartSize];
        Ind_GetNameParts(file, source, 0, 0, 0, first, middle, surname, suffix);
      }
      if (surname[0] != '\0') {
        char offered[kFactEntryTextSize];
        std::snprintf(offered, sizeof offered, "%c %s", text[0], surname);
        offered[kNameMaxLength] = '\0';
        HWND field = GetDlgItem(page, id);
        r->busy = 1;
        SetWindowText(field, offered);
        SendMessage(field, EM_SETSEL, 1, 1);
        set_modify(field, true);
        r->busy = 0;
        r->focusTextLen = static_cast<int>(std::strlen(offered));
        std::snprintf(r->offer, sizeof r->offer, "%.*s", int(sizeof r->offer - 1), offered + 1);
        r->offerAt = 1;
        r->offerMatched = 0;
      }
    }
    if (FamPage_ChildAt(r, who) != 0) return;
  } else if (FamPage_PersonOf(r, who) != 0) {
    return;
  }
  const bool blank = [&] {
    char text[kFactEntryTextSize] = {};
    GetWindowText(GetDlgItem(page, id), text, static_cast<int>(sizeof text));
    for (const char* c = text; *c != '\0'; ++c) {
      if (*c != ' ') return false;
    }
    return true;
  }();
  if (who == kWhoHusband || who == kWhoWife) {
    const bool husband = who == kWhoHusband;
    FamPage_EnableRange(page, !blank, husband ? 105 : 134, husband ? 128 : 157, r);
    if (!blank) FamPage_UpdateToolbar(r, true);
    const std::uint32_t other = husband ? r->wife : r->husband;
    if (r->marriage == 0) {
      FamPage_EnableRange(page, !blank && (other != 0 || r->loneChild != 0), 158, 169, r);
      if (other != 0) {
        const bool on = !blank || Ind_GetMarriageCount(file, other) != 0;
        FamPage_EnableRange(page, on, husband ? 136 : 107, husband ? 137 : 108, r);
      }
    }
  } else {
    FamPage_UpdateChildRows(r, r->childCount + (blank ? 0 : 1));
    if (r->marriage == 0) {
      FamPage_EnableRange(page, !blank && (r->husband != 0 || r->wife != 0 || r->loneChild != 0),
                          158, 169, r);
    }
  }
  if (r->marriage == 0) {
    HWND status = GetDlgItem(page, kFpStatusBox);
    SendMessage(status, CB_SETCURSEL, IsWindowEnabled(status) ? 1 : static_cast<WPARAM>(-1), 0);
  }
}

void FamPage_OnStatusChange(FamPageState* r) {
  FamilyFile* file = file_of(r);
  if (file == nullptr || r->marriage == 0 || r->busy != 0) return;
  // A step of its own, as typing begins one: left in the pending step, the kind would be undone
  // together with whatever that step made (the wife typed a moment before, say).
  FamPage_EndEdit(r, kFpOpSettle, DB_GetMode(file) == kModeClean, true);
  HWND status = GetDlgItem(r->hwndPage, kFpStatusBox);
  const LRESULT at = SendMessage(status, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  char text[kFactEntryTextSize] = {};
  SendMessage(status, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  Mrg_SetFieldFromText(file, r->marriage, MRG_KIND, 0, text, r->hwndPage, 1);
  FamPage_UpdateLabels(r);
}
