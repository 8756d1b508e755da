// The views in the main frame: the frame keeps one view record per family of view kinds in its
// state (the per-view blocks), so that a view's settings survive switching away and back, and the
// program's view switch creates a kind's window on that record (View_CreateForSwitch).
#pragma once

#include "platform/win/types.h"

struct FrameState;
struct ViewCreateContext;
struct ViewState;

// The frame's records: made with the frame record, each family filled in the fixed order by its
// first kind's registered routine; freed with it.
void View_InitFrameRecords(FrameState& state);
void View_FreeFrameRecords(FrameState& state);
// The record of the kind's family in the frame (filled on first use when its kind registered
// after the frame was made); null for a kind without one or nothing registered.
ViewState* View_FrameRecord(FrameState& state, int kind);
// The view switch's creator of every kind that runs in the common view window: the family record
// made to fit the kind, then the kind's create routine. Null for a kind nobody registered.
HWND View_CreateForSwitch(const ViewCreateContext& context);
