/*
 * Holds the user-interface thread's posted messages and quit flag, and picks the next message for
 * whoever asks. GetMessage, PeekMessage and WaitMessage all go through take, which tries each
 * source in a fixed order; when it finds nothing, wait_for_more blocks or moves the manual clock,
 * and the caller decides whether to try again. DispatchMessage and SendMessage then hand messages
 * to window procedures, and run_modal_loop combines these steps into a nested loop. The state is
 * file-wide and has no locking, so everything here belongs on that one thread.
 */
#include "platform/win/message_queue.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/win/async_select_internal.h"
#include "platform/win/display.h"
#include "platform/win/hook.h"
#include "platform/win/input.h"
#include "platform/win/process.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

std::deque<MSG>& posted() {
  static std::deque<MSG> queue;
  return queue;
}
// Quitting is a flag rather than a queue entry, so messages posted after PostQuitMessage are still
// taken before WM_QUIT. A second call only replaces the exit code.
bool quit_pending = false;
int quit_code = 0;
DWORD last_time = 0;
POINT last_pos{0, 0};
// Only compared for equality before and after a poll, so wrapping around does no harm.
unsigned activity = 0;
int modal_depth = 0;

HWND const kThreadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

void record(const MSG& msg) {
  last_time = msg.time;
  last_pos = msg.pt;
}

// Lets the WH_GETMESSAGE hooks see (and change) the message about to be returned.
void offer_to_hooks(MSG* msg, bool remove) {
  if (!hook_installed(WH_GETMESSAGE)) return;
  hook_call(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE,
            reinterpret_cast<LPARAM>(msg));
}

// Takes the oldest message that passes both filters, which need not be the front one; those
// skipped keep their place and order. The copy must come before the erase, which invalidates the
// iterator.
bool take_posted(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
  auto& queue = posted();
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!filter_takes_window(filter, it->hwnd) || !filter_takes_message(it->message, first, last))
      continue;
    *msg = *it;
    if (remove) queue.erase(it);
    return true;
  }
  return false;
}

// Polls the display and the async selects first, so that whatever they bring in can be found by
// this same call.
bool take(MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
  display().poll();
  async_select_poll(0);
  bool found =
      take_posted(msg, filter, first, last, remove) || input_take(filter, first, last, remove, msg);
  // Neither filter is consulted here, so a filtered loop still learns of the quit. Peeking without
  // removal leaves the flag set.
  if (!found && quit_pending) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quit_code), 0, GetTickCount(), last_pos};
    if (remove) quit_pending = false;
    found = true;
  }
  if (!found && filter_takes_message(WM_PAINT, first, last)) found = paint_take(filter, msg);
  if (!found && filter_takes_message(WM_TIMER, first, last))
    found = timer_take(filter, remove, msg);
  if (!found) return false;
  // These two are made on demand rather than queued, so they get their time and pointer position
  // now.
  if (msg->message == WM_PAINT || msg->message == WM_TIMER) {
    msg->time = GetTickCount();
    GetCursorPos(&msg->pt);
  }
  // Hooks run before record, so GetMessageTime and GetMessagePos reflect any change a hook made. A
  // message only peeked at leaves both as they were.
  offer_to_hooks(msg, remove);
  if (remove) {
    record(*msg);
    async_select_taken(*msg);
  }
  return true;
}

[[noreturn]] void wait_forever() {
  std::fprintf(stderr,
               "gvx: the message loop would wait forever: the headless display has no input to "
               "give and no timer is set\n");
  std::abort();
}

// Waits for something new: input from the display or a timer coming due. The surfaces painted so
// far reach the screen before the wait.
void wait_for_more() {
  paint_flush();
  const unsigned before = activity;
  const int timeout = timer_wait_time();
  // A manual clock does not move by itself, so sleeping would never bring a timer due. The clock
  // jumps instead: with 40 ms left it advances by 40, unless the poll noted activity, which has to
  // be handled at the earlier time.
  if (tick_count_is_manual() && timeout >= 0) {
    display().poll();
    if (activity == before && timeout > 0) tick_count_advance(static_cast<DWORD>(timeout));
    return;
  }
  if (!display().wait(timeout)) wait_forever();
}

// Counts a nested loop for as long as it lives; the destructor also runs when a window procedure
// throws, so the depth stays right.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

// Registered names: window messages and clipboard formats share one table, as they do on the
// system the program was written for.
std::vector<std::string>& atom_names() {
  static std::vector<std::string> names;
  return names;
}
constexpr UINT kFirstAtom = 0xC000;

}  // namespace

bool filter_takes_window(HWND filter, HWND window) {
  if (filter == nullptr) return true;
  if (filter == kThreadOnly) return window == nullptr;
  return window == filter || IsChild(filter, window);
}

bool filter_takes_message(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

void queue_note_activity() { ++activity; }
unsigned queue_activity() { return activity; }

// Drops the window's posted messages, so that none is later taken for a handle that is gone.
void queue_forget_window(HWND window) {
  async_select_forget_window(window);
  auto& queue = posted();
  for (auto it = queue.begin(); it != queue.end();) {
    it = it->hwnd == window ? queue.erase(it) : it + 1;
  }
}

void queue_reset() {
  posted().clear();
  quit_pending = false;
  quit_code = 0;
  modal_depth = 0;
}

// An atom is 0xC000 plus the name's index: the third name registered gets 0xC002. Names are never
// removed or reordered, which keeps the numbers stable.
UINT atom_register(LPCSTR name) {
  if (name == nullptr || name[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& names = atom_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (strcasecmp(names[i].c_str(), name) == 0) return kFirstAtom + static_cast<UINT>(i);
  }
  // The last index handed out is 0x3FFE, giving 0xFFFE, so atoms stay within 16 bits.
  if (names.size() >= 0x3FFF) return 0;
  names.emplace_back(name);
  return kFirstAtom + static_cast<UINT>(names.size() - 1);
}

// The pointer refers into the table, and registering another name may move it; use or copy the
// string before then.
const std::string* atom_name(UINT atom) {
  auto& names = atom_names();
  if (atom < kFirstAtom || atom - kFirstAtom >= names.size()) return nullptr;
  return &names[atom - kFirstAtom];
}

// ---- Sending and posting ----

LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window == HWND_BROADCAST) {
    for (HWND h : window_top_levels()) window_call(h, message, wparam, lparam);
    return 0;
  }
  Window* w = window_get(window);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (message == WM_PAINT) return paint_deliver(window, w->proc, wparam, lparam);
  return w->proc(window, message, wparam, lparam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window == HWND_BROADCAST) {
    for (HWND h : window_top_levels()) PostMessage(h, message, wparam, lparam);
    return TRUE;
  }
  if (window != nullptr && !window_get(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT pt;
  GetCursorPos(&pt);
  posted().push_back(MSG{window, message, wparam, lparam, GetTickCount(), pt});
  ++activity;
  return TRUE;
}

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  if (thread_id != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return PostMessage(nullptr, message, wparam, lparam);
}

void PostQuitMessage(int exit_code) {
  quit_pending = true;
  quit_code = exit_code;
  ++activity;
}

// ---- Getting ----

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
  // The -1 returned here counts as true in a plain while (GetMessage(...)) loop, so callers must
  // test for it.
  if (msg == nullptr || (window != nullptr && window != kThreadOnly && !window_get(window))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  while (!take(msg, window, first, last, true)) wait_for_more();
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  if (msg == nullptr || (window != nullptr && window != kThreadOnly && !window_get(window))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (take(msg, window, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
  // A loop that only peeks never reaches wait_for_more, so painted surfaces are sent to the screen
  // here.
  paint_flush();
  return FALSE;
}

BOOL WaitMessage() {
  MSG msg;
  // Looks without removing, so the message is still there for the next GetMessage or PeekMessage.
  if (!take(&msg, nullptr, 0, 0, false)) wait_for_more();
  return TRUE;
}

DWORD GetMessageTime() { return last_time; }
DWORD GetMessagePos() { return MAKELONG(last_pos.x, last_pos.y); }
BOOL InSendMessage() { return FALSE; }  // every sender is this thread
BOOL GetInputState() { return input_pending() ? TRUE : FALSE; }

// ---- Translating and dispatching ----

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
    return FALSE;
  }
  const char c = input_char_for(*msg);
  if (c == 0) return FALSE;
  const UINT char_message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // The character comes before anything already posted, as it belongs to this key.
  posted().push_front(MSG{msg->hwnd, char_message,
                          static_cast<WPARAM>(static_cast<unsigned char>(c)), msg->lParam,
                          msg->time, msg->pt});
  ++activity;
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    // Only a procedure of a live timer is called: lParam may come from anywhere.
    if (timer_proc_known(msg->hwnd, msg->wParam, proc)) {
      proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    }
    return 0;
  }
  Window* w = window_get(msg->hwnd);
  if (!w) {
    if (msg->hwnd != nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (msg->message == WM_PAINT) return paint_deliver(msg->hwnd, w->proc, msg->wParam, msg->lParam);
  return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT RegisterWindowMessage(LPCSTR name) { return atom_register(name); }

// ---- Modal loops ----

bool run_modal_loop(const ModalLoopOptions& options) {
  DepthGuard depth(modal_depth);
  for (;;) {
    if (options.done && options.done()) return true;
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (options.idle_owner != nullptr && window_get(options.idle_owner)) {
        SendMessage(options.idle_owner, WM_ENTERIDLE, options.idle_reason,
                    reinterpret_cast<LPARAM>(options.idle_source));
        // The idle handler may have ended the loop; without this second check GetMessage could
        // block although nothing more is expected.
        if (options.done && options.done()) return true;
      }
      GetMessage(&msg, nullptr, 0, 0);
    }
    if (msg.message == WM_QUIT) {
      // Taking WM_QUIT cleared the flag, so it is set again with the same code for the enclosing
      // loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (CallMsgFilter(&msg, options.filter_code)) continue;
    if (options.pre_dispatch && options.pre_dispatch(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

int modal_loop_depth() { return modal_depth; }
