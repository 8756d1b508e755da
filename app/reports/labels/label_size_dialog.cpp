// The maximum width dialogs: the shared record, the box width dialog (which also serves the fan
// charts without its picture half and the labels with the label's text width in place of the
// box width) and the column widths dialog with its scrolling four-row grid.
#include "app/reports/labels/label_size_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/field_text.h"
#include "app/records/keywords.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/views/boxes/box_format.h"
#include "app/views/boxes/box_styles.h"
#include "app/views/boxes/view_items.h"
#include "app/views/print/label_stock.h"
#include "app/views/window/view_coords.h"
#include "app/views/window/view_kinds.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/instance.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kBoxWidthEdit = 1000;
constexpr int kPictureEdit = 1002;
constexpr int kCmCaptionA = 1025, kCmCaptionB = 1026;
constexpr int kLabelInchCaptionA = 1027, kLabelInchCaptionB = 1028;
constexpr int kLabelTextWidth = 1029;
constexpr int kInchCaptionA = 1030, kInchCaptionB = 1031;
constexpr int kAutomatic = 1005, kManual = 1006;
// The ids of the grid run in blocks of four, one id per visible row, so a control is addressed as
// block start plus row: the spacing edit of row 2 is 1016 + 2 = 1018. The width and spacing blocks
// must stay adjacent, because columns_proc tests them as one range.
constexpr int kRowNumber = 1007, kRowScroll = 1011, kRowWidth = 1012, kRowSpacing = 1016,
              kRowLabel = 1020, kTotal = 1024;
constexpr int kVisibleRows = 4;
constexpr int kMostColumns = 100;
constexpr float kCm = 2.54f;
constexpr float kLeast = 0.1f, kLeastFan = 0.5f;
constexpr float kMostInches = 99.99f, kMostCm = 249.99f;
// Tolerance for the range checks, so that a value on the limit is not refused over float rounding.
constexpr float kSlack = 0.001f;
constexpr int kBoxTextLimit = 5, kColumnTextLimit = 6;
constexpr float kBoxStep = 0.1f, kColumnStep = 0.05f;
// Layout units per inch: show_total multiplies inches by it, and init_box divides by it to get
// inches back.
constexpr std::uint32_t kUnits = 2400;

// The working copy behind either dialog. Its measurements are kept in the unit the user sees and
// are turned back into inches only when they are written to the style.
struct MaxWidthRecord {
  std::uint16_t tag = 0x4443;  // "CD"
  HWND dialog = nullptr;
  float current = 0;  // the box (or the label's text) width, in the shown unit
  float most = 0;     // the largest allowed
  float least = 0;
  float allowedPicture = 0;  // what a picture may take of the box
  // Measured once in init_box and then treated as the same for any box width.
  float allowance = 0;       // the box's border and inner margins
  ViewState* view = nullptr;
  FamilyFile* file = nullptr;
  bool metric = false;
  // While this is false, the focus and change notifications of the edits are ignored, so that
  // filling the fields from code is not taken for user input.
  bool ready = false;
  // Set when a narrower box cut the picture width. LabelSizeDlg_Run reads it after the dialog has
  // closed, to tell the user.
  bool pictureReduced = false;
  bool manual = false;
  // Zero-based index of the column shown in the top row of the grid.
  int firstRow = 0;
  std::uint16_t columns = 0;
  std::uint32_t codes[kMostColumns] = {};
  float widths[kMostColumns] = {};
  // Entry c is the gap between column c and column c + 1, so the entry of the last column takes no
  // part in the total or the range check.
  float spacings[kMostColumns] = {};
  float columnLeast = 0, columnMost = 0;
  MaxWidthDialog kind = MaxWidthDialog::kBoxAndPicture;
};

// The dialog is modal: one record at a time.
MaxWidthRecord* g_record = nullptr;

// The style holds inches. This and stored() are inverses: 2 inches are shown as 5.08 in metric and
// stored again as 2.
float shown(const MaxWidthRecord* r, float inches) { return r->metric ? inches * kCm : inches; }
float stored(const MaxWidthRecord* r, float value) { return r->metric ? value / kCm : value; }

float get_float(const MaxWidthRecord* r, StyleKey key) {
  return Style_GetFloat(r->file, r->view->styleSet, 0, 0, key);
}
void put_float(const MaxWidthRecord* r, StyleKey key, float value) {
  // The style store takes 32-bit values, so the float's bit pattern is copied over unchanged; a
  // plain conversion would drop the fraction.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  Style_StoreValue(r->file, r->view->styleSet, 0, 0, key, bits, 0);
}

std::string two_decimals(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  // snprintf's dot is changed to the decimal sign of the locale, so the result is for display.
  Locale_DotToDecimal(text);
  return text;
}

// The edit's text as a number: false when it is none.
bool parse(HWND dialog, int id, float* value) {
  char text[32] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  // Number_ParseReal answers 0 for success, hence the comparison.
  return Number_ParseReal(value, text, 1) == 0;
}

void show(HWND dialog, int id, bool on) {
  // A control the template does not have is skipped, so the caption helpers can serve several
  // templates.
  if (HWND c = GetDlgItem(dialog, id)) ShowWindow(c, on ? SW_SHOW : SW_HIDE);
}

// The inch captions have different ids in the labels form, so the caller passes them; the
// centimetre captions share one pair of ids.
void show_units(HWND dialog, const MaxWidthRecord* r, int inch_a, int inch_b) {
  show(dialog, inch_a, !r->metric);
  show(dialog, inch_b, !r->metric);
  show(dialog, kCmCaptionA, r->metric);
  show(dialog, kCmCaptionB, r->metric);
}

float allowed_picture(const MaxWidthRecord* r, float box) {
  // With an allowance of 0.20, a box of 3.00 leaves 2.80 for the picture, and a box of 0.10 leaves
  // 0 rather than a negative width.
  return std::min(std::max(0.0f, box - r->allowance), r->most);
}

void error_box(HWND dialog, const std::string& text) {
  MessageBeep(0);
  MessageBox(dialog, text.c_str(), Gvx_GetAppName(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// ---- The box width dialog (and its fan and labels forms) ----

void init_box(HWND dialog, MaxWidthRecord* r) {
  const bool fan = r->kind == MaxWidthDialog::kFan;
  r->least = fan ? kLeastFan : kLeast;
  r->most = r->metric ? kMostCm : kMostInches;
  if (r->kind == MaxWidthDialog::kLabels) {
    LabelStock s{};
    LabelStock_Get(
        LabelStock_Find(Style_GetValue(r->file, r->view->styleSet, 0, 0, kStyleKeyLabelsPrint)),
        &s);
    // The stock's measures are in thousandths of an inch: a label 4000 wide with insets of 150 on
    // each side gives 3700, shown as 3.70 inches. This width is only displayed; the user cannot
    // edit it here.
    r->current = shown(r, static_cast<float>(s.labelWidth - s.insetLeft - s.insetRight) / 1000);
    SetDlgItemText(dialog, kLabelTextWidth, two_decimals(r->current).c_str());
    show_units(dialog, r, kLabelInchCaptionA, kLabelInchCaptionB);
  } else {
    r->current = shown(r, get_float(r, kStyleKeyMaxBoxWidth));
    show_units(dialog, r, kInchCaptionA, kInchCaptionB);
    NumEdit_SetFloatRange(GetDlgItem(dialog, kBoxWidthEdit), r->current, kBoxStep, r->least,
                          r->most, kBoxTextLimit);
  }
  // The fan form has no picture field, so the allowance and the picture limit stay 0 and are not
  // used.
  if (fan) return;
  BoxFormat box{};
  ChartBox_InitStyle(r->view, &box, 0);
  // A trial box of 24000 units, 10 inches, is laid out only to see how much the border and margins
  // take. If its inner width comes out as 23520, the allowance is 480 / 2400 = 0.20 inch.
  box.width = 24000;
  box.height = 24000;
  BoxFmt_Init(&box);
  r->allowance = shown(r, static_cast<float>(box.width - box.inner_width) / kUnits);
  r->allowedPicture = allowed_picture(r, r->current);
  NumEdit_SetFloatRange(GetDlgItem(dialog, kPictureEdit),
                        shown(r, get_float(r, kStyleKeyMaxPictureWidth)), kBoxStep, 0,
                        r->allowedPicture, kBoxTextLimit);
}

// A new box width caps the picture width at what the box leaves it.
void box_width_left(HWND dialog, MaxWidthRecord* r) {
  // Cleared first, so the flag tells only about the latest box width. With an allowance of 0.20, a
  // box cut to 2.00 allows 1.80: a picture of 2.50 becomes 1.80 and sets the flag, while one of
  // 1.50 stays and leaves it clear.
  r->pictureReduced = false;
  float box = 0, picture = 0;
  // An unreadable box width leaves the picture field alone; ok_box refuses it later.
  if (!parse(dialog, kBoxWidthEdit, &box)) return;
  if (!parse(dialog, kPictureEdit, &picture)) picture = 0;
  r->allowedPicture = allowed_picture(r, box);
  const float capped = std::min(picture, r->allowedPicture);
  if (picture - capped > kSlack) r->pictureReduced = true;
  NumEdit_SetFloatRange(GetDlgItem(dialog, kPictureEdit), capped, kBoxStep, 0, r->allowedPicture,
                        kBoxTextLimit);
}

// Both values are checked before either is stored, so that a refused picture width leaves the
// settings as they were.
bool ok_box(HWND dialog, MaxWidthRecord* r) {
  // The labels form has no box width to read, so the text width found by init_box stands in when
  // the picture limit is worked out.
  float box = r->current;
  if (r->kind != MaxWidthDialog::kLabels) {
    if (!parse(dialog, kBoxWidthEdit, &box) || box < r->least - kSlack || box > r->most + kSlack) {
      MsgBox_FormatFloats(dialog, kStrWidthRange, r->least, r->most);
      SetFocus(GetDlgItem(dialog, kBoxWidthEdit));
      return false;
    }
    // Rounded before the picture limit is derived from it, so the picture is checked against the
    // width that will be stored.
    box = Width_RoundHundredths(box);
  }
  float picture = 0;
  const bool with_picture = r->kind != MaxWidthDialog::kFan;
  if (with_picture) {
    // Worked out again from the box text rather than taken from allowedPicture: Enter can send
    // IDOK while the box edit still has the focus, and then box_width_left has not run for the new
    // text.
    const float allowed = allowed_picture(r, box);
    // Zero is accepted as a picture width; only unreadable, negative or too large values are
    // refused.
    if (!parse(dialog, kPictureEdit, &picture) || picture < 0 || picture > allowed + kSlack) {
      error_box(dialog, osprintf_string(String_Load(kStrPictureTooWide), two_decimals(allowed)));
      SetFocus(GetDlgItem(dialog, kPictureEdit));
      return false;
    }
    picture = Width_RoundHundredths(picture);
  }
  const int op = r->kind == MaxWidthDialog::kFan      ? kUndoOpFanWidth
                 : r->kind == MaxWidthDialog::kLabels ? kUndoOpLabelPicture
                                                      : kUndoOpWidths;
  // The undo step starts only after the checks have passed, so a refused OK leaves no empty step
  // behind.
  Undo_Begin(r->file, op);
  // The labels' text width comes from the label stock and is not a setting of this dialog, so it
  // is not written.
  if (r->kind != MaxWidthDialog::kLabels) put_float(r, kStyleKeyMaxBoxWidth, stored(r, box));
  if (with_picture) put_float(r, kStyleKeyMaxPictureWidth, stored(r, picture));
  return true;
}

LRESULT box_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    g_record = reinterpret_cast<MaxWidthRecord*>(lparam);
    g_record->dialog = dialog;
    init_box(dialog, g_record);
    // Set last, so that notifications raised while init_box fills the fields are passed over.
    g_record->ready = true;
    return TRUE;
  }
  MaxWidthRecord* r = g_record;
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    if (id == kBoxWidthEdit && code == EN_KILLFOCUS && r->ready &&
        r->kind != MaxWidthDialog::kFan) {
      box_width_left(dialog, r);
      return 0;
    }
    if (id == kPictureEdit && code == EN_KILLFOCUS && r->ready) {
      // The user has been in the picture field since any cut and has left it with the value it now
      // shows, so the message after closing is dropped.
      r->pictureReduced = false;
      return 0;
    }
    if (id == IDOK) {
      if (ok_box(dialog, r)) {
        // The fields losing the focus as the dialog goes change nothing any more.
        r->ready = false;
        EndDialog(dialog, 1);
      }
      return 0;
    }
    if (id == IDCANCEL) {
      r->pictureReduced = false;
      EndDialog(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- The column widths dialog ----

bool widths_locked(const MaxWidthRecord* r) {
  const int set = r->view->styleSetIndex;
  return set == 20 || set == 21 || set == 24;
}

float total_of(const MaxWidthRecord* r) {
  float total = 0;
  for (int c = 0; c < r->columns; ++c) {
    total += r->widths[c];
    // Spacings count only between columns: widths 1, 2 and 3 with spacings of 0.5 give 7.
    if (c + 1 < r->columns) total += r->spacings[c];
  }
  return total;
}

void show_total(HWND dialog, const MaxWidthRecord* r) {
  if (!r->manual) {
    SetDlgItemText(dialog, kTotal, String_Load(kStrWidthsAutomatic));
    return;
  }
  const float total = total_of(r);
  // The total goes back to inches and then to layout units, so 7 inches become 16800. It is held
  // at 0 or above before the cast, since a typed width may be negative and converting a negative
  // float to unsigned is undefined.
  const auto units = static_cast<std::uint32_t>(std::max(0.0f, stored(r, total)) * kUnits);
  const std::uint32_t pages = View_PagesFor(r->view, units);
  const unsigned id = pages <= 1 ? (r->metric ? kStrTotalCmOnePage : kStrTotalInchesOnePage)
                                 : (r->metric ? kStrTotalCmPages : kStrTotalInchesPages);
  SetDlgItemText(
      dialog, kTotal,
      osprintf_string(String_Load(id), two_decimals(total), static_cast<int>(pages)).c_str());
}

void show_rows(HWND dialog, MaxWidthRecord* r) {
  // Setting the texts below raises change notifications. With ready off, on_edit_change ignores
  // them; otherwise the emptied fields of automatic mode would overwrite the widths with 0.
  r->ready = false;
  for (int row = 0; row < kVisibleRows; ++row) {
    const int c = r->firstRow + row;
    const bool has = c < r->columns;
    char number[16] = {};
    if (has) std::snprintf(number, sizeof number, "%d.", c + 1);
    SetDlgItemText(dialog, kRowNumber + row, number);
    const char* label = has ? Fact_LabelText(r->file, 0, 0, r->codes[c], 5, 0, 0, 0, 0) : nullptr;
    SetDlgItemText(dialog, kRowLabel + row, label != nullptr ? label : "");
    HWND width = GetDlgItem(dialog, kRowWidth + row);
    HWND spacing = GetDlgItem(dialog, kRowSpacing + row);
    const bool edit = r->manual && has;
    if (edit) {
      NumEdit_SetFloatRange(width, r->widths[c], kColumnStep, r->columnLeast, r->columnMost,
                            kColumnTextLimit);
    } else {
      NumEdit_SetEmptyText(width);
    }
    EnableWindow(width, edit ? TRUE : FALSE);
    // The last column has no spacing after it.
    const bool spaced = edit && c + 1 < r->columns;
    if (spaced) {
      NumEdit_SetFloatRange(spacing, r->spacings[c], kColumnStep, r->columnLeast, r->columnMost,
                            kColumnTextLimit);
    } else {
      NumEdit_SetEmptyText(spacing);
    }
    EnableWindow(spacing, spaced ? TRUE : FALSE);
  }
  EnableWindow(GetDlgItem(dialog, kRowScroll), r->manual ? TRUE : FALSE);
  show_total(dialog, r);
  r->ready = true;
}

void hook_row_edits(HWND dialog);

void init_columns(HWND dialog, MaxWidthRecord* r) {
  StyleSet set = r->view->styleSet;
  r->manual = Style_GetValue(r->file, set, 0, 0, kStyleKeyManualWidths) != 0;
  CheckDlgButton(dialog, kManual, r->manual ? 1 : 0);
  CheckDlgButton(dialog, kAutomatic, r->manual ? 0 : 1);
  // Item keys are numbered from 1 and the arrays from 0. The first item without a field code ends
  // the list, and the loop's bound keeps the arrays from overflowing.
  for (int n = 1; n <= kMostColumns; ++n) {
    const std::uint32_t code = Style_GetValue(r->file, set, 0, 0, kStyleKeyItemField + n);
    if (code == 0) break;
    r->codes[r->columns] = code;
    r->widths[r->columns] = shown(r, get_float(r, kStyleKeyColumnWidth + n));
    r->spacings[r->columns] = shown(r, get_float(r, kStyleKeyColumnSpacing + n));
    ++r->columns;
  }
  // The column limits are inch values converted to the shown unit, 0.1 to 99.99 inches or about
  // 0.25 to 253.97 cm.
  r->columnLeast = r->metric ? kLeast * kCm : kLeast;
  r->columnMost = r->metric ? kMostInches * kCm : kMostInches;
  if (widths_locked(r)) {
    EnableWindow(GetDlgItem(dialog, kAutomatic), FALSE);
    EnableWindow(GetDlgItem(dialog, kManual), FALSE);
  }
  HWND bar = GetDlgItem(dialog, kRowScroll);
  if (r->columns > kVisibleRows) {
    // The scroll position is the index of the top column: seven columns give a range of 0 to 3, so
    // the last page is still full.
    SetScrollRange(bar, SB_CTL, 0, r->columns - kVisibleRows, FALSE);
    SetScrollPos(bar, SB_CTL, 0, TRUE);
  } else {
    ShowWindow(bar, SW_HIDE);
  }
  show_rows(dialog, r);
  hook_row_edits(dialog);
  if (widths_locked(r)) SetFocus(GetDlgItem(dialog, kRowWidth));
}

void scroll_to(HWND dialog, MaxWidthRecord* r, int row) {
  const int last = std::max(0, r->columns - kVisibleRows);
  // Callers may pass any row, even a negative one. With seven columns a request for 5 becomes 3,
  // and with four or fewer it becomes 0.
  row = std::clamp(row, 0, last);
  if (row == r->firstRow) return;
  r->firstRow = row;
  SetScrollPos(GetDlgItem(dialog, kRowScroll), SB_CTL, row, TRUE);
  // The focus on a spacing whose row now shows the last column, which has none, moves to that
  // column's width (disabling the spacing may already have taken the focus away).
  HWND focus = GetFocus();
  show_rows(dialog, r);
  for (int n = 0; n < kVisibleRows; ++n) {
    if (focus == GetDlgItem(dialog, kRowSpacing + n) && !IsWindowEnabled(focus)) {
      SetFocus(GetDlgItem(dialog, kRowWidth + n));
    }
  }
}

// The rows' edits scroll a page at Page Up and Page Down; every other key is theirs.
WNDPROC g_row_edit_procs[2 * kVisibleRows] = {};

LRESULT row_edit_proc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  const int id = GetDlgCtrlID(edit);
  // Slots 0 to 3 are the width edits and 4 to 7 the spacing edits: id 1017 gives 4 + 1017 - 1016 =
  // 5. hook_row_edits uses the same numbering, and the two must agree.
  const int slot = id >= kRowSpacing ? kVisibleRows + id - kRowSpacing : id - kRowWidth;
  if (slot < 0 || slot >= 2 * kVisibleRows || g_row_edit_procs[slot] == nullptr) {
    return DefWindowProc(edit, message, wparam, lparam);
  }
  if (message == WM_KEYDOWN && (wparam == VK_PRIOR || wparam == VK_NEXT)) {
    // Sent to the dialog as if it came from the scroll bar, so keys and bar share on_scroll and
    // its clamping.
    SendMessage(GetParent(edit), WM_VSCROLL, wparam == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
    return 0;
  }
  return CallWindowProc(g_row_edit_procs[slot], edit, message, wparam, lparam);
}

void hook_row_edits(HWND dialog) {
  for (int slot = 0; slot < 2 * kVisibleRows; ++slot) {
    const int id = slot < kVisibleRows ? kRowWidth + slot : kRowSpacing + slot - kVisibleRows;
    HWND edit = GetDlgItem(dialog, id);
    // SetWindowLongPtr returns the procedure the edit had until now. It is kept per slot because
    // row_edit_proc must hand on the messages it does not use.
    g_row_edit_procs[slot] =
        edit != nullptr ? reinterpret_cast<WNDPROC>(SetWindowLongPtr(
                              edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(row_edit_proc)))
                        : nullptr;
  }
}

void on_scroll(HWND dialog, MaxWidthRecord* r, int code, int position) {
  switch (code) {
    case SB_LINEUP:
      scroll_to(dialog, r, r->firstRow - 1);
      break;
    case SB_LINEDOWN:
      scroll_to(dialog, r, r->firstRow + 1);
      break;
    case SB_PAGEUP:
      scroll_to(dialog, r, r->firstRow - kVisibleRows);
      break;
    case SB_PAGEDOWN:
      scroll_to(dialog, r, r->firstRow + kVisibleRows);
      break;
    case SB_THUMBPOSITION:
      scroll_to(dialog, r, position);
      break;
    default:  // the thumb is followed once it is let go
      break;
  }
}

void on_edit_change(HWND dialog, MaxWidthRecord* r, int id) {
  if (!r->ready) return;
  const bool width = id >= kRowWidth && id < kRowWidth + kVisibleRows;
  const int row = id - (width ? kRowWidth : kRowSpacing);
  // Turns the row into a column: with firstRow 2, the spacing edit 1017 is row 1 and so column
  // index 3.
  const int c = r->firstRow + row;
  if (c >= r->columns) return;
  HWND edit = GetDlgItem(dialog, id);
  // Only text the user has changed counts; the edit's modify flag tells it from text set by code.
  if (SendMessage(edit, EM_GETMODIFY, 0, 0) == 0) return;
  float value = 0;
  // Text that is no number is kept as 0, which is below the least width, so ok_columns refuses it
  // instead of silently storing the earlier value.
  if (!parse(dialog, id, &value)) value = 0;
  (width ? r->widths : r->spacings)[c] = value;
  show_total(dialog, r);
}

bool ok_columns(HWND dialog, MaxWidthRecord* r) {
  if (r->manual) {
    // The arrays are checked, not the edits, because columns scrolled out of view have no edit.
    // Storing starts only once the whole list has passed.
    for (int c = 0; c < r->columns; ++c) {
      const bool width_bad =
          r->widths[c] < r->columnLeast - kSlack || r->widths[c] > r->columnMost + kSlack;
      const bool spacing_bad = c + 1 < r->columns && (r->spacings[c] < r->columnLeast - kSlack ||
                                                      r->spacings[c] > r->columnMost + kSlack);
      if (!width_bad && !spacing_bad) continue;
      MessageBeep(0);
      MsgBox_FormatFloats(dialog, width_bad ? kStrColumnWidthRange : kStrSpacingRange,
                          r->columnLeast, r->columnMost);
      // Brings the refused column into view and leaves the grid alone when it is already there.
      // From firstRow 0, column 2 keeps the grid at 0, while column 5 is beyond the four rows and
      // asks for row 5, which scroll_to limits to the last page. A column above the window becomes
      // the top row.
      scroll_to(dialog, r, c - (kVisibleRows - 1) > r->firstRow ? c : std::min(c, r->firstRow));
      return false;
    }
  }
  Undo_Begin(r->file, kUndoOpWidths);
  StyleSet set = r->view->styleSet;
  // In automatic mode the stored widths are left as they are, so init_columns finds them again
  // when the user returns to manual. Widths typed before switching to automatic are not stored.
  if (r->manual) {
    for (int c = 0; c < r->columns; ++c) {
      put_float(r, kStyleKeyColumnWidth + c + 1u, stored(r, Width_RoundHundredths(r->widths[c])));
      put_float(r, kStyleKeyColumnSpacing + c + 1u,
                stored(r, Width_RoundHundredths(r->spacings[c])));
    }
  }
  Style_SetValue(r->file, set, 0, 0, kStyleKeyManualWidths, r->manual ? 1 : 0, 0);
  return true;
}

LRESULT columns_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    g_record = reinterpret_cast<MaxWidthRecord*>(lparam);
    g_record->dialog = dialog;
    init_columns(dialog, g_record);
    return TRUE;
  }
  MaxWidthRecord* r = g_record;
  if (r == nullptr) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  if (message == WM_VSCROLL) {
    // Only the thumb code uses the position in the high word; the other codes move relative to
    // firstRow.
    on_scroll(dialog, r, LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
    return 0;
  }
  if (message == WM_COMMAND) {
    const int id = LOWORD(wparam);
    const int code = HIWORD(wparam);
    if ((id == kAutomatic || id == kManual) && code == BN_CLICKED) {
      // The switch changes only the display. The widths and spacings stay in the record, so going
      // to automatic and back within the dialog loses nothing.
      r->manual = IsDlgButtonChecked(dialog, kManual) != 0;
      show_rows(dialog, r);
      return 0;
    }
    if (id >= kRowWidth && id < kRowSpacing + kVisibleRows && code == EN_CHANGE) {
      on_edit_change(dialog, r, id);
      return 0;
    }
    if (id == IDOK) {
      if (ok_columns(dialog, r)) EndDialog(dialog, 1);
      return 0;
    }
    if (id == IDCANCEL) {
      EndDialog(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

bool is_column_set(int set) { return set == 8 || set == 17 || (set >= 19 && set <= 26); }

}  // namespace

float Width_RoundHundredths(float value) {
  // Adding 0.55 instead of 0.5 lets a half that float holds slightly too low still round up: 1.235
  // gives 123.5 + 0.55 = 124.05 and so 1.24, while 1.234 gives 123.95 and so 1.23.
  return static_cast<float>(std::floor(static_cast<double>(value) / 0.01 + 0.55) * 0.01);
}

MaxWidthDialog LabelSizeDlg_Kind(const ViewState* view) {
  // The style set is tested before the view kind, so a view with a labels or column set gets that
  // dialog even if its kind is 47 to 49.
  if (view->styleSetIndex == 12) return MaxWidthDialog::kLabels;
  if (is_column_set(view->styleSetIndex)) return MaxWidthDialog::kColumns;
  if (view->kind >= 47 && view->kind <= 49) return MaxWidthDialog::kFan;
  return MaxWidthDialog::kBoxAndPicture;
}

int LabelSizeDlg_Run(HWND parent, ViewState* view) {
  if (view == nullptr || view->owner == nullptr || view->owner->file == nullptr) return 0;
  // The record outlives the dialog, since pictureReduced is read after it has closed.
  auto record = std::make_unique<MaxWidthRecord>();
  MaxWidthRecord* r = record.get();
  r->view = view;
  r->file = view->owner->file;
  r->metric = Prefs_IsMetric(r->file) != 0;
  r->kind = LabelSizeDlg_Kind(view);
  const char* name = "GVXDlgMaxWidth";
  WNDPROC proc = box_proc;
  switch (r->kind) {
    case MaxWidthDialog::kLabels:
      name = "GVXDlgMaxWidthLabels";
      break;
    case MaxWidthDialog::kColumns:
      name = "GVXDlgMaxWidthKinship";
      proc = columns_proc;
      break;
    case MaxWidthDialog::kFan:
      name = "GVXDlgMaxWidthFan";
      break;
    default:
      break;
  }
  const INT_PTR answer = GvxDlg_Box(name, parent, proc, nullptr, reinterpret_cast<LPARAM>(r));
  // Cleared before the record is freed on return, so the dialog procedures never find a dangling
  // pointer.
  g_record = nullptr;
  // Zero and negative answers both count as not confirmed, so a dialog that failed to open is
  // treated like Cancel.
  const bool confirmed = answer > 0;
  if (confirmed && r->pictureReduced) MsgBox_Warning(parent, kStrPictureReduced);
  return confirmed ? 1 : 0;
}

int LabelSizeDlg_ViewCommand(HWND view, StyleSet, int, FrameDoc*, int) {
  // A window without a view state needs no check here, as LabelSizeDlg_Run answers 0 for a null
  // view.
  return LabelSizeDlg_Run(view, View_GetState(view));
}
