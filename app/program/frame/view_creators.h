// The views the frame shows, each made by the subsystem that owns its kind: the Family Page (2),
// the facts pages of More About (13, 15-18), and every kind of the common view window that its
// subsystem registered (View_RegisterKind: the trees, the charts, the lists...). A kind nobody
// built shows no view. The frame record keeps one record per view beside it (the per-view
// blocks), made and freed with it.
#pragma once

#include "app/shell/frame/shell_hooks.h"
#include "platform/win/types.h"

struct FrameState;

// A view's creator: the new view window, or null when none was created.
using ViewCreateFn = HWND (*)(const ViewCreateContext& context);

// The new view window of the context's kind, or null when none was made.
HWND Frame_CreateView(const ViewCreateContext& context);
// Whether Frame_CreateView can make a view of the kind: the common view window makes only the
// kinds whose subsystem has registered its routines.
bool Frame_CanCreateView(int kind);
// The per-view blocks of the frame record: made afresh (the blocks of a document closed are
// freed first) and freed.
void Frame_InitViewBlocks(FrameState& state);
void Frame_FreeViewBlocks(FrameState& state);
// The view of old_kind is about to be replaced by one of new_kind: the facts pages keep their
// buttons within a group of pages.
void Frame_ViewReplacing(FrameState& state, int old_kind, int new_kind);
// The box trees' layout changes as their records beside the frame's keep them: whether the tree
// of this kind (3, 4 or 61) has moved boxes not yet kept as a saved view or dropped (false for
// any other kind), and the clearing of its change flags, with current_box its current box as
// well, once the user kept or gave up the layout.
bool Tree_HasMovedBoxes(FrameState& state, int kind);
void Tree_ClearChanges(FrameState& state, int kind, bool current_box);

// Tests stand in for the view of a kind, to see what the frame sends it or to make its creation
// fail (null: the program's own view again). Never used by gvx.
void Frame_SetViewStandIn(int kind, ViewCreateFn create);
void Frame_ClearViewStandIns();
