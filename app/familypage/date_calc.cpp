/*
 * Runs a modal dialog in which any two of event date, age and birth date give the third. Typing in
 * a date field marks it dirty, losing the focus posts kMsgDateCalcParse, and the handler reads the
 * text into the request as a packed date; the age is read at each keystroke instead. The enabled
 * state of the three Copy buttons doubles as the record of which fields are filled, and the
 * calculation picks its inputs from it. The request belongs to the caller, while a small heap
 * state hangs on the dialog window from WM_INITDIALOG to WM_DESTROY.
 */
#include "app/familypage/date_calc.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "platform/win/clipboard.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/global_memory.h"
#include "platform/win/icon.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/static_control.h"
#include "platform/win/sys_color.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/clipboard.h"
#include "wrapper/color_table.h"
#include "wrapper/date_compare.h"
#include "wrapper/date_format.h"
#include "wrapper/date_parse.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/instance.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kTemplate = "GVXDlgDateCalculator";
constexpr const char* kWhichTemplate = "GVXDlgDateCalcWhichField";
// The date checks' field codes: the birth date, and any other event.
constexpr unsigned kCheckBirth = 8;
constexpr unsigned kCheckEvent = 304;
// The typing limit of both date fields, and the number of characters their Copy buttons take.
constexpr int kDateChars = 49;
// Handed to Color() when the status line is painted; these are keys for that lookup, not RGB
// values.
constexpr int kColorStatusText = 29992;
constexpr int kColorStatusFace = 32535;
// Which fields a calculation uses.
constexpr int kUseBirth = 8;
// Separate bits, so a set of fields is one number: birth and age 12, birth and event 10, age and
// event 6, all three 14.
constexpr int kUseAge = 4;
constexpr int kUseEvent = 2;

// What the dialog keeps beside the request: whether the user changed a date field since it was
// last read, and whether the program is filling a field itself.
struct DialogState {
  // Borrowed: it points at the caller's request, which outlives the modal dialog.
  DateCalcRequest* request = nullptr;
  // Set by the user's edits and by a refused entry, cleared by show_date. While it is set, the
  // packed date in the request lags behind the text.
  bool dirty_event = false;
  bool dirty_birth = false;
  // Setting an edit's text sends EN_CHANGE before the call returns, so raising this around the
  // call is enough to tell the program's writes from the user's.
  bool filling = false;
};

// Null before WM_INITDIALOG has stored the state and again once WM_DESTROY has cleared it.
DialogState* state_of(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// The request holds the address of the owner's file field, not the file, so each call sees the
// file open at that moment. Null when there is no field or no file.
FamilyFile* file_of(const DialogState& s) {
  return s.request->pFile != nullptr ? *s.request->pFile : nullptr;
}

// An id other than the event field's means the birth field, here and in date_of, so pass just
// these two ids.
bool& dirty(DialogState& s, int id) { return id == kDateCalcEvent ? s.dirty_event : s.dirty_birth; }
PackedDate& date_of(DialogState& s, int id) {
  return id == kDateCalcEvent ? s.request->eventDate : s.request->birthDate;
}

// GetDlgItemText returns the length without the terminator, and the string is cut to it: "12" read
// with limit 8 gives a string of size 2.
std::string item_text(HWND dialog, int id, int limit) {
  std::string text(static_cast<std::size_t>(limit) + 1, '\0');
  text.resize(GetDlgItemText(dialog, id, text.data(), limit + 1));
  return text;
}

// Asked of the Copy buttons, this tells whether the field beside them has content.
bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// The date in the file's format with its weekday ("Monday,"; empty for an incomplete date).
void show_date(HWND dialog, DialogState& s, int id, PackedDate date) {
  char text[64] = {};
  DateToString(file_of(s), date, text, sizeof text);
  // Without the flag, on_command would take this write for typing, mark the field dirty and blank
  // its weekday.
  s.filling = true;
  SetDlgItemText(dialog, id, text);
  s.filling = false;
  // The ids are laid out around the edit: Copy is 4 above it and the weekday label 1 below, so
  // 1001 goes with 1005 and 1000, and 3001 with 3005 and 3000.
  EnableWindow(GetDlgItem(dialog, id + 4), text[0] != 0);
  std::string weekday;
  if (DateIsComplete(date_low(date), date_high(date))) {
    weekday = std::string(DateDayString(DateDayOfWeek(date), 1)) + ",";
  }
  SetDlgItemText(dialog, id - 1, weekday.c_str());
  // Text and stored date agree from here on, so a later calculation uses the packed date without
  // parsing the text again.
  date_of(s, id) = date;
  dirty(s, id) = false;
}

// The three numbers are written under the filling flag. Otherwise the first write would run
// read_age, which would replace the new months and days with the old ones still in their boxes. As
// read_age is held off, Copy is enabled by hand.
void show_age(HWND dialog, DialogState& s) {
  s.filling = true;
  SetDlgItemInt(dialog, kDateCalcYears, s.request->age.years, FALSE);
  SetDlgItemInt(dialog, kDateCalcMonths, s.request->age.months, FALSE);
  SetDlgItemInt(dialog, kDateCalcDays, s.request->age.days, FALSE);
  s.filling = false;
  EnableWindow(GetDlgItem(dialog, kDateCalcAgeCopy), TRUE);
}

// Takes the age from the three boxes as they stand. One non-empty box is enough for the age to
// count as given, so a typed "0" counts while three blanks do not.
void read_age(HWND dialog, DialogState& s) {
  bool any = false;
  auto part = [&](int id) {
    const std::string text = item_text(dialog, id, 8);
    if (!text.empty()) any = true;
    // strtoul stops at the first character that is no digit: "12x" gives 12 and a blank box 0.
    return static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 10) & 0xFFFF);
  };
  s.request->age.years = part(kDateCalcYears);
  s.request->age.months = part(kDateCalcMonths);
  s.request->age.days = part(kDateCalcDays);
  EnableWindow(GetDlgItem(dialog, kDateCalcAgeCopy), any);
}

void set_status(HWND dialog, const char* text) { SetDlgItemText(dialog, kDateCalcStatus, text); }

void calculate(HWND dialog, DialogState& s);

// Reads a date field as the user left it: checked as a birth or event date (which may ask the
// user to correct it) and written back in the file's format. False when the check wants another
// try (the focus is back in the field).
bool parse_field(HWND dialog, DialogState& s, int id) {
  char text[kDateEntryChars + 2] = {};
  GetDlgItemText(dialog, id, text, kDateEntryChars + 1);
  // The short name of December alone is taken for the month, not for the abbreviation it also
  // is in some languages' date words.
  if (Locale_StringCompare(Locale_Id(), NORM_IGNORECASE, text, -1, DateMonthString(12, 0), -1) ==
      0) {
    std::snprintf(text, sizeof text, "%s", DateMonthString(12, 1));
  }
  FamilyFile* file = file_of(s);
  int code = 0;
  // The parser's code is not judged here but passed on to Date_CheckField, which decides together
  // with the date.
  PackedDate date = DateFromString(file, text, 0, 0, &code);
  const int again = Date_CheckField(file, &date, code, 1, dialog,
                                    id == kDateCalcBirth ? kCheckBirth : kCheckEvent, text);
  // The check can show message boxes, and the dialog may be closed meanwhile. WM_DESTROY has then
  // deleted s, so nothing of it may be touched.
  if (!IsWindow(dialog)) return false;
  // A refused entry is stored as the empty date, so that no half-understood value reaches a
  // calculation.
  if (again != 0) date = DateEmpty();
  show_date(dialog, s, id, date);
  if (again != 0 && text[0] != 0) {
    // show_date has just overwritten the refused entry, so the text goes back for the user to
    // correct. This write runs with filling off: its EN_CHANGE enables Copy for the text and keeps
    // the weekday blank.
    SetDlgItemText(dialog, id, text);
    dirty(s, id) = true;
  }
  if (again != 0) {
    SetFocus(GetDlgItem(dialog, id));
    return false;
  }
  return true;
}

// Which field the user wants computed when all three are filled: the set of fields used.
int ask_which(HWND dialog) {
  // The small dialog ends with the id of the chosen button, or 0 for cancel. The button names the
  // field to compute, so the switch returns the other two as inputs; 0 falls to the default, which
  // keeps all three.
  const INT_PTR answer = GvxDlg_Box(
      kWhichTemplate, dialog, nullptr,
      [](HWND which, UINT message, WPARAM wparam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
          SendDlgItemMessage(which, 10010, STM_SETICON,
                             reinterpret_cast<WPARAM>(LoadIcon(nullptr, IDI_QUESTION)), 0);
          return TRUE;
        }
        if (message == WM_COMMAND) {
          const int id = LOWORD(wparam);
          if (id == kDateCalcWhichEvent || id == kDateCalcWhichAge || id == kDateCalcWhichBirth ||
              id == IDCANCEL) {
            EndDialog(which, id == IDCANCEL ? 0 : id);
            return TRUE;
          }
        }
        return FALSE;
      },
      0);
  switch (answer) {
    case kDateCalcWhichEvent:
      return kUseBirth | kUseAge;
    case kDateCalcWhichAge:
      return kUseBirth | kUseEvent;
    case kDateCalcWhichBirth:
      return kUseAge | kUseEvent;
    default:
      return kUseBirth | kUseAge | kUseEvent;
  }
}

bool complete(PackedDate date) { return DateIsComplete(date_low(date), date_high(date)) != 0; }

// Puts the string for the given id into the shared message, then moves the focus to the field that
// needs completing.
void incomplete(HWND dialog, unsigned which, int focus) {
  MsgBox_StringId(dialog, kMsgDateCalcIncomplete, MB_OK | MB_ICONEXCLAMATION,
                  std::string(String_Load(which)));
  SetFocus(GetDlgItem(dialog, focus));
}

// Reads pending edits, finds which fields are filled, settles on the inputs, checks that the dates
// among them are complete, and writes the remaining field. Each failed step returns early and
// leaves the result field as it was.
void calculate(HWND dialog, DialogState& s) {
  DateCalcRequest& r = *s.request;
  // Cleared before a message box can open. A parse message handled while the box is up would
  // otherwise find it set and start a second calculation.
  r.calcPending = 0;
  // Also removes a cross-check notice left by the previous calculation.
  set_status(dialog, String_Load(kStringDateCalcReady));
  // Fields the user typed into and left with the mouse are read first.
  for (int id : {kDateCalcEvent, kDateCalcBirth}) {
    if (dirty(s, id) && !parse_field(dialog, s, id)) return;
  }
  int used = 0;
  if (enabled(dialog, kDateCalcBirthCopy)) used |= kUseBirth;
  if (enabled(dialog, kDateCalcAgeCopy)) used |= kUseAge;
  if (enabled(dialog, kDateCalcEventCopy)) used |= kUseEvent;
  // Fewer than two fields filled gives none of these four sets.
  if (used != (kUseBirth | kUseAge) && used != (kUseBirth | kUseEvent) &&
      used != (kUseAge | kUseEvent) && used != (kUseBirth | kUseAge | kUseEvent)) {
    MsgBox_StringId(dialog, kMsgDateCalcTwoFields, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (used == (kUseBirth | kUseAge | kUseEvent)) used = ask_which(dialog);
  // The inputs fix the result: 10 computes the age, 6 the birth date, 12 and 14 the event date.
  const bool age_wanted = used == (kUseBirth | kUseEvent);
  // With all three kept, the event date is computed from the birth date and the age.
  const bool event_used = age_wanted || used == (kUseAge | kUseEvent);
  // Tested before the single checks so that two incomplete dates give one message of their own,
  // not the one about the birth date.
  if (age_wanted && !complete(r.birthDate) && !complete(r.eventDate)) {
    incomplete(dialog, kStringDateCalcNoCompleteDate, kDateCalcEvent);
    return;
  }
  if ((used & kUseBirth) != 0 && !complete(r.birthDate)) {
    incomplete(dialog, kStringDateCalcBirthIncomplete, kDateCalcBirth);
    return;
  }
  // Skipped when all three fields were kept, because the event date is about to be replaced.
  if (event_used && !complete(r.eventDate)) {
    incomplete(dialog, kStringDateCalcEventIncomplete, kDateCalcEvent);
    return;
  }
  if (age_wanted) {
    // A zero result brings up the message, but the age is shown in either case.
    if (Interval_Between(r.birthDate, r.eventDate, &r.age) == 0) {
      MsgBox_StringId(dialog, kMsgDateCalcBirthAfterEvent, MB_OK | MB_ICONINFORMATION);
    }
    show_age(dialog, s);
    return;
  }
  // Writes the age back as the numbers used, so a blank months box shows 0.
  show_age(dialog, s);
  int err = kIntervalOk;
  if ((used & kUseBirth) != 0) {
    const PackedDate event = Interval_Apply(r.age, r.birthDate, &err, kIntervalAddClip);
    if (err != kIntervalOk) {
      MsgBox_StringId(dialog, kMsgDateCalcOutOfRange, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    show_date(dialog, s, kDateCalcEvent, event);
    return;
  }
  // The birth date is shown first and checked afterwards, so a failed cross-check changes the
  // status line but not the result.
  const PackedDate birth = Interval_Apply(r.age, r.eventDate, &err, kIntervalSubDaysFirst);
  if (err != kIntervalOk) {
    MsgBox_StringId(dialog, kMsgDateCalcOutOfRange, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  show_date(dialog, s, kDateCalcBirth, birth);
  // The other road must come to the same dates; where months of unequal length make it differ,
  // the status line says so.
  int err_back = kIntervalOk;
  int err_forward = kIntervalOk;
  const PackedDate back = Interval_Apply(r.age, r.eventDate, &err_back, kIntervalSubMonthsFirst);
  const PackedDate forward = Interval_Apply(r.age, birth, &err_forward, kIntervalAddClip);
  if (err_back != kIntervalOk || err_forward != kIntervalOk || DateCompare(back, birth) != 0 ||
      DateCompare(forward, r.eventDate) != 0) {
    set_status(dialog, String_Load(kStringDateCalcCrossCheck));
  }
}

// Because filling silences EN_CHANGE during the wipe, what those notifications would update is
// reset by hand below: Copy buttons, dates, age and dirty flags.
void clear(HWND dialog, DialogState& s) {
  s.filling = true;
  for (int id : {kDateCalcEvent, kDateCalcBirth, kDateCalcEventLabel, kDateCalcBirthLabel,
                 kDateCalcStatus, kDateCalcYears, kDateCalcMonths, kDateCalcDays}) {
    SetDlgItemText(dialog, id, "");
  }
  s.filling = false;
  for (int id : {kDateCalcEventCopy, kDateCalcAgeCopy, kDateCalcBirthCopy}) {
    EnableWindow(GetDlgItem(dialog, id), FALSE);
  }
  s.request->eventDate = DateEmpty();
  s.request->birthDate = DateEmpty();
  Interval_Clear(&s.request->age);
  s.dirty_event = s.dirty_birth = false;
}

void copy_text(HWND dialog, const std::string& text) {
  // The clipboard needs a moveable block, and CF_TEXT needs the terminating zero, hence one byte
  // more than the text.
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (data == nullptr) return;
  std::memcpy(GlobalLock(data), text.c_str(), text.size() + 1);
  GlobalUnlock(data);
  if (Clipboard_Open(dialog) == 0) {
    // The clipboard did not open, so the block is still ours to free. Once the clipboard has taken
    // a block it belongs to the system.
    GlobalFree(data);
    return;
  }
  Clipboard_Empty();
  Clipboard_SetData(CF_TEXT, data);
  Clipboard_Close();
}

void init(HWND dialog, DateCalcRequest* request) {
  auto* s = new DialogState;
  s->request = request;
  // Stored before any control is touched, since the writes below send notifications back through
  // DateCalc_DialogProc, which drops messages while no state is set.
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
  request->magic = kDateCalcMagic;
  request->hwnd = dialog;
  request->eventDate = DateEmpty();
  request->birthDate = DateEmpty();
  Interval_Clear(&request->age);
  request->calcPending = 0;
  SendDlgItemMessage(dialog, kDateCalcEvent, EM_LIMITTEXT, kDateChars, 0);
  SendDlgItemMessage(dialog, kDateCalcBirth, EM_LIMITTEXT, kDateChars, 0);
  // Four and three digits keep a typed age within the 16-bit parts that read_age fills.
  SendDlgItemMessage(dialog, kDateCalcYears, EM_LIMITTEXT, 4, 0);
  SendDlgItemMessage(dialog, kDateCalcMonths, EM_LIMITTEXT, 3, 0);
  SendDlgItemMessage(dialog, kDateCalcDays, EM_LIMITTEXT, 3, 0);
  for (int id : {kDateCalcEventCopy, kDateCalcAgeCopy, kDateCalcBirthCopy}) {
    EnableWindow(GetDlgItem(dialog, id), FALSE);
  }
  PackedDate event = DateEmpty();
  PackedDate birth = DateEmpty();
  FamilyFile* file = file_of(*s);
  if (file != nullptr && request->record != 0) {
    // A marriage supplies the event date alone; the birth date stays empty for the user.
    if (request->isMarriage != 0) {
      event = Mrg_GetFactDateEx(file, request->record, request->eventField, request->eventIndex);
    } else {
      // A field whose value is not a date leaves its side empty.
      if (Field_GetValueType(file, request->eventField) == kValueDate) {
        event = Ind_GetFactDateEx(file, request->record, request->eventField, request->eventIndex);
      }
      if (Field_GetValueType(file, request->birthField) == kValueDate) {
        birth = Ind_GetFactDateEx(file, request->record, request->birthField, request->birthIndex);
      }
    }
  }
  // Called for empty dates too, which sets the weekday labels and the Copy buttons to match.
  show_date(dialog, *s, kDateCalcEvent, event);
  show_date(dialog, *s, kDateCalcBirth, birth);
  SetFocus(GetDlgItem(dialog, kDateCalcEvent));
}

void on_command(HWND dialog, DialogState& s, int id, int code) {
  switch (id) {
    case kDateCalcEvent:
    case kDateCalcBirth:
      if (code == EN_CHANGE && !s.filling) {
        dirty(s, id) = true;
        // A field counts as filled as soon as it has text, even before that text is parsed;
        // calculate parses it first.
        EnableWindow(GetDlgItem(dialog, id + 4), GetWindowTextLength(GetDlgItem(dialog, id)) > 0);
        // The old weekday no longer belongs to the changed text.
        SetDlgItemText(dialog, id - 1, "");
      } else if (code == EN_KILLFOCUS) {
        // Posted, not called: the focus is still moving during EN_KILLFOCUS, and on_parse must see
        // where it lands and may open a message box or move it back.
        PostMessage(dialog, kMsgDateCalcParse, static_cast<WPARAM>(id), 0);
      }
      return;
    case kDateCalcYears:
    case kDateCalcMonths:
    case kDateCalcDays:
      if (code == EN_CHANGE && !s.filling) read_age(dialog, s);
      return;
    case kDateCalcEventCopy:
    case kDateCalcBirthCopy:
      // Goes from a Copy button back to its edit, 1005 to 1001 and 3005 to 3001.
      copy_text(dialog, item_text(dialog, id - 4, kDateChars));
      return;
    case kDateCalcAgeCopy: {
      char text[128] = {};
      copy_text(dialog, Interval_FormatFull(s.request->age, text, sizeof text));
      return;
    }
    case kDateCalcCalculate:
    case IDOK: {
      HWND focus = GetFocus();
      if (focus == GetDlgItem(dialog, kDateCalcEvent) ||
          focus == GetDlgItem(dialog, kDateCalcBirth)) {
        // The field is read as it loses the focus; the calculation follows then.
        s.request->calcPending = 1;
        // Starts the chain: EN_KILLFOCUS, the posted message, on_parse, then calculate through
        // calcPending.
        SetFocus(GetDlgItem(dialog, kDateCalcCalculate));
        return;
      }
      calculate(dialog, s);
      return;
    }
    case kDateCalcClear:
      clear(dialog, s);
      return;
    case kDateCalcClose:
      EndDialog(dialog, 1);
      return;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return;
    default:
      return;
  }
}

void on_parse(HWND dialog, DialogState& s, int id) {
  // Leaving for Close, Clear or Escape reads nothing.
  HWND focus = GetFocus();
  for (int leave : {kDateCalcClose, kDateCalcClear, IDCANCEL}) {
    // The null test keeps a missing focus from matching a control that GetDlgItem does not find.
    if (focus != nullptr && focus == GetDlgItem(dialog, leave)) return;
  }
  // An unchanged field needs no parsing but still lets a waiting calculation run. A refused one
  // returns with calcPending set, so the calculation follows once a later read succeeds.
  if (dirty(s, id) && !parse_field(dialog, s, id)) return;
  if (s.request->calcPending != 0) calculate(dialog, s);
}

}  // namespace

INT_PTR DateCalc_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init(dialog, reinterpret_cast<DateCalcRequest*>(lparam));
    return FALSE;  // the focus is set
  }
  DialogState* s = state_of(dialog);
  // Windows sends messages such as WM_SETFONT before WM_INITDIALOG, when there is no state yet.
  if (s == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      on_command(dialog, *s, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case kMsgDateCalcParse:
      on_parse(dialog, *s, static_cast<int>(wparam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, kDateCalcStatus)) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, Color(kColorStatusText));
        SetBkColor(dc, Color(kColorStatusFace));
        // For the WM_CTLCOLOR messages a dialog procedure returns the brush itself as its result.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
      }
      return FALSE;
    case WM_DESTROY:
      // Cleared before the delete, so messages that still follow WM_DESTROY find null and not
      // freed memory.
      SetWindowLongPtr(dialog, DWLP_USER, 0);
      delete s;
      return FALSE;
    default:
      return FALSE;
  }
}

int DateCalc_RunWith(HWND parent, FamilyFile* const* file, std::uint32_t record, bool isMarriage,
                     unsigned birthField, unsigned eventField, unsigned birthIndex,
                     unsigned eventIndex) {
  // On the stack, which is enough because GvxDlg_Box returns after the dialog has ended.
  DateCalcRequest request;
  request.pFile = file;
  request.record = record;
  request.isMarriage = isMarriage ? 1 : 0;
  request.birthField = birthField;
  request.eventField = eventField;
  request.birthIndex = static_cast<std::uint16_t>(birthIndex);
  request.eventIndex = static_cast<std::uint16_t>(eventIndex);
  return static_cast<int>(GvxDlg_Box(kTemplate, parent, nullptr, DateCalc_DialogProc,
                                     reinterpret_cast<LPARAM>(&request)));
}

int DateCalc_Run(HWND parent, std::uint32_t record, bool isMarriage, unsigned birthField,
                 unsigned eventField, unsigned birthIndex, unsigned eventIndex) {
  FrameState* state = Frame_GetState(GlobalWnd());
  // The address of the frame's field is passed on, not its present value. Without a frame state
  // the calculator still opens, with no file and nothing pre-filled.
  FamilyFile* const* file = state != nullptr ? &state->current.file : nullptr;
  return DateCalc_RunWith(parent, file, record, isMarriage, birthField, eventField, birthIndex,
                          eventIndex);
}
