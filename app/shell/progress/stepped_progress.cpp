/*
 * Turns counted steps into progress box updates and decides whether the caller's loop goes on.
 * Progress_Step counts, scales and hands over to Progress_Show, which draws inside an error frame
 * so that a Cancel comes back as 0 instead of unwinding the caller. Both stop reasons stay in the
 * shared state from Progress_Begin until Progress_End.
 */
#include "app/shell/progress/stepped_progress.h"

#include <cmath>

#include "platform/win/focus.h"
#include "platform/win/paint.h"
#include "wrapper/error.h"
#include "wrapper/locale.h"
#include "wrapper/wait_box.h"

namespace {

ProgressState state{0, 0, -1, 0, 0, nullptr};

// The box comes up at the first update and then keeps its usual pumping and time on screen.
constexpr int kShowAtOnceDelay = 0;
constexpr int kShowAtOncePump = 1000;
constexpr int kShowAtOnceMinimum = 1000;

// Truncated, so 50 steps give 169 and a total of 1000 gives 300: the bar stands at 56% after 5% of
// the steps.
int log_hundredths(int n) { return static_cast<int>(std::trunc(std::log10(n) * 100.0)); }

bool same_volume(const char* a, const char* b) {
  return Locale_StringCompare(Locale_Id(), 0, a, -1, b, -1) == 0;
}

}  // namespace

const ProgressState& Progress_State() { return state; }

void Progress_LogValues(int steps, int total, int* value, int* shown_total) {
  // The logarithm of 0 is no number: no steps, or no total, shows nothing done.
  if (steps < 1 || total < 1) {
    *value = 0;
    *shown_total = 0;
    return;
  }
  *value = log_hundredths(steps);
  *shown_total = log_hundredths(total);
}

void Progress_Begin(KsCdContext* context, int label, int show_at_once) {
  WaitBox_Begin();
  WaitBox_SetLabel(label);
  if (show_at_once) WaitBox_SetTimes(kShowAtOnceDelay, kShowAtOncePump, kShowAtOnceMinimum);
  // The scale is not reset here or in Progress_End, so it carries over from one display to the
  // next unless the caller sets it.
  state.stopped = 0;
  state.cd_gone = 0;
  state.total = 0;
  state.steps = 0;
  state.context = context;
}

void Progress_SetRange(int from, int to) {
  WaitBox_SetRange(from, to);
  state.steps = 0;
}

void Progress_SetTotal(int total) {
  state.total = total < 1 ? 0 : total;
  state.steps = 0;
}

void Progress_SetLogScale() { state.log_scale = 1; }
void Progress_SetLinearScale() { state.log_scale = 0; }

int Progress_Aborted() {
  // A stop stays a stop, whatever the box shows meanwhile.
  if (state.stopped || state.cd_gone) return 1;
  // The drive is asked only while the box is visible and a context can identify the disc.
  if (WaitBox_IsHidden()) return 0;
  const KsCdContext* context = state.context;
  if (context == nullptr || context->identify == nullptr) return 0;
  char name[sizeof context->volume] = {};
  if (context->identify(context->drive, name, static_cast<int>(sizeof name)) != 0 &&
      same_volume(name, context->volume)) {
    return 0;
  }
  // Remembered, so putting the disc back does not resume the work.
  state.cd_gone = 1;
  return 1;
}

int Progress_Show(int value, int total) {
  if (WaitBox_ActiveRanges() == 0) return Progress_Aborted() ? 0 : 1;
  if (Progress_Aborted()) return 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (total != 0) {
      WaitBox(static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(total), 1);
    } else {
      WaitBox_CheckAbort();
    }
  });
  // A Cancel is absorbed here and becomes a lasting stop; any other error is passed on to the
  // caller's frame.
  if (code == kErrCancelled) {
    state.stopped = 1;
    WaitBox_ResetTimes();
    ErrorClear();
    return 0;
  }
  if (code != 0) ErrorLongJmp(code);
  return Progress_Aborted() ? 0 : 1;
}

int Progress_Step() {
  if (Progress_Aborted()) return 0;
  if (WaitBox_ActiveRanges() == 0) return 1;
  // Capped at the total, so surplus steps leave the bar at its end.
  if (state.steps < state.total) ++state.steps;
  if (!state.log_scale) return Progress_Show(state.steps, state.total);
  int value = 0;
  int total = 0;
  // A total of 1 gives 0 of 0, and Progress_Show then just looks for a Cancel.
  Progress_LogValues(state.steps, state.total, &value, &total);
  return Progress_Show(value, total);
}

void Progress_Complete() {
  if (WaitBox_ActiveRanges() == 0) return;
  state.steps = state.total;
  if (!WaitBox_IsHidden() && !state.stopped) Progress_Show(100, 100);
  state.total = 0;
}

int Progress_IsActive() { return WaitBox_ActiveRanges() > 0 ? 1 : 0; }

void Progress_End() {
  // After a Cancel the range is already closed, but a lost disc leaves it open. Progress_Aborted
  // may notice the loss during this very test, which is why cd_gone is read after it.
  if (WaitBox_ActiveRanges() > 0 && (!Progress_Aborted() || state.cd_gone)) {
    WaitBox_End();
    WaitBox_ResetTimes();
    if (HWND active = GetActiveWindow()) {
      RedrawWindow(active, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
  }
  state.stopped = 0;
  state.cd_gone = 0;
  state.total = -1;
  state.context = nullptr;
}
