/*
 * Runs the font dialog and turns its controls into a LOGFONT. ChooseFont checks the caller's
 * structure, gathers the installed faces and runs a FontDialog; on_init fills the controls from
 * the tables and the caller's font, and from then on the controls themselves hold the choice.
 * current reads them back and checks them, and the sample, the hook's question and OK all go
 * through it, so they agree on what is valid. The caller's structures are written on OK alone,
 * once current has accepted the input.
 */
#include "platform/win/common_dialog_font.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/button.h"
#include "platform/win/combo_box.h"
#include "platform/win/common_dialog_internal.h"
#include "platform/win/dc.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/edit.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

// The row number holds the style in bits, 1 for italic and 2 for bold, so row 3 is both. on_init
// builds it that way and current takes it apart, so the order is fixed.
constexpr const char* kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
struct NamedColor {
  const char* name;
  COLORREF color;
};
// color uses the row selected in cmb4 as an index here, so the combo box must keep its rows in
// this order.
constexpr NamedColor kColors[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},      {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)},  {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},      {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};
constexpr std::size_t kMaxFaces = 4096;

// Vertical dots per inch, for turning points into heights and back. The result must be positive
// because on_init divides by it.
int screen_dpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// Travels through the enumeration's LPARAM: the filter goes in as flags and the names come out in
// faces.
struct FaceQuery {
  std::vector<std::string> faces;
  DWORD flags;
};

// Answering 1 goes on to the next font, also after one that is filtered out; 0 ends the
// enumeration, here once kMaxFaces names are held.
int collect_face(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM data) {
  auto* q = reinterpret_cast<FaceQuery*>(data);
  // The low two bits hold the pitch and the rest the family, so the family is masked off before
  // comparing.
  if ((q->flags & CF_FIXEDPITCHONLY) && (font->lfPitchAndFamily & 0x3) != FIXED_PITCH) return 1;
  if ((q->flags & (CF_TTONLY | CF_SCALABLEONLY)) && !(type & TRUETYPE_FONTTYPE)) return 1;
  const std::string face(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
  // A leading '@' marks the vertical form of a font, which is not offered. The search drops a face
  // reported more than once.
  if (!face.empty() && face[0] != '@' &&
      std::find(q->faces.begin(), q->faces.end(), face) == q->faces.end()) {
    q->faces.push_back(face);
  }
  return q->faces.size() < kMaxFaces ? 1 : 0;
}

// q can live on the stack because EnumFontFamilies makes its calls to collect_face before it
// returns.
std::vector<std::string> enumerate_faces(DWORD flags) {
  FaceQuery q{{}, flags};
  HDC dc = GetDC(nullptr);
  EnumFontFamilies(dc, nullptr, collect_face, reinterpret_cast<LPARAM>(&q));
  ReleaseDC(nullptr, dc);
  std::sort(q.faces.begin(), q.faces.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return q.faces;
}

class FontDialog : public CommonDialog {
 public:
  FontDialog(CHOOSEFONT* cf, std::vector<std::string> faces)
      : CommonDialog((cf->Flags & CF_ENABLEHOOK) ? cf->lpfnHook : nullptr,
                     reinterpret_cast<LPARAM>(cf)),
        cf_(cf),
        faces_(std::move(faces)),
        dpi_(screen_dpi()) {
    help_owner_ = cf->hwndOwner;
  }
  ~FontDialog() override {
    // WM_SETFONT leaves the font with the sender, so the last sample font is deleted here.
    if (sample_font_ != nullptr) DeleteObject(sample_font_);
  }

 protected:
  bool on_init() override {
    for (const std::string& f : faces_) add(cmb1, f.c_str());
    for (const char* s : kStyles) add(cmb2, s);
    for (int size : kSizes) {
      // A size outside the caller's limits is not offered but can still be typed; current refuses
      // it then.
      if (size_allowed(size)) add(cmb3, std::to_string(size).c_str());
    }
    const bool effects = (cf_->Flags & CF_EFFECTS) != 0;
    for (int id : {chx1, chx2, cmb4}) {
      if (HWND c = GetDlgItem(dialog_, id)) ShowWindow(c, effects ? SW_SHOW : SW_HIDE);
    }
    if (effects) {
      for (const NamedColor& c : kColors) add(cmb4, c.name);
      // A colour that is not in the table starts at row 0, Black. The mask below drops the top
      // byte, which is no part of the RGB value.
      int at = 0;
      for (int i = 0; i < static_cast<int>(std::size(kColors)); ++i) {
        if (kColors[i].color == (cf_->rgbColors & 0xFFFFFF)) at = i;
      }
      SendDlgItemMessage(dialog_, cmb4, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
    if (!(cf_->Flags & CF_APPLY)) {
      if (HWND c = GetDlgItem(dialog_, psh3)) ShowWindow(c, SW_HIDE);
    }
    if (!(cf_->Flags & CF_SHOWHELP)) {
      if (HWND c = GetDlgItem(dialog_, psh15)) ShowWindow(c, SW_HIDE);
    }
    // The font to start from.
    const LOGFONT& lf = *cf_->lpLogFont;
    // Without CF_INITTOLOGFONTSTRUCT these stand: the first face, 10 points, Regular.
    std::string face = faces_.empty() ? "" : faces_.front();
    int points = 10;
    bool bold = false;
    bool italic = false;
    if (cf_->Flags & CF_INITTOLOGFONTSTRUCT) {
      const std::string asked(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
      if (!asked.empty()) face = asked;
      if (lf.lfHeight != 0) {
        // The sign is dropped and pixels become points: -16 at 96 dpi gives 16 * 72 / 96 = 12.
        // current does the reverse.
        points = static_cast<int>(std::lround(std::abs(lf.lfHeight) * 72.0 / dpi_));
      }
      bold = lf.lfWeight >= FW_BOLD;
      italic = lf.lfItalic != 0;
      if (effects) {
        CheckDlgButton(dialog_, chx1, lf.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog_, chx2, lf.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
      }
    }
    select_text(cmb1, face);
    SendDlgItemMessage(dialog_, cmb2, CB_SETCURSEL, (bold ? 2 : 0) + (italic ? 1 : 0), 0);
    select_text(cmb3, std::to_string(points));
    if (cf_->Flags & CF_NOFACESEL) SetDlgItemText(dialog_, cmb1, "");
    // Comes last because current reads the face, style and size from the controls set above.
    update_sample();
    return true;
  }

  bool on_command(int id, WORD code, HWND) override {
    switch (id) {
      case cmb1:
      case cmb2:
      case cmb3:
      case cmb4:
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) update_sample();
        return true;
      case chx1:
      case chx2:
        update_sample();
        return true;
      case IDOK: {
        // Starts from zeros, so fields that current does not set, such as lfWidth, reach the
        // caller as 0 whatever they held before.
        LOGFONT lf{};
        std::string problem;
        if (!current(&lf, &problem)) {
          message(problem, MB_OK | MB_ICONEXCLAMATION);
          return true;
        }
        *cf_->lpLogFont = lf;
        // In tenths of a point, so 12 becomes 120. points_ was set by the call to current above.
        cf_->iPointSize = points_ * 10;
        cf_->nFontType = SCREEN_FONTTYPE | (lf.lfWeight >= FW_BOLD ? BOLD_FONTTYPE : 0) |
                         (lf.lfItalic ? ITALIC_FONTTYPE : 0) |
                         (lf.lfWeight < FW_BOLD && !lf.lfItalic ? REGULAR_FONTTYPE : 0);
        if (cf_->Flags & CF_EFFECTS) cf_->rgbColors = color();
        if ((cf_->Flags & CF_USESTYLE) && cf_->lpszStyle != nullptr) {
          // lpszStyle needs room for 12 bytes: "Bold Italic", the longest style, and its
          // terminator.
          std::strcpy(cf_->lpszStyle, kStyles[style_index()]);
        }
        end(IDOK);
        return true;
      }
      default:
        return false;
    }
  }

  INT_PTR on_message(UINT message, WPARAM, LPARAM lparam, bool* handled) override {
    *handled = message == WM_CHOOSEFONT_GETLOGFONT;
    if (*handled && lparam != 0) {
      std::string problem;
      LOGFONT lf{};
      // The answer is ignored: current fills lf only after its checks pass, so invalid input gives
      // the hook a LOGFONT of zeros and the user no message.
      current(&lf, &problem);
      *reinterpret_cast<LOGFONT*>(lparam) = lf;
    }
    return 0;
  }

 private:
  void add(int id, const char* text) {
    SendDlgItemMessage(dialog_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // Text without a row of its own, such as 13 points or a face that is not listed, goes into the
  // field, where combo_text finds it.
  void select_text(int id, const std::string& text) {
    const LRESULT at = SendDlgItemMessage(dialog_, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0) {
      SendDlgItemMessage(dialog_, id, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    } else {
      SetDlgItemText(dialog_, id, text.c_str());
    }
  }
  bool size_allowed(int size) const {
    return !(cf_->Flags & CF_LIMITSIZE) || (size >= cf_->nSizeMin && size <= cf_->nSizeMax);
  }
  // No selection counts as Regular.
  int style_index() {
    const LRESULT i = SendDlgItemMessage(dialog_, cmb2, CB_GETCURSEL, 0, 0);
    return i >= 0 && i < 4 ? static_cast<int>(i) : 0;
  }
  // With no row selected the caller's own colour stands.
  COLORREF color() {
    const LRESULT i = SendDlgItemMessage(dialog_, cmb4, CB_GETCURSEL, 0, 0);
    return i >= 0 && i < static_cast<LRESULT>(std::size(kColors)) ? kColors[i].color
                                                                  : cf_->rgbColors;
  }
  // The text the combo box shows: what was typed in its field (the selected item's text once one
  // is chosen), else its selected item.
  std::string combo_text(int id) {
    std::string text = item_text(id);
    if (!text.empty()) return text;
    const LRESULT i = SendDlgItemMessage(dialog_, id, CB_GETCURSEL, 0, 0);
    if (i >= 0) {
      const LRESULT n = SendDlgItemMessage(dialog_, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
      // At most 255 characters, so the terminator still fits. The array hides the string of the
      // same name and is copied into the result on return.
      if (n >= 0 && n < 256) {
        char text[256];
        SendDlgItemMessage(dialog_, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(text));
        return text;
      }
    }
    return item_text(id);
  }

  // The font the controls show; false (with the reason) when it cannot be had.
  bool current(LOGFONT* lf, std::string* problem) {
    const std::string face = combo_text(cmb1);
    const std::string size_text = combo_text(cmb3);
    char* end = nullptr;
    const long points = std::strtol(size_text.c_str(), &end, 10);
    // The whole text must be a number: "12" passes, while "12pt" and "10.5" leave *end at 'p' and
    // '.'. A number too large for a long comes back as the largest long and fails the upper bound.
    if (size_text.empty() || end == nullptr || *end != '\0' || points < 1 || points > 1638) {
      *problem = "Size must be a number.";
      return false;
    }
    if ((cf_->Flags & CF_LIMITSIZE) && !size_allowed(static_cast<int>(points))) {
      *problem = "Size must be between " + std::to_string(cf_->nSizeMin) + " and " +
                 std::to_string(cf_->nSizeMax) + " points.";
      return false;
    }
    // lfFaceName has LF_FACESIZE characters including the terminator; the memcpy below relies on
    // this check to stay within it.
    if (face.empty() || face.size() >= LF_FACESIZE ||
        ((cf_->Flags & CF_FORCEFONTEXIST) &&
         std::find(faces_.begin(), faces_.end(), face) == faces_.end())) {
      *problem = "There is no font with that name.\nChoose a font from the list of fonts.";
      return false;
    }
    points_ = static_cast<int>(points);
    const int style = style_index();
    // A negative height asks for the height of the characters, not of the cell: 12 points at 96
    // dpi is 12 * 96 / 72 = 16, stored as -16.
    lf->lfHeight = -static_cast<LONG>(std::lround(points * dpi_ / 72.0));
    lf->lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
    lf->lfItalic = (style % 2) != 0;
    const bool effects = (cf_->Flags & CF_EFFECTS) != 0;
    lf->lfUnderline = effects && IsDlgButtonChecked(dialog_, chx2) == BST_CHECKED;
    lf->lfStrikeOut = effects && IsDlgButtonChecked(dialog_, chx1) == BST_CHECKED;
    lf->lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf->lfFaceName, face.c_str(), face.size() + 1);
    return true;
  }

  void update_sample() {
    LOGFONT lf{};
    std::string problem;
    // While a size or name is only half typed, the last valid sample stays.
    if (!current(&lf, &problem)) return;
    HFONT font = CreateFontIndirect(&lf);
    if (font == nullptr) return;
    SendDlgItemMessage(dialog_, stc5, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The old font goes only after the control has the new one, so the control is not left with a
    // deleted font.
    if (sample_font_ != nullptr) DeleteObject(sample_font_);
    sample_font_ = font;
  }

  CHOOSEFONT* cf_;
  std::vector<std::string> faces_;
  int dpi_;
  // The size current last accepted, in points; OK reads it straight after calling current.
  int points_ = 10;
  HFONT sample_font_ = nullptr;
};

}  // namespace

BOOL ChooseFont(LPCHOOSEFONT cf) {
  common_dialog_set_error(0);
  // Null is reported as a wrong size too, and is caught before a field is read.
  if (cf == nullptr || cf->lStructSize != sizeof(CHOOSEFONT)) {
    common_dialog_set_error(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (cf->lpLogFont == nullptr) {
    common_dialog_set_error(CDERR_INITIALIZATION);
    return FALSE;
  }
  if ((cf->Flags & CF_ENABLEHOOK) && cf->lpfnHook == nullptr) {
    common_dialog_set_error(CDERR_NOHOOK);
    return FALSE;
  }
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
    common_dialog_set_error(CFERR_MAXLESSTHANMIN);
    return FALSE;
  }
  std::vector<std::string> faces = enumerate_faces(cf->Flags);
  // Filters such as CF_FIXEDPITCHONLY can leave nothing to choose from; the dialog is not opened
  // then.
  if (faces.empty()) {
    common_dialog_set_error(CFERR_NOFONTS);
    return FALSE;
  }
  DialogTemplate t;
  HINSTANCE module = nullptr;
  // hInstance goes in twice because with CF_ENABLETEMPLATEHANDLE it carries the template's memory
  // handle and not a module.
  const DWORD error = common_dialog_template(
      (cf->Flags & CF_ENABLETEMPLATE) != 0, (cf->Flags & CF_ENABLETEMPLATEHANDLE) != 0,
      cf->hInstance, cf->lpTemplateName, reinterpret_cast<HGLOBAL>(cf->hInstance), FONTDLGORD, &t,
      &module);
  if (error != 0) {
    common_dialog_set_error(error);
    return FALSE;
  }
  FontDialog dialog(cf, std::move(faces));
  return dialog.run(cf->hwndOwner, module, t) == IDOK ? TRUE : FALSE;
}
