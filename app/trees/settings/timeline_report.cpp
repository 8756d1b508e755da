// The timeline's format with its choice of historical events, and the choice among the
// predefined reports, which switches the window to the report chosen.
#include <iterator>

#include "app/names/prefs.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/settings_internal.h"
#include "platform/usage/usage.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/string_res.h"

namespace {

// ---- Timeline ----

constexpr int kScaleFirst = 1000;  // 20, 50, 100 years per inch
// The buttons from kScaleFirst to here are one group whose offset is the stored scale, so their
// ids must stay consecutive.
constexpr int kScaleLast = 1002;
constexpr int kTickField = 1003;
constexpr int kLeftToRight = 1004;
constexpr int kRightToLeft = 1005;
constexpr int kShowEvents = 1006;
constexpr int kInBody = 1007;
constexpr int kAtBottom = 1008;
constexpr int kEstimated = 1009;
constexpr int kChooseEvents = 1010;
// Largest tick value accepted. The field's range, the check in timeline_save and the refusal
// message share it.
constexpr int kTickMax = 10;

// The ten kinds of historical events the events file knows; the other bits mean nothing.
constexpr int kEventKinds = 10;
constexpr std::uint32_t kEventMaskBits = (1u << kEventKinds) - 1;
// Box kFirstEventBox + i stands for bit i of the mask, so the ten ids must be consecutive and in
// the order of the bits.
constexpr int kFirstEventBox = 1000;

// Where the events go matters only if they are shown and the timeline is not a book item. Called
// at opening and again on each click of the show box; it changes what can be clicked, not which
// button is on.
void timeline_enable(HWND dialog, const ViewDlgRec* r) {
  const bool book = Settings_Get(r, kStyleKeyBookItem) != 0;
  const bool events = Settings_IsOn(dialog, kShowEvents) && !book;
  Settings_Enable(dialog, kInBody, events);
  Settings_Enable(dialog, kAtBottom, events);
}

// Runs the events dialog on the record it is handed. The mask is written back only on OK, and
// nothing is stored in the style set here; that waits for OK in the timeline dialog.
LRESULT events_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTagEvents)) {
      for (int i = 0; i < kEventKinds; ++i) {
        Settings_SetOn(dialog, kFirstEventBox + i, (r->eventMask >> i) & 1u);
      }
    }
    return TRUE;
  }
  ViewDlgRec* r = Settings_Record(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    if (LOWORD(wparam) == IDOK) {
      // Starting from 0 means bits without a box are dropped. An incoming 0xFFFFFFFF with all
      // boxes left on comes out as 0x3FF.
      std::uint32_t mask = 0;
      for (int i = 0; i < kEventKinds; ++i) {
        if (Settings_IsOn(dialog, kFirstEventBox + i)) mask |= 1u << i;
      }
      r->eventMask = mask;
      Dialog_End(dialog, 1);
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Fills the controls from the style set. The event mask has no control in this dialog, so it is
// loaded into the record, where the events dialog can change it until the save. timeline_enable
// comes last because it reads the show box set here.
void timeline_init(HWND dialog, ViewDlgRec* r) {
  const std::uint32_t scale = Settings_Get(r, kStyleKeyTimelineScale);
  // A stored scale above 2 has no button. None is switched on then, and timeline_save leaves the
  // stored value alone unless the user picks one.
  if (scale <= 2) Settings_SetOn(dialog, kScaleFirst + int(scale), true);
  NumEdit_SetIntRange(GetDlgItem(dialog, kTickField), int(Settings_Get(r, kStyleKeyTickEvery)), 1,
                      1, kTickMax, 2);
  Settings_SetOn(dialog, Settings_Get(r, kStyleKeyFlow) == 0 ? kLeftToRight : kRightToLeft, true);
  // In a book the direction can't be changed here, but the buttons still show it and the save
  // writes the same value back.
  if (Settings_Get(r, kStyleKeyBookItem) != 0) {
    Settings_Enable(dialog, kLeftToRight, false);
    Settings_Enable(dialog, kRightToLeft, false);
  }
  Settings_SetOn(dialog, kShowEvents, Settings_Get(r, kStyleKeyShowEvents) != 0);
  Settings_SetOn(dialog, Settings_Get(r, kStyleKeyEventsPlace) == 0 ? kInBody : kAtBottom, true);
  Settings_SetOn(dialog, kEstimated, Settings_Get(r, kStyleKeyEstimated) != 0);
  r->eventMask = Settings_Get(r, kStyleKeyEventMask);
  timeline_enable(dialog, r);
}

// Stores the dialog's values as one undo step. False means the tick value was refused and nothing
// was written, and the caller must keep the dialog open.
bool timeline_save(HWND dialog, ViewDlgRec* r) {
  std::int32_t tick = 0;
  // Checked before the undo step begins, so a refused value such as 11 leaves neither a step nor
  // half of the settings behind.
  if (!Settings_ReadWhole(dialog, kTickField, &tick) || tick < 1 || tick > kTickMax) {
    Settings_RefuseNumber(dialog, kTickField, 1, kTickMax);
    return false;
  }
  Settings_BeginUndo(r, kUndoOpTimelineStyle);
  Settings_Set(r, kStyleKeyTickEvery, std::uint32_t(tick));
  const int scale = Settings_WhichOn(dialog, kScaleFirst, kScaleLast);
  // A negative result means no button is on, the case of a stored scale the dialog can't show.
  if (scale >= 0) Settings_Set(r, kStyleKeyTimelineScale, std::uint32_t(scale));
  Settings_Set(r, kStyleKeyFlow, Settings_IsOn(dialog, kRightToLeft) ? 1 : 0);
  Settings_Set(r, kStyleKeyShowEvents, Settings_IsOn(dialog, kShowEvents) ? 1 : 0);
  Settings_Set(r, kStyleKeyEventsPlace, Settings_IsOn(dialog, kAtBottom) ? 1 : 0);
  Settings_Set(r, kStyleKeyEstimated, Settings_IsOn(dialog, kEstimated) ? 1 : 0);
  // Comes from the record and not from a control: it is either the mask read at opening or the one
  // last accepted in the events dialog.
  Settings_Set(r, kStyleKeyEventMask, r->eventMask);
  return true;
}

LRESULT timeline_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTag)) timeline_init(dialog, r);
    return TRUE;
  }
  ViewDlgRec* r = Settings_Record(dialog);
  if (message == WM_COMMAND && r != nullptr) {
    switch (LOWORD(wparam)) {
      case kShowEvents:
        timeline_enable(dialog, r);
        return 0;
      case kChooseEvents: {
        // The nested dialog works on a copy, and just the mask is taken back from it. Cancel there
        // returns 0 and leaves this record as it was.
        ViewDlgRec events = *r;
        if (Settings_Box("GVXDlgTimelineEvents", dialog, events_proc, &events) != 0) {
          r->eventMask = events.eventMask;
        }
        return 0;
      }
      case IDOK:
        // The dialog ends only after a successful save; a refused number keeps it up for
        // correction.
        if (timeline_save(dialog, r)) Dialog_End(dialog, 1);
        return 0;
      case IDCANCEL:
        Dialog_End(dialog, 0);
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- Predefined reports ----

constexpr int kReportList = 1020;
// The first twelve entries of kReports. The LDS reports must stay at the end of the table for this
// cut to work.
constexpr int kReportsWithoutLds = 12;

struct Report {
  unsigned text;  // string id of the list's text
  int command;    // the view command that shows it
};
// Positions 0-13 of the list; the last two only with the LDS formats.
constexpr Report kReports[] = {
    {6432, 208}, {6433, 205}, {6434, 220}, {6435, 221}, {6436, 222}, {6437, 223}, {6438, 224},
    {6439, 225}, {6440, 226}, {6443, 236}, {6444, 237}, {6445, 249}, {6441, 227}, {6442, 228},
};

// Finds the list position of the report the view already shows, so the numbers must follow the
// order of kReports. A set without an entry selects position 0.
int report_position(int set, bool lds) {
  switch (set) {
    case kSetKinship:
      return 1;
    case kSetKinshipRelOnly:
      return 2;
    case kSetDocEvents:
      return 9;
    case kSetBibliography:
      return 10;
    case kSetAlternateFacts:
      return 11;
    case 25:
      // Without the LDS formats the list ends at position 11, so 12 and 13 can't be selected and
      // the first entry is used.
      return lds ? 12 : 0;
    case 26:
      return lds ? 13 : 0;
    default:
      // The sets from kSetDataErrors to 24 follow each other as their reports do from position 3
      // on, so the set after kSetDataErrors gets position 4.
      return set >= kSetDataErrors && set <= 24 ? set - kSetDataErrors + 3 : 0;
  }
}

bool with_lds(const ViewDlgRec* r) {
  FamilyFile* file = Settings_File(r);
  return file != nullptr && Prefs_GetLdsFormats(file) != 0;
}

// Ends the dialog with the command itself as the result: position 9 gives 236. As no command is 0,
// the caller can tell a choice from Cancel.
void report_end(HWND dialog) {
  const LRESULT at = SendDlgItemMessage(dialog, kReportList, LB_GETCURSEL, 0, 0);
  // With nothing selected the list answers LB_ERR, which is -1, and the dialog simply stays open.
  if (at < 0 || at >= LRESULT(std::size(kReports))) return;
  Aq_record_event("Report Format Selected", String_Load(kReports[at].text));
  Dialog_End(dialog, kReports[at].command);
}

// Builds the list from the front part of kReports, so a list position is also an index into that
// table. report_end relies on this, and a list box that sorted its entries would break it.
LRESULT report_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ViewDlgRec* r = Settings_Attach(dialog, lparam, kViewDlgTag);
    if (r == nullptr) return TRUE;
    const bool lds = with_lds(r);
    const int count = lds ? int(std::size(kReports)) : kReportsWithoutLds;
    for (int i = 0; i < count; ++i) {
      SendDlgItemMessage(dialog, kReportList, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(String_Load(kReports[i].text)));
    }
    SendDlgItemMessage(dialog, kReportList, LB_SETCURSEL, WPARAM(report_position(r->styleSet, lds)),
                       0);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    const int id = LOWORD(wparam);
    // A double click on an entry counts as OK. The list sends other notifications under the same
    // id, hence the test of the high word.
    if (id == IDOK || (id == kReportList && HIWORD(wparam) == LBN_DBLCLK)) {
      report_end(dialog);
      return 0;
    }
    if (id == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

constexpr int kCmdFamilyGroupReport = 208;
constexpr int kCmdKinshipReport = 205;

// Posts and does not send: the command waits in the queue and is handled after the present call
// has unwound, when the choice dialog is gone. Without a holder or an owner window nothing is
// posted.
void post_to_main(const ViewDlgRec* r, int command) {
  HWND main = r->holder != nullptr ? r->holder->owner : nullptr;
  if (main != nullptr) PostMessage(main, WM_COMMAND, WPARAM(command), 0);
}

}  // namespace

int TimelineStyle_Run(HWND parent, ViewDlgRec* record) {
  return Settings_Box("GVXDlgTimelineStyle", parent, timeline_proc, record);
}

// Runs the choice and hands the chosen command to the main window. The preference words are set
// before the command is posted, so they are in place when the report is opened. The result is 0 in
// each case, telling the caller that its own view needs no update.
int ReportChoice_Run(HWND parent, ViewDlgRec* r) {
  const int command = Settings_Box("GVXDlgCannedReportFormat", parent, report_proc, r);
  // Covers Cancel, which gives 0, and a negative result from the dialog box.
  if (command <= 0) return 0;
  FamilyFile* file = Settings_File(r);
  if (file != nullptr && command == kCmdFamilyGroupReport) Prefs_SetWord122(file, 9);
  if (file != nullptr && command == kCmdKinshipReport) Prefs_SetWord120(file, 6);
  // The main window switches to the report; the view that asked is left as it is.
  post_to_main(r, command);
  return 0;
}

// Handles the commands 230 to 232 and ignores others. They map in order to the formats 41 to 43,
// so 231 stores 42; the same command then goes on to the main window.
void GenReport_AfterChoice(const ViewDlgRec* r, int command) {
  FamilyFile* file = Settings_File(r);
  if (file == nullptr || command < 230 || command > 232) return;
  Prefs_SetGenRptFormat(file, std::uint16_t(41 + command - 230));
  Settings_BeginUndo(r, 0);
  DB_SetChanged(file);
  post_to_main(r, command);
}
