// Timers and the millisecond clock.
//
// A timer makes WM_TIMER appear in the queue once it is due and nothing else waits; taking the
// message off the queue starts its next interval (missed intervals are not made up). A timer
// with a procedure has it called by DispatchMessage.
//
// GetTickCount reads the system's monotonic clock, or a clock that only moves when told to: tests
// switch to it so that timed behaviour runs the same on every machine and takes no real time.
// While it is in use, a message loop that must wait for a timer moves it on to the timer's time.
#pragma once

#include "platform/win/types.h"

using TIMERPROC = void (*)(HWND window, UINT message, std::uintptr_t id, DWORD time);

constexpr UINT USER_TIMER_MINIMUM = 10;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// With a window, (window, id) names the timer and setting it again restarts it; the answer is
// the id. Without a window a new id is made and answered. 0 on failure.
std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, std::uintptr_t id);

// Milliseconds since an arbitrary start, wrapping after 49.7 days.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

// ---- The controllable clock (tests) ----
void tick_count_use_manual(DWORD start);
void tick_count_use_system();
bool tick_count_is_manual();
// Moves the manual clock on (no effect on the system clock).
void tick_count_advance(DWORD milliseconds);

// ---- For the message queue ----
// Milliseconds until the next timer is due (0 when one is due now), -1 when no timer runs.
int timer_wait_time();
// Takes (or with remove false, only looks at) the due timer that is earliest; filtered by window
// (null: any, and its descendants count) like GetMessage.
bool timer_take(HWND filter, bool remove, struct MSG* msg);
// True when a live timer has this procedure (DispatchMessage calls only those).
bool timer_proc_known(HWND window, std::uintptr_t id, TIMERPROC proc);
void timer_reset();
