/*
 * Steps through the name and date checks one problem at a time and lets the user correct each in a
 * dialog, either across all live individuals or for one individual after data entry.
 * FindError_Scan holds its position as individual, stage (0 names, 1 dates, 2 done) and index, and
 * stops at the first problem with its kind, texts and AutoFix proposals in FindErrorState. The
 * dialog shows that state; OK stores the edited fields, moves the index on and scans again, so
 * FindError_Init must come before the first scan. Engine callbacks only record what was found, and
 * storing happens in the dialog's apply functions.
 */
#include "app/reports/find_error.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/name_format.h"
#include "app/names/name_key.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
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
#include "platform/win/code_page.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kTemplate = "GVXDLGDATAERROR";
constexpr const char* kOptionsTemplate = "GVXDLGFINDERROR";
constexpr std::uint32_t kTitleKeyVersion = 0x50002;
constexpr ErrorCode kErrNoTitles = 609;
constexpr UINT kMsgShowIndividual = 2033;  // the opening view shows a record
constexpr UINT kMsgShowFamily = 2034;
constexpr int kUndoOpNameChange = 53;
constexpr int kUndoOpFactChange = 76;
// Written into each DataErrorDlgState and tested by record_of, so that a pointer read back from
// the dialog is used only when it leads to this kind of record.
constexpr std::uint16_t kDialogTag = 0x4544;
constexpr UINT kMsgRebuild = 2025;  // the opening window shows the corrected data again

// Controls.
constexpr int kMessage = 1000;
constexpr int kFirstLayoutControl = 1010;
// set_up hides every id from 1010 to 1029 before it shows a layout, so a control added for a
// layout has to lie in this range or it stays visible for the next problem.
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
constexpr unsigned kStringUndoAutoFix = 2751;
constexpr unsigned kStringNoMoreErrors = 2752;
constexpr unsigned kStringStopQuestion = 2753;
constexpr unsigned kStringNameEmpty = 6000;

// Controls of the options dialog.
constexpr int kFindNames = 1060;
constexpr int kFindDates = 1061;
constexpr int kResetIgnored = 1063;

// The date checks of stage 1, in the order they run.
constexpr std::uint16_t kDateCodes[] = {
    kCheckTooOld,         kCheckDiedBeforeBorn,  kCheckBuriedBeforeBorn, kCheckBuriedBeforeDied,
    kCheckMotherTooOld,   kCheckAfterMotherDied, kCheckAfterFatherDied,  kCheckParentTooYoung,
    kCheckFatherTooYoung, kCheckMarriedTooYoung, kCheckMarriedAfterDeath};
// The end of stage 1: the scan's index runs from 0 to this count, 11 with the table above, and one
// step is one code.
constexpr std::uint16_t kDateCodeCount = sizeof kDateCodes / sizeof kDateCodes[0];

// The name check groups of stage 0, each one call of the engine.
constexpr std::uint16_t kNameGroup0[] = {514};
constexpr std::uint16_t kNameGroup1[] = {515, 770};
// Codes in one group share one step of the scan. Once a problem of this group has been dealt with,
// the scan resumes at the next group and the other eleven codes are not run again on that name.
constexpr std::uint16_t kNameGroup2[] = {516, 771, 772, 517, 518, 520,
                                         513, 775, 776, 769, 522, 521};
constexpr std::uint16_t kNameGroup3[] = {524, 778};
constexpr std::uint16_t kNameGroup4[] = {1025, 1026, 1027};
struct NameGroup {
  const std::uint16_t* codes;
  int count;
};
// The counts are written by hand and must match the arrays: 1 + 2 + 12 + 2 + 3 = 20 codes.
// FindError_Scan copies them into arrays of 24, so those have to grow if the groups pass that
// total.
constexpr NameGroup kNameGroups[] = {
    {kNameGroup0, 1}, {kNameGroup1, 2}, {kNameGroup2, 12}, {kNameGroup3, 2}, {kNameGroup4, 3}};
constexpr std::uint16_t kNameGroupCount = sizeof kNameGroups / sizeof kNameGroups[0];

// What the dialog shows for each kind: the layout (1 one value, 2 two, 3 a name and two dates,
// 4 the individual, a date, the parent and the parent's date), the message and the labels; for
// the date kinds the check they come from.
struct Kind {
  std::uint32_t kind;
  // Zero for the name kinds; their kind comes from DataError_NameKind, since one name code can
  // lead to different kinds.
  std::uint16_t code;
  int layout;
  unsigned message;
  unsigned labels[4];
};
// kind_of indexes this table with kind - 1, so the rows must stay in kind order from 1 without
// gaps: kind 13 is row 12. The label order follows the order in which set_up fills the controls.
constexpr Kind kKinds[] = {
    {1, 0, 1, 2709, {2728, 0, 0, 0}},
    {2, 0, 1, 2710, {2728, 0, 0, 0}},
    {3, 0, 2, 2711, {2728, 2731, 0, 0}},
    {4, 0, 1, 2712, {2728, 0, 0, 0}},
    {5, 0, 1, 2713, {2728, 0, 0, 0}},
    {6, 0, 2, 2714, {2729, 2730, 0, 0}},
    {7, 0, 1, 2715, {2728, 0, 0, 0}},
    {8, 0, 1, 2716, {2728, 0, 0, 0}},
    {9, 0, 1, 2717, {2728, 0, 0, 0}},
    {10, 0, 2, 2718, {2728, 2732, 0, 0}},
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

// The zero test keeps the name rows out, as they all carry code 0. Null for a code without a row,
// such as kCheckBeforeMarriage, and on_problem then drops the problem.
const Kind* date_kind_of_code(std::uint16_t code) {
  for (const Kind& k : kKinds) {
    if (k.code != 0 && k.code == code) return &k;
  }
  return nullptr;
}
// Null for 0 and for a number past the table, so a state without a problem needs no test of its
// own before the call.
const Kind* kind_of(std::uint32_t kind) {
  return kind >= 1 && kind <= sizeof kKinds / sizeof kKinds[0] ? &kKinds[kind - 1] : nullptr;
}
bool is_name_kind(std::uint32_t kind) { return kind >= 1 && kind < kDataErrorFirstDateKind; }

// The wait cursor for the length of a scope.
class ScanWaitCursor {
 public:
  ScanWaitCursor() : previous_(Cursor_Set(Cursor_Load(nullptr, IDC_WAIT))) {}
  ~ScanWaitCursor() { Cursor_Set(previous_); }
  // A copy would put the previous cursor back a second time, possibly while the original scope is
  // still at work.
  ScanWaitCursor(const ScanWaitCursor&) = delete;
  ScanWaitCursor& operator=(const ScanWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// The dialog's record.
struct DataErrorDlgState {
  std::uint16_t tag = kDialogTag;
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
  HWND opener = nullptr;
  int mode = 1;  // 0 a scan of the file, 1 one individual
  // The value control that set_up gives the focus to, chosen by layout.
  int focusId = 0;
  // These two carry the choices out of the options dialog; DataErrDlg_Run copies them to the
  // scan's checkNames and checkDates once that dialog is accepted.
  std::uint32_t findNames = 0;
  std::uint32_t findDates = 0;
  int autoFix = 0;  // 1 while the fields show AutoFix's proposal
  // Not owned: the state belongs to the caller and has to outlive the dialog, which reads it and
  // moves it on.
  FindErrorState* scan = nullptr;
};

// Null until WM_INITDIALOG has stored the pointer. Messages can reach a dialog procedure before
// that, and both procedures ignore them on a null record.
DataErrorDlgState* record_of(HWND dialog) {
  auto* s = reinterpret_cast<DataErrorDlgState*>(GetWindowLongPtr(dialog, DWLP_USER));
  return s != nullptr && s->tag == kDialogTag ? s : nullptr;
}

std::string date_text(FamilyFile* file, PackedDate date) {
  char buffer[kFindErrorTextSize] = {};
  DateToString(file, date, buffer, sizeof buffer);
  return buffer;
}

// Cuts a value that is too long to the size of the field and always ends it with a zero, so the
// texts in the state can go straight to the controls.
void put(char (&text)[kFindErrorTextSize], const std::string& value) {
  std::snprintf(text, sizeof text, "%s", value.c_str());
}

// Value 0 is the primary name and n the n-th further one, as in the engine. The result is a string
// of its own, so several names can be held side by side.
std::string name_of(FamilyFile* file, std::uint32_t individual, std::uint32_t value = 0) {
  if (individual == 0) return "";
  const char* name =
      Ind_FormatName(file, individual, 0, kNameFormatAsTyped, 1, static_cast<std::uint16_t>(value));
  return name != nullptr ? name : "";
}

std::string title_of(FamilyFile* file, std::uint32_t individual) {
  char16_t title[kTitleCells] = {};
  Ind_GetTitle(file, individual, IND_TITLE, title);
  return wide_to_ansi(title);
}

std::string aka_of(FamilyFile* file, std::uint32_t individual) {
  StoredName aka{};
  Ind_GetName(file, individual, IND_AKA, aka.bytes);
  if (Name_IsEmpty(&aka) != 0) return "";
  char out[kFindErrorTextSize] = {};
  Name_Format(&aka, nullptr, out, kNameCompareLimit, kNameFormatAsTyped, 0);
  return out;
}

// The natural parent of one side (female: the mother) in the individual's parent families.
std::uint32_t natural_parent(FamilyFile* file, std::uint32_t individual, bool mother,
                             std::uint32_t* family) {
  // Links are numbered from 1. A link that is not natural on the wanted side is passed over, as is
  // a family with no such parent, so the first natural parent actually present wins. The family is
  // written only when a parent is returned.
  const std::uint32_t n = Ind_GetParentsCount(file, individual);
  for (std::uint32_t i = 1; i <= n; ++i) {
    const ParentLink link = Ind_GetParentLink(file, individual, i);
    const int relation = mother ? ParentLink_MotherRelation(link.relation)
                                : ParentLink_FatherRelation(link.relation);
    if (relation != kRelationNatural) continue;
    const std::uint32_t parents = link.mrg;
    const std::uint32_t parent =
        mother ? Mrg_GetWife(file, parents) : Mrg_GetHusband(file, parents);
    if (parent == 0) continue;
    *family = parents;
    return parent;
  }
  return 0;
}

bool has_date(PackedDate date) { return date_low(date) != kDateEmptyLow; }

// Turns the engine's code into a dialog kind and keeps the two dates. The first problem wins: once
// kind is set later calls change nothing, which is why FindError_Scan clears it first.
int on_problem(FamilyFile*, std::uint32_t, std::uint32_t related, const CheckResult& result,
               void* data) {
  auto* state = static_cast<FindErrorState*>(data);
  const Kind* kind = date_kind_of_code(result.code);
  if (state->kind != 0 || kind == nullptr) return 0;
  state->kind = kind->kind;
  state->firstDate = result.firstDate;
  state->secondDate = result.secondDate;
  // For these two codes the engine's related number is a marriage, otherwise a parent. They go to
  // separate fields because show_record treats related as a person and apply_dates stores the
  // second date on the marriage.
  if (result.code == kCheckMarriedTooYoung || result.code == kCheckMarriedAfterDeath) {
    state->marriage = related;
  } else if (related != 0) {
    state->related = related;
  }
  return 0;
}

// A name problem: its kind and AutoFix's proposal. Never accepts the correction, so the engine
// leaves the name as it is; the user decides in the dialog.
int on_name_problem(FamilyFile* file, std::uint32_t individual, std::uint32_t,
                    const CheckResult& result, void* data) {
  auto* s = static_cast<FindErrorState*>(data);
  // Only the first problem with a kind is kept. A return before kind is set further down lets a
  // later code in the same engine call be the one reported.
  if (result.problem == 0 || s->kind != 0) return 0;
  const std::uint32_t kind = DataError_NameKind(result.code, result.problem);
  if (kind == 0) return 0;
  // The corrected pieces made into a name and formatted as the current name is shown.
  StoredName stored{};
  // The stored name is read again for the part the result lacks, the fenced mark. The two texts
  // are then replaced by the engine's corrected ones, and the name is rebuilt with its surname
  // still fenced if it was.
  Ind_GetNameEx(file, individual, IND_NAME, stored.bytes, static_cast<std::uint32_t>(s->nameValue));
  NamePieces pieces;
  NamePieces_FromName(stored, &pieces);
  std::snprintf(pieces.givenNames, sizeof pieces.givenNames, "%s", result.givenNames);
  std::snprintf(pieces.surname, sizeof pieces.surname, "%s", result.surname);
  StoredName corrected{};
  char proposal[kFindErrorTextSize] = {};
  // If the corrected pieces do not fit a name, the proposal stays empty. The problem is still
  // shown, but toggle_autofix then does nothing.
  if (NamePieces_ToName(pieces, &corrected)) {
    Name_Format(&corrected, nullptr, proposal, kNameCompareLimit, kNameFormatAsTyped, 0);
  }
  std::string second = result.extra;
  if (kind == 3 && !second.empty()) {
    // The title taken out of the name joins the title the individual has.
    const std::string title = title_of(file, individual);
    if (!title.empty()) second = title + " " + second;
    // The joined title needs a cell for its ending zero. If it does not fit, the problem is passed
    // over rather than offered with a cut title.
    if (second.size() >= kTitleCells) return 0;
  } else if (kind == 10 && !second.empty()) {
    const std::string aka = aka_of(file, individual);
    if (!aka.empty()) second = aka + " " + second;
    // A joined AKA may have at most kNameMaxLength - 1 characters; a longer one makes this problem
    // be passed over, as with the title.
    if (second.size() + 2 > static_cast<std::size_t>(kNameMaxLength + 1)) return 0;
  }
  s->kind = kind;
  // Kept so that FindError_Scan can find the group this code came from and resume after it.
  s->foundCode = result.code;
  put(s->proposals[0], proposal);
  put(s->proposals[1], second);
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
      // The engine can let today stand in for a missing death. Requiring a recorded death date
      // keeps someone without one from being reported as too old here.
      if (has_date(Ind_GetFactDateEx(file, ind, IND_DATE_1, 0))) {
        FieldSearch_MatchDates(file, ind, one, 1, on_problem, s);
      }
      break;
    case kCheckBuriedBeforeBorn:
    case kCheckBuriedBeforeDied:
      // As with the death above, a burial date must be recorded before the engine is asked to
      // compare it.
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
      // The two checks on a birth after a parent's death need the parent's death date; the three
      // on the parent's age need the birth date.
      const PackedDate date =
          Ind_GetFactDateEx(file, parent, needs_death ? IND_DATE_1 : IND_DATE_0, 0);
      if (has_date(date)) FieldSearch_MatchParent(file, family, parent, ind, one, 1, on_problem, s);
      break;
    }
    case kCheckMarriedTooYoung:
    case kCheckMarriedAfterDeath: {
      if (code == kCheckMarriedAfterDeath &&
          !has_date(Ind_GetFactDateEx(file, ind, IND_DATE_1, 0))) {
        break;
      }
      // Goes from the last marriage to the first and stops at the first problem, so one step
      // reports one marriage. A count of 0 skips the loop, and undated marriages are passed over.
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
  const Kind* kind = kind_of(s->kind);
  if (kind == nullptr) return;
  if (is_name_kind(s->kind)) {
    put(s->texts[0], name_of(s->file, s->individual, static_cast<std::uint32_t>(s->nameValue)));
    if (s->kind == 3) put(s->texts[1], title_of(s->file, s->individual));
    if (s->kind == 10) put(s->texts[1], aka_of(s->file, s->individual));
    return;
  }
  // Date problems show the primary name, whatever name value was checked, because the name here
  // only identifies the person.
  put(s->texts[0], name_of(s->file, s->individual));
  put(s->texts[1], date_text(s->file, s->firstDate));
  // Layout 4 puts the parent's name in slot 2 and the parent's date in slot 3; layout 3 has the
  // second date in slot 2. apply_dates picks its slots by the same rule.
  if (kind->layout == 4) {
    put(s->texts[2], name_of(s->file, s->related));
    put(s->texts[3], date_text(s->file, s->secondDate));
  } else {
    put(s->texts[2], date_text(s->file, s->secondDate));
    put(s->texts[3], "");
  }
}

// Where a scan starts on an individual: past the checks the individual's flags ignore.
std::uint16_t first_stage(FamilyFile* file, std::uint32_t individual) {
  // Only an ignored name stage moves the start. If just the dates are ignored the scan starts at
  // 0, and the date flag is looked at when stage 0 ends.
  if (Ind_GetFlag(file, individual, IND_IGNORENAMEERR) == 0) return 0;
  return Ind_GetFlag(file, individual, IND_IGNOREDATEERR) != 0 ? 2 : 1;
}

// The next live number strictly after the given one, so passing 0 finds the first. The limit
// itself is not a record, and 0 means there are no more.
std::uint32_t next_live(FamilyFile* file, std::uint32_t after) {
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t n = after + 1; n < limit; ++n) {
    if (Ind_IsLive(file, n)) return n;
  }
  return 0;
}

// ---- The dialog.

void show_pair(HWND dialog, int label, unsigned label_text, const char* value, bool read_only) {
  SetDlgItemText(dialog, label, String_Load(label_text));
  SetDlgItemText(dialog, label + 1, value);
  SendDlgItemMessage(dialog, label + 1, EM_SETREADONLY, read_only ? 1 : 0, 0);
  ShowWindow(GetDlgItem(dialog, label), SW_SHOW);
  ShowWindow(GetDlgItem(dialog, label + 1), SW_SHOW);
}

// In a scan of the file the view behind the dialog shows the record concerned: the parent family
// linking the individual to the parent of a parent check, else the individual.
void show_record(DataErrorDlgState* d) {
  const FindErrorState* s = d->scan;
  if (d->mode != 0 || d->opener == nullptr || !IsWindow(d->opener)) return;
  std::uint32_t family = 0;
  // Only parent checks set related, so any other problem goes straight to the individual's view.
  if (s->related != 0) {
    for (std::uint32_t i = Ind_GetParentsCount(s->file, s->individual); i >= 1 && family == 0;
         --i) {
      const std::uint32_t m = Ind_GetParents(s->file, s->individual, i);
      if (m != 0 &&
          (Mrg_GetHusband(s->file, m) == s->related || Mrg_GetWife(s->file, m) == s->related)) {
        family = m;
      }
    }
  }
  if (family != 0) {
    SendMessage(d->opener, kMsgShowFamily, 1, static_cast<LPARAM>(family));
  } else {
    SendMessage(d->opener, kMsgShowIndividual, 1, static_cast<LPARAM>(s->individual));
  }
}

void set_up(HWND dialog, DataErrorDlgState* d) {
  const FindErrorState* s = d->scan;
  const Kind* kind = kind_of(s->kind);
  // The dialog stays open from one problem to the next, so the previous layout has to be cleared
  // before the new one is shown.
  for (int id = kFirstLayoutControl; id <= kLastLayoutControl; ++id) {
    ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  }
  if (kind == nullptr) return;
  SetDlgItemText(dialog, kMessage, String_Load(kind->message));
  switch (kind->layout) {
    case 1:
      show_pair(dialog, 1010, kind->labels[0], s->texts[0], false);
      SendDlgItemMessage(dialog, 1011, EM_LIMITTEXT, kNameMaxLength, 0);
      d->focusId = 1011;
      break;
    case 2:
      show_pair(dialog, 1012, kind->labels[0], s->texts[0], false);
      show_pair(dialog, 1014, kind->labels[1], s->texts[1], false);
      SendDlgItemMessage(dialog, 1013, EM_LIMITTEXT, kNameMaxLength, 0);
      // One less than kTitleCells, which leaves a cell for the ending zero when the title is
      // stored.
      SendDlgItemMessage(dialog, 1015, EM_LIMITTEXT,
                         s->kind == 3 ? kTitleCells - 1 : kNameMaxLength, 0);
      d->focusId = 1015;
      break;
    case 3:
      // The name is shown, not edited: the dates are what a date problem corrects.
      show_pair(dialog, 1016, kind->labels[0], s->texts[0], true);
      show_pair(dialog, 1018, kind->labels[1], s->texts[1], false);
      show_pair(dialog, 1020, kind->labels[2], s->texts[2], false);
      d->focusId = 1019;
      break;
    default:
      show_pair(dialog, 1022, kind->labels[0], s->texts[0], true);
      show_pair(dialog, 1024, kind->labels[1], s->texts[1], false);
      show_pair(dialog, 1026, kind->labels[2], s->texts[2], true);
      show_pair(dialog, 1028, kind->labels[3], s->texts[3], false);
      d->focusId = 1025;
      break;
  }
  d->autoFix = 0;
  // Layouts 1 and 2 are the name kinds, the only ones with a proposal. The toggle and its caption
  // start afresh, or the button would offer to undo a proposal that belonged to the previous
  // problem.
  EnableWindow(GetDlgItem(dialog, kAutoFix), kind->layout <= 2 ? TRUE : FALSE);
  SetDlgItemText(dialog, kAutoFix, String_Load(kStringAutoFix));
  // The choice belongs to the individual and stage just shown, so it must not carry over to the
  // next problem.
  CheckDlgButton(dialog, kIgnoreError, BST_UNCHECKED);
  char help[16];
  std::snprintf(help, sizeof help, "%lu", d->mode == 1 ? 17150000UL : 17160000UL);
  SetDlgItemText(dialog, kHelpContext, help);
  SetFocus(GetDlgItem(dialog, d->focusId));
  show_record(d);
}

// AutoFix swaps the name fields between the current values and the proposal.
void toggle_autofix(HWND dialog, DataErrorDlgState* d) {
  const FindErrorState* s = d->scan;
  // An empty proposal would blank the name field, so the button does nothing without one.
  if (!is_name_kind(s->kind) || s->proposals[0][0] == 0) return;
  const bool two = s->kind == 3 || s->kind == 10;
  const int name_field = kind_of(s->kind)->layout == 2 ? 1013 : 1011;
  d->autoFix = d->autoFix == 0 ? 1 : 0;
  if (d->autoFix != 0) {
    SetDlgItemText(dialog, name_field, s->proposals[0]);
    // With no proposal for the second field it keeps its present text. The way back restores the
    // texts the scan found, so anything typed in these fields since is replaced.
    if (two && s->proposals[1][0] != 0) SetDlgItemText(dialog, 1015, s->proposals[1]);
  } else {
    SetDlgItemText(dialog, name_field, s->texts[0]);
    if (two) SetDlgItemText(dialog, 1015, s->texts[1]);
  }
  SetDlgItemText(dialog, kAutoFix,
                 String_Load(d->autoFix != 0 ? kStringUndoAutoFix : kStringAutoFix));
}

std::string field_text(HWND dialog, int id) {
  char text[kFindErrorTextSize] = {};
  GetDlgItemText(dialog, id, text, static_cast<int>(sizeof text));
  std::string t = text;
  const std::size_t first = t.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // Trims blanks and tabs at both ends: for two blanks, \"Ann\" and one blank, first is 2 and last
  // is 4, so 4 - 2 + 1 = 3 characters are taken. A field of blanks alone has already returned
  // empty.
  return t.substr(first, t.find_last_not_of(" \t") - first + 1);
}

// Stores one date typed in the dialog through the date field check; false when it refused.
bool store_date(HWND dialog, FindErrorState* s, int id, std::uint32_t individual, unsigned code,
                std::uint32_t marriage) {
  char text[kFactEntryTextSize] = {};
  GetDlgItemText(dialog, id, text, static_cast<int>(sizeof text));
  // A marriage number takes precedence and the code is then not looked at, which is why callers
  // storing a marriage date pass code 0.
  if (marriage != 0) {
    return Mrg_SetFieldFromText(s->file, marriage, MRG_DATE_0, 0, text, dialog, 1) != 0;
  }
  // burial_code may find no burial fact in this file. There is then no field to store into, and
  // the date counts as dealt with so that the dialog can go on.
  if (code == kNoSuchFact) return true;
  return Ind_SetFieldFromText(s->file, individual, code, 0, text, dialog, 1) != 0;
}

unsigned burial_code(FamilyFile* file) {
  return Fact_FindCustomInd(file, String_Load(18506), kValueDate);
}

// The typed text is parsed into the stored form first. The value number matters for IND_NAME,
// where a further name may be the one checked; the AKA is stored with 0.
void store_name(FindErrorState* s, unsigned code, std::uint32_t value, const std::string& text) {
  StoredName name{};
  Name_Parse(&name, text.c_str());
  Ind_SetNameEx(s->file, s->individual, code, name.bytes, value);
}

// The name fields of a name problem: false keeps the dialog (an emptied name).
bool apply_name(HWND dialog, FindErrorState* s) {
  const bool two = s->kind == 3 || s->kind == 10;
  const std::string name = field_text(dialog, two ? 1013 : 1011);
  const std::string second = two ? field_text(dialog, 1015) : "";
  // A name may not be emptied here; this is tested before anything is stored, so a refusal leaves
  // the record as it was.
  if (name.empty()) {
    MsgBox_StringId(dialog, kStringNameEmpty, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  const bool name_changed = name != s->texts[0];
  // An empty second field counts as unchanged, so emptying it leaves the stored title or AKA in
  // place.
  const bool second_changed = two && !second.empty() && second != s->texts[1];
  // Returning before Undo_Begin keeps an unedited problem from adding an empty step to Undo.
  if (!name_changed && !second_changed) return true;
  // Each correction applied is one step of its own for Undo.
  Undo_Begin(s->file, kUndoOpNameChange);
  if (name_changed) store_name(s, IND_NAME, static_cast<std::uint32_t>(s->nameValue), name);
  if (second_changed && s->kind == 3) {
    Ind_SetTitle(s->file, s->individual, IND_TITLE,
                 ansi_to_wide(second.substr(0, kTitleCells - 1)).c_str());
  } else if (second_changed) {
    store_name(s, IND_AKA, 0, second.substr(0, kNameMaxLength));
  }
  return true;
}

// Compares the raw text without trimming, so even an added blank counts as a change and sends the
// dates through the field check.
bool date_changed(HWND dialog, int id, const char* shown) {
  char text[kFindErrorTextSize] = {};
  GetDlgItemText(dialog, id, text, static_cast<int>(sizeof text));
  return std::strcmp(text, shown) != 0;
}

// The date fields of a date problem: false keeps the dialog on the same problem.
bool apply_dates(HWND dialog, FindErrorState* s) {
  const Kind* kind = kind_of(s->kind);
  // The value controls for the two dates: 1019 and 1021 in layout 3, 1025 and 1029 in layout 4.
  // They must agree with the ids set_up uses.
  const int first = kind->layout == 3 ? 1019 : 1025;
  const int second = kind->layout == 3 ? 1021 : 1029;
  const char* shown_first = s->texts[1];
  const char* shown_second = kind->layout == 3 ? s->texts[2] : s->texts[3];
  // If either date was edited both go through the store below; if neither was, nothing is written
  // and no undo step begins.
  if (!date_changed(dialog, first, shown_first) && !date_changed(dialog, second, shown_second)) {
    return true;
  }
  Undo_Begin(s->file, kUndoOpFactChange);
  const std::uint32_t ind = s->individual;
  // Each case names the two dates its check compared, in the order shown. The && stops at the
  // first refusal, so the second date is not tried after the first was refused.
  switch (s->kind) {
    case 13:
    case 16:
      return store_date(dialog, s, first, ind, IND_DATE_0, 0) &&
             store_date(dialog, s, second, ind, IND_DATE_1, 0);
    case 14:
      return store_date(dialog, s, first, ind, IND_DATE_0, 0) &&
             store_date(dialog, s, second, ind, burial_code(s->file), 0);
    case 15:
      return store_date(dialog, s, first, ind, IND_DATE_1, 0) &&
             store_date(dialog, s, second, ind, burial_code(s->file), 0);
    case 22:
      return store_date(dialog, s, first, ind, IND_DATE_0, 0) &&
             store_date(dialog, s, second, ind, 0, s->marriage);
    case 21:
      return store_date(dialog, s, first, ind, IND_DATE_1, 0) &&
             store_date(dialog, s, second, ind, 0, s->marriage);
    case 11:
    case 12:
      return store_date(dialog, s, first, ind, IND_DATE_0, 0) &&
             store_date(dialog, s, second, s->related, IND_DATE_1, 0);
    // The parent age kinds, 17 to 20: both dates are births, the individual's and the parent's.
    default:
      return store_date(dialog, s, first, ind, IND_DATE_0, 0) &&
             store_date(dialog, s, second, s->related, IND_DATE_0, 0);
  }
}

// Applies the fields: false keeps the dialog on the same problem.
bool apply(HWND dialog, DataErrorDlgState* d) {
  FindErrorState* s = d->scan;
  // Returns before the index moves, which does no harm: FindError_Scan sees the deleted individual
  // and sets the stage to 2.
  if (!Ind_IsLive(s->file, s->individual)) return true;  // deleted meanwhile: nothing to store
  if (IsDlgButtonChecked(dialog, kIgnoreError) == BST_CHECKED) {
    Ind_SetFlag(s->file, s->individual, s->stage == 0 ? IND_IGNORENAMEERR : IND_IGNOREDATEERR, 1);
  }
  // A refusal leaves the index alone, so the dialog stays on this problem. After success it moves
  // on even if nothing was edited; otherwise the next scan would stop at the same problem again.
  if (!(is_name_kind(s->kind) ? apply_name(dialog, s) : apply_dates(dialog, s))) return false;
  // The same check is not repeated at once.
  ++s->index;
  return true;
}

void on_init(HWND dialog, DataErrorDlgState* d) {
  // Stored before set_up fills the controls, so that record_of already finds the record for
  // messages the filling causes.
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(d));
  d->dialog = dialog;
  const bool entry = d->mode == 1;
  SetWindowText(dialog, String_Load(entry ? kStringCaptionEntry : kStringCaptionScan));
  SetDlgItemText(dialog, IDOK, String_Load(entry ? kStringEntryOk : kStringScanNext));
  SetDlgItemText(dialog, IDCANCEL, String_Load(entry ? kStringEntryCancel : kStringScanClose));
  set_up(dialog, d);
}

void rebuild_opener(DataErrorDlgState* d) {
  // The opener may be absent or closed while the dialog is up, so the handle is tested before each
  // send.
  if (d->opener != nullptr && IsWindow(d->opener)) SendMessage(d->opener, kMsgRebuild, 0, 0);
}

// ---- The options dialog of the command.

void reset_ignored(FamilyFile* file) {
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t n = 1; n < limit; ++n) {
    if (!Ind_IsLive(file, n)) continue;
    // Only flags that are set get cleared, so individuals who ignore nothing are not written to.
    if (Ind_GetFlag(file, n, IND_IGNORENAMEERR) != 0) Ind_SetFlag(file, n, IND_IGNORENAMEERR, 0);
    if (Ind_GetFlag(file, n, IND_IGNOREDATEERR) != 0) Ind_SetFlag(file, n, IND_IGNOREDATEERR, 0);
  }
}

}  // namespace

int DataError_Layout(std::uint32_t kind) {
  const Kind* k = kind_of(kind);
  return k != nullptr ? k->layout : 0;
}

// Maps a check code, with the problem found where the code alone is not enough, to the dialog
// kind. A 0 makes on_name_problem leave the state unset, so the engine's later codes can still
// report.
std::uint32_t DataError_NameKind(std::uint16_t code, std::uint16_t problem) {
  switch (code) {
    case 514:
      return 1;
    case 515:
    case 770:
      return 2;
    case 1026:
    case 1027:
      return 3;
    case 524:
    case 778:
      return 7;
    case 519:
    case 773:
      return 9;
    case 521:
    case 775:
      // The same code gives two kinds: with kCheckEnclosed the text taken out is offered as an AKA
      // beside the name (kind 10), with any other problem only the name is shown (kind 4).
      return problem == kCheckEnclosed ? 10 : 4;
    case 513:
    case 516:
    case 517:
    case 518:
    case 520:
    case 522:
    case 769:
    case 771:
    case 772:
    case 776:
      return 4;
    default:
      return 0;  // 1025 among them: a suffix's comma is put right without asking
  }
}

void FindError_Init(FamilyFile* file, FindErrorState* state) {
  state->file = file;
  // A scan of the file starts at the first live individual, while a single scan keeps the one its
  // caller set. So single and individual must be set before this call.
  if (state->single == 0) state->individual = next_live(file, 0);
  state->stage = 0;
  state->index = 0;
  // In a file with no live individual the number stays 0, and FindError_Scan then ends at once.
  if (state->individual != 0) state->stage = first_stage(file, state->individual);
}

// Runs from the stored position to the next problem and returns its kind, or 0 at the end. The
// position stays on the check that found it; the dialog's apply moves it on, so a second call
// without that would find the same problem.
std::uint32_t FindError_Scan(FindErrorState* s) {
  // Both callbacks ignore problems while kind is set, so the previous result has to go first.
  // related and marriage are cleared too, or show_record could look for the last problem's parent.
  s->kind = 0;
  s->related = 0;
  s->marriage = 0;
  for (auto& text : s->texts) text[0] = '\0';
  for (auto& text : s->proposals) text[0] = '\0';
  if (s->file == nullptr) return 0;
  ScanWaitCursor wait;
  while (s->individual != 0) {
    // An individual deleted while the dialog was up has nothing left to check.
    if (!Ind_IsLive(s->file, s->individual)) s->stage = 2;
    if (s->stage == 0) {
      // The stage ends when name checks are off or the groups are used up. The date flag is read
      // here because first_stage looks at it only when names are ignored.
      if (s->checkNames == 0 || s->index >= kNameGroupCount) {
        s->stage = Ind_GetFlag(s->file, s->individual, IND_IGNOREDATEERR) != 0 ? 2 : 1;
        s->index = 0;
        continue;
      }
      // The groups left run as one call, so that the name is read once: the engine keeps their
      // order, and as no correction is taken the first problem is the one group by group finds.
      std::uint16_t codes[24];
      // Remembers which group each code came from, since the engine reports only the code.
      std::uint16_t group_of[24];
      int n = 0;
      for (std::uint16_t g = s->index; g < kNameGroupCount; ++g) {
        for (int k = 0; k < kNameGroups[g].count; ++k) {
          codes[n] = kNameGroups[g].codes[k];
          group_of[n++] = g;
        }
      }
      // The fixing mode makes the engine deliver corrected texts for the proposal. Nothing is
      // written back, because on_name_problem answers 0 to each correction.
      FieldSearch_Match(s->file, s->individual, s->context, codes, n, kCheckFix, on_name_problem, s,
                        static_cast<std::uint32_t>(s->nameValue));
      if (s->kind != 0) {
        for (int k = 0; k < n; ++k) {
          if (codes[k] == s->foundCode) {
            // Sets the index to the group of the code found. For code 770 that is group 1; apply
            // makes it 2, and the next scan reads the corrected name again for groups 2 to 4.
            s->index = group_of[k];
            break;
          }
        }
        fill_texts(s);
        return s->kind;
      }
      // No group reported, so the next pass of the loop takes the stage's exit above.
      s->index = kNameGroupCount;
      continue;
    }
    if (s->stage == 1) {
      if (s->checkDates == 0 || s->index >= kDateCodeCount) {
        s->stage = 2;
        s->index = 0;
        continue;
      }
      run_date_check(s, kDateCodes[s->index]);
      if (s->kind != 0) {
        fill_texts(s);
        // The index still points at the check that reported. Only a check without a problem moves
        // it on here.
        return s->kind;
      }
      ++s->index;
      continue;
    }
    // Stages 2 and 3 pass; then the next individual, or the end.
    if (s->single != 0) return 0;
    // Becomes 0 after the last live individual, which ends the loop. Stage and index must start
    // afresh for each new one, whose ignore flags may differ.
    s->individual = next_live(s->file, s->individual);
    s->index = 0;
    if (s->individual != 0) s->stage = first_stage(s->file, s->individual);
  }
  return 0;
}

// Checks one individual and opens the dialog only if there is a problem. Returns 1 only if the
// user cancelled; 0 covers nothing to check, nothing found and a dialog that ran to its end.
int FindError_Next(HWND window, FamilyFile* file, FindErrorState* state, bool start_undo) {
  if (file == nullptr || state == nullptr || state->individual == 0) return 0;
  state->single = 1;
  // The preferences can only switch off what the caller asked for, never add a check.
  state->checkNames = Prefs_GetCheckNameErrors(file) != 0 ? state->checkNames : 0;
  state->checkDates = Prefs_GetCheckUnlikelyDates(file) != 0 ? state->checkDates : 0;
  if (state->checkNames == 0 && state->checkDates == 0) return 0;
  NameKeyContext* made = nullptr;
  // The titles are built only when names are checked and the caller brought none. Only a context
  // made here is freed by the guard below.
  if (state->checkNames != 0 && state->context == nullptr) {
    made = NameKey_NewBuiltIn(kTitleKeyVersion, 0);
    state->context = made;
  }
  struct ContextGuard {
    FindErrorState* state;
    NameKeyContext* made;
    ~ContextGuard() {
      if (made == nullptr) return;
      NameKey_Free(made);
      // The state outlives this call, so the pointer to the freed context must not stay in it. The
      // guard does this on each return, also when no problem is found.
      state->context = nullptr;
    }
  } guard{state, made};
  FindError_Init(file, state);
  if (FindError_Scan(state) == 0) return 0;
  if (start_undo) Undo_Begin(file, 0);
  DataErrorDlgState dialog;
  dialog.file = file;
  dialog.opener = window;
  dialog.mode = 1;
  dialog.scan = state;
  const INT_PTR result =
      GvxDlg_Box(kTemplate, window, nullptr, DataErrDlg_Proc, reinterpret_cast<LPARAM>(&dialog));
  return result == 1 ? 1 : 0;
}

// Without a file FindError_Scan returns 0 at once, so a state that was reset finds nothing until
// FindError_Init is called again.
void FindError_Reset(FindErrorState* state) { state->file = nullptr; }

int FindError_CheckEntry(HWND owner, FamilyFile* file, std::uint32_t individual, bool names,
                         bool dates, int name_value, const NameKeyContext* titles) {
  if (file == nullptr || individual == 0 || (!names && !dates)) return 0;
  FindErrorState scan;
  // The caller's titles stay the caller's; if null, FindError_Next makes its own for the call. The
  // state is local, so nothing of the scan is left afterwards.
  scan.context = titles;
  scan.individual = individual;
  scan.checkNames = names ? 1 : 0;
  scan.checkDates = dates ? 1 : 0;
  scan.nameValue = static_cast<std::int16_t>(name_value);
  const int cancelled = FindError_Next(owner, file, &scan, false);
  FindError_Reset(&scan);
  return cancelled;
}

// Runs the options dialog and then the problem dialog, both on the same record. Returns 0 without
// a file or when the options are cancelled, and 1 once a scan has been made, whether or not the
// user stopped it.
int DataErrDlg_Run(HWND frame, FamilyFile* file, HWND view) {
  if (file == nullptr) return 0;
  DataErrorDlgState dialog;
  FindErrorState scan;
  dialog.file = file;
  dialog.mode = 0;
  dialog.findNames = Prefs_GetFindErrorOption1(file) != 0 ? 1 : 0;
  dialog.findDates = Prefs_GetFindErrorOption2(file) != 0 ? 1 : 0;
  dialog.scan = &scan;
  // Comes before the options dialog because its reset button already changes flags in the file.
  Undo_Begin(file, 0);
  if (GvxDlg_Box(kOptionsTemplate, frame, nullptr, FindErrorDlg_Proc,
                 reinterpret_cast<LPARAM>(&dialog)) != 1) {
    return 0;
  }
  scan.checkNames = dialog.findNames;
  scan.checkDates = dialog.findDates;
  NameKeyContext* titles = NameKey_NewBuiltIn(kTitleKeyVersion, 0);
  // Leaves the function through the error jump, so the code below can count on a context. The
  // guard is declared after this point, when there is something to free.
  if (titles == nullptr) ErrorLongJmp(kErrNoTitles);
  struct TitlesGuard {
    NameKeyContext* titles;
    ~TitlesGuard() { NameKey_Free(titles); }
  } guard{titles};
  scan.context = titles;
  // The view behind the dialog shows each problem's record and is rebuilt after a correction.
  dialog.opener = view != nullptr ? view : frame;
  FindError_Init(file, &scan);
  // 0 stands both for a scan that found nothing and for a dialog that reached the end, and both
  // give the no-more-errors message. Stopping early ends the dialog with 1 and shows none.
  INT_PTR ended = 0;
  if (FindError_Scan(&scan) != 0) {
    ended =
        GvxDlg_Box(kTemplate, frame, nullptr, DataErrDlg_Proc, reinterpret_cast<LPARAM>(&dialog));
  }
  if (ended == 0) MsgBox_StringId(frame, kStringNoMoreErrors, MB_OK | MB_ICONINFORMATION);
  FindError_Reset(&scan);
  return 1;
}

INT_PTR DataErrDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    on_init(dialog, reinterpret_cast<DataErrorDlgState*>(lparam));
    // FALSE tells Windows that the focus is already set; with TRUE it would move to the default
    // control instead of the field set_up chose.
    return FALSE;
  }
  DataErrorDlgState* d = record_of(dialog);
  if (d == nullptr || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      // Find next (OK after data entry): the corrections go in, and the scan goes on.
      if (!apply(dialog, d)) return TRUE;
      // Comes before the next scan, so the opener shows the corrected data by the time show_record
      // asks it for the next record.
      rebuild_opener(d);
      if (FindError_Scan(d->scan) == 0) {
        EndDialog(dialog, 0);
      } else {
        set_up(dialog, d);
      }
      return TRUE;
    case IDCANCEL:
      // In a scan of the file the user is asked before the scan is left.
      if (d->mode == 0 && d->scan->single == 0 &&
          MsgBox_StringId(dialog, kStringStopQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return TRUE;
      }
      // Corrections from earlier problems stay stored on cancel; only the fields of the problem
      // now shown are dropped.
      rebuild_opener(d);
      EndDialog(dialog, 1);
      return TRUE;
    case kAutoFix:
      toggle_autofix(dialog, d);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR FindErrorDlg_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* d = reinterpret_cast<DataErrorDlgState*>(lparam);
    SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(d));
    d->dialog = dialog;
    CheckDlgButton(dialog, kFindNames, d->findNames != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kFindDates, d->findDates != 0 ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  DataErrorDlgState* d = record_of(dialog);
  if (d == nullptr || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      d->findNames = IsDlgButtonChecked(dialog, kFindNames) == BST_CHECKED ? 1 : 0;
      d->findDates = IsDlgButtonChecked(dialog, kFindDates) == BST_CHECKED ? 1 : 0;
      // Stored as -1 or 0, while DataErrDlg_Run reads any nonzero value as on. The preferences are
      // written only on OK, so Cancel leaves the last choices in place.
      Prefs_SetFindErrorOption1(d->file, d->findNames != 0 ? -1 : 0);
      Prefs_SetFindErrorOption2(d->file, d->findDates != 0 ? -1 : 0);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    // Takes effect at once and leaves the dialog open; a later Cancel does not bring the cleared
    // flags back. The wait cursor covers the pass over all individuals.
    case kResetIgnored: {
      ScanWaitCursor wait;
      reset_ignored(d->file);
      return TRUE;
    }
    default:
      return FALSE;
  }
}
