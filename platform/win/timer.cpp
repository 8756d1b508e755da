/*
 * Keeps the timers and the millisecond clock they run on. Nothing fires by itself: SetTimer stores
 * when a timer is due, timer_wait_time tells how long a caller may wait, and timer_take turns a
 * due timer into a WM_TIMER message. The clock is the system's or one moved by hand, and Sleep
 * follows whichever is in use.
 */
#include "platform/win/timer.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win/messages.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "platform/win/window_errors.h"
#include "platform/win/window_internal.h"

namespace {

// A null window marks a thread timer. The due time is a 32-bit tick that may wrap, so compare it
// through until, not with <.
struct Timer {
  HWND window;
  std::uintptr_t id;
  UINT elapse;
  DWORD due;
  TIMERPROC proc;
};

std::vector<Timer>& timers() {
  static std::vector<Timer> all;
  return all;
}
std::uintptr_t next_thread_timer_id = 1;

bool manual_clock = false;
DWORD manual_now = 0;

// Wrapping comparison: how far `due` lies after `now` (negative when past).
int until(DWORD due, DWORD now) { return static_cast<int>(due - now); }

UINT clamp_elapse(UINT elapse) {
  // An elapse of 0 is raised to the minimum, and the upper bound keeps due times within reach of
  // the signed comparison in until.
  return std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
}

}  // namespace

DWORD GetTickCount() {
  if (manual_clock) return manual_now;
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // The cast keeps the low 32 bits, so the count wraps about every 49.7 days.
  return static_cast<DWORD>(ms);
}

void Sleep(DWORD milliseconds) {
  if (manual_clock) {
    // On the manual clock a sleep returns at once, having moved the time forward.
    manual_now += milliseconds;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void tick_count_use_manual(DWORD start) {
  manual_clock = true;
  manual_now = start;
}

void tick_count_use_system() { manual_clock = false; }
bool tick_count_is_manual() { return manual_clock; }
void tick_count_advance(DWORD milliseconds) { manual_now += milliseconds; }

std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT elapse, TIMERPROC proc) {
  if (window != nullptr && !window_get(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  elapse = clamp_elapse(elapse);
  const DWORD due = GetTickCount() + elapse;
  auto& all = timers();
  if (window != nullptr) {
    for (Timer& t : all) {
      if (t.window == window && t.id == id) {
        t.elapse = elapse;
        t.due = due;
        t.proc = proc;
        // The result for id 0 is 1, because 0 means failure; the stored id stays 0.
        return id == 0 ? 1 : id;
      }
    }
  } else {
    // A thread timer's id is made here; one whose id is given and known is restarted.
    bool known = false;
    for (Timer& t : all) {
      if (t.window == nullptr && id != 0 && t.id == id) {
        t.elapse = elapse;
        t.due = due;
        t.proc = proc;
        known = true;
      }
    }
    if (known) return id;
    // An unknown id from the caller is replaced by a new one. The counter skips 0 when it wraps.
    id = next_thread_timer_id++;
    if (next_thread_timer_id == 0) next_thread_timer_id = 1;
  }
  all.push_back(Timer{window, id, elapse, due, proc});
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND window, std::uintptr_t id) {
  auto& all = timers();
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (it->window == window && it->id == id) {
      all.erase(it);
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

int timer_wait_time() {
  const DWORD now = GetTickCount();
  int best = -1;
  for (const Timer& t : timers()) {
    // Overdue timers count as 0, so that a negative wait is not mistaken for -1, which means there
    // are no timers.
    const int wait = std::max(0, until(t.due, now));
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

bool timer_take(HWND filter, bool remove, MSG* msg) {
  const DWORD now = GetTickCount();
  Timer* best = nullptr;
  for (Timer& t : timers()) {
    if (until(t.due, now) > 0 || !filter_takes_window(filter, t.window)) continue;
    // The longest overdue timer wins, and of equals the one earlier in the list.
    if (best == nullptr || until(t.due, best->due) < 0) best = &t;
  }
  if (best == nullptr) return false;
  msg->hwnd = best->window;
  msg->message = WM_TIMER;
  msg->wParam = best->id;
  msg->lParam = reinterpret_cast<LPARAM>(best->proc);
  msg->time = now;
  // Counted from now, so missed ticks merge: a 20 ms timer due at 100 and taken at 175 is next due
  // at 195. Without remove it stays due.
  if (remove) best->due = now + best->elapse;
  return true;
}

// Tells whether a procedure carried in a message still belongs to a live timer; one killed in the
// meantime is not found.
bool timer_proc_known(HWND window, std::uintptr_t id, TIMERPROC proc) {
  for (const Timer& t : timers()) {
    if (t.window == window && t.id == id && t.proc == proc) return true;
  }
  return false;
}

// Keeps a later window with the same handle value from inheriting these timers.
void timer_forget_window(HWND window) {
  auto& all = timers();
  all.erase(
      std::remove_if(all.begin(), all.end(), [&](const Timer& t) { return t.window == window; }),
      all.end());
}

// The id counter is left alone, so thread timer ids go on from where they were.
void timer_reset() {
  timers().clear();
  manual_clock = false;
}
