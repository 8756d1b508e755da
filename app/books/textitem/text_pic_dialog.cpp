// The Size Picture dialog of a text item's picture: its width between two limits, shown and
// typed in inches or, where the file counts in metric, in centimetres; stored in inches.
#include <cmath>

#include "app/books/textitem/text_pic.h"
#include "app/names/prefs.h"
#include "app/records/keywords.h"
#include "app/shell/controls/edit_num.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "wrapper/dialog_manager.h"

namespace {

constexpr int kWidthEdit = 1002;
constexpr int kInchLabel = 1025, kCmLabel = 1026;
constexpr float kCm = 2.54f;
// Both limits are in inches, so they have to be applied before any conversion to centimetres.
constexpr float kLeast = 0.1f, kMost = 11.0f;
constexpr float kStep = 0.1f;
constexpr int kTextLimit = 5;
constexpr int kTypedLimit = 30;
// A typed limit shown with two decimals still counts as inside.
constexpr float kSlack = 0.001f;

// Lives on the stack of BookDlg_FormatPicture while the dialog runs. All three values arrive in
// inches; init turns them into the units shown, and accept puts only the width back into inches.
struct SizePictureRequest {
  std::uint16_t tag = 0x5046;  // "FP"
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
  float minimum = 0, maximum = 0, width = 0;
  bool metric = false;
};

// Rounds to the nearest hundredth: 0.508 becomes 0.513, then floor(51.3) / 100 gives 0.51.
float two_decimals(float x) { return std::floor((x + 0.005f) * 100.0f) / 100.0f; }

void init(HWND dialog, SizePictureRequest* r) {
  r->dialog = dialog;
  r->metric = Prefs_IsMetric(r->file) != 0;
  // Written as a negation so that a NaN minimum also becomes kLeast.
  if (!(r->minimum > kLeast)) r->minimum = kLeast;
  if (r->maximum >= kMost) r->maximum = kMost;
  // The upper limit is applied last, so it wins if the maximum is below the minimum.
  r->width = std::fmin(std::fmax(r->width, r->minimum), r->maximum);
  // From here the request holds display units: a maximum of 11 inches becomes 27.94 cm.
  if (r->metric) {
    r->minimum *= kCm;
    r->maximum *= kCm;
    r->width *= kCm;
  }
  r->minimum = two_decimals(r->minimum);
  r->maximum = two_decimals(r->maximum);
  ShowWindow(GetDlgItem(dialog, kInchLabel), r->metric ? SW_HIDE : SW_SHOW);
  ShowWindow(GetDlgItem(dialog, kCmLabel), r->metric ? SW_SHOW : SW_HIDE);
  NumEdit_SetFloatRange(GetDlgItem(dialog, kWidthEdit), r->width, kStep, r->minimum, r->maximum,
                        kTextLimit);
}

// OK: a width inside the limits ends the dialog; anything else says the limits and stays.
bool accept(HWND dialog, SizePictureRequest* r) {
  char text[kTypedLimit + 1] = {};
  GetDlgItemText(dialog, kWidthEdit, text, sizeof text);
  float typed = 0;
  // The text is compared in the units shown. With metric limits of 0.51 and 27.94, typing 28 is
  // refused and 27.94 passes.
  if (Number_ParseReal(&typed, text, 1) != 0 || typed < r->minimum - kSlack ||
      typed > r->maximum + kSlack) {
    MsgBox_FormatFloats(dialog, kMsgPictureWidthRange, r->minimum, r->maximum);
    SetFocus(GetDlgItem(dialog, kWidthEdit));
    return false;
  }
  const float width = NumEdit_GetFloat(GetDlgItem(dialog, kWidthEdit));
  // Undoes init's conversion for the width alone: 5.08 cm is stored as 2 inches.
  r->width = r->metric ? width / kCm : width;
  return true;
}

LRESULT size_picture_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<SizePictureRequest*>(lparam);
    // Stored before init runs, so that commands raised while the controls are being set up already
    // find the request.
    SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(r));
    init(dialog, r);
    return TRUE;
  }
  auto* r = reinterpret_cast<SizePictureRequest*>(GetWindowLongPtr(dialog, DWLP_USER));
  // The pointer is null until WM_INITDIALOG has stored it.
  if (message == WM_COMMAND && r != nullptr) {
    const int id = LOWORD(wparam);
    if (id == IDOK) {
      if (accept(dialog, r)) EndDialog(dialog, 1);
      return 0;
    }
    if (id == IDCANCEL) {
      EndDialog(dialog, 0);
      return 0;
    }
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

// Runs the dialog on a copy of the values, so the caller's floats change only after OK.
int BookDlg_FormatPicture(FamilyFile* file, HWND parent, float* width, float* minimum,
                          float* maximum) {
  if (width == nullptr || minimum == nullptr || maximum == nullptr) return 0;
  SizePictureRequest request;
  request.file = file;
  request.width = *width;
  request.minimum = *minimum;
  request.maximum = *maximum;
  const INT_PTR answer = GvxDlg_Box("GVXDlgBkFormatPicture", parent, size_picture_proc, nullptr,
                                    reinterpret_cast<LPARAM>(&request));
  // A negative result is treated like Cancel.
  if (answer <= 0) return 0;
  *width = request.width;
  *minimum = request.minimum;
  *maximum = request.maximum;
  return 1;
}
