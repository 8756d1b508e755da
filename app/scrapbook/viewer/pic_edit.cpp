// "Edit Picture": the operations act on a working copy of the caller's picture, which the caller
// gets back only after OK, so Cancel leaves its picture, and what is stored, as they were. In
// map mode ("Map Size and Area") the same dialog chooses the part of a map and its scale.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/maps/map_area.h"
#include "app/maps/map_image.h"
#include "app/names/prefs.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/viewer/img_vwr.h"
#include "app/scrapbook/viewer/map_crop.h"
#include "app/scrapbook/viewer/pic_viewer.h"
#include "app/scrapbook/viewer/slider_step.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/window/view_state.h"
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
// Each bar's number is shown by the control whose id is one higher, here 1128, so the ids just
// above the three bars are taken.
constexpr int kEditContrastBar = 1127;
constexpr int kEditBrightnessBar = 1129;
constexpr int kEditSaturationBar = 1131;
constexpr int kEditMapScale = 1111;
constexpr int kEditMapFit = 1112;
constexpr int kEditHelpText = 7501;
constexpr const char* kMapCropTemplate = "GVXDlgMapCrop";
constexpr unsigned kStrNoPageToFit = 4933;

constexpr unsigned kStrCropNeedsRect = 16064;
constexpr unsigned kStrSize = 16071;
constexpr unsigned kStrImageSize = 16619;
constexpr unsigned kStrEllipseSize = 16620;
constexpr unsigned kStrRedEyeNeedsEllipse = 16621;
constexpr int kEditLevelKept = 4;

// One dialog's state, kept on ImgEdit_Run's stack while the modal box runs. Edits change the
// picture; the display is made from it anew after each change and is what the image control shows.
struct ImgEditRec {
  std::uint16_t size = kEditRecSize;
  std::uint16_t tag = kEditRecTag;
  HWND dialog = nullptr;
  // What the operations change: a copy of the caller's picture until OK hands it back.
  PicImage picture;
  bool changed = false;
  // The caller's contrast, put on the display only; unlike contrastSlider it does not reach the
  // picture handed back.
  int contrast = 0;
  int depth = 24;
  PicImage display;
  HPALETTE palette = nullptr;
  bool closing = false;
  HCURSOR savedCursor = nullptr;
  MapCrop* crop = nullptr;  // map mode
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
  // The preview and the picture kept by OK both pass through here, so they get the same steps in
  // the same order. A slider at 30 gives 60, and one at 0 skips its call.
  if (r->brightness != 0) OTImg_Brightness(picture, 2 * r->brightness);
  if (r->contrastSlider != 0) OTImg_Contrast(picture, 2 * r->contrastSlider);
  if (r->saturation != 0) OTImg_Saturation(picture, 2 * r->saturation);
}

// Builds the display from the working picture in full each time. A palette from an earlier call
// must be gone already, through release_display, because the new handle is written over the old
// one.
void make_display(ImgEditRec* r) {
  if (!Pic_IsEmpty(&r->display)) Pic_Unload(&r->display);
  if (OTImg_Copy(&r->picture, &r->display, 0, 0) != ImgResult::kOk) {
    Pic_Reset(&r->display);
    return;
  }
  // Colour reduction comes last, so the adjustments work on the copy before its colours are cut. A
  // depth of 4 gives 16 colours, any other depth below 24 gives 256, and from 24 up no palette is
  // made.
  if (r->contrast != 0) OTImg_Contrast(&r->display, r->contrast);
  apply_sliders(r, &r->display);
  if (r->depth < 24) r->palette = OTImg_ColorReduce(&r->display, r->depth == 4 ? 16 : 256);
}

void release_display(ImgEditRec* r) {
  if (r->palette != nullptr) {
    // The control must let go of the palette before DeleteObject, or it would be left with a dead
    // handle.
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
  // The control was given the address of r->display in init, and that address stays the same, so
  // after the rebuild it is sent a reset and the new palette, not the picture again.
  r->changed = true;
  release_display(r);
  make_display(r);
  image(r, kImgVwrReset);
  image(r, kImgVwrSetPalette, reinterpret_cast<WPARAM>(r->palette));
  show_selection_size(r, nullptr);
  if (size_changed) show_image_size(r);
}

// Sets the shape and drops the selection. crop and red_eye also call it after their message, so
// the user can go on at once with the shape they require.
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
  // A selection wholly outside collapses: in a picture 640 wide, 700 to 900 becomes 640 to 640,
  // which empty() reports.
  sel.left = std::clamp<LONG>(sel.left, 0, r->picture.width);
  sel.right = std::clamp<LONG>(sel.right, 0, r->picture.width);
  sel.top = std::clamp<LONG>(sel.top, 0, r->picture.height);
  sel.bottom = std::clamp<LONG>(sel.bottom, 0, r->picture.height);
  return sel;
}

// Reversed corners count as empty too, and so does a selection whose two corners lie on one pixel.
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
  // Rows 10 to 19 arrive as top 10 and bottom 19 and become 10 to 20, ten rows. A bottom clamped
  // to the height already lies past the last row and stays.
  if (sel.bottom < static_cast<LONG>(r->picture.height)) ++sel.bottom;
  if (OTImg_Crop(&r->picture, &sel) == ImgResult::kOk) refresh(r, true);
}

// The box is given the display, with its adjustments, but the correction goes into the working
// picture, from which refresh makes the display again.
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
  if (!PicSlider_Step(code, thumb, &v)) return;
  // A step past either end is ignored, not clamped.
  if (v < -100 || v > 100 || v == *value) return;
  *value = v;
  SetScrollPos(bar, SB_CTL, v, TRUE);
  SetDlgItemText(r->dialog, id + 1, std::to_string(v).c_str());
  // Starting again from the unadjusted picture keeps steps from adding up: moving brightness from
  // 40 to 50 applies 100 once, not 80 and then 100.
  release_display(r);
  make_display(r);
  image(r, kImgVwrSetPicture, static_cast<WPARAM>(image(r, kImgVwrGetZoom)),
        reinterpret_cast<LPARAM>(&r->display));
  image(r, kImgVwrSetPalette, reinterpret_cast<WPARAM>(r->palette));
}

// ---- Map mode ----

bool map_mode(const ImgEditRec* r) { return r->crop != nullptr && r->crop->map != nullptr; }

// The printed size of the selection (the whole map without one) at the step and factor.
void show_map_size(ImgEditRec* r) {
  const MapCrop* c = r->crop;
  RECT whole{}, part{};
  MapImage_LayerRect(c->map, c->zoomStep, c->zoomFactor, c->selection, c->picture, &whole, &part);
  const RECT& printed = part.right > 0 && part.bottom > 0 ? part : whole;
  double inches[2] = {0, 0};
  MapImage_ScaleFrom2400(c->map, printed.right, printed.bottom, inches);
  const char* unit = "\"";
  if (c->metric) {
    for (double& v : inches) v = Unit_InchToCm(static_cast<float>(v));
    unit = " cm";
  }
  // printf rounds to the nearest hundredth itself.
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%s x %.2f%s", inches[0], unit, inches[1], unit);
  SetDlgItemText(r->dialog, kEditImageSize, text);
}

// Changes of scale made in the dialog go through here. The position is clamped first, which needs
// sliderMin no greater than sliderMax, and the size text comes last because it reads the new step
// and factor.
void set_map_position(ImgEditRec* r, int position) {
  MapCrop* c = r->crop;
  position = std::clamp(position, c->sliderMin, c->sliderMax);
  MapCrop_FromPosition(position, &c->zoomStep, &c->zoomFactor);
  SetScrollPos(GetDlgItem(r->dialog, kEditMapScale), SB_CTL, position, TRUE);
  show_map_size(r);
}

int map_position(const ImgEditRec* r) {
  return MapCrop_Position(r->crop->zoomStep, r->crop->zoomFactor);
}

SIZE selection_size(const MapCrop* c) {
  return SIZE{c->selection.right - c->selection.left, c->selection.bottom - c->selection.top};
}

// "Scale map to fit page": the largest scale at which the selection fits the page.
void fit_map(ImgEditRec* r) {
  MapCrop* c = r->crop;
  if (c->target.cx <= 0 || c->target.cy <= 0) {
    MsgBox_StringId(r->dialog, kStrNoPageToFit, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  int layer = 0;
  double factor = 1.0;
  if (MapImage_NextLayerFit(c->map, c->target, selection_size(c), c->picture, &layer, &factor))
    set_map_position(r, MapCrop_Position(layer, factor));
}

// Unlike slider(), a step past the end is not dropped but clamped by set_map_position.
void map_slider(ImgEditRec* r, int code, int thumb) {
  int p = map_position(r);
  if (PicSlider_Step(code, thumb, &p)) set_map_position(r, p);
}

// Stores the selection in pixels of the shown picture. One that is null, reversed or wholly
// outside ends as four zeros, the single form in which the rest of map mode sees no selection.
void map_selection_changed(ImgEditRec* r, const RECT* sel) {
  MapCrop* c = r->crop;
  c->selection = sel != nullptr ? *sel : RECT{0, 0, 0, 0};
  c->selection.left = std::clamp<LONG>(c->selection.left, 0, c->picture.cx);
  c->selection.right = std::clamp<LONG>(c->selection.right, 0, c->picture.cx);
  c->selection.top = std::clamp<LONG>(c->selection.top, 0, c->picture.cy);
  c->selection.bottom = std::clamp<LONG>(c->selection.bottom, 0, c->picture.cy);
  if (empty(c->selection)) c->selection = RECT{0, 0, 0, 0};
  show_map_size(r);
}

// Readies map mode in an order that matters: the map has to be open before its view can be scaled,
// the picture's size known before the selection is clamped, and the range set before the position
// is.
void map_setup(ImgEditRec* r) {
  MapCrop* c = r->crop;
  c->dialog = r->dialog;
  if (c->map == nullptr) {
    auto* map = new MapImage;
    MapImage_Init(map);
    MapImage_SetFileName(map, c->newFile);
    const ErrorCode refused = MapImage_Open(map, c->target);
    if (refused != 0) {
      // The map is not yet stored in c, so nothing else would free it. Error is expected to leave
      // by the error frame, since the lines below would store the deleted map.
      delete map;
      Error(refused, 0);
    }
    c->map = map;
    c->ownsMap = true;
    MapImage_GetZoom(map, &c->zoomStep, &c->zoomFactor);
  }
  c->picture = SIZE{static_cast<LONG>(r->picture.width), static_cast<LONG>(r->picture.height)};
  // Until now the selection was the map's view in pixels of its full size.
  RECT sel{0, 0, 0, 0};
  if (!empty(c->selection)) MapImage_ScaleRectTo(c->map, c->selection, c->picture, &sel);
  c->selection = RECT{0, 0, 0, 0};
  map_selection_changed(r, &sel);
  // The smallest scale prints the whole map about an inch across; the largest is the last
  // layer whose selected part can still be printed.
  const double least = MapImage_FitZoom(c->map, SIZE{2400, 2400});
  // Scale times ten is the position: a least scale of 0.34 gives 3, and 0.02 rounds to 0 and is
  // raised to 1, the lowest position there is.
  c->sliderMin = std::max(1, static_cast<int>(std::lround(least * 10)));
  const int layer = MapImage_LayerFor(c->map, selection_size(c).cx, c->picture.cx);
  // The last position of that layer, where the factor is 1: layer 3 ends at 40. The max keeps the
  // range from turning over when the least scale lies above it.
  c->sliderMax = std::max(c->sliderMin, layer * 10 + 10);
  SetScrollRange(GetDlgItem(r->dialog, kEditMapScale), SB_CTL, c->sliderMin, c->sliderMax, FALSE);
  set_map_position(r, map_position(r));
  // The page is tested here as well, so that opening without one does not bring up fit_map's
  // message.
  if (!c->newFile.empty() && c->target.cx > 0 && c->target.cy > 0) fit_map(r);
  image(r, kImgVwrSetSelection, 0, reinterpret_cast<LPARAM>(&c->selection));
  SetDlgItemText(r->dialog, kEditHelpText, "20000000");
}

void init(HWND dialog, ImgEditRec* r) {
  // image() sends through r->dialog, and edit_proc finds the record in the window's slot, so both
  // are set before the first message to a control.
  r->dialog = dialog;
  SetWindowLongPtr(dialog, kGvxDlgUserOffset, reinterpret_cast<LONG_PTR>(r));
  make_display(r);
  image(r, kImgVwrSetPicture, 0, reinterpret_cast<LPARAM>(&r->display));
  image(r, kImgVwrSetPalette, reinterpret_cast<WPARAM>(r->palette));
  HWND control = GetDlgItem(dialog, kEditImage);
  // The cursor belongs to the window class, not to this control alone, so the old one is kept and
  // WM_DESTROY puts it back.
  r->savedCursor = reinterpret_cast<HCURSOR>(GetClassLongPtr(control, GCLP_HCURSOR));
  SetClassLongPtr(control, GCLP_HCURSOR,
                  reinterpret_cast<LONG_PTR>(LoadCursor(nullptr, IDC_CROSS)));
  if (r->crop != nullptr) {
    // Map mode selects rectangles only and has no adjustment sliders.
    map_setup(r);
    return;
  }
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

// Runs inside edit_proc's error frame. An operation that does not return kOk skips refresh, which
// leaves the view and r->changed as they were.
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
    case kEditMapFit:
      if (map_mode(r)) fit_map(r);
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
          // Only now do the sliders reach the working picture. The caller's own contrast is left
          // out.
          apply_sliders(r, &r->picture);
        }
        // OK counts as a change even if nothing was edited.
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
      // A failed command of a lesser level is cleared and the dialog stays open; a graver error
      // goes on to the frame in ImgEdit_Run.
      const ErrorCode code = frame.Run([&] { command(r, id); });
      if (code != 0) {
        if (ErrorLevel(code) > kEditLevelKept) ErrorLongJmp(code);
        ErrorClear();
      }
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      if (lparam == 0) return 0;
      HWND bar = reinterpret_cast<HWND>(lparam);
      // The high word is unsigned, so a thumb at -20 arrives as 65516; the cast to short restores
      // the sign.
      const int code = LOWORD(wparam), thumb = static_cast<short>(HIWORD(wparam));
      if (GetDlgCtrlID(bar) == kEditMapScale) {
        if (map_mode(r)) map_slider(r, code, thumb);
      } else {
        slider(r, bar, code, thumb);
      }
      return 0;
    }
    case kImgVwrSelChanged:
      if (map_mode(r)) {
        map_selection_changed(r, reinterpret_cast<const RECT*>(lparam));
      } else {
        show_selection_size(r, reinterpret_cast<const RECT*>(lparam));
      }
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
      // The parent gets WM_DESTROY while its child windows still exist, so the control can still
      // be reached to restore its class cursor.
      if (r->savedCursor != nullptr)
        SetClassLongPtr(GetDlgItem(dialog, kEditImage), GCLP_HCURSOR,
                        reinterpret_cast<LONG_PTR>(r->savedCursor));
      // Takes r->display from the control, as ImgEdit_Run unloads it once the box has ended.
      image(r, kImgVwrSetPicture, 0, 0);
      break;
    default:
      break;
  }
  return GvxDlg_DefWndProc(dialog, message, wparam, lparam);
}

}  // namespace

unsigned ImgEdit_Run(HWND owner, PicImage* picture, int contrast, MapCrop* crop) {
  if (picture == nullptr || Pic_IsEmpty(picture)) return kPicEditCancelled;
  PicViewer_RegisterClasses();
  ImgEditRec r;
  r.picture = *picture;
  r.contrast = contrast;
  r.depth = ImgVwr_ScreenDepth();
  r.crop = crop;
  INT_PTR result = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    result = GvxDlg_Box(crop != nullptr ? kMapCropTemplate : Label(kLabelEditor), owner, edit_proc,
                        nullptr, reinterpret_cast<LPARAM>(&r));
  });
  if (crop != nullptr) crop->dialog = nullptr;
  release_display(&r);
  // Raised only after the display and palette are released, since the jump would pass over that.
  if (code != 0) ErrorLongJmp(code);
  unsigned flags = 0;
  if (result == 0) {
    flags |= kPicEditCancelled;
  } else {
    *picture = r.picture;
  }
  // Cancel after an edit returns both flags: the working copy was changed, but it was not handed
  // back.
  if (r.changed) flags |= kPicEditChanged;
  return flags;
}

unsigned Pic_Edit(HWND owner, PicImage* picture, int contrast) {
  return ImgEdit_Run(owner, picture, contrast);
}

// ---- Map mode ----

int MapCrop_Position(int layer, double factor) {
  // Each layer has ten positions, for factors 0.55 to 1.0 in steps of 0.05. Layer 2 at 0.75 gives
  // k 5 and position 25; a factor of 0.5 gives k 0, raised to 1, so a position stays within its
  // own layer.
  const int k = static_cast<int>(std::lround((2 * factor - 1) * 10));
  return std::max(0, layer) * 10 + std::clamp(k, 1, 10);
}

void MapCrop_FromPosition(int position, int* layer, double* factor) {
  // The inverse: 25 gives layer 2 at 0.75, 40 gives layer 3 at 1.0 and 41 gives layer 4 at 0.55.
  // Positions below 1 are read as 1.
  const int p = std::max(1, position);
  *layer = (p - 1) / 10;
  *factor = ((p - 1) % 10 + 1) / 20.0 + 0.5;
}

// The caller frees the result with ImgEdit_FreeStep. A map passed in is only borrowed; without
// one, newFile has to be filled in before the dialog, where map_setup opens it.
MapCrop* ImgEdit_NewStep(FamilyFile* file, SIZE target, MapImage* map) {
  auto* crop = new MapCrop;
  crop->file = file;
  crop->target = target;
  crop->map = map;
  crop->metric = file != nullptr && Prefs_IsMetric(file) != 0;
  if (map != nullptr) {
    MapImage_GetView(map, &crop->selection, &crop->zoomStep, &crop->zoomFactor);
    // A factor read back a hair low would land on the slider's position below.
    crop->zoomFactor += 0.00001;
  }
  return crop;
}

// Frees the map only if ownsMap is set, and sets the caller's pointer to null, so a second call
// does nothing.
void ImgEdit_FreeStep(MapCrop** crop) {
  if (crop == nullptr || *crop == nullptr) return;
  if ((*crop)->ownsMap && (*crop)->map != nullptr) {
    MapImage_Reset((*crop)->map);
    delete (*crop)->map;
  }
  delete *crop;
  *crop = nullptr;
}

// Turns the selection back from pixels of the shown picture into the map's own, using the picture
// size that map_setup stored. On null the outputs stay unwritten.
MapImage* ImgEdit_GetView(const MapCrop* crop, RECT* view, int* step, double* factor) {
  if (crop == nullptr || crop->map == nullptr) return nullptr;
  MapImage_ScaleRectFrom(crop->map, crop->selection, crop->picture, view);
  *step = crop->zoomStep;
  *factor = std::clamp(crop->zoomFactor, kMapImageLeastFactor, 1.0);
  return crop->map;
}

unsigned ImgEdit_Open(HWND owner, PicImage* picture, int contrast, MapCrop* crop) {
  if (crop == nullptr) return kPicEditCancelled;
  const unsigned flags = ImgEdit_Run(owner, picture, contrast, crop);
  // A map opened on a newly chosen file is not kept past Cancel.
  if ((flags & kPicEditCancelled) != 0 && crop->ownsMap && crop->map != nullptr) {
    // The pointer and the mark are cleared as well, or ImgEdit_FreeStep would free the map a
    // second time.
    MapImage_Reset(crop->map);
    delete crop->map;
    crop->map = nullptr;
    crop->ownsMap = false;
  }
  return flags;
}

unsigned Pic_EditMap(HWND owner, PicImage* picture, int contrast, MapCrop* crop) {
  return ImgEdit_Open(owner, picture, contrast, crop);
}

bool Pic_ChooseMapArea(HWND owner, FamilyFile* file, const char* path, SIZE target, MapArea* area) {
  if (path == nullptr || area == nullptr) return false;
  PicImage picture;
  MapImage map;
  MapImage_Init(&map);
  bool chosen = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Pic_CreateImage(&picture, path);
    MapImage_SetFileName(&map, path);
    if (const ErrorCode refused = MapImage_Open(&map, target); refused != 0) Error(refused, 0);
    const bool fresh = empty(area->view);
    // Comes before ImgEdit_NewStep, which reads the view, step and factor back from the map.
    if (!fresh) MapArea_Apply(*area, &map);
    // The MapCrop borrows the local map. As that is open already, newFile does not open it again
    // but only makes map_setup fit it to the page.
    MapCrop* crop = ImgEdit_NewStep(file, target, &map);
    // A picture met for the first time is fitted to the page as the dialog opens.
    if (fresh) crop->newFile = path;
    const unsigned flags = Pic_EditMap(owner, &picture, 0, crop);
    if ((flags & kPicEditCancelled) == 0) {
      ImgEdit_GetView(crop, &area->view, &area->step, &area->factor);
      chosen = true;
    }
    ImgEdit_FreeStep(&crop);
  });
  // Reached after errors too, as both objects were set up before the frame.
  Pic_Unload(&picture);
  MapImage_Reset(&map);
  if (code != 0) {
    // Raising it showed its message.
    if (ErrorLevel(code) > kEditLevelKept) ErrorLongJmp(code);
    ErrorClear();
    return false;
  }
  return chosen;
}
