/*
 * Messages to windows of the fixture's class arrive in logging_proc, which records each one,
 * offers it to the test's handler and otherwise falls back to DefWindowProc. The log and the
 * handler are shared by the whole process, so SetUp resets both before a test runs. A test creates
 * named windows with Make, drives the queue with Pump and reads the outcome back through Trace, Of
 * and Count.
 */
#include "window_fixture.h"

#include <algorithm>

#include "platform/win/display.h"
#include "platform/win/message_queue.h"
#include "platform/win/sys_color.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"

namespace {

// An empty function means that no test handler is set, which logging_proc checks before calling
// it.
MessageHandler& handler() {
  static MessageHandler h;
  return h;
}

struct Name {
  UINT message;
  const char* name;
};
constexpr Name kNames[] = {
    {WM_NULL, "WM_NULL"},
    {WM_CREATE, "WM_CREATE"},
    {WM_DESTROY, "WM_DESTROY"},
    {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"},
    {WM_ACTIVATE, "WM_ACTIVATE"},
    {WM_SETFOCUS, "WM_SETFOCUS"},
    {WM_KILLFOCUS, "WM_KILLFOCUS"},
    {WM_ENABLE, "WM_ENABLE"},
    {WM_SETREDRAW, "WM_SETREDRAW"},
    {WM_SETTEXT, "WM_SETTEXT"},
    {WM_GETTEXT, "WM_GETTEXT"},
    {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
    {WM_PAINT, "WM_PAINT"},
    {WM_CLOSE, "WM_CLOSE"},
    {WM_QUIT, "WM_QUIT"},
    {WM_ERASEBKGND, "WM_ERASEBKGND"},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
    {WM_CANCELMODE, "WM_CANCELMODE"},
    {WM_SETCURSOR, "WM_SETCURSOR"},
    {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
    {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
    {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
    {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
    {WM_STYLECHANGING, "WM_STYLECHANGING"},
    {WM_STYLECHANGED, "WM_STYLECHANGED"},
    {WM_NCCREATE, "WM_NCCREATE"},
    {WM_NCDESTROY, "WM_NCDESTROY"},
    {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
    {WM_NCHITTEST, "WM_NCHITTEST"},
    {WM_NCPAINT, "WM_NCPAINT"},
    {WM_NCACTIVATE, "WM_NCACTIVATE"},
    {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
    {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
    {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
    {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
    {WM_KEYDOWN, "WM_KEYDOWN"},
    {WM_KEYUP, "WM_KEYUP"},
    {WM_CHAR, "WM_CHAR"},
    {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
    {WM_SYSKEYUP, "WM_SYSKEYUP"},
    {WM_SYSCHAR, "WM_SYSCHAR"},
    {WM_COMMAND, "WM_COMMAND"},
    {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    {WM_TIMER, "WM_TIMER"},
    {WM_HSCROLL, "WM_HSCROLL"},
    {WM_VSCROLL, "WM_VSCROLL"},
    {WM_ENTERIDLE, "WM_ENTERIDLE"},
    {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
    {WM_LBUTTONUP, "WM_LBUTTONUP"},
    {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
    {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
    {WM_RBUTTONUP, "WM_RBUTTONUP"},
    {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
    {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
    {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
    {WM_ENTERSIZEMOVE, "WM_ENTERSIZEMOVE"},
    {WM_EXITSIZEMOVE, "WM_EXITSIZEMOVE"},
    {WM_RENDERFORMAT, "WM_RENDERFORMAT"},
    {WM_DESTROYCLIPBOARD, "WM_DESTROYCLIPBOARD"},
};

}  // namespace

const char* message_name(UINT message) {
  for (const Name& n : kNames) {
    if (n.message == message) return n.name;
  }
  // All messages missing from the table share this name, so traces cannot tell them apart; filters
  // and Count still can, as they compare numbers.
  return "WM_OTHER";
}

MessageLog& message_log() {
  static MessageLog log;
  return log;
}

void set_message_handler(MessageHandler h) { handler() = std::move(h); }

// Logging comes first, so answered messages are recorded too, and a message sent from inside the
// handler follows the one that caused it.
LRESULT logging_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  message_log().Add(LoggedMessage{window, message, wparam, lparam});
  if (handler()) {
    // A copy: the handler may replace itself.
    MessageHandler h = handler();
    // Only an empty optional goes on to DefWindowProc; an answer of 0 is still an answer.
    if (std::optional<LRESULT> answer = h(window, message, wparam, lparam)) return *answer;
  }
  return DefWindowProc(window, message, wparam, lparam);
}

void MessageLog::Name(HWND window, const std::string& name) { names_.emplace_back(window, name); }

std::vector<std::string> MessageLog::Trace(std::vector<UINT> only) const {
  std::vector<std::string> out;
  for (const LoggedMessage& m : entries_) {
    if (!only.empty() && std::find(only.begin(), only.end(), m.message) == only.end()) continue;
    std::string who = "?";
    // Newest first: Clear keeps the names, so a handle value used again must find its latest one.
    for (auto it = names_.rbegin(); it != names_.rend(); ++it) {
      if (it->first == m.window) {
        who = it->second;
        break;
      }
    }
    out.push_back(who + ":" + message_name(m.message));
  }
  return out;
}

std::vector<std::string> MessageLog::Of(HWND window, std::vector<UINT> only) const {
  std::vector<std::string> out;
  for (const LoggedMessage& m : entries_) {
    if (m.window != window) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), m.message) == only.end()) continue;
    out.push_back(message_name(m.message));
  }
  return out;
}

int MessageLog::Count(HWND window, UINT message) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& m) {
    return m.window == window && m.message == message;
  }));
}

void WindowTest::SetUp() {
  window_system_reset();
  // Cleared after the reset, so that nothing logged during it can reach the new test.
  message_log().Clear();
  set_message_handler(nullptr);
  tick_count_use_manual(100000);
  // Without this a loop with an empty queue would wait forever; the quit message ends it after the
  // failure is recorded.
  headless_set_idle_handler([] {
    ADD_FAILURE() << "a message loop waited with nothing left to come";
    PostQuitMessage(99);
  });
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = logging_proc;
  // A class brush may be a system colour index plus one, which keeps index 0 distinct from no
  // brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kClass;
  RegisterClass(&wc);
}

void WindowTest::TearDown() {
  // Dropped before the reset, because the handler may refer to locals of the test body, which has
  // already returned.
  set_message_handler(nullptr);
  window_system_reset();
  // A class that still has windows cannot be unregistered, hence after the reset.
  UnregisterClass(kClass, nullptr);
  tick_count_use_system();
}

HWND WindowTest::Make(const char* name, DWORD style, int x, int y, int width, int height,
                      HWND parent, int id, DWORD ex_style) {
  HWND h =
      CreateWindowEx(ex_style, kClass, name, style, x, y, width, height, parent,
                     reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  // Trace looks names up when it is called, so messages logged during creation, such as WM_CREATE,
  // show this name too.
  if (h) message_log().Name(h, name);
  return h;
}

int WindowTest::Pump(int limit) {
  int n = 0;
  MSG msg;
  // The limit is tested before a message is removed, so with a limit of 2 and three waiting, the
  // third stays queued.
  while (n < limit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message is taken off the queue but neither dispatched nor counted.
    if (msg.message == WM_QUIT) break;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++n;
  }
  return n;
}
