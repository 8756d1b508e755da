// The stepped progress layer over the wrapper's progress box: a caller announces a number of
// steps and calls Progress_Step once a step; the layer turns steps into progress, optionally on a
// logarithmic scale (for searches whose step count is a generous upper bound), remembers that the
// user pressed Cancel, and, when a data CD is involved, notices that the CD left its drive. Once
// stopped, every later step and show answers 0, so the caller's loop ends.
//
// One stepped display runs at a time: Progress_Begin starts it and Progress_End ends and resets
// it (the progress box's ranges nest, the step count does not).
#pragma once

#include "platform/win/types.h"

// The data CD a long search reads: the drive it is in and the name it must still answer with.
// The CD viewer fills it and gives the way it identifies the CD in a drive (its volume label,
// or when that is empty the size of its index file): the name into `name`, or 0 when the drive
// cannot be read.
struct KsCdContext {
  char drive[260];
  char volume[64];
  int (*identify)(const char* drive, char* name, int size);
};

// Opens a progress range and shows the label (a string id); with show_at_once the box comes up
// at the first update instead of after its usual delay. The context may be null.
void Progress_Begin(KsCdContext* context, int label, int show_at_once);
// The part of the bar the following steps fill (percentages of the enclosing range).
void Progress_SetRange(int from, int to);
// The number of steps (below 1: 0); no step counted yet.
void Progress_SetTotal(int total);
void Progress_SetLogScale();
void Progress_SetLinearScale();
// One step: 1 to go on, 0 to stop.
int Progress_Step();
// Shows value of total: 1 to go on, 0 to stop. A total of 0 only looks for a Cancel.
int Progress_Show(int value, int total);
// All steps done: the bar shows its end unless the user stopped it.
void Progress_Complete();
// 1 when the work must stop: the user pressed Cancel, or the data CD left its drive.
int Progress_Aborted();
// 1 while the progress box has open ranges.
int Progress_IsActive();
// Closes the range unless the user stopped the work (the progress box then closed it already),
// puts the box's timing back and resets the layer.
void Progress_End();

// What the layer holds, for its tests.
struct ProgressState {
  int stopped;
  int cd_gone;
  int total;  // -1 between displays
  int steps;
  int log_scale;
  KsCdContext* context;
};
const ProgressState& Progress_State();

// The progress value and total shown for a step count on the logarithmic scale: hundredths of
// the decimal logarithms; nothing done (0 of 0) while there are no steps.
void Progress_LogValues(int steps, int total, int* value, int* shown_total);
