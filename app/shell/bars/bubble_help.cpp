/*
 * Shows a note for the element under a resting mouse, with its state in one record shared by the
 * hooks, a timer callback and the note's window procedure. The hooks pass input to track, which
 * stamps its time and place and arms, disarms or hides. The timer callback decides when to ask the
 * main window for an element and hands the answer to show_note, which measures, places and shows
 * the window; painting then draws the stored text. Bubble_Init has to run first, on the thread
 * whose input is to be watched, and Bubble_Shutdown puts the record back to its defaults.
 */
#include "app/shell/bars/bubble_help.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/shell/bars/help_prefs.h"
#include "platform/usage/usage.h"
#include "platform/win/cursor.h"
#include "platform/win/dc.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/hook.h"
#include "platform/win/icon.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/pen_brush.h"
#include "platform/win/process.h"
#include "platform/win/shapes.h"
#include "platform/win/system_metrics.h"
#include "platform/win/text.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kClassName = "GVXClassBubbleHelp";
constexpr int kLabelBalloonLibrary = 359;
constexpr int kMaxText = 511;
constexpr BYTE kClipCharacterPrecis = 1;
// Room around the text: 4 pixels at left and top, 7 at right and bottom (the shadow's 3 in them).
constexpr int kMarginLeftTop = 4;
// The two margins add up to the 11 that show_note adds to the measured text; change them together,
// or the painted area no longer matches the measured one.
constexpr int kMarginRightBottom = 7;
constexpr int kShadow = 3;

struct Bubble {
  bool on = false;
  bool armed = false;
  bool shown = false;
  // False until the first mouse move, so that the initial zero point is neither compared with a
  // real one nor asked about.
  bool have_point = false;
  POINT last{};
  DWORD last_input = 0;
  // Tells a real last_hidden from its initial 0, which would pass for a recent hide soon after
  // system start.
  bool hidden_once = false;
  DWORD last_hidden = 0;
  RECT element{};
  RECT gap{};
  HWND window = nullptr;
  HWND main = nullptr;
  DWORD thread = 0;
  HINSTANCE library = nullptr;
  HHOOK mouse = nullptr;
  HHOOK keys = nullptr;
  HHOOK filter = nullptr;
  std::uintptr_t timer = 0;
  HFONT font = nullptr;
  HBRUSH fill = nullptr;
  HBRUSH shadow = nullptr;
  COLORREF text_color = 0;
  DWORD delay = 2000;
  bool class_registered = false;
  std::string text;
};
Bubble bubble;

// Right and bottom edges are outside, so an empty rectangle, such as a cleared gap, contains no
// point.
bool contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void on_timer(HWND, UINT, std::uintptr_t, DWORD);

// The timer runs only while the aid is armed: a program left alone wakes for nothing.
void arm(bool on) {
  bubble.armed = on;
  // The id test keeps one timer ticking through a run of mouse moves. A failed SetTimer leaves the
  // id 0, so the next move tries again.
  if (on && bubble.timer == 0) {
    bubble.timer = SetTimer(nullptr, 0, kBubbleTimerMs, on_timer);
  } else if (!on && bubble.timer != 0) {
    KillTimer(nullptr, bubble.timer);
    bubble.timer = 0;
  }
}

// The hide time decides how soon the next note may come. With a delay of 2000, a plain hide at
// tick 10000 stores 10000, and on_timer at 10400 sees 400 and skips the rest time; a quick hide
// stores 8000, so on_timer sees 2400 and the full rest applies. The main window is updated at once
// to repaint what the note covered.
void hide(bool quick) {
  const DWORD now = GetTickCount();
  bubble.shown = false;
  bubble.hidden_once = true;
  bubble.last_hidden = quick ? now - bubble.delay : now;
  if (bubble.window != nullptr) ShowWindow(bubble.window, SW_HIDE);
  if (bubble.main != nullptr && IsWindow(bubble.main)) UpdateWindow(bubble.main);
}

// One input: point is null for input that is not a mouse move. change_arming arms with a point
// and disarms without one; quick makes the next note wait the whole delay again.
void track(const POINT* point, bool change_arming, bool quick) {
  bubble.last_input = GetTickCount();
  if (bubble.shown) {
    if (point != nullptr) {
      // Windows also sends mouse moves when the mouse has not moved, for instance when a window
      // appears under it. Such a move must not arm the aid again after a key press, nor hide the
      // note.
      if (bubble.have_point && point->x == bubble.last.x && point->y == bubble.last.y) return;
      if (change_arming) arm(true);
      bubble.last = *point;
      bubble.have_point = true;
      RECT note{};
      GetWindowRect(bubble.window, &note);
      if (contains(bubble.element, *point) || contains(note, *point) ||
          contains(bubble.gap, *point)) {
        return;
      }
    } else if (change_arming) {
      arm(false);
    }
    hide(quick);
    return;
  }
  if (point != nullptr) {
    if (bubble.have_point && point->x == bubble.last.x && point->y == bubble.last.y) return;
    if (change_arming) arm(true);
    bubble.last = *point;
    bubble.have_point = true;
  } else if (change_arming) {
    arm(false);
  }
}

// Input after a long pause: the pause goes to the usage log in whole minutes.
void account_idle() {
  // Has to run before track, which overwrites last_input. The unsigned difference stays right when
  // the tick counter wraps; 754000 ms is logged as 12.
  const DWORD idle = GetTickCount() - bubble.last_input;
  if (idle <= kBubbleIdleMs) return;
  if (Aq_record_group_start("User Time")) {
    Aq_record_group_add("Idle(min)", std::to_string(idle / 60000).c_str());
  }
}

bool is_mouse_move(WPARAM message) { return message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE; }

bool is_button_down(WPARAM message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_NCLBUTTONDOWN ||
         message == WM_NCRBUTTONDOWN;
}

// Codes other than HC_ACTION, such as the one for a message peeked at and left in the queue, are
// passed on uncounted, so that message is not handled twice.
LRESULT on_mouse(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && bubble.on) {
    account_idle();
    const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lparam);
    if (is_mouse_move(wparam) && info != nullptr) {
      track(&info->pt, true, false);
    } else if (is_button_down(wparam)) {
      track(nullptr, true, true);
    } else {
      // Button releases and other mouse messages hide the note without changing the arming; if the
      // aid is armed, a note can return after the full delay without a move.
      track(nullptr, false, true);
    }
  }
  return CallNextHookEx(bubble.mouse, code, wparam, lparam);
}

// WH_KEYBOARD reports releases as well as presses, and both count as input here.
LRESULT on_key(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && bubble.on) {
    account_idle();
    track(nullptr, true, true);
  }
  return CallNextHookEx(bubble.keys, code, wparam, lparam);
}

LRESULT on_filter(int code, WPARAM wparam, LPARAM lparam) {
  if (code >= 0 && bubble.on) {
    account_idle();
    // A menu runs its own message loop. Disarming on each of its messages stops the timer again if
    // a mouse move has started it.
    if (code == MSGF_MENU) arm(false);
  }
  return CallNextHookEx(bubble.filter, code, wparam, lparam);
}

RECT screen_rect() {
  RECT screen{};
  GetWindowRect(GetDesktopWindow(), &screen);
  return screen;
}

// Moves start back so that start + size ends by each limit, and never below 0.
int fit(int start, int size, int limit_a, int limit_b) {
  // The smaller limit wins, whichever comes first: start 950 with size 200 and limits 1000 and
  // 1024 gives 800. A size of 1200 would give -200, so the result is 0 and the note runs past the
  // limit.
  if (start + size > limit_a) start = limit_a - size;
  if (start + size > limit_b) start = limit_b - size;
  return std::max(start, 0);
}

void show_note(const BubbleRequest& request) {
  // A copy is needed because the loaded text sits in the shared string buffer. Copying at most 511
  // characters into a zeroed array of 512 keeps the terminator; longer texts are cut.
  char text[kMaxText + 1] = {};
  std::strncpy(text, Bubble_LoadText(request.id), kMaxText);
  if (text[0] == 0) return;
  String_ReplaceTokens(text, sizeof text);
  bubble.text = text;
  const RECT screen = screen_rect();
  RECT measure{0, 0, (screen.right - screen.left) / 4, 0};
  HDC dc = GetDC(bubble.window);
  // Font and flags have to match those in paint_note, or lines would break elsewhere than
  // measured. The text wraps at a quarter of the screen width, and the measured rectangle shrinks
  // to a shorter text.
  HGDIOBJ old = SelectObject(dc, bubble.font);
  DrawText(dc, text, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(bubble.window, dc);
  // A text measured as 120 by 30 gets a window of 131 by 41; paint_note then draws from 4 to 124,
  // again 120 wide.
  const int width = (measure.right - measure.left) + 11;
  const int height = (measure.bottom - measure.top) + 11;
  RECT main{};
  GetWindowRect(bubble.main, &main);
  const int x = fit(bubble.last.x, width, main.right, screen.right);
  const int y =
      fit(bubble.last.y + GetSystemMetrics(SM_CYCURSOR) / 2, height, main.bottom, screen.bottom);
  SetWindowPos(bubble.window, nullptr, x, y, width, height,
               SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOZORDER);
  // Shown without activation, so the keyboard focus stays where the user is working.
  ShowWindow(bubble.window, SW_SHOWNOACTIVATE);
  InvalidateRect(bubble.window, nullptr, TRUE);
  bubble.element = RECT{request.left, request.top, request.right, request.bottom};
  // The strip between the element and a note below it belongs to the note: the mouse may cross
  // it on its way.
  bubble.gap = RECT{};
  // With an element from 100 to 140 across and bottom 50, and a note at x 120, y 66, the strip is
  // 120 to 140 across and 50 to 66 down. Without it, the note would vanish on the way to it.
  if (y >= bubble.element.bottom) {
    const int left = std::max<int>(bubble.element.left, x);
    const int right = std::min<int>(bubble.element.right, x + width);
    if (left < right) bubble.gap = RECT{left, bubble.element.bottom, right, y};
  }
  bubble.shown = true;
}

void on_timer(HWND, UINT, std::uintptr_t, DWORD) {
  // KillTimer does not remove a timer message already in the queue, so a late tick can still
  // arrive after disarming.
  if (!bubble.on || !bubble.armed) return;
  const DWORD now = GetTickCount();
  const bool just_hidden = bubble.hidden_once && now - bubble.last_hidden < bubble.delay;
  // Either the mouse has rested for the whole delay, or a note was hidden by moving off its
  // element less than one delay ago.
  if (now - bubble.last_input < bubble.delay && !just_hidden) return;
  if (bubble.shown || bubble.library == nullptr || !bubble.have_point) return;
  // GetFocus sees this thread's focus alone, so it is null while another program is in front and
  // no note appears then.
  HWND focus = GetFocus();
  if (focus == nullptr || GetWindowThreadProcessId(focus, nullptr) != bubble.thread) return;
  BubbleRequest request{};
  request.x = bubble.last.x;
  request.y = bubble.last.y;
  // SendMessage returns after the main window has answered, so the request can live on the stack.
  // A result of 0 means that no element was found.
  if (SendMessage(bubble.main, kMsgBubbleRequest, 0, reinterpret_cast<LPARAM>(&request)) == 0) {
    return;
  }
  if (!HelpPrefs_BubbleOn(request.id)) return;
  // The hooks see this thread's input alone, so the stored point may be old if the mouse has moved
  // on to another program's window. The real position has to lie in the element too.
  POINT cursor{};
  GetCursorPos(&cursor);
  if (!contains(RECT{request.left, request.top, request.right, request.bottom}, cursor)) return;
  show_note(request);
}

void paint_note(HWND window) {
  PAINTSTRUCT paint{};
  // BeginPaint has the background erased first when needed, which draws the note's face; the text
  // then goes over it with a transparent background.
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  RECT text{client.left + kMarginLeftTop, client.top + kMarginLeftTop,
            client.right - kMarginRightBottom, client.bottom - kMarginRightBottom};
  HGDIOBJ old = SelectObject(dc, bubble.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, bubble.text_color);
  DrawText(dc, bubble.text.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
  SelectObject(dc, old);
  EndPaint(window, &paint);
}

// The note's face: the fill outlined, and a shadow three pixels wide along the right and the
// bottom, offset by its own width.
void erase_note(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  HGDIOBJ old_brush = SelectObject(dc, bubble.fill);
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, client.left, client.top, client.right - kShadow, client.bottom - kShadow);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  // In a client area of 131 by 41 the face covers 128 by 38, the right strip runs from x 128 and y
  // 3, and the bottom strip from x 3 and y 38. They overlap in the corner.
  const RECT right{client.right - kShadow, client.top + kShadow, client.right, client.bottom};
  const RECT bottom{client.left + kShadow, client.bottom - kShadow, client.right, client.bottom};
  FillRect(dc, &right, bubble.shadow);
  FillRect(dc, &bottom, bubble.shadow);
}

LRESULT note_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint_note(window);
      return 0;
    case WM_ERASEBKGND:
      erase_note(window, reinterpret_cast<HDC>(wparam));
      // Nonzero reports the background as erased; the class has no brush of its own.
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATEANDEAT;
    case WM_NCHITTEST:
      // Hit testing goes on to this thread's window beneath the note, so the note does not take
      // the mouse from it.
      return HTTRANSPARENT;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

// Runs inside the ErrorFrame of Bubble_Init. Handles go straight into the shared record, so that
// Bubble_Shutdown can release whatever a failed start had already made.
void start(HWND main_window) {
  const DWORD delay = static_cast<DWORD>(Ini_GetInt(kOptions, "BubbleDelay", 2000));
  bubble.text_color = Ini_GetColor(kOptions, "BubbleTextColor", RGB(0, 0, 0));
  const COLORREF fill = Ini_GetColor(kOptions, "BubbleColor", RGB(255, 255, 0));
  const COLORREF shadow = Ini_GetColor(kOptions, "BubbleShadowColor", RGB(0, 0, 0));
  const std::string face = Ini_GetString(kOptions, "BubbleFont", "Arial");
  const int points = Ini_GetInt(kOptions, "BubbleFontSize", 8);
  bubble.delay = delay;
  HDC screen = GetDC(nullptr);
  const int per_inch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A negative height asks for character height without internal leading, and the 36 rounds to the
  // nearest pixel: 8 points at 96 per inch is 804 / -72, or -11.
  bubble.font =
      CreateFont((points * per_inch + 36) / -72, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                 kClipCharacterPrecis, PROOF_QUALITY, VARIABLE_PITCH, face.c_str());
  bubble.fill = CreateSolidBrush(fill);
  bubble.shadow = CreateSolidBrush(shadow);
  if (bubble.font == nullptr || bubble.fill == nullptr || bubble.shadow == nullptr) {
    Error(kErrBubbleStart, 0);
  }
  bubble.main = main_window;
  bubble.thread = GetWindowThreadProcessId(main_window, nullptr);
  bubble.last_input = GetTickCount();

  WNDCLASS wc{};
  wc.lpfnWndProc = note_proc;
  wc.hInstance = Instance();
  wc.hIcon = LoadIcon(Instance(), "GVXIconBubble");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  if (RegisterClass(&wc) == 0) Error(kErrBubbleStart, 0);
  bubble.class_registered = true;
  bubble.window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, "Bubble", WS_POPUP,
                                 0, 0, 0, 0, nullptr, nullptr, Instance(), nullptr);
  if (bubble.window == nullptr) Error(kErrBubbleStart, 0);

  bubble.mouse = SetWindowsHookEx(WH_MOUSE, on_mouse, nullptr, GetCurrentThreadId());
  bubble.keys = SetWindowsHookEx(WH_KEYBOARD, on_key, nullptr, GetCurrentThreadId());
  bubble.filter = SetWindowsHookEx(WH_MSGFILTER, on_filter, nullptr, GetCurrentThreadId());
  if (bubble.mouse == nullptr || bubble.keys == nullptr || bubble.filter == nullptr) {
    Error(kErrBubbleStart, 0);
  }
  bubble.library = LoadLibrary(Label(kLabelBalloonLibrary));
  if (bubble.library == nullptr) Error(kErrBubbleLibrary, 0);
}

}  // namespace

void Bubble_Init(HWND main_window) {
  if (bubble.on) return;
  if (Ini_GetBool(kOptions, "BubbleHelp", 1) == 0) return;
  bubble.on = true;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] { start(main_window); });
  if (code == 0) return;
  // Errors above level 4 are passed on after the cleanup, so that no hook or window of a half-made
  // start stays behind. Lower ones are cleared and end in a warning.
  if (ErrorLevel(code) > 4) {
    Bubble_Shutdown();
    ErrorLongJmp(code);
  }
  ErrorClear();
  Bubble_Shutdown();
  MsgBox_StringId(main_window, kMsgBubbleWarning, MB_OK | MB_ICONEXCLAMATION);
}

// Releases whatever exists, so it also serves a start that failed halfway. The flag goes first,
// which makes hook and timer procedures do nothing from then on. The window has to be destroyed
// before its class can be unregistered. Resetting the record last drops the old handles, so a
// second call finds nothing to release and Bubble_Init can start again.
void Bubble_Shutdown() {
  bubble.on = false;
  if (bubble.library != nullptr) FreeLibrary(bubble.library);
  for (HHOOK hook : {bubble.mouse, bubble.keys, bubble.filter}) {
    if (hook != nullptr) UnhookWindowsHookEx(hook);
  }
  if (bubble.timer != 0) KillTimer(nullptr, bubble.timer);
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(bubble.font), static_cast<HGDIOBJ>(bubble.fill),
                         static_cast<HGDIOBJ>(bubble.shadow)}) {
    if (object != nullptr) DeleteObject(object);
  }
  if (bubble.window != nullptr && IsWindow(bubble.window)) DestroyWindow(bubble.window);
  if (bubble.class_registered) UnregisterClass(kClassName, Instance());
  bubble = Bubble{};
}

bool Bubble_IsOn() { return bubble.on; }

const char* Bubble_LoadText(int id) {
  if (!bubble.on || bubble.library == nullptr || id <= 0) return "";
  return String_InstLoad(bubble.library, static_cast<unsigned>(id));
}

// Leaves the asked point as it was. The window must also return nonzero from the message, because
// on_timer drops a request answered with 0.
void Bubble_SetRect(HWND window, BubbleRequest* request, int id, const RECT& rect) {
  if (request == nullptr) return;
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ClientToScreen(window, &corners[0]);
  ClientToScreen(window, &corners[1]);
  request->id = id;
  request->left = corners[0].x;
  request->top = corners[0].y;
  request->right = corners[1].x;
  request->bottom = corners[1].y;
}

HWND Bubble_Window() { return bubble.window; }
bool Bubble_IsShown() { return bubble.shown; }
const char* Bubble_Text() { return bubble.text.c_str(); }
