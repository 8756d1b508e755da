// The contrast dialog with its preview (GVXClassPaintImg) and the red-eye dialog with its
// preview (GVXClassRedEyeImg).
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/scrapbook/viewer/slider_step.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"

namespace {

constexpr int kLabelPaintImg = 25;
constexpr int kLabelContrast = 295;
constexpr int kLabelRedEyeImg = 895;
constexpr int kLabelRedEye = 896;

// Each procedure compares the tag in the record with its own before using the other fields.
constexpr std::uint16_t kContrastTag = 0x4750;
constexpr std::uint16_t kRedEyeTag = 0x5443;
constexpr UINT kMsgPreviewContrast = 2224;

constexpr int kContrastText = 1000;
constexpr int kContrastPreview = 1001;
constexpr int kContrastBar = 1002;

constexpr int kRedBar = 1133;
constexpr int kBlueBar = 1135;
constexpr int kGreenBar = 1137;
constexpr int kThresholdBar = 1139;
constexpr int kRedEyePreview = 1142;
constexpr int kLightnessBar = 1143;
// Errors up to this level are cleared after a failed preview paint; higher ones are raised again.
constexpr int kAdjustLevelKept = 4;
constexpr int kUndoOpContrast = 46;

// Lives on the stack of Contrast_Box while the modal dialog runs. The dialog and its preview both
// point at this one record, so a value set by either is seen by both.
struct ContrastRec {
  std::uint16_t size = 32;
  std::uint16_t tag = kContrastTag;
  HWND preview = nullptr;
  PicImage* picture = nullptr;
  int depth = 24;
  int value = 0;
  // Where the picture is drawn in the preview, computed once in WM_INITDIALOG with the aspect
  // kept.
  RECT previewRect{};
};

struct RedEyeRec {
  std::uint16_t tag = kRedEyeTag;
  HWND dialog = nullptr;
  // Starting values of the sliders. Threshold and lightness begin about the middle of their
  // ranges, 0 to 255 and 0 to 200.
  int red = 0, green = 0, blue = 0, threshold = 128, lightness = 100;
  const PicImage* display = nullptr;
  // In pixels of the display picture, as it is passed to the crop unchanged.
  RECT selection{};
};

template <typename T>
T* record_of(HWND dialog) {
  // Null until WM_INITDIALOG has stored the pointer; the procedures then fall back to the default
  // handling.
  return reinterpret_cast<T*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

// ---- Contrast ----

void contrast_set(HWND dialog, ContrastRec* r, int value, bool tracking) {
  // Keeps the record, the bar and the number in step. While the thumb is being dragged the preview
  // isn't told, because each of its paints copies and adjusts the whole picture; it catches up
  // when the scrolling ends.
  r->value = value;
  SetScrollPos(GetDlgItem(dialog, kContrastBar), SB_CTL, value, TRUE);
  SetDlgItemText(dialog, kContrastText, std::to_string(value).c_str());
  if (!tracking) SendMessage(r->preview, kMsgPreviewContrast, static_cast<WPARAM>(value), 0);
}

LRESULT contrast_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<ContrastRec*>(lparam);
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    r->preview = GetDlgItem(dialog, kContrastPreview);
    RECT client{};
    GetClientRect(r->preview, &client);
    Rect_FitKeepAspect(&client, r->picture->width, r->picture->height, &r->previewRect, 0);
    // Gives the preview the same record. Until this is done its procedure finds null and leaves
    // the painting to the default handling.
    SetWindowLongPtr(r->preview, 0, lparam);
    SetScrollRange(GetDlgItem(dialog, kContrastBar), SB_CTL, -100, 100, FALSE);
    contrast_set(dialog, r, r->value, false);
    return TRUE;
  }
  ContrastRec* r = record_of<ContrastRec>(dialog);
  if (r == nullptr || r->tag != kContrastTag)
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  if (message == WM_HSCROLL) {
    int v = r->value;
    const int code = LOWORD(wparam);
    // The position is read as a signed 16-bit number because this bar runs below zero: -30 arrives
    // as 65506 and the cast turns it back into -30.
    if (!PicSlider_Step(code, static_cast<short>(HIWORD(wparam)), &v)) {
      // The end of scrolling moves nothing but refreshes the preview with the value reached during
      // the drag.
      if (code == SB_ENDSCROLL) contrast_set(dialog, r, r->value, false);
      return 0;
    }
    // For whole numbers this is the same as limiting v to -100 to 100.
    if (v > 99) v = 100;
    if (v < -99) v = -100;
    contrast_set(dialog, r, v, code == SB_THUMBTRACK);
    return 0;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    // OK ends the dialog with 1 and Cancel with 0. The record keeps the last value either way, so
    // the caller must look at the result before using it.
    Dialog_End(dialog, LOWORD(wparam) == IDOK ? 1 : 0);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

LRESULT paintimg_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* r = reinterpret_cast<ContrastRec*>(GetWindowLongPtr(window, 0));
  if (message == WM_PAINT && r != nullptr && r->tag == kContrastTag) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      PicImage shown{};
      // Works on a new copy at each paint, so the contrast is applied once to the original pixels.
      // Adjusting the picture itself would add each change to the one before and alter the
      // caller's image.
      if (OTImg_Copy(r->picture, &shown, 0, 0) == ImgResult::kOk) {
        if (r->value != 0) OTImg_Contrast(&shown, r->value);
        OTImg_PaintMemImg(dc, r->depth, &shown, &r->previewRect, 0);
        Pic_Unload(&shown);
      }
    });
    if (code != 0) {
      // EndPaint has to come before the error is raised again, since ErrorLongJmp leaves this
      // procedure and the paint would stay open.
      if (ErrorLevel(code) > kAdjustLevelKept) {
        EndPaint(window, &ps);
        ErrorLongJmp(code);
      }
      ErrorClear();
    }
    EndPaint(window, &ps);
    return 0;
  }
  if (message == kMsgPreviewContrast && r != nullptr) {
    // Undoes the cast made in contrast_set; going through the signed pointer-sized type keeps
    // negative values.
    r->value = static_cast<int>(static_cast<std::intptr_t>(wparam));
    InvalidateRect(window, nullptr, TRUE);
    return 0;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

// ---- Red eye ----

int* red_eye_value(RedEyeRec* r, int bar, int* maximum) {
  *maximum = 255;
  // Ties each slider to its field and upper limit, so that setup and scrolling share one table.
  // Another control gives null, which the scroll handler must test.
  switch (bar) {
    case kRedBar:
      return &r->red;
    case kGreenBar:
      return &r->green;
    case kBlueBar:
      return &r->blue;
    case kThresholdBar:
      return &r->threshold;
    case kLightnessBar:
      *maximum = 200;
      return &r->lightness;
    default:
      return nullptr;
  }
}

std::uint32_t red_eye_colour(const RedEyeRec* r) {
  // Packs the colour with red in the lowest byte, as a Windows COLORREF does: red 10, green 2,
  // blue 1 give 10 + 512 + 65536 = 66058. Each part has to stay within 0 to 255 or it would spill
  // into the next.
  return static_cast<std::uint32_t>(r->red + r->green * 256 + r->blue * 65536);
}

LRESULT redeye_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* r = reinterpret_cast<RedEyeRec*>(lparam);
    r->dialog = dialog;
    SetWindowLongPtr(dialog, kGvxDlgUserOffset, lparam);
    SetWindowLongPtr(GetDlgItem(dialog, kRedEyePreview), 0, lparam);
    // The ids listed here are all known to red_eye_value, so the pointer it returns can be used
    // without a test.
    for (int bar : {kRedBar, kGreenBar, kBlueBar, kThresholdBar, kLightnessBar}) {
      int maximum = 255;
      const int* value = red_eye_value(r, bar, &maximum);
      SetScrollRange(GetDlgItem(dialog, bar), SB_CTL, 0, maximum, FALSE);
      SetScrollPos(GetDlgItem(dialog, bar), SB_CTL, *value, TRUE);
    }
    return TRUE;
  }
  RedEyeRec* r = record_of<RedEyeRec>(dialog);
  if (r == nullptr || r->tag != kRedEyeTag)
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  // A zero lparam means the dialog's own scroll bar; only messages from slider controls are
  // handled.
  if (message == WM_HSCROLL && lparam != 0) {
    HWND bar = reinterpret_cast<HWND>(lparam);
    int maximum = 255;
    int* value = red_eye_value(r, GetDlgCtrlID(bar), &maximum);
    int v = value != nullptr ? *value : 0;
    if (value == nullptr || !PicSlider_Step(LOWORD(wparam), static_cast<short>(HIWORD(wparam)), &v))
      return 0;
    *value = std::clamp(v, 0, maximum);
    SetScrollPos(bar, SB_CTL, *value, TRUE);
    // Unlike the contrast dialog, each step repaints the preview at once, also while the thumb is
    // dragged.
    InvalidateRect(GetDlgItem(dialog, kRedEyePreview), nullptr, TRUE);
    return 0;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    Dialog_End(dialog, LOWORD(wparam) == IDOK ? 1 : 0);
    return 0;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

// The selected part of the display copy with the removal as it would be done.
LRESULT redeyeimg_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* r = reinterpret_cast<RedEyeRec*>(GetWindowLongPtr(window, 0));
  if (message != WM_PAINT || r == nullptr || r->tag != kRedEyeTag)
    return DefWindowProc(window, message, wparam, lparam);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  // Both start empty, because they are unloaded below whichever step of the chain fails.
  PicImage part{};
  PicImage whole{};
  if (OTImg_Copy(r->display, &whole, 0, 0) == ImgResult::kOk &&
      OTImg_Copy(&whole, &part, 0, 0) == ImgResult::kOk &&
      OTImg_Crop(&part, &r->selection) == ImgResult::kOk) {
    // After the crop the part has its own origin, so the selection is shifted to 0, 0: one from
    // 100 to 160 becomes 0 to 60.
    const RECT all{0, 0, r->selection.right - r->selection.left,
                   r->selection.bottom - r->selection.top};
    OTImg_RedeyeEx(&part, &all, red_eye_colour(r), r->threshold, r->lightness);
    RECT client{};
    GetClientRect(window, &client);
    OTImg_PaintBitmap(dc, &client, &part, 1, 0, part.height, nullptr);
  }
  Pic_Unload(&part);
  Pic_Unload(&whole);
  EndPaint(window, &ps);
  return 0;
}

// Leaves an existing class as it is, so it can be called before every dialog. The extra bytes hold
// the record pointer that the preview procedures read at offset 0.
void register_class(int label, WNDPROC proc, UINT style) {
  WNDCLASS wc{};
  if (GetClassInfo(Instance(), Label(label), &wc)) return;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = Instance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // Windows takes a system colour plus one in place of a brush handle.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = Label(label);
  RegisterClass(&wc);
}

}  // namespace

// Returns the chosen contrast and leaves the picture's pixels alone. Without a picture, or after
// anything but OK, the caller's value comes back exactly as given: 150 opens the dialog at 100,
// but Cancel still returns 150.
int Contrast_Box(HWND owner, PicImage* picture, int contrast) {
  if (picture == nullptr || Pic_IsEmpty(picture)) return contrast;
  // The dialog's preview is a window of one of these classes, so they must exist before the dialog
  // is created.
  PicViewer_RegisterClasses();
  ContrastRec r;
  r.picture = picture;
  r.value = std::clamp(contrast, -100, 100);
  r.depth = ImgVwr_ScreenDepth();
  if (GvxDlg_Box(Label(kLabelContrast), owner, contrast_proc, nullptr,
                 reinterpret_cast<LPARAM>(&r)) != 1)
    return contrast;
  return r.value;
}

int Pic_AdjustContrast(HWND window, FamilyFile* file, FileId id, int contrast) {
  if (id == 0) return 0;
  PicImage picture{};
  int result = contrast;
  ErrorFrame frame;
  // The frame catches errors from loading and from the dialog, so the picture is unloaded in
  // either case. Errors of level 5 and above are raised again only after that; lower ones are
  // cleared and count as no change.
  const ErrorCode code = frame.Run([&] {
    Pic_Create(&picture, file, id);
    result = Contrast_Box(window, &picture, contrast);
  });
  Pic_Unload(&picture);
  if (code != 0) {
    if (ErrorLevel(code) >= 5) ErrorLongJmp(code);
    ErrorClear();
    return contrast;
  }
  if (result != contrast && window != nullptr) InvalidateRect(window, nullptr, TRUE);
  return result;
}

// The three results are written only after OK, and null may be passed for those not wanted. After
// Cancel the caller's values are untouched.
bool RedEye_Box(HWND owner, PicImage* display, const RECT* selection, std::uint32_t* colour,
                int* threshold, int* lightness) {
  if (display == nullptr || selection == nullptr) return false;
  // Registered on each use: the class lives only as long as a dialog needs it.
  register_class(kLabelRedEyeImg, redeyeimg_proc, CS_GLOBALCLASS);
  RedEyeRec r;
  r.display = display;
  r.selection = *selection;
  if (GvxDlg_Box(Label(kLabelRedEye), owner, redeye_proc, nullptr, reinterpret_cast<LPARAM>(&r)) !=
      1)
    return false;
  if (colour != nullptr) *colour = red_eye_colour(&r);
  if (threshold != nullptr) *threshold = r.threshold;
  if (lightness != nullptr) *lightness = r.lightness;
  return true;
}

void PaintImg_RegisterClass() { register_class(kLabelPaintImg, paintimg_proc, 0); }

void PicViewer_RegisterClasses() {
  ImgVwr_RegisterClass();
  PaintImg_RegisterClass();
}

// Returns 1 when a new contrast was stored, otherwise 0. The undo step is begun only after the
// choice is known to differ, so a cancelled dialog leaves none behind.
int Attch_EditContrast(FamilyFile* file, std::uint32_t attachment, HWND window) {
  const int current = Attch_GetContrast(file, attachment);
  const int chosen =
      Pic_AdjustContrast(window, file, Attch_GetObj(file, attachment, ATTCH_OBJ), current);
  if (chosen == current) return 0;
  Undo_Begin(file, kUndoOpContrast);
  // Every sharer of the picture shows it with the same contrast.
  std::uint32_t a = attachment;
  // Sets the starting attachment first, then follows the links until they end in 0 or return to
  // the start. A ring of 5, 9, 12 is set in that order and stops when the next is 5 again; an
  // unshared picture with link 0 takes one pass.
  do {
    Attch_SetContrast(file, a, chosen);
    a = Attch_GetRingNext(file, a, ATTCH_OBJ_OTHER);
  } while (a != 0 && a != attachment);
  return 1;
}
