/*
 * Runs the modal colour dialog and hands the picked colour back in the caller's record.
 * ChooseColor checks the record, finds the template and runs a ColorDialog, whose current_ is the
 * state that swatch clicks, typed numbers and a hook's message change. Swatches and hooks go
 * through set_current, which rewrites the three number fields; typed numbers go the other way,
 * through read_values. The custom colours are edited in a copy and reach the caller on an accepted
 * OK.
 */
#include "platform/win/common_dialog_color.h"

#include <algorithm>
#include <string>

#include "platform/win/button.h"
#include "platform/win/common_dialog_internal.h"
#include "platform/win/edit.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/owner_draw.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/rect.h"
#include "platform/win/shapes.h"
#include "platform/win/sys_color.h"
#include "platform/win/window.h"

namespace {

// The basic colours, six rows of eight.
constexpr COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

class ColorDialog : public CommonDialog {
 public:
  explicit ColorDialog(CHOOSECOLOR* cc)
      : CommonDialog((cc->Flags & CC_ENABLEHOOK) ? cc->lpfnHook : nullptr,
                     reinterpret_cast<LPARAM>(cc)),
        cc_(cc) {
    help_owner_ = cc->hwndOwner;
    std::copy(cc->lpCustColors, cc->lpCustColors + 16, custom_);
    // The mask drops the top byte, since equality with a swatch's colour decides which one gets
    // the dark frame.
    current_ = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : RGB(0, 0, 0);
    set_rgb_message_ = RegisterWindowMessage(SETRGBSTRING);
    ok_message_ = RegisterWindowMessage(COLOROKSTRING);
  }
  ~ColorDialog() override {
    if (brush_ != nullptr) DeleteObject(brush_);
  }

 protected:
  bool on_init() override {
    show_values();
    if (!(cc_->Flags & CC_SHOWHELP)) {
      if (HWND help = GetDlgItem(dialog_, psh15)) ShowWindow(help, SW_HIDE);
    }
    return true;
  }

  bool on_command(int id, WORD code, HWND) override {
    if (id >= COLOR_BASIC_FIRST && id < COLOR_BASIC_FIRST + 48 && code == BN_CLICKED) {
      set_current(kBasic[id - COLOR_BASIC_FIRST]);
      return true;
    }
    if (id >= COLOR_CUSTOM_FIRST && id < COLOR_CUSTOM_FIRST + 16 && code == BN_CLICKED) {
      custom_slot_ = id - COLOR_CUSTOM_FIRST;
      set_current(custom_[custom_slot_]);
      return true;
    }
    switch (id) {
      case COLOR_RED:
      case COLOR_GREEN:
      case COLOR_BLUE:
        // updating_ is set while show_values fills the fields, because SetDlgItemInt raises
        // EN_CHANGE too. Without the test, going from (255, 0, 0) to (0, 128, 192) would read back
        // 0, 0, 0 after the first field and lose the new green and blue.
        if (code == EN_CHANGE && !updating_) read_values();
        return true;
      case COLOR_ADD:
        // Replaces the custom swatch last clicked, or slot 0 at the start, then moves on so that
        // repeated presses fill successive slots; slot 15 wraps to 0.
        custom_[custom_slot_] = current_;
        InvalidateRect(GetDlgItem(dialog_, COLOR_CUSTOM_FIRST + custom_slot_), nullptr, TRUE);
        custom_slot_ = (custom_slot_ + 1) % 16;
        return true;
      case IDOK: {
        // A last read of the fields; if one holds no number, current_ keeps its last good value.
        // The result is stored before the hook is asked, so the hook finds the colour in the
        // record.
        read_values();
        cc_->rgbResult = current_;
        if (hook_ != nullptr &&
            hook_(dialog_, ok_message_, 0, reinterpret_cast<LPARAM>(cc_)) != 0) {
          return true;  // the hook keeps the dialog open
        }
        std::copy(custom_, custom_ + 16, cc_->lpCustColors);
        end(IDOK);
        return true;
      }
      default:
        return false;
    }
  }

  INT_PTR on_message(UINT message, WPARAM, LPARAM lparam, bool* handled) override {
    *handled = false;
    if (message == set_rgb_message_) {
      set_current(static_cast<COLORREF>(lparam) & 0xFFFFFF);
      *handled = true;
      return 0;
    }
    if (message == WM_DRAWITEM) {
      draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      *handled = true;
      return TRUE;
    }
    if (message == WM_CTLCOLORSTATIC &&
        reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog_, COLOR_CURRENT)) {
      // The sample shows the current colour: the dialog answers the brush itself.
      *handled = true;
      return reinterpret_cast<INT_PTR>(sample_brush());
    }
    return 0;
  }

 private:
  // Keeps one brush and remakes it when current_ has changed. The control paints with the brush
  // after the message returns, so the dialog holds on to it and the destructor deletes the last
  // one.
  HBRUSH sample_brush() {
    if (brush_ == nullptr || brush_color_ != current_) {
      if (brush_ != nullptr) DeleteObject(brush_);
      brush_ = CreateSolidBrush(current_);
      brush_color_ = current_;
    }
    return brush_;
  }

  void draw(const DRAWITEMSTRUCT& dis) {
    const int id = static_cast<int>(dis.CtlID);
    COLORREF c = RGB(0, 0, 0);
    if (id >= COLOR_BASIC_FIRST && id < COLOR_BASIC_FIRST + 48) c = kBasic[id - COLOR_BASIC_FIRST];
    if (id >= COLOR_CUSTOM_FIRST && id < COLOR_CUSTOM_FIRST + 16) {
      c = custom_[id - COLOR_CUSTOM_FIRST];
    }
    // The frame is chosen by colour value, not by swatch: RGB(64, 0, 64) stands twice among the
    // basic colours, so both get the dark frame when it is current.
    RECT r = dis.rcItem;
    // The swatch of the current colour stands out with a dark frame.
    FrameRect(dis.hDC, &r, GetSysColorBrush(c == current_ ? COLOR_WINDOWTEXT : COLOR_3DSHADOW));
    InflateRect(&r, -2, -2);
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dis.hDC, &r, brush);
    DeleteObject(brush);
  }

  void set_current(COLORREF c) {
    current_ = c;
    show_values();
  }

  void show_values() {
    updating_ = true;
    SetDlgItemInt(dialog_, COLOR_RED, GetRValue(current_), FALSE);
    SetDlgItemInt(dialog_, COLOR_GREEN, GetGValue(current_), FALSE);
    SetDlgItemInt(dialog_, COLOR_BLUE, GetBValue(current_), FALSE);
    updating_ = false;
    // The frames and the sample depend on current_ as well, so the entire dialog is repainted.
    InvalidateRect(dialog_, nullptr, TRUE);
  }

  // Takes the three fields together or not at all: an empty or non-numeric one leaves current_ as
  // it was. Larger numbers are capped, so 300 counts as 255, while the field goes on showing 300
  // since nothing is written back here.
  void read_values() {
    BOOL ok = FALSE;
    const UINT r = GetDlgItemInt(dialog_, COLOR_RED, &ok, FALSE);
    if (!ok) return;
    const UINT g = GetDlgItemInt(dialog_, COLOR_GREEN, &ok, FALSE);
    if (!ok) return;
    const UINT b = GetDlgItemInt(dialog_, COLOR_BLUE, &ok, FALSE);
    if (!ok) return;
    current_ = RGB(std::min(r, 255u), std::min(g, 255u), std::min(b, 255u));
    InvalidateRect(dialog_, nullptr, TRUE);
  }

  CHOOSECOLOR* cc_;
  COLORREF custom_[16];
  COLORREF current_;
  int custom_slot_ = 0;
  bool updating_ = false;
  HBRUSH brush_ = nullptr;
  COLORREF brush_color_ = 0;
  UINT set_rgb_message_ = 0;
  UINT ok_message_ = 0;
};

}  // namespace

BOOL ChooseColor(LPCHOOSECOLOR cc) {
  common_dialog_set_error(0);
  // A null record and missing custom colours share the wrong size's error code. The check must
  // come first, as the lines below read the record and the constructor copies 16 colours from
  // lpCustColors.
  if (cc == nullptr || cc->lStructSize != sizeof(CHOOSECOLOR) || cc->lpCustColors == nullptr) {
    common_dialog_set_error(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((cc->Flags & CC_ENABLEHOOK) && cc->lpfnHook == nullptr) {
    common_dialog_set_error(CDERR_NOHOOK);
    return FALSE;
  }
  DialogTemplate t;
  HINSTANCE module = nullptr;
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(cc->hInstance);
  const DWORD error = common_dialog_template(
      (cc->Flags & CC_ENABLETEMPLATE) != 0, (cc->Flags & CC_ENABLETEMPLATEHANDLE) != 0, instance,
      cc->lpTemplateName, reinterpret_cast<HGLOBAL>(cc->hInstance), COLORDLG, &t, &module);
  if (error != 0) {
    common_dialog_set_error(error);
    return FALSE;
  }
  ColorDialog dialog(cc);
  return dialog.run(cc->hwndOwner, module, t) == IDOK ? TRUE : FALSE;
}
