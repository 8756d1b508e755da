/*
 * Runs three modal dialogs for picture compression, print brightness and caption width, and holds
 * the arithmetic behind their texts. Each entry function fills a record on its stack, passes it
 * through the dialog's creation parameter, and the dialog procedure keeps it in the user word
 * until the dialog ends. OK moves the controls' values into the record and ends the dialog with 1.
 * The compression and brightness entries then copy the record to the caller's variables, while the
 * caption dialog stores its width in the family file itself. On Cancel the caller's values stay as
 * they were.
 */
#include "app/scrapbook/insert/pic_dialogs.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/scrapbook/insert/dialog_proc.h"
#include "app/scrapbook/insert/pic_open.h"
#include "app/scrapbook/pic_image.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "platform/win/button.h"
#include "platform/win/dialog.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"
#include "wrapper/system_info.h"

namespace {

constexpr int kLabelCompressComplete = 790;
constexpr int kLabelCompressPix = 792;
constexpr int kLabelBrightness = 814;
constexpr int kLabelCaptionProps = 871;

constexpr unsigned kStrEstimateKb = 2283;
constexpr unsigned kStrFitMany = 2284;
constexpr unsigned kStrFitOne = 2308;
constexpr unsigned kStrFitNone = 2309;
constexpr unsigned kStrEstimateBytes = 2310;
constexpr unsigned kStrWidthRange = 2163;

// Indexed by level 0 to 9, so a higher level means a smaller estimate.
constexpr std::uint32_t kDivisors[] = {3, 4, 8, 10, 12, 14, 16, 20, 24, 28};
// Indexed by resolution minus one; Compress_ResolutionBytes does the shift.
constexpr std::uint64_t kResolutionBytes[] = {73000, 295000, 1200000, 4700000, 18900000, 75600000};

constexpr int kDialogsLevelKept = 5;

// ---- Compression ----

int checked_in(HWND dialog, int first, int last) {
  for (int id = first; id <= last; ++id)
    if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id;
  // No button in these ranges has id 0, so callers take it as nothing checked and fall back on the
  // record.
  return 0;
}

// Recomputes both texts from the buttons as they stand, without changing the record, so Cancel has
// nothing to undo. Button 108 means level 2; in Photo CD mode button 203 means resolution 3,
// 1200000 bytes, and the estimate is 1200000 / 8 = 150000.
void compress_texts(HWND dialog, CompressRec* r) {
  const int level_id = checked_in(dialog, kCompressFirstLevel, kCompressLastLevel);
  const unsigned level = level_id != 0 ? unsigned(kCompressLastLevel - level_id) : r->level;
  std::uint64_t size = r->memSize;
  if (r->mode == kCompressModePhotoCd) {
    const int res_id = checked_in(dialog, kCompressFirstRes, kCompressLastRes);
    // The record's resolution is 0-based while the dialog runs, hence the + 1 when no button is
    // checked.
    size = Compress_ResolutionBytes(res_id != 0 ? unsigned(res_id - 200) : r->resolution + 1u);
  }
  const std::uint64_t estimate = Compress_Estimate(size, level);
  SetDlgItemText(dialog, kCompressEstimate, Compress_EstimateText(estimate).c_str());
  SetDlgItemText(dialog, kCompressFit, Compress_FitText(r->freeBytes, estimate).c_str());
}

void compress_init(HWND dialog, CompressRec* r) {
  r->dialog = dialog;
  // Bound before the controls are touched, so messages can already reach the record; compress_proc
  // holds them off until initialised is set.
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  // Without a file there is no path and the free space counts as 0, which gives the text for
  // nothing fitting.
  r->freeBytes = Compress_FreeBytes(r->file != nullptr ? DB_GetPath(r->file) : nullptr);
  const std::uint16_t available =
      std::min<std::uint16_t>(std::max<std::uint16_t>(r->available, 1), 6);
  // Turns the caller's 1-based resolution into a 0-based one within what is available: 5 with 4
  // available becomes 3, the fourth button. OK adds the 1 back.
  r->resolution = static_cast<std::uint16_t>(
      std::min(std::max<std::uint16_t>(r->resolution, 1), available) - 1);
  if (r->mode == kCompressModeFile) {
    // Tests again each time Error returns, so Pic_MemSize runs only once the file is there. An
    // error that leaves the loop is caught in compress_proc and ends the dialog.
    struct stat st {};
    while (stat(r->fileName.c_str(), &st) != 0) Error(kErrPicFileMissing, 1);
    r->memSize = Pic_MemSize(r->fileName.c_str());
  }
  // The ids run against the levels: level 0 is button 110 and level 9 is button 101.
  CheckDlgButton(dialog, kCompressLastLevel - std::min<int>(r->level, 9), BST_CHECKED);
  if (r->mode == kCompressModePhotoCd) {
    CheckDlgButton(dialog, kCompressFirstRes + r->resolution, BST_CHECKED);
    // Resolutions the picture does not have are greyed; with 4 available, buttons 205 and 206 are
    // disabled.
    for (int id = kCompressFirstRes; id <= kCompressLastRes; ++id)
      EnableWindow(GetDlgItem(dialog, id), id - kCompressFirstRes < available ? TRUE : FALSE);
  }
  compress_texts(dialog, r);
  r->initialised = 1;
}

LRESULT compress_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<CompressRec*>(lparam);
    ErrorFrame frame;
    // A failure while filling the dialog is taken as Cancel: the error is cleared and the dialog
    // ends with 0, so Compress_Box leaves the caller's values alone.
    if (frame.Run([&] { compress_init(dialog, r); }) != 0) {
      ErrorClear();
      Dialog_End(dialog, 0);
    }
    return TRUE;
  }
  CompressRec* r = PicDlg_Record<CompressRec>(dialog);
  if (message == WM_COMMAND && r != nullptr && r->initialised) {
    const int id = LOWORD(wparam);
    if ((id >= kCompressFirstLevel && id <= kCompressLastLevel) ||
        (id >= kCompressFirstRes && id <= kCompressLastRes)) {
      compress_texts(dialog, r);
      return 0;
    }
    if (id == IDOK) {
      // A read-only file gets no undo step and no changed mark, yet OK still hands the chosen
      // values back to the caller.
      if (r->file != nullptr && !DB_IsReadOnly(r->file)) {
        Undo_Begin(r->file, kUndoOpCompression);
        DB_SetChanged(r->file);
      }
      const int level_id = checked_in(dialog, kCompressFirstLevel, kCompressLastLevel);
      if (level_id != 0) r->level = static_cast<std::uint16_t>(kCompressLastLevel - level_id);
      const int res_id = checked_in(dialog, kCompressFirstRes, kCompressLastRes);
      // Back to the caller's 1-based form: button 204 gives 4. In file mode the 0-based value
      // simply gets its 1 back.
      r->resolution = static_cast<std::uint16_t>(
          r->mode == kCompressModePhotoCd && res_id != 0 ? res_id - 200 : r->resolution + 1);
      Dialog_End(dialog, 1);
      return 0;
    }
    if (id == IDCANCEL) {
      Dialog_End(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// ---- Brightness ----

struct BrightnessRec {
  std::uint16_t tag = kBrightnessTag;
  HWND dialog = nullptr;
  int value = 0;
};

void brightness_show(HWND dialog, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetDlgItemText(dialog, kBrightnessValue, text);
}

// The scroll bar's position is the working value; the record changes only on OK, when the position
// is read from the bar.
LRESULT brightness_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<BrightnessRec*>(lparam);
    r->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    HWND bar = GetDlgItem(dialog, kBrightnessBar);
    SetScrollRange(bar, SB_CTL, -100, 100, FALSE);
    SetScrollPos(bar, SB_CTL, r->value, TRUE);
    brightness_show(dialog, r->value);
    return TRUE;
  }
  BrightnessRec* r = PicDlg_Record<BrightnessRec>(dialog);
  if (r == nullptr) return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  if (message == WM_HSCROLL || message == WM_VSCROLL) {
    HWND bar = GetDlgItem(dialog, kBrightnessBar);
    int value = GetScrollPos(bar, SB_CTL);
    switch (LOWORD(wparam)) {
      case SB_LINEUP:
        value -= 1;
        break;
      case SB_LINEDOWN:
        value += 1;
        break;
      case SB_PAGEUP:
        value -= 10;
        break;
      case SB_PAGEDOWN:
        value += 10;
        break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK:
        // The position travels in 16 bits, and the cast through short brings back its sign: 65436
        // is -100.
        value = static_cast<short>(HIWORD(wparam));
        break;
      default:
        return 0;
    }
    // Steps may overshoot the range, so they are held at its ends: 95 and a page of 10 give 105,
    // shown as 100.
    if (value > 99) value = 100;
    if (value < -99) value = -100;
    SetScrollPos(bar, SB_CTL, value, TRUE);
    brightness_show(dialog, value);
    return 0;
  }
  if (message == WM_COMMAND) {
    if (LOWORD(wparam) == IDOK) {
      r->value = GetScrollPos(GetDlgItem(dialog, kBrightnessBar), SB_CTL);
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

// ---- Caption properties ----

struct CaptionPropsRec {
  std::uint16_t tag = kCaptionPropsTag;
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
  StyleSet set = 0;
  bool metric = false;
  double maximum = 12.0;
};

constexpr double kCmPerInch = 2.54;

std::string two_places(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The locale's decimal separator is the one the user types; a comma is taken as well.
bool read_number(const char* text, double* out) {
  // At most 30 characters are read, which also bounds a text without a terminator.
  std::string s(text, strnlen(text, 30));
  for (char& c : s) c = c == ',' ? '.' : c;
  char* end = nullptr;
  const double value = std::strtod(s.c_str(), &end);
  while (end != nullptr && *end == ' ') ++end;
  // Empty text, trailing characters other than spaces, and infinite or not-a-number values are
  // refused. "1,5 " is read as 1.5, while "2cm" fails.
  if (end == s.c_str() || end == nullptr || *end != '\0' || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

void caption_init(HWND dialog, CaptionPropsRec* r) {
  r->dialog = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  r->metric = r->file != nullptr && Prefs_IsMetric(r->file) != 0;
  // The limit is in the unit shown, because caption_ok compares it with the number typed before
  // converting to inches.
  r->maximum = r->metric ? 30.0 : 12.0;
  double width =
      r->file != nullptr ? Style_GetFloat(r->file, r->set, 0, 0, kStyleKeyCaptionMaxWidth) : 1.0;
  // The style holds inches; a stored 2.0 is shown as 5.08 in a metric file.
  if (r->metric) width *= kCmPerInch;
  ShowWindow(GetDlgItem(dialog, kCaptionInches), r->metric ? SW_HIDE : SW_SHOW);
  ShowWindow(GetDlgItem(dialog, kCaptionCms), r->metric ? SW_SHOW : SW_HIDE);
  // Five characters are enough for the widest value, "30.00".
  SendDlgItemMessage(dialog, kCaptionWidth, EM_LIMITTEXT, 5, 0);
  SetDlgItemText(dialog, kCaptionWidth, two_places(width).c_str());
}

// Refuses a bad or out-of-range width with a message naming the limits and answers -1, which keeps
// the dialog open with the focus back in the field. An accepted width is stored in inches and
// answers 1, also when the file is missing or read-only and nothing is written.
int caption_ok(HWND dialog, CaptionPropsRec* r) {
  char text[31] = {};
  GetDlgItemText(dialog, kCaptionWidth, text, sizeof text);
  double typed = 0, rounded = 0;
  if (!read_number(text, &typed) || !Caption_RoundWidth(typed, r->maximum, &rounded)) {
    MsgBox_StringId(dialog, kStrWidthRange, MB_OK | MB_ICONEXCLAMATION, two_places(0.5),
                    two_places(r->maximum));
    SetFocus(GetDlgItem(dialog, kCaptionWidth));
    return -1;
  }
  // Rounding is done in the unit typed and the conversion comes after, so 5.08 cm is stored as 2
  // inches.
  const float inches = static_cast<float>(r->metric ? rounded / kCmPerInch : rounded);
  if (r->file != nullptr && !DB_IsReadOnly(r->file)) {
    Undo_Begin(r->file, kUndoOpCaptionWidth);
    std::uint32_t bits = 0;
    // The style store takes a 32-bit value, so the float's bits are copied unchanged instead of
    // being converted to an integer.
    std::memcpy(&bits, &inches, sizeof bits);
    Style_StoreValue(r->file, r->set, 0, 0, kStyleKeyCaptionMaxWidth, bits, 0);
  }
  return 1;
}

}  // namespace

// Levels above 9 use the last divisor, 28.
std::uint32_t Compress_Divisor(unsigned level) { return kDivisors[level > 9 ? 9 : level]; }

std::uint64_t Compress_ResolutionBytes(unsigned resolution) {
  if (resolution < 1) resolution = 1;
  if (resolution > 6) resolution = 6;
  return kResolutionBytes[resolution - 1];
}

std::uint64_t Compress_Estimate(std::uint64_t size, unsigned level) {
  const std::uint32_t divisor = Compress_Divisor(level);
  // A size below the divisor would divide to 0, so it is returned whole: 5 bytes at level 2 stay
  // 5, not 5 / 8.
  return size >= divisor ? size / divisor : size;
}

std::string Compress_EstimateText(std::uint64_t estimate) {
  if (estimate > 1023) {
    // The kilobytes are rounded up and shown with the exact bytes: 150000 gives (150000 + 1023) /
    // 1024 = 147.
    return osprintf_string(String_Load(kStrEstimateKb), SysInfo_FormatThousands(estimate),
                           SysInfo_FormatThousands((estimate + 1023) / 1024));
  }
  return osprintf_string(String_Load(kStrEstimateBytes), SysInfo_FormatThousands(estimate));
}

std::string Compress_FitText(std::uint64_t free_bytes, std::uint64_t estimate) {
  // An estimate of 0 would divide by zero; it counts as none fitting, the same as too little
  // space.
  const std::uint64_t n = estimate != 0 ? free_bytes / estimate : 0;
  if (n == 0) return String_Load(kStrFitNone);
  if (n == 1) return String_Load(kStrFitOne);
  return osprintf_string(String_Load(kStrFitMany), SysInfo_FormatThousands(n));
}

std::uint64_t Compress_FreeBytes(const char* path) {
  if (path == nullptr || path[0] == 0) return 0;
  std::string folder = path;
  struct stat st {};
  // A file's path is cut to its folder before the query: "/a/b.fam" becomes "/a", "/b.fam" becomes
  // "/", and a bare name becomes ".". A path that cannot be examined is queried as it stands.
  if (stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  }
  struct statvfs vfs {};
  if (statvfs(folder.c_str(), &vfs) != 0) return 0;
  // f_bavail counts the blocks open to ordinary users in units of f_frsize; both are widened first
  // so that the product does not overflow on large disks.
  return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

bool Compress_Box(HWND owner, FamilyFile* file, int mode, std::uint16_t* resolution,
                  std::uint16_t* level, const char* file_name, std::uint16_t resolutions) {
  if (resolution == nullptr || level == nullptr) return false;
  CompressRec r;
  r.file = file;
  // A mode other than Photo CD is treated as a picture file, for which file_name must name the
  // file to be measured.
  r.mode = mode == kCompressModePhotoCd ? kCompressModePhotoCd : kCompressModeFile;
  r.level = *level > 9 ? 9 : *level;
  r.resolution = *resolution;
  r.fileName = file_name != nullptr ? file_name : "";
  r.available = resolutions;
  const int label = r.mode == kCompressModePhotoCd ? kLabelCompressComplete : kLabelCompressPix;
  // The record lives on this stack frame; the dialog is finished with it when the call returns.
  const INT_PTR result =
      GvxDlg_Box(Label(label), owner, compress_proc, nullptr, reinterpret_cast<LPARAM>(&r));
  // Cancel, a failed start and a dialog that never opened all leave both of the caller's values
  // unchanged.
  if (result != 1) return false;
  *level = r.level;
  *resolution = r.resolution;
  return true;
}

bool Brightness_Box(HWND owner, int, int, int, int* brightness) {
  if (brightness == nullptr) return false;
  BrightnessRec r;
  // Brought into the scroll bar's range before the dialog shows it.
  r.value = std::max(-100, std::min(100, *brightness));
  if (GvxDlg_Box(Label(kLabelBrightness), owner, brightness_proc, nullptr,
                 reinterpret_cast<LPARAM>(&r)) != 1) {
    return false;
  }
  *brightness = r.value;
  return true;
}

bool Caption_RoundWidth(double typed, double maximum, double* rounded) {
  // Written as a negated comparison so that a not-a-number value is refused too. The limits apply
  // to the number as typed: 12.001 inches fails although it would round to 12.00.
  if (!(typed >= 0.5) || typed > maximum) return false;
  *rounded = std::floor(typed * 100.0 + 0.55) / 100.0;
  return true;
}

bool CaptionProps_Dialog(HWND owner, void*, StyleSet set, FamilyFile* file, std::uint32_t) {
  CaptionPropsRec r;
  r.file = file;
  r.set = set;
  // On the stack like the other records; caption_ok has already stored the width when 1 comes
  // back, so nothing is copied out here.
  return GvxDlg_Box(Label(kLabelCaptionProps), owner,
                    PicDlg_OkCancelProc<CaptionPropsRec, caption_init, caption_ok>, nullptr,
                    reinterpret_cast<LPARAM>(&r)) == 1;
}
