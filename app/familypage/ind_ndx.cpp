// The Index of Individuals' request, its dialog and the Find and Options dialogs it opens.
#include "app/familypage/ind_ndx.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/familypage/ind_ndx_internal.h"
#include "app/familypage/relation_dialogs.h"
#include "app/names/name_format.h"
#include "app/names/prefs_locale.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_record.h"
#include "app/shell/bars/status_bar.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/progress.h"
#include "app/store/undo_steps.h"
#include "app/views/window/key_navigate.h"
#include "platform/usage/usage.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/nls.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/window_wrappers.h"

namespace {

constexpr const char* kTemplate = "GVXDlgIndNdx";
constexpr const char* kFindTemplate = "GVXDlgIndNdxFind";
constexpr const char* kOptionsTemplate = "GVXDlgIndNdxOp";
// One less than the buffers the dialogs read into, which leaves room for the terminating zero.
constexpr int kNameLimit = kIndNdxNameChars - 1;
// Errors a Find absorbs: they end the search without a match.
constexpr ErrorCode kErrFindA = 115;
constexpr ErrorCode kErrFindB = 116;
// Status bar panes: the other name, the spouse, the reference number.
constexpr std::int32_t kStatusShares[3] = {38, 38, 24};

// The main window's own request, kept for the run of the program so that the last Find's text
// and the options the user chose stay with the Index command.
IndNdxRequest frame_request;

// Set while the program writes the name box, so that its change notice does not search.
bool setting_name_box = false;

// Null until on_init stores the pointer. Controls can send notices before that, so the message
// handlers test the result before using it.
IndNdxRequest* request_of(HWND dialog) {
  return reinterpret_cast<IndNdxRequest*>(GetWindowLongPtr(dialog, DWLP_USER));
}

// Type-ahead, the enabled state of the name box and the home of the focus all hang on this one
// test, so they change together.
bool name_order_ascending(const IndNdxRequest* req) {
  return req->options.sort_key == kIndexSortByName && req->options.ascending != 0;
}

HWND item(const IndNdxRequest* req, int id) { return GetDlgItem(req->hwndDialog, id); }

void press(HWND dialog, int id) {
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The name box when sorted by name, else the list.
void focus_home(IndNdxRequest* req) {
  HWND target = name_order_ascending(req) ? item(req, kIndNdxNameBox) : req->hwndList;
  // TRUE says that the first parameter is a window handle. The message is posted, so the focus
  // moves after the current message is done, and going through the dialog manager keeps the
  // default button's look in step.
  PostMessage(req->hwndDialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

void enable_name_box(IndNdxRequest* req) {
  const bool on = name_order_ascending(req);
  EnableWindow(item(req, kIndNdxNameBox), on);
  EnableWindow(item(req, kIndNdxNameLabel), on);
}

// The display row of an individual's own entry (or, with aka, of its AKA entry); -1 when none.
std::int64_t row_of(const IndNdxRequest* req, std::uint32_t individual, bool aka) {
  // A plain scan in display order. The result is 64-bit and signed so that -1 stays distinct from
  // every 32-bit row number.
  const std::uint32_t count = IndNdx_RowCount(req);
  for (std::uint32_t r = 0; r < count; ++r) {
    const NameListItem* row = IndNdx_Row(req, r);
    if (row->id == individual && (row->kind == kNameItemSecondName) == aka) return r;
  }
  return -1;
}

// Falls back in steps: the AKA entry if asked for, then the individual's own entry, then row 0. A
// person whose AKA entry has gone after an options change is therefore still found. An individual
// of 0 means nobody and goes straight to row 0.
void select_individual(IndNdxRequest* req, std::uint32_t individual, bool aka) {
  std::int64_t r = -1;
  if (individual != 0) {
    if (aka) r = row_of(req, individual, true);
    if (r < 0) r = row_of(req, individual, false);
  }
  IndNdx_MoveCursor(req, kIndNdxGoTo, true, r < 0 ? 0 : static_cast<std::uint32_t>(r), false);
}

// Message 2026: the selected row becomes the answer, and with trackCurrent the document's current
// individual and marriage.
void take_selection(IndNdxRequest* req) {
  // Without a selected row the request keeps whatever answer it held before.
  const NameListItem* row = IndNdx_Row(req, IndNdx_SelectedRow(req));
  if (row == nullptr) return;
  req->individual = row->id;
  req->chosenIsAka = row->kind == kNameItemSecondName ? 1 : 0;
  if (req->trackCurrent != 0 && req->owner != nullptr) {
    req->owner->current_ind = row->id;
    req->owner->current_mrg = Ind_GetPreferredMarriage(IndNdx_File(req), row->id);
  }
}

// Without pickMarriage, or with no row selected, the dialog ends at once through take_selection.
// Otherwise the user must also pick a marriage, and the index stays open until that succeeds.
void on_ok(HWND dialog, IndNdxRequest* req) {
  FamilyFile* file = IndNdx_File(req);
  Undo_Begin(file, 0);
  const NameListItem* row = IndNdx_Row(req, IndNdx_SelectedRow(req));
  if (req->pickMarriage == 0 || row == nullptr) {
    take_selection(req);
    EndDialog(dialog, kIndNdxChosen);
    return;
  }
  // A copy, because the row belongs to the request's list and the values are needed after a nested
  // dialog has run its own message loop.
  const NameListItem chosen = *row;
  std::uint32_t marriage = 0;
  const std::int32_t answer = OtherSpouse_Dialog(file, chosen.id, &marriage, 0, dialog, 0,
                                                 req->allowFamilyPage != 0 ? 0 : 1);
  // Any other answer returns to the index with the request and the document's current records not
  // yet touched.
  if (answer != kRelOtherChosen) return;
  // A marriage of 0 means none was picked. It is accepted when the caller set allowNoMarriage;
  // otherwise the user is warned and can choose again.
  if (marriage == 0 && req->allowNoMarriage == 0) {
    MsgBox_Warning(dialog, kMsgIndNdxNoMarriage);
    return;
  }
  req->individual = chosen.id;
  req->chosenIsAka = chosen.kind == kNameItemSecondName ? 1 : 0;
  // Unlike take_selection, this does not look at trackCurrent: a picked marriage becomes current
  // whenever there is an owner, and it is the marriage the user picked, not the preferred one.
  if (req->owner != nullptr) {
    req->owner->current_ind = chosen.id;
    req->owner->current_mrg = marriage;
  }
  EndDialog(dialog, kIndNdxChosen);
}

void on_cancel_key(HWND dialog, IndNdxRequest* req) {
  // Escape works in two stages: with text in the name box it empties the box and leaves the
  // selection alone, and with the box already empty it cancels the dialog.
  if (GetWindowTextLength(item(req, kIndNdxNameBox)) > 0) {
    IndNdx_SetNameBox(req, "");
    return;
  }
  press(dialog, IDCANCEL);
}

// Typing in the name box selects the first row that begins with the text.
void type_ahead(IndNdxRequest* req) {
  // The box also reports changes the program makes itself, and those must not move the selection.
  // The prefix search is used for ascending name order alone.
  if (setting_name_box || !name_order_ascending(req)) return;
  char text[kIndNdxNameChars] = {};
  GetDlgItemText(req->hwndDialog, kIndNdxNameBox, text, sizeof text);
  if (text[0] == '\0') return;
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  Cursor_Set(wait);
  const std::int64_t r = IndNdx_TypeAhead(IndNdx_File(req), req->rows, text);
  Cursor_Restore();
  // When no row begins with the text the selection stays where it was, but the text is still
  // recorded below.
  if (r >= 0) IndNdx_MoveCursor(req, kIndNdxGoTo, true, static_cast<std::uint32_t>(r), false);
  std::snprintf(req->typedName, sizeof req->typedName, "%s", text);
}

void clear_find(IndNdxRequest* req) {
  // The flag and the two buttons go together: on_next tests the flag itself, so a stray command
  // does nothing after the search is dropped.
  req->findActive = 0;
  EnableWindow(item(req, kIndNdxNext), FALSE);
  EnableWindow(item(req, kIndNdxPrevious), FALSE);
}

// ---- Find.

INT_PTR find_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* req = reinterpret_cast<IndNdxRequest*>(lparam);
      SetWindowLongPtr(dialog, DWLP_USER, lparam);
      SendDlgItemMessage(dialog, kIndNdxFindText, EM_LIMITTEXT, kNameLimit, 0);
      // The request keeps the last text, so reopening Find offers it again.
      SetDlgItemText(dialog, kIndNdxFindText, req->findText);
      return TRUE;
    }
    case WM_COMMAND: {
      IndNdxRequest* req = request_of(dialog);
      const int id = LOWORD(wparam);
      if (id == IDCANCEL) {
        // Cancelling leaves findText and findActive alone, so an earlier search can still be
        // continued with Next and Previous.
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (id != IDOK) return FALSE;
      GetDlgItemText(dialog, kIndNdxFindText, req->findText, sizeof req->findText);
      // Confirming an empty box is the way to drop the search. It returns 0, so on_find does not
      // move the cursor.
      if (req->findText[0] == '\0') {
        clear_find(req);
        EndDialog(dialog, 0);
        return TRUE;
      }
      // Converted in place, so the upper-case text is what on_next searches with later and what
      // the box shows next time.
      Locale_StringMap(Locale_Id(), LCMAP_UPPERCASE, req->findText, -1, req->findText,
                       sizeof req->findText);
      FamilyFile* file = IndNdx_File(req);
      std::uint32_t first = 0;
      std::uint32_t last = 0;
      ErrorFrame frame;
      // Finding nothing is raised as an error inside the frame, so it leaves by the same path as
      // the errors a search absorbs.
      const ErrorCode code = frame.Run([&] {
        ProgressLevel progress(0, 100, kStringIndNdxFinding);
        if (!IndNdx_FindAll(file, req, req->findText, &first, &last)) {
          Error(kErrIndNdxNoMatch, 0);
        }
      });
      if (code != 0) {
        // Codes other than these three are not this dialog's to handle and are passed on to the
        // enclosing error frame.
        if (code != kErrIndNdxNoMatch && code != kErrFindA && code != kErrFindB) {
          ErrorLongJmp(code);
        }
        ErrorClear();
        // After a failed search the dialog stays open with an empty box and the focus in it, ready
        // for another try. The previous search is gone too, since its text has been overwritten.
        req->findText[0] = '\0';
        clear_find(req);
        SetDlgItemText(dialog, kIndNdxFindText, "");
        SetFocus(GetDlgItem(dialog, kIndNdxFindText));
        return TRUE;
      }
      // Stored after the search has succeeded; on_find then uses findFirst as the row to go to.
      req->findFirst = first;
      req->findLast = last;
      req->findActive = 1;
      EndDialog(dialog, 1);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void on_find(IndNdxRequest* req) {
  if (GvxDlg_Box(kFindTemplate, req->hwndDialog, nullptr, find_proc,
                 reinterpret_cast<LPARAM>(req)) == 1) {
    IndNdx_MoveCursor(req, kIndNdxGoTo, true, req->findFirst, true);
    IndNdx_UpdateFindButtons(req);
  }
  focus_home(req);
}

void on_next(IndNdxRequest* req, bool forward) {
  if (req->findActive == 0) return;
  // Held as a signed 64-bit value so that stepping back from row 0 gives -1 instead of wrapping
  // round. The search starts beside the selected row, so it does not find that row again: from row
  // 7, Next starts at 8 and Previous at 6.
  const std::int64_t selected = IndNdx_SelectedRow(req);
  std::int64_t r = -1;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    ProgressLevel progress(0, 100, kStringIndNdxFinding);
    r = IndNdx_FindRow(IndNdx_File(req), req, req->findText, selected + (forward ? 1 : -1),
                       forward);
  });
  if (code != 0) {
    if (code != kErrFindA && code != kErrFindB && code != kErrIndNdxNoMatch) ErrorLongJmp(code);
    ErrorClear();
  }
  // Without a match r is still -1 and the cursor stays put; the buttons are brought up to date
  // either way.
  if (r >= 0) IndNdx_MoveCursor(req, kIndNdxGoTo, true, static_cast<std::uint32_t>(r), true);
  IndNdx_UpdateFindButtons(req);
}

// ---- Options.

struct OptionsState {
  IndNdxRequest* req;
  // The dialog edits this copy. The request sees the changes when OK copies them back, so Cancel
  // simply drops them.
  IndexOptions work;
};

void show_options(HWND dialog, const IndexOptions& o) {
  // Any key other than birth is shown as name order. For example, sorting by birth with ascending
  // 1 checks kIndNdxOpBirthOld, and with ascending 0 kIndNdxOpBirthYoung.
  const bool by_name = o.sort_key != kIndexSortByBirth;
  const int radio = by_name ? (o.ascending ? kIndNdxOpNameAZ : kIndNdxOpNameZA)
                            : (o.ascending ? kIndNdxOpBirthOld : kIndNdxOpBirthYoung);
  // Clears every button whose identifier lies in the given range before checking one, so the four
  // sort buttons must keep adjoining identifiers with these two at the ends.
  CheckRadioButton(dialog, kIndNdxOpNameAZ, kIndNdxOpBirthYoung, radio);
  CheckDlgButton(dialog, kIndNdxOpUseAka, o.use_aka ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kIndNdxOpAkaExtra, o.aka_additional ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kIndNdxOpAkaAfterMiddle, o.aka_after_middle ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kIndNdxOpMarriedNames, o.married_names ? BST_CHECKED : BST_UNCHECKED);
  // The placement boxes are disabled but keep their checks when AKAs are off, so turning AKAs on
  // again brings back the same choice.
  EnableWindow(GetDlgItem(dialog, kIndNdxOpAkaExtra), o.use_aka != 0);
  EnableWindow(GetDlgItem(dialog, kIndNdxOpAkaAfterMiddle), o.use_aka != 0);
  EnableWindow(GetDlgItem(dialog, kIndNdxOpMarriedNames), by_name);
}

void record_options_usage(const IndexOptions& o) {
  const auto yes_no = [](std::int32_t v) { return v != 0 ? "True" : "False"; };
  Aq_record_group_start("IndividualIndex Options");
  const char* sort = o.sort_key == kIndexSortByName    ? "Name"
                     : o.sort_key == kIndexSortByBirth ? "Birth Date"
                                                       : "Unknown";
  Aq_record_group_add("Sort by", sort);
  Aq_record_group_add("Ascending", yes_no(o.ascending));
  Aq_record_group_add("UseAka", yes_no(o.use_aka));
  Aq_record_group_add("Aka is Extra Entry", yes_no(o.aka_additional));
  Aq_record_group_add("Aka is Part of name", yes_no(o.aka_after_middle));
  Aq_record_group_add("Use married name", yes_no(o.married_names));
}

// Compares field by field. A field added to IndexOptions must be added here too, or a change to it
// alone would not be reported by the Options dialog and the list would not be refreshed.
bool same_options(const IndexOptions& a, const IndexOptions& b) {
  return a.sort_key == b.sort_key && a.ascending == b.ascending && a.use_aka == b.use_aka &&
         a.aka_additional == b.aka_additional && a.aka_after_middle == b.aka_after_middle &&
         a.married_names == b.married_names;
}

INT_PTR options_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* s = reinterpret_cast<OptionsState*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<OptionsState*>(lparam);
      SetWindowLongPtr(dialog, DWLP_USER, lparam);
      s->req->hwndOptions = dialog;
      // One AKA placement is always chosen.
      if (s->work.aka_additional == 0 && s->work.aka_after_middle == 0) {
        // This alters the working copy, so it counts as a change: if the request held 0 and 0,
        // pressing OK without touching anything compares 0 and 1 with it and reports a change.
        s->work.aka_after_middle = 1;
      }
      show_options(dialog, s->work);
      return TRUE;
    }
    case WM_COMMAND: {
      IndexOptions& o = s->work;
      switch (LOWORD(wparam)) {
        case kIndNdxOpNameAZ:
        case kIndNdxOpNameZA:
        case kIndNdxOpBirthOld:
        case kIndNdxOpBirthYoung: {
          const int id = LOWORD(wparam);
          // Relies on the order of the identifiers: both name buttons must come no later than
          // kIndNdxOpNameZA and both birth buttons after it.
          o.sort_key = id <= kIndNdxOpNameZA ? kIndexSortByName : kIndexSortByBirth;
          o.ascending = id == kIndNdxOpNameAZ || id == kIndNdxOpBirthOld ? 1 : 0;
          break;
        }
        case kIndNdxOpUseAka:
          o.use_aka = IsDlgButtonChecked(dialog, kIndNdxOpUseAka) == BST_CHECKED ? 1 : 0;
          break;
        case kIndNdxOpAkaExtra:
        case kIndNdxOpAkaAfterMiddle: {
          const int id = LOWORD(wparam);
          const int other = id == kIndNdxOpAkaExtra ? kIndNdxOpAkaAfterMiddle : kIndNdxOpAkaExtra;
          // Clearing the last placement checks the other one.
          if (IsDlgButtonChecked(dialog, id) != BST_CHECKED &&
              IsDlgButtonChecked(dialog, other) != BST_CHECKED) {
            // At least one placement stays checked, though both may be. With only the extra entry
            // checked, clicking it off turns the after-middle box on, so the fields read below
            // become 0 and 1.
            CheckDlgButton(dialog, other, BST_CHECKED);
          }
          o.aka_additional = IsDlgButtonChecked(dialog, kIndNdxOpAkaExtra) == BST_CHECKED ? 1 : 0;
          o.aka_after_middle =
              IsDlgButtonChecked(dialog, kIndNdxOpAkaAfterMiddle) == BST_CHECKED ? 1 : 0;
          break;
        }
        case kIndNdxOpMarriedNames:
          o.married_names =
              IsDlgButtonChecked(dialog, kIndNdxOpMarriedNames) == BST_CHECKED ? 1 : 0;
          break;
        case IDOK: {
          // Married names belong to name order only.
          if (o.sort_key == kIndexSortByBirth) o.married_names = 0;
          // Must be worked out before the next line overwrites the request's options, or the two
          // would be equal every time.
          const bool changed = !same_options(o, s->req->options);
          s->req->options = o;
          // Saved on every OK, even with nothing changed. IndNdx_Box reads these preferences back
          // at each opening, so this is how the choice lasts.
          Prefs_SetIndexOptions(IndNdx_File(s->req), o);
          record_options_usage(o);
          EndDialog(dialog, changed ? 1 : 0);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
      // Redraws from the working copy after each click, so that boxes which depend on the clicked
      // one are enabled or disabled straight away.
      show_options(dialog, o);
      return TRUE;
    }
    case WM_DESTROY:
      // The pointer is null if the window is destroyed before its WM_INITDIALOG was handled.
      if (s != nullptr) s->req->hwndOptions = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void on_options(IndNdxRequest* req) {
  // Remembers the person and the kind of entry, not the row number, because a rebuild or a new
  // direction can move the entry to another row and frees the old row's storage.
  const NameListItem* row = IndNdx_Row(req, IndNdx_SelectedRow(req));
  const std::uint32_t selected = row != nullptr ? row->id : 0;
  const bool selected_aka = row != nullptr && row->kind == kNameItemSecondName;
  // options_proc overwrites the request's options on OK, so the old values are kept here for the
  // comparison below.
  const IndexOptions before = req->options;
  OptionsState state{req, req->options};
  const INT_PTR changed = GvxDlg_Box(kOptionsTemplate, req->hwndDialog, nullptr, options_proc,
                                     reinterpret_cast<LPARAM>(&state));
  if (changed == 1) {
    const IndexOptions& now = req->options;
    // The list is built again for the options that IndNdx_BuildList uses. A change of ascending or
    // aka_after_middle alone keeps the rows and needs just the repaint and the resets that follow.
    if (now.sort_key != before.sort_key || now.use_aka != before.use_aka ||
        now.aka_additional != before.aka_additional || now.married_names != before.married_names) {
      IndNdx_BuildList(req);
    }
    req->topRow = 0;
    req->cursorRow = 0;
    IndNdx_ComputeVisible(req);
    // The stored find positions are row numbers in the old order, so the search cannot carry over.
    clear_find(req);
    enable_name_box(req);
    IndNdx_SetNameBox(req, "");
    InvalidateRect(req->hwndList, nullptr, FALSE);
    IndNdx_UpdateScroll(req);
    // Comes last because it looks the person up in the new rows and moves a cursor that was reset
    // above.
    select_individual(req, selected, selected_aka);
  }
  focus_home(req);
}

// ---- Opening.

void measure_font(HWND dialog, IndNdxRequest* req) {
  HDC dc = GetDC(dialog);
  // A fresh device context holds the system font, so the dialog's own font must be selected for
  // the metrics to match what is drawn. The old object goes back before the context is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(dialog, WM_GETFONT, 0, 0)));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  // Widths and heights are kept at 1 or more. An average width of 6 gives a wide width of 9 in a
  // variable-pitch font and stays 6 in a fixed one.
  req->charWidth = static_cast<std::uint16_t>(std::max<LONG>(tm.tmAveCharWidth, 1));
  // The pitch bit set means a variable-pitch font.
  req->wideCharWidth = static_cast<std::uint16_t>(
      (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0 ? req->charWidth * 3 / 2 : req->charWidth);
  req->rowHeight =
      static_cast<std::uint16_t>(std::max<LONG>(tm.tmHeight + tm.tmExternalLeading, 1));
}

void lay_out_columns(IndNdxRequest* req) {
  RECT client{};
  GetClientRect(req->hwndList, &client);
  const int count = std::min<int>(req->columnCount, kIndNdxMaxColumns);
  // One character width per column is set aside for gaps before the percentages are applied. With
  // a client width of 400, a character width of 6 and shares of 50, 25 and 25, 382 remain: the
  // columns span 3 to 194, 200 to 295 and 301 to 396. Division rounds down, so they do not run
  // past the edge.
  const LONG available = client.right - req->charWidth * count;
  LONG x = req->charWidth / 2;
  for (int c = 0; c < count; ++c) {
    IndNdxColumn& column = req->columns[c];
    column.bounds.left = x;
    column.bounds.top = 0;
    column.bounds.right = x + column.widthPercent * available / 100;
    column.bounds.bottom = client.bottom;
    x = column.bounds.right + req->charWidth;
  }
}

void widen_frame(HWND dialog) {
  HWND frame = GetDlgItem(dialog, kIndNdxFrame);
  if (frame == nullptr) return;
  RECT r{};
  GetWindowRect(frame, &r);
  // Treats the rectangle as two points and turns screen coordinates into the dialog's, which
  // SetWindowPos expects for a child. The frame then grows by 2 pixels on each side, hence 4 in
  // width and height.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  // Beneath the list and its scroll bar, which it frames.
  SetWindowPos(frame, HWND_BOTTOM, r.left - 2, r.top - 2, r.right - r.left + 4,
               r.bottom - r.top + 4, SWP_NOACTIVATE);
}

void on_init(HWND dialog, IndNdxRequest* req) {
  // 1. The frame, the record both ways, the list and its scroll bar, the name box.
  widen_frame(dialog);
  // Set before anything else on the request is used, since item() looks controls up through it.
  req->hwndDialog = dialog;
  SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(req));
  req->hwndList = GetDlgItem(dialog, kIndNdxList);
  req->hwndScroll = GetDlgItem(dialog, kIndNdxScroll);
  // The list and the header keep the request in their own window storage at offset 0, so their
  // window classes must reserve room for a pointer there.
  for (int id : {kIndNdxList, kIndNdxHeader}) {
    if (HWND control = GetDlgItem(dialog, id)) {
      SetWindowLongPtr(control, 0, reinterpret_cast<LONG_PTR>(req));
    }
  }
  SendDlgItemMessage(dialog, kIndNdxNameBox, EM_LIMITTEXT, kNameLimit, 0);
  EnableWindow(item(req, kIndNdxNext), FALSE);
  EnableWindow(item(req, kIndNdxPrevious), FALSE);
  // 2. What the caller allows.
  if (req->allowFamilyPage == 0) EnableWindow(item(req, kIndNdxFamilyPage), FALSE);
  if (req->allowOptions == 0) EnableWindow(item(req, kIndNdxOptions), FALSE);
  enable_name_box(req);
  // 3. The caption.
  if (req->titleId != 0) {
    // A title from the resources wins over titleText; with neither, the template's caption stays.
    SetWindowText(dialog, String_Load(req->titleId));
  } else if (req->titleText != nullptr) {
    SetWindowText(dialog, req->titleText);
  }
  // 4. Measures and the rows in view.
  measure_font(dialog, req);
  // A request can be used for several openings, so the positions of the last one are cleared. The
  // find text stays, but Next and Previous remain off until Find has run again.
  req->topRow = 0;
  req->findFirst = 0;
  req->cursorRow = 0;
  req->findActive = 0;
  IndNdx_ComputeVisible(req);
  // 5. Columns.
  lay_out_columns(req);
  // 6. The scroll bar and the focus.
  IndNdx_UpdateScroll(req);
  focus_home(req);
  // 7. The status bar.
  req->hwndStatus = StatusBar_Create(dialog, 0, 3, kStatusShares);
  if (req->hwndStatus != nullptr) {
    StatusBar_Layout(req->hwndStatus);
    ShowWindow(req->hwndStatus, SW_SHOW);
  }
  // 8. The start row.
  std::uint32_t start = req->individual;
  // When tracking, the document's current individual overrides the one in the request. The
  // person's own entry is selected even if an AKA entry was chosen last time.
  if (req->trackCurrent != 0 && req->owner != nullptr) start = req->owner->current_ind;
  select_individual(req, start, false);
  IndNdx_UpdateStatus(req);
  // 9. The help context.
  char help[16];
  std::snprintf(help, sizeof help, "%u",
                req->helpContext != 0 ? req->helpContext : kIndNdxHelpContext);
  SetDlgItemText(dialog, kIndNdxHelpText, help);
}

void on_scroll(IndNdxRequest* req, WPARAM wparam) {
  // The scroll bar drives the cursor, not just the view: every request handled here goes through
  // IndNdx_MoveCursor, as the keys do. Other codes, such as the end of scrolling, need no action.
  const std::uint32_t count = IndNdx_RowCount(req);
  switch (LOWORD(wparam)) {
    case SB_LINEUP:
      IndNdx_MoveCursor(req, kIndNdxUp, true, 0, false);
      break;
    case SB_LINEDOWN:
      IndNdx_MoveCursor(req, kIndNdxDown, true, 0, false);
      break;
    case SB_PAGEUP:
      IndNdx_MoveCursor(req, kIndNdxPageUp, true, 0, false);
      break;
    case SB_PAGEDOWN:
      IndNdx_MoveCursor(req, kIndNdxPageDown, true, 0, false);
      break;
    case SB_TOP:
      IndNdx_MoveCursor(req, kIndNdxHome, true, 0, false);
      break;
    case SB_BOTTOM:
      IndNdx_MoveCursor(req, kIndNdxEnd, true, 0, false);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The message carries 16 bits of thumb position, too few for a very long list, so the bar's
      // own units are converted first and then turned into a target from the row count and the
      // visible rows.
      const int page = IndNdx_ScrollPage(count, req->visibleRows);
      const int position = GVX_ConvertScrollPosFromProportional(static_cast<int>(HIWORD(wparam)),
                                                                kIndNdxScrollUnits, page);
      IndNdx_MoveCursor(req, kIndNdxScrollTo, true,
                        IndNdx_ScrollTarget(position, count, req->visibleRows), false);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void IndNdx_SetNameBox(IndNdxRequest* req, const char* text) {
  HWND box = item(req, kIndNdxNameBox);
  if (box == nullptr) return;
  // The edit control sends its change notice from within SetWindowText, so the flag covers exactly
  // that call. Text set by any other route would start a type-ahead search.
  setting_name_box = true;
  SetWindowText(box, text);
  setting_name_box = false;
}

// Returns true when the key is used up. Releases of handled keys are claimed as well, though Enter
// and Escape act on the press alone.
bool IndNdx_OnKey(IndNdxRequest* req, UINT key, bool down) {
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  int code = -1;
  if (!ctrl && !alt && !shift) {
    switch (key) {
      case VK_RETURN:
        if (down) press(req->hwndDialog, IDOK);
        return true;
      case VK_ESCAPE:
        if (down) on_cancel_key(req->hwndDialog, req);
        return true;
      case VK_PRIOR:
      case VK_NEXT:
      case VK_END:
      case VK_HOME:
      case VK_UP:
      case VK_DOWN:
        code = static_cast<int>(key);
        break;
      default:
        break;
    }
  } else if (ctrl && !alt && !shift) {
    // Ctrl with Page Up or Page Down is not taken as a cursor move; like other unclaimed presses
    // it goes on to Key_Navigate.
    if (key == VK_END || key == VK_HOME || key == VK_UP || key == VK_DOWN) {
      code = static_cast<int>(key);
    }
  }
  if (code >= 0) {
    IndNdx_MoveCursor(req, code, down, 0, true);
    return true;
  }
  if (!down) return false;
  return Key_Navigate(req->hwndDialog, GetFocus(), key, 1, 0) != 0;
}

void IndNdx_InitRequest(IndNdxRequest* req, FrameDoc* doc) {
  *req = IndNdxRequest{};
  // IndNdx_Box refuses a request whose size or magic differs, so a request has to pass through
  // here before it is opened.
  req->size = kIndNdxRequestSize;
  req->magic = kIndNdxMagic;
  req->owner = doc;
  req->hwndParent = doc != nullptr ? doc->owner : nullptr;
  Prefs_GetIndexOptions(doc != nullptr ? doc->file : nullptr, &req->options);
  req->columnCount = 3;
  req->columns[0].field = IND_NAME;
  // The shares of the three columns add up to 100. The formats of the two date columns are filled
  // in by IndNdx_Box, which reads the date format at each opening.
  req->columns[0].widthPercent = 50;
  req->columns[0].format = kNameFormatSurnameFirst;
  req->columns[1].field = IND_DATE_0;
  req->columns[1].widthPercent = 25;
  req->columns[2].field = IND_DATE_1;
  req->columns[2].widthPercent = 25;
}

void IndNdx_BuildList(IndNdxRequest* req) {
  FamilyFile* file = IndNdx_File(req);
  // The old rows are released first, so row pointers obtained earlier must not be used after this
  // call.
  NameList_Free(&req->rows);
  const IndexOptions& o = req->options;
  // AKAs get rows of their own only when they are both in use and placed as extra entries; as part
  // of the name they add no rows.
  const int second_names = o.use_aka != 0 && o.aka_additional != 0 ? 1 : 0;
  if (o.sort_key == kIndexSortByBirth) {
    req->rows = NameList_BuildPlain(file, req->listView, second_names);
  } else {
    // Passed by address so that the build can change it. The result goes into the request but is
    // not saved to the preferences here.
    int married = o.married_names;
    req->rows = NameList_Build(file, req->listView, second_names, &married);
    // A grouping the user cancelled is switched off.
    req->options.married_names = married;
  }
  // The first build comes from IndNdx_Box before any window exists, and then there is nothing to
  // measure or repaint. Later, when fewer rows are visible, the dialog is repainted to remove what
  // the old ones left.
  if (req->hwndDialog != nullptr) {
    const std::uint32_t before = req->visibleRows;
    IndNdx_ComputeVisible(req);
    if (req->visibleRows < before) InvalidateRect(req->hwndDialog, nullptr, FALSE);
    IndNdx_UpdateScroll(req);
  }
}

int IndNdx_Box(IndNdxRequest* req) {
  // Returns 0 without opening anything for an unusable request or a file with no individuals, so
  // callers must allow for 0 beside the dialog's own results.
  if (req == nullptr || req->size != kIndNdxRequestSize || req->magic != kIndNdxMagic) return 0;
  FamilyFile* file = IndNdx_File(req);
  if (file == nullptr || Ind_InUseCount(file) == 0) return 0;
  Prefs_GetIndexOptions(file, &req->options);
  const std::uint32_t date_format = Prefs_GetDateFormat(file);
  req->columns[1].format = date_format;
  req->columns[2].format = date_format;
  // Clears any handle left from before, which keeps the build below away from windows.
  req->hwndDialog = nullptr;
  // The rows go with the dialog, however it ends.
  struct RowsGuard {
    IndNdxRequest* req;
    // Also covers a dialog that could not be created, where no WM_DESTROY arrives to free the
    // rows.
    ~RowsGuard() { NameList_Free(&req->rows); }
  } guard{req};
  IndNdx_BuildList(req);
  const INT_PTR result = GvxDlg_Box(kTemplate, req->hwndParent, nullptr, IndNdx_DlgProc,
                                    reinterpret_cast<LPARAM>(req));
  return static_cast<int>(result);
}

int IndNdx_FrameBox(FrameDoc* doc, bool pick_marriage, bool allow_no_marriage) {
  // Set up afresh on first use or when the document changes, which also forgets the find text. The
  // parent and the two marriage settings are refreshed below at every call.
  if (frame_request.magic != kIndNdxMagic || frame_request.owner != doc) {
    IndNdx_InitRequest(&frame_request, doc);
  }
  frame_request.hwndParent = doc != nullptr ? doc->owner : nullptr;
  frame_request.pickMarriage = pick_marriage ? 1 : 0;
  frame_request.allowNoMarriage = allow_no_marriage ? 1 : 0;
  return IndNdx_Box(&frame_request);
}

void IndNdx_OnCommand(HWND dialog, int id, int code) {
  IndNdxRequest* req = request_of(dialog);
  if (req == nullptr) return;
  switch (id) {
    case IDOK:
      on_ok(dialog, req);
      break;
    case IDCANCEL:
      EndDialog(dialog, kIndNdxCancelled);
      break;
    case kIndNdxFamilyPage:
      // Sent, not posted, so the answer is stored before the dialog ends. This path skips on_ok,
      // so no marriage is asked for even with pickMarriage set.
      SendMessage(dialog, kMsgIndNdxTakeSelection, 0, 0);
      EndDialog(dialog, kIndNdxFamilyPageChosen);
      break;
    case kIndNdxOptions:
      on_options(req);
      break;
    case kIndNdxFind:
      on_find(req);
      break;
    case kIndNdxNext:
      on_next(req, true);
      break;
    case kIndNdxPrevious:
      on_next(req, false);
      break;
    case kIndNdxNameBox:
      if (code == EN_CHANGE) type_ahead(req);
      break;
    default:
      break;
  }
}

INT_PTR IndNdx_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      on_init(dialog, reinterpret_cast<IndNdxRequest*>(lparam));
      // FALSE keeps the dialog manager from setting the focus itself; on_init has already posted
      // the message that does so.
      return FALSE;
    case WM_COMMAND:
      IndNdx_OnCommand(dialog, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      IndNdxRequest* req = request_of(dialog);
      if (req == nullptr) return FALSE;
      const bool taken = IndNdx_OnKey(req, static_cast<UINT>(wparam), message == WM_KEYDOWN);
      // A dialog procedure's return value says only whether it handled the message. The sender
      // reads the answer from DWLP_MSGRESULT, which has to be set just before returning TRUE.
      SetWindowLongPtr(dialog, DWLP_MSGRESULT, taken ? 1 : 0);
      return taken ? TRUE : FALSE;
    }
    case WM_VSCROLL:
      if (IndNdxRequest* req = request_of(dialog)) on_scroll(req, wparam);
      return TRUE;
    case WM_SETFOCUS:
      if (IndNdxRequest* req = request_of(dialog)) focus_home(req);
      return TRUE;
    case kMsgIndNdxTakeSelection:
      if (IndNdxRequest* req = request_of(dialog)) take_selection(req);
      return TRUE;
    case kMsgIndNdxRepaint:
      if (IndNdxRequest* req = request_of(dialog)) InvalidateRect(req->hwndList, nullptr, FALSE);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, kIndNdxCancelled);
      return TRUE;
    case WM_DESTROY:
      if (IndNdxRequest* req = request_of(dialog)) {
        // The request outlives its window. Clearing the handles stops a later build from treating
        // the destroyed dialog as open.
        NameList_Free(&req->rows);
        req->hwndDialog = nullptr;
        req->hwndList = nullptr;
        req->hwndScroll = nullptr;
        req->hwndStatus = nullptr;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
