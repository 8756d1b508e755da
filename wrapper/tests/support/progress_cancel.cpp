/*
 * Sets the manual clock and zero times before WaitBox_Begin, then moves the clock on by 10, and
 * undoes all of it when the scope ends.
 */
#include "wrapper/tests/support/progress_cancel.h"

#include "platform/win/dialog.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/timer.h"
#include "wrapper/wait_box.h"

PendingProgressCancel::PendingProgressCancel() {
  tick_count_use_manual(1000);
  WaitBox_SetTimes(0, 0, 0);
  WaitBox_Begin();
  tick_count_advance(10);
  if (WaitBox_Current() != nullptr) {
    // Posted, not sent, so it waits in the queue.
    PostMessage(WaitBox_Current()->dialog, WM_COMMAND, IDCANCEL, 0);
    armed_ = true;
  }
}

PendingProgressCancel::~PendingProgressCancel() {
  WaitBox_End();
  WaitBox_ResetTimes();
  tick_count_use_system();
}
