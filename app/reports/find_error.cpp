#include "app/reports/find_error.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/prefs.h"
#include "app/records/fact_display.h"
#include "app/records/fact_entry.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/reports/field_search.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kTemplate = "GVXDLGDATAERROR";
constexpr std::uint16_t kDialogTag = 0x4544;
constexpr UINT kMsgRebuild = 2025;  // the opening window shows the corrected data again

// Controls.
constexpr int kMessage = 1000;
constexpr int kFirstLayoutControl = 1010;
constexpr int kLastLayoutControl = 1029;
constexpr int kAutoFix = 1050;
constexpr int kIgnoreError = 1051;
constexpr int kHelpContext = 7501;

// Strings.
constexpr unsigned kStringCaptionScan = 2726;
constexpr unsigned kStringCaptionEntry = 2727;
constexpr unsigned kStringEntryOk = 2741;
constexpr unsigned kStringEntryCancel = 2742;
constexpr unsigned kStringScanNext = 2743;
constexpr unsigned kStringScanClose = 2744;
constexpr unsigned kStringAutoFix = 2750;

// The date checks of stage 1, in the order they run.
constexpr std::uint16_t kDateCodes[] = {
    kCheckTooOld,         kCheckDiedBeforeBorn,  kCheckBuriedBeforeBorn, kCheckBuriedBeforeDied,
    kCheckMotherTooOld,   kCheckAfterMotherDied, kCheckAfterFatherDied,  kCheckParentTooYoung,
    kCheckFatherTooYoung, kCheckMarriedTooYoung, kCheckMarriedAfterDeath};
constexpr std::uint16_t kDateCodeCount = sizeof kDateCodes / sizeof kDateCodes[0];

// What the dialog shows for each date kind: the code it comes from, the layout (3: name and two
// dates; 4: the individual, a date, the parent and the parent's date), the message and labels.
struct DateKind {
  std::uint32_t kind;
  std::uint16_t code;
  int layout;
  unsigned message;
  unsigned labels[4];
};
constexpr DateKind kDateKinds[] = {
    {11, kCheckAfterMotherDied, 4, 2719, {2734, 2737, 2735, 2738}},
    {12, kCheckAfterFatherDied, 4, 2720, {2734, 2737, 2736, 2738}},
    {13, kCheckDiedBeforeBorn, 3, 2721, {2739, 2737, 2738, 0}},
    {14, kCheckBuriedBeforeBorn, 3, 2148, {2739, 2737, 2150, 0}},
    {15, kCheckBuriedBeforeDied, 3, 2149, {2739, 2738, 2150, 0}},
    {16, kCheckTooOld, 3, 2722, {2739, 2737, 2738, 0}},
    {17, kCheckMotherTooOld, 4, 2723, {2734, 2737, 2735, 2737}},
    {18, kCheckFatherTooOld, 4, 2786, {2734, 2737, 2736, 2737}},
    {19, kCheckParentTooYoung, 4, 2784, {2734, 2737, 2735, 2737}},
    {20, kCheckFatherTooYoung, 4, 2785, {2734, 2737, 2736, 2737}},
    {21, kCheckMarriedAfterDeath, 3, 2787, {2739, 2738, 2788, 0}},
    {22, kCheckMarriedTooYoung, 3, 2789, {2739, 2737, 2788, 0}},
};

const DateKind* date_kind_of_code(std::uint16_t code) {
  for (const DateKind& k : kDateKinds) {
    if (k.code == code) return &k;
  }
  return nullptr;
}
const DateKind* date_kind(std::uint32_t kind) {
  for (const DateKind& k : kDateKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

// The dialog's record.
struct DataErrorDlgState {
  std::uint16_t tag = kDialogTag;
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
  HWND opener = nullptr;
  int mode = 1;  // 0 a scan of the file, 1 one individual
  int focusId = 0;
  FindErrorState* scan = nullptr;
};

DataErrorDlgState* record_of(HWND dialog) {
  auto* s = reinterpret_cast<DataErrorDlgState*>(GetWindowLongPtr(dialog, DWLP_USER));
  return s != nullptr && s->tag == kDialogTag ? s : nullptr;
}

std::string date_text(FamilyFile* file, PackedDate date) {
  char buffer[kFindErrorTextSize] = {};
  DateToString(file, date, buffer, sizeof buffer);
  return buffer;
}

void put(char (&text)[kFindErrorTextSize], const std::string& value) {
  std::snprintf(text, sizeof text, "%s", value.c_str());
}

std::string name_of(FamilyFile* file, std::uint32_t individual) {
  return individual != 0 ? Ind_FormatName(file, individual, 0, 0, 1, 0) : "";
}

// The natural parent of one side (female: the mother) in the individual's parent families.
std::uint32_t natural_parent(FamilyFile* file, std::uint32_t individual, bool mother,
                             std::uint32_t* family) {
  const std::uint32_t n = Ind_GetParentsCount(file, individual);
  for (std::uint32_t i = 1; i <= n; ++i) {
    const ParentLink link = Ind_GetParentLink(file, individual, i);
    const int relation = mother ? ParentLink_MotherRelation(link.relation)
                                : ParentLink_FatherRelation(link.relation);
    if (relation != kRelationNatural) continue;
    const std::uint32_t parents = link.mrg;
    const std::uint32_t parent = mother ? Mrg_GetWife(file, parents) : Mrg_GetHusband(file, parents);
    if (parent == 0) continue;
    *family = parents;
    return parent;
  }
  return 0;
}

bool has_date(PackedDate date) { return date_low(date) != kDateEmptyLow; }

int on_problem(FamilyFile*, std::uint32_t, std::uint32_t related, const CheckResult& result,
               void* data) {
  auto* state = static_cast<FindErrorState*>(data);
  const DateKind* kind = date_kind_of_code(result.code);
  if (state->kind != 0 || kind == nullptr) return 0;
  state->kind = kind->kind;
  state->firstDate = result.firstDate;
  state->secondDate = result.secondDate;
  if (result.code == kCheckMarriedTooYoung || result.code == kCheckMarriedAfterDeath) {
    state->marriage = related;
  } else if (related != 0) {
    state->related = related;
  }
  return 0;
}

// One date check of stage 1 on the state's individual; a problem sets the state's kind.
void run_date_check(FindErrorState* s, std::uint16_t code) {
  FamilyFile* file = s->file;
  const std::uint32_t ind = s->individual;
  const std::uint16_t one[] = {code};
  switch (code) {
    case kCheckTooOld:
    case kCheckDiedBeforeBorn:
      if (has_date(Ind_GetFactDateEx(file, ind, IND_DATE_1, 0))) {
        FieldSearch_MatchDates(file, ind, one, 1, on_problem, s);
      }
      break;
    case kCheckBuriedBeforeBorn:
    case kCheckBuriedBeforeDied:
      if (has_date(FieldSearch_BurialDate(file, ind))) {
        FieldSearch_MatchDates(file, ind, one, 1, on_problem, s);
      }
      break;
    case kCheckMotherTooOld:
    case kCheckAfterMotherDied:
    case kCheckAfterFatherDied:
    case kCheckParentTooYoung:
    case kCheckFatherTooYoung: {
      const bool mother = code == kCheckMotherTooOld || code == kCheckAfterMotherDied ||
                          code == kCheckParentTooYoung;
      std::uint32_t family = 0;
      const std::uint32_t parent = natural_parent(file, ind, mother, &family);
      if (parent == 0) break;
      const bool needs_death = code == kCheckAfterMotherDied || code == kCheckAfterFatherDied;
      const PackedDate date = Ind_GetFactDateEx(file, parent, needs_death ? IND_DATE_1 : IND_DATE_0, 0);
      if (has_date(date)) FieldSearch_MatchParent(file, family, parent, ind, one, 1, on_problem, s);
      break;
    }
    case kCheckMarriedTooYoung:
    case kCheckMarriedAfterDeath: {
      if (code == kCheckMarriedAfterDeath &&
          !has_date(Ind_GetFactDateEx(file, ind, IND_DATE_1, 0))) {
        break;
      }
      for (std::uint32_t i = Ind_GetMarriageCount(file, ind); i >= 1 && s->kind == 0; --i) {
        const std::uint32_t m = Ind_GetMarriage(file, ind, i);
        if (m != 0 && has_date(Mrg_GetFactDate(file, m, MRG_DATE_0))) {
          FieldSearch_MatchMarriage(file, m, ind, one, 1, on_problem, s);
        }
      }
      break;
    }
    default:
      break;
  }
}

// The texts the dialog shows for the problem found.
void fill_texts(FindErrorState* s) {
  const DateKind* kind = date_kind(s->kind);
  if (kind == nullptr) return;
  put(s->texts[0], name_of(s->file, s->individual));
  put(s->texts[1], date_text(s->file, s->firstDate));
  if (kind->layout == 4) {
    put(s->texts[2], name_of(s->file, s->related));
    put(s->texts[3], date_text(s->file, s->secondDate));
  } else {
    put(s->texts[2], date_text(s->file, s->secondDate));
    put(s->texts[3], "");
  }
}

// ---- The dialog.

void set_up(HWND dialog, DataErrorDlgState* d) {
  const FindErrorState* s = d->scan;
  const DateKind* kind = date_kind(s->kind);
  for (int id = kFirstLayoutControl; id <= kLastLayoutControl; ++id) {
    ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  }
  if (kind == nullptr) return;
  SetDlgItemText(dialog, kMessage, String_Load(kind->message));
  // Layout 3: 1016-1021, three label and value pairs; layout 4: 1022-1029, four.
  const int first = kind->layout == 3 ? 1016 : 1022;
  const int pairs = kind->layout == 3 ? 3 : 4;
  for (int p = 0; p < pairs; ++p) {
    const int label = first + 2 * p;
    SetDlgItemText(dialog, label, String_Load(kind->labels[p]));
    SetDlgItemText(dialog, label + 1, s->texts[p]);
    ShowWindow(GetDlgItem(dialog, label), SW_SHOW);
    ShowWindow(GetDlgItem(dialog, label + 1), SW_SHOW);
  }
  // The names are shown, not edited: the dates are what a date problem corrects.
  SendDlgItemMessage(dialog, first + 1, EM_SETREADONLY, 1, 0);
  if (kind->layout == 4) SendDlgItemMessage(dialog, first + 5, EM_SETREADONLY, 1, 0);
  d->focusId = first + 3;
  EnableWindow(GetDlgItem(dialog, kAutoFix), FALSE);
  SetDlgItemText(dialog, kAutoFix, String_Load(kStringAutoFix));
  CheckDlgButton(dialog, kIgnoreError, BST_UNCHECKED);
  char help[16];
  std::snprintf(help, sizeof help, "%lu", d->mode == 1 ? 17150000UL : 17160000UL);
  SetDlgItemText(dialog, kHelpContext, help);
  SetFocus(GetDlgItem(dialog, d->focusId));
}

// Stores one date typed in the dialog through the date field check; false when it refused.
bool store_date(HWND dialog, FindErrorState* s, int id, std::uint32_t individual, unsigned code,
                std::uint32_t marriage) {
  char text[kFactEntryTextSize] = {};
  GetDlgItemText(dialog, id, text, static_cast<int>(sizeof text));
  if (marriage != 0) {
    return Mrg_SetFieldFromText(s->file, marriage, MRG_DATE_0, 0, text, dialog, 1) != 0;
  }
  if (code == kNoSuchFact) return true;
  return Ind_SetFieldFromText(s->file, individual, code, 0, text, dialog, 1) != 0;
}

unsigned burial_code(FamilyFile* file) {
  return Fact_FindCustomInd(file, String_Load(18506), kValueDate);
}

// Applies the fields of a date problem: false keeps the dialog on the same problem.
bool apply(HWND dialog, DataErrorDlgState* d) {
  FindErrorState* s = d->scan;
  const std::uint32_t ind = s->individual;
  if (IsDlgButtonChecked(dialog, kIgnoreError) == BST_CHECKED) {
    Ind_SetFlag(s->file, ind, s->stage == 0 ? IND_IGNORENAMEERR : IND_IGNOREDATEERR, 1);
  }
  bool ok = true;
  switch (s->kind) {
    case 13:
    case 16:
      ok = store_date(dialog, s, 1019, ind, IND_DATE_0, 0) &&
           store_date(dialog, s, 1021, ind, IND_DATE_1, 0);
      break;
    case 14:
      ok = store_date(dialog, s, 1019, ind, IND_DATE_0, 0) &&
           store_date(dialog, s, 1021, ind, burial_code(s->file), 0);
      break;
    case 15:
      ok = store_date(dialog, s, 1019, ind, IND_DATE_1, 0) &&
           store_date(dialog, s, 1021, ind, burial_code(s->file), 0);
      break;
    case 22:
      ok = store_date(dialog, s, 1019, ind, IND_DATE_0, 0) &&
           store_date(dialog, s, 1021, ind, 0, s->marriage);
      break;
    case 21:
      ok = store_date(dialog, s, 1019, ind, IND_DATE_1, 0) &&
           store_date(dialog, s, 1021, ind, 0, s->marriage);
      break;
    case 11:
    case 12:
      ok = store_date(dialog, s, 1025, ind, IND_DATE_0, 0) &&
           store_date(dialog, s, 1029, s->related, IND_DATE_1, 0);
      break;
    default:
      if (s->kind >= 17 && s->kind <= 20) {
        ok = store_date(dialog, s, 1025, ind, IND_DATE_0, 0) &&
             store_date(dialog, s, 1029, s->related, IND_DATE_0, 0);
      }
      break;
  }
  if (!ok) return false;
  // The same check is not repeated at once.
  ++s->index;
  return true;
}

void on_init(HWND dialog, DataErrorDlgState* d) {
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(d));
  d->dialog = dialog;
  const bool entry = d->mode == 1;
  SetWindowText(dialog, String_Load(entry ? kStringCaptionEntry : kStringCaptionScan));
  SetDlgItemText(dialog, IDOK, String_Load(entry ? kStringEntryOk : kStringScanNext));
  SetDlgItemText(dialog, IDCANCEL, String_Load(entry ? kStringEntryCancel : kStringScanClose));
  set_up(dialog, d);
}

void rebuild_opener(DataErrorDlgState* d) {
  if (d->opener != nullptr && IsWindow(d->opener)) SendMessage(d->opener, kMsgRebuild, 0, 0);
}

}  // namespace

void FindError_Init(FamilyFile* file, FindErrorState* state) {
  state->file = file;
  if (state->single == 0) {
    state->individual = 0;
    const std::uint32_t limit = Ind_Limit(file);
    for (std::uint32_t n = 1; n < limit && state->individual == 0; ++n) {
      if (Ind_IsLive(file, n)) state->individual = n;
    }
  }
  state->stage = 0;
  state->index = 0;
  if (state->individual != 0 && Ind_GetFlag(file, state->individual, IND_IGNORENAMEERR) != 0) {
    state->stage = Ind_GetFlag(file, state->individual, IND_IGNOREDATEERR) != 0 ? 2 : 1;
  }
}

std::uint32_t FindError_Scan(FindErrorState* s) {
  s->kind = 0;
  s->related = 0;
  s->marriage = 0;
  for (auto& text : s->texts) text[0] = '\0';
  if (s->file == nullptr || s->individual == 0) return 0;
  while (s->stage < 2) {
    if (s->stage == 0) {
      // join (name checks): the surname, given-name and whole-name groups of the check library.
      s->stage = Ind_GetFlag(s->file, s->individual, IND_IGNOREDATEERR) != 0 ? 2 : 1;
      s->index = 0;
      continue;
    }
    if (s->checkDates == 0 || s->index >= kDateCodeCount) {
      s->stage = 2;
      break;
    }
    run_date_check(s, kDateCodes[s->index]);
    if (s->kind != 0) {
      fill_texts(s);
      return s->kind;
    }
    ++s->index;
  }
  // join (Find Error over the whole file): the next individual that is not deleted.
  return 0;
}

int FindError_Next(HWND window, FamilyFile* file, FindErrorState* state, bool start_undo) {
  if (file == nullptr || state == nullptr || state->individual == 0) return 0;
  state->single = 1;
  state->checkNames = Prefs_GetCheckNameErrors(file) != 0 ? state->checkNames : 0;
  state->checkDates = Prefs_GetCheckUnlikelyDates(file) != 0 ? state->checkDates : 0;
  if (state->checkNames == 0 && state->checkDates == 0) return 0;
  FindError_Init(file, state);
  if (FindError_Scan(state) == 0) return 0;
  if (start_undo) Undo_Begin(file, 0);
  DataErrorDlgState dialog;
  dialog.file = file;
  dialog.opener = window;
  dialog.mode = 1;
  dialog.scan = state;
  const INT_PTR result = GvxDlg_Box(kTemplate, window, nullptr, DataErrDlg_Proc,
                                    reinterpret_cast<LPARAM>(&dialog));
  return result == 1 ? 1 : 0;
}

void FindError_Reset(FindErrorState* state) { state->file = nullptr; }

INT_PTR DataErrDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    on_init(dialog, reinterpret_cast<DataErrorDlgState*>(lparam));
    return FALSE;
  }
  DataErrorDlgState* d = record_of(dialog);
  if (d == nullptr || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      // Find next (OK after data entry): the corrections go in, and the scan goes on.
      if (!apply(dialog, d)) return TRUE;
      rebuild_opener(d);
      if (FindError_Scan(d->scan) == 0) {
        EndDialog(dialog, 0);
      } else {
        set_up(dialog, d);
      }
      return TRUE;
    case IDCANCEL:
      // join (Find Error over the whole file): the question before the scan is left.
      rebuild_opener(d);
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}
