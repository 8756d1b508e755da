// "Edit Picture": the operations act on a working copy of the caller's picture, which the caller
// gets back only after OK, so Cancel leaves its picture, and what is stored, as they were.
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/views/draw/draw_ctx.h"
#include "platform/win/button.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/dialog_manager.h"
#include "wrapper/error.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelEditor = 294;
constexpr std::uint16_t kEditRecSize = 80;
constexpr std::uint16_t kEditRecTag = 0x5442;

constexpr int kEditZoomOut = 1002;
constexpr int kEditZoomIn = 1003;
constexpr int kEditCrop = 1102;
constexpr int kEditRotateLeft = 1103;
constexpr int kEditRotateRight = 1104;
constexpr int kEditRotate180 = 1105;
constexpr int kEditMirror = 1106;
constexpr int kEditImage = 1107;
constexpr int kEditFlip = 1108;
constexpr int kEditImageSize = 1109;
constexpr int kEditSelSize = 1110;
constexpr int kEditRectangle = 1124;
constexpr int kEditEllipse = 1125;
constexpr int kEditRedEye = 1126;
constexpr int kEditContrastBar = 1127;
constexpr int kEditBrightnessBar = 1129;
constexpr int kEditSaturationBar = 1131;

constexpr unsigned kStrCropNeedsRect = 16064;
constexpr unsigned kStrSize = 16071;
constexpr unsigned kStrImageSize = 16619;
constexpr unsigned kStrEllipseSize = 16620;
constexpr unsigned kStrRedEyeNeedsEllipse = 16621;
constexpr int kEditLevelKept = 4;

struct ImgEditRec {
  std::uint16_t size = kEditRecSize;
  std::uint16_t tag = kEditRecTag;
  HWND dialog = nullptr;
  // What the operations change: a copy of the caller's picture until OK hands it back.
  PicImage picture;
  bool changed = false;
  int contrast = 0;
  int depth = 24;
  PicImage display;
  HPALETTE palette = nullptr;
  bool closing = false;
  HCURSOR savedCursor = nullptr;
  int brightness = 0, contrastSlider = 0, saturation = 0;
};

ImgEditRec* edit_record(HWND dialog) {
  return reinterpret_cast<ImgEditRec*>(GetWindowLongPtr(dialog, kGvxDlgUserOffset));
}

LRESULT image(ImgEditRec* r, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendDlgItemMessage(r->dialog, kEditImage, message, wparam, lparam);
}

int* slider_value(ImgEditRec* r, int bar) {
  switch (bar) {
    case kEditBrightnessBar:
      return &r->brightness;
    case kEditContrastBar:
      return &r->contrastSlider;
    case kEditSaturationBar:
      return &r->saturation;
    default:
      return nullptr;
  }
}

// The sliders' adjustments, each at twice the slider's value.
void apply_sliders(ImgEditRec* r, PicImage* picture) {
  if (r->brightness != 0) OTImg_Brightness(picture, 2 * r->brightness);
  if (r->contrastSlider != 0) OTImg_Contrast(picture, 2 * r->contrastSlider);
  if (r->saturation != 0) OTImg_Saturation(picture, 2 * r->saturation);
}

void make_display(ImgEditRec* r) {
  if (!Pic_IsEmpty(&r->display)) Pic_Unload(&r->display);
  if (OTImg_Copy(&r->picture, &r->display, 0, 0) != ImgResult::kOk) {
    Pic_Reset(&r->display);
    return;
  }
  if (r->contrast != 0) OTImg_Contrast(&r->display, r->contrast);
  apply_sliders(r, &r->display);
  if (r->depth < 24) r->palette = OTImg_ColorReduce(&r->display, r->depth == 4 ? 16 : 256);
}

void release_display(ImgEditRec* r) {
  if (r->palette != nullptr) {
    image(r, kImgVwrSetPalette, 0);
    DeleteObject(r->palette);
    r->palette = nullptr;
  }
  Pic_Unload(&r->display);
}

std::string size_text(int width, int height) {
  return osprintf_string(String_Load(kStrSize), width, height);
}

void show_image_size(ImgEditRec* r) {
  SetDlgItemText(
      r->dialog, kEditImageSize,
      (size_text(r->picture.width, r->picture.height) + String_Load(kStrImageSize)).c_str());
}

void show_selection_size(ImgEditRec* r, const RECT* sel) {
  const int w = sel != nullptr ? sel->right - sel->left : 0;
  const int h = sel != nullptr ? sel->bottom - sel->top : 0;
  std::string text = size_text(w, h);
  if (image(r, kImgVwrGetShape) == 0) text += String_Load(kStrEllipseSize);
  SetDlgItemText(r->dialog, kEditSelSize, text.c_str());
}

// After an edit: the display copy made again from the edited picture, no selection.
void refresh(ImgEditRec* r, bool size_changed) {
  r->changed = true;
  release_display(r);
  make_display(r);
  image(r, kImgVwrReset);
  image(r, kImgVwrSetPalette, reinterpret_cast<WPARAM>(r->palette));
  show_selection_size(r, nullptr);
  if (size_changed) show_image_size(r);
}

void clear_selection(ImgEditRec* r, bool rectangle) {
  CheckDlgButton(r->dialog, kEditRectangle, rectangle ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(r->dialog, kEditEllipse, rectangle ? BST_UNCHECKED : BST_CHECKED);
  image(r, kImgVwrSetShape, rectangle ? 1 : 0);
  const RECT none{0, 0, 0, 0};
  image(r, kImgVwrSetSelection, 0, reinterpret_cast<LPARAM>(&none));
  InvalidateRect(GetDlgItem(r->dialog, kEditImage), nullptr, TRUE);
  show_selection_size(r, nullptr);
}

// The selection within the picture; empty when nothing of it lies inside.
RECT selection(ImgEditRec* r) {
  RECT sel{};
  image(r, kImgVwrGetSelection, 0, reinterpret_cast<LPARAM>(&sel));
  sel.left = std::clamp<LONG>(sel.left, 0, r->picture.width);
  sel.right = std::clamp<LONG>(sel.right, 0, r->picture.width);
  sel.top = std::clamp<LONG>(sel.top, 0, r->picture.height);
  sel.bottom = std::clamp<LONG>(sel.bottom, 0, r->picture.height);
  return sel;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void crop(ImgEditRec* r) {
  RECT sel = selection(r);
  if (empty(sel) || image(r, kImgVwrGetShape) == 0) {
    MsgBox_StringId(r->dialog, kStrCropNeedsRect, MB_OK | MB_ICONEXCLAMATION);
    clear_selection(r, true);
    return;
  }
  // The selection's far corner is the last pixel the pointer covered.
  if (sel.right < static_cast<LONG>(r->picture.width)) ++sel.right;
  if (sel.bottom < static_cast<LONG>(r->picture.height)) ++sel.bottom;
  if (OTImg_Crop(&r->picture, &sel) == ImgResult::kOk) refresh(r, true);
}

void red_eye(ImgEditRec* r) {
  const RECT sel = selection(r);
  if (empty(sel) || image(r, kImgVwrGetShape) != 0) {
    MsgBox_StringId(r->dialog, kStrRedEyeNeedsEllipse, MB_OK | MB_ICONEXCLAMATION);
    clear_selection(r, false);
    return;
  }
  std::uint32_t colour = 0;
  int threshold = 128, lightness = 100;
  if (!RedEye_Box(r->dialog, &r->display, &sel, &colour, &threshold, &lightness)) return;
  if (OTImg_RedeyeEx(&r->picture, &sel, colour, threshold, lightness) == ImgResult::kOk)
    refresh(r, false);
}

void rotate(ImgEditRec* r, int degrees) {
  if (OTImg_Rotate(&r->picture, degrees) == ImgResult::kOk) refresh(r, degrees != 180);
}

void slider(ImgEditRec* r, HWND bar, int code, int thumb) {
  const int id = GetDlgCtrlID(bar);
  int* value = slider_value(r, id);
  if (value == nullptr) return;
  int v = *value;
  switch (code) {
    case SB_LINEUP:
      v -= 1;
      break;
    case SB_LINEDOWN:
      v += 1;
      break;
    case SB_PAGEUP:
      v -= 10;
      break;
    case SB_PAGEDOWN:
      v += 10;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      v = thumb;
      break;
    default:
      return;
  }
  // A step past either end is ignored, not clamped.
  if (v < -100 || v > 100 || v == *value) return;
  *value = v;
  SetScrollPos(bar, SB_CTL, v, TRUE);
  SetDlgItemText(r->dialog, id + 1, std::to_string(v).c_str());
  release_display(r);
  make_display(r);
  image(r, kImgVwrSetPicture, static_cast<WPARAM>(image(r, kImgVwrGetZoom)),
        reinterpret_cast<LPARAM>(&r->display));
  image(r, kImgVwrSetPalette, reinterpret_cast<WPARAM>(r->palette));
}

void init(HWND dialog, ImgEditRec* r) {
  r->dialog = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  make_display(r);
  image(r, kImgVwrSetPicture, 0, reinterpret_cast<LPARAM>(&r->display));
  image(r, kImgVwrSetPalette, reinterpret_cast<WPARAM>(r->palette));
  HWND control = GetDlgItem(dialog, kEditImage);
  r->savedCursor = reinterpret_cast<HCURSOR>(GetClassLongPtr(control, GCLP_HCURSOR));
  SetClassLongPtr(control, GCLP_HCURSOR,
                  reinterpret_cast<LONG_PTR>(LoadCursor(nullptr, IDC_CROSS)));
  show_image_size(r);
  show_selection_size(r, nullptr);
  CheckDlgButton(dialog, kEditRectangle, BST_CHECKED);
  CheckDlgButton(dialog, kEditEllipse, BST_UNCHECKED);
  for (int bar : {kEditBrightnessBar, kEditContrastBar, kEditSaturationBar}) {
    SetScrollRange(GetDlgItem(dialog, bar), SB_CTL, -100, 100, FALSE);
    SetScrollPos(GetDlgItem(dialog, bar), SB_CTL, 0, TRUE);
    SetDlgItemText(dialog, bar + 1, "0");
  }
}

void command(ImgEditRec* r, int id) {
  switch (id) {
    case kEditRotateLeft:
      rotate(r, -90);
      return;
    case kEditRotateRight:
      rotate(r, 90);
      return;
    case kEditRotate180:
      rotate(r, 180);
      return;
    case kEditCrop:
      crop(r);
      return;
    case kEditMirror:
      if (OTImg_Mirror(&r->picture) == ImgResult::kOk) refresh(r, false);
      return;
    case kEditFlip:
      if (OTImg_Flip(&r->picture) == ImgResult::kOk) refresh(r, false);
      return;
    case kEditZoomOut:
    case kEditZoomIn:
      image(r, kImgVwrZoomStep, id == kEditZoomIn ? 1 : 0);
      return;
    case kEditRedEye:
      red_eye(r);
      return;
    case kEditRectangle:
    case kEditEllipse:
      clear_selection(r, id == kEditRectangle);
      return;
    default:
      return;
  }
}

LRESULT edit_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init(dialog, reinterpret_cast<ImgEditRec*>(lparam));
    return TRUE;
  }
  ImgEditRec* r = edit_record(dialog);
  if (r == nullptr || r->tag != kEditRecTag)
    return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDOK) {
        r->closing = true;
        if (r->brightness != 0 || r->contrastSlider != 0 || r->saturation != 0) {
          apply_sliders(r, &r->picture);
        }
        r->changed = true;
        Dialog_End(dialog, 1);
        return 0;
      }
      if (id == IDCANCEL) {
        r->closing = true;
        Dialog_End(dialog, 0);
        return 0;
      }
      ErrorFrame frame;
      const ErrorCode code = frame.Run([&] { command(r, id); });
      if (code != 0) {
        if (ErrorLevel(code) > kEditLevelKept) ErrorLongJmp(code);
        ErrorClear();
      }
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (lparam != 0)
        slider(r, reinterpret_cast<HWND>(lparam), LOWORD(wparam),
               static_cast<short>(HIWORD(wparam)));
      return 0;
    case kImgVwrSelChanged:
      show_selection_size(r, reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      if (!r->closing) return image(r, message, wparam, lparam);
      return 0;
    case WM_CLOSE:
      r->closing = true;
      Dialog_End(dialog, 0);
      return 0;
    case WM_DESTROY:
      if (r->savedCursor != nullptr)
        SetClassLongPtr(GetDlgItem(dialog, kEditImage), GCLP_HCURSOR,
                        reinterpret_cast<LONG_PTR>(r->savedCursor));
      image(r, kImgVwrSetPicture, 0, 0);
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

unsigned ImgEdit_Run(HWND owner, PicImage* picture, int contrast) {
  if (picture == nullptr || Pic_IsEmpty(picture)) return kPicEditCancelled;
  PicViewer_RegisterClasses();
  ImgEditRec r;
  r.picture = *picture;
  r.contrast = contrast;
  r.depth = ImgVwr_ScreenDepth();
  INT_PTR result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    result =
        GvxDlg_Box(Label(kLabelEditor), owner, edit_proc, nullptr, reinterpret_cast<LPARAM>(&r));
  });
  release_display(&r);
  if (code != 0) ErrorLongJmp(code);
  unsigned flags = 0;
  if (result == 0) {
    flags |= kPicEditCancelled;
  } else {
    *picture = r.picture;
  }
  if (r.changed) flags |= kPicEditChanged;
  return flags;
}

unsigned Pic_Edit(HWND owner, PicImage* picture, int contrast) {
  return ImgEdit_Run(owner, picture, contrast);
}
