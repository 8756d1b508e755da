/*
 * Runs the print, batch print and page setup dialogs of a view and brings its printer settings and
 * page geometry into step. Print_View fills the PRINTDLG and picks hooks and templates;
 * run_print_view loads the stored settings, shows the dialog or skips it, measures the page and
 * stores the result. The hooks reach the view through lCustData, which WM_INITDIALOG copies to the
 * dialog's user data. Confirmed margins wait in the view's pending fields until apply_pending
 * takes them over.
 */
#include "app/views/print/print_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/shell/controls/edit_num.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/font_table.h"
#include "app/views/print/label_stock.h"
#include "app/views/print/print_job.h"
#include "app/views/print/print_settings.h"
#include "app/views/window/view_window.h"
#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/global_memory.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "wrapper/error.h"
#include "wrapper/help.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelPrintSetup = 289;
constexpr int kLabelPrint = 290;
constexpr int kLabelBatchPrint = 758;
constexpr int kLabelLabelPrintSetup = 759;
constexpr unsigned kStrViewNames = 1248;
constexpr unsigned kStrSetupCaption = 1574;
constexpr unsigned kStrSetupText = 1575;
constexpr unsigned kStrSetupTextSheet = 1576;
constexpr unsigned kStrPrintCaption = 1577;
// The family group sheet's captions by the variant it prints (its mode, which the sheet keeps in
// its first kind word): a standard page, an individual's pages or notes, a marriage's.
constexpr unsigned kStrPrintSheet = 1578;
constexpr unsigned kStrPrintSheets = 1579;
constexpr unsigned kStrPrintBlankSheet = 1580;
constexpr int kSheetVariantWord = 0;

// Called only for a non-zero variant; print_hook captions variant 0 with the view's name. Variant
// 1 and unknown values fall through to the plain sheet caption.
unsigned sheet_caption(std::uint32_t variant) {
  if (variant == 2 || variant == 4) return kStrPrintSheets;
  if (variant == 3 || variant == 5) return kStrPrintBlankSheet;
  return kStrPrintSheet;
}
constexpr unsigned kStrBatchCaption = 1581;
constexpr unsigned kStrBadNumber = 2162;
constexpr unsigned kStrBatchConfirm = 2417;
constexpr unsigned kStrBatchConfirmTrees = 2418;
constexpr unsigned kStrExportPrinter = 3236;
constexpr unsigned kStrLabelPaper = 6148;
constexpr unsigned kStrLabelPaperWord = 6187;
constexpr std::uint32_t kItemBatchName = 8;
constexpr std::uint32_t kItemBatchChosen = 27;
constexpr std::uint32_t kItemBatchStart = 72;
constexpr std::uint32_t kItemBatchNumbering = 113;
constexpr int kBatchStartMax = 99999;
// The order matches marginInches: top, left, bottom, right. setup_init and setup_ok index both
// arrays with the same i, so a swap here would exchange margins without notice.
constexpr int kMarginFields[4] = {kIdcMarginTop, kIdcMarginLeft, kIdcMarginBottom, kIdcMarginRight};

FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }
bool english(const ViewState* v) {
  return file_of(v) == nullptr || Prefs_GetMeasureSystem(file_of(v)) == 1;
}
ViewState* view_of(HWND dialog) {
  return reinterpret_cast<ViewState*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
}
// The view record handed in the PRINTDLG's custom data.
ViewState* view_from_init(HWND dialog, LPARAM lparam) {
  const auto* pd = reinterpret_cast<const PRINTDLG*>(lparam);
  auto* v = pd != nullptr ? reinterpret_cast<ViewState*>(pd->lCustData) : nullptr;
  SetWindowLongPtr(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(v));
  return v;
}

// The export printer is the program's own: it is never offered for printing.
void drop_export_printer(HWND dialog) {
  HWND list = GetDlgItem(dialog, cmb1);
  if (list == nullptr) return;
  const std::string name = String_Load(kStrExportPrinter);
  // CB_FINDSTRING matches by prefix, so an empty name could match every entry and the loop would
  // then empty the list.
  if (name.empty()) return;
  for (;;) {
    // Each search starts at the top, because a deletion shifts the indexes; the loop ends when no
    // entry starting with the name is left.
    const LRESULT at = SendMessage(list, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(name.c_str()));
    if (at < 0) break;
    SendMessage(list, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
  }
}

// The labels page lists every stock (product code, description, label size, labels across and
// down) and selects the view's.
void fill_stock_list(HWND dialog, const ViewState* v) {
  // The same control id is the stock list on the labels template and the brightness button for
  // other views; setup_hook tells them apart by the view's kind.
  HWND list = GetDlgItem(dialog, kIdcBrightness);
  if (list == nullptr) return;
  const bool inches = english(v);
  // Rows are appended in table order because setup_ok uses the selected index as the table row; a
  // sorted list box would store the wrong stock.
  for (std::uint16_t n = 0; n < LabelStock_Count(); ++n) {
    const LabelStock& s = LabelStock_Entry(n);
    // The table is in thousandths of an inch: 4000 by 1000 shows as 4.00 x 1.00 in or 10.2 x 2.5
    // cm.
    const double w = s.labelWidth / 1000.0;
    const double h = s.labelHeight / 1000.0;
    char size[48];
    if (inches) {
      std::snprintf(size, sizeof size, "%.2f x %.2f in", w, h);
    } else {
      std::snprintf(size, sizeof size, "%.1f x %.1f cm", w * 2.54, h * 2.54);
    }
    const std::string row =
        osprintf_string("%s\t%s\t%s\t%u x %u", s.name, String_Load(s.description), size,
                        static_cast<unsigned>(s.across), static_cast<unsigned>(s.down));
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  SendMessage(list, LB_SETCURSEL, LabelStock_Find(v->labelsPrintWord), 0);
}

// The labels view's paper against its stock's: a paper smaller than the stock's, or a
// continuous form with a top or bottom margin, cannot take the labels where the stock has them.
void check_label_paper(ViewState* v) {
  // Works on a copy, so the conversion to 1/2400 inch leaves the constant table alone: a page
  // width of 8500 becomes 20400 and can be compared with paperWidth.
  LabelStock stock{};
  const std::uint16_t row = LabelStock_Find(v->labelsPrintWord);
  LabelStock_Get(row, &stock);
  LabelStock_ToUnits(&stock);
  // The printer gives its paper in its own units: a hundredth of an inch less is the same paper.
  constexpr std::int64_t kSlack = 24;
  // For a stock 20400 wide, paper of 20376 still passes and 20375 is reported.
  const bool small = std::int64_t{v->paperWidth} + kSlack < stock.pageWidth ||
                     std::int64_t{v->paperHeight} + kSlack < stock.pageHeight;
  const bool continuous = stock.stockNumber >= 100 && stock.stockNumber <= 409;
  const bool margins = v->margins.top != 0 || v->margins.bottom != 0;
  if (small || (continuous && margins)) {
    MsgBox_StringId(v->hwnd, kStrLabelPaper, MB_OK | MB_ICONEXCLAMATION,
                    String_Load(kStrLabelPaperWord));
  }
}

// The page setup of the labels view puts the paper of the stock just chosen into the printer's
// settings and makes the context again; false, with the blocks freed, when the printer does not
// take that paper.
bool take_label_paper(ViewState* v, PRINTDLG* pd) {
  if (pd->hDevMode == nullptr || pd->hDevNames == nullptr) return true;
  auto* mode = static_cast<DEVMODE*>(GlobalLock(pd->hDevMode));
  const int missing = Printer_GetDevMode(v, mode, pd->hDevNames);
  GlobalUnlock(pd->hDevMode);
  if (missing != 0) {
    MsgBox_StringId(v->hwnd, kStrLabelPaper, MB_OK | MB_ICONEXCLAMATION,
                    String_Load(kStrLabelPaperWord));
    if (pd->hDC != nullptr) DeleteDC(pd->hDC);
    pd->hDC = nullptr;
    Print_FreeBlock(&pd->hDevMode);
    Print_FreeBlock(&pd->hDevNames);
    return false;
  }
  // The old context was made before the paper changed, so it is dropped and a new one made from
  // the updated blocks.
  if (pd->hDC != nullptr) DeleteDC(pd->hDC);
  pd->hDC = Printer_CreateDC(v, &pd->hDevMode, &pd->hDevNames, false);
  return true;
}

void setup_init(HWND dialog, ViewState* v) {
  char name[128];
  Print_ViewName(v, name, sizeof name);
  SetWindowText(dialog, osprintf_string(String_Load(kStrSetupCaption), name).c_str());
  SetDlgItemText(dialog, kIdcSetupText,
                 v->kind == kViewKindFamilyGroupSheet
                     ? String_Load(kStrSetupTextSheet)
                     : osprintf_string(String_Load(kStrSetupText), name).c_str());
  drop_export_printer(dialog);
  if (v->kind != kViewKindLabelsAndCards && v->kind != kViewKindScrapbook) {
    const bool inches = english(v);
    ShowWindow(GetDlgItem(dialog, kIdcMarginsInches), inches ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kIdcMarginsCms), inches ? SW_HIDE : SW_SHOW);
    for (int i = 0; i < 4; ++i) {
      HWND field = GetDlgItem(dialog, kMarginFields[i]);
      if (field == nullptr) continue;
      if (inches) {
        // Both ranges end at the same length, 50 inches or 127 cm. The view keeps inches, and
        // centimetres exist only in the fields.
        NumEdit_SetFloatRange(field, v->marginInches[i], 0.05f, 0.05f, 50.0f, 5);
      } else {
        NumEdit_SetFloatRange(field, Unit_InchToCm(v->marginInches[i]), 0.1f, 0.1f, 127.0f, 5);
      }
    }
    CheckDlgButton(dialog, kIdcOverlap, v->multiPage != 0 ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, kIdcOverlap), v->printOptions[1] != 0);
    CheckDlgButton(dialog, kIdcContinuous, v->joinPages != 0 ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, kIdcContinuous), v->printOptions[2] != 0);
  }
  if (v->kind == kViewKindScrapbook) {
    EnableWindow(GetDlgItem(dialog, kIdcOverlap), FALSE);
    EnableWindow(GetDlgItem(dialog, kIdcContinuous), FALSE);
  }
  if (v->kind == kViewKindKinshipReport || v->kind == kViewKindCalendar)
    EnableWindow(GetDlgItem(dialog, kIdcBrightness), FALSE);
  if (v->kind == kViewKindLabelsAndCards) fill_stock_list(dialog, v);
}

// Runs on OK, before the common dialog has finished, so margins and check boxes go to the pending
// fields. The labels view stores only its stock number, directly. setupChanged tells
// run_print_view that a setup was confirmed even if the print dialog is then cancelled.
void setup_ok(HWND dialog, ViewState* v) {
  v->setupChanged = 1;
  if (v->kind == kViewKindLabelsAndCards) {
    const LRESULT row = SendDlgItemMessage(dialog, kIdcBrightness, LB_GETCURSEL, 0, 0);
    if (row >= 0 && row < LabelStock_Count()) {
      v->labelsPrintWord = LabelStock_Entry(static_cast<std::uint16_t>(row)).stockNumber;
    }
    return;
  }
  v->setupPending = 1;
  const bool inches = english(v);
  // The pending margins in the order the inches are kept: top, left, bottom, right.
  std::int32_t* units[4] = {&v->pendingMargins.top, &v->pendingMargins.left,
                            &v->pendingMargins.bottom, &v->pendingMargins.right};
  for (int i = 0; i < 4; ++i) {
    HWND field = GetDlgItem(dialog, kMarginFields[i]);
    float value = field != nullptr ? NumEdit_GetFloat(field) : v->marginInches[i];
    // Only a value read from a field can be in centimetres; the fallback for a missing field is
    // already in inches.
    if (field != nullptr && !inches) value = Unit_CmToInch(value);
    v->pendingMarginInches[i] = value;
    *units[i] = Print_UnitsFromInches(value);
  }
  v->pendingMultiPage = IsDlgButtonChecked(dialog, kIdcOverlap) == BST_CHECKED ? 1 : 0;
  v->pendingJoinPages = IsDlgButtonChecked(dialog, kIdcContinuous) == BST_CHECKED ? 1 : 0;
}

// Set from outside through Print_SetBrightnessBox and shared by all views; while it is null the
// brightness button does nothing.
PrintBrightnessBox brightness_box = nullptr;

// TRUE tells the common dialog that a message is dealt with and FALSE lets it go on, which is why
// OK and printer changes return FALSE after the work here.
INT_PTR setup_hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ViewState* v = view_from_init(dialog, lparam);
    if (v != nullptr) setup_init(dialog, v);
    return TRUE;
  }
  ViewState* v = view_of(dialog);
  if (v == nullptr || message != WM_COMMAND) return FALSE;
  if (GetDlgItem(dialog, kIdcMarginTop) == nullptr && GetDlgItem(dialog, kIdcBrightness) == nullptr)
    return FALSE;
  const int id = LOWORD(wparam);
  switch (id) {
    case IDOK:
      setup_ok(dialog, v);
      return FALSE;  // the common dialog finishes
    case kIdcBrightness:
      if (v->kind != kViewKindLabelsAndCards && brightness_box != nullptr) {
        int value = v->printWord;
        if (brightness_box(dialog, &value)) {
          // Brightness is written to the view at once and does not wait in a pending field like
          // the margins.
          v->printWord = value;
          v->setupChanged = 1;
        }
      }
      return TRUE;
    case kIdcHelp:
      DlgBoxPostHelpMsg(dialog);
      return TRUE;
    case cmb1:
      // The list may have been filled again since WM_INITDIALOG, so the export printer is removed
      // on each notification of this box.
      drop_export_printer(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR print_hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ViewState* v = view_from_init(dialog, lparam);
    if (v == nullptr) return TRUE;
    const auto* pd = reinterpret_cast<const PRINTDLG*>(lparam);
    // Colour is assumed without a DEVMODE. Copying at most GlobalSize bytes keeps a shorter block
    // from being read past its end, and what is missing stays zero. A dmColor of 2 is
    // DMCOLOR_COLOR.
    bool colour = true;
    if (pd->hDevMode != nullptr) {
      DEVMODE mode{};
      std::memcpy(&mode, GlobalLock(pd->hDevMode),
                  std::min(GlobalSize(pd->hDevMode), sizeof(DEVMODE)));
      GlobalUnlock(pd->hDevMode);
      colour = mode.dmColor == 2;
    }
    CheckDlgButton(dialog, kIdcPrintColor, colour ? BST_CHECKED : BST_UNCHECKED);
    char name[128];
    Print_ViewName(v, name, sizeof name);
    const int k = v->kind;
    const std::uint32_t variant =
        k == kViewKindFamilyGroupSheet ? v->kindWords[kSheetVariantWord] : 0;
    if (variant != 0) {
      SetWindowText(dialog, String_Load(sheet_caption(variant)));
    } else {
      SetWindowText(dialog, osprintf_string(String_Load(kStrPrintCaption), name).c_str());
    }
    const bool sheet_notes = variant == 4 || variant == 5;
    // Disabled boxes are also cleared because OK reads them whatever their state: for these kinds
    // blankChart and printWord2 both become 0. The next group loses only the empty-chart choice
    // and keeps colour.
    if (k == 33 || k == 34 || (k >= 41 && k <= 45)) {
      for (int id : {kIdcPrintEmpty, kIdcPrintColor}) {
        EnableWindow(GetDlgItem(dialog, id), FALSE);
        CheckDlgButton(dialog, id, BST_UNCHECKED);
      }
    } else if (k == 46 || k == 53 || sheet_notes) {
      EnableWindow(GetDlgItem(dialog, kIdcPrintEmpty), FALSE);
      CheckDlgButton(dialog, kIdcPrintEmpty, BST_UNCHECKED);
    } else {
      EnableWindow(GetDlgItem(dialog, kIdcPrintEmpty), v->printOptions[0] != 0);
    }
    return TRUE;
  }
  ViewState* v = view_of(dialog);
  if (v == nullptr || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      v->blankChart = IsDlgButtonChecked(dialog, kIdcPrintEmpty) == BST_CHECKED ? 1 : 0;
      v->printWord2 = IsDlgButtonChecked(dialog, kIdcPrintColor) == BST_CHECKED ? 1 : 0;
      return FALSE;
    case kIdcHelp:
      DlgBoxPostHelpMsg(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

// WM_INITDIALOG and the OK branch of batch_hook both depend on this answer; if they differed, the
// start number of a disabled field would be checked and stored.
bool numbering_offered(int kind) {
  return kind != kViewKindAncestorTree && kind != kViewKindStandardPedigree &&
         kind != kViewKindDescendantTree;
}

// The batch template has its own OK button, kIdcBatchOk, which checks the input and only then
// sends IDOK. That IDOK passes this hook unhandled and lets the common dialog finish.
INT_PTR batch_hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ViewState* v = view_from_init(dialog, lparam);
    if (v == nullptr) return TRUE;
    char name[128];
    Print_ViewName(v, name, sizeof name);
    SetWindowText(dialog, osprintf_string(String_Load(kStrBatchCaption), name).c_str());
    CheckDlgButton(dialog, kIdcPrintColor, BST_CHECKED);
    std::uint32_t numbering = 0;
    if (numbering_offered(v->kind)) {
      // Stored values above 2 count as 2, and a stored start of 0 is shown as 1, the least the
      // field accepts.
      numbering = std::min<std::uint32_t>(Print_GetItem(v, kItemBatchNumbering), 2);
      const int start =
          static_cast<int>(std::max<std::uint32_t>(Print_GetItem(v, kItemBatchStart), 1));
      HWND field = GetDlgItem(dialog, kIdcBatchStart);
      if (field != nullptr) NumEdit_SetMode2Range(field, start, 1, 1, kBatchStartMax, 5);
    } else {
      // Counts on the ids from kIdcBatchConsecutive to kIdcBatchStart being consecutive; the
      // choice without numbers stays available and is the one selected.
      for (int id = kIdcBatchConsecutive; id <= kIdcBatchStart; ++id) {
        EnableWindow(GetDlgItem(dialog, id), FALSE);
      }
    }
    const int radio = numbering == 1   ? kIdcBatchConsecutive
                      : numbering == 2 ? kIdcBatchSeparate
                                       : kIdcBatchNoNumbers;
    CheckRadioButton(dialog, kIdcBatchNoNumbers, kIdcBatchSeparate, radio);
    return TRUE;
  }
  ViewState* v = view_of(dialog);
  if (v == nullptr || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case kIdcBatchOk: {
      // A stored 0 makes the user confirm first, with the text of item 8 in the question. Refusing
      // sends IDCANCEL, which closes the print dialog as well.
      if (Print_GetItem(v, kItemBatchChosen) == 0) {
        char group[256] = {};
        if (file_of(v) != nullptr) {
          // A style key is the item number times 2048, so item 8 is read with key 16384.
          Style_GetString(file_of(v), v->styleSet, 0, 0, kItemBatchName * 2048, group,
                          sizeof group);
        }
        const unsigned ask = v->kind == kViewKindScrapbook || v->kind == kViewKindPicturePage
                                 ? kStrBatchConfirmTrees
                                 : kStrBatchConfirm;
        if (MsgBox_StringId(dialog, ask, MB_OKCANCEL | MB_ICONQUESTION, group) == IDCANCEL) {
          SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
          return TRUE;
        }
      }
      v->printWord2 = IsDlgButtonChecked(dialog, kIdcPrintColor) == BST_CHECKED ? 1 : 0;
      if (numbering_offered(v->kind)) {
        char text[32] = {};
        GetDlgItemText(dialog, kIdcBatchStart, text, sizeof text);
        char* end = nullptr;
        const long start = std::strtol(text, &end, 10);
        // The whole field has to be a number: 12a stops at the a, and an empty field leaves end at
        // text. A number too long for strtol comes back as its limit and fails the range test.
        const bool whole = end != text && *end == '\0';
        if (!whole || start < 1 || start > kBatchStartMax) {
          MsgBox_StringId(dialog, kStrBadNumber, MB_OK | MB_ICONEXCLAMATION, 1, kBatchStartMax);
          SetFocus(GetDlgItem(dialog, kIdcBatchStart));
          return TRUE;
        }
        std::uint32_t numbering = 0;
        if (IsDlgButtonChecked(dialog, kIdcBatchConsecutive) == BST_CHECKED) numbering = 1;
        if (IsDlgButtonChecked(dialog, kIdcBatchSeparate) == BST_CHECKED) numbering = 2;
        Print_SetItem(v, kItemBatchNumbering, numbering);
        Print_SetItem(v, kItemBatchStart, static_cast<std::uint32_t>(start));
      }
      // The hidden OK completes the common dialog.
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    case kIdcHelp:
      DlgBoxPostHelpMsg(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

// Pending setup values become the view's.
void apply_pending(ViewState* v) {
  // Clearing setupPending at the end makes a second call do nothing. Joined pages are taken only
  // where the view's options allow them.
  if (v->setupPending == 0) return;
  v->margins = v->pendingMargins;
  for (int i = 0; i < 4; ++i) v->marginInches[i] = v->pendingMarginInches[i];
  v->multiPage = v->pendingMultiPage;
  v->joinPages = v->printOptions[2] != 0 ? v->pendingJoinPages : 0;
  v->setupPending = 0;
}

bool is_printer_error(ErrorCode code) {
  return code == kErrPrinterOpen || code == kErrPrinterDefault || code == kErrPrinterContext ||
         code == kErrPrinterNoDevice;
}

// Returns 1 once the settings are stored. Otherwise it gives 0, or a non-zero setupChanged when
// the dialog was cancelled after a confirmed setup. When printing, pd->hDC goes to the caller;
// after a page setup it is null.
int run_print_view(ViewState* v, PRINTDLG* pd, DWORD flags, bool forPrinting, bool immediate) {
  Print_LoadSettings(v, &pd->hDevMode, &pd->hDevNames);
  // The stored printer, or the default one, with the driver's settings.
  {
    HDC probe = Printer_CreateDC(v, &pd->hDevMode, &pd->hDevNames, false);
    if (probe != nullptr) DeleteDC(probe);
  }
  v->setupPending = 0;
  v->setupChanged = 0;
  if (immediate) {
    // A later item of a book prints into the context the book's first item made (it takes the
    // item's own settings as they are stored below).
    HDC shared = forPrinting ? Print_BookContext(v) : nullptr;
    pd->hDC = shared != nullptr ? shared
                                : Printer_CreateDC(v, &pd->hDevMode, &pd->hDevNames, forPrinting);
  } else {
    // PrintDlg also returns false for Cancel, with an extended error of 0. Failures that can be
    // repaired change the blocks and try again; the rest raise an error.
    while (!PrintDlg(pd)) {
      const DWORD err = CommDlgExtendedError();
      if (err == 0 || err == PDERR_NODEFAULTPRN) {
        Print_FreeBlock(&pd->hDevMode);
        Print_FreeBlock(&pd->hDevNames);
        if (v->setupChanged != 0) {
          // The setup the user confirmed stays, though nothing prints.
          apply_pending(v);
          Print_StoreSettings(v, nullptr, nullptr);
          if (file_of(v) != nullptr) Undo_Begin(file_of(v), forPrinting ? 0 : kUndoPageSetup);
        }
        return static_cast<int>(v->setupChanged);
      }
      // The settings do not suit the printer named, so both blocks are prepared again from the
      // stored ones. Limiting dmFields to the orientation marks that as the only value to carry
      // over.
      if ((err == PDERR_DNDMMISMATCH || err == PDERR_PRINTERNOTFOUND) && pd->hDevMode != nullptr) {
        Print_LoadSettings(v, &pd->hDevMode, nullptr);
        Printer_Choose(v, nullptr, &pd->hDevNames);
        Printer_MergeDevModeFromNames(v, &pd->hDevMode, &pd->hDevNames);
        auto* mode = static_cast<DEVMODE*>(GlobalLock(pd->hDevMode));
        mode->dmFields = DM_ORIENTATION;
        GlobalUnlock(pd->hDevMode);
        continue;
      }
      // The test for a block ends the retries: once it is freed, the same failure reaches Error.
      if (err == PDERR_RETDEFFAILURE && pd->hDevMode != nullptr) {
        Print_FreeBlock(&pd->hDevMode);
        continue;
      }
      Error(kErrPrinterOpen, 0);
    }
  }
  (void)flags;
  if (pd->hDC == nullptr && pd->hDevMode != nullptr && pd->hDevNames != nullptr && immediate) {
    Error(forPrinting ? kErrPrinterNoDevice : kErrPrinterOpen, 0);
  }
  if (file_of(v) != nullptr) Undo_Begin(file_of(v), forPrinting ? 0 : kUndoPageSetup);
  if (pd->hDC == nullptr || (forPrinting && pd->hDevMode == nullptr)) {
    if (pd->hDevMode == nullptr) {
      // Print_LoadSettings can overwrite the stock number with the stored one, so the number just
      // picked in the dialog is kept across the call.
      const std::uint32_t labels = v->labelsPrintWord;
      Print_LoadSettings(v, &pd->hDevMode, nullptr);
      v->labelsPrintWord = labels;
    }
    if (pd->hDC == nullptr)
      pd->hDC = Printer_CreateDC(v, &pd->hDevMode, &pd->hDevNames, forPrinting);
  }
  // The confirmed margins have to be in place before Print_PageGeometry works out the page.
  apply_pending(v);
  if (!forPrinting && v->kind == kViewKindLabelsAndCards && !take_label_paper(v, pd)) return 0;
  HDC geometry = pd->hDC;
  if (forPrinting) {
    geometry = Printer_CreateDC(v, &pd->hDevMode, &pd->hDevNames, false);
  } else {
    pd->hDC = nullptr;  // the page setup's context becomes the view's reference device
  }
  // The file printer writes to a file the job asks for.
  PrintNames names;
  if (Print_ReadNames(pd->hDevNames, &names) && std::strcmp(names.port, "FILE:") == 0) {
    pd->Flags |= PD_PRINTTOFILE;
  }
  if (v->hwnd != nullptr) View_SetRedrawPending(v->hwnd, true);
  Print_PageGeometry(v, geometry, v->kind != kViewKindLabelsAndCards);
  if (v->kind == kViewKindLabelsAndCards) check_label_paper(v);
  Print_StoreSettings(v, pd->hDevMode, pd->hDevNames);
  if (v->hwnd != nullptr) View_SetRedrawPending(v->hwnd, false);
  Print_FreeBlock(&pd->hDevMode);
  Print_FreeBlock(&pd->hDevNames);
  return 1;
}

}  // namespace

void Print_SetBrightnessBox(PrintBrightnessBox box) { brightness_box = box; }

// The string id is the base plus the view's kind, so kind 33 reads 1281. An offscreen picture page
// takes the string before its own, and style set 17 of the custom list report has a fixed one.
const char* Print_ViewName(const ViewState* v, char* out, int size) {
  unsigned id = kStrViewNames + v->kind;
  if (v->kind == kViewKindPicturePage && v->offscreen != 0) id = kStrViewNames - 1 + v->kind;
  if (v->kind == kViewKindCustomListReport && v->styleSetIndex == 17) id = 1270;
  String_LoadBuffer(id, out, size);
  return out;
}

// Everything run_print_view raises is caught here. On an error the context and both blocks are
// freed; printer errors then become 0, while others are raised again for the caller.
int Print_View(ViewState* v, HWND owner, PRINTDLG* pd, DWORD flags, bool forPrinting,
               bool immediate) {
  *pd = PRINTDLG{};
  pd->lStructSize = sizeof(PRINTDLG);
  pd->hwndOwner = owner;
  pd->Flags = flags;
  pd->nCopies = 1;
  pd->hInstance = Instance();
  pd->lCustData = reinterpret_cast<LPARAM>(v);
  pd->lpfnSetupHook = setup_hook;
  pd->lpSetupTemplateName =
      Label(v->kind == kViewKindLabelsAndCards ? kLabelLabelPrintSetup : kLabelPrintSetup);
  if (Print_IsBatchPrinting(v)) {
    pd->lpfnPrintHook = batch_hook;
    pd->lpPrintTemplateName = Label(kLabelBatchPrint);
    pd->Flags |= PD_NOPAGENUMS;
  } else {
    pd->lpfnPrintHook = print_hook;
    pd->lpPrintTemplateName = Label(kLabelPrint);
    // A view without pages still counts as one, and the total is capped at 65535 because the
    // PRINTDLG page fields are 16-bit.
    const std::uint32_t pages = std::max<std::uint32_t>(v->pagesAcross * v->pagesDown, 1);
    pd->nMinPage = pd->nFromPage = 1;
    pd->nMaxPage = pd->nToPage = static_cast<WORD>(std::min<std::uint32_t>(pages, 0xFFFF));
  }
  int result = 0;
  ErrorFrame frame;
  const ErrorCode code =
      frame.Run([&] { result = run_print_view(v, pd, flags, forPrinting, immediate); });
  if (code == 0) return result;
  if (pd->hDC != nullptr) DeleteDC(pd->hDC);
  pd->hDC = nullptr;
  Print_FreeBlock(&pd->hDevMode);
  Print_FreeBlock(&pd->hDevNames);
  if (is_printer_error(code)) {
    ErrorClear();
    return 0;
  }
  ErrorLongJmp(code);
}

// Returns 1 only when a setup was confirmed, after the view is rebuilt. The fonts are reset before
// the rebuild because the printer they were made for may have changed.
int Print_PageSetup(HWND owner, ViewState* v) {
  PRINTDLG pd{};
  if (Print_View(v, owner, &pd, kPrintFlagsPageSetup, false, false) == 0) return 0;
  if (pd.hDC != nullptr) DeleteDC(pd.hDC);
  if (v->setupChanged == 0) return 0;
  Font_ResetObjects();
  if (v->hwnd != nullptr) View_Rebuild(v);
  return 1;
}
