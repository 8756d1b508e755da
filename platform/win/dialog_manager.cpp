// The dialog manager: dialogs made from templates, the dialog class and DefDlgProc, dialog
// units, and the modal loop of DialogBox.
//
// Invariants: (1) a dialog's DialogState lives from its creation by dialog_create (or the first
// DefDlgProc message of a dialog-class window made without a template) to its WM_NCDESTROY;
// (2) a modal dialog's owner is disabled by the manager only when it was enabled, and enabled
// again exactly once (EndDialog or the end of the loop, whichever comes first); (3) every call
// that sends a message looks the dialog up again afterwards.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/process.h"
#include "platform/win/resources.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "platform/win/window_errors.h"

namespace {

std::map<HWND, DialogState>& states() {
  static std::map<HWND, DialogState> all;
  return all;
}

// Enables the owner of a modal dialog again, once.
void release_owner(DialogState* s) {
  if (s == nullptr || !s->owner_disabled) return;
  s->owner_disabled = false;
  if (IsWindow(s->owner)) EnableWindow(s->owner, TRUE);
}

// a × b / c rounded to the nearest integer, halves away from zero.
int mul_div(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const long long half = (c > 0 ? c : -c) / 2;
  const long long q =
      ((p >= 0) == (c > 0)) ? (p + (p >= 0 ? half : -half)) / c : (p - (p >= 0 ? -half : half)) / c;
  return static_cast<int>(q);
}

// Average character width and height of a font as dialog units take them: the width of the 52
// letters, halved and rounded, and the cell height.
void measure_base_units(HFONT font, int* x, int* y) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{};
  GetTextExtentPoint32(dc, kLetters, 52, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  *x = std::max(1, static_cast<int>((size.cx / 26 + 1) / 2));
  *y = std::max(1, static_cast<int>(tm.tmHeight));
}

HFONT make_template_font(const DialogTemplate& t) {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  LOGFONT lf{};
  lf.lfHeight = -mul_div(t.point_size, dpi > 0 ? dpi : 96, 72);
  lf.lfWeight = t.weight != 0 ? t.weight : FW_NORMAL;
  lf.lfItalic = t.italic;
  lf.lfCharSet = t.extended ? t.charset : DEFAULT_CHARSET;
  std::strncpy(lf.lfFaceName, t.face.c_str(), LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

bool register_dialog_class() {
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_SAVEBITS;
  wc.lpfnWndProc = DefDlgProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.lpszClassName = WC_DIALOG;
  return register_system_class(wc) != 0;
}

// The dialog class is a system class, there before any window is made (so that superclassing
// it works at start-up).
[[maybe_unused]] const bool dialog_class_registered = register_dialog_class();

DLGPROC dialog_proc_of(HWND dialog) {
  return reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC));
}

bool has_dialog_bytes(HWND window) {
  return GetClassLong(window, GCL_CBWNDEXTRA) >= static_cast<DWORD>(DLGWINDOWEXTRA);
}

// Where a pop-up dialog goes: the template's position relative to the owner's client area (the
// screen with DS_ABSALIGN), or centred; then moved wholly onto the screen.
POINT popup_position(const DialogTemplate& t, HWND owner, int x, int y, int width, int height) {
  const int screen_w = GetSystemMetrics(SM_CXSCREEN);
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  POINT p{x, y};
  if (t.style & DS_CENTER) {
    p = POINT{(screen_w - width) / 2, (screen_h - height) / 2};
  } else if (t.style & DS_CENTERMOUSE) {
    POINT cursor{};
    GetCursorPos(&cursor);
    p = POINT{cursor.x - width / 2, cursor.y - height / 2};
  } else if (!(t.style & DS_ABSALIGN) && owner != nullptr) {
    ClientToScreen(owner, &p);
  }
  p.x = std::max(0, std::min<int>(p.x, screen_w - width));
  p.y = std::max(0, std::min<int>(p.y, screen_h - height));
  return p;
}

std::string item_title(const TemplateName& title) {
  if (title.kind == TemplateName::kText) return title.text;
  if (title.kind == TemplateName::kOrdinal) return "#" + std::to_string(title.ordinal);
  return {};
}

LPCSTR item_class(const DialogItemTemplate& item) {
  if (item.class_name.kind == TemplateName::kOrdinal) {
    if (LPCSTR name = predefined_control_class(item.class_name.ordinal)) return name;
  }
  return item.class_name.as_name();
}

// Creates one control; false when it could not be made.
bool create_item(HWND dialog, HINSTANCE instance, const DialogItemTemplate& item,
                 const DialogState& s) {
  RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
  r.left = mul_div(r.left, s.base_x, 4);
  r.right = mul_div(r.right, s.base_x, 4);
  r.top = mul_div(r.top, s.base_y, 8);
  r.bottom = mul_div(r.bottom, s.base_y, 8);
  // The control sees its creation data after a size word, as the plain template lays it out.
  std::vector<BYTE> data;
  if (!item.creation_data.empty()) {
    const std::size_t n = item.creation_data.size() + 2;
    data.push_back(static_cast<BYTE>(n));
    data.push_back(static_cast<BYTE>(n >> 8));
    data.insert(data.end(), item.creation_data.begin(), item.creation_data.end());
  }
  const std::string title = item_title(item.title);
  HWND control =
      CreateWindowEx(item.ex_style | WS_EX_NOPARENTNOTIFY, item_class(item), title.c_str(),
                     (item.style | WS_CHILD) & ~WS_POPUP, r.left, r.top, r.right - r.left,
                     r.bottom - r.top, dialog, menu_from_id(static_cast<WORD>(item.id)), instance,
                     data.empty() ? nullptr : data.data());
  if (control == nullptr) return false;
  if (s.font != nullptr) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
  return true;
}

// The template of a named dialog resource, parsed; false when it is missing or malformed.
bool load_template(HINSTANCE instance, LPCSTR name, DialogTemplate* t) {
  // A null module is the program's own, as for every resource call that names no module.
  if (instance == nullptr) instance = GetModuleHandle(nullptr);
  HRSRC res = FindResource(instance, name, RT_DIALOG);
  if (res == nullptr) return false;
  const void* bytes = LockResource(LoadResource(instance, res));
  if (!parse_dialog_template(bytes, SizeofResource(instance, res), t)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  return true;
}

// An in-memory template carries no size: it is read with a generous bound, and a template
// larger than any real dialog is refused rather than read on.
constexpr std::size_t kMaxIndirectTemplate = 1u << 20;

bool parse_indirect(LPCDLGTEMPLATE dialog_template, DialogTemplate* t) {
  if (dialog_template == nullptr ||
      !parse_dialog_template(dialog_template, kMaxIndirectTemplate, t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// Gives the focus back to the saved control (or the first tab stop) when the dialog is
// activated or takes the focus itself.
void restore_focus(HWND dialog) {
  DialogState* s = dialog_state(dialog);
  HWND target = s ? s->focus_save : nullptr;
  if (target == nullptr || !IsWindow(target) || !IsChild(dialog, target) ||
      !dialog_can_focus(dialog, target)) {
    target = dialog_first_tab_item(dialog);
  }
  if (target != nullptr) {
    dialog_set_focus(dialog, target);
  } else if (GetFocus() != dialog) {
    SetFocus(dialog);
  }
}

void save_focus(HWND dialog) {
  DialogState* s = dialog_state(dialog);
  const HWND focus = GetFocus();
  if (s && focus != nullptr && IsChild(dialog, focus)) s->focus_save = focus;
}

LRESULT on_close(HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel != nullptr && !IsWindowEnabled(cancel)) {
    MessageBeep(0);
    return 0;
  }
  PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
              reinterpret_cast<LPARAM>(cancel));
  return 0;
}

LRESULT on_erase_background(HWND dialog, HDC dc) {
  HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessage(
      dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog)));
  if (brush == nullptr)
    return DefWindowProc(dialog, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT r{};
  GetClientRect(dialog, &r);
  FillRect(dc, &r, brush);
  return 1;
}

LRESULT on_get_def_id(HWND dialog) {
  DialogState* s = dialog_state(dialog);
  if (s && s->def_id != 0) return MAKELRESULT(s->def_id, DC_HASDEFID);
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
      return MAKELRESULT(GetDlgCtrlID(c), DC_HASDEFID);
    }
  }
  return 0;
}

LRESULT on_set_def_id(HWND dialog, int id) {
  const LRESULT old = on_get_def_id(dialog);
  if (HIWORD(old) == DC_HASDEFID && LOWORD(old) != id) {
    dialog_button_set_default(GetDlgItem(dialog, LOWORD(old)), false);
  }
  DialogState& s = dialog_state_make(dialog);
  s.def_id = id;
  dialog_button_set_default(GetDlgItem(dialog, id), true);
  return TRUE;
}

LRESULT on_next_dlg_ctl(HWND dialog, WPARAM wparam, LPARAM lparam) {
  HWND target = nullptr;
  if (LOWORD(lparam)) {
    target = reinterpret_cast<HWND>(wparam);
  } else {
    HWND focus = GetFocus();
    if (focus != nullptr && !IsChild(dialog, focus)) focus = nullptr;
    target = GetNextDlgTabItem(dialog, focus, wparam != 0);
  }
  if (target != nullptr && IsChild(dialog, target)) dialog_set_focus(dialog, target);
  return 0;
}

LRESULT on_reposition(HWND dialog) {
  if (GetWindowLong(dialog, GWL_STYLE) & WS_CHILD) return 0;
  RECT r{};
  GetWindowRect(dialog, &r);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  const int x = std::max(0, std::min<int>(r.left, GetSystemMetrics(SM_CXSCREEN) - w));
  const int y = std::max(0, std::min<int>(r.top, GetSystemMetrics(SM_CYSCREEN) - h));
  if (x != r.left || y != r.top) {
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}

// The default processing of a message the dialog procedure left alone.
LRESULT default_processing(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_SETFONT:
      dialog_state_make(dialog).font = reinterpret_cast<HFONT>(wparam);
      if (LOWORD(lparam)) InvalidateRect(dialog, nullptr, TRUE);
      return 0;
    case WM_GETFONT: {
      DialogState* s = dialog_state(dialog);
      return reinterpret_cast<LRESULT>(s ? s->font : nullptr);
    }
    case WM_CLOSE:
      return on_close(dialog);
    case WM_ERASEBKGND:
      return on_erase_background(dialog, reinterpret_cast<HDC>(wparam));
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        save_focus(dialog);
      } else if (!IsIconic(dialog)) {
        restore_focus(dialog);
      }
      return 0;
    case WM_SETFOCUS:
      restore_focus(dialog);
      return 0;
    case WM_SHOWWINDOW:
      if (!wparam) save_focus(dialog);
      return DefWindowProc(dialog, message, wparam, lparam);
    case WM_NEXTDLGCTL:
      return on_next_dlg_ctl(dialog, wparam, lparam);
    case DM_GETDEFID:
      return on_get_def_id(dialog);
    case DM_SETDEFID:
      return on_set_def_id(dialog, static_cast<int>(wparam));
    case DM_REPOSITION:
      return on_reposition(dialog);
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_QUERYDRAGICON:
      return 0;
    case WM_NCDESTROY: {
      auto it = states().find(dialog);
      if (it != states().end()) {
        // A modal dialog destroyed without EndDialog still gives its owner back.
        DialogState st = it->second;
        states().erase(it);
        release_owner(&st);
        if (st.own_font) DeleteObject(st.font);
      }
      return DefWindowProc(dialog, message, wparam, lparam);
    }
    default:
      return DefWindowProc(dialog, message, wparam, lparam);
  }
}

}  // namespace

bool dialog_answer_is_result(UINT message) {
  switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return true;
    default:
      return false;
  }
}

// ---- State ----

DialogState* dialog_state(HWND dialog) {
  auto it = states().find(dialog);
  if (it == states().end()) return nullptr;
  if (!IsWindow(dialog)) {
    states().erase(it);
    return nullptr;
  }
  return &it->second;
}

DialogState& dialog_state_make(HWND dialog) {
  auto [it, added] = states().try_emplace(dialog);
  if (added) {
    const LONG units = GetDialogBaseUnits();
    it->second.base_x = LOWORD(units);
    it->second.base_y = HIWORD(units);
  }
  return it->second;
}

// ---- Creation ----

namespace {

// The part of creation after the dialog window exists: the font, the controls, the owner of a
// modal dialog disabled, WM_INITDIALOG and the first focus, and showing.
HWND dialog_finish(HWND dialog, HINSTANCE instance, const DialogTemplate& t, bool child, bool modal,
                   HWND owner, LPARAM init_param) {
  HFONT font = dialog_state(dialog) != nullptr ? dialog_state(dialog)->font : nullptr;

  if (font != nullptr) {
    SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!IsWindow(dialog)) return nullptr;
  }
  for (const DialogItemTemplate& item : t.items) {
    DialogState* s = dialog_state(dialog);
    if (s == nullptr) return nullptr;
    if (!create_item(dialog, instance, item, *s) && !(t.style & DS_NOFAILCREATE)) {
      DestroyWindow(dialog);
      return nullptr;
    }
  }
  if (!IsWindow(dialog)) return nullptr;
  // The template's default push button is the dialog's default until DM_SETDEFID says otherwise.
  if (DialogState* st = dialog_state(dialog); st != nullptr && st->def_id == 0) {
    const LRESULT def = on_get_def_id(dialog);
    if (HIWORD(def) == DC_HASDEFID && (st = dialog_state(dialog)) != nullptr)
      st->def_id = LOWORD(def);
  }

  if (modal && owner != nullptr && IsWindowEnabled(owner)) {
    DialogState& s = dialog_state_make(dialog);
    s.owner = owner;
    s.owner_disabled = true;
    EnableWindow(owner, FALSE);
  }

  HWND first = dialog_first_tab_item(dialog);
  const LRESULT set_focus =
      SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init_param);
  if (!IsWindow(dialog)) return nullptr;
  DialogState* s = dialog_state(dialog);
  if (s == nullptr) return nullptr;
  const bool will_show = modal || (t.style & WS_VISIBLE);
  if (set_focus && first != nullptr && IsWindow(first)) {
    // A dialog that is already active (or a visible child dialog) takes the focus now; any
    // other gets it when it is activated.
    if (GetActiveWindow() == dialog || (child && will_show)) {
      dialog_set_focus(dialog, first);
    } else {
      s->focus_save = first;
    }
  } else {
    save_focus(dialog);
  }
  if ((t.style & WS_VISIBLE) && IsWindow(dialog) && !(s = dialog_state(dialog))->ended) {
    ShowWindow(dialog, SW_SHOWNORMAL);
  }
  return IsWindow(dialog) ? dialog : nullptr;
}

}  // namespace

HWND dialog_create(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc,
                   LPARAM init_param, bool modal) {
  DWORD style = t.style;
  DWORD ex_style = t.ex_style;
  if (style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    ex_style |= WS_EX_CONTROLPARENT;
  }
  const bool child = (style & WS_CHILD) != 0;
  if (child && parent == nullptr) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  HWND owner = parent;
  if (!child && owner != nullptr) owner = GetAncestor(owner, GA_ROOT);

  // Dialog units come from the template's font, or from the system font.
  HFONT font = nullptr;
  if (style & DS_SETFONT) font = make_template_font(t);
  int base_x = 0;
  int base_y = 0;
  measure_base_units(font, &base_x, &base_y);

  HMENU menu = nullptr;
  if (!child && t.menu.kind != TemplateName::kNone) {
    menu = LoadMenu(instance != nullptr ? instance : GetModuleHandle(nullptr), t.menu.as_name());
  }
  RECT r{0, 0, mul_div(t.cx, base_x, 4), mul_div(t.cy, base_y, 8)};
  AdjustWindowRectEx(&r, style, menu != nullptr, ex_style);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  POINT at{mul_div(t.x, base_x, 4), mul_div(t.y, base_y, 8)};
  if (!child) at = popup_position(t, owner, at.x, at.y, width, height);

  LPCSTR class_name = t.class_name.kind == TemplateName::kNone ? WC_DIALOG : t.class_name.as_name();
  HWND dialog =
      CreateWindowEx(ex_style, class_name, t.title.c_str(), style & ~WS_VISIBLE, at.x, at.y, width,
                     height, child ? parent : owner, menu, instance, nullptr);
  if (dialog == nullptr) {
    if (menu != nullptr) DestroyMenu(menu);
    if (font != nullptr) DeleteObject(font);
    return nullptr;
  }
  {
    DialogState& s = dialog_state_make(dialog);
    s.font = font;
    s.own_font = font != nullptr;
    s.base_x = base_x;
    s.base_y = base_y;
    s.modal = modal;
  }
  SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  // An exception out of the controls' creation or the dialog's own procedure leaves no half-made
  // dialog behind, and the owner enabled again.
  try {
    return dialog_finish(dialog, instance, t, child, modal, owner, init_param);
  } catch (...) {
    release_owner(dialog_state(dialog));
    if (IsWindow(dialog)) DestroyWindow(dialog);
    throw;
  }
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc,
                       LPARAM init_param) {
  DialogTemplate t;
  if (!load_template(instance, name, &t)) return nullptr;
  return dialog_create(instance, t, parent, proc, init_param, false);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialog_template, HWND parent,
                               DLGPROC proc, LPARAM init_param) {
  DialogTemplate t;
  if (!parse_indirect(dialog_template, &t)) return nullptr;
  return dialog_create(instance, t, parent, proc, init_param, false);
}

// ---- Modal dialogs ----

HFONT dialog_template_font(const DialogTemplate& t) {
  return (t.style & DS_SETFONT) ? make_template_font(t) : nullptr;
}

void dialog_font_units(HFONT font, int* base_x, int* base_y) {
  measure_base_units(font, base_x, base_y);
}

bool dialog_load_template(HINSTANCE instance, LPCSTR name, DialogTemplate* t) {
  return load_template(instance, name, t);
}

bool dialog_parse_indirect(LPCDLGTEMPLATE dialog_template, DialogTemplate* t) {
  return parse_indirect(dialog_template, t);
}

SIZE dialog_template_pixels(const DialogTemplate& t) {
  HFONT font = dialog_template_font(t);
  int base_x = 0;
  int base_y = 0;
  measure_base_units(font, &base_x, &base_y);
  if (font != nullptr) DeleteObject(font);
  return SIZE{mul_div(t.cx, base_x, 4), mul_div(t.cy, base_y, 8)};
}

INT_PTR dialog_run_modal(HWND dialog, int filter_code, const std::function<bool(MSG&)>& keys) {
  // Whatever happens inside the loop, the owner is enabled again and the dialog destroyed.
  struct Cleanup {
    HWND dialog;
    ~Cleanup() {
      release_owner(dialog_state(dialog));
      if (IsWindow(dialog)) DestroyWindow(dialog);
    }
  } cleanup{dialog};

  DialogState* s = dialog_state(dialog);
  if (s == nullptr) return 0;
  const HWND owner = s->owner;
  if (!s->ended && IsWindow(dialog)) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    if (IsWindow(dialog)) UpdateWindow(dialog);
  }
  ModalLoopOptions loop;
  loop.filter_code = filter_code;
  loop.done = [dialog] {
    DialogState* st = dialog_state(dialog);
    return st == nullptr || st->ended;
  };
  loop.pre_dispatch = [dialog, &keys](MSG& msg) {
    if (keys && keys(msg)) return true;
    return dialog_message(dialog, &msg, false) != FALSE;
  };
  if (!(GetWindowLong(dialog, GWL_STYLE) & DS_NOIDLEMSG) && owner != nullptr) {
    loop.idle_owner = owner;
    loop.idle_reason = MSGF_DIALOGBOX;
    loop.idle_source = dialog;
  }
  run_modal_loop(loop);
  s = dialog_state(dialog);
  const INT_PTR result = s != nullptr && s->ended ? s->result : 0;
  if (s != nullptr) {
    release_owner(s);
    // The owner takes over before the dialog goes, so that the activation does not wander.
    if (owner != nullptr && IsWindow(owner) && GetActiveWindow() == dialog) SetActiveWindow(owner);
  }
  return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc,
                       LPARAM init_param) {
  DialogTemplate t;
  if (!load_template(instance, name, &t)) return -1;
  HWND dialog = dialog_create(instance, t, parent, proc, init_param, true);
  if (dialog == nullptr) return -1;
  return dialog_run_modal(dialog);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, LPCDLGTEMPLATE dialog_template, HWND parent,
                               DLGPROC proc, LPARAM init_param) {
  DialogTemplate t;
  if (!parse_indirect(dialog_template, &t)) return -1;
  HWND dialog = dialog_create(instance, t, parent, proc, init_param, true);
  if (dialog == nullptr) return -1;
  return dialog_run_modal(dialog);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogState* s = dialog_state(dialog);
  if (s == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  s->ended = true;
  s->result = result;
  const bool modal = s->modal;
  release_owner(s);
  if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
  // The modal loop may be waiting for a message: one wakes it to see that the dialog ended.
  if (modal && IsWindow(dialog)) PostMessage(dialog, WM_NULL, 0, 0);
  return TRUE;
}

// ---- The default dialog procedure ----

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!IsWindow(dialog)) return 0;
  if (!has_dialog_bytes(dialog)) return DefWindowProc(dialog, message, wparam, lparam);
  if (DLGPROC proc = dialog_proc_of(dialog)) {
    const INT_PTR answer = proc(dialog, message, wparam, lparam);
    if (!IsWindow(dialog)) return dialog_answer_is_result(message) ? answer : 0;
    if (dialog_answer_is_result(message)) {
      if (answer != 0 || message == WM_INITDIALOG) return answer;
    } else if (answer != 0) {
      return GetWindowLongPtr(dialog, DWLP_MSGRESULT);
    }
  }
  return default_processing(dialog, message, wparam, lparam);
}

// ---- Dialog units ----

LONG GetDialogBaseUnits() {
  static int x = 0;
  static int y = 0;
  if (x == 0) measure_base_units(nullptr, &x, &y);
  return static_cast<LONG>(MAKELONG(x, y));
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
  DialogState* s = dialog_state(dialog);
  if (s == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  rect->left = mul_div(rect->left, s->base_x, 4);
  rect->right = mul_div(rect->right, s->base_x, 4);
  rect->top = mul_div(rect->top, s->base_y, 8);
  rect->bottom = mul_div(rect->bottom, s->base_y, 8);
  return TRUE;
}
