// One level of the progress box for the store's long operations: opened on construction with
// its range and label (0: none), closed however the operation ends.
#pragma once

#include "wrapper/wait_box.h"

class ProgressLevel {
 public:
  ProgressLevel(int start_percent, int end_percent, int label) {
    WaitBox_Begin();
    WaitBox_SetRange(start_percent, end_percent);
    if (label != 0) WaitBox_SetLabel(label);
  }
  ~ProgressLevel() { WaitBox_End(); }
  ProgressLevel(const ProgressLevel&) = delete;
  ProgressLevel& operator=(const ProgressLevel&) = delete;
};
