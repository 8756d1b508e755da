/*
 * Runs the dialogs around a merge: the choice between merging and only adding, the report, the
 * closing message and the paging list of unmatched newcomers. A caller's function puts a record on
 * its stack and passes its address to GvxDlg_Box; the dialog procedure keeps that address in the
 * window and works on the record until the box returns. Records numbered from appendBase up are
 * the newcomers, and appendBase is 0 when one file is searched for duplicates. Forced pairs and
 * deletions go straight into the context's match lists, which hold the older person first and the
 * newcomer second.
 */
#include "app/exchange/merge/merge_dialogs.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "app/exchange/merge/file_merge.h"
#include "app/exchange/merge/match_list.h"
#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/merge_detach.h"
#include "app/exchange/merge/merge_pass.h"
#include "app/exchange/merge/merge_report.h"
#include "app/exchange/merge/mini_view.h"
#include "app/familypage/ind_ndx.h"
#include "app/names/master_source.h"
#include "app/records/fact_display.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/name_index.h"
#include "app/shell/controls/keyboard.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_messages.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "wrapper/date_format.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/files.h"
#include "wrapper/flex_text.h"
#include "wrapper/ini.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr char kTemplateAppend[] = "GVXDlgAppendFile";
constexpr char kTemplateDuplicates[] = "GVXDlgRemoveDupInd";
constexpr char kTemplateReport[] = "GVXDlgMergeReport";
constexpr char kTemplateComplete[] = "GVXDlgMergeComplete";
constexpr char kTemplateUnmatched[] = "GVXDlgMergeUnmatched";
constexpr int kHelpText = 7501;
constexpr int kMargin = 10;

// Zero takes the plural too: "0 persons", but "1 person".
const char* plural(std::uint32_t n) { return n == 1 ? "" : "s"; }

// A missing list, or one whose entries were not allocated, counts as empty, so callers need not
// test for it.
bool has_live(MatchList* list) {
  return list != nullptr && list->entries != nullptr && MatchList_CountLive(list) > 0;
}

// Gives null until WM_INITDIALOG has stored the record. Windows sends a dialog some messages
// before that one, which is why the procedures test the result.
template <typename Record>
Record* record_of(HWND dialog) {
  return reinterpret_cast<Record*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

template <typename Record>
Record* keep_record(HWND dialog, LPARAM lparam) {
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
  return reinterpret_cast<Record*>(lparam);
}

std::string name_part(const char* path) {
  if (path == nullptr || path[0] == 0) return "";
  // Neither part can be longer than the path, so each buffer gets the path's length plus one for
  // the terminator.
  std::string folder(std::string(path).size() + 1, '\0');
  std::string name(folder.size(), '\0');
  File_Split(path, folder.data(), name.data(), 0);
  // Returning through c_str() cuts the string at the first NUL; returning name itself would carry
  // the unused padding into the message text.
  return name.c_str();
}

// ---- The decision.

struct AppendRecord {
  HWND dialog = nullptr;
  MergeContext* context = nullptr;
  MatchContext* scoring = nullptr;
  // 0 is cancelled, 1 merge, 2 add without merging. It starts at 0, so a dialog that ends in some
  // other way reads as cancelled.
  int result = 0;
  bool no_candidates = false;
  int paste_mode = 0;
};

void append_init(HWND dialog, AppendRecord* r) {
  r->dialog = dialog;
  // Without a second file this is the duplicates dialog: there is no choice to set up, and
  // AppendDlg_Run has already made sure that candidates exist.
  if (r->context->secondPath == nullptr) {
    SetFocus(GetDlgItem(dialog, kAppendContinue));
    return;
  }
  r->no_candidates = Merge_HasCandidates(r->context) == 0;
  SetDlgItemText(dialog, kAppendText, AppendDlg_Text(r->context, r->paste_mode).c_str());
  if (r->no_candidates) {
    MsgBox_StringId(dialog, kMsgNothingMatches, MB_OK | MB_ICONINFORMATION);
    // With nothing to merge, the merge choice is disabled and the other one checked, so Continue
    // can only give 2.
    EnableWindow(GetDlgItem(dialog, kAppendMerge), FALSE);
    CheckRadioButton(dialog, kAppendMerge, kAppendAddOnly, kAppendAddOnly);
  } else {
    CheckRadioButton(dialog, kAppendMerge, kAppendAddOnly, kAppendMerge);
  }
  SetFocus(GetDlgItem(dialog, kAppendContinue));
}

LRESULT append_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    append_init(dialog, keep_record<AppendRecord>(dialog, lparam));
    // By the Windows convention, 0 says that the focus has been set already; a nonzero answer
    // would let the dialog manager move it to its default control.
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    AppendRecord* r = record_of<AppendRecord>(dialog);
    switch (LOWORD(wparam)) {
      case IDCANCEL:
        if (r != nullptr) r->result = 0;
        Dialog_End(dialog, 0);
        return 0;
      case kMergeReportButton:
        if (r != nullptr) MergeReport_Show(dialog, r->context, r->scoring, 0);
        return 0;
      case kAppendContinue:
        if (r != nullptr) {
          // The duplicates dialog has nothing but merging to offer, so Continue gives 1 there
          // without looking at the radio buttons.
          r->result = r->context->secondPath == nullptr ||
                              IsDlgButtonChecked(dialog, kAppendMerge) == BST_CHECKED
                          ? 1
                          : 2;
          Dialog_End(dialog, r->result);
        }
        return 0;
      default:
        break;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- The report's host.

struct ReportRecord {
  HWND dialog = nullptr;
  MergeContext* context = nullptr;
  MatchContext* scoring = nullptr;
  // Nonzero when the report is opened after the merge; it selects the help number here and the
  // view's mode in MergeReport_Show.
  int after = 0;
  // Not owned: the view is a local of MergeReport_Show, which outlives the dialog.
  MergeReportView* view = nullptr;
  MiniViewAttach attach;
};

// On a screen smaller than 1024 by 768 the report's dialog is made smaller once, as it opens.
void shrink_to_screen(HWND dialog) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // Reaching either measure is enough to keep the full size: a 1280 by 720 screen changes nothing.
  if (width >= 1024 || height >= 768) return;
  // An 800 by 600 screen gives 0.78 and a 640 by 480 one 0.63. The top left corner stays where it
  // is and only the size shrinks.
  const double factor = width >= 800 || height >= 600 ? 0.78 : 0.63;
  RECT r{};
  GetWindowRect(dialog, &r);
  MoveWindow(dialog, r.left, r.top, int((r.right - r.left) * factor),
             int((r.bottom - r.top) * factor), TRUE);
}

// The report shown now, whose keys the filter below takes before the dialog's navigation.
HWND report_shown = nullptr;
// Null while no hook is installed; KeyFilter reads that to tell whether it is the outermost report
// and has to install one.
HHOOK report_filter = nullptr;

// The report's own keys, without Ctrl, Alt or Shift. Enter presses the focused button only when
// it is Print, Close or Help and closes the report otherwise: after Copy or Save the user's Enter
// means "done", not "copy again". The paging keys scroll the report view wherever the focus is.
bool report_key(HWND dialog, WPARAM key) {
  HWND view = GetDlgItem(dialog, kReportView);
  switch (key) {
    case VK_RETURN: {
      const int focused = GetDlgCtrlID(GetFocus());
      const bool own = focused == kReportPrint || focused == IDOK || focused == kDlgHelp;
      // Sent with a zero high word, the command looks like a button click to report_proc. Help has
      // no case there and goes on to GvxDlg_DefWndProc. With no focused control the id is 0, which
      // also ends in IDOK.
      SendMessage(dialog, WM_COMMAND, own ? WPARAM(focused) : WPARAM(IDOK), 0);
      return true;
    }
    case VK_ESCAPE:
      SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: {
      const WPARAM request = key == VK_PRIOR  ? SB_PAGEUP
                             : key == VK_NEXT ? SB_PAGEDOWN
                             : key == VK_UP   ? SB_LINEUP
                                              : SB_LINEDOWN;
      if (view != nullptr) SendMessage(view, WM_VSCROLL, request, 0);
      // The key counts as handled even when there is no view, so the arrows never fall through to
      // moving the focus between the buttons.
      return true;
    }
    case VK_LEFT:
    case VK_RIGHT:
      if (view != nullptr) {
        SendMessage(view, WM_HSCROLL, key == VK_LEFT ? SB_PAGELEFT : SB_PAGERIGHT, 0);
      }
      return true;
    default:
      return false;
  }
}

// The hook sees messages of any dialog loop on this thread. The IsChild test limits it to the
// report and its controls: a message box opened over the report is owned by it but is no child, so
// it keeps its own Enter and Escape.
LRESULT report_key_filter(int code, WPARAM wparam, LPARAM lparam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lparam);
  if (code == MSGF_DIALOGBOX && msg != nullptr && msg->message == WM_KEYDOWN &&
      report_shown != nullptr && (msg->hwnd == report_shown || IsChild(report_shown, msg->hwnd)) &&
      Key_NoModifier() && report_key(report_shown, msg->wParam)) {
    // A nonzero answer tells Windows that the message is dealt with, so the dialog's navigation
    // does not handle the same key a second time.
    return 1;
  }
  return CallNextHookEx(report_filter, code, wparam, lparam);
}

void report_init(HWND dialog, ReportRecord* r) {
  r->dialog = dialog;
  // From here on the filter sends keys to this dialog; until now they went to the outer report, if
  // there is one.
  report_shown = dialog;
  const bool second = r->context->appendBase != 0;
  if (second) SetWindowText(dialog, String_Load(kStringReportCaption));
  // The number depends on two things, a second file or not and before or after the merge. An
  // append seen before its merge writes "17690000" into the help control.
  const unsigned long help =
      second ? (r->after ? 17710000ul : 17690000ul) : (r->after ? 17720000ul : 17700000ul);
  SetDlgItemText(dialog, kHelpText, osprintf_string("%lu", help).c_str());
  r->view->host = dialog;
  if (HWND mini = GetDlgItem(dialog, kReportView)) {
    MiniView_Attach(mini, &r->attach, ReportView_WndProc, &r->view->head);
  }
  SetWindowLongPtr(dialog, GWL_STYLE, GetWindowLongPtr(dialog, GWL_STYLE) | 0x840000);
  shrink_to_screen(dialog);
  // The layout measures the client area, so it follows the shrinking. The call is needed even so:
  // on a large screen nothing is resized here and no WM_SIZE would come from it.
  MergeReport_Layout(dialog);
  SetFocus(GetDlgItem(dialog, IDOK));
}

LRESULT report_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      report_init(dialog, keep_record<ReportRecord>(dialog, lparam));
      return 0;
    // This can arrive before the record is stored or the controls exist; MergeReport_Layout stops
    // early in both cases.
    case WM_SIZE:
      MergeReport_Layout(dialog);
      return 0;
    case kMsgReportStatus:
      // Only the low bit of wparam counts, so 0 and 1 pick the two status lines. The second line's
      // id must be the first one's plus 1.
      SetDlgItemText(dialog, kReportStatus0 + int(wparam & 1),
                     reinterpret_cast<const char*>(lparam));
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) != 0) break;
      switch (LOWORD(wparam)) {
        case IDOK:
        case IDCANCEL:
          // The two ids differ only as end codes, and MergeReport_Show discards the code.
          Dialog_End(dialog, LOWORD(wparam));
          return 0;
        case kReportPrint:
          if (ReportRecord* r = record_of<ReportRecord>(dialog)) ReportView_Print(r->view);
          return 0;
        case kReportCopy:
          // Copying and saving need the view's window; without one the click is taken and does
          // nothing.
          if (ReportRecord* r = record_of<ReportRecord>(dialog); r != nullptr && r->view->window) {
            ReportView_CopyText(r->view->window, r->view);
          }
          return 0;
        case kReportSave:
          if (ReportRecord* r = record_of<ReportRecord>(dialog); r != nullptr && r->view->window) {
            ReportView_SaveText(dialog, r->view);
          }
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- The closing dialog.

struct CompleteRecord {
  HWND dialog = nullptr;
  MergeContext* context = nullptr;
  MatchContext* scoring = nullptr;
};

LRESULT complete_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    CompleteRecord* r = keep_record<CompleteRecord>(dialog, lparam);
    r->dialog = dialog;
    for (int id : {1003, 1004, 1007}) {
      if (HWND heading = GetDlgItem(dialog, id)) FlexText_SetFont(heading, "Arial", 8, 1, 0, 0);
    }
    SetFocus(GetDlgItem(dialog, IDOK));
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    CompleteRecord* r = record_of<CompleteRecord>(dialog);
    if (LOWORD(wparam) == kMergeReportButton && r != nullptr) {
      // The last argument marks the report as one made after the merge, which changes its mode and
      // its help number.
      MergeReport_Show(dialog, r->context, r->scoring, 1);
      return 0;
    }
    if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
      // OK and Cancel end alike: the merge is done by now, and MergeComplete_Show passes no answer
      // on.
      Dialog_End(dialog, 1);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- The unmatched newcomers.

struct UnmatchedRecord {
  HWND dialog = nullptr;
  HWND list = nullptr;
  MergeContext* context = nullptr;
  std::uint32_t first = 0;  // position of the first row shown
  std::uint32_t last = 0;   // position past the last row shown
  // Stays fixed while rows shrinks, so the header keeps its range text even after removals bring
  // the list below one page.
  std::uint32_t total = 0;  // rows at the start
  std::vector<std::uint32_t> rows;
};

std::string row_text(FamilyFile* file, std::uint32_t id) {
  const std::string name = Ind_FormatName(file, id, 0, 1, 1, 0);
  const PackedDate birth = Ind_GetFactDate(file, id, IND_DATE_0);
  std::array<char, 128> date{};
  // An unknown birth date is 0 and leaves the zeroed buffer empty; the next line then puts in the
  // text for a missing date, as it does when the formatting yields nothing.
  if (birth != 0) DateToString(file, date_low(birth), date_high(birth), date.data(), date.size());
  const std::string when = date[0] != 0 ? date.data() : String_Load(kStringNoBirthDate);
  return osprintf_string(String_Load(kStringUnmatchedRow), name, when);
}

void update_header(UnmatchedRecord* r) {
  const std::uint32_t shown = std::uint32_t(SendMessage(r->list, LB_GETCOUNT, 0, 0));
  const bool none_left = r->first >= r->last;
  // An emptied page can still hold one row, the "none left" notice from remove_row. Counting by
  // the range instead of the list box keeps that notice from being counted as a person.
  const std::uint32_t listed = none_left ? 0 : shown;
  std::string text = osprintf_string(String_Load(kStringUnmatchedCount), listed, plural(listed));
  if (r->total > kUnmatchedPageRows) {
    text += none_left ? osprintf_string(String_Load(kStringUnmatchedTotal), r->total)
                      : osprintf_string(String_Load(kStringUnmatchedRange), r->first + 1, r->last,
                                        std::uint32_t(r->rows.size()));
  }
  SetDlgItemText(r->dialog, kUnmatchedHeader, text.c_str());
}

// Fills the list from r->first, which the caller sets. The rows are found again by their position,
// so the list box must keep the order in which they are added and must not sort.
void show_page(UnmatchedRecord* r) {
  SendMessage(r->list, LB_RESETCONTENT, 0, 0);
  r->last = std::min<std::uint32_t>(std::uint32_t(r->rows.size()), r->first + kUnmatchedPageRows);
  FamilyFile* file = r->context->file;
  for (std::uint32_t i = r->first; i < r->last; ++i) {
    // The temporary string lives until SendMessage returns, and by then the list box has its own
    // copy.
    SendMessage(r->list, LB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(row_text(file, r->rows[i]).c_str()));
  }
  SendMessage(r->list, LB_SETCURSEL, 0, 0);
  // remove_row disables both buttons when it empties a page, so a new page has to enable them
  // again.
  EnableWindow(GetDlgItem(r->dialog, kUnmatchedForce), TRUE);
  EnableWindow(GetDlgItem(r->dialog, kUnmatchedDelete), TRUE);
  update_header(r);
}

// Shortens the current page without pulling in a row from the next. With first 100, last 200 and
// row 5, rows[105] goes and last becomes 199, which is where the old rows[200] now lies; the next
// page therefore starts there and skips nobody.
void remove_row(UnmatchedRecord* r, int row) {
  r->rows.erase(r->rows.begin() + std::ptrdiff_t(r->first) + row);
  --r->last;
  SendMessage(r->list, LB_DELETESTRING, WPARAM(row), 0);
  const int count = int(SendMessage(r->list, LB_GETCOUNT, 0, 0));
  if (count == 0) {
    EnableWindow(GetDlgItem(r->dialog, kUnmatchedForce), FALSE);
    EnableWindow(GetDlgItem(r->dialog, kUnmatchedDelete), FALSE);
    // The notice appears only when no further page follows; otherwise the list stays empty and OK
    // offers the next page.
    if (r->last >= r->rows.size()) {
      SendMessage(r->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(String_Load(kStringNoneLeft)));
    }
  } else {
    // The selection stays at the same place, now the next person. Removing the bottom row, say row
    // 3 with 3 rows left, selects row 2.
    SendMessage(r->list, LB_SETCURSEL, WPARAM(std::min(row, count - 1)), 0);
  }
  update_header(r);
  // The button just pressed may have been disabled above, and a disabled control that holds the
  // focus gets no keys.
  SetFocus(GetDlgItem(r->dialog, IDOK));
}

// Asks for the older person, has the two compared, and only then records the pair. Every early
// return leaves the match lists and the row as they were, so the user can try again.
void force_merge(UnmatchedRecord* r, int row, std::uint32_t x) {
  MergeContext* context = r->context;
  const FileMergeUi ui = FileMerge_Ui();
  const std::uint32_t p = ui.pick(r->dialog, context, x);
  if (p == 0) return;
  std::uint32_t flags = 0;
  if (ui.compare(context, x, p, &flags) != 1) return;
  // The flags come from the comparison just made. A rejected pair cannot be forced, even though
  // the user confirmed it.
  if (flags & kMatchRejected) {
    MsgBox_StringId(r->dialog, kMsgCannotForce, MB_OK | MB_ICONINFORMATION);
    return;
  }
  Merge_ForcePair(context, x, p, flags);
  remove_row(r, row);
}

void delete_newcomer(UnmatchedRecord* r, int row, std::uint32_t x) {
  MergeContext* context = r->context;
  // The name is for the question, so it must be read while the record still exists.
  const std::string name = Ind_FormatName(context->file, x, 0, 1, 1, 0);
  if (MsgBox_StringId(r->dialog, kMsgDeleteNewcomer, MB_OKCANCEL | MB_ICONQUESTION, name) != IDOK) {
    return;
  }
  // Merge_DeleteMarriageCb takes its last argument for the file block, so the block is passed a
  // second time as the data. Any other pointer there would be misread.
  Merge_DetachIndividual(context->fileState, context->file, x, Merge_DeleteMarriageCb,
                         context->fileState);
  // Match lists may still name the deleted record, so their entries are flagged before the row
  // disappears.
  Merge_MarkDeletedInLists(context, x);
  remove_row(r, row);
}

LRESULT unmatched_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    UnmatchedRecord* r = keep_record<UnmatchedRecord>(dialog, lparam);
    r->dialog = dialog;
    r->list = GetDlgItem(dialog, kUnmatchedList);
    if (HWND tip = GetDlgItem(dialog, kUnmatchedTip)) FlexText_SetFont(tip, "Arial", 8, 1, 0, 0);
    show_page(r);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    UnmatchedRecord* r = record_of<UnmatchedRecord>(dialog);
    if (r == nullptr) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
    const int id = LOWORD(wparam);
    if (id == IDOK) {
      // OK leaves the page. If rows remain beyond it the user may go on to them; answering no, or
      // having none left, ends the dialog with 1. Earlier pages are not shown again.
      if (r->last < r->rows.size() &&
          MsgBox_StringId(dialog, kMsgNextPage, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        r->first = r->last;
        show_page(r);
      } else {
        Dialog_End(dialog, 1);
      }
      return 0;
    }
    if (id == IDCANCEL) {
      // Only a confirmed cancel ends the dialog with 0, which Unmatched_Show hands to its caller.
      if (MsgBox_StringId(dialog, kMsgCancelMerge, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        Dialog_End(dialog, 0);
      }
      return 0;
    }
    if (id == kUnmatchedForce || id == kUnmatchedDelete) {
      const int row = int(SendMessage(r->list, LB_GETCURSEL, 0, 0));
      // LB_GETCURSEL gives -1 when nothing is selected. The second test catches the "none left"
      // notice: it is row 0 of an empty range, so first + 0 is not below last.
      if (row < 0 || r->first + std::uint32_t(row) >= r->last) {
        MsgBox_StringId(dialog, kMsgSelectRowFirst, MB_OK | MB_ICONEXCLAMATION);
        return 0;
      }
      const std::uint32_t x = r->rows[r->first + std::uint32_t(row)];
      if (id == kUnmatchedForce) {
        force_merge(r, row, x);
      } else {
        delete_newcomer(r, row, x);
      }
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// Changes every entry that holds exactly this pair, repeated ones included. With clear set, the
// entries are emptied and flags is ignored.
void flag_pairs(MatchList* list, std::uint32_t p, std::uint32_t x, std::uint32_t flags,
                bool clear) {
  for (std::uint32_t i = 0, n = MatchList_Count(list); i < n; ++i) {
    MatchEntry e;
    if (MatchList_Get(list, i, &e) == 0 || e.first != p || e.second != x) continue;
    if (clear) {
      MatchEntry_Clear(&e);
    } else {
      e.flags |= flags;
    }
    // The entry was changed in a local copy, so without this write the list would stay as it was.
    MatchList_Set(list, i, &e);
  }
}

// The order matters: p must be the first member and x the second, and the reversed pair is not
// found.
bool holds_pair(MatchList* list, std::uint32_t p, std::uint32_t x) {
  for (std::uint32_t i = 0, n = MatchList_Count(list); i < n; ++i) {
    MatchEntry e;
    if (MatchList_Get(list, i, &e) != 0 && e.first == p && e.second == x) return true;
  }
  return false;
}

}  // namespace

int Merge_HasCandidates(MergeContext* context) {
  // Pairs in the conflict and weak lists do not count, so a file that has only those is reported
  // as having nothing to merge.
  for (MergeListIndex which : {kMergeLikely, kMergeExact, kMergeSrcDiffer, kMergeSrcSame}) {
    if (has_live(MergeContext_List(context, which))) return 1;
  }
  return 0;
}

std::string AppendDlg_Text(MergeContext* context, int paste_mode) {
  FamilyFile* file = context->file;
  const std::uint32_t in_use = Ind_InUseCount(file);
  const std::uint32_t sources = MasterSource_Count(file);
  // The counts are unsigned, so a total below the earlier one is taken as 0 instead of wrapping
  // round. With 1200 people before and 1500 now, the text says 300.
  const std::uint32_t people =
      in_use > context->indCountBefore ? in_use - context->indCountBefore : 0;
  std::uint32_t added = sources > context->srcCountBefore ? sources - context->srcCountBefore : 0;
  // The source that names where the newcomers came from is no source of theirs.
  added -= std::min(added, context->originSources);
  const std::string incoming =
      context->incomingName != nullptr ? context->incomingName : name_part(context->secondPath);
  const std::string open = name_part(DB_GetPath(file));
  if (paste_mode) {
    return osprintf_string(String_Load(kStringAboutToPaste), people, plural(people), added,
                           plural(added), open);
  }
  return osprintf_string(String_Load(kStringAboutToMerge), people, plural(people), added,
                         plural(added), incoming, open);
}

// Returns the record's result: 0 to stop, 1 to merge, 2 to keep the newcomers without merging. A
// duplicates search that found nothing also returns 0, whether or not the user looks at the report
// first.
int AppendDlg_Run(MergeContext* context, MatchContext* scoring, int paste_mode) {
  const bool duplicates = context->secondPath == nullptr;
  if (duplicates && Merge_HasCandidates(context) == 0) {
    if (MsgBox_StringId(context->owner, kMsgNoDuplicates,
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
      MergeReport_Show(context->owner, context, scoring, 0);
    }
    return 0;
  }
  AppendRecord record;
  record.context = context;
  record.scoring = scoring;
  record.paste_mode = paste_mode;
  GvxDlg_Box(duplicates ? kTemplateDuplicates : kTemplateAppend, context->owner, append_proc,
             nullptr, reinterpret_cast<LPARAM>(&record));
  return record.result;
}

// Works upward from the bottom edge: buttons, two status lines, then the report in the space that
// is left. It runs again at each resize, so positions come from the client area and only the
// button size and line height from the controls.
void MergeReport_Layout(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  const int ids[] = {kReportPrint, kReportCopy, kReportSave, IDOK, kDlgHelp};
  RECT button{};
  HWND first = GetDlgItem(dialog, kReportPrint);
  if (first == nullptr) return;
  GetWindowRect(first, &button);
  const int w = button.right - button.left;
  const int h = button.bottom - button.top;
  // Five buttons 10 apart, and half a button more between Save and Close.
  const int row = 5 * w + 4 * kMargin + w / 2;
  int x = client.left + (client.right - client.left - row) / 2;
  const int y = client.bottom - kMargin - h;
  for (int id : ids) {
    if (id == IDOK) x += w / 2;
    MoveWindow(GetDlgItem(dialog, id), x, y, w, h, TRUE);
    x += w + kMargin;
  }
  RECT status{};
  GetWindowRect(GetDlgItem(dialog, kReportStatus0), &status);
  const int line = status.bottom - status.top;
  const int width = client.right - client.left - 2 * kMargin;
  const int status0 = y - 4 - line;
  const int status1 = status0 - line;
  MoveWindow(GetDlgItem(dialog, kReportStatus0), kMargin, status0, width, line, TRUE);
  MoveWindow(GetDlgItem(dialog, kReportStatus1), kMargin, status1, width, line, TRUE);
  HWND mini = GetDlgItem(dialog, kReportView);
  // A very low window would give a negative height, so it stops at 0.
  const int view_height = std::max(0, status1 - 4 - 2 * kMargin + kMargin);
  MoveWindow(mini, kMargin, kMargin, width, view_height, TRUE);
  // The report view fills the mini view and lays itself out again, then takes a click at the
  // top of its first page, which shows the details of the line there (none: the intro).
  ReportRecord* r = record_of<ReportRecord>(dialog);
  // During early size messages there is no record or view window yet; the frame's controls are
  // placed and the rest waits for a later call.
  if (r == nullptr || r->view == nullptr || r->view->window == nullptr) return;
  HWND view = r->view->window;
  MoveWindow(view, 0, 0, width, view_height, TRUE);
  SendMessage(view, kMsgViewLayout, 0, 0);
  ViewPoint top{0, 0, 0, 1};
  SendMessage(view, kMsgViewMouseDown, WM_LBUTTONDOWN, reinterpret_cast<LPARAM>(&top));
}

void MergeReport_Show(HWND owner, MergeContext* context, MatchContext* scoring, int after) {
  // The view's record lives as long as the dialog; its window goes with the dialog.
  MergeReportView view;
  ReportView_Init(&view, context->fileState);
  view.context = context;
  view.options = scoring;
  // Any nonzero value of after becomes 1, and warnOnce starts out with the same value.
  view.mode = after != 0 ? 1 : 0;
  view.warnOnce = view.mode;
  ReportRecord record;
  record.context = context;
  record.scoring = scoring;
  record.after = after;
  record.view = &view;
  // Reports may nest: the filter is installed once, the outer report takes its keys back when
  // this one ends, and an error that ends the dialog ends the filter too.
  struct KeyFilter {
    // Taken before the dialog opens, since report_init overwrites report_shown. For a report B
    // opened over A, outer is A and own is false, so ending B returns the keys to A and leaves the
    // hook in place.
    HWND outer = report_shown;
    bool own = report_filter == nullptr;
    KeyFilter() {
      if (own) {
        report_filter =
            SetWindowsHookEx(WH_MSGFILTER, report_key_filter, nullptr, GetCurrentThreadId());
      }
    }
    ~KeyFilter() {
      report_shown = outer;
      if (own && report_filter != nullptr) UnhookWindowsHookEx(report_filter);
      if (own) report_filter = nullptr;
    }
    KeyFilter(const KeyFilter&) = delete;
    KeyFilter& operator=(const KeyFilter&) = delete;
  } filter;
  GvxDlg_Box(kTemplateReport, owner, report_proc, nullptr, reinterpret_cast<LPARAM>(&record));
}

void MergeComplete_Show(HWND owner, MergeContext* context, MatchContext* scoring) {
  CompleteRecord record;
  record.context = context;
  record.scoring = scoring;
  GvxDlg_Box(kTemplateComplete, owner, complete_proc, nullptr, reinterpret_cast<LPARAM>(&record));
}

// Offers only the people who were in the file before the append, and returns 0 when none is
// chosen. It uses the file's marks for this, so marks set earlier are lost.
std::uint32_t Unmatched_PickIndividual(HWND dialog, MergeContext* context, std::uint32_t newcomer) {
  FamilyFile* file = context->file;
  if (context->fileState == nullptr || file == nullptr) return 0;
  Ind_ClearAllMarks(file);
  // Numbers start at 1, as 0 stands for no individual. With appendBase 501, the live records from
  // 1 to 500 are marked.
  for (std::uint32_t n = 1; n < context->appendBase && n < Ind_Limit(file); ++n) {
    if (Ind_IsLive(file, n)) Ind_SetFlag(file, n, IND_TEMP_1, 1);
  }
  // The list is built from the marks, so it has to come after the loop and before the picker
  // opens.
  NameIndex_BuildMarkedList(file);
  auto request = std::make_unique<IndNdxRequest>();
  IndNdx_InitRequest(request.get(), context->fileState);
  const std::string prompt = osprintf_string(
      String_Load(kStringForcePrompt), std::string(Ind_FormatName(file, newcomer, 0, 1, 1, 0)));
  request->hwndParent = dialog;
  // The request keeps only a pointer to the text, so prompt must live until IndNdx_Box returns.
  request->titleText = prompt.c_str();
  request->listView = 1;
  request->allowFamilyPage = 0;
  request->trackCurrent = 0;
  if (IndNdx_Box(request.get()) != kIndNdxChosen) return 0;
  return request->individual;
}

// Lists the live newcomers in name order. The first loop marks them by number and the second walks
// the name index, taking each marked one once.
std::vector<std::uint32_t> Unmatched_List(MergeContext* context) {
  FamilyFile* file = context->file;
  std::vector<std::uint32_t> rows;
  const std::uint32_t limit = Ind_Limit(file);
  // A base of 0 means that nothing was appended, and a base at or past the limit that no newcomer
  // record exists.
  if (context->appendBase == 0 || context->appendBase >= limit) return rows;
  std::vector<bool> left(limit, false);
  std::uint32_t marked = 0;
  for (std::uint32_t n = context->appendBase; n < limit; ++n) {
    if (Ind_IsLive(file, n)) {
      left[n] = true;
      ++marked;
    }
  }
  // The walk can stop as soon as all marked people are found. With 501 and 503 live and an index
  // running 503, 12, 503, 501, the rows become 503 and 501.
  for (std::uint32_t j = 0, n = NameIndex_GetCount(file, 0); j < n && rows.size() < marked; ++j) {
    int kind = 0;
    const std::uint32_t id = NameIndex_GetAt(file, j, 0, &kind);
    if (kind != 0 || id >= limit || !left[id]) continue;
    // Unmarking keeps a person who appears in the index more than once from getting a second row.
    left[id] = false;
    rows.push_back(id);
  }
  return rows;
}

int Unmatched_Show(MergeContext* context) {
  UnmatchedRecord record;
  record.context = context;
  record.rows = Unmatched_List(context);
  // With nobody to show, the answer is 1, the same as closing the list with OK, so the caller goes
  // on.
  if (record.rows.empty()) return 1;
  record.total = std::uint32_t(record.rows.size());
  return int(GvxDlg_Box(kTemplateUnmatched, context->owner, unmatched_proc, nullptr,
                        reinterpret_cast<LPARAM>(&record)));
}

// Makes sure the pair stands in the likely list with the given flags. The arguments come newcomer
// first, but the entry is stored the other way round, p before x, as the searches expect.
void Merge_ForcePair(MergeContext* context, std::uint32_t x, std::uint32_t p, std::uint32_t flags) {
  MatchList* likely = MergeContext_List(context, kMergeLikely);
  if (holds_pair(likely, p, x)) {
    flag_pairs(likely, p, x, flags, false);
  } else {
    const MatchEntry e{p, x, 0, flags};
    MatchList_Add(likely, &e);
    MatchList* exact = MergeContext_List(context, kMergeExact);
    // A pair that is also an exact match keeps that entry and gets the same flags. Otherwise its
    // entries in the conflict and weak lists are cleared, so it does not stay there while also
    // being likely.
    if (holds_pair(exact, p, x)) {
      flag_pairs(exact, p, x, flags, false);
    } else {
      flag_pairs(MergeContext_List(context, kMergeConflicts), p, x, 0, true);
      flag_pairs(MergeContext_List(context, kMergeWeak), p, x, 0, true);
    }
  }
  Merge_RenameInLists(context, x, p);
}

// Entries are flagged and not removed, so positions and counts stay valid during the loop. Only
// the second member is compared, because that is where newcomers stand.
void Merge_MarkDeletedInLists(MergeContext* context, std::uint32_t x) {
  for (MergeListIndex which :
       {kMergeExact, kMergeLikely, kMergeConflicts, kMergeRelativesConflict, kMergeWeak}) {
    MatchList* list = MergeContext_List(context, which);
    for (std::uint32_t i = 0, n = MatchList_Count(list); i < n; ++i) {
      MatchEntry e;
      MatchList_Get(list, i, &e);
      if (e.second != x) continue;
      e.flags |= kMatchMemberDeleted;
      MatchList_Set(list, i, &e);
    }
  }
}
