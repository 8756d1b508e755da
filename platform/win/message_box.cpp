// Message boxes: a modal dialog built in memory for each box, with the icon, the text and the
// buttons its type asks for, and the default button its style names.
//
// Who answers: an answerer installed by a test answers without a box. Otherwise the real box
// runs, except on the headless display, where nobody can click it: there the box answers with
// its cancelling button unless a test asked for real boxes (to drive one with scripted input).
#include "platform/win/message_box.h"
#include "platform/win/scripted_user.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/button.h"
#include "platform/win/dc.h"
#include "platform/win/dialog.h"
#include "platform/win/dialog_internal.h"
#include "platform/win/dialog_template.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/hook.h"
#include "platform/win/icon.h"
#include "platform/win/message_queue.h"
#include "platform/win/static_control.h"
#include "platform/win/system_metrics.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace {

MessageBoxAnswerer answerer;
bool real_boxes_headless = false;
unsigned beeps = 0;

struct ButtonSpec {
  int id;
  const char* text;
};

std::vector<ButtonSpec> buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE:
      return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
    default:
      return {{IDOK, "OK"}};
  }
}

LPCSTR icon_of(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONINFORMATION:
      return IDI_ASTERISK;
    default:
      return nullptr;
  }
}

// Control ids of the icon and the text.
constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;

// What the box's procedure needs, kept in DWLP_USER.
struct BoxState {
  UINT type;
  HWND owner;
  int default_id;
  bool has_cancel;
};

INT_PTR box_proc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* s = reinterpret_cast<BoxState*>(GetWindowLongPtr(box, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<BoxState*>(lparam);
      SetWindowLongPtr(box, DWLP_USER, lparam);
      if (LPCSTR icon = icon_of(s->type)) {
        SendDlgItemMessage(box, kIconId, STM_SETICON,
                           reinterpret_cast<WPARAM>(LoadIcon(nullptr, icon)), 0);
      }
      SendMessage(box, DM_SETDEFID, static_cast<WPARAM>(s->default_id), 0);
      SetFocus(GetDlgItem(box, s->default_id));
      return FALSE;
    }
    case WM_COMMAND: {
      if (s == nullptr) return FALSE;
      const int id = LOWORD(wparam);
      if (id == IDHELP) {
        if (s->owner != nullptr) SendMessage(s->owner, WM_HELP, 0, 0);
        return TRUE;
      }
      if (id == IDCANCEL && !s->has_cancel) {
        // Escape and the close box answer OK in a box with OK alone; other boxes without a
        // Cancel button must be answered with one of their buttons.
        if ((s->type & MB_TYPEMASK) == MB_OK) EndDialog(box, IDOK);
        return TRUE;
      }
      if (GetDlgItem(box, id) != nullptr) EndDialog(box, id);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

DialogItemTemplate item(LPCSTR cls, const std::string& title, int id, DWORD style, int x, int y,
                        int cx, int cy) {
  DialogItemTemplate it;
  it.class_name = TemplateName::of(std::string(cls));
  it.title = TemplateName::of(title);
  it.id = static_cast<DWORD>(id);
  it.style = WS_CHILD | WS_VISIBLE | style;
  it.x = static_cast<short>(x);
  it.y = static_cast<short>(y);
  it.cx = static_cast<short>(cx);
  it.cy = static_cast<short>(cy);
  return it;
}

// The box's template, laid out in dialog units of its font from the text's measured size.
DialogTemplate layout(LPCSTR text, LPCSTR caption, UINT type, const std::vector<ButtonSpec>& bs,
                      int default_index) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  if (type & (MB_SYSTEMMODAL | MB_TOPMOST)) t.ex_style |= WS_EX_TOPMOST;
  t.title = caption != nullptr ? caption : "Error";
  t.point_size = 8;
  t.face = "MS Sans Serif";
  HFONT font = dialog_template_font(t);
  int bx = 0;
  int by = 0;
  dialog_font_units(font, &bx, &by);
  auto to_x = [&](int px) { return (px * 4 + bx - 1) / bx; };
  auto to_y = [&](int px) { return (px * 8 + by - 1) / by; };
  // The text, wrapped at two thirds of the screen's width.
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN) * 2 / 3, 0};
  const std::string body = text != nullptr ? text : "";
  DrawText(dc, body.c_str(), static_cast<int>(body.size()), &r,
           DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);

  constexpr int kMargin = 7;
  constexpr int kButtonW = 50;
  constexpr int kButtonH = 14;
  constexpr int kGap = 4;
  const bool icon = icon_of(type) != nullptr;
  const int icon_w = icon ? to_x(32) : 0;
  const int icon_h = icon ? to_y(32) : 0;
  const int text_x = kMargin + (icon ? icon_w + 8 : 0);
  const int text_w = to_x(r.right - r.left) + 1;
  const int text_h = to_y(r.bottom - r.top);
  const int top_h = std::max(icon_h, text_h);
  const int text_y = kMargin + (top_h - text_h) / 2;
  const int buttons_w =
      static_cast<int>(bs.size()) * kButtonW + static_cast<int>(bs.size() - 1) * kGap;
  t.cx = static_cast<short>(std::max(text_x + text_w + kMargin, buttons_w + 2 * kMargin));
  const int buttons_y = kMargin + top_h + 8;
  t.cy = static_cast<short>(buttons_y + kButtonH + kMargin);

  if (icon)
    t.items.push_back(item("static", "", kIconId, SS_ICON, kMargin, kMargin, icon_w, icon_h));
  t.items.push_back(
      item("static", body, kTextId, SS_LEFT | SS_NOPREFIX, text_x, text_y, text_w, text_h));
  int x = (t.cx - buttons_w) / 2;
  for (std::size_t i = 0; i < bs.size(); ++i) {
    const DWORD style = WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                        (static_cast<int>(i) == default_index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    t.items.push_back(
        item("button", bs[i].text, bs[i].id, style, x, buttons_y, kButtonW, kButtonH));
    x += kButtonW + kGap;
  }
  return t;
}

// A task-modal box without an owner disables every other top-level window of the program while it
// is up.
std::vector<HWND> disable_task_windows() {
  std::vector<HWND> disabled;
  EnumWindows(
      [](HWND w, LPARAM p) {
        if (IsWindowVisible(w) && IsWindowEnabled(w)) {
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&disabled));
  for (HWND w : disabled) EnableWindow(w, FALSE);
  return disabled;
}

int run_box(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::vector<ButtonSpec> bs = buttons_of(type);
  if (type & MB_HELP) bs.push_back({IDHELP, "Help"});
  const int default_index =
      std::min<int>(static_cast<int>((type & MB_DEFMASK) >> 8), static_cast<int>(bs.size()) - 1);
  DialogTemplate t = layout(text, caption, type, bs, default_index);
  // A box without an owner has no window to stay above: it is kept above every window, so that
  // the program's windows, raised while it is up, never hide it.
  if (owner == nullptr) t.ex_style |= WS_EX_TOPMOST;
  BoxState state{
      type, owner, bs[static_cast<std::size_t>(default_index)].id,
      std::any_of(bs.begin(), bs.end(), [](const ButtonSpec& b) { return b.id == IDCANCEL; })};
  std::vector<HWND> disabled;
  if (owner == nullptr && (type & MB_TASKMODAL)) disabled = disable_task_windows();
  struct Enable {
    std::vector<HWND>& windows;
    ~Enable() {
      for (HWND w : windows) {
        if (IsWindow(w)) EnableWindow(w, TRUE);
      }
    }
  } enable{disabled};
  HWND box = dialog_create(nullptr, t, owner, box_proc, reinterpret_cast<LPARAM>(&state), true);
  if (box == nullptr) return 0;
  const INT_PTR answer = dialog_run_modal(box, MSGF_MESSAGEBOX);
  return static_cast<int>(answer);
}

}  // namespace

int message_box_cancel_answer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_YESNOCANCEL:
    case MB_CANCELTRYCONTINUE:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

void set_message_box_answerer(MessageBoxAnswerer a) { answerer = std::move(a); }

MessageBoxAnswerer message_box_answerer() { return answerer; }

void set_message_box_real_when_headless(bool real) { real_boxes_headless = real; }

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (answerer) return answerer(owner, text, caption, type);
  if (display_is_headless() && !real_boxes_headless) return message_box_cancel_answer(type);
  if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
  return run_box(owner, text, caption, type);
}

BOOL MessageBeep(UINT) {
  ++beeps;
  return TRUE;
}

unsigned message_beep_count() { return beeps; }
